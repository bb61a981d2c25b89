// The console on a real terminal, through terminfo: standard input and
// output must be the terminal. The screen is drawn on the terminal's normal
// screen (not the alternate one), so what the program wrote stays readable
// after it ends.
//
// The terminal is put back as it was (modes, keypad, attributes, cursor
// visibility and shape) when the console is destroyed, and also when the
// program is ended by Ctrl-C, SIGTERM, SIGQUIT or SIGHUP, or crashes (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT); the cursor is then left on the line below
// the last row written. Ctrl-Z suspends the program
// with the terminal restored and repaints the screen on return. When the
// terminal goes away (end of input, hang-up) the program ends as if by
// SIGHUP, writing nothing more.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/terminal_console.h>

#include <cstdint>
#include <memory>
#include <string>

namespace fieldentry {

class TerminalSession;

class TerminalConsole : public Console {
 public:
  // Opens the terminal. On failure returns null and a one-line reason in
  // `error` (no terminal, a TERM terminfo does not know, a terminal smaller
  // than needed, a terminal console already open in this process); the
  // terminal is then left untouched.
  static std::unique_ptr<TerminalConsole> open(int needed_rows, int needed_columns,
                                               std::string& error);
  // Puts the terminal back as it was.
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  int rows() const override;
  int columns() const override;
  void clear_screen() override;
  void move_cursor(int row, int column) override;
  void move_to_column(int column) override;
  void set_cursor_visible(bool visible) override;
  void set_cursor_shape(int first_line, int last_line) override;
  void set_colors(int foreground, int background) override;
  void write_text(std::string_view text) override;
  void end_line() override;
  int cursor_column() const override;
  std::optional<KeyPress> poll_key() override;
  void wait_for_key() override;
  void beep() override;

 private:
  explicit TerminalConsole(std::unique_ptr<TerminalSession> session);
  std::unique_ptr<TerminalSession> session_;
};

// Milliseconds a lone Esc waits for the rest of a key sequence: ESCDELAY
// when the user set it, 25 otherwise.
int escape_delay_from_environment();

}  // namespace fieldentry
