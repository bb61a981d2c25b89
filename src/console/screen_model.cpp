/*
 * Keeps a grid of styled cells and a cursor, and applies console output to them. A character wider
 * than one cell puts its text in its first cell and leaves the text of the others empty; writing,
 * blanking and row_text all rely on that mark. Text goes through write_text, which tries the plain
 * ASCII path first and otherwise splits off one shown character and hands it to put_cell. The
 * stored grid may be larger than the visible one, since it grows but does not shrink.
 */
#include <fieldentry/screen_model.h>
#include <fieldentry/text.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "console/characters.h"

namespace fieldentry {
namespace {

void check_color(int color, const char* which) {
  if (!is_console_color(color)) {
    throw std::invalid_argument("the " + std::string(which) + " colour " + std::to_string(color) +
                                " is not one: 0-15, or 16 for the terminal's own");
  }
}
int clamp_scan_line(int line) { return std::clamp(line, 0, 7); }

void check_size(int rows, int columns) {
  if (rows < 1 || columns < 1) {
    throw std::invalid_argument("a screen of " + size_text(columns, rows) +
                                " (columns x rows) has no cells");
  }
}

}  // namespace

ScreenModel::ScreenModel(int rows, int columns)
    : rows_(rows), columns_(columns), stored_rows_(0), stride_(0) {
  // Checked before anything is allocated; the stored size starts at 0 x 0, so the call after it
  // always builds the grid.
  check_size(rows, columns);
  grow_storage(rows, columns);
}

// Cells beyond a smaller visible size stay stored, so narrowing the screen and widening it again
// brings their text back. New cells take blank_, the look of the last clear.
void ScreenModel::grow_storage(int rows, int columns) {
  const int new_rows = std::max(rows, stored_rows_);
  const int new_stride = std::max(columns, stride_);
  if (new_rows == stored_rows_ && new_stride == stride_) return;
  std::vector<Cell> grown(static_cast<std::size_t>(new_rows) * static_cast<std::size_t>(new_stride),
                          blank_);
  // Rows move because the stride changes: going from 3 to 5 columns, the second row is copied from
  // index 3 to index 5.
  for (std::ptrdiff_t r = 0; r < stored_rows_; ++r) {
    std::copy_n(cells_.begin() + r * stride_, stride_, grown.begin() + r * new_stride);
  }
  cells_ = std::move(grown);
  stored_rows_ = new_rows;
  stride_ = new_stride;
}

void ScreenModel::resize(int rows, int columns) {
  check_size(rows, columns);
  grow_storage(rows, columns);
  rows_ = rows;
  columns_ = columns;
  cursor_.row = std::min(cursor_.row, rows_);
  // One past the last column is a valid place, where a full row leaves the cursor: from 81 on 80
  // columns, a resize to 40 puts it at 41.
  cursor_.column = std::min(cursor_.column, columns_ + 1);
}

void ScreenModel::clear() {
  // Remembered so that cells added by a later resize match the cleared screen; the fill also
  // covers stored cells outside the visible size.
  blank_ = Cell{" ", foreground_, background_};
  std::fill(cells_.begin(), cells_.end(), blank_);
  cursor_.row = 1;
  cursor_.column = 1;
}

void ScreenModel::move_cursor(int row, int column) {
  cursor_.row = std::clamp(row, 1, rows_);
  cursor_.column = std::clamp(column, 1, columns_ + 1);
}

void ScreenModel::move_to_column(int column) {
  cursor_.column = std::clamp(column, 1, columns_ + 1);
}

void ScreenModel::set_cursor_shape(int first_line, int last_line) {
  cursor_.first_line = clamp_scan_line(first_line);
  cursor_.last_line = clamp_scan_line(last_line);
}

void ScreenModel::set_colors(int foreground, int background) {
  // Both colours are checked before either is set, so a refused call leaves the pair as it was.
  check_color(foreground, "foreground");
  check_color(background, "background");
  foreground_ = foreground;
  background_ = background;
}

void ScreenModel::set_text_style(int style) {
  if ((style & ~text_style::all) != 0) {
    throw std::invalid_argument("the text style " + std::to_string(style) +
                                " is not one: underline 1, reverse 2, or both");
  }
  style_ = style;
}

// A character wider than one cell that is about to be overwritten in part
// is blanked whole, so that no cell is left holding a piece of one.
void ScreenModel::blank_if_partial(int row, int column) {
  if (column < 1 || column > columns_) return;
  // From any cell of a wide character, walk left to the cell with its text and right over the
  // empty ones. For one in columns 4-5, starting at 5 gives first 4 and last 5, and both become
  // spaces in their old colours.
  int first = column;
  while (first > 1 && at(row, first).text.empty()) --first;
  int last = column;
  while (last < columns_ && at(row, last + 1).text.empty()) ++last;
  if (first == last) return;
  for (int c = first; c <= last; ++c) at(row, c).text = " ";
}

void ScreenModel::put_cell(int row, int column, std::string_view text, int width) {
  // Both ends are checked because the new character can cut two old ones: two cells written at
  // column 4 over characters in 3-4 and 5-6 blank columns 3 to 6 first. The caller has made sure
  // that the width fits the row.
  blank_if_partial(row, column);
  if (width > 1) blank_if_partial(row, column + width - 1);
  Cell& first = at(row, column);
  first.text.assign(text);
  first.foreground = foreground_;
  first.background = background_;
  first.style = style_;
  for (int c = column + 1; c < column + width; ++c) {
    Cell& rest = at(row, c);
    rest.text.clear();
    rest.foreground = foreground_;
    rest.background = background_;
    rest.style = style_;
  }
}

// Printable ASCII that nothing joins (the next byte is ASCII too) over a
// one-cell character: the common case, written without segmenting.
bool ScreenModel::put_plain_ascii(std::string_view text, std::size_t i) {
  if (!is_printable_ascii(static_cast<unsigned char>(text[i]))) return false;
  // A following non-ASCII byte may be a combining mark that belongs to this letter, so the full
  // segmentation decides.
  if (i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80) return false;
  const int row = cursor_.row;
  const int column = cursor_.column;
  Cell& cell = at(row, column);
  // Part of a wide character is left to put_cell, which blanks the rest of it.
  if (cell.text.empty() || (column < columns_ && at(row, column + 1).text.empty())) return false;
  if (cell.text.size() == 1) {
    cell.text[0] = text[i];
  } else {
    cell.text.assign(1, text[i]);
  }
  cell.foreground = foreground_;
  cell.background = background_;
  cell.style = style_;
  return true;
}

int ScreenModel::write_text(std::string_view text) {
  const int start = cursor_.column;
  for (std::size_t i = 0; i < text.size();) {
    if (cursor_.column > columns_) break;
    if (put_plain_ascii(text, i)) {
      ++cursor_.column;
      ++i;
      continue;
    }
    const ShownCharacter character = shown_character(text, i);
    // A wide character is not split at the edge: with 80 columns and the cursor at 80, two cells
    // would end at 81, so writing stops there and the remaining text is dropped.
    if (cursor_.column + character.cells - 1 > columns_) break;
    put_cell(cursor_.row, cursor_.column, character.shown, character.cells);
    cursor_.column += character.cells;
    i += character.size;
  }
  return cursor_.column - start;
}

void ScreenModel::end_line() {
  // On the last row the cursor stays in that row and nothing scrolls.
  cursor_.row = std::min(cursor_.row + 1, rows_);
  cursor_.column = 1;
}

const Cell& ScreenModel::cell(int row, int column) const {
  // A place outside the screen reads the nearest edge cell instead of failing.
  return at(std::clamp(row, 1, rows_), std::clamp(column, 1, columns_));
}

std::string ScreenModel::row_text(int row) const {
  std::string text;
  text.reserve(static_cast<std::size_t>(columns_));
  // The empty cells of a wide character add nothing, so the string can hold fewer characters than
  // the row has columns.
  for (int column = 1; column <= columns_; ++column) text += cell(row, column).text;
  return text;
}

}  // namespace fieldentry
