// The console: the screen and keyboard operations the field routine and
// programs are written against. Two implementations come with the library: a
// real terminal (terminal_console.h) and an in-memory screen for tests
// (memory_console.h). Code above this layer never sees a terminal library.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fieldentry {

class ScreenModel;

// Screen coordinates are counted from 1 at the top left. The in-memory
// console is this size unless told otherwise; a terminal is its own size.
inline constexpr int default_rows = 25;
inline constexpr int default_columns = 80;

// What Console::wait_handle gives when the console has nothing to wait on.
inline constexpr std::intptr_t no_wait_handle = -1;

// Indices of the 16-colour PC text palette.
namespace color {
inline constexpr int black = 0;
inline constexpr int blue = 1;
inline constexpr int green = 2;
inline constexpr int cyan = 3;
inline constexpr int red = 4;
inline constexpr int magenta = 5;
inline constexpr int brown = 6;
inline constexpr int light_gray = 7;
inline constexpr int dark_gray = 8;
inline constexpr int light_blue = 9;
inline constexpr int light_green = 10;
inline constexpr int light_cyan = 11;
inline constexpr int light_red = 12;
inline constexpr int light_magenta = 13;
inline constexpr int yellow = 14;
inline constexpr int white = 15;
// Not a palette colour: the terminal's own foreground or background, the
// colours it shows text in between programs (on Windows, the console's when
// it opened). Blank cells a console has never written are in these.
inline constexpr int terminal_default = 16;
}  // namespace color

// Whether a colour can be given to Console::set_colors.
inline constexpr bool is_console_color(int color) {
  return color >= color::black && color <= color::terminal_default;
}

// How text is drawn besides its colours, for a screen without colours (the
// NO_COLOR convention): flags, combined with |.
namespace text_style {
inline constexpr int plain = 0;
inline constexpr int underline = 1;
inline constexpr int reverse = 2;  // foreground and background swapped
inline constexpr int all = underline | reverse;
}  // namespace text_style

// A cursor shape as the first and last scan line it covers in a cell, 0 the
// top line and 7 the bottom one.
struct CursorShape {
  int first_line = 7;
  int last_line = 7;

  friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

namespace cursor_shape {
inline constexpr CursorShape bar{7, 7};        // the bottom line alone (overwrite): an underline
inline constexpr CursorShape underline{6, 7};  // the PC's usual cursor
inline constexpr CursorShape block{0, 7};      // the whole cell (insert)
}  // namespace cursor_shape

// One key press: an ordinary key with its character code, or an extended key
// with its PC keyboard scan code. A character code is ASCII (1-127, the
// control keys included) or, above 127, the Unicode code point of a typed
// character on a console whose text is UTF-8 (Console::text_is_utf8), or the
// byte as sent on one whose text is not. Sequences a terminal sends for keys
// the PC keyboard table has no code for, and bytes that are not UTF-8 on a
// UTF-8 console, arrive as one extended key with scan::unknown.
struct KeyPress {
  bool extended = false;
  int code = 0;

  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// Character codes of the ordinary keys with a meaning of their own.
namespace key {
inline constexpr int ctrl_a = 1;
inline constexpr int ctrl_b = 2;
inline constexpr int ctrl_c = 3;  // only when the terminal is asked to pass it on
inline constexpr int ctrl_d = 4;
inline constexpr int ctrl_e = 5;
inline constexpr int ctrl_f = 6;
inline constexpr int backspace = 8;
inline constexpr int tab = 9;
inline constexpr int ctrl_k = 11;
inline constexpr int enter = 13;
inline constexpr int ctrl_t = 20;
inline constexpr int ctrl_u = 21;
inline constexpr int ctrl_w = 23;
inline constexpr int ctrl_y = 25;
inline constexpr int ctrl_z = 26;  // a key on Windows; on Unix the terminal's suspend
inline constexpr int escape = 27;
// Ctrl-^ (Ctrl-6 on most terminals): redo, beside Ctrl-_ for undo.
inline constexpr int ctrl_caret = 30;
// Ctrl-_ (most terminals send it for Ctrl-/ too).
inline constexpr int ctrl_underscore = 31;
}  // namespace key

// PC keyboard scan codes of the extended keys.
namespace scan {
inline constexpr int unknown = 0;
// Shift-Tab, the PC's extended code for the back tab.
inline constexpr int shift_tab = 15;
inline constexpr int f1 = 59;
inline constexpr int f2 = 60;
inline constexpr int f3 = 61;
inline constexpr int f4 = 62;
inline constexpr int f5 = 63;
inline constexpr int f6 = 64;
inline constexpr int f7 = 65;
inline constexpr int f8 = 66;
inline constexpr int f9 = 67;
inline constexpr int f10 = 68;
inline constexpr int home = 71;
inline constexpr int up = 72;
inline constexpr int page_up = 73;
inline constexpr int left = 75;
inline constexpr int right = 77;
inline constexpr int end = 79;
inline constexpr int down = 80;
inline constexpr int page_down = 81;
inline constexpr int insert = 82;
inline constexpr int del = 83;
inline constexpr int ctrl_left = 115;
inline constexpr int ctrl_right = 116;
inline constexpr int alt_down = 160;
// Alt with a letter: the PC's extended codes, the letter's scan code.
inline constexpr int alt_w = 17;
inline constexpr int alt_d = 32;
inline constexpr int alt_f = 33;
inline constexpr int alt_b = 48;
// Keys the PC keyboard table has no code of its own for: Shift with the
// moving keys, which select. Outside the PC's scan codes, as resize is.
inline constexpr int shift_left = 0x110;
inline constexpr int shift_right = 0x111;
inline constexpr int shift_home = 0x112;
inline constexpr int shift_end = 0x113;
inline constexpr int shift_ctrl_left = 0x114;
inline constexpr int shift_ctrl_right = 0x115;
// Not a key: the screen has changed size (rows() and columns() already tell
// the new one) and has been drawn again from what the console holds. Outside
// the PC's scan codes, so that no key is mistaken for it.
inline constexpr int resize = 0x100;
// Not a key: the user pasted text, which Console::take_paste hands over.
inline constexpr int paste = 0x101;
// Not a key: a mouse button was pressed, on a console asked for clicks
// (Console::report_clicks); Console::take_click says where.
inline constexpr int click = 0x102;
// Not a key: the terminal has gone away (its window closed, its line hung
// up, SIGHUP with no handler of the program's own). The console has given
// back what it could; from now on every poll_key returns hangup_event
// again, wait_for_key returns at once and output is dropped. An open field
// or form ends with it, its text as it stands, for the program to save.
inline constexpr int hangup = 0x103;
}  // namespace scan

inline constexpr KeyPress ordinary(int code) { return {false, code}; }
inline constexpr KeyPress extended(int code) { return {true, code}; }
inline constexpr KeyPress resize_event = extended(scan::resize);
inline constexpr KeyPress paste_event = extended(scan::paste);
inline constexpr KeyPress click_event = extended(scan::click);
inline constexpr KeyPress hangup_event = extended(scan::hangup);

// Where a mouse button was pressed: the cell, in screen coordinates; row 0
// when there was no click.
struct MouseClick {
  int row = 0;
  int column = 0;

  friend bool operator==(const MouseClick&, const MouseClick&) = default;
};

// A piece of pasted text, as paste_as_text (text.h) makes it: line breaks
// and tabs are spaces, and no control character or key sequence is left in
// it. A long paste comes in several pieces, one paste_event each, each of
// whole code points (a character's combining marks may start the next);
// the first piece of each paste says so.
struct PastedText {
  std::string text = {};
  bool starts_paste = true;
};

class Console {
 public:
  virtual ~Console() = default;

  // The screen's size, in rows and columns. It changes only inside
  // poll_key and wait_for_key, and the next poll_key then returns
  // resize_event.
  virtual int rows() const = 0;
  virtual int columns() const = 0;

  // Every cell blank in the current colours (in no text style); cursor to
  // row 1, column 1.
  virtual void clear_screen() = 0;
  virtual void move_cursor(int row, int column) = 0;
  // Cursor to that column of its current row.
  virtual void move_to_column(int column) = 0;
  // Shows or hides the cursor; the shape is kept.
  virtual void set_cursor_visible(bool visible) = 0;
  // Shape as the first and last scan line covered, 0 top to 7 bottom:
  // 0-7 is a block, 7-7 the bottom line alone (a terminal's underline).
  virtual void set_cursor_shape(int first_line, int last_line) = 0;
  void set_cursor_shape(CursorShape shape) { set_cursor_shape(shape.first_line, shape.last_line); }
  // A palette index 0-15 or color::terminal_default each; any other value
  // throws std::invalid_argument and changes nothing.
  virtual void set_colors(int foreground, int background) = 0;
  // The style of what is written from now on (text_style flags);
  // std::invalid_argument for other bits. Kept apart from the colours:
  // set_colors leaves it as it is. A console that cannot show a style
  // ignores it.
  virtual void set_text_style(int /*style*/) {}
  virtual int text_style() const { return text_style::plain; }
  // The text's characters at the cursor in the current colours; the cursor
  // moves right by each character's cells (text.h), also while hidden. A
  // character that cannot be shown is drawn as '?' in one cell. What would
  // fall past the last column (a wide character's second half included) is
  // not written. On a console whose text is not UTF-8, give ASCII.
  virtual void write_text(std::string_view text) = 0;
  // Cursor to column 1 of the next row.
  virtual void end_line() = 0;
  virtual int cursor_column() const = 0;
  virtual int cursor_row() const = 0;
  // The colours set_colors set last.
  virtual int foreground() const = 0;
  virtual int background() const = 0;
  // Whether text is UTF-8 both ways: what write_text is given and what keys
  // bring. Otherwise only ASCII is sure to show as written.
  virtual bool text_is_utf8() const = 0;
  // Returns at once: the oldest waiting key press, or nothing. When it
  // returns nothing, everything written so far is on the screen.
  virtual std::optional<KeyPress> poll_key() = 0;
  // Blocks, without using the processor, until poll_key may have something
  // to return. It may return early (a signal, a timer of the key decoder);
  // callers simply poll again. Everything written is on the screen first.
  // Once the terminal has hung up it returns at once.
  virtual void wait_for_key() = 0;
  // The terminal has gone away: poll_key returns hangup_event. A program
  // asks here, without taking a key, how it is to end.
  virtual bool hung_up() const { return false; }
  // The same, but not past `deadline`: true when poll_key may have
  // something to return (input came, a signal or a timer of the console's
  // own asks for a call), false when the deadline came first with nothing.
  // A console of your own that does not override it sleeps until the
  // deadline and says true.
  virtual bool wait_for_key(std::chrono::steady_clock::time_point deadline);
  bool wait_for_key(std::chrono::milliseconds timeout) {
    return wait_for_key(std::chrono::steady_clock::now() + timeout);
  }

  // For a program that waits in an event loop of its own (poll, epoll,
  // libuv, Asio, GLib) instead of in wait_for_key: wait until wait_handle()
  // is readable (on Windows: signalled) or next_deadline() has come,
  // whichever is first, then call poll_key until it returns nothing, which
  // also puts everything written on the screen. Write after that only with
  // a flush() before you wait again.
  //
  // The descriptor (Unix) or HANDLE (Windows, as an integer) that becomes
  // readable whenever poll_key may have something to return: input, and on
  // Unix also a resize, the return from Ctrl-Z and the return of the
  // program's own signal handler. Level-triggered: it stays readable until
  // poll_key has taken what made it so. Owned by the console, valid while
  // it is open; never read it yourself. no_wait_handle when the console has
  // none (MemoryConsole: its keys are always there).
  virtual std::intptr_t wait_handle() const { return no_wait_handle; }
  // The latest moment to call poll_key again even though wait_handle()
  // stays quiet: the end of the escape delay of a lone Esc (or of a key
  // sequence cut short), of a paste whose end never came, and of the pause
  // after which a terminal gets its own colours back. Nothing when the
  // console needs no call until input comes. It changes only inside the
  // console's calls: ask again after each round of poll_key.
  virtual std::optional<std::chrono::steady_clock::time_point> next_deadline() const {
    return std::nullopt;
  }
  virtual void beep() = 0;
  // The pasted text of the paste_event poll_key has just returned; empty
  // when there is none.
  virtual PastedText take_paste() { return {}; }
  // Asks for click_event when a mouse button is pressed (on), or no longer
  // (off); returns whether this console can report clicks at all. Off when
  // a console opens. Only presses are reported: the left, middle or right
  // button, never a release, motion or the wheel.
  virtual bool report_clicks(bool /*on*/) { return false; }
  // The cell of the click_event poll_key has just returned; row 0 when
  // there is none.
  virtual MouseClick take_click() { return {}; }
  // Puts everything written so far on the screen, for a program that
  // writes without reading keys.
  virtual void flush() {}
  // The cells as the console shows them, where it keeps them (the consoles
  // that come with the library do); nothing otherwise. A choice field's
  // list puts back from it the cells it covered.
  virtual const ScreenModel* screen_model() const { return nullptr; }
  // Puts UTF-8 `text` on the system's clipboard where this console can reach
  // it (a terminal that takes OSC 52, the Windows clipboard); returns whether
  // it could. Nothing is known of whether the terminal kept it.
  virtual bool copy_to_clipboard(std::string_view /*text*/) { return false; }
};

}  // namespace fieldentry
