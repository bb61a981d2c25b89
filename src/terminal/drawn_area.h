// What a console keeps of the cells it has drawn, the same on every
// backend: which cells of each row were written, the lowest row written,
// and, for a console drawn in place amid what the screen already shows,
// where it started and where the cursor goes at the close. Pure
// bookkeeping: the backends do the drawing and scrolling.
#pragma once

#include <cstddef>
#include <vector>

namespace fieldentry {

// Where drawing starts on rows of its own: the row, once the screen has
// scrolled up `scroll` lines to make room.
struct FreshRows {
  int row = 1;
  int scroll = 0;
};

// The first free row at or below a cursor at (row, column) (the next one
// when text stands before the cursor), with `height` rows from it on a
// screen of `rows`: scrolling up makes the room, but never pushes the lines
// above the free row off the top for nothing.
FreshRows fresh_rows_below(int row, int column, int rows, int height);

class DrawnArea {
 public:
  // The columns written on a row; empty when none.
  struct Span {
    int first = 0;
    int last = -1;
    bool empty() const { return last < first; }
  };

  // Where a console drawn in place starts: its cursor, once the screen has
  // scrolled up `scroll` lines.
  struct Start {
    int row = 1;
    int column = 1;
    int scroll = 0;
  };

  // The console starts in place at a cursor at (row, column), taken into a
  // screen of rows x columns, clearing nothing: there, or with fresh_rows
  // above 0 on column 1 of the first free row with that many rows from it.
  Start start_in_place(int row, int column, int rows, int columns, int fresh_rows);
  // The same where the cursor's place is not known: column 1 of fresh rows
  // at the bottom of a screen of `rows` (fresh_rows of them, at least one),
  // the screen scrolled up to make them, so that what it shows stays above.
  Start start_at_bottom(int rows, int fresh_rows);
  // Started in place and not cleared since: only what was written is the
  // console's to draw again.
  bool in_place() const { return in_place_; }
  // The lowest row holding what was there before the console started in
  // place; 0 when none is.
  int home_row() const { return home_row_; }

  // The screen was cleared: nothing written on it, and no longer in place.
  // The lowest row written stays, as the cursor's place at the close does.
  void clear();
  // Columns first..last of `row` were written; true when no row below it
  // had been.
  bool note_written(int row, int first, int last);
  // The lowest row written on since the start; 0 before the first write.
  int lowest_written_row() const { return lowest_written_row_; }
  // Rows 1 to this may have cells written; the span of any row below is
  // empty.
  int rows_noted() const { return static_cast<int>(written_.size()); }
  Span span(int row) const;

  // The row the cursor is left on at the close, on a screen of `rows`:
  // below the last row written, or below what was there before, and at
  // most one below the screen.
  int leave_row(int rows) const;

 private:
  bool in_place_ = false;
  int home_row_ = 0;
  int lowest_written_row_ = 0;
  std::vector<Span> written_;
};

}  // namespace fieldentry
