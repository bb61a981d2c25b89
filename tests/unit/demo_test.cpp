/*
 * Runs the demo on an in-memory console fed with scripted keys, then reads back its screen,
 * colours, cursor and beeps. Keys have to be queued before run_demo is called, since it takes them
 * until its third field is ended. When the script runs out earlier, KeyScriptExhausted comes out
 * of run_demo and the screen stays as it was at that wait. Two tests use this to look at a field
 * still open; the other two script an ending key for all three fields.
 */
#include "examp/demo.h"

#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace fieldentry;

std::string text_at(const MemoryConsole& c, int row, int column, std::size_t length) {
  // Columns count from 1, the row's text from 0.
  return c.screen().row_text(row).substr(static_cast<std::size_t>(column - 1), length);
}

void expect_colors(const MemoryConsole& c, int row, int first, int last, int foreground,
                   int background) {
  for (int column = first; column <= last; ++column) {
    EXPECT_EQ(c.screen().cell(row, column).foreground, foreground) << row << "," << column;
    EXPECT_EQ(c.screen().cell(row, column).background, background) << row << "," << column;
  }
}

TEST(Demo, FirstFieldWaitsUnderItsTitleInCyanOnRed) {
  MemoryConsole console;
  EXPECT_THROW(fieldentry::examp::run_demo(console), KeyScriptExhausted);
  EXPECT_EQ(text_at(console, 1, 1, 44), "    Alphanumeric - Function keys not parsed ");
  expect_colors(console, 1, 5, 43, color::cyan, color::black);
  expect_colors(console, 2, 5, 14, color::cyan, color::red);
  expect_colors(console, 2, 15, 80, color::light_gray, color::black);
  expect_colors(console, 25, 1, 80, color::light_gray, color::black);
  EXPECT_EQ(console.cursor().row, 2);
  EXPECT_EQ(console.cursor().column, 5);
  EXPECT_TRUE(console.cursor().visible);
}

TEST(Demo, RunsTheThreeFieldsInTurnAndReportsEach) {
  MemoryConsole console;
  console.type("abc\r1234\r1234.5\r");
  fieldentry::examp::run_demo(console);

  EXPECT_EQ(console.keys_left(), 0);
  EXPECT_EQ(console.beeps(), 0);
  EXPECT_EQ(text_at(console, 5, 1, 38), "    Numeric - Function keys are parsed");
  EXPECT_EQ(text_at(console, 9, 1, 60),
            "    Numeric with 2 decimal places - Function keys not parsed");
  EXPECT_EQ(text_at(console, 2, 1, 48), "    abc            <---- This is what you typed.");
  // The number ends at the field's right edge: eight blanks and the five characters of 1,234 fill
  // columns 5 to 17.
  EXPECT_EQ(text_at(console, 6, 1, 48), "            1,234  <---- This is what you typed.");
  EXPECT_EQ(text_at(console, 10, 1, 48), "        1,234.50   <---- This is what you typed.");
  // Whatever was written, titles, reports and the fields' repainted cells,
  // is cyan on black.
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell& cell = console.screen().cell(row, column);
      // Blank cells may still have the screen's light gray, so only cells with text are compared.
      if (cell.text == " ") continue;
      EXPECT_EQ(cell.foreground, color::cyan) << row << "," << column;
      EXPECT_EQ(cell.background, color::black) << row << "," << column;
    }
  }
  // The field's cells were on red while it waited; once it has ended they are on black, its blank
  // ones too.
  expect_colors(console, 2, 5, 14, color::cyan, color::black);
  expect_colors(console, 6, 5, 17, color::cyan, color::black);
  expect_colors(console, 10, 5, 16, color::cyan, color::black);
  EXPECT_FALSE(console.cursor().visible);
  EXPECT_EQ(console.cursor().row, 11);
}

TEST(Demo, EachFieldStartsEmptyInOverwriteModeWhateverCameBefore) {
  MemoryConsole console;
  // Field 1 ends in insert mode; in field 2, "3" typed on the "2" must
  // overwrite it.
  console.press(extended(scan::insert));
  // The script runs on into field 2: Left puts the cursor back on the 2, and the 3 replaces it to
  // give 13. Had insert mode carried over from field 1, the result would be 132. The keys then run
  // out in field 3, hence the throw.
  console.type("a\r12");
  console.press(extended(scan::left));
  console.type("3\r");
  EXPECT_THROW(fieldentry::examp::run_demo(console), KeyScriptExhausted);
  EXPECT_EQ(text_at(console, 6, 11, 7), "     13");
  EXPECT_EQ(text_at(console, 10, 5, 10), "          ") << "field 3 starts empty";
  EXPECT_EQ(console.cursor().first_line, 7) << "with the bar the last field left";
}

TEST(Demo, OnlyTheSecondFieldEndsOnFunctionAndNavigationKeys) {
  MemoryConsole console;
  console.press(extended(scan::f5));
  console.press(ordinary(key::tab));
  console.type("\r");
  console.press(extended(scan::page_up));
  console.press(extended(scan::f5));
  console.press(ordinary(key::tab));
  console.press(ordinary(key::escape));
  fieldentry::examp::run_demo(console);
  // Fields 1 and 3 refuse F5 and Tab, two beeps each; Page Up ends field 2 without one.
  EXPECT_EQ(console.beeps(), 4);
  EXPECT_EQ(text_at(console, 6, 20, 24), "You hit the Page Up key.");
  EXPECT_EQ(text_at(console, 10, 20, 23), "You hit the ESCape key.");
}

}  // namespace
