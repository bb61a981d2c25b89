// The Windows console's input records as the console interface's key
// presses and clicks: pure translations, kept apart from the console API so
// that tables of cases can test them. The records' fields are copied into
// the small structs below (windows_console.cpp does it); the numbers are the
// Win32 ones.
//
// Keys (key-down events; a release brings nothing, except the character an
// Alt+numpad code composes, which comes with the release of Alt, the
// code's digits bringing nothing):
// - a character (UnicodeChar) is an ordinary key with its code: ASCII as it
//   is, control characters included (DEL is Backspace, as on a terminal),
//   and above 127 the Unicode code point, a UTF-16 surrogate pair joined
//   into one. A surrogate without its other half is an unknown key.
// - Esc is ordinary 27 at once, whatever UnicodeChar says (Wine leaves it 0).
// - AltGr characters (Right Alt, reported as Ctrl+Alt) are characters; Alt
//   with a character key but without Ctrl is an Alt+key: scan::alt_b,
//   alt_d, alt_f and alt_w for B, D, F and W (Shift or not), an unknown key
//   for any other.
// - Shift+Tab is scan::shift_tab; Ctrl+Left and Ctrl+Right are
//   scan::ctrl_left and scan::ctrl_right; Shift with Left, Right, Home and
//   End, and Ctrl+Shift with Left and Right, are scan::shift_left and the
//   like. Ctrl+/ (which types nothing) is Ctrl-_ (31), as on terminals;
//   Ctrl+Z and Ctrl+_ come as their characters, 26 and 31.
// - a key without a character is an extended key with its PC scan code:
//   wVirtualScanCode, which for the PC's keys is the PC's code, or when a
//   console leaves it 0 the code of the virtual key (F1-F12 and the
//   navigation, Insert and Delete keys); unknown when neither says. Such a
//   key with Shift, Ctrl or Alt held (but those two) is unknown, as a
//   terminal's modified keys are.
// - modifier keys alone (Shift, Ctrl, Alt, the Windows keys, the locks)
//   bring nothing, nor does a key that types characters (letters, digits,
//   punctuation, space, the keypad's digits) when it brings none: a dead
//   key, whose accent comes with the next key, or a combination that types
//   nothing.
#pragma once

#include <fieldentry/console.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace fieldentry {

// The fields of a KEY_EVENT_RECORD that matter.
struct WindowsKeyEvent {
  bool key_down = true;
  std::uint16_t virtual_key = 0;    // wVirtualKeyCode
  std::uint16_t scan_code = 0;      // wVirtualScanCode
  char16_t character = 0;           // uChar.UnicodeChar
  std::uint32_t control_state = 0;  // dwControlKeyState
};

// The PC scan code of a virtual key that has one among the keys the field
// knows (F1-F12, Home, End, the arrows, Page Up and Down, Insert, Delete,
// the keypad's 5); 0 for any other.
int scan_code_of_virtual_key(std::uint16_t virtual_key);

// Key events to key presses, one event at a time; it keeps the first half
// of a surrogate pair until the second comes.
class WindowsKeyReader {
 public:
  // Appends the key presses the event makes (none, one, or two when a
  // surrogate was left without its other half) to `keys`.
  void read(const WindowsKeyEvent& event, std::vector<KeyPress>& keys);

 private:
  void read_character(const WindowsKeyEvent& event, std::vector<KeyPress>& keys);
  char16_t high_surrogate_ = 0;
};

// The fields of a MOUSE_EVENT_RECORD that matter; the position is in the
// screen buffer's cells, from 0.
struct WindowsMouseEvent {
  int x = 0;
  int y = 0;
  std::uint32_t buttons = 0;  // dwButtonState
  std::uint32_t flags = 0;    // dwEventFlags
};

// Where the console's window is in its screen buffer: its top left cell,
// from 0, and its size.
struct ConsoleWindow {
  int left = 0;
  int top = 0;
  int rows = 0;
  int columns = 0;
};

// Mouse events to clicks: the press of the left, middle or right button
// (a double click's second press too), at a cell of the window, in screen
// coordinates; releases, motion, the wheel and presses outside the window
// bring nothing. It keeps which buttons are down, to tell presses from
// releases.
class WindowsMouseReader {
 public:
  std::optional<MouseClick> read(const WindowsMouseEvent& event, const ConsoleWindow& window);

 private:
  std::uint32_t buttons_down_ = 0;
};

}  // namespace fieldentry
