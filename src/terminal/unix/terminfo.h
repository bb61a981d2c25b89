// What the terminal console learns from terminfo: the strings and numbers the
// output uses and the byte sequences the keys send. The only part of the
// library that talks to terminfo; everything else sees plain strings.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/unix/key_decoder.h"

namespace fieldentry {

// What a terminal does with the lines it shows when it changes size (a
// console drawn amid them must find them again).
enum class ResizeMoves {
  // As far as its cursor goes: it slides them up to keep the cursor's line
  // in sight when it shrinks, reflows them, or brings them back from its
  // history when it grows (xterm, st, alacritty, and libvterm).
  with_cursor,
  // Up, when it loses rows, until the lowest line with text is in sight,
  // the cursor only kept within the screen; with the cursor when a new
  // width reflows them (kitty).
  keeping_lowest_text,
  // Nothing that can be told: it keeps its top lines and only moves the
  // cursor (rxvt-unicode), or its cursor lands a line off (mlterm).
  nothing,
};

// The terminfo strings and numbers the output uses; empty when the terminal
// lacks one. Padding ($<...>) is already removed.
struct TerminalCapabilities {
  std::string cursor_address;       // cup
  std::string column_address;       // hpa
  std::string cursor_left;          // cub1
  std::string cursor_right;         // cuf1
  std::string parm_left;            // cub
  std::string parm_right;           // cuf
  std::string carriage_return;      // cr
  std::string cursor_invisible;     // civis
  std::string cursor_normal;        // cnorm
  std::string set_cursor_style;     // Ss
  std::string reset_cursor_style;   // Se
  std::string set_a_foreground;     // setaf
  std::string set_a_background;     // setab
  std::string set_foreground;       // setf
  std::string set_background;       // setb
  std::string exit_attributes;      // sgr0
  std::string reverse;              // rev
  std::string standout;             // smso
  std::string bold;                 // bold
  std::string enter_underline;      // smul
  std::string original_pair;        // op
  std::string clear_screen;         // clear
  std::string clear_to_end;         // ed: from the cursor to the end of the screen
  std::string clear_to_line_end;    // el: from the cursor to the end of its line
  std::string clear_to_line_start;  // el1: from the start of the line to the cursor
  std::string bell;                 // bel
  std::string flash;                // flash
  std::string keypad_on;            // smkx
  std::string keypad_off;           // rmkx
  std::string insert_char;          // ich1
  std::string parm_insert_char;     // ich
  std::string delete_char;          // dch1
  std::string parm_delete_char;     // dch
  std::string scroll_forward;       // ind: a line feed that scrolls on the last row
  int colors = 0;
  bool back_color_erase = false;  // bce
  bool move_in_standout = false;  // msgr
  // The Linux console has no Ss but a shape sequence of its own, which its
  // cnorm resets (it ends in ESC [ ? 0 c).
  bool linux_cursor_shape = false;
  // Takes OSC 52 to set the clipboard: its entry has Ms, or it is a
  // terminal known to take it whose entry does not say so.
  bool clipboard = false;
  ResizeMoves resize_moves = ResizeMoves::with_cursor;
};

// Whether the terminal named `term` is known to take OSC 52 whatever its
// entry says.
bool known_to_take_osc52(std::string_view term);

// What the terminal named `term` does to its lines on a resize.
ResizeMoves resize_moves_for(std::string_view term);

// Bracketed paste: what switches it on and off, and what the terminal then
// sends around a paste. All empty when the terminal has none.
struct BracketedPaste {
  std::string on;     // BE
  std::string off;    // BD
  std::string start;  // PS
  std::string end;    // PE
  bool available() const { return !on.empty(); }
};

// Mouse clicks reported as xterm's SGR reports (mode 1006, with 1000's
// button presses and releases): what switches them on and off. Both empty
// when the terminal cannot report them.
struct MouseClicks {
  std::string on;
  std::string off;
  bool available() const { return !on.empty(); }
};

// What the input side learns from terminfo besides the keys.
struct InputCapabilities {
  BracketedPaste paste;
  MouseClicks clicks;
  std::string cursor_query;   // u7, or ESC [ 6 n
  std::string cursor_report;  // u6, or ESC [ %i %d ; %d R
};

namespace terminfo {
// Reads the entry for $TERM; status as setupterm reports it (-1: no
// database, 0: unknown terminal).
bool setup(int fd, int& status);
// For tests: the entry of a named terminal.
bool setup_named(const char* term);
int number(const char* name);          // -1 when absent
std::string string(const char* name);  // empty when absent; padding removed
// A parameterised string with its values filled in; empty when it is empty
// or cannot be expanded.
std::string expand(const std::string& capability, int p1, int p2 = 0);
}  // namespace terminfo

// Reads the capabilities of the terminal terminfo has been set up for;
// `term` is its name.
TerminalCapabilities load_capabilities(std::string_view term);

// How the cursor's shape is set and given back.
struct CursorStyles {
  std::string set;    // one parameter: the DECSCUSR style
  std::string reset;  // the user's own shape again
};
// Ss and Se from terminfo (empty when absent), or DECSCUSR (ESC [ n SP q)
// for the terminals known to take it whose entries may not say so; the
// reset is ESC [ 0 SP q where that means the shape the user configured,
// Se otherwise. Empty for a terminal known to take neither.
CursorStyles cursor_styles_for(std::string_view term, std::string ss, std::string se);

std::string strip_padding(std::string_view capability);

// Reads what the input side needs for the terminal terminfo has been set up
// for; `term` is its name.
InputCapabilities load_input_capabilities(std::string_view term);

// Bracketed paste from terminfo's strings (empty when absent): BE and BD
// when the entry has them, with PS and PE or else xterm's markers; xterm's
// own sequences for the terminals known to have them whose entry may not
// say so (the xterm family, VTE, Konsole, rxvt-unicode, PuTTY, tmux and
// the like); otherwise none.
BracketedPaste bracketed_paste_for(std::string_view term, std::string on, std::string off,
                                   std::string start, std::string end);

// Mouse clicks from terminfo's XM expanded to switch the mouse on and off
// (empty when absent): those strings when they ask for SGR reports (mode
// 1006) and can be undone; otherwise xterm's own for the terminals known to
// follow xterm (the same names as for bracketed paste); otherwise none.
MouseClicks mouse_clicks_for(std::string_view term, std::string xm_on, std::string xm_off);

// A cursor position report found in bytes that may hold typed keys too.
struct CursorReport {
  std::size_t at;      // where it starts
  std::size_t length;  // its bytes
  int row;             // counted from 1
  int column;
};
// The first report in `bytes` shaped as `format` says (u6: literal bytes,
// %i, %d and %%; the first number is the row). An empty or unknown format
// reads as ESC [ %i %d ; %d R.
std::optional<CursorReport> find_cursor_report(std::string_view format, std::string_view bytes);

// The sequences common terminals send whether or not terminfo lists them.
KeyTable common_key_sequences();

// The key strings of the terminal terminfo has been set up for, then the
// common ones: what the key decoder is given.
KeyTable terminal_key_table();

}  // namespace fieldentry
