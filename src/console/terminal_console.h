// The console on a real terminal: the screen half (what is drawn, as
// terminal bytes) and the I/O half (descriptors, modes, signals) joined, with
// the key decoder between the terminal's bytes and the key presses.
// open_terminal (terminal_console.h in the public headers) makes one.
#pragma once

#include <fieldentry/console.h>

#include <memory>
#include <optional>
#include <string_view>

#include "console/key_decoder.h"
#include "console/terminal_io.h"
#include "console/terminal_screen.h"
#include "console/terminfo.h"

namespace fieldentry {

class TerminalConsole final : public Console {
 public:
  // Takes the terminal over from an opened, checked device of that size.
  TerminalConsole(std::unique_ptr<TerminalIo> io, TerminalCapabilities caps, int rows, int columns,
                  const TerminalOptions& options);
  // Puts the terminal back as it was.
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  int rows() const override { return screen_.rows(); }
  int columns() const override { return screen_.columns(); }
  void clear_screen() override { screen_.clear(); }
  void move_cursor(int row, int column) override { screen_.move_cursor(row, column); }
  void move_to_column(int column) override { screen_.move_to_column(column); }
  void set_cursor_visible(bool visible) override { screen_.set_cursor_visible(visible); }
  using Console::set_cursor_shape;
  void set_cursor_shape(int first_line, int last_line) override;
  void set_colors(int foreground, int background) override {
    screen_.set_colors(foreground, background);
  }
  void write_text(std::string_view text) override;
  void end_line() override { screen_.end_line(); }
  int cursor_column() const override { return screen_.model().cursor().column; }
  int cursor_row() const override { return screen_.model().cursor().row; }
  int foreground() const override { return screen_.model().foreground(); }
  int background() const override { return screen_.model().background(); }
  bool text_is_utf8() const override { return utf8_; }
  std::optional<KeyPress> poll_key() override;
  void wait_for_key() override;
  void beep() override { screen_.beep(); }
  void flush() override { screen_.flush(); }

 private:
  bool act_on_signals();
  void read_input();
  // New bytes for the signal handlers, for the screen as it is now.
  void prepare_restore();

  std::unique_ptr<TerminalIo> io_;
  TerminalScreen screen_;
  KeyDecoder decoder_;
  // The last read took everything the terminal had waiting.
  bool input_drained_ = false;
  // The terminal changed size; poll_key says so once.
  bool resize_pending_ = false;
  // The row the handlers' bytes leave the cursor on.
  int restore_row_ = 0;
  // The locale's codeset, read once at open.
  bool utf8_;
};

// Milliseconds a lone Esc waits for the rest of a key sequence: ESCDELAY
// when the user set it, 25 otherwise.
int escape_delay_from_environment();

}  // namespace fieldentry
