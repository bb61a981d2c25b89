// fieldentry-form without a terminal: its command line, what it prints, and
// the form it lays out, run on the in-memory console.
#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include "field_harness.h"
#include "tools/field_kinds.h"
#include "tools/form/check_command.h"
#include "tools/form/form_layout.h"
#include "tools/form/form_options.h"
#include "tools/form/form_output.h"

namespace {

using namespace fieldentry;
using test::refusal_on_leaving;
using namespace fieldentry::form_tool;
using tools::Kind;

// Each spec goes through parse_field alone, with no options after it. That is why "Size:6:choice"
// passes here, although parse_arguments refuses a choice field that has no --choices.
TEST(FormToolField, SpecsGiveLabelWidthKindAndInitialValue) {
  struct Case {
    std::string spec;
    std::string label;
    int width;
    // any_text for the kinds that are not numbers, whole_number for whole, and otherwise the count
    // of decimals: "Price:8:2" gives 2.
    int numeric;
    Kind kind;
    std::string initial;
  };
  // A spec without a kind is a text field. "Price:8:2=-3.5" reads as label Price, width 8, two
  // decimals, initial value -3.5. In the UTF-8 rows the literal is split before "e" because a \x
  // escape takes in every hex digit that follows it, and "e" is one.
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
    // This has to be an ASSERT: the next line dereferences the optional, which is empty when the
    // spec was refused.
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
  // Shared by the rows whose width is missing, outside the limits or followed by other characters.
  // 0 and 1001 are the nearest values outside the range.
  const std::string width = "the width must be a whole number from 1 to 1000";
  // Shared by the rows with an empty, unknown or overlong kind. As counts of decimals, 0 and 10
  // lie just outside 1 to 9, and "2:x" shows that nothing but '=' may follow the kind.
  const std::string mode =
      "the kind must be text, whole, mask, date, time, ipv4, yesno, choice or a number of "
      "decimals from 1 to 9";
  // Each row holds a whole command line and the exact error. A message about one field begins with
  // its spec as the user typed it, so that it can be found among several. An option that belongs
  // to a field is refused both when no --field comes before it and when the field's kind has no
  // use for it.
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
      // The kinds' options: where they go, and values the library refuses.
      {{"--range", "1..5", "--field", "Q:5:whole"}, "--range needs a --field before it"},
      {{"--required", "--field", "A:3"}, "--required needs a --field before it"},
      {{"--field", "Q:5:whole", "--range", "5..1"},
       "--field \"Q:5:whole\": the range 5..1 is empty"},
      {{"--field", "Q:5:whole", "--range", "1-5"},
       "--field \"Q:5:whole\": --range needs MIN..MAX (either side may be empty)"},
      {{"--field", "Q:5:2", "--range", "0..1.234"},
       "--field \"Q:5:2\": the maximum \"1.234\" is not a number with at most 2 decimals"},
      {{"--field", "D:10:date", "--range", "2026-12-31..2026-01-01"},
       "--field \"D:10:date\": the range 2026-12-31..2026-01-01 is empty"},
      {{"--field", "D:10:date", "--date-format", "YYYY"},
       "--field \"D:10:date\": the date format \"YYYY\" has no MM"},
      {{"--field", "C:5:choice", "--choices", "S,,L"},
       "--field \"C:5:choice\": --choices: a choice is empty"},
      {{"--field", "C:5:choice", "--choices", "S,M,S"},
       "--field \"C:5:choice\": --choices: \"S\" comes twice"},
      {{"--field", "C:5:choice", "--choices", "S\\M"},
       "--field \"C:5:choice\": in --choices, \\ must be followed by , or \\"},
      {{"--field", "C:5:choice"}, "--field \"C:5:choice\": a choice field needs --choices"},
      {{"--field", "T:5", "--pattern", "(a"},
       "--field \"T:5\": the pattern (a does not compile: missing closing parenthesis at offset 2"},
      {{"--field", "D:10:date", "--choices", "a,b"},
       "--field \"D:10:date\": --choices does not go with a date field"},
      {{"--field", "Q:5:whole", "--picture", "99"},
       "--field \"Q:5:whole\": --picture does not go with a whole field"},
      {{"--field", "T:5", "--range", "1..2"},
       "--field \"T:5\": --range does not go with a text field"},
      {{"--field", "I:15:ipv4", "--date-format", "DD.MM.YYYY"},
       "--field \"I:15:ipv4\": --date-format does not go with a ipv4 field"},
      {{"--field", "Y:1:yesno", "--pattern", "Y"},
       "--field \"Y:1:yesno\": --pattern does not go with a yesno field"},
      {{"--field", "A:3", "--required=yes"}, "--required takes no value"},
      {{"--field", "A:3", "--message"}, "--message needs a value"},
      {{"--field", "A:3", "--check-field", "A"},
       "--check-field and --check-timeout go with --check-command"},
  };
  for (const Case& c : cases) {
    const ParsedArguments parsed = parse_arguments(c.arguments);
    // An error and usable options must not come together, so the options have to be empty as well
    // as the message right.
    EXPECT_FALSE(parsed.options) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
}

// What the field's check makes of two texts, one it takes and one it refuses.
struct CheckCase {
  // The first entry is the field's spec without --field, which the loop below puts in front. The
  // rest are the options that follow that field.
  std::vector<std::string> arguments;
  std::string accepted;
  std::string refused;
  // The whole message is compared. Where the row gives --message, that text replaces the one the
  // kind would have given.
  std::string refusal;
};

// refusal_on_leaving answers std::nullopt when the text is taken and the message when it is
// refused, so both halves of a case are compared with the same call.
void expect_checks(const FieldOptions& field, const CheckCase& c) {
  EXPECT_EQ(refusal_on_leaving(field, c.accepted), std::nullopt) << c.accepted;
  EXPECT_EQ(refusal_on_leaving(field, c.refused), c.refusal) << c.refused;
}

TEST(FormToolArguments, EachKindChecksItsValueWithTheOptionsAfterItsField) {
  // A range may be open on either side: "0.." has no maximum and "..17:30:00" no minimum. The
  // empty text passes a plain whole field but fails the pattern [0-9], as the last row shows. In
  // the row before it 7 does match [0-9], so the refusal can come from the range alone.
  const std::vector<CheckCase> cases = {
      {{"Q:5:whole"}, "", "-", "Please give a whole number."},
      {{"Q:5:whole", "--message", "How many?"}, "12", "-", "How many?"},
      {{"Q:5:whole", "--range", "1..5"}, "3", "7", "from 1 to 5"},
      {{"P:8:2", "--range", "0..", "--message", "No debts"}, "1.5", "-1", "No debts"},
      {{"D:10:date"}, "2026-12-24", "2026-02-30", "a date: February 2026 has 28 days"},
      {{"D:10:date", "--date-format", "DD.MM.YYYY", "--range", "01.01.2026.."},
       "24.12.2026",
       "24.12.2025",
       "on or after 01.01.2026"},
      {{"T:5:time"}, "09:30", "24:00", "a time: hours go from 00 to 23"},
      {{"T:8:time", "--date-format", "HH:MM:SS", "--range", "..17:30:00"},
       "09:30:15",
       "17:30:01",
       "at or before 17:30:00"},
      {{"I:15:ipv4"},
       "10.0.0.1",
       "010.0.0.1",
       "an IPv4 address: four numbers 0-255 with dots between, no leading zeros"},
      {{"Code:6", "--pattern", "[A-Z]{3}[0-9]+", "--message", "like ABC1"},
       "ABC12",
       "abc",
       "like ABC1"},
      // A pattern and the kind's own check both apply, the kind's first.
      {{"Q:5:whole", "--range", "1..5", "--pattern", "[0-9]"}, "3", "7", "from 1 to 5"},
      {{"Q:5:whole", "--range", "1..5", "--pattern", "[0-9]"}, "3", "", "does not match [0-9]"},
  };
  for (const CheckCase& c : cases) {
    std::vector<std::string> arguments = {"--field"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ParsedArguments parsed = parse_arguments(arguments);
    // The options are dereferenced next, so a row that does not parse has to end the test here,
    // with the parser's error.
    ASSERT_TRUE(parsed.options) << parsed.error;
    expect_checks(parsed.options->fields.front().field, c);
  }
}

TEST(FormToolArguments, KindsSetTheFieldsRulesAndTheOptionsGoToTheFieldBefore) {
  // Seven fields in one command line, each option placed straight after the field it is meant for.
  // The indexes below follow this order: When is 0, Sure 1, PIN 2, Host 3, Size 4, Ref 5 and Qty
  // 6.
  const ToolOptions options =
      *parse_arguments({"--field",      "When:10:date", "--required",
                        "--autoskip",   "--message",    "When?",
                        "--field",      "Sure:1:yesno", "--first-key-replaces",
                        "--field",      "PIN:4:mask",   "--field",
                        "Host:15:ipv4", "--field",      "Size:3:choice",
                        "--choices",    "S,M",          "--field",
                        "Ref:7",        "--picture",    "AA-9999",
                        "--field",      "Qty:3:2"})
           .options;
  // The checks below index up to 6, so a wrong count has to stop the test before they run.
  ASSERT_EQ(options.fields.size(), 7U);
  EXPECT_TRUE(options.fields[0].autoskip);
  EXPECT_FALSE(options.fields[1].autoskip);
  const FieldOptions& date = options.fields[0].field;
  // A date field is built as a picture field: without --date-format the positions are four digits,
  // two and two with dashes between, ten characters in all, which is the width given.
  EXPECT_EQ(std::get<Picture>(date.kind).picture, "9999-99-99");
  EXPECT_TRUE(date.rules.required);
  EXPECT_EQ(date.rules.rule_message, "When?");
  // The date's own check still finds that 30 February does not exist, but its answer is the text
  // of --message instead of the one about 28 days.
  EXPECT_EQ(date.rules.check("2026-02-30"), "When?");
  const FieldOptions& yes_no = options.fields[1].field;
  EXPECT_EQ(std::get<YesNo>(yes_no.kind).pair, "YN");
  // The setting is an optional with three states: true here because the option was given, and
  // std::nullopt for the PIN field below, which leaves the choice open.
  EXPECT_EQ(yes_no.keys.first_key_replaces, true);
  EXPECT_FALSE(yes_no.rules.required) << "only the field it follows";
  EXPECT_FALSE(yes_no.rules.check);
  EXPECT_EQ(std::get<Text>(options.fields[2].field.kind).mask, "*");
  EXPECT_EQ(options.fields[2].field.keys.first_key_replaces, std::nullopt);
  const FieldOptions& host = options.fields[3].field;
  ASSERT_TRUE(host.rules.filter);
  // The filter gets the typed character, the text so far and a position. Here 4 is the end of
  // "10.0", so a 7 would make "10.07", which can still be part of an address, while a letter
  // cannot.
  EXPECT_TRUE(host.rules.filter(U'7', "10.0", 4));
  EXPECT_FALSE(host.rules.filter(U'a', "10.0", 4));
  EXPECT_EQ(std::get<Choices>(options.fields[4].field.kind).list,
            (std::vector<std::string>{"S", "M"}));
  EXPECT_EQ(std::get<Picture>(options.fields[5].field.kind).picture, "AA-9999");
  // A picture given by the user brings no check of its own, unlike a date's picture, whose digits
  // must also form a real date.
  EXPECT_FALSE(options.fields[5].field.rules.check);
  EXPECT_EQ(std::get<Text>(options.fields[6].field.kind).numeric, 2);
  // The width is kept twice, in the tool's field and in the library's options, and the two must
  // agree for each field.
  for (const ToolField& field : options.fields) EXPECT_EQ(field.field.width, field.width);
}

TEST(FormToolArguments, ChoicesSplitAtCommasNotEscapedOnes) {
  // In "1\,000,2\,000" the one bare comma is the split, which gives "1,000" and "2,000". Empty
  // pieces are kept, so "" is one empty choice and "a," is two. Refusing them is left to
  // parse_arguments, which answers "S,,L" with "a choice is empty".
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"S,M,L", {"S", "M", "L"}},
      {"1\\,000,2\\,000", {"1,000", "2,000"}},
      {"C:\\\\,D:", {"C:\\", "D:"}},
      {"", {""}},
      {"a,", {"a", ""}},
  };
  for (const auto& [text, choices] : cases) EXPECT_EQ(tools::parse_choices(text), choices) << text;
  // A backslash must stand before a comma or another backslash. Before any other character, or at
  // the end of the text, the whole list is refused with std::nullopt.
  EXPECT_EQ(tools::parse_choices("a\\b"), std::nullopt);
  EXPECT_EQ(tools::parse_choices("a\\"), std::nullopt);
}

TEST(FormToolArguments, TheCheckCommandAndItsFieldAndTimeout) {
  // The command itself contains '=' and quotes and must come through unchanged. The three options
  // mix the two spellings, with '=' and with the value as the next argument.
  const ParsedArguments parsed =
      parse_arguments({"--field", "A:3", "--field", "B:3", "--check-command", "test \"$1\" = x",
                       "--check-field=B", "--check-timeout", "3"});
#ifdef _WIN32
  // On Windows the option is already refused while the command line is parsed, so no form is ever
  // started with it.
  EXPECT_EQ(parsed.error, "--check-command is not supported on Windows");
#else
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->check_command, "test \"$1\" = x");
  EXPECT_EQ(parsed.options->check_field, "B");
  EXPECT_EQ(parsed.options->check_timeout, 3);
  // With no --check-timeout the default applies.
  EXPECT_EQ(parse_arguments({"--field", "A:3", "--check-command", "true"}).options->check_timeout,
            default_check_timeout);
  // --check-field must name the label of a field in the same command line, and 0 is the nearest
  // value below the shortest allowed timeout.
  for (const auto& [arguments, error] :
       std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--field", "A:3", "--check-command", "true", "--check-field", "Z"},
            "--check-field \"Z\": no field has that label"},
           {{"--field", "A:3", "--check-command", "true", "--check-timeout", "0"},
            "--check-timeout needs a whole number of seconds from 1 to 3600"},
       }) {
    EXPECT_EQ(parse_arguments(arguments).error, error);
  }
#endif
}

TEST(FormToolArguments, OptionsInBothSpellingsAndFieldsInTheirOrder) {
  // The second field uses the '=' spelling, and its own value holds ':' characters. The order of
  // the fields must not depend on which spelling was used.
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

TEST(FormToolArguments, TabSelectsTheTextUnlessNoSelectOnEnter) {
  // In the second row --no-select-on-enter stands after field A, yet the check is made on field B:
  // the option is for the whole form, not for the field before it.
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"--field", "A:5=abc", "--field", "B:5=def"}, true},
      {{"--field", "A:5=abc", "--no-select-on-enter", "--field", "B:5=def"}, false},
  };
  for (const auto& [arguments, selects] : cases) {
    const ParsedArguments parsed = parse_arguments(arguments);
    ASSERT_TRUE(parsed.options) << parsed.error;
    const ToolOptions& options = *parsed.options;
    // The form is laid out from row 1 of the console that is made below.
    const FormOptions form = form_options_at(options, lay_out(options, true), 1);
    EXPECT_EQ(form.select_on_enter, selects);
    MemoryConsole console(10, 40);
    Form tool_form(console, form);
    tool_form.handle_key(ordinary(key::tab));
    tool_form.handle_key(ordinary('x'));
    // Tab moves from A to B. If entering B selects "def", the typed x replaces it and the value is
    // "x". If not, the cursor is at the end and the value becomes "defx".
    EXPECT_EQ(tool_form.value(1), selects ? "x" : "defx");
  }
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
  // A failure prints the escaped form, because the text itself may hold control characters that
  // would upset the terminal.
  for (const auto& [text, json] : cases) EXPECT_EQ(json_string(text), json) << json;
}

TEST(FormToolOutput, OneObjectInTheFieldsOrderOrOneLinePerValue) {
  const std::vector<std::string> labels = {"Name", "Quantity", "a \"b\""};
  const std::vector<std::string> values = {"Jos\xC3\xA9", "", "x\\y"};
  // Labels are escaped just as values are, and an empty value keeps its entry. The object ends
  // with a newline, so it is one complete line.
  EXPECT_EQ(json_object(labels, values),
            "{\"Name\": \"Jos\xC3\xA9\", \"Quantity\": \"\", \"a \\\"b\\\"\": \"x\\\\y\"}\n");
  EXPECT_EQ(json_object({"Only"}, {"1"}), "{\"Only\": \"1\"}\n");
  // An empty value still gives its own empty line, so the second line is the second field whatever
  // was entered.
  EXPECT_EQ(value_lines(values), "Jos\xC3\xA9\n\nx\\y\n");
}

// Parses arguments that a test expects to be good. If they are not, the exception carries the
// parser's error out of the test, so the optional is not dereferenced while empty.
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
  // One row for the title, three for the fields and one for messages.
  EXPECT_EQ(layout.rows, 5);
  // The longest label, "Unit price", fills columns 1 to 10, column 11 stays blank and the fields
  // begin at 12. The two wide characters of the second label count as four columns, not two.
  EXPECT_EQ(layout.field_column, 12);
  // The widest field has 12 columns, and 12 + 12 - 1 = 23 is the last column used.
  EXPECT_EQ(layout.columns, 23);
  // Without a title there is no row for it.
  EXPECT_EQ(lay_out(options_of({"--field", "A:3"}), true).rows, 2);

  MemoryConsole console(8, 30);
  // The form is drawn from the cursor's row, so it takes rows 3 to 7 of the 8: title, three
  // fields, messages.
  console.move_cursor(3, 1);
  // Tab leaves Name as it is, 7 goes into the second field, Tab moves on, the price refuses the x
  // and takes 1.5, and Enter in the last field submits.
  console.type("\t7\tx1.5\r");
  const FormResult result = run_form(console, options, layout);
  EXPECT_TRUE(result.submitted);
  EXPECT_EQ(result.values, (std::vector<std::string>{"Ann", "7", "1.5"}));
  const ScreenModel& screen = console.screen();
  EXPECT_EQ(screen.row_text(2), std::string(30, ' ')) << "nothing above the cursor's row";
  EXPECT_EQ(screen.row_text(3), "Order" + std::string(25, ' '));
  EXPECT_EQ(screen.row_text(4), "Name       Ann" + std::string(16, ' '));
  // The label's two characters take four columns. With seven blanks and the digit that makes 12,
  // so 18 blanks fill the row of 30.
  EXPECT_EQ(screen.row_text(5), "\xE6\x95\xB0\xE9\x87\x8F       7" + std::string(18, ' '));
  EXPECT_EQ(screen.row_text(6), "Unit price 1.5" + std::string(16, ' '));
  EXPECT_EQ(screen.row_text(7), std::string(30, ' '));
  // The title is drawn in the same colour as the labels.
  EXPECT_EQ(screen.cell(3, 1).foreground, options.colors.label_foreground);
  // The background shows exactly where a field lies. Name covers columns 12 to 23, so 11 and 24
  // keep the terminal's own colour, and the field of width 4 ends at column 15.
  EXPECT_EQ(screen.cell(4, 11).background, color::terminal_default);
  EXPECT_EQ(screen.cell(4, 12).background, color::blue);
  EXPECT_EQ(screen.cell(4, 23).background, color::blue);
  EXPECT_EQ(screen.cell(4, 24).background, color::terminal_default);
  EXPECT_EQ(screen.cell(5, 15).background, color::blue);
  EXPECT_EQ(screen.cell(5, 16).background, color::terminal_default);
  // The 'x' was refused by the two-decimal field.
  EXPECT_EQ(console.beeps(), 1);
}

TEST(FormToolLayout, ACursorAfterTextStartsTheFormOnTheNextRow) {
  MemoryConsole console(4, 20);
  console.move_cursor(1, 1);
  // This leaves the cursor at column 3, as behind a shell prompt. Drawing in that row would
  // overwrite the prompt, so the form begins in row 2.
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
  // A lone "-" may be typed, since a negative number begins that way, but it is not yet a number
  // when Enter tries to leave the field.
  console.type("-\r");
  // The refused Enter keeps the form open and waiting for another key. The script has none left,
  // and the exception thrown for that proves that nothing was submitted.
  EXPECT_THROW(run_form(console, options, lay_out(options, true)), KeyScriptExhausted);
  EXPECT_EQ(console.beeps(), 1);
  // The fields are in rows 1 and 2, so messages appear in row 3.
  EXPECT_EQ(console.screen().row_text(3).substr(0, 26), "Please give a whole number");
  EXPECT_EQ(console.cursor().row, 1);

  MemoryConsole fixed(4, 40);
  // Backspace removes the "-", 5 is typed, the first Enter moves on to Price and the second
  // submits with Price empty. The literal is split because "\x7f5" would be read as one longer hex
  // escape.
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
  // Each field's text is selected on entry, so the keys had turned the values into "1" and "2"
  // before Esc. The result must hold the initial values, not these edits.
  console.type("1\t2\x1b");
  const FormResult result = run_form(console, options, lay_out(options, true));
  EXPECT_FALSE(result.submitted);
  EXPECT_EQ(result.values, (std::vector<std::string>{"one", "two"}));
}

TEST(FormToolLayout, TooFewRowsBelowTheCursorIsRefusedBeforeAnythingIsDrawn) {
  const ToolOptions options = options_of({"--title", "T", "--field", "A:3", "--field", "B:3"});
  MemoryConsole console(5, 20, {ordinary(key::enter)});
  // The title, two fields and the message row need 4 rows, but from row 3 of 5 there are just rows
  // 3, 4 and 5.
  console.move_cursor(3, 1);
  EXPECT_THROW(run_form(console, options, lay_out(options, true)), FieldOffScreen);
  // The room is checked before the first character is written, so a refused form leaves the screen
  // as it was.
  for (int row = 1; row <= 5; ++row)
    EXPECT_EQ(console.screen().row_text(row), std::string(20, ' '));
  // EXPECT_THROW above already demands the exception, so this second run is there to read its
  // text. The cursor must still be in row 3 for the count of 3 to come out again.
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
    // Whether the terminal can show UTF-8. Without it the same label, value or title that passes
    // at the end of this test is refused.
    bool utf8;
    // Just the start of the message, which says whether the title, a label or a field is at fault.
    std::string error;
  };
  // Control characters are refused in UTF-8 too, as an escape sequence in a title would act on the
  // terminal instead of being shown. A lone \xC3 is refused because it begins a two-byte character
  // that never ends.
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
      // Reached when check_form accepts the form. Without this line a case that throws nothing
      // would pass unnoticed.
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

TEST(FormToolKinds, ADateARangeAndAYesNoRefuseUntilFixed) {
  const ToolOptions options =
      options_of({"--field", "When:10:date", "--field", "Qty:3:whole", "--range", "1..10",
                  "--field", "Sure:1:yesno", "--required"});
  // Three fields and the message row take rows 1 to 4, which is why the messages are read from row
  // 4.
  MemoryConsole console(5, 40);
  // 30 February, then the 28th; 11, then 1; no answer, then yes.
  console.type(
      "20260230\r\x7f\x7f"
      "28\r11\r\x7f\r\ry\r");
  // Cut to 34 columns, one more than the longest message here, so the expected texts below are
  // padded to that length.
  const auto message = [&] { return console.screen().row_text(4).substr(0, 34); };
  std::vector<std::string> messages;
  // The message row as it was after each refusal: the form run a key at a time.
  Form form(console, form_options_at(options, lay_out(options, true), 1));
  // Stands in for run_form, which would return after the last key, when the earlier messages are
  // long gone from the screen.
  while (!form.done()) {
    const int beeps = console.beeps();
    // The beep for a refused key is held back until this call. If the count rises here, the key
    // handled in the previous turn was refused, and its message is on the screen now, before the
    // next key can clear it.
    form.sound_pending_beep();
    if (console.beeps() > beeps) messages.push_back(message());
    console.wait_for_key();
    form.handle_key(*console.poll_key());
  }
  form.finish();
  EXPECT_TRUE(form.submitted());
  EXPECT_EQ(form.values(), (std::vector<std::string>{"2026-02-28", "1", "Y"}));
  EXPECT_EQ(messages, (std::vector<std::string>{"a date: February 2026 has 28 days ",
                                                "from 1 to 10" + std::string(22, ' '),
                                                "required" + std::string(26, ' ')}));
  EXPECT_EQ(console.screen().row_text(1).substr(0, 15), "When 2026-02-28");
}

// A choice's list opens below its field: the form asks for the rows it
// would need past its own, none when its fields below leave room.
TEST(FormToolKinds, RoomIsMadeBelowTheFormForAChoicesList) {
  struct Case {
    std::vector<std::string> arguments;
    int extra_rows;
  };
  // In the second case the list needs the three rows below row 2. The message row is the first of
  // them, so two more lie past the form. In the third, two fields and the message row already give
  // three rows for a list of two.
  const std::vector<Case> cases = {
      {{"--field", "A:3"}, 0},
      // The last field, a list of three: the message row is one of them.
      {{"--field", "A:3", "--field", "S:6:choice", "--choices", "a,b,c"}, 2},
      // Fields below it leave room enough.
      {{"--field", "S:6:choice", "--choices", "a,b", "--field", "B:3", "--field", "C:3"}, 0},
      // Never more than the list's most rows.
      {{"--field", "S:6:choice", "--choices", "a,b,c,d,e,f,g,h,i,j"}, choice_list_rows - 1},
  };
  for (const Case& c : cases) {
    const ToolOptions options = options_of(c.arguments);
    EXPECT_EQ(rows_below_for_lists(options, lay_out(options, true)), c.extra_rows)
        << c.arguments.size();
  }
}

TEST(FormToolKinds, AnInitialValueTheKindRefusesIsFoundWithoutATerminal) {
  // These values pass the parser, which looks at the form of numbers but not at ranges, dates,
  // choices or patterns. check_form then applies the field's own rules, with --message in place of
  // the standard text if it was given.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--field", "When:10:date=2026-02-30"},
       "the field \"When\": the initial value \"2026-02-30\" is refused: a date: February 2026 has "
       "28 days"},
      {{"--field", "When:10:date=20261324"},
       "the field \"When\": the initial value \"20261324\" is refused: a date: there is no month "
       "13"},
      {{"--field", "Qty:3:whole=11", "--range", "1..10"},
       "the field \"Qty\": the initial value \"11\" is refused: from 1 to 10"},
      {{"--field", "Size:3:choice=XL", "--choices", "S,M"},
       "the field \"Size\": the initial text \"XL\" is not one of the choices"},
      {{"--field", "Code:5=ab", "--pattern", "[0-9]+", "--message", "digits"},
       "the field \"Code\": the initial value \"ab\" is refused: digits"},
  };
  for (const auto& [arguments, error] : cases) {
    const ToolOptions options = options_of(arguments);
    try {
      check_form(options, lay_out(options, true), true);
      ADD_FAILURE() << "accepted: " << error;
    } catch (const FieldTextInvalid& e) {
      EXPECT_EQ(e.what(), error);
    }
  }
  // The positions alone are a date too, and an empty value is not checked.
  const ToolOptions good = options_of({"--field", "When:10:date=20261224", "--field", "Code:5",
                                       "--pattern", "[0-9]+", "--required"});
  // Code is required and has a pattern that the empty text does not match, yet both rules wait
  // until the user leaves the field. Otherwise no required field could start out empty.
  EXPECT_NO_THROW(check_form(good, lay_out(good, true), true));
}

#ifndef _WIN32
TEST(FormToolCheckCommand, TheExitStatusAcceptsAndTheFirstLineOfErrorsRefuses) {
  struct Case {
    std::string command;
    std::vector<std::string> values;
    // Given to the command on its standard input, while the values become its arguments $1, $2 and
    // so on.
    std::string input;
    // std::nullopt means the command accepted the values by ending with status 0.
    std::optional<std::string> refusal;
  };
  const std::string json = "{\"A\": \"x\"}\n";
  // The message is the first line of standard error without its line ending, so "first\r\n" gives
  // "first". Standard output does not count, and with no error text the status or signal is named
  // instead. Escape and bell each become '?', so the command's message cannot control the
  // terminal. The last input, 1 MiB, is more than a pipe usually holds, so writing it must cope
  // with a reader that has gone.
  const std::vector<Case> cases = {
      {"exit 0", {}, "", std::nullopt},
      {"printf 'first\\r\\nsecond\\n' >&2; exit 3", {}, "", "first"},
      {"echo 'not here'; exit 4", {}, "", "the check refused the values (exit status 4)"},
      {"kill -9 $$", {}, "", "the check was ended by signal 9"},
      {"printf 'a\\033]0;x\\007b' >&2; exit 1", {}, "", "a?]0;x?b"},
      // The values are arguments, never the command's text.
      {"test $# = 2 && test \"$1\" = 'a b' && test \"$2\" = '$(exit 1)'",
       {"a b", "$(exit 1)"},
       "",
       std::nullopt},
      {"read -r line; test \"$line\" = '{\"A\": \"x\"}'", {"x"}, json, std::nullopt},
      // A command that leaves its input unread is no harm.
      {"exit 0", {}, std::string(1 << 20, 'x'), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_check_command(c.command, c.values, c.input, 5), c.refusal) << c.command;
  }
}

TEST(FormToolCheckCommand, ACommandPastItsTimeIsKilledWithItsGroup) {
  // The test's own process id is part of the name, so that test runs at the same time do not share
  // the file.
  const std::string pid_file = testing::TempDir() + "form_tool_check_" + std::to_string(::getpid());
  const auto start = std::chrono::steady_clock::now();
  // exec turns the shell into sleep without changing the process id, so the number written to the
  // file is that of the process to be killed.
  EXPECT_EQ(run_check_command("echo $$ >\"$1\"; exec sleep 30", {pid_file}, "", 1),
            "the check took longer than 1 s");
  // Five seconds leave a slow machine some slack over the limit of 1, but are far below the 30 of
  // the sleep, so waiting for the command to end by itself would fail.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  std::ifstream in(pid_file);
  pid_t pid = 0;
  in >> pid;
  std::filesystem::remove(pid_file);
  // pid stays 0 if the file could not be read. That has to stop the test, because kill with 0
  // addresses the caller's own process group and would succeed.
  ASSERT_GT(pid, 0);
  // Signal 0 sends nothing and just asks whether the process exists. A killed child that nobody
  // has waited for still exists, so -1 also shows that it was reaped.
  EXPECT_EQ(::kill(pid, 0), -1) << "still running";
}

TEST(FormToolCheckCommand, ARefusalGoesToTheCheckFieldWithItsMessage) {
  // The command gets the values in the order of the fields: $1 is User and $2 is Pass, in plain
  // text although the field is masked on the screen.
  const ToolOptions options = options_of(
      {"--field", "User:8", "--field", "Pass:8:mask", "--check-command",
       "test \"$2\" = secret || { echo \"wrong for $1\" >&2; exit 1; }", "--check-field", "Pass"});
  MemoryConsole console(4, 30);
  console.type("ann\tguess\r");
  // The check runs when Enter would submit the form. Its refusal keeps the form open, so the
  // script runs out of keys.
  EXPECT_THROW(run_form(console, options, lay_out(options, true)), KeyScriptExhausted);
  EXPECT_EQ(console.screen().row_text(3).substr(0, 13), "wrong for ann");
  EXPECT_EQ(console.cursor().row, 2) << "in the field of --check-field";

  MemoryConsole fixed(4, 30);
  // The same refusal first, then five backspaces clear "guess" and the right word is typed. That
  // works without any Tab because the refusal left the cursor in Pass, and Enter then runs the
  // check again.
  fixed.type("ann\tguess\r\x7f\x7f\x7f\x7f\x7fsecret\r");
  const FormResult result = run_form(fixed, options, lay_out(options, true));
  EXPECT_TRUE(result.submitted);
  EXPECT_EQ(result.values, (std::vector<std::string>{"ann", "secret"}));
}
#endif

}  // namespace
