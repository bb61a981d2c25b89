#include "input/field_view.h"

#include <algorithm>

namespace fieldentry {

int shown_cells(const GraphemeLine& line, int i, const FieldLook& look) {
  switch (look.mask) {
    case MaskKind::character:
      return 1;
    case MaskKind::hidden:
      return 0;
    case MaskKind::none:
      break;
  }
  return line.cells(i);
}

void lay_out(const GraphemeLine& line, const FieldLook& look, int first, FieldLayout& layout) {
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
  for (int i = first; i < size && x + rest <= look.width; ++i) rest += shown_cells(line, i, look);
  layout.right_marker = look.markers && x + rest > look.width;
  const int limit = layout.right_marker ? look.width - 1 : look.width;
  int i = first;
  for (; i < size; ++i) {
    const int cells = shown_cells(line, i, look);
    if (x + cells > limit) break;
    x += cells;
    layout.offsets.push_back(x);
  }
  layout.last = i;
}

bool shows_cursor(const FieldLayout& layout, const FieldLook& look, int cursor, int size) {
  if (look.mask == MaskKind::hidden) return true;
  if (cursor < layout.first || cursor > layout.last) return false;
  if (cursor < layout.last) return true;
  // Just past the end of the text: in the field, or just past it where the
  // text cannot scroll.
  return layout.last == size && layout.text_end() <= (look.scrolls ? look.width - 1 : look.width);
}

int first_shown(const GraphemeLine& line, const FieldLook& look, int cursor, int previous,
                FieldLayout& layout) {
  if (!look.scrolls || look.mask == MaskKind::hidden) {
    lay_out(line, look, 0, layout);
    return 0;
  }
  const int size = line.size();
  int first = std::min(previous, cursor);
  lay_out(line, look, first, layout);
  if (!shows_cursor(layout, look, cursor, size)) {
    // The further right the text starts, the further left the cursor stands.
    int low = first + 1;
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
    if (layout.last == size && shows_cursor(layout, look, cursor, size)) {
      --first;
      continue;
    }
    lay_out(line, look, first, layout);
    break;
  }
  return first;
}

int cursor_cell(const FieldLayout& layout, const FieldLook& look, int cursor) {
  if (look.mask == MaskKind::hidden) return 0;
  return layout.offset_of(std::clamp(cursor, layout.first, layout.last));
}

std::string_view FieldCells::text_of(int from, int to) const {
  if (from >= to) return {};
  const std::size_t start = cells_[static_cast<std::size_t>(from)].start;
  const Cell& last = cells_[static_cast<std::size_t>(to - 1)];
  return std::string_view(text_).substr(start, last.start + last.size - start);
}

void fill_cells(const GraphemeLine& line, const FieldLook& look, const FieldLayout& layout,
                FieldCells& cells) {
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
      cells.add(look.mask == MaskKind::character ? std::string_view(look.mask_text)
                                                 : line.character(i));
      const int cells_of_character = shown_cells(line, i, look);
      for (int k = 1; k < cells_of_character; ++k) cells.add({});
      x += cells_of_character;
    }
  }
  const int blanks_end = layout.right_marker ? look.width - 1 : look.width;
  for (; x < blanks_end; ++x) cells.add(" ");
  if (layout.right_marker) cells.add(std::string_view(&right_marker, 1));
}

FieldPainter::FieldPainter(Console& console, int row, int column, int width, int foreground,
                           int background)
    : console_(console),
      row_(row),
      column_(column),
      width_(width),
      foreground_(foreground),
      background_(background),
      shown_() {}

void FieldPainter::draw_all(const FieldCells& cells, int text_end, int cursor_cell,
                            bool move_always) {
  console_.move_cursor(row_, column_);
  console_.set_cursor_visible(false);
  write_cells(cells, 0, text_end);
  write_cells(cells, text_end, width_);
  console_.move_cursor(row_, column_);
  console_.set_cursor_visible(true);
  if (move_always || cursor_cell != 0) console_.move_to_column(column_ + cursor_cell);
  shown_ = cells;
}

void FieldPainter::update(const FieldCells& cells, int must_from, int must_to, int cursor_cell) {
  int from = width_;
  int to = 0;
  for (int i = 0; i < width_; ++i) {
    if (cells.same(i, shown_)) continue;
    from = std::min(from, i);
    to = i + 1;
  }
  if (must_from >= 0 && must_from < must_to) {
    from = std::min(from, must_from);
    to = std::max(to, std::min(must_to, width_));
  }
  if (from >= to) return place_cursor(cursor_cell);
  // Whole wide characters, those shown and those to show.
  const auto continues = [&](int i) { return cells.text(i).empty() || shown_.text(i).empty(); };
  while (from > 0 && continues(from)) --from;
  while (to < width_ && continues(to)) ++to;
  rewrite(from, to, cursor_cell, [&] { write_cells(cells, from, to); });
  shown_ = cells;
}

void FieldPainter::place_cursor(int cursor_cell) {
  if (console_.cursor_column() != column_ + cursor_cell) {
    console_.move_to_column(column_ + cursor_cell);
  }
}

void FieldPainter::write_cells(const FieldCells& cells, int from, int to) {
  for (int i = from; i < to;) {
    const bool dim = cells.dim(i);
    const int run_start = i;
    while (i < to && cells.dim(i) == dim) ++i;
    if (dim) console_.set_colors(color::dark_gray, background_);
    console_.write_text(cells.text_of(run_start, i));
    if (dim) console_.set_colors(foreground_, background_);
  }
}

}  // namespace fieldentry
