#include "terminal/windows/windows_keys.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "terminal/windows/windows_api.h"

namespace fieldentry {
namespace {

constexpr std::uint32_t alt_keys = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr std::uint32_t ctrl_keys = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr std::uint32_t modifier_keys = alt_keys | ctrl_keys | SHIFT_PRESSED;
constexpr int delete_character = 0x7F;

bool is_modifier_key(std::uint16_t virtual_key) {
  switch (virtual_key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// The keys that type characters: letters, digits, punctuation, the space
// bar and the keypad's digits and operators.
bool is_character_key(std::uint16_t virtual_key) {
  return (virtual_key >= '0' && virtual_key <= '9') || (virtual_key >= 'A' && virtual_key <= 'Z') ||
         virtual_key == VK_SPACE || (virtual_key >= VK_NUMPAD0 && virtual_key <= VK_DIVIDE) ||
         (virtual_key >= VK_OEM_1 && virtual_key <= VK_OEM_3) ||
         (virtual_key >= VK_OEM_4 && virtual_key <= VK_OEM_8) || virtual_key == VK_OEM_102;
}

// Alt held on the keypad (not the grey keys) composes a character by its
// code, digit by digit; without Num Lock the digits are the keypad's
// navigation keys.
bool is_alt_numpad_digit(const WindowsKeyEvent& event) {
  const std::uint32_t state = event.control_state;
  const bool alt_alone = (state & alt_keys) != 0 && (state & (ctrl_keys | SHIFT_PRESSED)) == 0;
  return alt_alone && (state & ENHANCED_KEY) == 0 && event.scan_code >= 71 &&
         event.scan_code <= 82 && event.scan_code != 74 &&
         event.scan_code != 78;  // not the keypad's - and +
}

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

char32_t joined(char16_t high, char16_t low) {
  return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) +
         (static_cast<char32_t>(low) - 0xDC00);
}

constexpr KeyPress unknown_key = extended(scan::unknown);

// A key without a character: its scan code, or the two Ctrl+arrows the
// field knows; other modified keys are unknown.
KeyPress extended_key(const WindowsKeyEvent& event) {
  int scan = event.scan_code != 0 ? event.scan_code : scan_code_of_virtual_key(event.virtual_key);
  if (scan == 0) return unknown_key;
  const std::uint32_t modifiers = event.control_state & modifier_keys;
  if (modifiers == 0) return extended(scan);
  const std::uint16_t vk = event.virtual_key;
  const bool ctrl_alone = (modifiers & ~ctrl_keys) == 0;
  if (ctrl_alone && vk == VK_LEFT) return extended(scan::ctrl_left);
  if (ctrl_alone && vk == VK_RIGHT) return extended(scan::ctrl_right);
  if (modifiers == SHIFT_PRESSED) {
    if (vk == VK_LEFT) return extended(scan::shift_left);
    if (vk == VK_RIGHT) return extended(scan::shift_right);
    if (vk == VK_HOME) return extended(scan::shift_home);
    if (vk == VK_END) return extended(scan::shift_end);
  }
  const bool ctrl_shift = (modifiers & SHIFT_PRESSED) != 0 && (modifiers & alt_keys) == 0;
  if (ctrl_shift && vk == VK_LEFT) return extended(scan::shift_ctrl_left);
  if (ctrl_shift && vk == VK_RIGHT) return extended(scan::shift_ctrl_right);
  const bool alt_alone = (modifiers & ~alt_keys) == 0;
  if (alt_alone && event.virtual_key == VK_DOWN) return extended(scan::alt_down);
  return unknown_key;
}

// Alt with a letter key: the PC's Alt code for the four the field knows
// (Shift or not), unknown for any other.
KeyPress alt_key(std::uint16_t virtual_key) {
  switch (virtual_key) {
    case 'B':
      return extended(scan::alt_b);
    case 'D':
      return extended(scan::alt_d);
    case 'F':
      return extended(scan::alt_f);
    case 'W':
      return extended(scan::alt_w);
    default:
      return unknown_key;
  }
}

// Ctrl with / types nothing on Windows; terminals send Ctrl-_ for it.
bool is_ctrl_slash(const WindowsKeyEvent& event) {
  const std::uint32_t modifiers = event.control_state & modifier_keys;
  return event.virtual_key == VK_OEM_2 && modifiers != 0 && (modifiers & ~ctrl_keys) == 0;
}

}  // namespace

int scan_code_of_virtual_key(std::uint16_t virtual_key) {
  if (virtual_key >= VK_F1 && virtual_key <= VK_F10) return scan::f1 + (virtual_key - VK_F1);
  switch (virtual_key) {
    case VK_F11:
      return 87;
    case VK_F12:
      return 88;
    case VK_HOME:
      return scan::home;
    case VK_UP:
      return scan::up;
    case VK_PRIOR:
      return scan::page_up;
    case VK_LEFT:
      return scan::left;
    case VK_CLEAR:
      return 76;  // the keypad's 5 without Num Lock
    case VK_RIGHT:
      return scan::right;
    case VK_END:
      return scan::end;
    case VK_DOWN:
      return scan::down;
    case VK_NEXT:
      return scan::page_down;
    case VK_INSERT:
      return scan::insert;
    case VK_DELETE:
      return scan::del;
    default:
      return 0;
  }
}

void WindowsKeyReader::read(const WindowsKeyEvent& event, std::vector<KeyPress>& keys) {
  if (!event.key_down) {
    // Alt+numpad: the composed character comes with Alt's release.
    if (event.virtual_key == VK_MENU && event.character != 0) read_character(event, keys);
    return;
  }
  if (is_modifier_key(event.virtual_key)) return;
  if (event.character != 0) {
    read_character(event, keys);
    return;
  }
  if (high_surrogate_ != 0) {
    high_surrogate_ = 0;
    keys.push_back(unknown_key);
  }
  if (event.virtual_key == VK_ESCAPE) {
    keys.push_back(ordinary(key::escape));
    return;
  }
  if (is_ctrl_slash(event)) {
    keys.push_back(ordinary(key::ctrl_underscore));
    return;
  }
  // A dead key waiting for the next one, or a combination that types
  // nothing: the character, if any, comes with a later key.
  if (is_character_key(event.virtual_key)) return;
  if (is_alt_numpad_digit(event)) return;
  keys.push_back(extended_key(event));
}

void WindowsKeyReader::read_character(const WindowsKeyEvent& event, std::vector<KeyPress>& keys) {
  const char16_t c = event.character;
  if (is_low_surrogate(c)) {
    if (high_surrogate_ == 0) {
      keys.push_back(unknown_key);
    } else {
      keys.push_back(ordinary(static_cast<int>(joined(high_surrogate_, c))));
      high_surrogate_ = 0;
    }
    return;
  }
  if (high_surrogate_ != 0) {
    high_surrogate_ = 0;
    keys.push_back(unknown_key);
  }
  if (is_high_surrogate(c)) {
    high_surrogate_ = c;
    return;
  }
  const std::uint32_t state = event.control_state;
  // AltGr is Ctrl+Alt to the console; Alt alone makes an Alt+key.
  if ((state & alt_keys) != 0 && (state & ctrl_keys) == 0) {
    keys.push_back(alt_key(event.virtual_key));
    return;
  }
  if (c == key::escape || event.virtual_key == VK_ESCAPE) {
    keys.push_back(ordinary(key::escape));
  } else if (c == key::tab && (state & SHIFT_PRESSED) != 0) {
    keys.push_back(extended(scan::shift_tab));
  } else if (c == delete_character) {
    keys.push_back(ordinary(key::backspace));
  } else {
    keys.push_back(ordinary(c));
  }
}

std::optional<MouseClick> WindowsMouseReader::read(const WindowsMouseEvent& event,
                                                   const ConsoleWindow& window) {
  constexpr std::uint32_t buttons =
      FROM_LEFT_1ST_BUTTON_PRESSED | RIGHTMOST_BUTTON_PRESSED | FROM_LEFT_2ND_BUTTON_PRESSED;
  // The wheel's events carry its turn in the high word, not buttons.
  if ((event.flags & (MOUSE_WHEELED | MOUSE_HWHEELED)) != 0) return std::nullopt;
  const std::uint32_t down = event.buttons & buttons;
  const std::uint32_t pressed = down & ~buttons_down_;
  buttons_down_ = down;
  if (pressed == 0 || (event.flags & MOUSE_MOVED) != 0) return std::nullopt;
  const int row = event.y - window.top + 1;
  const int column = event.x - window.left + 1;
  if (row < 1 || row > window.rows || column < 1 || column > window.columns) return std::nullopt;
  return MouseClick{row, column};
}

}  // namespace fieldentry
