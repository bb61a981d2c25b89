// The console on a real terminal: the screen half (what is drawn, as
// terminal bytes) and the I/O half (descriptors, modes, signals) joined, with
// the key decoder between the terminal's bytes and the key presses.
// open_terminal (terminal_console.h in the public headers) makes one.
#pragma once

#include <fieldentry/console.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/unix/key_decoder.h"
#include "terminal/unix/terminal_io.h"
#include "terminal/unix/terminal_screen.h"
#include "terminal/unix/terminfo.h"

namespace fieldentry {

class TerminalConsole final : public Console {
 public:
  // Takes the terminal over from an opened, checked device of that size.
  // With options.find_cursor only the modes change until find_cursor().
  TerminalConsole(std::unique_ptr<TerminalIo> io, TerminalCapabilities caps,
                  InputCapabilities input, int rows, int columns, const TerminalOptions& options);
  // Puts the terminal back as it was.
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  int rows() const override { return screen_.rows(); }
  int columns() const override { return screen_.columns(); }
  void clear_screen() override;
  void move_cursor(int row, int column) override { screen_.move_cursor(row, column); }
  void move_to_column(int column) override { screen_.move_to_column(column); }
  void set_cursor_visible(bool visible) override { screen_.set_cursor_visible(visible); }
  using Console::set_cursor_shape;
  void set_cursor_shape(int first_line, int last_line) override;
  void set_colors(int foreground, int background) override {
    screen_.set_colors(foreground, background);
  }
  void set_text_style(int style) override { screen_.set_text_style(style); }
  int text_style() const override { return screen_.model().text_style(); }
  void write_text(std::string_view text) override;
  void end_line() override { screen_.end_line(); }
  int cursor_column() const override { return screen_.model().cursor().column; }
  int cursor_row() const override { return screen_.model().cursor().row; }
  int foreground() const override { return screen_.model().foreground(); }
  int background() const override { return screen_.model().background(); }
  bool text_is_utf8() const override { return utf8_; }
  std::optional<KeyPress> poll_key() override;
  using Console::wait_for_key;
  void wait_for_key() override;
  bool hung_up() const override { return io_->hung_up(); }
  bool wait_for_key(std::chrono::steady_clock::time_point deadline) override;
  std::intptr_t wait_handle() const override { return io_->wait_handle(); }
  std::optional<std::chrono::steady_clock::time_point> next_deadline() const override;
  void beep() override { screen_.beep(); }
  bool copy_to_clipboard(std::string_view text) override { return screen_.copy_to_clipboard(text); }
  void flush() override { screen_.flush(); }
  PastedText take_paste() override { return decoder_.take_paste(); }
  bool report_clicks(bool on) override;
  MouseClick take_click() override { return decoder_.take_click(); }
  const ScreenModel* screen_model() const override { return &screen_.model(); }

  // Asks the terminal where its cursor is and starts there. Without an
  // answer in time: on a fresh line at the bottom, or false with a reason
  // (the terminal is then as before), as the options said.
  bool find_cursor(std::string& error);

 private:
  // The screen becomes the console's: keypad, cursor shape, bracketed paste.
  void take_screen();
  void start_at(int row, int column);
  void start_at_bottom();
  void begin_in_place(const DrawnArea::Start& start);
  // What turns on again after Ctrl-Z or the program's own signal handler.
  std::string resuming_bytes() const;
  bool act_on_signals();
  void keep_signal_events();
  void read_input();
  // The next key or event, signal keys included.
  std::optional<KeyPress> next_key();
  // Waits for input, a signal the console acts on or the decoder's
  // deadline, not past `until_ms` (nothing: no limit); false only when
  // until_ms came first with nothing. A pause in the typing on the way puts
  // the terminal's own colours back.
  bool wait_until(std::optional<std::int64_t> until_ms);
  // When the pause that gives the terminal its own colours back ends:
  // nothing while the decoder waits for more, or the colours are its own.
  std::optional<std::int64_t> pause_end() const;
  // The row the cursor is left on by the handlers and at the close.
  int prompt_row() const;
  // The terminal's cursor, asked for; keys that come meanwhile are kept.
  // With ask_keyboard, whether it speaks the kitty keyboard protocol too,
  // in the same write (keyboard_protocol_ says).
  std::optional<CursorReport> ask_cursor(int timeout_ms, bool ask_keyboard = false);
  // Input without the answer to a question that timed out, when it is there.
  std::string_view without_late_report(std::string_view input, std::string& kept);
  // After a suspension or a resize, a console drawn in place finds where
  // the terminal has its lines now and draws itself there once.
  void follow_terminal(bool suspended, int rows, int columns);
  // Where a console drawn in place starts again after a suspension: the
  // first free line at or below the terminal's cursor, with room made.
  int fresh_start_row(const std::optional<CursorReport>& cursor);
  RestoreBytes restore_bytes() const;
  std::string closing_bytes();
  // New bytes for the signal handlers, for the screen as it is now.
  void prepare_restore();

  std::unique_ptr<TerminalIo> io_;
  // The locale's codeset, read once at open.
  bool utf8_;
  InputCapabilities input_;
  TerminalScreen screen_;
  KeyDecoder decoder_;
  // The console has taken the screen over, and gives it back at the close.
  bool started_ = false;
  // Signals seen while waiting for the cursor position, acted on later.
  SignalEvents deferred_events_;
  // The last read took everything the terminal had waiting.
  bool input_drained_ = false;
  // Since when poll_key has had nothing to return: the user's pause.
  std::optional<std::int64_t> idle_since_;
  // The terminal changed size; poll_key says so once.
  bool resize_pending_ = false;
  // The row the handlers' bytes leave the cursor on.
  int restore_row_ = 0;
  // Lines the console wants free below where it starts (find_cursor).
  int fresh_rows_;
  TerminalOptions::WithoutCursorReport without_cursor_report_;
  // Questions for the cursor given up on: their answers may still come, and
  // are not keys.
  int late_reports_ = 0;
  // Where the console started drawing in place, in its own rows.
  int start_row_ = 0;
  int start_column_ = 1;
  // Mouse reports are on: off again on every way out.
  bool clicks_on_ = false;
  // The kitty keyboard protocol is on (disambiguate): off again on every
  // way out, and on again after a suspension.
  bool keyboard_protocol_ = false;
};

// Milliseconds a lone Esc waits for the rest of a key sequence: ESCDELAY
// when the user set it, 25 otherwise.
int escape_delay_from_environment();

}  // namespace fieldentry
