// The console on a real terminal, drawn through terminfo on the terminal's
// normal screen (not the alternate one), so what the program wrote stays
// readable after it ends.
//
// The console is as large as the terminal and follows it when it is resized:
// rows() and columns() change, the screen is drawn again from what the
// console holds (cells outside a smaller terminal are kept and show again
// when it grows), and poll_key returns resize_event once.
//
// One console per terminal, and one terminal console per process at a time:
// the terminal's modes and the signal handlers are the process's. Make every
// call on the console from one thread; the library's signal handlers touch
// only the terminal, whichever thread the signal lands on.
//
// The terminal is put back as it was (modes, keypad, attributes, cursor
// visibility and shape) when the console is destroyed, and also when the
// program gets Ctrl-C, SIGTERM, SIGQUIT or SIGHUP, or crashes (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT); then the disposition the program had for
// that signal before open_terminal acts: its own handler runs, or without one
// the default action ends the program. The cursor is left on the line below
// the last row written. When the console is closed the program's handlers
// are back. Ctrl-Z suspends the program with the terminal restored and
// draws the screen again on return. When the terminal goes away (end of
// input, hang-up) the program gets SIGHUP, and the console writes nothing more.
#pragma once

#include <fieldentry/console.h>

#include <memory>
#include <string>

namespace fieldentry {

struct TerminalOptions {
  enum class Device {
    standard_streams,      // standard input and output, which must be the terminal
    controlling_terminal,  // /dev/tty: works with standard input and output redirected
    descriptors,           // input_fd and output_fd, which must be one terminal
  };
  Device device = Device::standard_streams;
  int input_fd = -1;
  int output_fd = -1;
  // Ctrl-C arrives as the ordinary key key::ctrl_c instead of a signal (a
  // field refuses it with a beep).
  bool ctrl_c_as_key = false;
  // Milliseconds a lone Esc waits for the rest of a key sequence; below 0,
  // ESCDELAY when the user set it, 25 otherwise.
  int escape_delay_ms = -1;
};

// Opens the terminal. On failure returns null and a one-line reason in
// `error` (no terminal, a TERM terminfo does not know, a terminal smaller
// than min_rows x min_columns, a terminal console already open in this
// process); the terminal is then left untouched.
std::unique_ptr<Console> open_terminal(int min_rows, int min_columns, std::string& error);
std::unique_ptr<Console> open_terminal(int min_rows, int min_columns,
                                       const TerminalOptions& options, std::string& error);

}  // namespace fieldentry
