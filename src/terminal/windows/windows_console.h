// The console on Windows: the classic console API (ReadConsoleInputW,
// WriteConsoleW, SetConsoleTextAttribute, SetConsoleCursorInfo), which
// open_terminal (open_terminal.cpp) makes on Windows in place of the
// terminfo console.
//
// Why the classic API and not the VT sequences Windows Terminal and conhost
// also understand: the console interface is the PC text screen's, and the
// classic API is that screen. Its key records carry the PC scan code
// (wVirtualScanCode), so every key is one record and never a sequence to
// take apart with a delay for Esc; a colour is the PC attribute, passed as
// it is; and the cursor's shape becomes its height in percent of the cell
// (SetConsoleCursorInfo), where VT has no way to ask for a height at all,
// only a few fixed shapes. Windows Terminal takes the same calls (its conpty
// translates them), so one backend serves both.
//
// What the console does:
// - Output goes into the screen buffer at the window's cells: rows() and
//   columns() are the window's (srWindow), not the buffer's, and row 1,
//   column 1 is the window's top left cell when the console opened (or the
//   last resize). Text is written as UTF-16 with WriteConsoleW, without
//   wrapping at the window's edge; a character that cannot be shown is '?'.
//   Writes are kept and sent together: the cursor is moved and the
//   attribute set only where the next text needs them, and everything is
//   in the buffer whenever poll_key returns nothing or wait_for_key waits.
// - set_colors: the attribute foreground | background << 4, unchanged.
// - The cursor: visible or not, and its height from the shape's scan lines
//   (cursor_height_percent), with SetConsoleCursorInfo.
// - beep: the console's own bell (BEL written with processed output); under
//   Wine, whose console drops BEL, Beep(), which Wine writes as BEL to the
//   terminal it runs in.
// - Keys: ReadConsoleInputW's key records, as windows_keys.h says. Pastes
//   arrive as the keys of their characters (the console has no bracketed
//   paste), a line break as Enter; take_paste has nothing. Esc needs no
//   delay: escape_delay_ms is checked but has no effect.
// - Resizes: a WINDOW_BUFFER_SIZE_EVENT makes the console read the window's
//   size again; when it has changed, the screen is drawn again from what
//   the console holds and poll_key returns resize_event. (The console sends
//   the event when its buffer changes size; a window that grows within an
//   unchanged buffer is seen at the next one.)
// - Clicks: report_clicks(true) asks for mouse records (ENABLE_MOUSE_INPUT)
//   and switches Quick Edit off while they are on, or the console would
//   take the mouse for selecting text; a press of the left, middle or right
//   button on a cell of the window comes as click_event.
// - wait_for_key waits on the input handle (WaitForSingleObject), using no
//   processor time; records that make no key (releases, focus, menus) are
//   taken out as they are read, so the handle is not left signalled.
// - Text is Unicode both ways (text_is_utf8). The input and output code
//   pages are UTF-8 while the console is open, for a program that writes
//   narrow text to it meanwhile.
// - When the console's input goes away (the console freed or closed) the
//   program ends, the console given back, as a console's closing ends it:
//   nothing could come any more, and waiting would spin.
//
// The console is given back exactly as it was — the input and output
// modes, the attribute, the cursor's height and visibility, both code
// pages — when the console is destroyed, and also on Ctrl-C, Ctrl-Break or
// the console's closing (a handler of SetConsoleCtrlHandler, called on a
// thread of its own), and on a crash (an unhandled exception, abort). Then
// whatever handled the event before open_terminal acts: the program's own
// console handler, or the default one that ends the process. If the
// program goes on, the console takes the window back (modes, code pages,
// the screen drawn again) at the next poll_key or wait_for_key. The cursor
// is left at the start of the line below the last row written.
//
// TerminalOptions on Windows:
// - device: standard_streams uses the standard handles, which must both be
//   the console (a redirected one fails: GetConsoleMode says it is not);
//   controlling_terminal opens CONIN$ and CONOUT$, the process's console
//   whatever the standard handles are; descriptors takes the C runtime's
//   descriptors input_fd and output_fd (_get_osfhandle).
// - ctrl_c_as_key: processed input off, so that Ctrl-C is the key
//   key::ctrl_c. (Where a console signals Ctrl-C all the same — Wine's
//   does — the console handler puts the key into the input instead.)
// - find_cursor: the console starts at the buffer's cursor, clearing
//   nothing; no query is needed. fresh_rows: when fewer lines than that are
//   left below it, the window's content is scrolled up first by line feeds
//   on its last row, as on a terminal.
//
// Errors (one line, the console left as it was): no console (standard
// input or output redirected, or no console at all), a window smaller than
// asked for, a console already open in this process, a call the console
// refuses while being set up.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/terminal_console.h>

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
  void clear_screen() override { screen_.clear(); }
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
  void write_text(std::string_view text) override;
  void end_line() override { screen_.model().end_line(); }
  int cursor_column() const override { return screen_.model().cursor().column; }
  int cursor_row() const override { return screen_.model().cursor().row; }
  int foreground() const override { return screen_.model().foreground(); }
  int background() const override { return screen_.model().background(); }
  bool text_is_utf8() const override { return true; }
  std::optional<KeyPress> poll_key() override;
  void wait_for_key() override;
  void beep() override { screen_.beep(); }
  bool report_clicks(bool on) override;
  MouseClick take_click() override { return std::exchange(last_click_, {}); }
  void flush() override { screen_.flush(); }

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
