// The logical screen both consoles keep: a grid of cells, the cursor and the
// current colours, updated by the console operations.
#pragma once

#include <fieldentry/console.h>

#include <string>
#include <string_view>
#include <vector>

namespace fieldentry {

// One cell: the character shown there, as UTF-8. A character two cells wide
// stands in its first cell; the second holds an empty text.
struct Cell {
  std::string text = " ";
  int foreground = color::terminal_default;
  int background = color::terminal_default;
  int style = text_style::plain;

  friend bool operator==(const Cell&, const Cell&) = default;
};

struct CursorState {
  int row = 1;
  // 1 to columns(), or one more while the cursor stands just past the last
  // column (a field that ends there leaves it so when full).
  int column = 1;
  bool visible = true;
  int first_line = cursor_shape::underline.first_line;
  int last_line = cursor_shape::underline.last_line;
};

class ScreenModel {
 public:
  // Throws std::invalid_argument unless both are at least 1.
  explicit ScreenModel(int rows = default_rows, int columns = default_columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // A new size. Cells outside it are kept, unseen, and show again when the
  // screen grows back; cells never written are blank in the colours of the
  // last clear. The cursor is kept within the new size.
  void resize(int rows, int columns);

  void clear();
  // Positions are kept within the screen (the column may be one past the last).
  void move_cursor(int row, int column);
  void move_to_column(int column);
  void set_cursor_visible(bool visible) { cursor_.visible = visible; }
  void set_cursor_shape(int first_line, int last_line);
  // std::invalid_argument, nothing changed, unless both are
  // is_console_color.
  void set_colors(int foreground, int background);
  // std::invalid_argument for bits outside text_style::all.
  void set_text_style(int style);
  // Writes the characters that fit before the last column's end and moves
  // the cursor on, at most to one past the last column. A character that
  // cannot be shown (text.h) is written as '?'. Writing over either half of
  // a wide character blanks its other half, as terminals do. Returns the
  // number of cells written.
  int write_text(std::string_view text);
  void end_line();

  const CursorState& cursor() const { return cursor_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  int text_style() const { return style_; }
  // A cell of the screen; positions outside it are taken to its edge.
  const Cell& cell(int row, int column) const;
  // The characters of one row as UTF-8, columns() cells of them.
  std::string row_text(int row) const;
  // Whether the cell is the second half of a wide character.
  bool is_continuation(int row, int column) const { return cell(row, column).text.empty(); }

 private:
  std::size_t offset(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(stride_) +
           static_cast<std::size_t>(column - 1);
  }
  Cell& at(int row, int column) { return cells_[offset(row, column)]; }
  const Cell& at(int row, int column) const { return cells_[offset(row, column)]; }
  void grow_storage(int rows, int columns);
  void put_cell(int row, int column, std::string_view text, int width);
  bool put_plain_ascii(std::string_view text, std::size_t i);
  void blank_if_partial(int row, int column);

  int rows_;
  int columns_;
  // The storage is as large as the screen has ever been.
  int stored_rows_;
  int stride_;
  std::vector<Cell> cells_;
  Cell blank_;
  CursorState cursor_;
  int foreground_ = color::terminal_default;
  int background_ = color::terminal_default;
  int style_ = text_style::plain;
};

}  // namespace fieldentry
