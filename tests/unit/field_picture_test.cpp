// A field with a picture: literals stay where they are, positions take
// their kind of character, the cursor stands on positions only.
#include <fieldentry/field_input.h>
#include <fieldentry/field_ranges.h>
#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;

using PictureField = test::OptionsField;

// The picture has ten cells in a field of twelve, so two plain blanks follow it in the cells but
// not in the text.
FieldOptions date_field() { return {.width = 12, .kind = Picture{"9999-99-99"}}; }

TEST(FieldPicture, TypingFillsThePositionsAndTheCursorSkipsTheLiterals) {
  PictureField f(date_field());
  EXPECT_EQ(f.cells(), "____-__-__  ");
  EXPECT_EQ(f.text(), "") << "no position filled";
  EXPECT_EQ(f.cursor_cell(), 0);
  // The fourth digit fills cell 3. Cell 4 holds the "-", so the cursor goes on to cell 5 at once
  // and doesn't wait for the next key.
  f.type("2026");
  EXPECT_EQ(f.cursor_cell(), 5);  // past the '-'
  f.type("1224");
  EXPECT_EQ(f.cells(), "2026-12-24  ");
  EXPECT_EQ(f.text(), "2026-12-24");
  EXPECT_EQ(f.cursor_cell(), 10);
  EXPECT_EQ(f.console.beeps(), 0);
  // No position left, and a letter fits no digit's place.
  f.type("1");
  EXPECT_EQ(f.console.beeps(), 1);
  f.press(extended(scan::home));
  f.type("x");
  EXPECT_EQ(f.console.beeps(), 2);
  EXPECT_EQ(f.text(), "2026-12-24");
  EXPECT_EQ(f.cursor_cell(), 0);
}

TEST(FieldPicture, BackspaceAndDeleteEmptyPositionsAndLeaveTheLiterals) {
  PictureField f(date_field());
  // Six digits fill cells 0 to 3, 5 and 6, and the cursor passes the second "-" to cell 8.
  f.type("202612");
  EXPECT_EQ(f.cursor_cell(), 8);
  f.press(ordinary(key::backspace));  // over the '-' to the 2
  // Deleting leaves a gap, and the characters behind it are not pulled to the left as in a plain
  // field. Moving them would put digits in the wrong part of the date.
  EXPECT_EQ(f.cells(), "2026-1_-__  ");
  EXPECT_EQ(f.cursor_cell(), 6);
  f.press(extended(scan::left), 2);  // the '-' is passed over
  EXPECT_EQ(f.cursor_cell(), 3);
  f.press(extended(scan::del));
  EXPECT_EQ(f.cells(), "202_-1_-__  ");
  // An empty position is a space in the text, while the screen shows the blank character "_". The
  // literals are in both.
  EXPECT_EQ(f.text(), "202 -1 -  ");
  EXPECT_EQ(f.cursor_cell(), 3);
  // An empty position has nothing to delete.
  f.press(extended(scan::del));
  EXPECT_EQ(f.console.beeps(), 1);
  f.press(extended(scan::end));  // just after the last position filled
  EXPECT_EQ(f.cursor_cell(), 6);
  f.press(extended(scan::home));
  f.press(extended(scan::left));
  // Home stands on the first position, so the step left has nowhere to go and beeps.
  EXPECT_EQ(f.console.beeps(), 2);
}

TEST(FieldPicture, APasteFillsThePositionsSkippingThePicturesLiterals) {
  struct Case {
    const char* pasted;
    const char* text;
    int beeps;
  };
  // After "2026" the cursor has already passed the "-", so a pasted "-" there has to be recognised
  // as that literal and used up. A "/" matches neither the literal nor a digit, and the rest is
  // dropped so that later digits don't land in the wrong place. In the last case the picture is
  // full before "-7" arrives.
  const std::vector<Case> cases = {
      {"2026-12-24", "2026-12-24", 0},
      {"20261224", "2026-12-24", 0},
      {"2026-1224", "2026-12-24", 0},
      // A separator the picture does not have stops the paste, with one beep.
      {"2026/12/24", "2026-  -  ", 1},
      {"2026-12-24-7", "2026-12-24", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted);
    PictureField f(date_field());
    f.paste(c.pasted);
    EXPECT_EQ(f.text(), c.text);
    EXPECT_EQ(f.console.beeps(), c.beeps);
  }
}

TEST(FieldPicture, EachPositionTakesItsKind) {
  struct Case {
    const char* picture;
    std::u32string typed;
    const char* text;
    int beeps;
  };
  // The expected text keeps a space for each position left empty. With "!" letters come out in
  // upper case, é included. A backslash makes the next character a literal, so "(999) \\9" has
  // three positions and ends in a fixed 9, and the fourth digit typed is refused.
  const std::vector<Case> cases = {
      {"AAA", U"a1\u00E9", "a\xC3\xA9 ", 1},
      {"NNN", U"a1-", "a1 ", 1},
      {"XXX", U"-\u4E2D+", "-+ ", 1},  // a wide character takes two cells
      {"!!!", U"ab\u00E9", "AB\xC3\x89", 0},
      {"(999) \\9", U"1239", "(123) 9", 1},  // no position for the 9
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    PictureField f({.width = 10, .kind = Picture{c.picture}});
    // Typed as single code points, so one refused character doesn't keep the next from being tried
    // at the same position.
    for (const char32_t code_point : c.typed) f.press(ordinary(static_cast<int>(code_point)));
    EXPECT_EQ(f.text(), c.text);
    EXPECT_EQ(f.console.beeps(), c.beeps);
  }
}

TEST(FieldPicture, TheInitialTextIsThePictureAsShownOrItsPositionsAlone) {
  for (const char* initial : {"2026-12-24", "20261224"}) {
    PictureField f({.width = 10, .kind = Picture{"9999-99-99"}, .text = initial});
    EXPECT_EQ(f.text(), "2026-12-24");
    EXPECT_EQ(f.cells(), "2026-12-24");
  }
  // Spaces in the initial text stand for empty positions, so a half filled text can be put back as
  // the field gave it.
  PictureField partly({.width = 10, .kind = Picture{"9999-99-99"}, .text = "2026-1 -  "});
  EXPECT_EQ(partly.cells(), "2026-1_-__");
  MemoryConsole console;
  EXPECT_THROW(
      FieldEditor(console, {.width = 10, .kind = Picture{"9999-99-99"}, .text = "2026-AB-01"}),
      FieldTextInvalid);
  FieldEditor editor(console, {.width = 10, .kind = Picture{"9999-99-99"}});
  editor.replace_text("12");  // too few is fine
  EXPECT_EQ(editor.work_text(), "12  -  -  ");
  // The digits before the bad letter must not get in: a refused text leaves the earlier one whole,
  // which the next line checks.
  EXPECT_THROW(editor.replace_text("12ab"), FieldTextInvalid);
  EXPECT_EQ(editor.work_text(), "12  -  -  ");
}

TEST(FieldPicture, PicturesThatMakeNoSenseAreRefusedBeforeAnythingIsDrawn) {
  // Width is counted with the literals: "9999-99" needs 7 cells and has 5. A picture of literals
  // alone gives the cursor no place to stand, a backslash at the end has nothing to make literal,
  // and the blank has to be a single character.
  const std::vector<test::RefusedOptions> cases = {
      {"wider than the field", {.width = 5, .kind = Picture{"9999-99"}}, "takes 7 cells"},
      {"no position", {.width = 5, .kind = Picture{"--"}}, "no position"},
      {"a lone backslash", {.width = 5, .kind = Picture{"99\\"}}, "lone"},
      {"a blank of two", {.width = 5, .kind = Picture{.picture = "999", .blank = "__"}}, "blank"},
  };
  test::expect_each_refused(cases);
}

TEST(FieldPicture, ThePositionsAloneAreThereForTheProgram) {
  EXPECT_EQ(picture_positions("2026-12-24", "9999-99-99"), "20261224");
  // The last 9 is dropped because the backslash makes it a literal of the picture, not a position.
  EXPECT_EQ(picture_positions("(123) 9", "(999) \\9"), "123");
  // Positions left empty stay as spaces, so the result keeps its eight characters and each part of
  // the date its place.
  EXPECT_EQ(picture_positions("2026-1 -  ", "9999-99-99"), "20261   ");
  EXPECT_EQ(picture_positions("20261224", "9999-99-99"), "20261224") << "not as shown: as it is";
}

TEST(FieldPicture, TheCheckSeesTheTextAsTheProgramDoes) {
  std::string checked;
  // With "partial" set, Enter ends the field although the last two positions are empty. The check
  // still gets all five characters, with the ":" and the two spaces.
  PictureField f({.width = 10,
                  .kind = Picture{.picture = "99:99", .partial = true},
                  .rules = {.check = [&](std::string_view text) -> std::optional<std::string> {
                    checked = text;
                    return std::nullopt;
                  }}});
  f.type("12");
  f.press(ordinary(key::enter));
  EXPECT_EQ(checked, "12:  ");
  EXPECT_TRUE(f.editor.done());
}

// A date field: the picture of its format and the calendar's check.
TEST(FieldPicture, ADateFieldRefusesADayTheMonthDoesNotHave) {
  PictureField f({.width = 10,
                  .kind = Picture{date_picture("DD.MM.YYYY")},
                  .rules = {.check = date_check("DD.MM.YYYY")},
                  .message = {.row = 4}});
  // Each digit fits its position, so the paste goes in whole. That February has no 29th day comes
  // out at Enter, when the check sees the complete date.
  f.paste("29.02.2026");
  f.press(ordinary(key::enter));
  EXPECT_FALSE(f.editor.done());
  EXPECT_NE(f.console.screen().row_text(4).find("February 2026 has 28 days"), std::string::npos);
  f.press(extended(scan::home));
  // From cell 0 the steps go to 1, 3, 4, 6, 7 and 8, as the dots at 2 and 5 are passed over.
  f.press(extended(scan::right), 6);  // over the dots, to the year's third digit
  // Typing replaces the last two digits of the year. 2028 is a leap year, so the same day is now
  // accepted and Enter ends the field.
  f.type("28");
  f.press(ordinary(key::enter));
  EXPECT_TRUE(f.editor.done());
  EXPECT_EQ(f.text(), "29.02.2028");
}

}  // namespace
