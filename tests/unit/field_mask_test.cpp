// Masked entry never shows the text, not on the screen and not in anything
// written; the placeholder shows dimmed while the text is empty.
#include <fieldentry/field_input.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;
using test::OptionsField;

const KeyPress left = extended(scan::left);
const KeyPress home = extended(scan::home);
const KeyPress insert = extended(scan::insert);
const KeyPress del = extended(scan::del);
const KeyPress backspace = ordinary(key::backspace);

// Eight characters in eleven bytes and nine cells: the é takes two bytes, the 中 three bytes and
// two cells. A mask counted in bytes or cells instead of characters would show the wrong length.
const std::string secret = "s3cr\xC3\xA9t \xE4\xB8\xAD";  // "s3crét 中"

// What a masked field may write: the mask, blanks, the markers.
bool only(std::string_view written, std::string_view allowed) {
  // The comparison goes byte by byte, so the allowed set has to be ASCII to stand for whole
  // characters. An empty string passes.
  return written.find_first_not_of(allowed) == std::string_view::npos;
}

// Every way of editing and of drawing again, on a masked field, and what
// it leaves.
const std::string edited = "s3cr\xC3\xA9pasted text \xE4\xB8\xAD";
// The field begins in overwrite mode. After the secret the cursor is behind 8 characters, and
// three steps left put it before the "t". Insert mode then takes X with its combining accent as
// one character, Delete removes the "t" and Backspace the accented X. The paste goes in after
// "s3cré" with its line break as a space, which leaves the 18 characters of the edited constant.
void edit_every_way(OptionsField& field) {
  field.type(secret);
  field.press(left, 3);
  field.press(insert);
  field.type("X\xCC\x81");
  field.press(del);
  field.press(backspace);
  field.paste("pasted\ntext");
  field.press(home);
  field.press(extended(scan::ctrl_right));
  field.console.resize(25, 80);
  field.run();
}

TEST(FieldMask, ShowsOneMaskCharacterForEachCharacterAndNothingElse) {
  OptionsField field({.width = 10, .kind = Text{.max_length = 40, .mask = "*"}});
  edit_every_way(field);
  // The written bytes are checked as well as the cells, because text drawn for a moment and then
  // covered would be gone from the screen but not from the output.
  EXPECT_TRUE(only(field.console.written(), "*<> ")) << field.console.written();
  EXPECT_TRUE(only(field.cells(), "*<> ")) << field.cells();
  field.press(extended(scan::end));
  // Ten cells for 18 characters: the left marker, the last eight masks and a blank for the cursor
  // behind the text.
  EXPECT_EQ(field.cells(), "<******** ");
  EXPECT_EQ(field.cursor_cell(), 9);
  field.press(ordinary(key::enter));
  EXPECT_EQ(field.editor.key_code(), key::enter);
  EXPECT_EQ(field.text(), edited);
}

TEST(FieldMask, AMaskCanBeAnyOneCellCharacter) {
  OptionsField field({.width = 6, .kind = Text{.mask = "\xE2\x80\xA2"}});  // •
  field.type("ab\xE4\xB8\xAD");  // a wide character is one mask cell too
  EXPECT_EQ(field.cells(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2   ");
  EXPECT_EQ(field.cursor_cell(), 3);
  field.type("cdef");
  // With 中 as one mask cell the text has six cells after "cde", so the "f" is refused with the one
  // beep. Counted at its own two cells, the text would already be full at "cd".
  EXPECT_EQ(field.text(),
            "ab\xE4\xB8\xAD"
            "cde")
      << "the width in mask cells is the limit";
  EXPECT_EQ(field.beeps(), 1);
}

TEST(FieldMask, AnEmptyMaskShowsNothingNotEvenTheCursorMoving) {
  OptionsField field({.width = 10, .kind = Text{.max_length = 40, .mask = ""}, .text = "old"});
  EXPECT_EQ(field.cells(), std::string(10, ' '));
  edit_every_way(field);
  EXPECT_TRUE(only(field.console.written(), " ")) << field.console.written();
  EXPECT_EQ(field.cells(), std::string(10, ' '));
  // A cursor that followed the typing would give away the length of the text although the cells
  // stay blank, so the moves are checked too.
  for (int column : field.console.moves) EXPECT_EQ(column, test::field_column);
  EXPECT_EQ(field.cursor_cell(), 0);
  field.press(ordinary(key::enter));
  EXPECT_EQ(field.text(), edited) << "the initial text was overwritten";
}

TEST(FieldPlaceholder, ShowsDimmedWhileTheTextIsEmpty) {
  OptionsField field({.width = 10, .look = {.placeholder = "your name"}});
  EXPECT_EQ(field.cells(), "your name ");
  for (int offset = 0; offset < 9; ++offset) {
    EXPECT_EQ(field.cell(offset).foreground, color::dark_gray) << offset;
    EXPECT_EQ(field.cell(offset).background, color::red) << offset;
  }
  // The placeholder has nine characters, so the tenth cell is plain field and keeps the field's
  // own colour.
  EXPECT_EQ(field.cell(9).foreground, color::cyan);
  EXPECT_EQ(field.cursor_cell(), 0);
  EXPECT_EQ(field.console.foreground(), color::cyan) << "the colours the field found";

  field.type("x");
  EXPECT_EQ(field.cells(), "x         ");
  for (int offset = 0; offset < 10; ++offset) {
    EXPECT_EQ(field.cell(offset).foreground, color::cyan) << offset;
  }
  field.press(backspace);
  EXPECT_EQ(field.cells(), "your name ");
  EXPECT_EQ(field.cell(0).foreground, color::dark_gray);
  field.paste("Ann");
  EXPECT_EQ(field.cells(), "Ann       ");
  EXPECT_EQ(field.cell(0).foreground, color::cyan);
  EXPECT_EQ(field.console.foreground(), color::cyan);
  EXPECT_EQ(field.console.background(), color::red);
  EXPECT_EQ(field.text(), "Ann");
}

TEST(FieldPlaceholder, ShowsAsMuchAsFits) {
  OptionsField cut({.width = 4, .look = {.placeholder = "placeholder"}});
  EXPECT_EQ(cut.cells(), "plac");
  OptionsField wide({.width = 4, .look = {.placeholder = "abc\xE4\xB8\xAD"}});
  // The wide character would need cells 3 and 4 of a field that ends at 3. It is left out whole
  // and a blank stands there.
  EXPECT_EQ(wide.cell_list(), (std::vector<std::string>{"a", "b", "c", " "}));
  OptionsField with_text({.width = 4, .text = "t", .look = {.placeholder = "p"}});
  EXPECT_EQ(with_text.cells(), "t   ");
  with_text.press(del);
  EXPECT_EQ(with_text.cells(), "p   ");
}

}  // namespace
