// Decimal as a double, in a file of its own: reading a double pulls the C++
// runtime's floating-point parser and the maths library into any program
// linked statically, which a program that never asks for a double should not
// carry.
#include <fieldentry/numbers.h>

#include <charconv>
#include <limits>
#include <string>

namespace fieldentry {

double Decimal::to_double() const {
  // The digits with an exponent, read as the nearest double in any locale.
  const std::string text = digits_ + "e-" + std::to_string(scale_);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too large for a double, or too small to tell from zero.
    const bool large = static_cast<int>(digits_.size()) > scale_;
    value = large ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative_ ? -value : value;
}

}  // namespace fieldentry
