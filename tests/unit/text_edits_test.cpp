/*
 * Checks text editing at three levels: the edited text and the screen it leaves, the order of
 * console calls behind one edit, and the storage of a long line. The first test takes a table of
 * edits through a field harness and compares text, cursor, beeps and cells after the last key. The
 * second drives a FieldEditor on a console that logs its calls, and the third works on a
 * GraphemeLine directly, with no console.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_harness.h"
#include "input/grapheme_line.h"

namespace {

using namespace fieldentry;
using test::field_column;
using test::field_row;
using test::FieldHarness;

const KeyPress del = extended(scan::del);
const KeyPress backspace = ordinary(key::backspace);
const KeyPress insert = extended(scan::insert);

// Both indexes may be one more than the text's length, the place just past its end: 11 for a full
// field of ten.
struct EditCase {
  const char* name;
  std::string text;  // at the start
  int width;
  bool insert_mode;
  int cursor_index;  // 1 = first character
  std::vector<KeyPress> keys;
  std::string expected_text;
  int expected_index;
  int expected_beeps;
};

// One key per byte, so only ASCII text gives one key per character. The unsigned char keeps bytes
// above 127 from turning negative.
std::vector<KeyPress> typed(std::string_view text) {
  std::vector<KeyPress> keys;
  for (unsigned char c : text) keys.push_back(ordinary(c));
  return keys;
}

// Each refused key beeps once and moves nothing: "xy" inserted into a full field gives two beeps
// with the cursor still at 3. In the field of width one, "a" fills the cell and leaves the cursor
// at 2, so "b" is refused.
const std::vector<EditCase> edit_cases = {
    {"append to empty", "", 10, false, 1, typed("ab"), "ab", 3, 0},
    {"append in insert mode as in overwrite", "abc", 10, true, 4, typed("d"), "abcd", 5, 0},
    {"overwrite", "abc", 10, false, 2, typed("x"), "axc", 3, 0},
    {"insert in front of b", "abc", 10, true, 2, typed("x"), "axbc", 3, 0},
    {"insert at the front", "123456789", 10, true, 1, typed("x"), "x123456789", 2, 0},
    {"full field takes ten", "", 10, false, 1, typed("0123456789"), "0123456789", 11, 0},
    {"full field refuses past its end", "0123456789", 10, false, 11, typed("x"), "0123456789", 11,
     1},
    {"full field refuses past its end in insert mode", "0123456789", 10, true, 11, typed("x"),
     "0123456789", 11, 1},
    {"full field refuses insert on a character", "0123456789", 10, true, 3, typed("xy"),
     "0123456789", 3, 2},
    {"full field overwrites on a character", "0123456789", 10, false, 3, typed("xy"), "01xy456789",
     5, 0},
    {"delete in the middle", "abc", 10, false, 2, {del}, "ac", 2, 0},
    {"delete the last character", "abc", 10, false, 3, {del}, "ab", 3, 0},
    {"delete past the end", "abc", 10, false, 4, {del}, "abc", 4, 1},
    {"backspace on the first cell", "abc", 10, false, 1, {backspace}, "abc", 1, 1},
    {"backspace past the end", "abc", 10, false, 4, {backspace}, "ab", 3, 0},
    {"backspace inside", "abc", 10, false, 3, {backspace}, "ac", 2, 0},
    {"backspace on a full field's eleventh cell",
     "0123456789",
     10,
     false,
     11,
     {backspace},
     "012345678",
     10,
     0},
    {"delete in a full field", "0123456789", 10, true, 1, {del}, "123456789", 1, 0},
    {"width one", "", 1, false, 1, typed("ab"), "a", 2, 1},
};

TEST(TextEdits, TextScreenAndCursorAgreeAfterEachEdit) {
  for (const EditCase& c : edit_cases) {
    SCOPED_TRACE(c.name);
    FieldHarness field(c.width, 0, c.text);
    if (c.insert_mode) field.press(insert);
    field.right(c.cursor_index - 1);
    // The moves that set up the case must be silent, or their beeps would be counted with those of
    // the keys under test.
    ASSERT_EQ(field.beeps(), 0);
    for (KeyPress key : c.keys) field.press(key);

    EXPECT_EQ(field.text(), c.expected_text);
    EXPECT_EQ(field.column(), field_column + c.expected_index - 1);
    EXPECT_EQ(field.beeps(), c.expected_beeps);
    // The subtraction is unsigned: an expected text longer than the width would wrap round to a
    // huge count.
    const std::string blanks(static_cast<std::size_t>(c.width) - c.expected_text.size(), ' ');
    EXPECT_EQ(field.cells(), c.expected_text + blanks);
    for (int column = field_column; column < field_column + c.width; ++column) {
      // The field's colour covers its blanks too, not just the text.
      EXPECT_EQ(field.console.screen().cell(field_row, column).background, color::red);
    }
    EXPECT_EQ(field.console.screen().cell(field_row, field_column + c.width).text, " ");
    EXPECT_EQ(field.console.screen().cell(field_row, field_column + c.width).background,
              color::terminal_default)
        << "nothing is written past the field";
    EXPECT_TRUE(field.console.cursor().visible);
    EXPECT_EQ(field.console.cursor().first_line, c.insert_mode ? 0 : 6)
        << "edits keep the cursor shape";
  }
}

// The field's edits go through the console operations in a fixed order; a
// console that records them shows the cursor is hidden for every redraw of
// more than one cell, and shown again only at its final cell.
class RecordingConsole : public MemoryConsole {
 public:
  void set_cursor_visible(bool visible) override {
    MemoryConsole::set_cursor_visible(visible);
    // The column is read as the cursor is shown, so the log tells where it reappears.
    log += visible ? "[show@" + std::to_string(cursor_column()) + "]" : "[hide]";
  }
  void write_text(std::string_view text) override {
    MemoryConsole::write_text(text);
    // Angle brackets mark text written with the cursor visible, braces text written while it is
    // hidden.
    log += cursor().visible ? "<" : "{";
    log += text;
    log += cursor().visible ? ">" : "}";
  }
  std::string log;
};

TEST(TextEdits, RedrawsHideTheCursorAndSingleEchoesDoNot) {
  struct Case {
    const char* name;
    bool insert_mode;
    int cursor_index;
    KeyPress key;
    std::string expected_log;
  };
  // The field starts at column 5. Deleting "b" at index 2 writes "c " from there, the blank
  // clearing the cell "c" left, and shows the cursor at column 6.
  const Case cases[] = {
      {"append", false, 4, ordinary('d'), "<d>"},
      {"overwrite", false, 1, ordinary('x'), "<x>"},
      {"insert", true, 2, ordinary('x'), "[hide]{xbc}[show@7]"},
      {"delete", false, 2, del, "[hide]{c }[show@6]"},
      {"backspace at the end", false, 4, backspace, "[hide]{ }[show@7]"},
      {"backspace inside", false, 3, backspace, "[hide]{c }[show@6]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingConsole console;
    fieldentry::FieldEditor editor(console, field_row, field_column, 10, 0, false, "abc");
    if (c.insert_mode) editor.handle_key(insert);
    for (int i = 1; i < c.cursor_index; ++i) editor.handle_key(extended(scan::right));
    // Drops what opening the field and placing the cursor logged.
    console.log.clear();
    editor.handle_key(c.key);
    EXPECT_EQ(console.log, c.expected_log);
  }
}

// Keys in the middle of a long text leave the text after the place where
// it lies: a key costs what it changes, not the text after it.
TEST(TextEdits, EditsInTheMiddleLeaveTheTextAfterThePlaceWhereItLies) {
  GraphemeLine line(GraphemeLine::Characters::clusters);
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "a\xE4\xB8\xAD";  // a 中
  line.assign(text);
  const std::string e_acute = "e\xCC\x81";
  // Counted in characters: 1000 of 2000, which is also byte 2000 of 4000, as each pair is two
  // characters and four bytes.
  int place = 1000;  // halfway
  line.open(place);
  place = line.close();
  // Taken after a first open and close at this place, so the address is compared only across the
  // edits that follow.
  const char* after = line.character(place).data();
  std::string typed;
  for (int i = 0; i < 100; ++i) {
    line.open(place);
    // Three code points but two characters, as the accent joins the "e". With the "x" dropped
    // again, each round adds one character.
    for (const std::string_view code_point : {"e", "\xCC\x81", "x"}) {
      line.push(code_point, line.joins_before(code_point));
    }
    place = line.close();
    line.open(place - 1);  // Backspace over the x
    line.drop_after();
    place = line.close();
    typed += e_acute;
    // The same address means the text after the place was not moved.
    ASSERT_EQ(line.character(place).data(), after) << i;
  }
  EXPECT_TRUE(line.text() ==
              text.substr(0, text.size() / 2) + typed + text.substr(text.size() / 2));
  EXPECT_EQ(line.size(), 2000 + 100);
}

}  // namespace
