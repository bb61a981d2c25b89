// Text longer than the field: it scrolls sideways so that the cursor stays
// in the field, with '<' and '>' in the end cells where text is hidden;
// Home, End and the word moves.
#include <fieldentry/field_input.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;
using test::OptionsField;

// Drives a text field through a test harness and compares its cells, cursor cell, text, beeps and
// console writes with what is expected. Most tests give the field a Text whose max_length is above
// its width, so the text can be longer than the cells and the field shows only a part of it. The
// cursor decides which part that is: a key or a typed character that would carry it out of the
// cells moves the text instead. Harness fields start with the cursor on the first cell, so a test
// that works at the end of an initial text presses End first.
const KeyPress left = extended(scan::left);
const KeyPress right = extended(scan::right);
const KeyPress home = extended(scan::home);
const KeyPress end = extended(scan::end);
const KeyPress ctrl_left = extended(scan::ctrl_left);
const KeyPress ctrl_right = extended(scan::ctrl_right);
const KeyPress backspace = ordinary(key::backspace);

const std::string zhong = "\xE4\xB8\xAD";  // 中
const std::string wen = "\xE6\x96\x87";    // 文

struct ScrollCase {
  const char* name;
  std::string initial;
  int width;
  std::string typed;
  std::vector<KeyPress> keys;
  // One string for each cell: a wide character puts its bytes in its first cell and an empty
  // string in the second, so the list is as long as the field is wide.
  std::vector<std::string> cells;
  int cursor_cell;
};

TEST(FieldScroll, TheCursorStaysInTheFieldAndMarkersShowHiddenText) {
  // With ten letters in six cells, End puts the cursor after 'j' in cell 5, so cells 1 to 4 hold g
  // to j and '<' covers 'f'. Five Rights from the start would put the cursor on 'f' in the cell of
  // '>', so the text moves by one and 'f' stands in cell 4. With five wide characters, '<' covers
  // the second half of the third one, and at the start that same character leaves cell 4 blank
  // because its other half would need the cell of '>'.
  const std::vector<ScrollCase> cases = {
      {"typed past the end", "", 6, "abcdefghij", {}, {"<", "g", "h", "i", "j", " "}, 5},
      {"Home", "", 6, "abcdefghij", {home}, {"a", "b", "c", "d", "e", ">"}, 0},
      {"End", "abcdefghij", 6, "", {end}, {"<", "g", "h", "i", "j", " "}, 5},
      {"Right to the marker's cell",
       "abcdefghij",
       6,
       "",
       {right, right, right, right, right},
       {"<", "c", "d", "e", "f", ">"},
       4},
      {"Left back past the start of what shows",
       "abcdefghij",
       6,
       "",
       {end, left, left, left, left, left},
       {"<", "f", "g", "h", "i", "j"},
       1},
      {"Left to the first character",
       "abcdefghij",
       6,
       "",
       {end, home, right, left},
       {"a", "b", "c", "d", "e", ">"},
       0},
      {"Backspace at the end brings hidden text back",
       "abcdefghij",
       6,
       "",
       {end, backspace},
       {"<", "f", "g", "h", "i", " "},
       5},
      {"until it all fits",
       "abcdefghij",
       6,
       "",
       {end, backspace, backspace, backspace, backspace, backspace},
       {"a", "b", "c", "d", "e", " "},
       5},
      {"wide characters at the end",
       zhong + wen + zhong + wen + zhong,
       6,
       "",
       {end},
       {"<", wen, "", zhong, "", " "},
       5},
      {"a wide character that does not fit before the marker",
       zhong + wen + zhong + wen + zhong,
       6,
       "",
       {},
       {zhong, "", wen, "", " ", ">"},
       0},
      {"a narrow field scrolls without markers", "abcdef", 3, "", {end}, {"e", "f", " "}, 2},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.name);
    OptionsField field({.width = c.width, .kind = Text{.max_length = 20}, .text = c.initial});
    // The text is typed before the keys are pressed, so the keys act on the field as typing left
    // it.
    field.type(c.typed);
    for (KeyPress key : c.keys) field.press(key);
    EXPECT_EQ(field.cell_list(), c.cells);
    EXPECT_EQ(field.cursor_cell(), c.cursor_cell);
    EXPECT_EQ(field.beeps(), 0);
  }
}

TEST(FieldScroll, TheTextLimitIsMaxLengthInCharacters) {
  OptionsField field({.width = 4, .kind = Text{.max_length = 6}});
  // Seven characters for a limit of six: 'f' is refused with the one beep. The accepted text is
  // eight bytes long, so a limit counted in bytes would have refused more.
  field.type("abc" + zhong + "def");
  EXPECT_EQ(field.text(), "abc" + zhong + "de");
  EXPECT_EQ(field.beeps(), 1);
  EXPECT_LE(field.cursor_cell(), 3);

  OptionsField unlimited({.width = 4, .kind = Text{.max_length = unlimited_length}});
  unlimited.type(std::string(500, 'x'));
  EXPECT_EQ(unlimited.text(), std::string(500, 'x'));
  // The cursor takes the last cell, after the text, and '<' the first, which leaves two of the
  // four cells for the letters.
  EXPECT_EQ(unlimited.cells(), "<xx ");
}

// Typing at the end of a text that shows in full costs what it does in a
// field that does not scroll: one write of the character.
TEST(FieldScroll, TypingAtTheEndWritesOneCharacterUntilTheTextScrolls) {
  OptionsField field({.width = 6, .kind = Text{.max_length = 20}, .text = "abc"});
  field.press(end);
  // Drops what drawing the field and pressing End wrote, so that the list holds only what typing
  // writes.
  field.console.writes.clear();
  field.type("d");
  EXPECT_EQ(field.console.writes, std::vector<std::string>{"d"});
  field.type("e");
  EXPECT_EQ(field.console.writes, (std::vector<std::string>{"d", "e"}));
  field.console.writes.clear();
  field.type("f");  // the cursor would stand past the last cell: the text moves
  // The last cell was blank before the move and stays blank, so the write stops after 'f'.
  EXPECT_EQ(field.console.writes, std::vector<std::string>{"<cdef"});
  EXPECT_EQ(field.cells(), "<cdef ");
}

TEST(FieldScroll, CtrlArrowsMoveByWords) {
  OptionsField field({.width = 8, .kind = Text{.max_length = 30}, .text = "one two  three"});
  const auto cursor_after = [&](KeyPress key) {
    field.press(key);
    // The editor's index counts from 1. Less one, it is the number of characters before the
    // cursor: in this text the words start at 0, 4 and 9, and the end is 14.
    return field.editor.index() - 1;
  };
  EXPECT_EQ(cursor_after(ctrl_right), 4);
  EXPECT_EQ(cursor_after(ctrl_right), 9);
  EXPECT_EQ(cursor_after(ctrl_right), 14);
  EXPECT_EQ(field.beeps(), 0);
  // At the end of the text the word move has no further stop, so the cursor stays at 14 and the
  // key beeps.
  EXPECT_EQ(cursor_after(ctrl_right), 14);
  EXPECT_EQ(field.beeps(), 1) << "nowhere to go";
  EXPECT_EQ(cursor_after(left), 13);
  EXPECT_EQ(cursor_after(ctrl_left), 9);
  EXPECT_EQ(cursor_after(ctrl_left), 4);
  EXPECT_EQ(cursor_after(ctrl_left), 0);
  EXPECT_EQ(cursor_after(ctrl_left), 0);
  EXPECT_EQ(field.beeps(), 2);
  // Back at the start, the first seven characters show and '>' takes the eighth cell.
  EXPECT_EQ(field.cells(), "one two>");
}

TEST(FieldScroll, HomeAndEndMoveUnlessAskedToEndTheField) {
  {
    // Reporting keys in general does not make End finish the field; report_home_end, set in the
    // second half of the test, does that.
    OptionsField field({.width = 10, .text = "abc", .keys = {.report_keys = true}});
    field.press(end);
    EXPECT_FALSE(field.editor.done());
    EXPECT_EQ(field.cursor_cell(), 3);
    field.press(end);
    EXPECT_EQ(field.beeps(), 1) << "already there";
    field.press(home);
    EXPECT_EQ(field.cursor_cell(), 0);
  }
  for (const KeyPress key : {home, end}) {
    OptionsField field({.width = 10, .text = "abc", .keys = {.report_home_end = true}});
    field.press(right);
    field.press(key);
    EXPECT_TRUE(field.editor.done());
    EXPECT_EQ(field.editor.key_code(), key.code);
    // The key that ends the field does not move the cursor as well: it stays where Right had put
    // it.
    EXPECT_EQ(field.cursor_cell(), 1);
  }
}

// The classic call keeps its keys: Home and End are reported or refused,
// the word moves refused.
TEST(FieldScroll, TheClassicCallHasNoMovesOfItsOwnForHomeEndAndWords) {
  test::FieldHarness field(10, 0, "abc def");
  for (const KeyPress key : {home, end, ctrl_left, ctrl_right}) field.press(key);
  EXPECT_EQ(field.beeps(), 4);
  EXPECT_EQ(field.column(), test::field_column);
}

// After a resize the field shows again what it showed: the same part of
// the text, the cursor on the same character.
TEST(FieldScroll, AResizeDrawsTheSamePartAgain) {
  OptionsField field(
      {.width = 6, .kind = Text{.max_length = 20}, .text = "abc" + zhong + "defghij"});
  // Seven steps pass "abc", the wide character and "def", which leaves the cursor on 'g' with the
  // text scrolled.
  field.press(right, 7);
  const std::vector<std::string> before = field.cell_list();
  const int cursor = field.cursor_cell();
  field.console.resize(25, 40);
  field.run();
  EXPECT_EQ(field.cell_list(), before);
  EXPECT_EQ(field.cursor_cell(), cursor);
  field.console.resize(25, 8);  // off the screen: nothing moves
  // The refused Left must not change the position unseen: the comparison after the next resize
  // would then find the cursor one character off.
  field.press(left);
  EXPECT_EQ(field.beeps(), 1);
  field.console.resize(25, 80);
  field.run();
  EXPECT_EQ(field.cell_list(), before);
  EXPECT_EQ(field.cursor_cell(), cursor);
}

}  // namespace
