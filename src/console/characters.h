// The small text facts every layer asks: what a byte of ASCII shows, which
// code point UTF-8 holds at a place, how a screen's size is written. One
// definition each, so that the field, the backends and the tools agree.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fieldentry {

// A printable ASCII character (32-126): one byte, one cell, on any terminal.
constexpr bool is_printable_ascii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }
// Every byte of the text is one.
bool is_printable_ascii(std::string_view text);

// The code point UTF-8 text holds at `at`, and its bytes; a byte that starts
// no valid sequence (a stray continuation, an overlong form, a surrogate, a
// sequence cut short) is invalid and one byte long.
struct DecodedCodePoint {
  char32_t code_point = 0;
  std::size_t length = 1;
  bool valid = false;
};
DecodedCodePoint decode_code_point(std::string_view text, std::size_t at);

// A letter of any script (Unicode's categories L*), and a code point in
// upper case where it has one (itself otherwise).
bool is_letter(char32_t code_point);
char32_t upper_case(char32_t code_point);

// "80x25": a screen's size as every message writes it (columns x rows).
std::string size_text(int columns, int rows);

}  // namespace fieldentry
