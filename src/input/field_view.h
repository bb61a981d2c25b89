// How a field shows its text. Which characters stand in its cells: all of
// them from the first cell, or, in a field whose text may be wider than it,
// a part that holds the cursor, with a marker cell at an end where text is
// hidden ('<' in the first cell, '>' in the last). A mask shows one mask
// character per character, or nothing at all; a placeholder shows dimmed
// while the text is empty. The painter brings the console's cells in line
// with that, writing only cells that change.
#pragma once

#include <fieldentry/console.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/grapheme_line.h"

namespace fieldentry {

enum class MaskKind { none, character, hidden };

inline constexpr char left_marker = '<';
inline constexpr char right_marker = '>';

// The cells of a field as drawn, in order, in one string: each holds a
// character (nothing in the second cell of a wide one), dimmed for the
// placeholder.
class FieldCells {
 public:
  void clear() {
    text_.clear();
    cells_.clear();
  }
  void add(std::string_view text, bool dim = false) {
    cells_.push_back(
        {static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(text.size()), dim});
    text_.append(text);
  }
  int size() const { return static_cast<int>(cells_.size()); }
  std::string_view text(int i) const {
    const Cell& cell = cells_[static_cast<std::size_t>(i)];
    return {text_.data() + cell.start, cell.size};
  }
  bool dim(int i) const { return cells_[static_cast<std::size_t>(i)].dim; }
  bool same(int i, const FieldCells& other) const {
    return dim(i) == other.dim(i) && text(i) == other.text(i);
  }
  // The characters of cells [from, to), as one text.
  std::string_view text_of(int from, int to) const;

 private:
  struct Cell {
    std::uint32_t start;
    std::uint32_t size;
    bool dim;
  };
  std::string text_;
  std::vector<Cell> cells_;
};

struct FieldLook {
  int width = 1;
  // The text may be wider than the field: it scrolls, and the cursor stands
  // in the field; otherwise the text fits and the cursor may stand just
  // past the last cell.
  bool scrolls = false;
  // Marker cells where text is hidden: scrolling fields of four cells or more.
  bool markers = false;
  MaskKind mask = MaskKind::none;
  std::string mask_text;
  // The placeholder's cells from the first, as many as fit.
  FieldCells placeholder;

  // The widest character a scrolling field can show whatever is hidden.
  int widest_shown() const { return markers ? width - 2 : width; }
};

// Cells character i takes in the field: its own, one under a mask, none hidden.
int shown_cells(const GraphemeLine& line, int i, const FieldLook& look);

// The characters shown, from `first`, and their cells.
struct FieldLayout {
  int first = 0;
  int last = 0;  // one past the last one shown
  bool left_marker = false;
  bool right_marker = false;
  // offsets[k] is the cell of character first + k; the last entry is the
  // cell after the text shown.
  std::vector<int> offsets = {0};

  int offset_of(int i) const { return offsets[static_cast<std::size_t>(i - first)]; }
  int text_end() const { return offsets.back(); }
};

void lay_out(const GraphemeLine& line, const FieldLook& look, int first, FieldLayout& layout);
bool shows_cursor(const FieldLayout& layout, const FieldLook& look, int cursor, int size);
// The first character to show so that the cursor is in sight, as close to
// `previous` as can be, but with no cell left empty at the end while text
// is hidden at the start. Leaves `layout` laid out from it.
int first_shown(const GraphemeLine& line, const FieldLook& look, int cursor, int previous,
                FieldLayout& layout);
// The cell the cursor stands on, from the field's first.
int cursor_cell(const FieldLayout& layout, const FieldLook& look, int cursor);
void fill_cells(const GraphemeLine& line, const FieldLook& look, const FieldLayout& layout,
                FieldCells& cells);

// Writes a field's cells through the console and keeps what it wrote.
class FieldPainter {
 public:
  FieldPainter(Console& console, int row, int column, int width, int foreground, int background);

  // Every cell, as the field is first drawn or drawn again after a resize:
  // the cells up to text_end in one write, then the rest, with the cursor
  // hidden, and the cursor to its cell (always, when move_always).
  void draw_all(const FieldCells& cells, int text_end, int cursor_cell, bool move_always);
  // Writes the cells that differ from those shown, and at least the cells
  // from must_from to must_to (an edit's, written even where they look the
  // same), then puts the cursor on its cell. The cursor is hidden for the
  // write unless it stands where the write starts and ends where the cursor
  // belongs.
  void update(const FieldCells& cells, int must_from, int must_to, int cursor_cell);
  // The cursor to its cell, the cells as they are.
  void place_cursor(int cursor_cell);
  // Lets `write` write cells [from, to) at the cursor, then puts the cursor
  // on its cell: hidden for the write unless it stands where the write
  // starts and ends where the cursor belongs.
  template <typename Write>
  void rewrite(int from, int to, int cursor_cell, Write write);
  // Cells [from, to), the dimmed ones in dark grey.
  void write_cells(const FieldCells& cells, int from, int to);

 private:
  Console& console_;
  int row_;
  int column_;
  int width_;
  int foreground_;
  int background_;
  FieldCells shown_;
};

template <typename Write>
void FieldPainter::rewrite(int from, int to, int cursor_cell, Write write) {
  const int start = column_ + from;
  const int final_column = column_ + cursor_cell;
  const bool move_first = console_.cursor_column() != start;
  const bool move_after = column_ + to != final_column;
  const bool hide = move_first || move_after;
  if (move_first) console_.move_to_column(start);
  if (hide) console_.set_cursor_visible(false);
  write();
  if (move_after) console_.move_to_column(final_column);
  if (hide) console_.set_cursor_visible(true);
}

}  // namespace fieldentry
