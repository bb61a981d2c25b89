// The screen half of the terminal console: the screen model, the output
// encoder and repainting. It turns console operations into terminal bytes
// and hands each batch to a byte sink, one write per flush, so it can be
// checked byte for byte without a terminal.
#pragma once

#include <fieldentry/screen_model.h>

#include <string>
#include <string_view>

#include "terminal/drawn_area.h"
#include "terminal/unix/byte_sink.h"
#include "terminal/unix/terminal_output.h"
#include "terminal/unix/terminfo.h"

namespace fieldentry {

class TerminalScreen {
 public:
  // A screen as large as the terminal; std::invalid_argument for one
  // without cells. `text_is_utf8`: the terminal shows UTF-8 text, and
  // characters take the cells text.h gives them. Otherwise every byte of a
  // text outside 32-126 becomes '?', in the model as on the terminal, so
  // that both hold one cell per byte.
  TerminalScreen(TerminalCapabilities caps, int rows, int columns, ByteSink& sink,
                 bool text_is_utf8 = false);
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Keypad mode on and the cursor shape the model starts with (the
  // terminal's own may be a block, which a field shows only in insert mode).
  void start();

  // The console's rows: the terminal's, but for a screen drawn in place
  // whose lines the terminal moved, as many as reach its last row.
  int rows() const { return model_.rows(); }
  int terminal_rows() const { return terminal_rows_; }
  int columns() const { return model_.columns(); }
  const ScreenModel& model() const { return model_; }
  const TerminalCapabilities& capabilities() const { return caps_; }

  void clear();
  void move_cursor(int row, int column);
  void move_to_column(int column);
  void set_cursor_visible(bool visible);
  void set_cursor_shape(int first_line, int last_line);
  void set_colors(int foreground, int background);
  void set_text_style(int style) { model_.set_text_style(style); }
  // Writes the characters that fit before the last column's end, as
  // ScreenModel does: a wide character that would straddle it is not sent.
  void write_text(std::string_view text);
  void end_line();
  void beep();
  bool copy_to_clipboard(std::string_view text) { return output_.copy_to_clipboard(text); }

  // Sends what the operations since the last flush need, in one write; none
  // when they need nothing.
  void flush();
  // The terminal has a new size: the model follows (keeping the cells it
  // cannot show) and the screen is drawn again.
  void resize(int rows, int columns);
  // The terminal no longer shows what was drawn (a suspension, another
  // program's output): draws all of it again and flushes. The screen's last
  // cell is left blank (writing it scrolls some terminals), and so is a
  // wide character that covers it. On a screen drawn in place (below) and
  // not cleared since, only the cells written are drawn again, where they
  // were, and nothing else on the terminal is touched.
  void repaint();
  // The console draws amid what the terminal already shows (a prompt on
  // the shell's line), which is not its to clear, starting at the cursor
  // there or on fresh rows below it (DrawnArea::start_in_place), after
  // scrolling up for them. The cursor is not moved.
  DrawnArea::Start draw_in_place(int row, int column, int fresh_rows);
  // The same where the terminal's cursor is not known: on fresh rows at the
  // bottom, scrolled up for (DrawnArea::start_at_bottom).
  DrawnArea::Start draw_in_place_at_bottom(int fresh_rows);
  // Scrolls what the terminal shows up by `lines` (at most its height), as
  // line feeds on its last row do, before anything is drawn in place: the
  // lines at the top go into the terminal's history, and as many blank ones
  // come in at the bottom. The cursor is left on the last row.
  void scroll_up(int lines);

  bool in_place() const { return drawn_.in_place(); }
  // What the terminal shows below the console's last row is the console's
  // own: it cleared the screen, or draws in place below the shell's lines.
  bool owns_rest_of_screen() const { return drawn_.in_place() || cleared_; }
  // The console's rows stand this many rows lower on the terminal (higher
  // when below 0), once the terminal has moved what was drawn in place.
  int row_offset() const { return output_.row_offset(); }
  // The terminal's row the cursor was last sent to.
  int terminal_cursor_row() const;
  // The terminal's lowest row on which the console wrote something other
  // than blanks in the terminal's own background (text, or a field's
  // colour or style); 0
  // when there is none. Only for a screen drawn in place.
  int lowest_text_terminal_row() const;
  // The terminal has a new size; nothing is drawn, and the console's rows
  // stay as they are until draw_in_place_at.
  void follow_size(int rows, int columns);
  // What was drawn in place is drawn again `offset` rows from the console's
  // own (row r on the terminal's row r + offset), the console's rows
  // ending with the terminal's last: first everything from
  // (first_row, first_column) to the end of the screen is blanked in the
  // terminal's own colours, whatever the terminal left there, then the
  // cells written are drawn, and the screen flushed. Rows that fall off
  // the terminal are kept and not drawn.
  void draw_in_place_at(int offset, int first_row, int first_column);
  // The terminal's own colours, until the next write: cells the terminal
  // blanks by itself (a resize, a scroll) then take those, not the
  // console's.
  void default_colors() { output_.default_colors(); }
  bool colors_in_effect() const { return output_.colors_in_effect(); }

  // The lowest row anything was written on; 0 before the first write.
  int lowest_written_row() const { return drawn_.lowest_written_row(); }
  const DrawnArea& drawn() const { return drawn_; }
  // The cursor shape has been changed from the terminal's own.
  bool shape_changed() const { return shape_changed_; }

  // Bytes for putting the terminal back, prepared for a signal handler:
  // attributes, cursor and keypad back to the terminal's own...
  std::string reset_bytes() const;
  // ...its own cursor shape...
  std::string shape_reset_bytes() const;
  // ...and the cursor on column 1 of `row`, scrolling one line for the row
  // below the last.
  std::string leave_at_row_bytes(int row) const;
  // What a suspension sends after the reset bytes on a screen drawn in
  // place: everything from (first_row, first_column) on blanked, so that
  // what the shell shows meanwhile stands alone, and the cursor on column 1
  // of leave_row.
  std::string erase_in_place_bytes(int first_row, int first_column, int leave_row) const;
  // What closing the console sends: the terminal's own modes, and the cursor
  // on the line below the last row written. On a screen the console cleared
  // (or draws in place) what it cleared and never wrote, and everything
  // below that line, is blanked in the terminal's own colours.
  std::string closing_bytes();

 private:
  void repaint_row(int row, int first_column, int last_column);
  void blank_cells_never_written();
  // Whether the console's row is one of the terminal's.
  bool on_terminal(int row) const;
  // The cursor's row kept on the terminal, for the output.
  int shown_row(int row) const;

  TerminalCapabilities caps_;
  bool utf8_;
  // The terminal's own; the console's rows are as many less the row offset.
  int terminal_rows_;
  ScreenModel model_;
  TerminalOutput output_;
  ByteSink& sink_;
  // What was written, row by row, since the last clear: on a screen drawn
  // in place all that may be drawn again, and on a cleared screen all that
  // keeps its colours at the close.
  DrawnArea drawn_;
  bool cleared_ = false;
  // Once set, the terminal's own shape must be put back at the end, and a
  // repaint sends the model's shape again.
  bool shape_changed_ = false;
};

}  // namespace fieldentry
