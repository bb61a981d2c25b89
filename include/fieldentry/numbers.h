// Decimal numbers as a field holds them, and their layout by a picture.
// Values are kept as decimal digits, so every text a field can hold is shown
// exactly: no binary floating point, no fixed-width integer to overflow.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace fieldentry {

// sign * digits / 10^scale, checked when made. Leading zeros are dropped and
// zero has no sign; the scale is kept (1.50 has scale 2).
class Decimal {
 public:
  // Bounds on the significant digits and on the scale, beyond any field a
  // terminal can show:
  // a value outside them is a mistake, refused before it costs memory.
  static constexpr int max_digits = 65536;
  static constexpr int max_scale = 65536;

  Decimal() = default;  // 0
  // scaled / 10^scale: Decimal(12345, 2) is 123.45. Throws
  // std::invalid_argument for a scale below 0 or above max_scale.
  explicit Decimal(std::int64_t scaled, int scale = 0);
  // Decimal{false, "5", 2} is 0.05. Throws std::invalid_argument, saying what
  // is wrong, when digits is empty or has a character other than 0-9, or a
  // bound is broken.
  Decimal(bool negative, std::string digits, int scale);

  bool negative() const { return negative_; }
  // The digits of |value| * 10^scale(), without leading zeros ("0" for zero).
  const std::string& digits() const { return digits_; }
  int scale() const { return scale_; }

  // "-123.45", "0.05", "7": scale() digits after the point.
  std::string to_string() const;
  // value * 10^scale, rounded half away from zero when scale is below the
  // value's own. Throws std::overflow_error when that does not fit, and
  // std::invalid_argument for a negative scale.
  std::int64_t to_scaled(int scale) const;
  std::int64_t to_scaled() const { return to_scaled(scale_); }
  // The nearest double.
  double to_double() const;

  // The value at `scale` digits after the point: rounded half away from
  // zero below the value's own scale (2.345 to 2 is 2.35, -0.5 to 0 is -1, as
  // format_picture shows them), padded with zeros above it. Throws
  // std::invalid_argument for a scale below 0 or above max_scale, and
  // std::overflow_error when the padded digits pass max_digits.
  Decimal round(int scale) const;

  // Equal values are equal whatever their scales: 1.5 == 1.50, and neither
  // is less than the other.
  friend bool operator==(const Decimal& a, const Decimal& b);
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

  // Exact arithmetic. A sum or difference has the larger of the two scales
  // (1.5 + 0.25 is 1.75, 1.5 + 1.5 is 3.0), a product the sum of the scales
  // (1.5 * 0.20 is 0.300); round() makes any other scale. A result with more
  // than max_digits significant digits (as digits() counts them) or a scale
  // above max_scale throws std::overflow_error, having made at most twice
  // max_digits digits on the way.
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  Decimal operator-() const;
  Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
  Decimal& operator-=(const Decimal& b) { return *this = *this - b; }
  Decimal& operator*=(const Decimal& b) { return *this = *this * b; }

 private:
  struct Checked {};
  // digits already without leading zeros and within the bounds.
  Decimal(Checked, bool negative, std::string digits, int scale);

  bool negative_ = false;
  std::string digits_ = "0";
  int scale_ = 0;
};

// The number at the start of text: an optional "-", digits, an optional "."
// and more digits; its scale is the count of digits after the point. A text
// with no such number ("", "-", ".", "abc") is 0. A number beyond Decimal's
// bounds throws std::invalid_argument.
Decimal text_value(std::string_view text);

// value laid out by a picture of "#" (digit positions), "," (group the
// integer part by thousands; counts as a position) and "." (the decimal
// point; the "#" after it give the decimals, to which the value is rounded,
// halves away from zero). Right-aligned to the picture's width, at least one
// digit before the point, a minus sign directly in front of the first digit
// and none on a value that rounds to zero. A value too wide for the picture
// is returned whole, wider than the picture. Never throws on a Decimal.
std::string format_picture(std::string_view picture, const Decimal& value);

}  // namespace fieldentry
