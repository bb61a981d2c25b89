/*
 * Keeps a model of the screen and an encoder of terminal bytes in step: a drawing call changes the
 * model and queues the matching output. Nothing reaches the sink before flush, which resize and
 * repaint call themselves. Colours go into the model alone and travel with the next write or
 * clear. Because the model holds what should be on show, repaint can draw everything again when
 * the terminal's own contents are lost. The remaining methods build the bytes that put the
 * terminal back and hand them to the caller.
 */
#include "console/terminal_screen.h"

#include <algorithm>
#include <utility>

namespace fieldentry {

// The encoder gets the address of model_ to compare new text with the cells it replaces, so it
// depends on this object's own model.
TerminalScreen::TerminalScreen(TerminalCapabilities caps, int rows, int columns, ByteSink& sink)
    : caps_(std::move(caps)), model_(rows, columns), output_(caps_, &model_), sink_(sink) {
  output_.set_columns(columns);
}

void TerminalScreen::start() {
  output_.keypad(true);
  set_cursor_shape(model_.cursor().first_line, model_.cursor().last_line);
}

void TerminalScreen::clear() {
  model_.clear();
  output_.clear(model_.foreground(), model_.background(), model_.rows(), model_.columns(),
                model_.rows(), model_.columns());
}

void TerminalScreen::move_cursor(int row, int column) {
  model_.move_cursor(row, column);
  // The position is read back from the model, so the terminal follows what the model made of the
  // request.
  output_.move(model_.cursor().row, model_.cursor().column);
}

void TerminalScreen::move_to_column(int column) {
  model_.move_to_column(column);
  output_.move(model_.cursor().row, model_.cursor().column);
}

void TerminalScreen::set_cursor_visible(bool visible) {
  model_.set_cursor_visible(visible);
  output_.set_visible(visible);
}

void TerminalScreen::set_cursor_shape(int first_line, int last_line) {
  model_.set_cursor_shape(first_line, last_line);
  output_.set_shape(first_line, last_line);
  // Only ever set here, not cleared: repaint sends a shape again only if one was sent before.
  if (output_.shape_changed()) shape_changed_ = true;
}

void TerminalScreen::set_colors(int foreground, int background) {
  model_.set_colors(foreground, background);
}

void TerminalScreen::write_text(std::string_view text) {
  const int row = model_.cursor().row;
  const int column = model_.cursor().column;
  // At column 81 of 80 the room is 0 and nothing is written; the max keeps a column further right
  // from becoming a huge unsigned count.
  const auto room = static_cast<std::size_t>(std::max(0, model_.columns() + 1 - column));
  const std::string_view shown = text.substr(0, std::min(text.size(), room));
  if (shown.empty()) return;
  // The encoder goes first, while the model still holds the cells the text
  // replaces: comparing them is how it finds a text moved by one cell, which
  // the terminal can shift itself.
  output_.move(row, column);
  output_.write_over(shown, model_.foreground(), model_.background());
  model_.write_text(shown);
  lowest_written_row_ = std::max(lowest_written_row_, row);
}

void TerminalScreen::end_line() {
  model_.end_line();
  output_.move(model_.cursor().row, model_.cursor().column);
}

void TerminalScreen::beep() { output_.bell(); }

void TerminalScreen::flush() {
  const std::string_view bytes = output_.finish_write();
  // The bytes are a view, so they must reach the sink before sent() tells the encoder they are
  // gone.
  if (!bytes.empty()) sink_.write(bytes);
  output_.sent();
}

void TerminalScreen::resize(int rows, int columns) {
  // The model is resized first because repaint takes its bounds and cells from it.
  model_.resize(rows, columns);
  output_.set_columns(columns);
  repaint();
}

void TerminalScreen::repaint() {
  output_.forget_state();
  output_.keypad(true);
  const int rows = model_.rows();
  const int columns = model_.columns();
  const Cell& corner = model_.cell(1, 1);
  output_.clear(corner.foreground, corner.background, 0, 0, rows, columns);
  std::string run;
  for (int row = 1; row <= rows; ++row) {
    // The very last cell would scroll some terminals.
    const int last = row == rows ? columns - 1 : columns;
    int column = 1;
    while (column <= last) {
      const Cell& first = model_.cell(row, column);
      run.clear();
      int next = column;
      // Cells of equal colours go out as one run: 10 blue cells and then 70 black ones make two,
      // starting at columns 1 and 11. The first cell matches itself, so each pass advances.
      while (next <= last && model_.cell(row, next).foreground == first.foreground &&
             model_.cell(row, next).background == first.background) {
        run += model_.cell(row, next).text;
        ++next;
      }
      output_.move(row, column);
      output_.put(run, first.foreground, first.background);
      column = next;
    }
  }
  // The cursor comes last, since drawing the runs has moved it.
  const CursorState& cursor = model_.cursor();
  if (shape_changed_) output_.set_shape(cursor.first_line, cursor.last_line);
  output_.set_visible(cursor.visible);
  output_.move(cursor.row, cursor.column);
  flush();
}

std::string TerminalScreen::reset_bytes() const {
  // A separate encoder leaves the live one's queued output and tracked state untouched.
  TerminalOutput fresh(caps_);
  fresh.reset_modes();
  fresh.keypad(false);
  return fresh.take();
}

std::string TerminalScreen::shape_reset_bytes() const { return output_.shape_reset(); }

std::string TerminalScreen::leave_at_row_bytes(int row) const {
  // Sent after the reset bytes, which leave the cursor shown.
  TerminalOutput fresh(caps_);
  // Run only for its effect on the encoder's state, and its bytes thrown away: the caller has
  // already sent them.
  fresh.reset_modes();
  fresh.take();
  fresh.leave_at_row(row, model_.rows());
  return fresh.take();
}

// Works on the live encoder, unlike the const methods above. If row 7 was the lowest written, it
// asks for row 8.
std::string TerminalScreen::closing_bytes() {
  output_.reset_modes();
  output_.keypad(false);
  output_.leave_at_row(lowest_written_row_ + 1, model_.rows());
  return output_.take();
}

}  // namespace fieldentry
