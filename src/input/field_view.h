// How a field shows its text. Which characters stand in its cells: all of
// them from the first cell, or, in a field whose text may be wider than it,
// a part that holds the cursor, with a marker cell at an end where text is
// hidden ('<' in the first cell, '>' in the last). A mask shows one mask
// character per character, or nothing at all; a placeholder shows dimmed
// while the text is empty. The painter brings the console's cells in line
// with that, writing only cells that change. Selected characters show in
// reverse video (mask characters too). FieldView puts these together
// for one field: whatever an edit changed, it finds the cells to write and
// writes them one way.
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
// placeholder, reversed where selected.
class FieldCells {
 public:
  void clear() {
    text_.clear();
    cells_.clear();
  }
  void add(std::string_view text, bool dim = false, bool reverse = false) {
    cells_.push_back({static_cast<std::uint32_t>(text_.size()),
                      static_cast<std::uint32_t>(text.size()), dim, reverse});
    text_.append(text);
  }
  int size() const { return static_cast<int>(cells_.size()); }
  std::string_view text(int i) const {
    const Cell& cell = cells_[static_cast<std::size_t>(i)];
    return {text_.data() + cell.start, cell.size};
  }
  bool dim(int i) const { return cells_[static_cast<std::size_t>(i)].dim; }
  bool reverse(int i) const { return cells_[static_cast<std::size_t>(i)].reverse; }
  bool same(int i, const FieldCells& other) const {
    return dim(i) == other.dim(i) && reverse(i) == other.reverse(i) && text(i) == other.text(i);
  }
  // The characters of cells [from, to), as one text.
  std::string_view text_of(int from, int to) const;

 private:
  struct Cell {
    std::uint32_t start;
    std::uint32_t size;
    bool dim;
    bool reverse;
  };
  std::string text_;
  std::vector<Cell> cells_;
};

struct ViewLook {
  int width = 1;
  // The text may be wider than the field: it scrolls, and the cursor stands
  // in the field; otherwise the text fits and the cursor may stand just
  // past the last cell.
  bool scrolls = false;
  // Marker cells where text is hidden: scrolling fields of four cells or more.
  bool markers = false;
  // A scrolling field that is shown, never entered: its text from the first
  // character whatever the cursor, so a '>' alone says what is hidden.
  bool from_start = false;
  MaskKind mask = MaskKind::none;
  std::string mask_text;
  // The placeholder's cells from the first, as many as fit.
  FieldCells placeholder;
  // What is dimmed is in this foreground.
  int dim_foreground = color::dark_gray;

  // The widest character a scrolling field can show whatever is hidden.
  int widest_shown() const { return markers ? width - 2 : width; }

  // The cells a character of `cells` cells takes as the field shows it: its
  // own, one under a mask, none hidden; and `count` characters of `cells`
  // cells in all. The one place that says what a mask shows.
  int shown_cells(int cells) const { return shown_cells(1, cells); }
  int shown_cells(int count, int cells) const {
    switch (mask) {
      case MaskKind::character:
        return count;
      case MaskKind::hidden:
        return 0;
      case MaskKind::none:
        break;
    }
    return cells;
  }
  // A field that does not scroll and shows its text as it is has its text
  // in its cells from the first on, blanks after it: the cells follow from
  // the text alone.
  bool shows_text_as_is() const { return !scrolls && mask == MaskKind::none; }
};

// Cells character i takes in the field.
inline int shown_cells(const GraphemeLine& line, int i, const ViewLook& look) {
  return look.shown_cells(line.cells(i));
}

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

void lay_out(const GraphemeLine& line, const ViewLook& look, int first, FieldLayout& layout);
bool shows_cursor(const FieldLayout& layout, const ViewLook& look, int cursor, int size);
// The first character to show so that the cursor is in sight, as close to
// `previous` as can be, but with no cell left empty at the end while text
// is hidden at the start. Leaves `layout` laid out from it.
int first_shown(const GraphemeLine& line, const ViewLook& look, int cursor, int previous,
                FieldLayout& layout);
// The cell the cursor stands on, from the field's first.
int cursor_cell(const FieldLayout& layout, const ViewLook& look, int cursor);
// Characters [from, to) of the text; empty when from >= to.
struct TextRange {
  int from = 0;
  int to = 0;
  bool empty() const { return from >= to; }
  bool holds(int i) const { return i >= from && i < to; }
};

void fill_cells(const GraphemeLine& line, const ViewLook& look, const FieldLayout& layout,
                FieldCells& cells, TextRange selected = {});

// Text written in one piece, dimmed (the placeholder, in dark grey) or not,
// reversed (selected) or not.
struct FieldPiece {
  std::string_view text;
  bool dim = false;
  bool reverse = false;
};
// Cells [from, to) of `cells` as pieces, one for each run alike.
void add_pieces(const FieldCells& cells, int from, int to, std::vector<FieldPiece>& pieces);

// The one way dimmed text is drawn (the placeholder, a choice's untyped
// rest, a suggestion): in the dim foreground on the field's background,
// and where that is the field's own foreground (a screen without colours,
// NO_COLOR) with the underline switched, so that it is told apart from
// typed text either way. The field's colours and style after it.
void write_dimmed(Console& console, std::string_view text, int dim_foreground, int foreground,
                  int background);

// Cells [from, to) of a field; empty when from >= to.
struct CellRange {
  int from = 0;
  int to = 0;
  bool empty() const { return from >= to; }
};

// Writes a field's cells through the console and keeps what it wrote.
class FieldPainter {
 public:
  FieldPainter(Console& console, int row, int column, int width, int foreground, int background,
               int dim_foreground = color::dark_gray);

  // Every cell, as the field is first drawn or drawn again after a resize:
  // the cells up to text_end in one write, then the rest, with the cursor
  // hidden, and the cursor to its cell (always, when move_always).
  void draw_all(const FieldCells& cells, int text_end, int cursor_cell, bool move_always);
  // The cells that differ from those shown, widened to take in the cells
  // `must` (an edit's, written even where they look the same; none when
  // must.from is below 0) and whole wide characters, those shown and those
  // to show.
  CellRange changed_cells(const FieldCells& cells, CellRange must) const;
  // Writes `pieces` over cells [range.from, range.to), then puts the cursor
  // on its cell: hidden for the write unless it stands where the write
  // starts and ends where the cursor belongs.
  void paint(const std::vector<FieldPiece>& pieces, CellRange range, int cursor_cell);
  // The field's cells are now these, for changed_cells to compare with.
  void now_shows(const FieldCells& cells) { shown_ = cells; }
  // The cursor to its cell, the cells as they are.
  void place_cursor(int cursor_cell);

 private:
  void write(const std::vector<FieldPiece>& pieces);

  Console& console_;
  int row_;
  int column_;
  int width_;
  int foreground_;
  int background_;
  int dim_foreground_;
  FieldCells shown_;
};

// What an edit did, for drawing it: from the first character it changed
// or moved (-1: none, the cursor moved), whether what follows moved
// (shifted), and how many characters there were before it.
struct FieldChange {
  int first = -1;
  bool shifted = false;
  int size_before = 0;
};

// One field as drawn: which part of the text shows, its cells, and the
// painter that brings the console in line with them.
class FieldView {
 public:
  FieldView(Console& console, int row, int column, const ViewLook& look, int foreground,
            int background);

  const ViewLook& look() const { return look_; }
  // Every cell, the view following the cursor (the cursor moved always
  // when move_always).
  void draw_all(const GraphemeLine& line, int cursor, bool move_always);
  // After an edit or a move: the cells it changed, written, and the cursor
  // to its cell; nothing but the view's own bookkeeping while the field
  // does not fit the screen.
  void show(const GraphemeLine& line, int cursor, const FieldChange& change, bool fits);
  // The text starts again from its first character.
  void restart() { view_first_ = 0; }
  // The cell after the text shown; the cells from it on are blank.
  int text_end() const { return text_end_; }
  // The characters shown selected from the next show() or draw_all() on.
  void select(TextRange selected) { selected_ = selected; }
  TextRange selected() const { return selected_; }
  // The cell the cursor stands on, from the field's first.
  int cursor_cell(const GraphemeLine& line, int cursor) const;
  // Where the cursor can be put before the view has followed it: its cell
  // where the cells follow from the text, else the first.
  int cell_known_before_view(const GraphemeLine& line, int cursor) const {
    return look_.shows_text_as_is() ? cursor_cell(line, cursor) : 0;
  }

 private:
  // The cells an edit changed, with what to write there in pieces_: for a
  // field whose cells follow from its text, worked out from the change;
  // otherwise by comparing every cell with those shown.
  CellRange changed_as_is(const GraphemeLine& line, const FieldChange& change);
  CellRange changed_in_view(const GraphemeLine& line, int cursor, const FieldChange& change);
  // Whether show() goes by the cells: always where they do not follow from
  // the text, and while a selection is shown or goes. The cells compared
  // with are then made those shown as the first one comes.
  bool by_cells(const GraphemeLine& line);

  ViewLook look_;
  FieldPainter painter_;
  int view_first_ = 0;
  int text_end_ = 0;  // the cell after the text shown
  FieldLayout layout_;
  // The field's cells, where they are compared with those shown.
  FieldCells cells_;
  TextRange selected_;
  bool reverse_shown_ = false;  // cells are shown reversed
  // What show() writes: pieces of cells_, or the characters an edit
  // changed and the blanks after them in one write (in run_ when there are
  // both; blanks_ holds blanks enough for any).
  std::vector<FieldPiece> pieces_;
  std::string run_;
  std::string blanks_;
};

}  // namespace fieldentry
