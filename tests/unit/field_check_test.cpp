// A filter for each character and a check of the whole text on leaving:
// a refused check keeps the field open, beeps once and shows its message.
// A numeric field's own rule that the number is complete comes before it.
#include <fieldentry/field_input.h>
#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;
using test::OptionsField;

// What keeps a field from being left, and what the user then sees, is tried here on whole fields
// driven key by key. Most message tests use one check, no_x; checked() ties it to a fixed place on
// the screen and message_cells() reads that place back. The filter tests record or refuse single
// characters. The number tests go through test::refusal_on_leaving, and the last one through
// field_input on a single console whose beeps add up from call to call.
const KeyPress enter = ordinary(key::enter);
const KeyPress left = extended(scan::left);

constexpr int message_row = 4;
constexpr int message_column = 3;

// Nothing returned lets the text pass; a string refuses it and is the message to show.
std::optional<std::string> no_x(std::string_view text) {
  if (text.find('x') == std::string_view::npos) return std::nullopt;
  return "no x, please";
}

// Sets the check and the message's place and leaves the rest alone, so a caller's message colours
// or checked keys still count.
FieldOptions checked(FieldOptions options) {
  options.rules.check = no_x;
  options.message.row = message_row;
  options.message.column = message_column;
  return options;
}

// Columns count from 1, hence the minus 1. The message has 12 characters, so the default width of
// 14 also shows that the two cells after it are blank.
std::string message_cells(const OptionsField& field, int width = 14) {
  return field.console.screen().row_text(message_row).substr(message_column - 1, width);
}

TEST(FieldCheck, ARefusedTextKeepsTheFieldOpenWithItsMessage) {
  OptionsField field(checked({.width = 10}));
  field.type("abxcd");
  // From the end at 5, two Lefts put the cursor at 3, just behind the 'x', so that the Backspace
  // further down removes it and leaves "abcd" with the cursor at 2.
  field.press(left, 2);
  field.press(enter);
  EXPECT_FALSE(field.editor.done());
  EXPECT_EQ(field.beeps(), 1);
  EXPECT_EQ(field.cursor_cell(), 3) << "the cursor where it was";
  EXPECT_EQ(field.console.cursor().row, test::field_row);
  EXPECT_TRUE(field.console.cursor().visible);
  EXPECT_EQ(message_cells(field), "no x, please  ");
  EXPECT_EQ(field.console.screen().cell(message_row, message_column).background, color::red)
      << "in the field's colours unless told";

  field.press(extended(scan::unknown));  // refused: the message stays
  // The count runs on: one beep for the refused Enter, one for this key.
  EXPECT_EQ(field.beeps(), 2);
  EXPECT_EQ(message_cells(field), "no x, please  ");
  EXPECT_EQ(field.cursor_cell(), 3);

  field.press(ordinary(key::backspace));  // not refused: the message goes
  EXPECT_EQ(message_cells(field), std::string(14, ' '));
  EXPECT_EQ(field.console.cursor().row, test::field_row);
  EXPECT_EQ(field.cursor_cell(), 2);
  field.press(enter);
  EXPECT_TRUE(field.editor.done());
  EXPECT_EQ(field.text(), "abcd");
  EXPECT_EQ(field.beeps(), 2);
}

TEST(FieldCheck, TheMessageGoesWhenTheFieldEnds) {
  OptionsField field(
      checked({.width = 10,
               .text = "x",
               .message = {.foreground = color::yellow, .background = color::black}}));
  field.press(enter);
  EXPECT_EQ(message_cells(field), "no x, please  ");
  EXPECT_EQ(field.console.screen().cell(message_row, message_column).foreground, color::yellow);
  EXPECT_EQ(field.console.foreground(), color::cyan) << "the field's colours again";
  field.press(ordinary(key::escape));  // Esc always leaves, unchecked
  EXPECT_TRUE(field.editor.done());
  EXPECT_EQ(field.editor.key_code(), key::escape);
  EXPECT_EQ(message_cells(field), std::string(14, ' '));
  EXPECT_EQ(field.console.screen().cell(message_row, message_column).background, color::black);
}

// Naming Tab alone takes the place of the usual keys: Enter now leaves with the "x" still there,
// though it is refused in the tests above. F2 can end the field because report_keys is set. Each
// block has a field of its own, since the first one ends.
TEST(FieldCheck, RunsForTheCheckedKeysOnly) {
  const FieldOptions options = checked({.width = 10,
                                        .text = "x",
                                        .rules = {.checked_keys = {key::tab}},
                                        .keys = {.report_keys = true}});
  {
    OptionsField field(options);
    field.press(ordinary(key::tab));
    EXPECT_FALSE(field.editor.done());
    field.press(extended(scan::f2));
    EXPECT_TRUE(field.editor.done()) << "F2 is not checked";
    EXPECT_EQ(field.editor.key_code(), scan::f2);
  }
  {
    OptionsField field(options);
    field.press(enter);
    EXPECT_TRUE(field.editor.done());
  }
}

TEST(FieldCheck, WithoutAMessageRowItBeepsAndShowsNothing) {
  OptionsField field({.width = 10, .text = "x", .rules = {.check = no_x}});
  // Forgets what drawing the field wrote, so that an empty list afterwards speaks for the refusal
  // alone.
  field.console.writes.clear();
  field.press(enter);
  EXPECT_FALSE(field.editor.done());
  EXPECT_EQ(field.beeps(), 1);
  EXPECT_TRUE(field.console.writes.empty());
}

// A message the screen cannot show as written is shown with '?' for what
// cannot be shown, and cut at the screen's edge.
TEST(FieldCheck, TheMessageIsShownAsText) {
  OptionsField field({.width = 10,
                      .rules = {.check =
                                    [](std::string_view) {
                                      // The 80 '!' make the message longer than the screen is
                                      // wide, wherever it starts.
                                      return std::string("bad\x1b[2Jthing") + std::string(80, '!');
                                    }},
                      .message = {.row = 5, .column = 70}});
  field.press(enter);
  // From column 70 to 80 there are 11 cells: the Esc takes one as '?', and the text is cut after
  // "thin".
  EXPECT_EQ(field.console.screen().row_text(5).substr(69), "bad?[2Jthin");
  field.type("a");
  EXPECT_EQ(field.console.screen().row_text(5).substr(69), std::string(11, ' '));
}

// On the field's own row, left of the field, the message stops before it.
TEST(FieldCheck, AMessageBeforeTheFieldStopsAtIt) {
  // No column is given, so the message starts at the first one. Four cells are left before the
  // field, which is room for "no x".
  OptionsField field(
      {.width = 10, .text = "x", .rules = {.check = no_x}, .message = {.row = test::field_row}});
  field.press(enter);
  EXPECT_EQ(field.console.screen().row_text(test::field_row).substr(0, 4), "no x");
  EXPECT_EQ(field.cells(), "x         ");
  EXPECT_EQ(field.cursor_cell(), 0);
}

// Keeps a copy of the text, as the view handed to a filter need not outlive the call. The
// defaulted comparison lets whole lists of calls be compared.
struct FilterCall {
  char32_t c;
  std::string text;
  int index;
  friend bool operator==(const FilterCall&, const FilterCall&) = default;
};

// Right moves to index 1 and Insert makes typing push the "b" along. The '1' is refused with the
// one beep, the two-byte character goes in at 1, and the pasted "z" is asked about at 2: the index
// counts characters, not bytes.
TEST(FieldFilter, IsAskedForEachCharacterWithTheTextAndTheIndex) {
  std::vector<FilterCall> calls;
  OptionsField field({.width = 10,
                      .text = "ab",
                      .rules = {.filter = [&](char32_t c, std::string_view text, int index) {
                        calls.push_back({c, std::string(text), index});
                        return c != '1';
                      }}});
  field.press(extended(scan::right));
  field.press(extended(scan::insert));
  field.type("1\xC3\xA9");
  field.paste("z");
  EXPECT_EQ(field.text(), "a\xC3\xA9zb");
  EXPECT_EQ(field.beeps(), 1);
  // The text in each call is the one before the character goes in. The last literal is split
  // because 'b' is a hex digit and would be read as part of the escape before it.
  EXPECT_EQ(calls, (std::vector<FilterCall>{{'1', "ab", 1},
                                            {0xE9, "ab", 1},
                                            {'z',
                                             "a\xC3\xA9"
                                             "b",
                                             2}}));
}

// Of "-17.5a" the filter refuses the '7' and the numeric rule the 'a', which makes two beeps and
// leaves "-1.5".
TEST(FieldFilter, ComesAfterTheNumericRules) {
  OptionsField field(
      {.width = 10,
       .kind = Text{.numeric = 2},
       .rules = {.filter = [](char32_t c, std::string_view, int) { return c != '7'; }}});
  field.type("-17.5a");
  EXPECT_EQ(field.text(), "-1.5");
  EXPECT_EQ(field.beeps(), 2);
}

// A minus can be typed, since a number may start with it, but not left alone; the "5" completes it
// to "-5".
TEST(FieldCheck, CompleteNumberRefusesWhatIsNotOne) {
  OptionsField field({.width = 10,
                      .kind = Text{.numeric = 2},
                      .rules = {.check = complete_number(2)},
                      .message = {.row = message_row}});
  field.type("-");
  field.press(enter);
  EXPECT_FALSE(field.editor.done());
  // Looks for the part that names the limit, so the rest of the wording is free to change.
  EXPECT_NE(field.console.screen().row_text(message_row).find("2 decimals"), std::string::npos);
  field.type("5");
  field.press(enter);
  EXPECT_TRUE(field.editor.done());
  EXPECT_EQ(field.text(), "-5");
}

TEST(FieldNumberRule, AnIncompleteNumberCannotLeaveANumericField) {
  struct Case {
    const char* name;
    FieldOptions options;
    std::string text;
    // Empty when the field may be left with this text. "5." counts as complete, and so does no
    // text at all unless the field is required.
    std::optional<std::string> refusal;
  };
  const std::vector<Case> cases = {
      {"a lone minus", {.kind = Text{.numeric = whole_number}}, "-", "Please give a whole number."},
      {"a lone point",
       {.kind = Text{.numeric = 2}},
       ".",
       "Please give a number with at most 2 decimals."},
      {"a minus and a point",
       {.kind = Text{.numeric = 1}},
       "-.",
       "Please give a number with at most 1 decimal."},
      {"a number", {.kind = Text{.numeric = 2}}, "-1.5", std::nullopt},
      {"a point after the digits", {.kind = Text{.numeric = 2}}, "5.", std::nullopt},
      {"nothing", {.kind = Text{.numeric = whole_number}}, "", std::nullopt},
      {"any text", {.kind = Text{.numeric = any_text}}, "-", std::nullopt},
      {"let through",
       {.kind = Text{.numeric = whole_number, .accept_incomplete_number = true}},
       "-",
       std::nullopt},
      {"in the program's words",
       {.kind = Text{.numeric = whole_number}, .rules = {.rule_message = "How many?"}},
       "-",
       "How many?"},
      {"required comes first",
       {.kind = Text{.numeric = whole_number}, .rules = {.required = true}},
       "",
       "required"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test::refusal_on_leaving(c.options, c.text), c.refusal) << c.name;
  }
}

// The lone minus never reaches the program's check: the list of texts it was asked about holds "0"
// and nothing else. A check may therefore rely on a complete number.
TEST(FieldNumberRule, TheProgramsCheckRunsAfterItOnACompleteNumberOnly) {
  std::vector<std::string> asked;
  const FieldOptions options{
      .kind = Text{.numeric = whole_number},
      .rules = {.check = [&](std::string_view text) -> std::optional<std::string> {
        asked.emplace_back(text);
        if (text == "0") return "not zero";
        return std::nullopt;
      }}};
  EXPECT_EQ(test::refusal_on_leaving(options, "-"), "Please give a whole number.");
  EXPECT_EQ(test::refusal_on_leaving(options, "0"), "not zero");
  EXPECT_EQ(asked, (std::vector<std::string>{"0"}));
}

TEST(FieldNumberRule, OnlyTheCheckedKeysAskAndTheClassicCallTakesALoneMinus) {
  MemoryConsole console;
  // The first Enter is refused on "-" with a beep; the "5" and the second Enter then finish the
  // field as "-5".
  console.type("-\r5\r");
  const FieldResult entered =
      field_input(console, {.width = 6, .kind = Text{.numeric = whole_number}});
  EXPECT_EQ(entered.text, "-5");
  EXPECT_EQ(console.beeps(), 1);

  console.type("-\t");
  const FieldResult tabbed = field_input(
      console, {.width = 6, .kind = Text{.numeric = whole_number}, .keys = {.report_keys = true}});
  EXPECT_EQ(tabbed.key_code, key::tab);
  EXPECT_EQ(tabbed.text, "-") << "Tab is not a checked key";

  console.type("-\r");
  std::int16_t key_code = 0;
  std::string text;
  field_input(console, 2, 5, 6, whole_number, key_code, text);
  EXPECT_EQ(key_code, key::enter);
  EXPECT_EQ(text, "-");
  // Still the one beep from the first call: neither the Tab nor the classic call refused anything.
  EXPECT_EQ(console.beeps(), 1);
}

}  // namespace
