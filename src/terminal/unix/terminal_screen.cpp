#include "terminal/unix/terminal_screen.h"

#include <fieldentry/text.h>

#include <algorithm>
#include <utility>

namespace fieldentry {
namespace {

// Cells a character of the model takes ("" is the rest of a wide one).
int cells_of(std::string_view character) {
  return character.empty() ? 1 : shown_character(character, 0).cells;
}

// The bytes of `text` whose characters fit in `room` cells, counted as
// ScreenModel::write_text counts them.
std::size_t fitting_bytes(std::string_view text, int room, bool utf8) {
  if (!utf8 || is_printable_ascii(text)) {
    return std::min(text.size(), static_cast<std::size_t>(std::max(0, room)));
  }
  int cells = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const ShownCharacter character = shown_character(text, at);
    if (cells + character.cells > room) break;
    cells += character.cells;
    at += character.size;
  }
  return at;
}

}  // namespace

TerminalScreen::TerminalScreen(TerminalCapabilities caps, int rows, int columns, ByteSink& sink,
                               bool text_is_utf8)
    : caps_(std::move(caps)),
      utf8_(text_is_utf8),
      terminal_rows_(rows),
      model_(rows, columns),
      output_(caps_, &model_, utf8_),
      sink_(sink) {
  output_.set_columns(columns);
}

void TerminalScreen::start() {
  output_.keypad(true);
  set_cursor_shape(model_.cursor().first_line, model_.cursor().last_line);
}

bool TerminalScreen::on_terminal(int row) const {
  const int shown = row + output_.row_offset();
  return shown >= 1 && shown <= terminal_rows_;
}

int TerminalScreen::shown_row(int row) const {
  const int offset = output_.row_offset();
  return std::clamp(row, 1 - offset, terminal_rows_ - offset);
}

int TerminalScreen::terminal_cursor_row() const {
  return shown_row(model_.cursor().row) + output_.row_offset();
}

int TerminalScreen::lowest_text_terminal_row() const {
  for (int row = std::min(drawn_.rows_noted(), model_.rows()); row >= 1; --row) {
    const DrawnArea::Span span = drawn_.span(row);
    for (int column = span.first; column <= std::min(span.last, model_.columns()); ++column) {
      const Cell& cell = model_.cell(row, column);
      if ((cell.text != " " && !cell.text.empty()) || cell.background != color::terminal_default ||
          cell.style != text_style::plain) {
        return row + output_.row_offset();
      }
    }
  }
  return 0;
}

void TerminalScreen::clear() {
  drawn_.clear();
  cleared_ = true;
  if (output_.row_offset() != 0) {
    output_.set_row_offset(0);
    model_.resize(terminal_rows_, model_.columns());
  }
  model_.clear();
  output_.clear(model_.foreground(), model_.background(), model_.rows(), model_.columns(),
                model_.rows(), model_.columns());
}

void TerminalScreen::move_cursor(int row, int column) {
  model_.move_cursor(row, column);
  output_.move(shown_row(model_.cursor().row), model_.cursor().column);
}

void TerminalScreen::move_to_column(int column) {
  model_.move_to_column(column);
  output_.move(shown_row(model_.cursor().row), model_.cursor().column);
}

void TerminalScreen::set_cursor_visible(bool visible) {
  model_.set_cursor_visible(visible);
  output_.set_visible(visible);
}

void TerminalScreen::set_cursor_shape(int first_line, int last_line) {
  model_.set_cursor_shape(first_line, last_line);
  output_.set_shape(first_line, last_line);
  if (output_.shape_changed()) shape_changed_ = true;
}

void TerminalScreen::set_colors(int foreground, int background) {
  model_.set_colors(foreground, background);
}

void TerminalScreen::write_text(std::string_view text) {
  const int row = model_.cursor().row;
  const int column = model_.cursor().column;
  std::string ascii;
  if (!utf8_ && !is_printable_ascii(text)) {
    ascii = as_printable_ascii(text);
    text = ascii;
  }
  const std::string_view shown =
      text.substr(0, fitting_bytes(text, model_.columns() + 1 - column, utf8_));
  if (shown.empty()) return;
  // The encoder goes first, while the model still holds the cells the text
  // replaces: comparing them is how it finds a text moved by one cell, which
  // the terminal can shift itself. A row off the terminal is kept in the
  // model alone, for when the terminal shows it again.
  if (on_terminal(row)) {
    output_.move(row, column);
    output_.write_over(shown, model_.foreground(), model_.background(), model_.text_style());
  }
  const int cells = model_.write_text(shown);
  drawn_.note_written(row, column, column + cells - 1);
}

void TerminalScreen::end_line() {
  model_.end_line();
  output_.move(shown_row(model_.cursor().row), model_.cursor().column);
}

void TerminalScreen::beep() { output_.bell(); }

DrawnArea::Start TerminalScreen::draw_in_place(int row, int column, int fresh_rows) {
  const DrawnArea::Start start =
      drawn_.start_in_place(row, column, model_.rows(), model_.columns(), fresh_rows);
  if (start.scroll > 0) scroll_up(start.scroll);
  return start;
}

DrawnArea::Start TerminalScreen::draw_in_place_at_bottom(int fresh_rows) {
  const DrawnArea::Start start = drawn_.start_at_bottom(model_.rows(), fresh_rows);
  scroll_up(start.scroll);
  return start;
}

void TerminalScreen::scroll_up(int lines) {
  // The terminal's own last row, wherever the console's rows stand.
  const int offset = output_.row_offset();
  output_.set_row_offset(0);
  output_.scroll_up(std::min(lines, terminal_rows_), terminal_rows_);
  output_.set_row_offset(offset);
}

void TerminalScreen::flush() {
  const std::string_view bytes = output_.finish_write();
  if (!bytes.empty()) sink_.write(bytes);
  output_.sent();
}

void TerminalScreen::resize(int rows, int columns) {
  terminal_rows_ = rows;
  model_.resize(std::max(1, rows - output_.row_offset()), columns);
  output_.set_columns(columns);
  repaint();
}

void TerminalScreen::follow_size(int rows, int columns) {
  // The console's rows follow once it knows where its lines went.
  terminal_rows_ = rows;
  model_.resize(model_.rows(), columns);
  output_.set_columns(columns);
}

void TerminalScreen::draw_in_place_at(int offset, int first_row, int first_column) {
  output_.forget_state();
  output_.set_row_offset(offset);
  // The console's last row is the terminal's last.
  model_.resize(std::max(1, terminal_rows_ - offset), model_.columns());
  // The top of what was drawn may now be above the terminal's first row.
  if (first_row + offset < 1) {
    first_row = 1 - offset;
    first_column = 1;
  }
  if (on_terminal(first_row)) {
    output_.move(first_row, std::min(first_column, model_.columns()));
    output_.blank_with(caps_.clear_to_end);
  }
  repaint();
}

void TerminalScreen::repaint() {
  output_.forget_state();
  output_.keypad(true);
  const int rows = model_.rows();
  const int columns = model_.columns();
  if (!drawn_.in_place()) {
    const Cell& corner = model_.cell(1, 1);
    output_.clear(corner.foreground, corner.background, 0, 0, rows, columns);
    for (int row = 1; row <= rows; ++row) repaint_row(row, 1, columns);
  } else {
    const int written_rows = std::min(drawn_.rows_noted(), rows);
    for (int row = 1; row <= written_rows; ++row) {
      const DrawnArea::Span span = drawn_.span(row);
      if (!span.empty() && on_terminal(row)) {
        repaint_row(row, span.first, std::min(span.last, columns));
      }
    }
  }
  const CursorState& cursor = model_.cursor();
  if (shape_changed_) output_.set_shape(cursor.first_line, cursor.last_line);
  output_.set_visible(cursor.visible);
  output_.move(shown_row(cursor.row), cursor.column);
  flush();
}

// The row's cells from first_column to last_column in runs of one colour
// pair, a character at a time: the second half of a wide character is
// written with its first.
void TerminalScreen::repaint_row(int row, int first_column, int last_column) {
  // The very last cell would scroll some terminals.
  const bool last_row = row + output_.row_offset() == terminal_rows_;
  int last = last_row ? std::min(last_column, model_.columns() - 1) : last_column;
  std::string run;
  int column = first_column;
  // A span that starts inside a wide character starts with it.
  while (column > 1 && model_.is_continuation(row, column)) --column;
  while (column <= last) {
    const Cell& first = model_.cell(row, column);
    run.clear();
    int next = column;
    while (next <= last) {
      const Cell& cell = model_.cell(row, next);
      if (cell.foreground != first.foreground || cell.background != first.background ||
          cell.style != first.style) {
        break;
      }
      const int width = cells_of(cell.text);
      // A character that would reach past the cells painted stays out.
      if (next + width - 1 > last) {
        last = next - 1;
        break;
      }
      run += cell.text;
      next += width;
    }
    if (!run.empty()) {
      output_.move(row, column);
      output_.put(run, first.foreground, first.background, first.style);
    }
    column = next;
  }
}

std::string TerminalScreen::reset_bytes() const {
  TerminalOutput fresh(caps_);
  fresh.reset_modes();
  fresh.keypad(false);
  return fresh.take();
}

std::string TerminalScreen::shape_reset_bytes() const { return output_.shape_reset(); }

std::string TerminalScreen::leave_at_row_bytes(int row) const {
  // Sent after the reset bytes, which leave the cursor shown and the
  // terminal's own colours in effect.
  TerminalOutput fresh(caps_);
  fresh.set_row_offset(output_.row_offset());
  fresh.reset_modes();
  fresh.take();
  fresh.leave_at_row(row, terminal_rows_);
  if (owns_rest_of_screen()) fresh.blank_with(caps_.clear_to_end);
  return fresh.take();
}

std::string TerminalScreen::erase_in_place_bytes(int first_row, int first_column,
                                                 int leave_row) const {
  TerminalOutput fresh(caps_);
  fresh.set_row_offset(output_.row_offset());
  fresh.reset_modes();
  fresh.take();
  if (first_row + fresh.row_offset() < 1) {
    first_row = 1 - fresh.row_offset();
    first_column = 1;
  }
  if (on_terminal(first_row)) {
    fresh.move(first_row, first_column);
    fresh.blank_with(caps_.clear_to_end);
  }
  fresh.leave_at_row(leave_row, terminal_rows_);
  return fresh.take();
}

// On a screen the program cleared, the cells it cleared and never wrote are
// the user's again, in the user's colours: all of a row it left empty, and
// before and after what it wrote on the others.
void TerminalScreen::blank_cells_never_written() {
  if (caps_.clear_to_line_end.empty()) return;
  const int rows = std::min(drawn_.lowest_written_row(), model_.rows());
  for (int row = 1; row <= rows; ++row) {
    const DrawnArea::Span span = drawn_.span(row);
    if (span.empty()) {
      output_.move(row, 1);
      output_.blank_with(caps_.clear_to_line_end);
      continue;
    }
    if (span.first > 1 && !caps_.clear_to_line_start.empty()) {
      output_.move(row, span.first - 1);
      output_.blank_with(caps_.clear_to_line_start);
    }
    if (span.last < model_.columns()) {
      output_.move(row, span.last + 1);
      output_.blank_with(caps_.clear_to_line_end);
    }
  }
}

std::string TerminalScreen::closing_bytes() {
  output_.reset_modes();
  output_.keypad(false);
  if (cleared_ && !drawn_.in_place()) blank_cells_never_written();
  output_.leave_at_row(drawn_.lowest_written_row() + 1, terminal_rows_);
  // What the program cleared and left blank below its last row is the
  // user's again, in the user's colours.
  if (owns_rest_of_screen()) output_.blank_with(caps_.clear_to_end);
  return output_.take();
}

}  // namespace fieldentry
