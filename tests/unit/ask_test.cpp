/*
 * Checks how the ask tool turns its command line into field options, how its prompt then behaves,
 * and how text quoted in messages is cleaned. The parsing tests read the result of
 * parse_arguments, which holds either options or an error text; field rules are tried through
 * refusal_on_leaving. The prompt tests feed parsed options to run_prompt on a MemoryConsole, where
 * the cursor is placed and the keys are queued before the call, and then read back the result, the
 * beeps and the screen cells. Rows and columns count from 1, while offsets into a row's text count
 * from 0.
 */
#include <fieldentry/memory_console.h>
#include <fieldentry/text.h>
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "field_harness.h"
#include "tools/arguments.h"
#include "tools/ask/ask_options.h"
#include "tools/ask/prompt.h"
#include "tools/tool_colors.h"

namespace {

using namespace fieldentry;
using ask::parse_arguments;
using test::refusal_on_leaving;

TEST(AskArguments, OptionsFillTheField) {
  // Both spellings of a value are used, "--width 12" and "--max-length=0". A limit of 0 on the
  // command line becomes unlimited_length, which is not the same as leaving the option out: that
  // gives 0 below, and such a field stops at its width.
  const ask::ParsedArguments parsed = parse_arguments(
      {"--width", "12", "--max-length=0", "--numeric", "2", "--initial", "Jos\xC3\xA9", "--mask",
       "*", "--placeholder", "name", "--label", "Name: ", "--report-keys", "--report-home-end"});
  // ASSERT rather than EXPECT, since the lines below reach through options, which is empty when
  // parsing fails.
  ASSERT_TRUE(parsed.options) << parsed.error;
  const FieldOptions& field = parsed.options->field;
  EXPECT_EQ(field.width, 12);
  EXPECT_EQ(std::get<Text>(field.kind).max_length, unlimited_length);
  EXPECT_EQ(std::get<Text>(field.kind).numeric, 2);
  EXPECT_EQ(field.text, "Jos\xC3\xA9");
  EXPECT_EQ(std::get<Text>(field.kind).mask, "*");
  EXPECT_EQ(field.look.placeholder, "name");
  EXPECT_EQ(parsed.options->label, "Name: ");
  EXPECT_TRUE(field.keys.report_keys);
  EXPECT_TRUE(field.keys.report_home_end);

  const ask::ParsedArguments defaults = parse_arguments({});
  ASSERT_TRUE(defaults.options);
  EXPECT_EQ(defaults.options->field.width, 20);
  EXPECT_EQ(std::get<Text>(defaults.options->field.kind).max_length, 0);
  // A missing mask is no value at all, distinct from the empty mask checked at the end of this
  // test.
  EXPECT_FALSE(std::get<Text>(defaults.options->field.kind).mask);
  EXPECT_FALSE(defaults.options->history_file);
  EXPECT_EQ(defaults.options->history_size, 500u);
  const ask::ParsedArguments kept =
      parse_arguments({"--history", "h.txt", "--history-size", "20", "--suggest", "-"});
  ASSERT_TRUE(kept.options) << kept.error;
  EXPECT_EQ(kept.options->history_file, "h.txt");
  EXPECT_EQ(kept.options->history_size, 20u);
  EXPECT_EQ(kept.options->suggest_file, "-");
  // Of the five lines two remain: the carriage return is dropped from the first Peru, which makes
  // the second a duplicate, the empty line is skipped, and so is the one holding an escape
  // character. The last line counts without a newline at its end.
  EXPECT_EQ(ask::suggestions_of("Peru\r\nPeru\n\nbad \x1b[1m\nPoland"),
            (std::vector<std::string>{"Peru", "Poland"}));
  // An empty mask is a mask that shows nothing.
  EXPECT_EQ(std::get<Text>(parse_arguments({"--mask", ""}).options->field.kind).mask, "");
}

TEST(AskArguments, BadOptionsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // The texts are compared whole, so a change of wording or of a limit has to be made here too.
  // "12x" gets the same answer as 0: a number followed by anything else is not read as 12. The
  // later rows hold options that are well formed alone but clash with each other, such as
  // --choices on a date field or a history for a masked one.
  const std::vector<Case> cases = {
      {{"--width", "0"}, "--width needs a whole number from 1 to 1000"},
      {{"--width", "12x"}, "--width needs a whole number from 1 to 1000"},
      {{"--width"}, "--width needs a value"},
      {{"--numeric", "-2"}, "--numeric needs a whole number from -1 to 18"},
      {{"--max-length", "-1"},
       "--max-length needs a whole number from 0 to 16777216 (0 for no limit)"},
      {{"--colour", "red"}, "unknown option --colour"},
      {{"--help=yes"}, "--help takes no value"},
      {{"name"}, "unexpected argument \"name\""},
      {{"--kind", "week"},
       "--kind must be text, whole, mask, date, time, ipv4, yesno, choice or a number of decimals "
       "from 1 to 9"},
      {{"--kind"}, "--kind needs a value"},
      {{"--kind", "whole", "--range", "9..1"}, "the range 9..1 is empty"},
      {{"--kind", "date", "--choices", "a,b"}, "--choices does not go with a date field"},
      {{"--kind", "choice"}, "a choice field needs --choices"},
      {{"--kind", "choice", "--choices", "a,a"}, "--choices: \"a\" comes twice"},
      {{"--kind", "time", "--date-format", "HH"}, "the time format \"HH\" has no MM"},
      {{"--pattern", "[a"},
       "the pattern [a does not compile: missing terminating ] for character class at offset 2"},
      {{"--range", "1..2"}, "--range does not go with a text field"},
      {{"--history", "h", "--mask", "*"},
       "--history cannot go with a masked field (--mask, --kind mask)"},
      {{"--suggest", "-", "--kind", "mask"},
       "--suggest cannot go with a masked field (--mask, --kind mask)"},
      {{"--history-size", "0"}, "--history-size needs a whole number from 1 to 1000000"},
  };
  for (const Case& c : cases) {
    const ask::ParsedArguments parsed = parse_arguments(c.arguments);
    // EXPECT lets the loop go on after a failure, so one run reports each wrong row; the error can
    // be read without any options.
    EXPECT_FALSE(parsed.options) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(AskArguments, KindsAndTheirOptionsMakeTheFieldsRules) {
  struct Case {
    std::vector<std::string> arguments;
    std::string accepted;
    std::string refused;
    std::string refusal;
  };
  // The refused texts lie close to a rule's edge: 08:59 is one minute before the open range
  // 09:00.., and 256 is one above the largest IPv4 number. "ab1" shows that a pattern has to match
  // the whole text, as its first two letters alone would match [a-z]+. The --message of the third
  // row takes the place of the built-in reason.
  const std::vector<Case> cases = {
      {{"--kind", "whole", "--range", "1..65535"}, "8080", "70000", "from 1 to 65,535"},
      {{"--numeric", "-1"}, "12", "-", "Please give a whole number."},
      {{"--kind", "2", "--message", "a price"}, "1.25", ".", "a price"},
      {{"--kind", "date", "--date-format", "MM/DD/YYYY"},
       "12/24/2026",
       "02/30/2026",
       "a date: February 2026 has 28 days"},
      {{"--kind", "time", "--range", "09:00.."}, "09:00", "08:59", "at or after 09:00"},
      {{"--kind", "ipv4"},
       "192.168.0.1",
       "256.0.0.1",
       "an IPv4 address: four numbers 0-255 with dots between"},
      {{"--pattern", "[a-z]+"}, "abc", "ab1", "does not match [a-z]+"},
  };
  for (const Case& c : cases) {
    const ask::ParsedArguments parsed = parse_arguments(c.arguments);
    ASSERT_TRUE(parsed.options) << parsed.error;
    const FieldOptions& field = parsed.options->field;
    // nullopt means that the field may be left with this text; otherwise the value is the reason
    // the user reads.
    EXPECT_EQ(refusal_on_leaving(field, c.accepted), std::nullopt) << c.accepted;
    EXPECT_EQ(refusal_on_leaving(field, c.refused), c.refusal) << c.refused;
  }
  // The field is copied because the parsed arguments are a temporary, gone at the end of this
  // statement; a reference into them would dangle.
  const FieldOptions date = parse_arguments({"--kind", "date", "--required", "--message", "When?",
                                             "--first-key-replaces"})
                                .options->field;
  // Without --date-format the year comes first. The format becomes a picture with a 9 for each
  // digit and the separators kept, as HH:MM:SS becomes 99:99:99 below.
  EXPECT_EQ(std::get<Picture>(date.kind).picture, "9999-99-99");
  EXPECT_TRUE(date.rules.required);
  EXPECT_EQ(date.rules.rule_message, "When?");
  EXPECT_EQ(date.keys.first_key_replaces, true);
  EXPECT_EQ(
      std::get<Picture>(
          parse_arguments({"--kind", "time", "--date-format", "HH:MM:SS"}).options->field.kind)
          .picture,
      "99:99:99");
  EXPECT_EQ(std::get<YesNo>(parse_arguments({"--kind", "yesno"}).options->field.kind).pair, "YN");
  // A choice field narrows to its list itself.
  EXPECT_EQ(std::get<Choices>(
                parse_arguments({"--kind", "choice", "--choices", "red,green"}).options->field.kind)
                .list,
            (std::vector<std::string>{"red", "green"}));
  EXPECT_EQ(std::get<Text>(parse_arguments({"--kind", "mask"}).options->field.kind).mask, "*");
  EXPECT_EQ(std::get<Picture>(parse_arguments({"--picture", "AA-999"}).options->field.kind).picture,
            "AA-999");
}

TEST(AskPrompt, ADateIsRefusedWithItsReasonAfterTheFieldUntilItIsReal) {
  MemoryConsole console(3, 60);
  console.move_cursor(2, 1);
  // Only digits are typed; the picture supplies the dashes. The first Enter meets 2026-02-30 and
  // is refused with a beep, the two deletes take away "30", and "28" completes a real date. The
  // literal is split because a hex escape runs on through every hex digit after it, so "\x7f28"
  // would be read as a single character.
  console.type(
      "20260230\r\x7f\x7f"
      "28\r");
  const ask::AskOptions options =
      *parse_arguments({"--label", "When: ", "--kind", "date", "--width", "10"}).options;
  EXPECT_EQ(ask::run_prompt(console, options).text, "2026-02-28");
  EXPECT_EQ(console.beeps(), 1);
  // The label's six cells and the field's ten make the sixteen compared.
  EXPECT_EQ(console.screen().row_text(2).substr(0, 16), "When: 2026-02-28");
}

TEST(AskPrompt, AnInitialTextTheKindRefusesIsRefusedBeforeTheLabelIsDrawn) {
  // With Enter queued, a prompt that let the text through has a key to end on and can reach
  // ADD_FAILURE.
  MemoryConsole console(3, 40, {ordinary(key::enter)});
  console.move_cursor(2, 1);
  const ask::AskOptions options =
      *parse_arguments({"--label", "At: ", "--kind", "time", "--initial", "2460"}).options;
  // A try block instead of EXPECT_THROW, because the message is checked too. Both halves of 2460
  // are out of range, and the hours are the part reported.
  try {
    ask::run_prompt(console, options);
    ADD_FAILURE() << "accepted";
  } catch (const FieldTextInvalid& e) {
    EXPECT_STREQ(e.what(), "the initial value \"2460\" is refused: a time: hours go from 00 to 23");
  }
  EXPECT_EQ(console.screen().row_text(2), std::string(40, ' '));
}

// What both tools quote from their arguments in a message on standard error.
TEST(ToolMessages, ArgumentsAreShownOnOneLineThatCannotDriveTheTerminal) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // Each control character gives one question mark, whatever its length: U+2028 is three bytes in
  // UTF-8 and still gives one. Malformed UTF-8 gives one for each byte, so the eight bytes after
  // the parenthesis become eight marks. The last row must come through unchanged: accents, wide
  // characters, a flag made of two code points and a combining accent.
  const std::vector<Case> cases = {
      {"stray\033]0;PWNED\007", "stray?]0;PWNED?"},  // OSC, BEL
      {"a\033[2Jb\bc", "a?[2Jb?c"},                  // CSI, BS
      {"one\ntwo\r\t", "one?two??"},
      {"del\x7f", "del?"},
      {"raw\x9b"
       "2J\x80\x9f",
       "raw?2J??"},  // C1 as bytes
      {"utf\u009b"
       "2J\u0085\u0080",
       "utf?2J??"},  // C1 as UTF-8
      {"line\u2028para\u2029", "line?para?"},
      {"bad\xc3(\xe6\x96\xf8\xc0\xaf\xed\xa0\x80", "bad?(????????"},
      {"Jos\u00e9 \u6587 \U0001F1EB\U0001F1F7 e\u0301",
       "Jos\u00e9 \u6587 \U0001F1EB\U0001F1F7 e\u0301"},
  };
  for (const Case& c : cases) EXPECT_EQ(fieldentry::shown_on_one_line(c.text), c.shown) << c.shown;
}

TEST(AskArguments, EveryEndingKeyHasItsOwnStatus) {
  std::vector<int> statuses;
  // The braces around the key:: values make them int, as a range-for over a braced list needs
  // elements of one type. The order matches the statuses expected below.
  for (int code :
       {int{key::enter}, int{key::escape}, int{key::tab}, scan::up, scan::down, scan::page_up,
        scan::page_down, scan::home, scan::end, scan::shift_tab, scan::f1, scan::f10}) {
    statuses.push_back(ask::ending_for_key(code).status);
  }
  // These numbers are the program's exit interface, so scripts depend on them. F1 is 11 and F10 is
  // 20, which leaves one number for each function key between them.
  EXPECT_EQ(statuses, (std::vector<int>{0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20}));
  EXPECT_EQ(ask::ending_for_key(scan::f7).name, "F7");
}

TEST(AskPrompt, TheLabelStandsAtTheCursorAndTheFieldRightAfterIt) {
  MemoryConsole console(5, 40);
  console.move_cursor(4, 3);
  // The label fills columns 3 to 6 and the field columns 7 to 14. The name takes four of its eight
  // cells although it is five bytes long, and 26 cells remain to the right.
  console.type("Jos\xC3\xA9\r");
  ask::AskOptions options = *parse_arguments({"--label", "\xE5\x90\x8D: ", "--width", "8"}).options;
  const FieldResult result = ask::run_prompt(console, options);
  EXPECT_EQ(result.text, "Jos\xC3\xA9");
  EXPECT_EQ(result.key_code, key::enter);
  // The label takes four cells (a wide character, a colon and a space).
  EXPECT_EQ(console.screen().row_text(4), "  \xE5\x90\x8D: Jos\xC3\xA9    " + std::string(26, ' '));
  EXPECT_EQ(console.screen().cell(4, 3).background, options.colors.label_background);
  // Columns 7 and 14 are the field's first and last cells, so both of its edges are checked.
  EXPECT_EQ(console.screen().cell(4, 7).background, options.colors.field_background);
  EXPECT_EQ(console.screen().cell(4, 14).background, options.colors.field_background);
}

// A field of fixed width has no fewer cells to go with.
TEST(AskPrompt, AFixedFieldPastTheLineIsRefusedBeforeAnythingIsDrawn) {
  // The label takes columns 10 to 14, which leaves six cells for a field asked to be eight wide. A
  // scrolling field would shrink to fit; these kinds throw instead.
  for (const std::vector<std::string>& kind :
       {std::vector<std::string>{"--kind", "date"}, std::vector<std::string>{"--picture", "AA-999"},
        std::vector<std::string>{"--kind", "choice", "--choices", "single,double"}}) {
    MemoryConsole console(5, 20, {ordinary(key::enter)});
    console.move_cursor(2, 10);
    std::vector<std::string> arguments = {"--label", "Age: ", "--width", "8"};
    arguments.insert(arguments.end(), kind.begin(), kind.end());
    EXPECT_THROW(ask::run_prompt(console, *parse_arguments(arguments).options), FieldOffScreen)
        << kind.back();
    EXPECT_EQ(console.screen().row_text(2), std::string(20, ' ')) << kind.back();
  }
  // The prompt starts in the last column, so after a label of six cells even a field one cell wide
  // lies past the line.
  MemoryConsole console(5, 20, {ordinary(key::enter)});
  console.move_cursor(2, 20);
  EXPECT_THROW(
      ask::run_prompt(
          console,
          *parse_arguments({"--label", "Sure? ", "--width", "1", "--kind", "yesno"}).options),
      FieldOffScreen);
}

// A field that scrolls takes the cells left on the line, from where the
// prompt starts, and holds as many characters as it was asked to; a label
// too wide for the line is cut, leaving the field one cell.
TEST(AskPrompt, AFieldPastTheLineIsNarrowedToTheCellsLeft) {
  struct Case {
    const char* name;
    int columns, column;
    std::vector<std::string> arguments;
    std::string typed;  // then Enter
    std::string text;   // what comes back
    int beeps;          // characters past the limit
    std::string line;   // the row from the prompt's column to the end
    int field_column;   // the field's cells run from here to the end
  };
  // In the first row the field has columns 15 to 20. The ninth digit beeps, as the limit stays at
  // the width asked for, 8, and the six cells show "<" for the hidden start, the last four digits
  // and a blank for the cursor. In the row with wide characters the label could use nine cells,
  // but a fifth character would need cells 9 and 10; it stops at eight and the field gets two.
  const std::vector<Case> cases = {
      {"after the label",
       20,
       10,
       {"--label", "Age: ", "--width", "8"},
       "123456789",
       "12345678",
       1,
       "Age: <5678 ",
       15},
      {"an initial text longer than the width is kept whole, its end shown",
       10,
       1,
       {"--label", "N: ", "--width", "12", "--initial", "abcdefghijklmno"},
       "",
       "abcdefghijklmno",
       0,
       "N: <klmno ",
       4},
      {"a limit of its own",
       10,
       1,
       {"--label", "N: ", "--width", "12", "--max-length", "9"},
       "abcdefghij",
       "abcdefghi",
       1,
       "N: <efghi",
       4},
      {"a label wider than the line",
       20,
       1,
       {"--label", "A label wider than the line: ", "--width", "5"},
       "ab",
       "ab",
       0,
       "A label wider than  ",
       20},
      {"a label cut before a wide character",
       10,
       1,
       {"--label", "\xE5\x90\x8D\xE5\x89\x8D\xE5\x90\x8D\xE5\x89\x8D\xE5\x90\x8D: ", "--width",
        "4"},
       "xy",
       "xy",
       0,
       "\xE5\x90\x8D\xE5\x89\x8D\xE5\x90\x8D\xE5\x89\x8D"
       "y ",
       9},
      {"a number",
       12,
       5,
       {"--label", "Sum: ", "--width", "6", "--numeric", "2"},
       "-12.50",
       "-12.50",
       0,
       "Sum: 50 ",
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConsole console(3, c.columns);
    console.move_cursor(2, c.column);
    console.type(c.typed + "\r");
    const FieldResult result = ask::run_prompt(console, *parse_arguments(c.arguments).options);
    EXPECT_EQ(result.text, c.text);
    EXPECT_EQ(result.key_code, key::enter);
    EXPECT_EQ(console.beeps(), c.beeps);
    // The cells are joined one by one from the prompt's column. For the wide label to match, the
    // second cell of a wide character must hold no text.
    std::string line;
    for (int column = c.column; column <= c.columns; ++column) {
      line += console.screen().cell(2, column).text;
    }
    EXPECT_EQ(line.substr(0, c.line.size()), c.line);
    // The cell before the field must have another background and the cells from field_column on
    // must have the field's, which together pin its left edge.
    EXPECT_NE(console.screen().cell(2, c.field_column - 1).background,
              FormColors{}.field_background);
    for (int column = c.field_column; column <= c.columns; ++column) {
      EXPECT_EQ(console.screen().cell(2, column).background, FormColors{}.field_background)
          << column;
    }
  }
}

TEST(AskPrompt, ANumberMustBeCompleteToBeEntered) {
  MemoryConsole console(3, 50);
  console.move_cursor(2, 1);
  console.type("-\r");
  ask::AskOptions options =
      *parse_arguments({"--label", "Sum: ", "--width", "6", "--numeric", "2"}).options;
  ask::AskOptions copy = options;
  // The refused Enter leaves the prompt waiting for another key, and the empty script then ends it
  // with this exception; that is how the test gets out of a prompt that has not finished.
  EXPECT_THROW(ask::run_prompt(console, copy), KeyScriptExhausted);
  // The label and field fill offsets 0 to 10 of the row; one cell is left free and the reason
  // starts at offset 12.
  EXPECT_EQ(console.beeps(), 1);
  // The reason stands after the field, on the prompt's line.
  EXPECT_EQ(console.screen().row_text(2).substr(12, 10), "Please giv");
  console.type("5\r");
  // The second prompt starts afresh on the same console: the result is "5", without the "-" typed
  // into the first.
  EXPECT_EQ(ask::run_prompt(console, options).text, "5");
}

TEST(AskPrompt, OptionsTheFieldCannotTakeAreRefusedBeforeTheLabelIsDrawn) {
  // A tab in the initial text, a mask of two characters and a control character in the label. The
  // parser lets all three through, and run_prompt is what refuses them.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--label", "Name: ", "--initial", "a\tb"},
        std::vector<std::string>{"--label", "Name: ", "--mask", "**"},
        std::vector<std::string>{"--label", "Na\x01me: "}}) {
    MemoryConsole console(3, 40, {ordinary(key::enter)});
    console.move_cursor(2, 1);
    EXPECT_THROW(ask::run_prompt(console, *parse_arguments(arguments).options), FieldTextInvalid)
        << arguments.back();
    EXPECT_EQ(console.screen().row_text(2), std::string(40, ' ')) << arguments.back();
  }
}

}  // namespace
