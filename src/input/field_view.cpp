/*
 * Turns a line of text and a cursor position into the cells of a one-row field, then writes what
 * has to change. first_shown settles where the visible text starts and leaves the matching layout,
 * fill_cells makes cells of that layout, and the painter compares them with the cells it last
 * showed. A text shown as it is takes a shorter way, its pieces worked out from the edit alone,
 * until a selection needs cells. The scroll start, the end of the text and the cells shown carry
 * over from call to call, so each show builds on the draw_all or show before it.
 */
#include "input/field_view.h"

#include <algorithm>

namespace fieldentry {

// Afterwards offsets holds the cell where the first shown character starts, then the cell after
// each shown character, so it has one entry more than there are characters shown; `last` is one
// past the last of them. A hidden text keeps the single offset 0.
void lay_out(const GraphemeLine& line, const ViewLook& look, int first, FieldLayout& layout) {
  layout.offsets.assign(1, 0);
  layout.left_marker = false;
  layout.right_marker = false;
  if (look.mask == MaskKind::hidden) {
    layout.first = 0;
    layout.last = 0;
    return;
  }
  const int size = line.size();
  layout.first = first;
  layout.left_marker = look.markers && first > 0;
  int x = layout.left_marker ? 1 : 0;
  layout.offsets[0] = x;
  // The last cell is a marker when the rest of the text does not fit.
  int rest = 0;
  // Counting stops as soon as the text is known to overflow, so a long text is not measured to its
  // end.
  for (int i = first; i < size && x + rest <= look.width; ++i) rest += shown_cells(line, i, look);
  layout.right_marker = look.markers && x + rest > look.width;
  // With markers, width 10 and 12 one-cell characters from 0, the count passes 10, so the limit is
  // 9 and `last` is 9. From 3, the left marker and 9 characters take exactly 10 cells, and no
  // right marker is needed.
  const int limit = layout.right_marker ? look.width - 1 : look.width;
  int i = first;
  for (; i < size; ++i) {
    const int cells = shown_cells(line, i, look);
    // A wide character that would cross the limit is left out whole; fill_cells blanks the cell it
    // leaves over.
    if (x + cells > limit) break;
    x += cells;
    layout.offsets.push_back(x);
  }
  layout.last = i;
}

bool shows_cursor(const FieldLayout& layout, const ViewLook& look, int cursor, int size) {
  if (look.mask == MaskKind::hidden) return true;
  if (cursor < layout.first || cursor > layout.last) return false;
  // From here the cursor stands at `last`, which is either the end of the text or a character that
  // did not fit. A scrolling text must leave the cursor a cell of its own inside the width.
  if (cursor < layout.last) return true;
  // Just past the end of the text: in the field, or just past it where the
  // text cannot scroll.
  return layout.last == size && layout.text_end() <= (look.scrolls ? look.width - 1 : look.width);
}

// On return the layout is the one for the returned start, whichever way was taken; callers use it
// without laying out again.
int first_shown(const GraphemeLine& line, const ViewLook& look, int cursor, int previous,
                FieldLayout& layout) {
  if (!look.scrolls || look.from_start || look.mask == MaskKind::hidden) {
    lay_out(line, look, 0, layout);
    return 0;
  }
  const int size = line.size();
  // A cursor left of the view pulls the start back to itself. This also keeps a start from before
  // a deletion from lying past the cursor.
  int first = std::min(previous, cursor);
  lay_out(line, look, first, layout);
  if (!shows_cursor(layout, look, cursor, size)) {
    // The further right the text starts, the further left the cursor stands.
    int low = first + 1;
    // The cursor's own position is the last resort and is not tested. With width 10, no markers,
    // 12 one-cell characters, the cursor at 12 and a start of 0, the search tries 6, 3 and 2 and
    // settles on 3: 9 characters and a cell for the cursor.
    int high = cursor;
    while (low < high) {
      const int middle = low + (high - low) / 2;
      lay_out(line, look, middle, layout);
      if (shows_cursor(layout, look, cursor, size)) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    first = high;
    lay_out(line, look, first, layout);
  }
  // Text hidden at the start comes back into cells left empty at the end.
  while (first > 0) {
    lay_out(line, look, first - 1, layout);
    // The start moves back only while the end of the text stays in view with the cursor. If those
    // 12 characters shrink to 8 with the cursor at the end, the start goes from 3 back to 0.
    if (layout.last == size && shows_cursor(layout, look, cursor, size)) {
      --first;
      continue;
    }
    lay_out(line, look, first, layout);
    break;
  }
  return first;
}

int cursor_cell(const FieldLayout& layout, const ViewLook& look, int cursor) {
  if (look.mask == MaskKind::hidden) return 0;
  // The clamp keeps the lookup inside offsets: a cursor outside the view gets the nearest edge.
  return layout.offset_of(std::clamp(cursor, layout.first, layout.last));
}

// The cells' texts lie one after another in text_, so a run of cells is a single view into it,
// good only until text_ changes.
std::string_view FieldCells::text_of(int from, int to) const {
  if (from >= to) return {};
  const std::size_t start = cells_[static_cast<std::size_t>(from)].start;
  const Cell& last = cells_[static_cast<std::size_t>(to - 1)];
  return std::string_view(text_).substr(start, last.start + last.size - start);
}

void fill_cells(const GraphemeLine& line, const ViewLook& look, const FieldLayout& layout,
                FieldCells& cells, TextRange selected) {
  cells.clear();
  int x = 0;
  if (line.size() == 0) {
    for (; x < look.placeholder.size(); ++x) cells.add(look.placeholder.text(x), true);
  } else if (look.mask != MaskKind::hidden) {
    if (layout.left_marker) {
      cells.add(std::string_view(&left_marker, 1));
      ++x;
    }
    for (int i = layout.first; i < layout.last; ++i) {
      const bool reverse = selected.holds(i);
      cells.add(
          look.mask == MaskKind::character ? std::string_view(look.mask_text) : line.character(i),
          false, reverse);
      const int cells_of_character = shown_cells(line, i, look);
      // A wide character's text goes in its first cell and its other cells stay empty.
      // changed_cells tells by those empty cells where a character must not be split.
      for (int k = 1; k < cells_of_character; ++k) cells.add({}, false, reverse);
      x += cells_of_character;
    }
  }
  const int blanks_end = layout.right_marker ? look.width - 1 : look.width;
  for (; x < blanks_end; ++x) cells.add(" ");
  if (layout.right_marker) cells.add(std::string_view(&right_marker, 1));
}

FieldPainter::FieldPainter(Console& console, int row, int column, int width, int foreground,
                           int background, int dim_foreground)
    : console_(console),
      row_(row),
      column_(column),
      width_(width),
      foreground_(foreground),
      background_(background),
      dim_foreground_(dim_foreground),
      shown_() {}

// Writes every cell, whatever was shown before, and keeps the cells as what later changes are
// compared with.
void FieldPainter::draw_all(const FieldCells& cells, int text_end, int cursor_cell,
                            bool move_always) {
  console_.move_cursor(row_, column_);
  console_.set_cursor_visible(false);
  std::vector<FieldPiece> pieces;
  add_pieces(cells, 0, text_end, pieces);
  write(pieces);
  pieces.clear();
  add_pieces(cells, text_end, width_, pieces);
  write(pieces);
  console_.move_cursor(row_, column_);
  console_.set_cursor_visible(true);
  if (move_always || cursor_cell != 0) console_.move_to_column(column_ + cursor_cell);
  shown_ = cells;
}

// Gives one range over all differing cells and `must`, including unchanged cells between: if 2 and
// 7 differ, the range is 2 to 8, its end excluded. A negative must.from asks for nothing more.
CellRange FieldPainter::changed_cells(const FieldCells& cells, CellRange must) const {
  int from = width_;
  int to = 0;
  for (int i = 0; i < width_; ++i) {
    if (cells.same(i, shown_)) continue;
    from = std::min(from, i);
    to = i + 1;
  }
  if (must.from >= 0 && !must.empty()) {
    from = std::min(from, must.from);
    to = std::max(to, std::min(must.to, width_));
  }
  if (from >= to) return {};
  // Both old and new cells count, since half of a wide character can be neither written nor
  // overwritten alone. If only cell 5 differs and it was the second half of a character at 4, the
  // range starts at 4.
  const auto continues = [&](int i) { return cells.text(i).empty() || shown_.text(i).empty(); };
  while (from > 0 && continues(from)) --from;
  while (to < width_ && continues(to)) ++to;
  return {from, to};
}

// The pieces must fill the range exactly, because the cursor is taken to stand at its end after
// the write. Typing at the end of the text then needs no move and no hiding: in a field at column
// 5, range 3 to 4 starts at column 8 and ends at 9, where the cursor belongs.
void FieldPainter::paint(const std::vector<FieldPiece>& pieces, CellRange range, int cursor_cell) {
  const int start = column_ + range.from;
  const int final_column = column_ + cursor_cell;
  const bool move_first = console_.cursor_column() != start;
  const bool move_after = column_ + range.to != final_column;
  const bool hide = move_first || move_after;
  if (move_first) console_.move_to_column(start);
  if (hide) console_.set_cursor_visible(false);
  write(pieces);
  if (move_after) console_.move_to_column(final_column);
  if (hide) console_.set_cursor_visible(true);
}

void FieldPainter::place_cursor(int cursor_cell) {
  if (console_.cursor_column() != column_ + cursor_cell) {
    console_.move_to_column(column_ + cursor_cell);
  }
}

// Where both colours are the same, the underline is flipped to tell the text apart. The field's
// colours and style are put back, so the caller can go on writing.
void write_dimmed(Console& console, std::string_view text, int dim_foreground, int foreground,
                  int background) {
  const bool underline_switched = dim_foreground == foreground;
  const int style = console.text_style();
  if (underline_switched) console.set_text_style(style ^ text_style::underline);
  console.set_colors(dim_foreground, background);
  console.write_text(text);
  console.set_colors(foreground, background);
  if (underline_switched) console.set_text_style(style);
}

void FieldPainter::write(const std::vector<FieldPiece>& pieces) {
  for (const FieldPiece& piece : pieces) {
    if (piece.dim) {
      write_dimmed(console_, piece.text, dim_foreground_, foreground_, background_);
      continue;
    }
    // Flipped rather than set, so a selection shows in a field drawn reversed.
    const int style = console_.text_style();
    if (piece.reverse) console_.set_text_style(style ^ text_style::reverse);
    console_.write_text(piece.text);
    if (piece.reverse) console_.set_text_style(style);
  }
}

// Adds to the pieces already there, one for each run of cells of equal look: 10 cells with 3 to 5
// selected give three pieces.
void add_pieces(const FieldCells& cells, int from, int to, std::vector<FieldPiece>& pieces) {
  for (int i = from; i < to;) {
    const bool dim = cells.dim(i);
    const bool reverse = cells.reverse(i);
    const int run_start = i;
    while (i < to && cells.dim(i) == dim && cells.reverse(i) == reverse) ++i;
    pieces.push_back({cells.text_of(run_start, i), dim, reverse});
  }
}

FieldView::FieldView(Console& console, int row, int column, const ViewLook& look, int foreground,
                     int background)
    : look_(look),
      painter_(console, row, column, look.width, foreground, background, look.dim_foreground) {}

void FieldView::draw_all(const GraphemeLine& line, int cursor, bool move_always) {
  view_first_ = first_shown(line, look_, cursor, view_first_, layout_);
  fill_cells(line, look_, layout_, cells_, selected_);
  painter_.draw_all(cells_, layout_.text_end(), cursor_cell(line, cursor), move_always);
  text_end_ = layout_.text_end();
  reverse_shown_ = !selected_.empty();
}

// The short way does not keep layout_ up to date, so there the cursor's cell is measured from the
// line itself.
int FieldView::cursor_cell(const GraphemeLine& line, int cursor) const {
  if (look_.shows_text_as_is()) return line.cells_before(cursor);
  return fieldentry::cursor_cell(layout_, look_, cursor);
}

// A text shown as it is goes by cells while something is selected, and once more after that, to
// take the reversed cells off the screen.
bool FieldView::by_cells(const GraphemeLine& line) {
  if (!look_.shows_text_as_is()) return true;
  if (selected_.empty() && !reverse_shown_) return false;
  if (!reverse_shown_) {
    // A selection starts with the cursor's move alone: the text is as the
    // painter last left it.
    lay_out(line, look_, 0, layout_);
    // Filled without the selection on purpose: the comparison that follows must find the selected
    // cells different.
    fill_cells(line, look_, layout_, cells_);
    painter_.now_shows(cells_);
  }
  return true;
}

void FieldView::show(const GraphemeLine& line, int cursor, const FieldChange& change, bool fits) {
  const bool cells = by_cells(line);
  const CellRange changed =
      cells ? changed_in_view(line, cursor, change) : changed_as_is(line, change);
  // Set only now, because changed_in_view still needs to know whether a selection was on the
  // screen before.
  if (cells) reverse_shown_ = !selected_.empty();
  if (!fits) return;
  const int cursor_at = cursor_cell(line, cursor);
  // Must follow the comparison, which needs the old cells. When the field does not fit, neither
  // this nor any writing happens.
  if (cells) painter_.now_shows(cells_);
  if (changed.empty()) return painter_.place_cursor(cursor_at);
  painter_.paint(pieces_, changed, cursor_at);
}

// From the first character the edit changed: to the end of the text, old
// or new, when what follows moved, or that character's cells; all the
// placeholder's when it comes or goes.
CellRange FieldView::changed_as_is(const GraphemeLine& line, const FieldChange& change) {
  if (change.first < 0) return {};
  const int size = line.size();
  const int text_end = line.total_cells();
  const int placeholder = look_.placeholder.size();
  int first = change.first;
  int from = line.cells_before(first);
  // Deleting the third of 6 one-cell characters gives cells 2 to 6: the 3 that moved and a blank
  // over the old last one.
  int to = change.shifted ? std::max(text_end_, text_end)
                          : from + (first < size ? line.cells(first) : 0);
  // The first character typed over a placeholder of 8 cells is written with 7 blanks, which clear
  // the rest of it.
  if (placeholder > 0 && (change.size_before == 0) != (size == 0)) {
    first = 0;
    from = 0;
    to = std::max(to, placeholder);
  }
  text_end_ = text_end;
  if (from >= to) return {};
  pieces_.clear();
  std::string_view characters;
  int blanks_from = from;
  if (size == 0 && placeholder > 0) {
    blanks_from = std::min(placeholder, to);
    add_pieces(look_.placeholder, 0, blanks_from, pieces_);
  } else {
    characters = line.characters(first, line.end_within(first, to - from));
    blanks_from = std::max(from, std::min(to, text_end));
  }
  // The characters and the blanks after them go in one write.
  const auto blanks = static_cast<std::size_t>(to - blanks_from);
  if (blanks == 0) {
    pieces_.push_back({characters, false});
  } else if (characters.empty()) {
    if (blanks_.size() < blanks) blanks_.assign(blanks, ' ');
    pieces_.push_back({std::string_view(blanks_).substr(0, blanks), false});
  } else {
    run_.assign(characters).append(blanks, ' ');
    pieces_.push_back({run_, false});
  }
  return {from, to};
}

// The cells that differ from those shown, and when the view stayed, all
// from the first character the edit changed: to the end of the text, old
// or new, when what follows moved, or that character's cells.
CellRange FieldView::changed_in_view(const GraphemeLine& line, int cursor,
                                     const FieldChange& change) {
  const int previous_first = view_first_;
  const int previous_end = text_end_;
  view_first_ = first_shown(line, look_, cursor, view_first_, layout_);
  // The cursor moved within what shows: the cells are as they were, but
  // for a selection.
  if (change.first < 0 && view_first_ == previous_first && selected_.empty() && !reverse_shown_) {
    return {};
  }
  fill_cells(line, look_, layout_, cells_, selected_);
  text_end_ = layout_.text_end();
  CellRange must{-1, -1};
  // The edited cells are written even if they look the same: "a" typed at 1 in "aaa" changes only
  // cell 3, yet the range is 1 to 4. Once the view has scrolled, the comparison alone decides.
  if (change.first >= layout_.first && change.first <= layout_.last &&
      view_first_ == previous_first && look_.mask != MaskKind::hidden) {
    must.from = layout_.offset_of(change.first);
    if (change.shifted) {
      must.to = std::max(previous_end, layout_.text_end());
    } else if (change.first < layout_.last) {
      must.to = must.from + shown_cells(line, change.first, look_);
    }
  }
  const CellRange changed = painter_.changed_cells(cells_, must);
  pieces_.clear();
  add_pieces(cells_, changed.from, changed.to, pieces_);
  return changed;
}

}  // namespace fieldentry
