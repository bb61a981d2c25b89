// A paste is text, never keys: it goes in at the cursor as if typed,
// through the same rules, never ends the field, and what is refused or
// does not fit is dropped with one beep for the whole paste.
#include <fieldentry/field_input.h>
#include <fieldentry/memory_console.h>
#include <fieldentry/text.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;
using test::OptionsField;

const KeyPress right = extended(scan::right);
const KeyPress insert = extended(scan::insert);

// An "e" and a combining accent: three bytes, two code points, but one character in one cell.
const std::string e_acute = "e\xCC\x81";
// Two regional indicators that form one flag, two cells wide.
const std::string flag_de = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
// Two emoji held together by a zero width joiner, one character four cells wide. With the accented
// "e" and the flag it brings the cursor to cell 7.
const std::string woman_technologist = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB";
const std::string zhong = "\xE4\xB8\xAD";

// A paste and the state it has to leave. The keys in "before" are pressed first, to move the
// cursor or to switch from overwriting to inserting.
struct PasteCase {
  const char* name;
  FieldOptions options;
  std::vector<KeyPress> before;
  std::string raw;  // as the terminal brings it between the paste brackets
  // How many bytes go to the field at a time. Small values split the paste inside a character:
  // with 2, "a" and the accented "e" arrive as "ae" and then the accent alone, which still has to
  // join the "e".
  std::size_t piece_bytes;
  std::string text;
  std::string cells;
  int cursor_cell;
  // Control characters, key sequences and broken bytes are dropped without a beep. The beep is for
  // characters that the field's rules or its room refuse.
  int beeps;
};

TEST(FieldPaste, GoesInAsIfTypedAndNeverEndsTheField) {
  // A refused character does not stop the rest of the paste. In three cells "ab中c" leaves "abc",
  // because 中 needs two cells and the "c" after it one. With two decimals "-12a.345" leaves
  // "-12.34": the "a" and the "5" are refused, with one beep for both. Marks follow their
  // character: when the "e" does not fit, its accent must not land on the "b", even when it comes
  // in the next piece.
  const std::vector<PasteCase> cases = {
      {"line breaks are spaces",
       {.width = 10},
       {},
       "abc\r\ndef",
       64,
       "abc def",
       "abc def   ",
       7,
       0},
      {"CR, LF and tab", {.width = 10}, {}, "a\rb\nc\td", 64, "a b c d", "a b c d   ", 7, 0},
      {"Esc and key sequences are dropped",
       {.width = 10},
       {},
       "a\x1b[31mb\x1bOAc\x1b[2~d",
       64,
       "abcd",
       "abcd      ",
       4,
       0},
      {"control characters are dropped",
       {.width = 10},
       {},
       "x\x01\x02\x7fy",
       64,
       "xy",
       "xy        ",
       2,
       0},
      {"bytes that are not UTF-8 are dropped",
       {.width = 10},
       {},
       "a\xff"
       "b\xc3",
       64,
       "ab",
       "ab        ",
       2,
       0},
      {"what does not fit: one beep", {.width = 5}, {}, "abcdefgh", 64, "abcde", "abcde", 5, 1},
      {"one beep however many pieces",
       {.width = 5},
       {},
       "abcdefghijklmnop",
       2,
       "abcde",
       "abcde",
       5,
       1},
      {"inserted at the cursor",
       {.width = 10, .text = "ad"},
       {right, insert},
       "bc",
       64,
       "abcd",
       "abcd      ",
       3,
       0},
      {"overwriting at the cursor",
       {.width = 10, .text = "abcdef"},
       {right},
       "XY",
       64,
       "aXYdef",
       "aXYdef    ",
       3,
       0},
      {"overwriting past the end appends",
       {.width = 10, .text = "ab"},
       {right},
       "XYZ",
       64,
       "aXYZ",
       "aXYZ      ",
       4,
       0},
      {"full in insert mode",
       {.width = 4, .text = "abcd"},
       {insert},
       "xy",
       64,
       "abcd",
       "abcd",
       0,
       1},
      {"characters as one each",
       {.width = 10},
       {},
       e_acute + flag_de + woman_technologist,
       64,
       e_acute + flag_de + woman_technologist,
       e_acute + flag_de + woman_technologist + "   ",
       7,
       0},
      {"a character split between pieces",
       {.width = 10},
       {},
       "a" + e_acute,
       2,
       "a" + e_acute,
       "a" + e_acute + "        ",
       2,
       0},
      {"marks of a character that did not fit go with it",
       {.width = 2},
       {},
       "ab" + e_acute,
       64,
       "ab",
       "ab",
       2,
       1},
      {"and in the next piece too", {.width = 2}, {}, "ab" + e_acute, 3, "ab", "ab", 2, 1},
      {"a wide character at the last cell",
       {.width = 3},
       {},
       "ab" + zhong + "c",
       64,
       "abc",
       "abc",
       3,
       1},
      {"numeric rules",
       {.width = 10, .kind = Text{.numeric = 2}},
       {},
       "-12a.345",
       64,
       "-12.34",
       "-12.34    ",
       6,
       1},
      {"a minus only on the first cell",
       {.width = 10, .kind = Text{.numeric = whole_number}},
       {},
       "1-2",
       64,
       "12",
       "12        ",
       2,
       1},
      {"the filter",
       {.width = 10,
        .rules = {.filter = [](char32_t c, std::string_view, int) { return c != 'x'; }}},
       {},
       "axbxc",
       64,
       "abc",
       "abc       ",
       3,
       1},
      {"the limit",
       {.width = 4, .kind = Text{.max_length = 6}},
       {},
       "abcdefgh",
       64,
       "abcdef",
       "<ef ",
       3,
       1},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.name);
    OptionsField field(c.options);
    for (KeyPress key : c.before) field.press(key);
    field.paste(c.raw, c.piece_bytes);
    // Several cases contain a carriage return, which as a key would be Enter and would end the
    // field.
    EXPECT_FALSE(field.editor.done());
    EXPECT_EQ(field.text(), c.text);
    EXPECT_EQ(field.cells(), c.cells);
    EXPECT_EQ(field.cursor_cell(), c.cursor_cell);
    EXPECT_EQ(field.beeps(), c.beeps);
  }
}

TEST(FieldPaste, EachPasteBeepsOnceAndTheNextBeepsAgain) {
  OptionsField field({.width = 3});
  // Pieces of one byte, so the single beep has to be remembered across pieces and forgotten when
  // the next paste starts. The second paste finds the field full and adds nothing but its own
  // beep.
  field.paste("abcd", 1);
  field.paste("efgh", 1);
  EXPECT_EQ(field.beeps(), 2);
  EXPECT_EQ(field.text(), "abc");
}

// A paste of many characters is drawn once, not character by character.
TEST(FieldPaste, IsDrawnOncePerPiece) {
  OptionsField field({.width = 20});
  field.paste("hello, world");
  // The whole list of writes is compared, so drawing letter by letter would fail although the
  // screen ends up the same.
  EXPECT_EQ(field.console.writes, std::vector<std::string>{"hello, world"});
  EXPECT_EQ(field.cursor_cell(), 12);
  EXPECT_TRUE(field.console.cursor().visible);
}

// A mebibyte into a field of 10,000 characters: the first 10,000 go in, the
// rest is dropped with one beep, and the field is drawn once per piece.
TEST(FieldPaste, AMebibyteIntoTenThousandCharacters) {
  std::string raw;
  // The loop adds whole lines of 27 bytes and stops at the first size that reaches a mebibyte,
  // 1,048,599 bytes.
  raw.reserve(1 << 20);
  while (raw.size() < (1 << 20)) raw += "lorem ipsum dolor sit amet\n";
  OptionsField field({.width = 40, .kind = Text{.max_length = 10000}});
  constexpr std::size_t piece = 64 * 1024;
  field.paste(raw, piece);
  ASSERT_EQ(field.text().size(), 10000U);
  // The text is ASCII and each line break becomes one space, so bytes and characters count the
  // same and cutting at 10,000 bytes is exact.
  EXPECT_EQ(field.text(), paste_as_text(raw).substr(0, 10000));
  EXPECT_EQ(field.beeps(), 1);
  // The division rounds up: 1,048,599 bytes in pieces of 65,536 make 17 pieces, and so at most 17
  // writes. Fewer are fine, as pieces after the field is full need not draw.
  EXPECT_LE(field.console.writes.size(), (raw.size() + piece - 1) / piece);
  EXPECT_EQ(field.cell(0).text, "<");
  EXPECT_EQ(field.cursor_cell(), 39);
  EXPECT_FALSE(field.editor.done());
}

// The classic call takes pastes too, with its own rules: 32-125 only, the
// width as the limit, and a line break is a space, not Enter.
TEST(FieldPaste, TheClassicCallTakesAPasteAsText) {
  MemoryConsole console;
  // The tilde is 126, just above the range, and the é lies outside it too. The line break counts
  // as one space, which gives nine characters.
  console.paste("abc\r\ndef~g\xC3\xA9h");
  // The paste cannot end the call, so a real Enter has to follow it or the call would have no key
  // to finish on.
  console.press(ordinary(key::enter));
  std::int16_t key_code = 0;
  std::string text;
  field_input(console, 2, 5, 10, 0, key_code, text);
  EXPECT_EQ(text, "abc defgh");
  EXPECT_EQ(key_code, key::enter);
  EXPECT_EQ(console.beeps(), 1) << "the tilde and the e acute, refused, in one beep";
  EXPECT_EQ(console.keys_left(), 0);
}

TEST(FieldPaste, IsRefusedWhileTheFieldIsOffTheScreen) {
  OptionsField field({.width = 10, .text = "ab"});
  // With one row left on the screen the field's own row is gone. The paste is refused as a whole,
  // with one beep, and the text stays as it was.
  field.console.resize(1, 80);
  field.paste("xyz");
  EXPECT_EQ(field.text(), "ab");
  EXPECT_EQ(field.beeps(), 1);
}

}  // namespace
