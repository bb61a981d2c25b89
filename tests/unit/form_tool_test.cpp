// fieldentry-form without a terminal: its command line, what it prints, and
// the form it lays out, run on the in-memory console.
#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/form/form_layout.h"
#include "tools/form/form_options.h"
#include "tools/form/form_output.h"

namespace {

using namespace fieldentry;
using namespace fieldentry::form_tool;
using tools::Kind;

TEST(FormToolField, SpecsGiveLabelWidthKindAndInitialValue) {
  struct Case {
    std::string spec;
    std::string label;
    int width;
    int numeric;
    Kind kind;
    std::string initial;
  };
  const std::vector<Case> cases = {
      {"Name:20", "Name", 20, any_text, Kind::text, ""},
      {"Note:10:text=", "Note", 10, any_text, Kind::text, ""},
      {"Quantity:5:whole=12", "Quantity", 5, whole_number, Kind::whole, "12"},
      {"Price:8:2=-3.5", "Price", 8, 2, Kind::decimals, "-3.5"},
      {"Rate:6:9", "Rate", 6, 9, Kind::decimals, ""},
      {"PIN:6:mask=0000", "PIN", 6, any_text, Kind::mask, "0000"},
      {"When:10:date=2026-12-24", "When", 10, any_text, Kind::date, "2026-12-24"},
      {"At:5:time", "At", 5, any_text, Kind::time, ""},
      {"Host:15:ipv4=10.0.0.1", "Host", 15, any_text, Kind::ipv4, "10.0.0.1"},
      {"Sure:1:yesno=Y", "Sure", 1, any_text, Kind::yesno, "Y"},
      {"Size:6:choice", "Size", 6, any_text, Kind::choice, ""},
      // The initial value is all after the first '=' past the width or kind.
      {"Name:10=a:b=c", "Name", 10, any_text, Kind::text, "a:b=c"},
      {"Start:5:text=12:30", "Start", 5, any_text, Kind::text, "12:30"},
      // In the label '=' is plain, ':' and '\' are escaped.
      {"a=b:4=c", "a=b", 4, any_text, Kind::text, "c"},
      {"Time (h\\:m):5=12:30", "Time (h:m)", 5, any_text, Kind::text, "12:30"},
      {"C\\\\temp:7", "C\\temp", 7, any_text, Kind::text, ""},
      {"Stra\xC3\x9F"
       "e:1000=Wei\xC3\x9F",
       "Stra\xC3\x9F"
       "e",
       1000, any_text, Kind::text, "Wei\xC3\x9F"},
  };
  for (const Case& c : cases) {
    const ParsedField parsed = parse_field(c.spec);
    ASSERT_TRUE(parsed.field) << c.spec << ": " << parsed.error;
    const ToolField& f = *parsed.field;
    EXPECT_EQ(f.label, c.label) << c.spec;
    EXPECT_EQ(f.width, c.width) << c.spec;
    EXPECT_EQ(f.kind.numeric, c.numeric) << c.spec;
    EXPECT_EQ(f.kind.kind, c.kind) << c.spec;
    EXPECT_EQ(f.initial, c.initial) << c.spec;
  }
}

TEST(FormToolArguments, BadOptionsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::string width = "the width must be a whole number from 1 to 1000";
  const std::string mode =
      "the kind must be text, whole, mask, date, time, ipv4, yesno, choice or a number of "
      "decimals from 1 to 9";
  const std::vector<Case> cases = {
      {{"--field", "Name"}, "--field \"Name\": needs LABEL:WIDTH"},
      {{"--field", "Name=x"}, "--field \"Name=x\": needs LABEL:WIDTH"},
      {{"--field", ":10"}, "--field \":10\": the label is empty"},
      {{"--field", "Name:"}, "--field \"Name:\": " + width},
      {{"--field", "Name:0"}, "--field \"Name:0\": " + width},
      {{"--field", "Name:1001"}, "--field \"Name:1001\": " + width},
      {{"--field", "Name:-5"}, "--field \"Name:-5\": " + width},
      {{"--field", "Name:10x"}, "--field \"Name:10x\": " + width},
      {{"--field", "Name:=x"}, "--field \"Name:=x\": " + width},
      {{"--field", "Name:10:"}, "--field \"Name:10:\": " + mode},
      {{"--field", "Name:10:week"}, "--field \"Name:10:week\": " + mode},
      {{"--field", "Name:10:0"}, "--field \"Name:10:0\": " + mode},
      {{"--field", "Name:10:10"}, "--field \"Name:10:10\": " + mode},
      {{"--field", "Name:10:2:x"}, "--field \"Name:10:2:x\": " + mode},
      {{"--field", "A\\b:10"}, "--field \"A\\b:10\": in a label, \\ must be followed by : or \\"},
      {{"--field", "A\\"}, "--field \"A\\\": in a label, \\ must be followed by : or \\"},
      {{"--field", "Qty:5:whole=abc"},
       "--field \"Qty:5:whole=abc\": the initial value \"abc\" is not a whole number"},
      {{"--field", "Qty:5:whole=1.5"},
       "--field \"Qty:5:whole=1.5\": the initial value \"1.5\" is not a whole number"},
      {{"--field", "Price:8:2=1.234"},
       "--field \"Price:8:2=1.234\": the initial value \"1.234\" is not a number with at most 2 "
       "decimals"},
      {{"--field", "Rate:8:1=-"},
       "--field \"Rate:8:1=-\": the initial value \"-\" is not a number with at most 1 decimal"},
      {{}, "at least one --field is needed"},
      {{"--title", "Order", "--json"}, "at least one --field is needed"},
      {{"--field"}, "--field needs a value"},
      {{"--field", "A:3", "--title"}, "--title needs a value"},
      {{"--field", "Name:10", "--field", "Age:3", "--field", "Name:5"},
       "two fields are labelled \"Name\""},
      {{"--field", "A:3", "--json=yes"}, "--json takes no value"},
      {{"--field", "A:3", "--colour", "red"}, "unknown option --colour"},
      {{"--field", "A:3", "extra"}, "unexpected argument \"extra\""},
  };
  for (const Case& c : cases) {
    const ParsedArguments parsed = parse_arguments(c.arguments);
    EXPECT_FALSE(parsed.options) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(FormToolArguments, OptionsInBothSpellingsAndFieldsInTheirOrder) {
  const ParsedArguments parsed = parse_arguments(
      {"--title=New order", "--field", "Name:20", "--field=Quantity:5:whole", "--json"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const ToolOptions& options = *parsed.options;
  EXPECT_EQ(options.title, "New order");
  ASSERT_EQ(options.fields.size(), 2U);
  EXPECT_EQ(options.fields[0].label, "Name");
  EXPECT_EQ(options.fields[1].label, "Quantity");
  EXPECT_TRUE(options.json);
  EXPECT_FALSE(parse_arguments({"--field", "A:1"}).options->json);
  // --help and --version need no fields.
  EXPECT_TRUE(parse_arguments({"--help"}).options->help);
  EXPECT_TRUE(parse_arguments({"-h"}).options->help);
  EXPECT_TRUE(parse_arguments({"--version"}).options->version);
}

TEST(FormToolOutput, JsonStringsEscapeQuotesBackslashesAndControlCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\temp\\", "\"C:\\\\temp\\\\\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      {"\t\n\r\x1b\x1f", "\"\\u0009\\u000a\\u000d\\u001b\\u001f\""},
      {"del\x7f", "\"del\\u007f\""},
      {" ~", "\" ~\""},
      // UTF-8 stays as it is, four-byte characters included.
      {"Jos\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80",
       "\"Jos\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\""},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(json_string(text), json) << json;
}

TEST(FormToolOutput, OneObjectInTheFieldsOrderOrOneLinePerValue) {
  const std::vector<std::string> labels = {"Name", "Quantity", "a \"b\""};
  const std::vector<std::string> values = {"Jos\xC3\xA9", "", "x\\y"};
  EXPECT_EQ(json_object(labels, values),
            "{\"Name\": \"Jos\xC3\xA9\", \"Quantity\": \"\", \"a \\\"b\\\"\": \"x\\\\y\"}\n");
  EXPECT_EQ(json_object({"Only"}, {"1"}), "{\"Only\": \"1\"}\n");
  EXPECT_EQ(value_lines(values), "Jos\xC3\xA9\n\nx\\y\n");
}

ToolOptions options_of(const std::vector<std::string>& arguments) {
  const ParsedArguments parsed = parse_arguments(arguments);
  if (!parsed.options) throw std::invalid_argument(parsed.error);
  return *parsed.options;
}

// A title, three fields with labels of different widths (one of them wide
// characters), the form's size.
const std::vector<std::string> order_form = {"--title", "Order",
                                             "--field", "Name:12=Ann",
                                             "--field", "\xE6\x95\xB0\xE9\x87\x8F:4:whole",
                                             "--field", "Unit price:7:2"};

TEST(FormToolLayout, LabelsInOneColumnFieldsAfterTheLongestAndAMessageRowBelow) {
  const ToolOptions options = options_of(order_form);
  const FormLayout layout = lay_out(options, true);
  EXPECT_EQ(layout.rows, 5);
  EXPECT_EQ(layout.field_column, 12);
  EXPECT_EQ(layout.columns, 23);
  // Without a title there is no row for it.
  EXPECT_EQ(lay_out(options_of({"--field", "A:3"}), true).rows, 2);

  MemoryConsole console(8, 30);
  console.move_cursor(3, 1);
  console.type("\t7\tx1.5\r");
  const FormResult result = run_form(console, options, layout);
  EXPECT_TRUE(result.submitted);
  EXPECT_EQ(result.values, (std::vector<std::string>{"Ann", "7", "1.5"}));
  const ScreenModel& screen = console.screen();
  EXPECT_EQ(screen.row_text(2), std::string(30, ' ')) << "nothing above the cursor's row";
  EXPECT_EQ(screen.row_text(3), "Order" + std::string(25, ' '));
  EXPECT_EQ(screen.row_text(4), "Name       Ann" + std::string(16, ' '));
  EXPECT_EQ(screen.row_text(5), "\xE6\x95\xB0\xE9\x87\x8F       7" + std::string(18, ' '));
  EXPECT_EQ(screen.row_text(6), "Unit price 1.5" + std::string(16, ' '));
  EXPECT_EQ(screen.row_text(7), std::string(30, ' '));
  EXPECT_EQ(screen.cell(3, 1).foreground, title_foreground);
  EXPECT_EQ(screen.cell(4, 11).background, color::black);
  EXPECT_EQ(screen.cell(4, 12).background, color::blue);
  EXPECT_EQ(screen.cell(4, 23).background, color::blue);
  EXPECT_EQ(screen.cell(4, 24).background, color::black);
  EXPECT_EQ(screen.cell(5, 15).background, color::blue);
  EXPECT_EQ(screen.cell(5, 16).background, color::black);
  // The 'x' was refused by the two-decimal field.
  EXPECT_EQ(console.beeps(), 1);
}

TEST(FormToolLayout, ACursorAfterTextStartsTheFormOnTheNextRow) {
  MemoryConsole console(4, 20);
  console.move_cursor(1, 1);
  console.write_text("$ ");
  console.type("\r");
  const ToolOptions options = options_of({"--field", "A:3=x"});
  EXPECT_EQ(run_form(console, options, lay_out(options, true)).values,
            std::vector<std::string>{"x"});
  EXPECT_EQ(console.screen().row_text(1), "$ " + std::string(18, ' '));
  EXPECT_EQ(console.screen().row_text(2).substr(0, 6), "A x   ");
}

TEST(FormToolLayout, AnIncompleteNumberIsRefusedWithItsMessageOnTheMessageRow) {
  const ToolOptions options = options_of({"--field", "Qty:5:whole", "--field", "Price:6:2"});
  MemoryConsole console(4, 40);
  console.type("-\r");
  EXPECT_THROW(run_form(console, options, lay_out(options, true)), KeyScriptExhausted);
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(console.screen().row_text(3).substr(0, 26), "Please give a whole number");
  EXPECT_EQ(console.cursor().row, 1);

  MemoryConsole fixed(4, 40);
  fixed.type(
      "-\x7f"
      "5\r\r");
  const FormResult result = run_form(fixed, options, lay_out(options, true));
  EXPECT_EQ(result.values, (std::vector<std::string>{"5", ""}));
  EXPECT_EQ(fixed.screen().row_text(3), std::string(40, ' ')) << "the message is gone";
}

TEST(FormToolLayout, EscGivesBackTheInitialValuesUnsubmitted) {
  const ToolOptions options = options_of({"--field", "A:5=one", "--field", "B:5=two"});
  MemoryConsole console(4, 20);
  console.type("1\t2\x1b");
  const FormResult result = run_form(console, options, lay_out(options, true));
  EXPECT_FALSE(result.submitted);
  EXPECT_EQ(result.values, (std::vector<std::string>{"one", "two"}));
}

TEST(FormToolLayout, TooFewRowsBelowTheCursorIsRefusedBeforeAnythingIsDrawn) {
  const ToolOptions options = options_of({"--title", "T", "--field", "A:3", "--field", "B:3"});
  MemoryConsole console(5, 20, {ordinary(key::enter)});
  console.move_cursor(3, 1);
  EXPECT_THROW(run_form(console, options, lay_out(options, true)), FieldOffScreen);
  for (int row = 1; row <= 5; ++row)
    EXPECT_EQ(console.screen().row_text(row), std::string(20, ' '));
  try {
    run_form(console, options, lay_out(options, true));
  } catch (const FieldOffScreen& e) {
    EXPECT_STREQ(e.what(),
                 "the form needs 4 rows from the cursor's line down, and the terminal has 3");
  }
}

TEST(FormToolLayout, WhatTheConsoleCannotShowIsFoundWithoutATerminal) {
  struct Case {
    std::vector<std::string> arguments;
    bool utf8;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"--field", "Na\tme:5"}, true, "the label \"Na\tme\" has characters that cannot be shown"},
      {{"--field", "Name:5=a\x01"}, true, "the field \"Name\": "},
      {{"--field", "Name:5=\xC3"}, true, "the field \"Name\": "},
      {{"--title", "T\x1b[2J", "--field", "A:3"}, true, "the title \"T\x1b[2J\" has characters"},
      {{"--field",
        "Stra\xC3\x9F"
        "e:5"},
       false,
       "the label \"Stra\xC3\x9F"
       "e\" has characters"},
      {{"--field", "Name:5=Jos\xC3\xA9"}, false, "the field \"Name\": "},
      {{"--title",
        "\xC3\x9C"
        "bersicht",
        "--field", "A:3"},
       false,
       "the title"},
  };
  for (const Case& c : cases) {
    const ToolOptions options = options_of(c.arguments);
    try {
      check_form(options, lay_out(options, c.utf8), c.utf8);
      ADD_FAILURE() << "accepted: " << c.error;
    } catch (const FieldTextInvalid& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(c.error)) << e.what();
    }
  }
  // The same texts where they can be shown.
  const ToolOptions good = options_of({"--title",
                                       "\xC3\x9C"
                                       "bersicht",
                                       "--field",
                                       "Stra\xC3\x9F"
                                       "e:5=Jos\xC3\xA9"});
  EXPECT_NO_THROW(check_form(good, lay_out(good, true), true));
}

}  // namespace
