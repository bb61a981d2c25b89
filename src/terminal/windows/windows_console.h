// WindowsConsole: the console on the Windows console, on the classic
// console API, made by open_windows_console (open_terminal.h) where
// open_terminal would make the terminfo console. It joins the I/O part
// (windows_io.h), the screen part (windows_screen.h) and the key readers
// (windows_keys.h), as TerminalConsole joins the Unix ones.
//
// Why the classic API, what the console does, how it gives the console
// back and what Wine shows of it: docs/windows.md; for users, the README's
// Windows section.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/terminal_console.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/windows/windows_io.h"
#include "terminal/windows/windows_keys.h"
#include "terminal/windows/windows_screen.h"

namespace fieldentry {

class WindowsConsole final : public Console {
 public:
  // The console of an opened, saved console of that window (info).
  WindowsConsole(std::unique_ptr<WindowsIo> io, const CONSOLE_SCREEN_BUFFER_INFO& info,
                 const TerminalOptions& options);
  // Puts the console back as it was.
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  // Takes the console over: the handlers, then the modes and code pages.
  bool start(std::string& error);
  // Starts at the buffer's cursor, clearing nothing (find_cursor).
  void start_at(COORD cursor);

  int rows() const override { return screen_.rows(); }
  int columns() const override { return screen_.columns(); }
  void clear_screen() override;
  void move_cursor(int row, int column) override { screen_.model().move_cursor(row, column); }
  void move_to_column(int column) override { screen_.model().move_to_column(column); }
  void set_cursor_visible(bool visible) override { screen_.model().set_cursor_visible(visible); }
  using Console::set_cursor_shape;
  void set_cursor_shape(int first_line, int last_line) override {
    screen_.model().set_cursor_shape(first_line, last_line);
  }
  void set_colors(int foreground, int background) override {
    screen_.model().set_colors(foreground, background);
  }
  void set_text_style(int style) override { screen_.model().set_text_style(style); }
  int text_style() const override { return screen_.model().text_style(); }
  void write_text(std::string_view text) override;
  void end_line() override { screen_.model().end_line(); }
  int cursor_column() const override { return screen_.model().cursor().column; }
  int cursor_row() const override { return screen_.model().cursor().row; }
  int foreground() const override { return screen_.model().foreground(); }
  int background() const override { return screen_.model().background(); }
  bool text_is_utf8() const override { return true; }
  std::optional<KeyPress> poll_key() override;
  using Console::wait_for_key;
  void wait_for_key() override;
  bool wait_for_key(std::chrono::steady_clock::time_point deadline) override;
  // The input handle, signalled while records wait. Nothing here has a
  // timer of its own; the one deadline is a hang-up already noted (the
  // window closed while the program waited on the handle), due at once.
  std::intptr_t wait_handle() const override {
    return reinterpret_cast<std::intptr_t>(io_->input());
  }
  std::optional<std::chrono::steady_clock::time_point> next_deadline() const override {
    if (io_->hung_up()) return std::chrono::steady_clock::now();
    return std::nullopt;
  }
  void beep() override {
    if (!io_->hung_up()) screen_.beep();
  }
  bool report_clicks(bool on) override;
  // The Windows clipboard, as CF_UNICODETEXT.
  bool copy_to_clipboard(std::string_view text) override;
  MouseClick take_click() override { return std::exchange(last_click_, {}); }
  void flush() override {
    if (!io_->hung_up()) screen_.flush();
  }
  bool hung_up() const override { return io_->hung_up(); }
  const ScreenModel* screen_model() const override { return &screen_.model(); }

 private:
  bool apply_modes();
  void take_back_if_given_back();
  // Tells the handlers where the cursor goes now.
  void note_leave_position();
  void read_input();
  void take_record(const INPUT_RECORD& record);
  void check_size();

  std::unique_ptr<WindowsIo> io_;
  WindowsScreen screen_;
  bool ctrl_c_as_key_;
  int fresh_rows_;

  WindowsKeyReader key_reader_;
  WindowsMouseReader mouse_reader_;
  std::vector<KeyPress> translated_;
  std::deque<KeyPress> keys_;
  std::deque<MouseClick> clicks_;  // one for each click_event in keys_
  MouseClick last_click_;
  bool resize_pending_ = false;
  // The last read took every record there was: the next poll need not ask.
  bool input_drained_ = false;
};

}  // namespace fieldentry
