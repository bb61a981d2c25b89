// The console on a real terminal, drawn through terminfo on the terminal's
// normal screen (not the alternate one), so what the program wrote stays
// readable after it ends.
//
// On Windows open_terminal makes the Windows console instead, through the
// classic console API (the README's Windows section says how it keeps
// these rules there): terminfo, signals, bracketed paste and SGR mouse
// reports below are the Unix console's.
//
// The console is as large as the terminal and follows it when it is resized:
// rows() and columns() change, the screen is drawn again from what the
// console holds (cells outside a smaller terminal are kept and show again
// when it grows), and poll_key returns resize_event once. A resize, or the
// return from Ctrl-Z, is acted on at once, even while wait_for_key blocks.
//
// One console per terminal, and one terminal console per process at a time:
// the terminal's modes and the signal handlers are the process's. Make every
// call on the console from the thread that opened it; the library's signal
// handlers touch only the terminal, whichever thread the signal lands on
// (one that lands elsewhere is passed on to that thread as SIGWINCH).
//
// The terminal is put back as it was (modes, keypad, attributes, cursor
// visibility and the user's own cursor shape, below the program's rows
// the terminal's own colours) when the console is destroyed, and also when the
// program gets Ctrl-C, SIGTERM, SIGQUIT, SIGHUP or Ctrl-Z, or crashes
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT); then the disposition the
// program had for that signal before open_terminal acts: its own handler
// runs (with its own mask and flags), or without one the default action ends
// (or, for Ctrl-Z, suspends) the program. A signal the program ignored stays
// ignored, and the terminal stays as the console set it. If the program's
// handler returns and the program goes on, the console takes the terminal
// back and draws the screen again, as on the return from Ctrl-Z. The cursor
// is left on the line below the last row written. When the console is closed
// the program's handlers are back (a handler the program set meanwhile is
// left in place). While the console is open, its SIGWINCH handler stands in
// for the program's. When the terminal goes away (end of input, hang-up) the
// program gets SIGHUP, and the console writes nothing more; if the program
// goes on after it, it ends with the status SIGHUP gives.
//
// Keys: on a terminal whose locale is UTF-8 (text_is_utf8) a typed
// character is one key with its code point, and a byte that is not UTF-8
// one unknown key; otherwise each byte is a key. Ctrl+Left and Ctrl+Right
// arrive as scan::ctrl_left and scan::ctrl_right, Shift-Tab as
// scan::shift_tab (terminfo's kcbt, and CSI Z on every terminal).
//
// Signal keys: where the terminal has bracketed paste, the console reads
// Ctrl-C, Ctrl-\ and Ctrl-Z itself (ISIG off, the keys as stty has them)
// and sends each, typed, to the terminal's foreground process group as the
// terminal's driver would, when the program next reads a key; inside a
// paste they are text. A hang-up sent while the terminal is there gives it
// back like any ending signal. The handlers' writes never block.
//
// Pastes: where the terminal has bracketed paste (terminfo's BE and BD, or
// xterm and the terminals known to follow it) it is switched on while the
// console is open and off on every way out listed above (and on again after
// Ctrl-Z). A paste then never arrives as keys: it comes as paste_event, with
// its text from take_paste (line breaks and tabs one space each, control
// characters and escape sequences dropped), in pieces of at most 64 KiB. A
// paste whose end marker never comes ends once no byte has come for one
// second. Elsewhere pasted bytes are keys, as typed ones.
//
// Clicks: report_clicks(true) switches xterm's SGR mouse reports on (modes
// 1006 and 1000) where the terminal has them: terminfo's XM when it asks
// for SGR reports, or else xterm and the terminals known to follow it (the
// same names as for bracketed paste); elsewhere (GNU screen, the Linux
// console, a vt100) it returns false and sends nothing. The press of a
// button then comes as click_event, its cell from take_click; releases,
// motion, the wheel and reports that make no sense are dropped silently
// (X10's reports too, from a terminal that ignores mode 1006). Reports are
// off when the console opens, and switched off on every way out listed
// above (and on again after Ctrl-Z) while they are on. While they are off,
// a mouse report is an unknown key, as any sequence nobody asked for.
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
  // an answer within one second open_terminal fails ("the terminal did not
  // report its cursor position").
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
};

// Opens the terminal. On failure returns null and a one-line reason in
// `error` (no terminal, descriptors that are not one terminal, no /dev/tty,
// a TERM terminfo does not know, a terminal smaller than min_rows x
// min_columns, a terminal console already open in this process, an escape
// delay past its limit, fresh_rows below 0 or without find_cursor, no answer
// to find_cursor); the terminal is then left as it was.
std::unique_ptr<Console> open_terminal(int min_rows, int min_columns, std::string& error);
std::unique_ptr<Console> open_terminal(int min_rows, int min_columns,
                                       const TerminalOptions& options, std::string& error);

}  // namespace fieldentry
