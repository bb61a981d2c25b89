// Options that the field cannot take are an error with a clear message,
// before anything is drawn; the defaults take the initial text as it is.
#include <fieldentry/field_input.h>
#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;

// Which error: a text the field cannot take, or options that make no sense.
enum class Refused { text, options };

// One set of options the field has to refuse, with the error expected for it. Cases that don't
// name the last member expect a text error, which covers the mask and the placeholder as well as
// the initial text.
struct InvalidCase {
  const char* name;
  FieldOptions options;
  // Whether the console's text is UTF-8. When it is not, bytes such as 0xc3 and 0x7f in the
  // initial text are refused by value.
  bool utf8;
  // A part of the error's text is enough, since it is searched for and not compared whole.
  const char* message;
  Refused refused = Refused::text;
};

TEST(FieldOptions, WhatTheFieldCannotTakeIsAnErrorBeforeAnythingIsDrawn) {
  // Byte positions in the messages count from 1, so the tab in "tab\there" is at byte 4. A
  // scrolling field keeps two cells for its markers: with width 5 a character may take at most 3
  // cells, and the emoji of 4 is refused. A field of one cell that does not scroll can show 1
  // cell, too few for 中.
  const std::vector<InvalidCase> cases = {
      {"a control character",
       {.text = "tab\there"},
       true,
       "the initial text has a character that cannot be shown at byte 4"},
      {"not UTF-8",
       {.text = "M\xFCller"},
       true,
       "the initial text is not valid UTF-8: 0xfc at byte 2"},
      {"a mark with nothing before it",
       {.text = "\xCC\x81"
                "a"},
       true,
       "cannot be shown at byte 1"},
      {"not ASCII where the console is not UTF-8",
       {.text = "M\xC3\xBCller"},
       false,
       "the initial text has 0xc3 at byte 2, but the console's text is not UTF-8"},
      {"DEL where the console is not UTF-8", {.text = "a\x7f"}, false, "0x7f at byte 2"},
      {"longer than max_length",
       {.kind = Text{.max_length = 5}, .text = "abcdef"},
       true,
       "the initial text has 6 characters, more than max_length 5"},
      {"max_length below unlimited",
       {.kind = Text{.max_length = -2}},
       true,
       "max_length -2: give",
       Refused::options},
      {"a mask of two characters",
       {.kind = Text{.mask = "**"}},
       true,
       "the mask must be one character"},
      {"a wide mask",
       {.kind = Text{.mask = "\xE4\xB8\xAD"}},
       true,
       "the mask must be one character one cell wide"},
      {"a mask that cannot be shown",
       {.kind = Text{.mask = "\x07"}},
       true,
       "the mask must be one character"},
      {"a placeholder that cannot be shown",
       {.look = {.placeholder = "a\nb"}},
       true,
       "the placeholder has a character that cannot be shown"},
      {"a message row off the screen",
       {.message = {.row = 26}},
       true,
       "message.row 26 is off the 80x25 screen",
       Refused::options},
      {"a message column off the screen",
       {.message = {.row = 3, .column = 81}},
       true,
       "message.column 81 is off the 80x25 screen",
       Refused::options},
      {"a message in the field",
       {.row = 2, .column = 5, .message = {.row = 2, .column = 9}},
       true,
       "the message at row 2, column 9 would stand in the field",
       Refused::options},
      {"a message colour",
       {.message = {.foreground = 17}},
       true,
       "message.foreground 17 is not a colour",
       Refused::options},
      {"a message colour below the field's",
       {.message = {.background = -2}},
       true,
       "message.background -2 is not a colour",
       Refused::options},
      {"a character wider than a scrolling field shows",
       {.width = 5,
        .kind = Text{.max_length = 9},
        .text = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"},
       true,
       "the initial text has a character 4 cells wide; this field shows at most 3"},
      {"a wide character in a field of one cell",
       {.width = 1, .text = "\xE4\xB8\xAD"},
       true,
       "2 cells wide; this field shows at most 1"},
  };
  for (const InvalidCase& c : cases) {
    SCOPED_TRACE(c.name);
    FieldOptions options = c.options;
    // The same place for each case, replacing what its options say. The message at row 2, column 9
    // depends on this, as it has to fall inside the field that starts at column 5.
    options.row = 2;
    options.column = 5;
    MemoryConsole console;
    console.set_text_is_utf8(c.utf8);
    // Two keys, a character and Enter, wait to be read. If the options were accepted by mistake,
    // the call could end and the test would report it instead of waiting for input.
    console.type("x\r");
    try {
      field_input(console, options);
      ADD_FAILURE() << "no error";
    } catch (const FieldOptionsInvalid& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
      // FieldTextInvalid is caught here through its base class, so the cast tells the two kinds
      // apart. The comparison works both ways: an options error that arrives as a text error fails
      // as well.
      const bool text_error = dynamic_cast<const FieldTextInvalid*>(&error) != nullptr;
      EXPECT_EQ(text_error, c.refused == Refused::text) << error.what();
    }
    // Both keys are still there, the row is blank and the cursor visible, so the refusal came
    // before reading, drawing or hiding the cursor.
    EXPECT_EQ(console.keys_left(), 2);
    EXPECT_EQ(console.screen().row_text(2), std::string(80, ' '));
    EXPECT_TRUE(console.cursor().visible);
  }
}

TEST(FieldOptions, AFieldOffTheScreenIsThatErrorFirst) {
  MemoryConsole console;
  // Both the row and the control character are wrong here. The position has to be reported first,
  // whatever the text holds.
  EXPECT_THROW(field_input(console, {.row = 30, .text = "\x01"}), FieldOffScreen);
}

// max_length 0 is the width, or the initial text's length when that is
// longer: the text is never cut, and scrolls.
TEST(FieldOptions, TheDefaultLimitNeverCutsTheInitialText) {
  const std::string name(33, 'n');
  test::OptionsField field({.width = 20, .text = name});
  // The 33 characters don't fit in 20 cells, so 19 are shown and the last cell holds the marker
  // for more text on the right.
  EXPECT_EQ(field.cells(), std::string(19, 'n') + ">");
  field.press(extended(scan::end));
  field.type("m");
  EXPECT_EQ(field.beeps(), 1) << "33 characters are the limit";
  // Taking one character away makes room for exactly one, which shows that the limit stays at 33
  // and does not shrink with the text.
  field.press(ordinary(key::backspace));
  field.type("m");
  EXPECT_EQ(field.text(), std::string(32, 'n') + "m");
  EXPECT_EQ(field.cells(), "<" + std::string(17, 'n') + "m ");

  test::OptionsField short_text({.width = 5, .text = "ab"});
  short_text.press(extended(scan::end));
  // Three of the five letters fit behind "ab". The "f" and the "g" go beyond the width of 5.
  short_text.type("cdefg");
  EXPECT_EQ(short_text.text(), "abcde") << "the width is the limit";
  EXPECT_EQ(short_text.cursor_cell(), 5)
      << "just past the last cell, as in a field that does not scroll";
}

// An initial text wider than the field, within max_length, scrolls too.
TEST(FieldOptions, AnInitialTextWiderThanTheFieldScrolls) {
  const std::string wide = "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD";  // 中中中: 6 cells, 3 characters
  test::OptionsField field({.width = 5, .text = wide});
  const std::string zhong = "\xE4\xB8\xAD";
  // A wide character stands in its first cell, and the cell after it holds an empty string. Two of
  // them and the marker fill the five cells.
  EXPECT_EQ(field.cell_list(), (std::vector<std::string>{zhong, "", zhong, "", ">"}));
  field.press(extended(scan::end));
  // The marker, two wide characters and a cell for the cursor would take 6 cells, so one wide
  // character is shown. The cursor stands at cell 3 and cell 4 is blank.
  EXPECT_EQ(field.cell_list(), (std::vector<std::string>{"<", zhong, "", " ", " "}));
  EXPECT_EQ(field.cursor_cell(), 3);
  EXPECT_EQ(field.text(), wide);
}

}  // namespace
