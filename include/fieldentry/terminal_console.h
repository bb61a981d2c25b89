// open_terminal and its TerminalOptions: the console on a real terminal.
// On Unix it draws through terminfo on the terminal's normal screen (not
// the alternate one), so what the program wrote stays readable after it
// ends; on Windows it is the Windows console, on the classic console API
// (docs/windows.md). Each option says below what it does.
//
// To call it correctly:
// - One terminal console per process at a time: open_terminal refuses a
//   second while one is open. Make every call on it from the thread that
//   opened it.
// - Output is collected: it reaches the terminal whenever poll_key returns
//   nothing or wait_for_key waits; a program that writes without reading
//   calls flush().
// - A program with an event loop of its own waits on wait_handle() (on
//   Unix an epoll descriptor over the terminal and the pipe the signal
//   handlers write to, so that a resize, the return from Ctrl-Z or from
//   the program's own handler wakes it as a key does; on Windows the
//   console's input handle) until next_deadline() (the escape delay of a
//   lone Esc, the pause that gives the terminal its own colours back),
//   then calls poll_key until it returns nothing (console.h).
// - A resize makes poll_key return resize_event once, rows() and columns()
//   new and the screen drawn again from what the console holds. A paste
//   (where the terminal brackets pastes) comes as paste_event, its text
//   from take_paste, never as keys; after report_clicks(true) has said yes,
//   a click comes as click_event, its cell from take_click.
// - The terminal is put back as it was when the console is destroyed, and
//   on Ctrl-C, SIGTERM, SIGQUIT, SIGHUP, Ctrl-Z and crashes; then the
//   disposition the program had before open_terminal acts, and if the
//   program goes on, the console takes the terminal back and draws the
//   screen again. While the console is open, resize_event stands in for a
//   SIGWINCH handler of the program's own.
// - A terminal that goes away (a read or write that says so, SIGHUP with
//   no handler of the program's own, the Windows console's closing) never
//   ends the program: poll_key returns hangup_event from then on, an open
//   field or form ends with what was typed, and the program decides.
//   Closed after a hang-up, the console leaves SIGHUP ignored where it was
//   at its default: the same hang-up's later SIGHUPs would end the program
//   while it saves.
//
// The rest (signals and signal keys, pastes, clicks, which terminals do
// what) is in README.md, "Using the field in your own program" and
// "Terminals"; how the console keeps these rules, in docs/architecture.md.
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
  // Milliseconds a lone Esc waits for the rest of a key sequence, at most
  // 10000; below 0, ESCDELAY when the user set it, 25 otherwise.
  int escape_delay_ms = -1;
  // For a prompt drawn where the program's output has got to: open_terminal
  // asks the terminal where its cursor is (terminfo's u7, answered as u6
  // says; ESC [ 6 n otherwise) and the console starts with its cursor
  // there, clearing nothing. Keys typed before the answer are kept. Without
  // an answer within half a second, what without_cursor_report says
  // happens; an answer that comes later is dropped, never read as a key.
  // Such a console follows the terminal: Ctrl-Z blanks what it drew, and
  // on the return it asks for the cursor again and draws everything once
  // on the first free line below what the shell wrote; after a resize it
  // asks too, and draws itself where the terminal has moved its lines.
  // Its rows stay the program's own: only the terminal's rows change.
  bool find_cursor = false;
  // With find_cursor, for a program that draws whole lines below what the
  // terminal shows: the console's cursor starts in column 1 of the first
  // free line (the cursor's own when it stands in column 1, the next one
  // otherwise), and when fewer than fresh_rows lines are left from there to
  // the bottom, the terminal scrolls up first to make room, as line feeds on
  // its last row would (never by more than its height, nor past the lines
  // that hold text: with no room at all the console starts on row 1). The
  // lines above stay on the screen as they were, and the console draws
  // only what it writes. 0: the cursor stays where the terminal has it.
  // Below 0, or without find_cursor, open_terminal fails.
  int fresh_rows = 0;
  // With find_cursor, what happens when no answer comes: some terminals do
  // not know the question, and a program run by script(1) whose standard
  // input is not the terminal never hears the answer. The Windows console
  // knows its cursor: it never asks.
  enum class WithoutCursorReport {
    // open_terminal fails: "the terminal did not report its cursor position".
    fail,
    // The console starts on column 1 of a fresh line at the bottom of the
    // screen: the terminal scrolls up one line from its last row (fresh_rows
    // lines when more are asked for), so whatever it showed stays above, and
    // the console goes on as if the answer had put the cursor on the line
    // below the last.
    bottom_line,
  };
  // Not fail without find_cursor: open_terminal fails.
  WithoutCursorReport without_cursor_report = WithoutCursorReport::fail;
};

// Opens the terminal. On failure returns null and a one-line reason in
// `error` (no terminal, descriptors that are not one terminal, no /dev/tty,
// a TERM terminfo does not know, a terminal smaller than min_rows x
// min_columns, a terminal console already open in this process, an escape
// delay past its limit, fresh_rows below 0 or without find_cursor,
// without_cursor_report other than fail without find_cursor, no answer to
// find_cursor when without_cursor_report is fail); the terminal is then left
// as it was.
std::unique_ptr<Console> open_terminal(int min_rows, int min_columns, std::string& error);
std::unique_ptr<Console> open_terminal(int min_rows, int min_columns,
                                       const TerminalOptions& options, std::string& error);

}  // namespace fieldentry
