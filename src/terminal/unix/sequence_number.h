// A decimal number in a terminal's sequence (a mouse report's cell, a
// keyboard protocol's key): digits alone, at most `most_digits` of them, so
// that no int overflows; nothing otherwise.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace fieldentry {

inline std::optional<int> sequence_number(std::string_view digits, std::size_t most_digits) {
  if (digits.empty() || digits.size() > most_digits) return std::nullopt;
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace fieldentry
