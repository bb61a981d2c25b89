#include "console/screen_model.h"

#include <algorithm>

namespace console {
namespace {

int clamp_row(int row) { return std::clamp(row, 1, screen_rows); }
int clamp_column(int column) { return std::clamp(column, 1, screen_columns + 1); }
int clamp_color(int color) { return std::clamp(color, 0, 15); }
int clamp_scan_line(int line) { return std::clamp(line, 0, 7); }

}  // namespace

void ScreenModel::clear() {
  for (auto& row : cells_) row.fill(Cell{' ', foreground_, background_});
  cursor_.row = 1;
  cursor_.column = 1;
}

void ScreenModel::move_cursor(int row, int column) {
  cursor_.row = clamp_row(row);
  cursor_.column = clamp_column(column);
}

void ScreenModel::move_to_column(int column) { cursor_.column = clamp_column(column); }

void ScreenModel::set_cursor_shape(int first_line, int last_line) {
  cursor_.first_line = clamp_scan_line(first_line);
  cursor_.last_line = clamp_scan_line(last_line);
}

void ScreenModel::set_colors(int foreground, int background) {
  foreground_ = clamp_color(foreground);
  background_ = clamp_color(background);
}

int ScreenModel::write_text(std::string_view text) {
  int room = screen_columns + 1 - cursor_.column;
  int count = std::min(static_cast<int>(text.size()), room);
  auto& row = cells_[cursor_.row - 1];
  for (int i = 0; i < count; ++i) {
    row[cursor_.column - 1 + i] = Cell{text[i], foreground_, background_};
  }
  cursor_.column += count;
  return count;
}

void ScreenModel::end_line() {
  cursor_.row = clamp_row(cursor_.row + 1);
  cursor_.column = 1;
}

const Cell& ScreenModel::cell(int row, int column) const {
  return cells_[clamp_row(row) - 1][std::clamp(column, 1, screen_columns) - 1];
}

std::string ScreenModel::row_text(int row) const {
  std::string text;
  for (const Cell& c : cells_[clamp_row(row) - 1]) text += c.ch;
  return text;
}

}  // namespace console
