// Text as people type it, in the options call: characters as they are
// seen (grapheme clusters), in the cells they take.
#include <fieldentry/field_input.h>
#include <fieldentry/text.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;
using test::OptionsField;

// Checks how a field treats UTF-8 input: bytes are gathered into characters as a reader sees them,
// and the cursor, deletion and width work on whole characters. Most tests run a table of cases
// through a harness field: keys, then typed or pasted text, then a comparison of text, cells,
// cursor and beeps. Three numbers must be kept apart when reading them: the bytes in the text, the
// characters the cursor steps over and the cells they take. The field starts in overwrite mode
// with the cursor on the first character, so cases that insert press the Insert key first.
const KeyPress left = extended(scan::left);
const KeyPress right = extended(scan::right);
const KeyPress del = extended(scan::del);
const KeyPress backspace = ordinary(key::backspace);
const KeyPress insert = extended(scan::insert);

const std::string e_acute = "e\xCC\x81";  // e + U+0301 COMBINING ACUTE ACCENT
// Four bytes for each indicator. Other tests cut the string at byte 4 to get the two halves.
const std::string flag_de = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";  // two regional indicators
const std::string woman_technologist = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB";
const std::string zhong = "\xE4\xB8\xAD";  // 中, two cells
const std::string wen = "\xE6\x96\x87";    // 文, two cells

struct TypedCase {
  const char* name;
  std::string initial;
  std::vector<KeyPress> before;  // pressed before the text is typed
  std::string typed;             // as the keyboard sends it
  std::vector<KeyPress> after;
  std::string text;
  std::vector<std::string> cells;  // the field's first cells; the rest blank
  int cursor_cell;
  int beeps;
};

// The second cell of a wide character is already in the list as an empty string, so the size of
// the list is a count of cells.
std::vector<std::string> blanks_after(std::vector<std::string> cells, int width) {
  while (static_cast<int>(cells.size()) < width) cells.emplace_back(" ");
  return cells;
}

TEST(FieldUtf8, TypedTextShowsCharacterByCharacterInItsCells) {
  // A combining mark joins the character before the cursor and takes no cell: after 'a' in "ab" it
  // leaves the cursor in cell 1 and does not overwrite 'b'. Overwriting replaces one character by
  // one, whatever their widths, so 'x' over a wide character moves the rest one cell left, and a
  // wide one over 'a' moves "bc" one cell right. Refused input beeps once and the typing after it
  // goes on. Some literals are split because a following 'b' or 'a' would be read as part of the
  // hex escape.
  const std::vector<TypedCase> cases = {
      {"Jos\xC3\xA9", "", {}, "Jos\xC3\xA9", {}, "Jos\xC3\xA9", {"J", "o", "s", "\xC3\xA9"}, 4, 0},
      {"\xC3\xBC inserted",
       "Mller",
       {right, insert},
       "\xC3\xBC",
       {},
       "M\xC3\xBCller",
       {"M", "\xC3\xBC", "l", "l", "e", "r"},
       2,
       0},
      {"two wide characters", "", {}, zhong + wen, {}, zhong + wen, {zhong, "", wen, ""}, 4, 0},
      {"e and a combining acute are one character", "", {}, e_acute, {}, e_acute, {e_acute}, 1, 0},
      {"Left over e + acute is one step",
       "",
       {},
       "x" + e_acute,
       {left, left, left},
       "x" + e_acute,
       {"x", e_acute},
       0,
       1},
      {"a mark joins the character before the cursor, also in overwrite mode",
       "ab",
       {right},
       "\xCC\x81",
       {},
       "a\xCC\x81"
       "b",
       {"a\xCC\x81", "b"},
       1,
       0},
      {"a flag is one character two cells wide",
       "",
       {},
       flag_de + "!",
       {},
       flag_de + "!",
       {flag_de, "", "!"},
       3,
       0},
      {"a ZWJ sequence is one character",
       "",
       {},
       woman_technologist,
       {left},
       woman_technologist,
       {woman_technologist, "", "", ""},
       0,
       0},
      {"a byte that is not UTF-8 is refused",
       "",
       {},
       "a\xFF"
       "b",
       {},
       "ab",
       {"a", "b"},
       2,
       1},
      {"a combining mark with nothing before it is refused",
       "",
       {},
       "\xCC\x81"
       "a",
       {},
       "a",
       {"a"},
       1,
       1},
      // Ctrl-O: no editing key (Ctrl-A moves to the start).
      {"a control character is refused", "", {}, "a\x0f", {}, "a", {"a"}, 1, 1},
      {"an unassigned code point is refused", "", {}, "\xCD\xB8", {}, "", {}, 0, 1},
      {"tilde is a character here", "", {}, "~", {}, "~", {"~"}, 1, 0},
      {"Delete takes a whole wide character",
       "a" + zhong + "b",
       {right},
       "",
       {del},
       "ab",
       {"a", "b"},
       1,
       0},
      {"Backspace takes e + acute whole",
       "x" + e_acute,
       {right, right},
       "",
       {backspace},
       "x",
       {"x"},
       1,
       0},
      {"a narrow character over a wide one",
       zhong + wen,
       {},
       "x",
       {},
       "x" + wen,
       {"x", wen, ""},
       1,
       0},
      {"a wide character over a narrow one moves the rest",
       "abc",
       {},
       zhong,
       {},
       zhong + "bc",
       {zhong, "", "b", "c"},
       2,
       0},
      {"Right steps over a wide character",
       zhong + wen,
       {right},
       "",
       {},
       zhong + wen,
       {zhong, "", wen, ""},
       2,
       0},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.name);
    OptionsField field({.width = 10, .text = c.initial});
    for (KeyPress key : c.before) field.press(key);
    field.type(c.typed);
    for (KeyPress key : c.after) field.press(key);
    EXPECT_EQ(field.text(), c.text);
    EXPECT_EQ(field.cell_list(), blanks_after(c.cells, 10));
    EXPECT_EQ(field.cursor_cell(), c.cursor_cell);
    EXPECT_EQ(field.beeps(), c.beeps);
  }
}

// A field that does not scroll holds what fits in its cells.
TEST(FieldUtf8, AWideCharacterThatWouldStraddleTheLastCellIsRefused) {
  struct Case {
    const char* name;
    std::string initial;
    std::vector<KeyPress> before;
    std::string typed;
    std::string text;
    int beeps;
  };
  const KeyPress end = extended(scan::end);
  // The field has five cells. "abcd" and a wide character need six, so it is refused; after "abc"
  // it fills cells 3 and 4 exactly. The first half of the flag is a character one cell wide and is
  // taken as the fifth cell. The second half would make it two cells wide, so that half is refused
  // and the first four bytes stay.
  const Case cases[] = {
      {"appended", "abcd", {end}, zhong, "abcd", 1},
      {"appended where it fits", "abc", {end}, zhong, "abc" + zhong, 0},
      {"inserted", "abcd", {insert}, zhong, "abcd", 1},
      {"over a narrow character, moving the last one out", "abcde", {}, zhong, "abcde", 1},
      {"a flag's second half widening it past the edge",
       "abcd",
       {end},
       flag_de,
       "abcd" + flag_de.substr(0, 4),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptionsField field({.width = 5, .text = c.initial});
    for (KeyPress key : c.before) field.press(key);
    field.type(c.typed);
    EXPECT_EQ(field.text(), c.text);
    EXPECT_EQ(field.beeps(), c.beeps);
    // 5 is allowed, because after a full field the cursor stands just past the last cell.
    EXPECT_LE(field.cursor_cell(), 5);
    // The cursor must not stand on the second cell of a wide character.
    EXPECT_FALSE(
        field.console.screen().is_continuation(test::field_row, field.console.cursor_column()));
  }
}

TEST(FieldUtf8, ADeletionThatWouldJoinACharacterTooWideForTheFieldIsRefused) {
  const std::string jamo = "\xE1\x84\x80";  // U+1100, a leading jamo: two join in four cells
  // Three characters in six cells. The one in the middle keeps the two jamo apart, so removing it
  // would make them a single character.
  const std::string three = jamo + wen + jamo;
  const std::string de_d = flag_de.substr(0, 4);
  const std::string de_e = flag_de.substr(4);
  struct Case {
    const char* name;
    int width;
    int max_length;
    std::string typed;
    std::vector<KeyPress> moves;
    KeyPress edit;
    std::string pasted;  // in place of the edit key when not empty
    std::string text;
    int beeps;
  };
  // In a field of width 3 the joined jamo would need four cells, more than the field could ever
  // show, so the edit is refused whatever max_length is; at width 6 it goes through. The regional
  // indicators would join into a flag of two cells, too wide for one cell but not for three. The
  // paste overwrites the middle character with a third jamo, which would join all three.
  const std::vector<Case> cases = {
      {"backspace between jamo", 3, 43, three, {left}, backspace, "", three, 1},
      {"delete between jamo", 3, 43, three, {left, left}, del, "", three, 1},
      {"between jamo, unlimited", 3, unlimited_length, three, {left}, backspace, "", three, 1},
      {"between jamo where four cells show", 6, 43, three, {left}, backspace, "", jamo + jamo, 0},
      {"between regional indicators",
       1,
       5,
       de_d + "x" + de_e,
       {left},
       backspace,
       "",
       de_d + "x" + de_e,
       1},
      {"between regional indicators that fit unscrolled",
       3,
       3,
       de_d + "x" + de_e,
       {left},
       backspace,
       "",
       flag_de,
       0},
      {"a paste over the character between", 3, 43, three, {left, left}, {}, jamo, three, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptionsField field({.width = c.width, .kind = Text{.max_length = c.max_length}});
    field.type(c.typed);
    for (KeyPress key : c.moves) field.press(key);
    // Taken after the moves and just before the edit, as the place a refused edit must leave the
    // cursor in.
    const int cursor = field.cursor_cell();
    if (c.pasted.empty()) {
      field.press(c.edit);
    } else {
      field.paste(c.pasted);
    }
    EXPECT_EQ(field.text(), c.text);
    EXPECT_EQ(field.beeps(), c.beeps);
    if (c.beeps > 0) {
      EXPECT_EQ(field.cursor_cell(), cursor);
    }
  }
}

TEST(FieldUtf8, TheInitialTextComesBackByteForByte) {
  for (const std::string& text :
       {std::string("M\xC3\xBCller"), "Jos" + e_acute, zhong + wen + flag_de, woman_technologist,
        std::string("~{}|"), std::string(33, 'n')}) {
    SCOPED_TRACE(text);
    MemoryConsole console;
    // The key is queued before the call, because field_input reads keys until one ends the field.
    console.press(ordinary(key::escape));
    const FieldResult result =
        field_input(console, {.row = 2, .column = 5, .width = 20, .text = text});
    EXPECT_EQ(result.text, text);
    EXPECT_EQ(result.key_code, key::escape);
  }
}

// On a console whose text is not UTF-8 only ASCII shows: 32-126 are the
// characters, one byte and one cell each.
TEST(FieldUtf8, AConsoleWithoutUtf8TakesAscii) {
  OptionsField field({.width = 10}, /*utf8=*/false);
  field.type("a~");
  // Put straight into the console's input and handled by run(), so that the field gets this single
  // byte as a key.
  field.console.press(ordinary(0xE9));  // a Latin-1 byte as such a terminal sends it
  field.run();
  field.paste(
      "b\xC3\xA9"
      "c");
  EXPECT_EQ(field.text(), "a~bc");
  EXPECT_EQ(field.beeps(), 1) << "the typed byte; the pasted ones cannot be shown and are dropped";
  EXPECT_EQ(field.cells(), "a~bc      ");

  MemoryConsole console;
  console.set_text_is_utf8(false);
  // An initial text with other than ASCII characters cannot be shown on such a console, so the
  // constructor throws and does not drop characters as a paste does.
  EXPECT_THROW(FieldEditor(console, {.width = 10, .text = "M\xC3\xBCller"}), FieldTextInvalid);
}

// A text of 10,000 characters edited in the middle: the characters around
// the edit are segmented again, and only those.
TEST(FieldUtf8, ALongTextEditedInTheMiddleStaysSegmented) {
  std::string text;
  // Each group is four characters in eight bytes, so 2500 groups make the 10,000 characters.
  for (int i = 0; i < 2500; ++i) text += "ab" + zhong + e_acute;
  OptionsField field({.width = 40, .kind = Text{.max_length = unlimited_length}, .text = text});
  field.press(right, 5001);  // just after the 'a' of group 1,250
  field.type("\xCC\x81");    // joins that 'a'
  // 1250 groups are 5000 characters and 10,000 bytes, so this is the byte position of the 'a' that
  // the 5001 steps have just passed.
  const std::size_t a_at = 1250 * (2 + zhong.size() + e_acute.size());
  std::string expected = text;
  expected.insert(a_at + 1, "\xCC\x81");
  EXPECT_EQ(field.text(), expected);
  // The index counts from 1, so 5002 means 5001 characters before the cursor, the same as before
  // typing: the mark added bytes but no character.
  EXPECT_EQ(field.editor.index(), 5002) << "the cursor stays after the character it joined";
  field.press(backspace);
  // Backspace removes the letter and its mark together, which is three bytes.
  expected.erase(a_at, 3);
  EXPECT_EQ(field.text(), expected);
  field.press(right);
  field.press(del);  // the wide character after the 'b'
  // The 'b' has moved to a_at now that the 'a' is gone, so the wide character starts one byte
  // after it.
  expected.erase(a_at + 1, zhong.size());
  EXPECT_EQ(field.text(), expected);
  EXPECT_EQ(field.beeps(), 0);
}

}  // namespace
