// The I/O half of the Windows console: its handles, the modes and code
// pages saved and applied, the process-wide state the handlers share, the
// console, crash and abort handlers that give the console back on every
// way out, and waiting for and reading input records. It knows nothing of
// what is drawn; the console tells it where a handler leaves the cursor.
#pragma once

#include <fieldentry/terminal_console.h>

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "terminal/windows/windows_api.h"

namespace fieldentry {

// GetLastError's text, on one line.
std::string last_error_text();

// The console's handles; those opened here are closed with it.
struct ConsoleHandles {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  bool owned = false;

  ConsoleHandles() = default;
  ConsoleHandles(const ConsoleHandles&) = delete;
  ConsoleHandles& operator=(const ConsoleHandles&) = delete;
  ConsoleHandles(ConsoleHandles&& other) noexcept;
  ConsoleHandles& operator=(ConsoleHandles&&) = delete;
  ~ConsoleHandles();
};

class WindowsIo {
 public:
  // Finds the console the options name and checks it, changing nothing. On
  // failure returns null and a one-line reason; also while another console
  // is open in this process.
  static std::unique_ptr<WindowsIo> open(const TerminalOptions& options, std::string& error);
  // Once started: the console's settings given back and the handlers
  // removed; then another console may open.
  ~WindowsIo();
  WindowsIo(const WindowsIo&) = delete;
  WindowsIo& operator=(const WindowsIo&) = delete;

  HANDLE input() const { return handles_.input; }
  HANDLE output() const { return handles_.output; }

  // Reads the settings to give back; from then on the console is this
  // process's one. False, with a reason, when the console refuses.
  bool save(std::string& error);
  // The attribute the console had.
  WORD saved_attributes() const;
  // Installs the handlers; from then on the settings are given back on
  // every way out.
  void start(bool ctrl_c_as_key);
  bool started() const { return started_; }
  // The console's modes (and the UTF-8 code pages, whatever comes of the
  // modes); false when a mode was refused.
  bool apply_modes();
  // Mouse records asked for, Quick Edit off meanwhile.
  void set_mouse_input(bool on);
  bool mouse_input() const { return mouse_input_; }
  // Where a handler leaves the cursor, in buffer cells.
  void leave_cursor_at(COORD at);
  // A handler gave the console back since the last call (and the program
  // went on): the console is the caller's to take back.
  bool given_back_meanwhile();

  // The console has gone: closed (CTRL_CLOSE_EVENT), or its input failed.
  // The settings are given back as far as they can be; nothing more is
  // read, and waits return at once.
  bool hung_up() const;

  // The records waiting, as many as fit, without waiting; none when none
  // are, or once the console has hung up (a failed read makes it so).
  // `took_all`: no more were waiting.
  std::span<const INPUT_RECORD> read(bool& took_all);
  // Waits until input comes, or the console hangs up.
  void wait();
  // The same, not past the deadline: false when it came first.
  bool wait_until(std::chrono::steady_clock::time_point deadline);

 private:
  explicit WindowsIo(ConsoleHandles handles) : handles_(std::move(handles)) {}
  DWORD input_mode() const;
  // The console's input has gone (the console was closed or freed):
  // nothing can come any more, and waiting would only spin. The settings
  // are given back and the console has hung up.
  void console_gone();

  static constexpr DWORD records_per_read = 128;

  ConsoleHandles handles_;
  bool ctrl_c_as_key_ = false;
  bool mouse_input_ = false;
  // The console is this process's (save) and its settings are kept.
  bool saved_ = false;
  bool started_ = false;
  INPUT_RECORD records_[records_per_read]{};
};

}  // namespace fieldentry
