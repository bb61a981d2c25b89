#include "terminal/unix/exact_keys.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/unix/sequence_number.h"

namespace fieldentry {
namespace {

// The modifier bits, as the encodings send them less one.
constexpr int shift_bit = 1;
constexpr int alt_bit = 2;
constexpr int ctrl_bit = 4;
// Caps Lock and Num Lock: states, not keys held, so they change nothing.
constexpr int lock_bits = 64 | 128;

constexpr KeyPress unknown = extended(scan::unknown);

// At most seven digits: the largest code point and kitty's key numbers fit.
std::optional<int> number(std::string_view digits) { return sequence_number(digits, 7); }

// The first field of a parameter: up to ':' (kitty's sub-fields, the
// alternate keys and the event type, which level 1 never sends).
std::string_view main_field(std::string_view parameter) {
  return parameter.substr(0, parameter.find(':'));
}

// Splits "a;b;c" in at most three parameters.
struct Parameters {
  std::string_view field[3];
  int count = 0;
};

std::optional<Parameters> split(std::string_view body) {
  Parameters parameters;
  for (;;) {
    if (parameters.count == 3) return std::nullopt;
    const std::size_t end = body.find(';');
    parameters.field[parameters.count++] = body.substr(0, end);
    if (end == std::string_view::npos) return parameters;
    body.remove_prefix(end + 1);
  }
}

// kitty's numbers for the keypad's keys that type nothing.
constexpr int keypad_enter = 57414;
constexpr int keypad_left = 57417;
constexpr int keypad_delete = 57426;

// A moving key of the keypad, with the modifiers the PC has codes for.
KeyPress keypad_key(int code, int modifiers) {
  static constexpr int plain[] = {scan::left,    scan::right,     scan::up,   scan::down,
                                  scan::page_up, scan::page_down, scan::home, scan::end,
                                  scan::insert,  scan::del};
  const int scan_code = plain[code - keypad_left];
  if (modifiers == 0) return extended(scan_code);
  const bool is_left = scan_code == scan::left;
  const bool is_right = scan_code == scan::right;
  if (modifiers == shift_bit) {
    if (is_left) return extended(scan::shift_left);
    if (is_right) return extended(scan::shift_right);
    if (scan_code == scan::home) return extended(scan::shift_home);
    if (scan_code == scan::end) return extended(scan::shift_end);
  }
  if (modifiers == ctrl_bit && (is_left || is_right)) {
    return extended(is_left ? scan::ctrl_left : scan::ctrl_right);
  }
  if (modifiers == (ctrl_bit | shift_bit) && (is_left || is_right)) {
    return extended(is_left ? scan::shift_ctrl_left : scan::shift_ctrl_right);
  }
  if (modifiers == alt_bit && scan_code == scan::down) return extended(scan::alt_down);
  return unknown;
}

// Ctrl with a key: the control character a legacy terminal sends for it.
// Ctrl-I, Ctrl-M and Ctrl-[ are refused: they would be Tab, Enter and Esc,
// which the encoding tells apart from them.
KeyPress ctrl_key(int code) {
  if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
  if (code == 'i' || code == 'm' || code == '[') return unknown;
  if (code >= 'a' && code <= 'z') return ordinary(code - 'a' + 1);
  switch (code) {
    case '\\':
      return ordinary(28);
    case ']':
      return ordinary(29);
    case '/':  // as xterm and most others send it
    case '_':
      return ordinary(key::ctrl_underscore);
    case '6':  // as legacy terminals send Ctrl-6: the redo key
    case '^':
      return ordinary(key::ctrl_caret);
    default:
      return unknown;
  }
}

KeyPress alt_key(int code) {
  if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
  switch (code) {
    case 'b':
      return extended(scan::alt_b);
    case 'd':
      return extended(scan::alt_d);
    case 'f':
      return extended(scan::alt_f);
    case 'w':
      return extended(scan::alt_w);
    default:
      return unknown;
  }
}

// `modifiers`: the bits held, locks left out. Super, Hyper and Meta make
// every key one the PC has no code for.
KeyPress key_of(int code, int modifiers) {
  const bool shift_only = modifiers == shift_bit;
  switch (code) {
    case key::escape:
      return modifiers == 0 ? ordinary(key::escape) : unknown;
    case key::enter:
    case keypad_enter:
      // Shift-Enter is Enter, as every legacy terminal sends it.
      return modifiers == 0 || shift_only ? ordinary(key::enter) : unknown;
    case key::tab:
      if (modifiers == 0) return ordinary(key::tab);
      return shift_only ? extended(scan::shift_tab) : unknown;
    case 0x7F:
    case key::backspace:
      return modifiers == 0 || shift_only ? ordinary(key::backspace) : unknown;
    default:
      break;
  }
  if (code >= keypad_left && code <= keypad_delete) return keypad_key(code, modifiers);
  if ((modifiers & ~(shift_bit | alt_bit | ctrl_bit)) != 0) return unknown;
  const bool ctrl = (modifiers & ctrl_bit) != 0;
  const bool alt = (modifiers & alt_bit) != 0;
  if (ctrl && !alt) {
    // Ctrl-Shift-minus is Ctrl-_ on the keyboards that have _ over -.
    if (code == '-' && (modifiers & shift_bit) != 0) return ordinary(key::ctrl_underscore);
    return ctrl_key(code);
  }
  if (alt && !ctrl) return alt_key(code);
  // A plain character sent as a sequence is the character.
  if (!ctrl && !alt && code >= 0x20 && code < 0x7F) return ordinary(code);
  return unknown;
}

// The modifiers field (1 when absent) as bits held, or nothing.
std::optional<int> modifier_bits(std::string_view field) {
  if (main_field(field).empty()) return 0;
  const std::optional<int> value = number(main_field(field));
  if (!value || *value < 1) return std::nullopt;
  return (*value - 1) & ~lock_bits;
}

}  // namespace

std::optional<KeyPress> exact_key(std::string_view sequence) {
  // Pre: a whole CSI sequence, ESC [ and its final byte included.
  if (sequence.size() < 4 || !sequence.starts_with("\x1b[")) return std::nullopt;
  const char final_byte = sequence.back();
  if (final_byte != 'u' && final_byte != '~') return std::nullopt;
  const std::optional<Parameters> parameters = split(sequence.substr(2, sequence.size() - 3));
  if (!parameters) return std::nullopt;
  std::string_view code_field;
  std::string_view modifiers_field;
  if (final_byte == 'u') {
    code_field = parameters->field[0];
    modifiers_field = parameters->count > 1 ? parameters->field[1] : std::string_view();
  } else {
    if (parameters->count != 3 || parameters->field[0] != "27") return std::nullopt;
    modifiers_field = parameters->field[1];
    code_field = parameters->field[2];
  }
  const std::optional<int> code = number(main_field(code_field));
  const std::optional<int> modifiers = modifier_bits(modifiers_field);
  if (!code || !modifiers) return std::nullopt;
  return key_of(*code, *modifiers);
}

bool is_keyboard_answer(std::string_view sequence) {
  if (sequence.size() < 4 || !sequence.starts_with("\x1b[?")) return false;
  const char final_byte = sequence.back();
  if (final_byte != 'u' && final_byte != 'c') return false;
  for (const char c : sequence.substr(3, sequence.size() - 4)) {
    if ((c < '0' || c > '9') && c != ';') return false;
  }
  return true;
}

bool remove_keyboard_answers(std::string& bytes) {
  bool spoke = false;
  for (std::size_t at = bytes.find("\x1b[?"); at != std::string::npos;
       at = bytes.find("\x1b[?", at)) {
    std::size_t end = at + 3;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
      ++end;
    }
    if (end < bytes.size() && (bytes[end] == 'u' || bytes[end] == 'c')) {
      spoke = spoke || bytes[end] == 'u';
      bytes.erase(at, end + 1 - at);
    } else {
      at += 3;
    }
  }
  return spoke;
}

}  // namespace fieldentry
