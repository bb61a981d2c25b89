/*
 * Lays out single rows for a list and keeps the screen cells the list hides. The constructor
 * copies the cells, so it has to run before the list is drawn; give_back() later writes them out
 * again row by row. Where the console has no screen model the copy stays empty, and give_back()
 * blanks the rows instead.
 */
#include "input/list_below.h"

#include "input/field_setup.h"

namespace fieldentry {

std::string list_row(std::string_view text, int width, bool utf8, char mark) {
  const int room = mark != 0 ? width - 1 : width;
  const Fitting fit = fitting(text, room, utf8);
  std::string row(text.substr(0, fit.bytes));
  // Pads by cells, not bytes, so the row keeps its width when a wide character didn't fit: room
  // for 4 with 3 cells used gets one blank.
  row.append(static_cast<std::size_t>(room - fit.cells), ' ');
  if (mark != 0) row += mark;
  return row;
}

CoveredCells::CoveredCells(const Console& console, int first_row, int rows, int column, int width)
    : first_row_(first_row), rows_(rows), column_(column), width_(width) {
  const ScreenModel* shown = console.screen_model();
  if (shown == nullptr) return;
  covered_.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(width));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < width; ++c) covered_.push_back(shown->cell(first_row + r, column + c));
  }
}

const Cell& CoveredCells::cell(int row, int column) const {
  return covered_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
                  static_cast<std::size_t>(column)];
}

void CoveredCells::give_back(Console& console, int foreground, int background) const {
  const int style = console.text_style();
  console.set_cursor_visible(false);
  for (int r = 0; r < rows_; ++r) {
    // After a resize, only what is still on the screen.
    if (first_row_ + r > console.rows() || column_ + width_ - 1 > console.columns()) continue;
    console.move_cursor(first_row_ + r, column_);
    if (covered_.empty()) {
      console.set_colors(foreground, background);
      console.write_text(std::string(static_cast<std::size_t>(width_), ' '));
      continue;
    }
    // Neighbouring cells alike in colours and style go out in one write. The first cell always
    // matches itself, so end passes c and the loop moves on.
    for (int c = 0; c < width_;) {
      const Cell& first = cell(r, c);
      std::string run;
      int end = c;
      for (; end < width_; ++end) {
        const Cell& next = cell(r, end);
        if (next.foreground != first.foreground || next.background != first.background ||
            next.style != first.style) {
          break;
        }
        // The second half of a wide character whose first is outside: the
        // list's drawing blanked the whole of it.
        run += end == 0 && next.text.empty() ? std::string(" ") : next.text;
      }
      console.set_colors(first.foreground, first.background);
      console.set_text_style(first.style);
      console.write_text(run);
      c = end;
    }
  }
  console.set_text_style(style);
  console.set_colors(foreground, background);
}

}  // namespace fieldentry
