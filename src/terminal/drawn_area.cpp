#include "terminal/drawn_area.h"

#include <algorithm>

namespace fieldentry {

FreshRows fresh_rows_below(int row, int column, int rows, int height) {
  const int free_row = column > 1 ? row + 1 : row;
  const int lines_left = rows - free_row + 1;
  // Scrolling past the lines that hold text would only push blank ones up.
  const int scroll = std::clamp(height - lines_left, 0, std::max(free_row - 1, 0));
  return {free_row - scroll, scroll};
}

DrawnArea::Start DrawnArea::start_in_place(int row, int column, int rows, int columns,
                                           int fresh_rows) {
  Start start{std::clamp(row, 1, rows), std::clamp(column, 1, columns), 0};
  in_place_ = true;
  if (fresh_rows > 0) {
    const FreshRows fresh = fresh_rows_below(start.row, start.column, rows, fresh_rows);
    start = {fresh.row, 1, fresh.scroll};
  }
  // Text before the cursor keeps its row; the cursor below it otherwise.
  home_row_ = start.column > 1 ? start.row : start.row - 1;
  return start;
}

DrawnArea::Start DrawnArea::start_at_bottom(int rows, int fresh_rows) {
  // As a cursor just below the last row would have it: every row shown may
  // hold text.
  const FreshRows fresh = fresh_rows_below(rows + 1, 1, rows, std::max(fresh_rows, 1));
  in_place_ = true;
  home_row_ = fresh.row - 1;
  return {fresh.row, 1, fresh.scroll};
}

void DrawnArea::clear() {
  in_place_ = false;
  written_.clear();
}

bool DrawnArea::note_written(int row, int first, int last) {
  const bool lower = row > lowest_written_row_;
  lowest_written_row_ = std::max(lowest_written_row_, row);
  if (written_.size() < static_cast<std::size_t>(row))
    written_.resize(static_cast<std::size_t>(row));
  Span& span = written_[static_cast<std::size_t>(row - 1)];
  if (span.empty()) {
    span = {first, last};
  } else {
    span = {std::min(span.first, first), std::max(span.last, last)};
  }
  return lower;
}

DrawnArea::Span DrawnArea::span(int row) const {
  if (row < 1 || row > rows_noted()) return {};
  return written_[static_cast<std::size_t>(row - 1)];
}

int DrawnArea::leave_row(int rows) const {
  return std::min(std::max(lowest_written_row_, home_row_) + 1, rows + 1);
}

}  // namespace fieldentry
