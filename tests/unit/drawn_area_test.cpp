// The bookkeeping both terminal backends keep of what they drew: where a
// console drawn in place starts, the cells written, and the row the cursor
// is left on.
#include "terminal/drawn_area.h"

#include <gtest/gtest.h>

namespace {

using fieldentry::DrawnArea;

TEST(DrawnArea, StartsInPlaceAtTheCursorOrOnFreshRowsBelowIt) {
  struct Case {
    int row, column, fresh_rows;  // the cursor, on a 10 x 20 screen
    int start_row, start_column, scroll, home_row;
  };
  const Case cases[] = {
      {4, 7, 0, 4, 7, 0, 4},    // after a prompt: its row stays the console's home
      {4, 1, 0, 4, 1, 0, 3},    // on an empty line: what was there ends above
      {0, 30, 0, 1, 20, 0, 1},  // taken into the screen
      {12, 0, 0, 10, 1, 0, 9},  // likewise
      {4, 7, 3, 5, 1, 0, 4},    // fresh rows start on the next line
      {4, 1, 3, 4, 1, 0, 3},    // or on the cursor's own when it is empty
      {9, 7, 3, 8, 1, 2, 7},    // room made by scrolling up
      {10, 1, 4, 7, 1, 3, 6},   // from an empty last line
      {2, 5, 10, 1, 1, 2, 0},   // scrolling away at most the lines above the free one
      {1, 1, 10, 1, 1, 0, 0},   // nothing above to scroll away
  };
  for (const Case& c : cases) {
    DrawnArea area;
    const DrawnArea::Start start = area.start_in_place(c.row, c.column, 10, 20, c.fresh_rows);
    const auto where = ::testing::Message()
                       << c.row << "," << c.column << " fresh " << c.fresh_rows;
    EXPECT_EQ(start.row, c.start_row) << where;
    EXPECT_EQ(start.column, c.start_column) << where;
    EXPECT_EQ(start.scroll, c.scroll) << where;
    EXPECT_EQ(area.home_row(), c.home_row) << where;
    EXPECT_TRUE(area.in_place()) << where;
  }
}

TEST(DrawnArea, FreshRowsBelowACursorOffTheScreenScrollItAll) {
  // A console starting again below everything (row rows + 1) scrolls as
  // far as it needs, at most the whole screen.
  struct Case {
    int row, column, height;
    int start_row, scroll;
  };
  const Case cases[] = {
      {11, 1, 3, 8, 3},
      {11, 1, 15, 1, 10},
      {10, 5, 2, 9, 2},
      {0, 1, 3, 0, 0},  // a row above the screen: nothing to scroll
  };
  for (const Case& c : cases) {
    const fieldentry::FreshRows fresh = fieldentry::fresh_rows_below(c.row, c.column, 10, c.height);
    EXPECT_EQ(fresh.row, c.start_row) << c.row << "," << c.column << " height " << c.height;
    EXPECT_EQ(fresh.scroll, c.scroll) << c.row << "," << c.column << " height " << c.height;
  }
}

TEST(DrawnArea, WithoutTheCursorItStartsOnFreshRowsAtTheBottom) {
  struct Case {
    int fresh_rows;  // on a 10 x 20 screen
    int start_row, scroll, home_row;
  };
  const Case cases[] = {
      {0, 10, 1, 9},  // one fresh line, however few were asked for
      {1, 10, 1, 9},
      {4, 7, 4, 6},    // as many as asked
      {15, 1, 10, 0},  // at most the whole screen
  };
  for (const Case& c : cases) {
    DrawnArea area;
    const DrawnArea::Start start = area.start_at_bottom(10, c.fresh_rows);
    EXPECT_EQ(start.row, c.start_row) << c.fresh_rows;
    EXPECT_EQ(start.column, 1) << c.fresh_rows;
    EXPECT_EQ(start.scroll, c.scroll) << c.fresh_rows;
    EXPECT_EQ(area.home_row(), c.home_row) << c.fresh_rows;
    EXPECT_TRUE(area.in_place()) << c.fresh_rows;
  }
}

TEST(DrawnArea, SpansGrowToCoverEveryWriteOnTheirRow) {
  DrawnArea area;
  EXPECT_TRUE(area.note_written(3, 5, 8));
  EXPECT_FALSE(area.note_written(3, 2, 4));  // same row: not lower
  EXPECT_FALSE(area.note_written(3, 6, 12));
  EXPECT_FALSE(area.note_written(1, 9, 9));
  EXPECT_EQ(area.lowest_written_row(), 3);
  EXPECT_EQ(area.rows_noted(), 3);
  struct Case {
    int row, first, last;
  };
  const Case spans[] = {{1, 9, 9}, {2, 0, -1}, {3, 2, 12}, {4, 0, -1}, {0, 0, -1}};
  for (const Case& c : spans) {
    const DrawnArea::Span span = area.span(c.row);
    EXPECT_EQ(span.first, c.first) << "row " << c.row;
    EXPECT_EQ(span.last, c.last) << "row " << c.row;
    EXPECT_EQ(span.empty(), c.last < c.first) << "row " << c.row;
  }
  area.clear();
  EXPECT_EQ(area.rows_noted(), 0);
  EXPECT_TRUE(area.span(3).empty());
  // The cursor still goes below what was written before the clear.
  EXPECT_EQ(area.lowest_written_row(), 3);
  EXPECT_FALSE(area.note_written(2, 1, 1));
}

TEST(DrawnArea, TheCursorIsLeftBelowWhatWasWrittenOrWhatWasThere) {
  struct Case {
    int start_row, start_column;  // 0: not started in place
    int written_row;              // 0: nothing written
    int leave_row;                // on a 10-row screen
  };
  const Case cases[] = {
      {0, 0, 0, 1},    // nothing at all: the first row
      {0, 0, 4, 5},    // below the last row written
      {0, 0, 10, 11},  // one below the screen at most: the caller scrolls
      {6, 3, 0, 7},    // below the prompt's row
      {6, 1, 0, 6},    // on the empty line it started on
      {6, 3, 2, 7},    // a write above what was there changes nothing
      {6, 3, 8, 9},    // a write below it does
      {10, 4, 0, 11},
  };
  for (const Case& c : cases) {
    DrawnArea area;
    if (c.start_row > 0) area.start_in_place(c.start_row, c.start_column, 10, 20, 0);
    if (c.written_row > 0) area.note_written(c.written_row, 1, 5);
    EXPECT_EQ(area.leave_row(10), c.leave_row)
        << "start " << c.start_row << "," << c.start_column << " written " << c.written_row;
  }
}

}  // namespace
