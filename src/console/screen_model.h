// The logical screen both consoles keep: an 80 x 25 grid of cells, the
// cursor and the current colours, updated by the console operations.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/console.h"

namespace console {

struct Cell {
  char ch = ' ';
  int foreground = color::light_gray;
  int background = color::black;

  friend bool operator==(const Cell&, const Cell&) = default;
};

struct CursorState {
  int row = 1;
  // 1-80, or 81 while the cursor stands just past the last column (a field
  // that ends in column 80 leaves it there when full).
  int column = 1;
  bool visible = true;
  int first_line = 6;
  int last_line = 7;
};

class ScreenModel {
 public:
  void clear();
  void move_cursor(int row, int column);
  void move_to_column(int column);
  void set_cursor_visible(bool visible) { cursor_.visible = visible; }
  void set_cursor_shape(int first_line, int last_line);
  void set_colors(int foreground, int background);
  // Writes what fits before column 81 and moves the cursor on, at most to
  // column 81. Returns the number of cells written.
  int write_text(std::string_view text);
  void end_line();

  const CursorState& cursor() const { return cursor_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  const Cell& cell(int row, int column) const;
  // The characters of one row, all 80 of them.
  std::string row_text(int row) const;

 private:
  std::array<std::array<Cell, screen_columns>, screen_rows> cells_{};
  CursorState cursor_;
  int foreground_ = color::light_gray;
  int background_ = color::black;
};

}  // namespace console
