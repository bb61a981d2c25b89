// Numbers as the demonstration reads and shows them. Values are kept as the
// decimal digits typed, so every text a field can hold is shown exactly:
// no binary floating point, no fixed-width integer to overflow.
#pragma once

#include <string>
#include <string_view>

namespace fieldentry {

// sign * digits / 10^decimals; digits holds at least one digit.
struct Decimal {
  bool negative = false;
  std::string digits = "0";
  int decimals = 0;

  friend bool operator==(const Decimal&, const Decimal&) = default;
};

// The number at the start of text: an optional "-", digits, an optional "."
// and more digits. A text with no such number ("", "-", ".", "abc") is 0.
Decimal text_value(std::string_view text);

// value laid out by a picture of "#" (digit positions), "," (group the
// integer part by thousands; counts as a position) and "." (the decimal
// point; the "#" after it give the decimals, to which the value is rounded,
// halves away from zero). Right-aligned to the picture's width, at least one
// digit before the point, a minus sign directly in front of the first digit
// and none on a value that rounds to zero. A value too wide for the picture
// is returned whole, wider than the picture.
std::string format_picture(std::string_view picture, const Decimal& value);

}  // namespace fieldentry
