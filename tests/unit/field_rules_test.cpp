// A field's own rules: required, the first key replacing the value, and
// yes/no fields.
#include <fieldentry/field_input.h>
#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;

// Cells are found by counting from here: character n of a value stands at column + n - 1, as long
// as the field has not scrolled and each character takes one cell.
constexpr int row = test::field_row;
constexpr int column = test::field_column;

using Field = test::OptionsField;

TEST(FieldRules, ARequiredFieldIsNotLeftEmpty) {
  struct Case {
    const char* name;
    FieldOptions options;
    const char* message;
  };
  // With `partial` set, a picture may be left unfinished, so the single "1" typed below satisfies
  // this case too; without a filled digit it still counts as empty.
  const std::vector<Case> cases = {
      {"text", {.width = 6, .rules = {.required = true}}, "required"},
      {"a picture with nothing filled",
       {.width = 6,
        .kind = Picture{.picture = "99-99", .partial = true},
        .rules = {.required = true}},
       "required"},
      {"its own words",
       {.width = 6, .rules = {.required = true, .rule_message = "a name, please"}},
       "a name, please"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldOptions options = c.options;
    options.message.row = 4;
    Field f(options);
    f.press(ordinary(key::enter));
    EXPECT_FALSE(f.editor.done());
    EXPECT_EQ(f.beeps(), 1);
    EXPECT_EQ(f.console.screen().row_text(4).substr(0, std::string_view(c.message).size()),
              c.message);
    f.type("1");
    f.press(ordinary(key::enter));
    EXPECT_TRUE(f.editor.done());
  }
  Field escaped({.width = 6, .rules = {.required = true}});
  escaped.press(ordinary(key::escape));
  EXPECT_TRUE(escaped.editor.done()) << "Esc always leaves";
}

TEST(FieldRules, TheFirstKeyReplacesTheValueAndAMoveKeepsIt) {
  Field replaced({.width = 8, .text = "old", .keys = {.first_key_replaces = true}});
  replaced.type("ne");
  EXPECT_EQ(replaced.text(), "ne");
  EXPECT_EQ(replaced.cells(), "ne      ");

  Field moved({.width = 8, .text = "old", .keys = {.first_key_replaces = true}});
  // End uses up the first key without changing the text, so "er" lands after "old".
  moved.press(extended(scan::end));
  moved.type("er");
  EXPECT_EQ(moved.text(), "older");

  Field pasted({.width = 8, .text = "old", .keys = {.first_key_replaces = true}});
  // A paste counts as one first key: if each of its characters did, only "w" would be left.
  pasted.paste("new");
  EXPECT_EQ(pasted.text(), "new");

  // A character the field refuses replaces nothing.
  Field refused({.width = 8,
                 .kind = Text{.numeric = whole_number},
                 .text = "42",
                 .keys = {.first_key_replaces = true}});
  refused.type("x");
  EXPECT_EQ(refused.text(), "42");
  EXPECT_EQ(refused.beeps(), 1);

  Field picture({.width = 10,
                 .kind = Picture{"9999-99-99"},
                 .text = "2026-12-24",
                 .keys = {.first_key_replaces = true}});
  picture.type("1");
  // The one digit clears the other positions too. The text keeps them as blanks between the
  // separators, where the screen shows underscores.
  EXPECT_EQ(picture.text(), "1   -  -  ");
  EXPECT_EQ(picture.cells(), "1___-__-__");
}

TEST(FieldRules, AYesNoFieldIsNeverFull) {
  Field f({.width = 1, .kind = YesNo{"YN"}, .text = "Y"});
  // One letter fills the field, and typing the other replaces it instead of being refused. Small
  // letters match, and the text keeps the capital from the kind.
  f.type("n");
  EXPECT_EQ(f.text(), "N");
  f.type("y");
  EXPECT_EQ(f.text(), "Y");
  // A space switches to the other answer; in an empty field, as at the end of this test, it gives
  // the first letter.
  f.type(" ");
  EXPECT_EQ(f.text(), "N");
  EXPECT_EQ(f.cells(), "N");
  f.paste("yes");
  EXPECT_EQ(f.text(), "Y");
  EXPECT_EQ(f.beeps(), 0);
  // Each of these three is refused with a beep and leaves Y: x is neither letter, and the value
  // cannot be deleted.
  f.type("x");
  f.press(extended(scan::del));
  f.press(ordinary(key::backspace));
  EXPECT_EQ(f.beeps(), 3);
  EXPECT_EQ(f.text(), "Y");

  Field empty({.width = 1, .kind = YesNo{"JN"}});
  empty.type(" ");
  EXPECT_EQ(empty.text(), "J");
}

TEST(FieldRules, AYesNoFieldThatMakesNoSenseIsRefused) {
  MemoryConsole console;
  // The kind needs two letters that differ, and a starting text has to be one of them.
  EXPECT_THROW(check_field_options(console, {.kind = YesNo{"Y"}}), FieldTextInvalid);
  EXPECT_THROW(check_field_options(console, {.kind = YesNo{"YY"}}), FieldTextInvalid);
  EXPECT_THROW(check_field_options(console, {.kind = YesNo{"YN"}, .text = "X"}), FieldTextInvalid);
  FieldEditor editor(console, {.width = 1, .kind = YesNo{"YN"}});
  // The rule holds after the field is open as well; the N that follows is taken, so the editor
  // still works after the throw.
  EXPECT_THROW(editor.replace_text("x"), FieldTextInvalid);
  editor.replace_text("N");
  EXPECT_EQ(editor.work_text(), "N");
}

}  // namespace

namespace {

FieldOptions sizes(std::string text = {}) {
  return {.width = 8,
          .kind = Choices{{"small", "medium", "large"}},
          .text = std::move(text),
          .message = {.row = 4}};
}

TEST(FieldChoices, TypingNarrowsToTheFirstChoiceAndShowsItsRestDimmed) {
  Field f(sizes());
  // m fits one choice, so the text is already the whole "medium" though one letter was typed. Dark
  // gray marks the part filled in, and the typed letter is kept out of that colour.
  f.type("m");
  EXPECT_EQ(f.text(), "medium");
  EXPECT_EQ(f.cells(), "medium  ");
  EXPECT_NE(f.console.screen().cell(row, column).foreground, color::dark_gray);
  EXPECT_EQ(f.console.screen().cell(row, column + 1).foreground, color::dark_gray);
  EXPECT_EQ(f.console.cursor_column(), column + 1) << "the cursor stays after what was typed";
  f.type("x");  // no choice starts with "mx"
  EXPECT_EQ(f.beeps(), 1);
  EXPECT_EQ(f.text(), "medium");
  EXPECT_EQ(f.console.screen().row_text(4).substr(0, 28), "one of: small, medium, large");
  // Backspace takes back the typed m, and with nothing typed there is no match left to show.
  f.press(ordinary(key::backspace));
  EXPECT_EQ(f.text(), "");
  EXPECT_EQ(f.cells(), "        ");
  f.type("LA");  // in any case
  EXPECT_EQ(f.cells(), "LArge   ");
  f.press(ordinary(key::enter));
  EXPECT_TRUE(f.editor.done());
  EXPECT_EQ(f.text(), "large");
  EXPECT_EQ(f.cells(), "large   ") << "left in the list's own spelling";
  EXPECT_NE(f.console.screen().cell(row, column + 4).foreground, color::dark_gray);
}

TEST(FieldChoices, AFieldEnteredHoldingAChoiceIsReplacedByTheFirstKey) {
  Field f(sizes("MEDIUM"));
  EXPECT_EQ(f.text(), "medium");
  f.type("s");
  EXPECT_EQ(f.text(), "small");
  EXPECT_EQ(f.cells(), "small   ");
  // A paste narrows as typing does, and stops at what matches nothing.
  Field pasted(sizes());
  // l, a and r narrow to large; x would make "larx", so it is refused with the one beep and the
  // match stays.
  pasted.paste("larx");
  EXPECT_EQ(pasted.text(), "large");
  EXPECT_EQ(pasted.beeps(), 1);
}

TEST(FieldChoices, ListsThatMakeNoSenseAreRefused) {
  // Yes and yes count as the same choice because matching ignores case. A choice must also fit
  // whole into the field: small needs 5 cells where there are 4.
  const std::vector<test::RefusedOptions> cases = {
      {"an empty choice", {.width = 8, .kind = Choices{{"a", ""}}}, "empty"},
      {"twice", {.width = 8, .kind = Choices{{"Yes", "yes"}}}, "comes twice"},
      {"too wide", {.width = 4, .kind = Choices{{"small", "big"}}}, "takes 5 cells"},
      {"not a choice",
       {.width = 8, .kind = Choices{{"small", "big"}}, .text = "huge"},
       "not one of the choices"},
  };
  test::expect_each_refused(cases);
}

}  // namespace

namespace {

// The rows a list may cover, as text and colours, to see them come back.
std::vector<std::string> rows_of(const MemoryConsole& console, int first, int last) {
  std::vector<std::string> rows;
  for (int r = first; r <= last; ++r) {
    // Two letters a cell, foreground then background, counted from 'a', so a cell restored with
    // its text but in other colours makes the rows differ.
    std::string colours;
    for (int c = 1; c <= console.columns(); ++c) {
      colours += static_cast<char>('a' + console.screen().cell(r, c).foreground);
      colours += static_cast<char>('a' + console.screen().cell(r, c).background);
    }
    rows.push_back(console.screen().row_text(r) + "|" + colours);
  }
  return rows;
}

TEST(FieldChoices, TheListOpensOnTheMatchesAndWhatItCoveredComesBack) {
  MemoryConsole console;
  console.set_colors(color::yellow, color::blue);
  for (int r = 3; r <= 6; ++r) {
    console.move_cursor(r, 1);
    console.write_text("text under the list, row " + std::to_string(r) + " \xE4\xB8\xAD.");
  }
  // The field gets other colours than the text below it, so restoring the rows in the field's
  // colours would be noticed.
  console.set_colors(color::white, color::red);
  const std::vector<std::string> before = rows_of(console, 3, 6);
  FieldEditor editor(
      console,
      {.row = 2, .column = 5, .width = 8, .kind = Choices{{"small", "medium", "large", "huge"}}});
  const auto press = [&](KeyPress key) {
    editor.handle_key(key);
    editor.sound_pending_beep();
  };
  press(extended(scan::f4));
  // The list starts in the row under the field and takes one row a choice, rows 3 to 6. Position 4
  // in the string is column 5, the field's first.
  EXPECT_EQ(console.screen().row_text(3).substr(4, 8), "small   ");
  EXPECT_EQ(console.screen().row_text(6).substr(4, 8), "huge    ");
  EXPECT_EQ(console.screen().cell(3, 5).background, color::white) << "the selected one reversed";
  EXPECT_EQ(console.screen().cell(4, 5).background, color::red);
  press(extended(scan::down));
  EXPECT_EQ(console.screen().cell(4, 5).background, color::white);
  EXPECT_EQ(console.screen().cell(3, 5).background, color::red);
  press(ordinary(key::enter));
  EXPECT_FALSE(editor.done()) << "Enter takes the choice; the field stays open";
  EXPECT_EQ(editor.work_text(), "medium");
  EXPECT_EQ(rows_of(console, 3, 6), before);
  EXPECT_EQ(console.cursor_row(), 2);

  // Narrowed by what was typed; Esc closes it and leaves the field open.
  press(ordinary(key::backspace));
  press(ordinary(key::backspace));  // "medi": only medium matches
  press(extended(scan::alt_down));
  EXPECT_EQ(console.screen().row_text(3).substr(4, 8), "medium  ");
  // before[0] is row 3, so rows 4 to 6 are compared from its second entry on.
  EXPECT_EQ(rows_of(console, 4, 6), std::vector<std::string>(before.begin() + 1, before.end()))
      << "one row for one match";
  press(ordinary(key::escape));
  EXPECT_FALSE(editor.done());
  EXPECT_EQ(rows_of(console, 3, 6), before);
  EXPECT_EQ(console.beeps(), 0);
}

TEST(FieldChoices, OnTheLastRowTheListOpensAbove) {
  MemoryConsole console(10, 40);
  FieldEditor editor(console, {.row = 10, .column = 2, .width = 6, .kind = Choices{{"ab", "cd"}}});
  editor.handle_key(extended(scan::f4));
  // No row is left below row 10, so the two choices take rows 8 and 9, in the same order from the
  // top.
  EXPECT_EQ(console.screen().row_text(8).substr(1, 6), "ab    ");
  EXPECT_EQ(console.screen().row_text(9).substr(1, 6), "cd    ");
  // Another key closes the list and goes to the field.
  editor.handle_key(ordinary('c'));
  // c does both jobs: it closes the list and, as the first letter typed, narrows to cd. Row 9 is
  // blank again.
  EXPECT_EQ(editor.work_text(), "cd");
  EXPECT_EQ(console.screen().row_text(9), std::string(40, ' '));
}

}  // namespace
