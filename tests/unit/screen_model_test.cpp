// The cell grid both consoles keep, and the in-memory console's script.
#include <fieldentry/memory_console.h>
#include <fieldentry/screen_model.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using fieldentry::ScreenModel;

TEST(ScreenModel, WritesStopAtTheLastColumnOfItsSize) {
  ScreenModel screen(3, 12);
  screen.move_cursor(2, 10);
  EXPECT_EQ(screen.write_text("abcdef"), 3);
  EXPECT_EQ(screen.row_text(2), "         abc");
  EXPECT_EQ(screen.cursor().column, 13);
  screen.move_cursor(9, 40);
  EXPECT_EQ(screen.cursor().row, 3);
  EXPECT_EQ(screen.cursor().column, 13);
}

TEST(ScreenModel, CellsOutsideASmallerSizeComeBackWhenItGrows) {
  ScreenModel screen(4, 20);
  screen.set_colors(fieldentry::color::cyan, fieldentry::color::red);
  screen.clear();
  screen.move_cursor(4, 15);
  screen.write_text("hidden");
  screen.resize(2, 10);
  EXPECT_EQ(screen.cursor().row, 2);
  EXPECT_EQ(screen.cursor().column, 11);
  EXPECT_EQ(screen.row_text(2), std::string(10, ' '));
  screen.resize(5, 30);
  EXPECT_EQ(screen.row_text(4).substr(14, 6), "hidden");
  // Cells never seen before are blank in the colours of the last clear.
  EXPECT_EQ(screen.cell(5, 30).background, fieldentry::color::red);
}

TEST(ScreenModel, ASizeWithoutCellsIsAnError) {
  EXPECT_THROW(ScreenModel(0, 80), std::invalid_argument);
  ScreenModel screen;
  EXPECT_THROW(screen.resize(25, 0), std::invalid_argument);
  EXPECT_EQ(screen.columns(), 80);
}

// Writing over any cell of a character wider than one blanks the rest of
// it, also for one of four cells (an emoji joined with ZWJ).
TEST(ScreenModel, WritingOverPartOfAWideCharacterBlanksAllOfIt) {
  const std::string technologist = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB";
  const std::string zhong = "\xE4\xB8\xAD";
  struct Case {
    int write_at;
    std::string text;
    std::string row;
  };
  const Case cases[] = {
      {3, "x", "  x     "},                      // over its second cell
      {5, "x", "    x   "},                      // over its last cell
      {1, zhong, zhong + "      "},              // a new wide character reaching its first cell
      {1, technologist, technologist + "    "},  // one as wide covering part of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write_at);
    ScreenModel screen(1, 8);
    screen.move_cursor(1, 2);
    screen.write_text(technologist);  // cells 2-5
    screen.move_cursor(1, c.write_at);
    screen.write_text(c.text);
    EXPECT_EQ(screen.row_text(1), c.row) << "no part of the old character is left";
  }
}

// Clicks come in script order, each with its own cell, among keys and
// pastes; the cell is handed over once, and no other key has one.
TEST(MemoryConsoleClicks, EachClickHasItsCellInScriptOrder) {
  using namespace fieldentry;
  MemoryConsole console;
  EXPECT_FALSE(console.reports_clicks());
  EXPECT_TRUE(console.report_clicks(true));
  EXPECT_TRUE(console.reports_clicks());
  console.click(3, 4);
  console.paste("p");
  console.type("a");
  console.click(25, 80);
  console.press(click_event);  // a click without a cell of its own
  struct Expected {
    KeyPress key;
    MouseClick cell;
  };
  const Expected expected[] = {
      {click_event, {3, 4}},   {paste_event, {}}, {ordinary('a'), {}},
      {click_event, {25, 80}}, {click_event, {}},
  };
  for (const Expected& e : expected) {
    EXPECT_EQ(console.poll_key(), e.key);
    const MouseClick cell = console.take_click();
    EXPECT_EQ(cell.row, e.cell.row);
    EXPECT_EQ(cell.column, e.cell.column);
    EXPECT_EQ(console.take_click().row, 0) << "handed over once";
  }
  EXPECT_EQ(console.poll_key(), std::nullopt);
  EXPECT_TRUE(console.report_clicks(false));
  EXPECT_FALSE(console.reports_clicks());
}

TEST(MemoryConsoleClicks, ACellBeforeTheFirstRowOrColumnIsAnError) {
  fieldentry::MemoryConsole console;
  EXPECT_THROW(console.click(0, 1), std::invalid_argument);
  EXPECT_THROW(console.click(1, -3), std::invalid_argument);
  EXPECT_EQ(console.keys_left(), 0);
}

}  // namespace

namespace {

namespace color = fieldentry::color;
namespace text_style = fieldentry::text_style;

TEST(ScreenModelColors, CellsNeverWrittenAreInTheTerminalsOwnColours) {
  ScreenModel screen(3, 10);
  EXPECT_EQ(screen.cell(2, 5), (fieldentry::Cell{" ", color::terminal_default,
                                                 color::terminal_default, text_style::plain}));
  screen.set_colors(color::white, color::blue);
  screen.set_text_style(text_style::underline);
  screen.write_text("ab");
  EXPECT_EQ(screen.cell(1, 2),
            (fieldentry::Cell{"b", color::white, color::blue, text_style::underline}));
  EXPECT_EQ(screen.cell(1, 3).background, color::terminal_default);
  // A clear blanks in the colours, never in a style.
  screen.clear();
  EXPECT_EQ(screen.cell(3, 10),
            (fieldentry::Cell{" ", color::white, color::blue, text_style::plain}));
  EXPECT_EQ(screen.text_style(), text_style::underline);
}

// Every console refuses a colour outside the palette or a style it does
// not know, naming it, and keeps what it had.
TEST(ScreenModelColors, AColourOrStyleOutsideTheirsIsAnErrorOnEveryConsole) {
  struct Bad {
    int foreground;
    int background;
    const char* named;
  };
  const Bad bad[] = {{-1, color::black, "-1"},
                     {color::white, 17, "17"},
                     {200, 17, "200"},
                     {color::white, -2147483647 - 1, "-2147483648"}};
  fieldentry::MemoryConsole memory;
  ScreenModel model;
  const std::function<void(int, int)> set_colors[] = {
      [&](int f, int b) { memory.set_colors(f, b); },
      [&](int f, int b) { model.set_colors(f, b); }};
  memory.set_colors(color::cyan, color::red);
  model.set_colors(color::cyan, color::red);
  for (const auto& set : set_colors) {
    for (const Bad& b : bad) {
      SCOPED_TRACE(b.named);
      try {
        set(b.foreground, b.background);
        ADD_FAILURE() << "taken";
      } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find(b.named), std::string::npos) << error.what();
        EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
      }
    }
  }
  EXPECT_EQ(memory.foreground(), color::cyan);
  EXPECT_EQ(memory.background(), color::red);
  EXPECT_EQ(model.foreground(), color::cyan);
  EXPECT_THROW(memory.set_text_style(4), std::invalid_argument);
  EXPECT_THROW(model.set_text_style(-1), std::invalid_argument);
  EXPECT_EQ(memory.text_style(), text_style::plain);
  memory.set_colors(color::terminal_default, color::terminal_default);
  EXPECT_EQ(memory.foreground(), color::terminal_default);
}

}  // namespace
