// The terminal console's inner workings: terminal state, output, key
// decoding and signal handling. Not part of the public interface.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/screen_model.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_decoder.h"
#include "console/terminal_output.h"

namespace fieldentry {

// Holds the process's terminal from a successful open until destruction, when modes and handlers
// are put back. Signal handlers mostly set flags; poll_key and wait_for_key act on them first, so
// a resize or a resumed suspension is repainted only when one of these is called.
class TerminalSession {
 public:
  // Returns null with the reason in error, for instance when a session is already open or the
  // screen is smaller than needed.
  static std::unique_ptr<TerminalSession> open(int needed_rows, int needed_columns,
                                               std::string& error);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  void clear_screen();
  void move_cursor(int row, int column);
  void move_to_column(int column);
  void set_cursor_visible(bool visible);
  void set_cursor_shape(int first_line, int last_line);
  void set_colors(int foreground, int background);
  void write_text(std::string_view text);
  void end_line();
  int cursor_column() const { return model_.cursor().column; }
  int rows() const { return model_.rows(); }
  int columns() const { return model_.columns(); }
  std::optional<KeyPress> poll_key();
  void wait_for_key();
  void beep();

 private:
  TerminalSession(TerminalCapabilities caps, int rows, int columns, int escape_delay_ms);
  void start();
  bool input_waiting();
  void read_input();
  // Called by wait_for_key, not by poll_key, so drawing stays queued while a caller only polls.
  void flush();
  void repaint();
  void after_signal();
  void track_written_row(int row);
  // Restores the modes and ends the process through SIGHUP; no destructor runs.
  [[noreturn]] void terminal_gone();

  TerminalCapabilities caps_;
  TerminalOutput output_;
  KeyDecoder decoder_;
  ScreenModel model_;
  int terminal_rows_;
  int terminal_columns_;
  // Stays 0 until text is written; the destructor leaves the cursor one row below it.
  int lowest_written_row_ = 0;
  // The last read took everything the terminal had waiting.
  bool input_drained_ = false;
};

}  // namespace fieldentry
