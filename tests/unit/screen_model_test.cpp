#include <fieldentry/screen_model.h>
#include <gtest/gtest.h>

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

}  // namespace
