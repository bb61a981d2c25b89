/*
 * Drives the field editor with scripted keys on an in-memory console and checks the cells, cursor,
 * beeps, text and key code that result. The earlier tests hold an open editor and press one key at
 * a time. From FieldRun on, the tests queue their keys first and then call field_input, which
 * reads them until one ends the field. If the queue runs out before that, the console throws
 * KeyScriptExhausted, and two tests use this to stop a field partway. field_input comes in two
 * forms: one writes the key code and text into the caller's variables, the other takes a struct
 * and returns a FieldResult.
 */
#include <fieldentry/field_input.h>
#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;
using test::field_column;
using test::field_row;
using test::FieldHarness;

TEST(FieldStart, PaintsTextThenBlanksInCurrentColorsAndShowsCursorOnFirstCell) {
  MemoryConsole console;
  console.set_colors(color::cyan, color::red);
  console.set_cursor_shape(0, 7);
  fieldentry::FieldEditor editor(console, field_row, field_column, 10, 0, false, "abc");

  // Columns count from 1 and the string from 0, so the four leading blanks put the field's first
  // cell in column 5. The last character compared lies one past the ten cells.
  EXPECT_EQ(console.screen().row_text(field_row).substr(0, 15), "    abc        ");
  for (int column = field_column; column < field_column + 10; ++column) {
    EXPECT_EQ(console.screen().cell(field_row, column).background, color::red) << column;
    EXPECT_EQ(console.screen().cell(field_row, column).foreground, color::cyan) << column;
  }
  EXPECT_EQ(console.screen().cell(field_row, field_column + 10).background,
            color::terminal_default);
  EXPECT_EQ(console.cursor().row, field_row);
  EXPECT_EQ(console.cursor().column, field_column);
  EXPECT_TRUE(console.cursor().visible);
  EXPECT_EQ(console.cursor().first_line, 0) << "the start leaves the shape as it is";
}

// What a key does on the text "abc" with the cursor on "b".
enum class Outcome { ends, refused, moves_left, moves_right };

struct DispatchCase {
  KeyPress key;
  bool report_keys;
  Outcome outcome;
};

std::vector<DispatchCase> dispatch_cases() {
  std::vector<DispatchCase> cases = {
      {ordinary(key::enter), false, Outcome::ends},
      {ordinary(key::escape), false, Outcome::ends},
      {ordinary(key::enter), true, Outcome::ends},
      {ordinary(key::escape), true, Outcome::ends},
      {ordinary(key::tab), false, Outcome::refused},
      {ordinary(key::tab), true, Outcome::ends},
      {extended(scan::left), false, Outcome::moves_left},
      {extended(scan::right), true, Outcome::moves_right},
      {extended(scan::unknown), true, Outcome::refused},
      {extended(84), true, Outcome::refused},               // Shift+F1 on a PC
      {extended(133), true, Outcome::refused},              // F11
      {extended(scan::shift_tab), true, Outcome::refused},  // only the struct call knows it
      {extended(scan::left + 40), true, Outcome::refused},
  };
  // Reporting is on for these codes, the mode in which more keys end a field, and they are refused
  // all the same. Among them is 126, a printable ASCII character.
  for (int code : {1, 7, 10, 12, 26, 28, 31, 126, 127, 128, 200, 255}) {
    cases.push_back({ordinary(code), true, Outcome::refused});
  }
  // Each code goes in twice, so these 16 keys add 32 cases: refused when keys are not reported,
  // ending the field when they are. With the 13 cases listed first and the 12 character codes, the
  // table holds 57.
  for (int code :
       {scan::f1, scan::f2, scan::f3, scan::f4, scan::f5, scan::f6, scan::f7, scan::f8, scan::f9,
        scan::f10, scan::home, scan::up, scan::page_up, scan::end, scan::down, scan::page_down}) {
    cases.push_back({extended(code), false, Outcome::refused});
    cases.push_back({extended(code), true, Outcome::ends});
  }
  return cases;
}

TEST(FieldDispatch, EachKeyEndsTheFieldIsRefusedOrMovesTheCursor) {
  for (const DispatchCase& c : dispatch_cases()) {
    SCOPED_TRACE(testing::Message() << (c.key.extended ? "scan " : "char ") << c.key.code
                                    << (c.report_keys ? " reported" : " not reported"));
    FieldHarness field(10, 0, "abc", c.report_keys);
    // Starting on "b" leaves room on both sides, so Left and Right can each succeed. From the
    // first cell Left would be refused and its case would fail.
    field.right(1);
    field.press(c.key);

    EXPECT_EQ(field.editor.done(), c.outcome == Outcome::ends);
    EXPECT_EQ(field.beeps(), c.outcome == Outcome::refused ? 1 : 0);
    EXPECT_EQ(field.text(), "abc");
    const int expected_column = c.outcome == Outcome::moves_left    ? field_column
                                : c.outcome == Outcome::moves_right ? field_column + 2
                                                                    : field_column + 1;
    EXPECT_EQ(field.column(), expected_column);
    if (c.outcome == Outcome::ends) {
      EXPECT_EQ(field.editor.key_code(), c.key.code);
    }
  }
}

// With no text, the first cell is also the position one past the text, so neither arrow has
// anywhere to go and neither deleting key has a character to take.
TEST(FieldDispatch, OnAnEmptyFieldLeftRightDeleteAndBackspaceEachBeepOnce) {
  FieldHarness field(10, 0, "");
  field.press(extended(scan::left));
  field.press(extended(scan::right));
  field.press(extended(scan::del));
  field.press(ordinary(key::backspace));
  EXPECT_EQ(field.beeps(), 4);
  EXPECT_EQ(field.column(), field_column);
}

TEST(FieldDispatch, RightStopsOnePastTheTextAndLeftOnTheFirstCell) {
  FieldHarness field(10, 0, "abc");
  field.right(3);
  EXPECT_EQ(field.column(), field_column + 3);
  EXPECT_EQ(field.beeps(), 0);
  field.right(1);
  EXPECT_EQ(field.column(), field_column + 3);
  EXPECT_EQ(field.beeps(), 1);
  // Three presses lead back from the cell after "c" to the first cell. The fourth is refused,
  // which brings the count from 1 to 2.
  for (int i = 0; i < 4; ++i) field.press(extended(scan::left));
  EXPECT_EQ(field.column(), field_column);
  EXPECT_EQ(field.beeps(), 2);
}

TEST(FieldDispatch, HomeEndUpDownPageKeysNeverMoveTheCursor) {
  FieldHarness field(10, 0, "abc", false);
  field.right(2);
  for (int code : {scan::home, scan::end, scan::up, scan::down, scan::page_up, scan::page_down}) {
    field.press(extended(code));
  }
  EXPECT_EQ(field.column(), field_column + 2);
  EXPECT_EQ(field.beeps(), 6);
}

TEST(FieldInsert, TogglesBetweenBlockAndBarAndIsNeverRefused) {
  FieldHarness field(10, 0, "");
  field.press(extended(scan::insert));
  EXPECT_TRUE(field.editor.insert_mode());
  EXPECT_EQ(field.console.cursor().first_line, 0);
  EXPECT_EQ(field.console.cursor().last_line, 7);
  field.press(extended(scan::insert));
  EXPECT_FALSE(field.editor.insert_mode());
  EXPECT_EQ(field.console.cursor().first_line, 7);
  EXPECT_EQ(field.console.cursor().last_line, 7);
  EXPECT_EQ(field.beeps(), 0);
}

// key_code works in both directions: its value before the call says whether keys are reported, and
// the call leaves the ending key's code in it. The initial 0 leaves reporting off.
struct FieldRun {
  MemoryConsole console;
  std::int16_t key_code = 0;
  std::string text;
};

TEST(FieldInput, EnterOnAnUntouchedFieldReturnsTheTextAndCode13) {
  FieldRun run;
  run.text = "hello";
  run.console.press(ordinary(key::enter));
  fieldentry::field_input(run.console, 2, 5, 10, 0, run.key_code, run.text);
  EXPECT_EQ(run.text, "hello");
  EXPECT_EQ(run.key_code, key::enter);
}

TEST(FieldInput, ReturnsTheEditedTextWithTheCursorHiddenAsAThinBar) {
  for (bool end_in_insert_mode : {false, true}) {
    SCOPED_TRACE(end_in_insert_mode ? "insert mode" : "overwrite mode");
    FieldRun run;
    run.console.type("ab");
    if (end_in_insert_mode) run.console.press(extended(scan::insert));
    run.console.press(ordinary(key::escape));
    fieldentry::field_input(run.console, 2, 5, 10, 0, run.key_code, run.text);
    EXPECT_EQ(run.text, "ab");
    EXPECT_EQ(run.key_code, key::escape);
    EXPECT_FALSE(run.console.cursor().visible);
    EXPECT_EQ(run.console.cursor().first_line, 7);
    EXPECT_EQ(run.console.cursor().last_line, 7);
    EXPECT_EQ(run.console.cursor().column, 7) << "the cursor stays where it was";
  }
}

TEST(FieldInput, TheCallersTextIsReplacedOnlyOnReturn) {
  FieldRun run;
  run.text = "old";
  // No ending key follows, so the call throws after "new" has been typed over the text in the
  // editor. The caller's string must still read "old", because it is written when the field ends
  // and not key by key.
  run.console.type("new");
  EXPECT_THROW(fieldentry::field_input(run.console, 2, 5, 10, 0, run.key_code, run.text),
               KeyScriptExhausted);
  EXPECT_EQ(run.text, "old");
}

TEST(FieldInput, KeyCodeComesBackNonZeroSoReusingItAsksForReportedKeys) {
  FieldRun run;
  run.console.press(ordinary(key::enter));
  run.console.press(extended(scan::f3));
  fieldentry::field_input(run.console, 2, 5, 10, 0, run.key_code, run.text);
  ASSERT_NE(run.key_code, 0);
  // The first call left 13 in key_code, so this one reports keys and F3 ends it. With key_code set
  // back to 0, F3 would be refused and the script would run out.
  fieldentry::field_input(run.console, 2, 5, 10, 0, run.key_code, run.text);
  EXPECT_EQ(run.key_code, scan::f3);
  EXPECT_EQ(run.console.beeps(), 0);
}

TEST(FieldInput, ARefusedKeyBeepsBeforeTheNextKeyIsAwaited) {
  FieldRun run;
  // Left is refused on an empty field, and the script is then dry when the next key is asked for.
  // A beep held back until that key arrived would still be missing when the exception leaves.
  run.console.press(extended(scan::left));
  EXPECT_THROW(fieldentry::field_input(run.console, 2, 5, 10, 0, run.key_code, run.text),
               KeyScriptExhausted);
  EXPECT_EQ(run.console.beeps(), 1);
}

TEST(FieldInput, TextOutsideTheContractIsFittedToTheField) {
  FieldRun run;
  run.text = std::string("abcdefghijklmnop");
  // The escape character turns into a blank and the 16 characters are cut to the width of 10,
  // which gives "a cdefghij".
  run.text[1] = '\x1b';
  run.console.press(ordinary(key::enter));
  fieldentry::field_input(run.console, 2, 5, 10, 0, run.key_code, run.text);
  EXPECT_EQ(run.text, "a cdefghij");
  EXPECT_EQ(run.console.screen().row_text(2).substr(4, 11), "a cdefghij ");
}

// A field that cannot be drawn where it was asked for is an error from every
// entry point, before anything is drawn or any argument changed.
TEST(FieldInput, AFieldOffTheScreenIsAnErrorNamingItsValues) {
  // A field's last column is column + width - 1, so width 10 at column 75 would need column 84 of
  // 80. The message is a fragment looked for in the error text, not the whole of it.
  struct Case {
    int row, column, width;
    const char* message;
  };
  const Case cases[] = {
      {2, 75, 10, "a field at row 2, column 75, width 10 does not fit the 80x25 screen"},
      {26, 5, 10, "a field at row 26, column 5, width 10"},
      {0, 5, 10, "at row 0,"},
      {2, 0, 10, "column 0,"},
      {2, 81, 1, "column 81,"},
      {2, 5, 0, "width 0 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FieldRun run;
    run.console.type("ab\r");
    run.key_code = -1;
    run.text = "kept";
    try {
      fieldentry::field_input(run.console, static_cast<std::int16_t>(c.row),
                              static_cast<std::int16_t>(c.column),
                              static_cast<std::int16_t>(c.width), 0, run.key_code, run.text);
      ADD_FAILURE() << "no error";
    } catch (const fieldentry::FieldOffScreen& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    EXPECT_EQ(run.key_code, -1);
    EXPECT_EQ(run.text, "kept");
    EXPECT_EQ(run.console.keys_left(), 3);
    EXPECT_EQ(run.console.screen().row_text(2), std::string(80, ' '));
    EXPECT_THROW(
        fieldentry::field_input(run.console, {.row = c.row, .column = c.column, .width = c.width}),
        fieldentry::FieldOffScreen);
  }
}

// The last column of any screen size is in reach; one past it is not.
TEST(FieldInput, AFieldFitsAnywhereOnALargeScreen) {
  // This screen has 50 rows and 200 columns. Width 51 from column 150 ends exactly on column 200,
  // while width 52 would need column 201.
  fieldentry::MemoryConsole console(50, 200);
  console.type("abc\r");
  const fieldentry::FieldResult result =
      fieldentry::field_input(console, {.row = 35, .column = 150, .width = 51, .text = "x"});
  EXPECT_EQ(result.text, "abc");
  EXPECT_EQ(result.key_code, key::enter);
  EXPECT_EQ(console.screen().row_text(35).substr(149), "abc" + std::string(48, ' '));
  EXPECT_EQ(console.beeps(), 0);
  EXPECT_THROW(fieldentry::field_input(console, {.row = 35, .column = 150, .width = 52}),
               fieldentry::FieldOffScreen);
}

// A resize while the field is open: the field draws itself again with the
// cursor on the same character. While the screen is too small for it, keys
// that edit or move are refused and the field can still be ended.
TEST(FieldInput, DrawsItselfAgainAfterAResize) {
  MemoryConsole console;
  console.set_colors(color::cyan, color::red);
  // Resizes wait in the script among the keys and take effect in their turn. Two Rights put the
  // cursor on "c" in column 62, where it stays while "x" and Left are refused. Then "z" replaces
  // "c" and "!" is added after it, leaving the cursor in column 64.
  console.press(extended(scan::right));
  console.press(extended(scan::right));
  console.resize(15, 80);  // row 20 is gone
  console.type("x");
  console.press(extended(scan::left));
  console.resize(25, 100);
  console.type("z");
  console.resize(30, 120);  // growing again leaves the cursor where it is
  console.type("!");
  console.press(ordinary(key::enter));

  const FieldResult result =
      fieldentry::field_input(console, {.row = 20, .column = 60, .width = 15, .text = "abc"});
  EXPECT_EQ(result.text, "abz!");
  EXPECT_EQ(result.key_code, key::enter);
  EXPECT_EQ(console.beeps(), 2) << "x and Left, while the field was off the screen";
  EXPECT_EQ(console.screen().row_text(20).substr(59, 16), "abz!            ");
  EXPECT_EQ(console.screen().cell(20, 74).background, color::red);
  EXPECT_EQ(console.cursor().column, 64);
}

TEST(FieldInput, EndsWhileOffTheScreen) {
  MemoryConsole console;
  // The resize is queued too, so the field opens while row 20 still exists and loses it before Tab
  // is read. If it took effect at once, the call would throw FieldOffScreen.
  console.resize(10, 80);
  console.press(ordinary(key::tab));
  console.press(extended(scan::f5));
  const FieldResult result = fieldentry::field_input(
      console, {.row = 20, .column = 5, .width = 6, .text = "12", .keys = {.report_keys = true}});
  EXPECT_EQ(result.key_code, key::tab);
  EXPECT_EQ(result.text, "12");
  EXPECT_EQ(console.keys_left(), 1);
}

// Without reporting, Shift+Tab is refused with one beep and the Enter behind it ends the field.
// With reporting, Shift+Tab ends the field itself.
TEST(FieldInput, ShiftTabEndsTheStructCallsFieldWhenKeysAreReported) {
  for (const bool report_keys : {false, true}) {
    MemoryConsole console;
    console.press(extended(scan::shift_tab));
    console.press(ordinary(key::enter));
    const FieldResult result =
        fieldentry::field_input(console, {.keys = {.report_keys = report_keys}});
    EXPECT_EQ(result.key_code, report_keys ? scan::shift_tab : key::enter);
    EXPECT_EQ(console.beeps(), report_keys ? 0 : 1);
  }
}

}  // namespace
