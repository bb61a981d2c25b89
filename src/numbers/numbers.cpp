#include <fieldentry/numbers.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <utility>

namespace fieldentry {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view take_digits(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && is_digit(text[n])) ++n;
  std::string_view digits = text.substr(0, n);
  text.remove_prefix(n);
  return digits;
}

// A text for a message: itself when short, its length otherwise.
std::string shown(std::string_view text) {
  if (text.size() <= 40) return '"' + std::string(text) + '"';
  return "(" + std::to_string(text.size()) + " characters)";
}

void check_scale(int scale) {
  if (scale < 0) {
    throw std::invalid_argument("Decimal: scale " + std::to_string(scale) + " is negative");
  }
  if (scale > Decimal::max_scale) {
    throw std::invalid_argument("Decimal: scale " + std::to_string(scale) + " is above " +
                                std::to_string(Decimal::max_scale));
  }
}

// digits without their leading zeros, after checking them.
std::string significant_digits(std::string digits) {
  if (digits.empty()) throw std::invalid_argument("Decimal: no digits");
  const auto bad = std::find_if_not(digits.begin(), digits.end(), is_digit);
  if (bad != digits.end()) {
    throw std::invalid_argument("Decimal: digits " + shown(digits) + " hold '" + *bad + "' at " +
                                std::to_string(bad - digits.begin() + 1) + ", not a digit 0-9");
  }
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  if (digits.size() > static_cast<std::size_t>(Decimal::max_digits)) {
    throw std::invalid_argument("Decimal: " + std::to_string(digits.size()) +
                                " significant digits, above " +
                                std::to_string(Decimal::max_digits));
  }
  return digits;
}

// Adds one to a string of decimal digits.
std::string increment(std::string digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return digits;
    }
    *it = '0';
  }
  return "1" + digits;
}

// The digits of |value| * 10^scale, rounded half away from zero, without
// leading zeros.
std::string rounded_digits(const Decimal& value, int scale) {
  const std::string& digits = value.digits();
  if (digits == "0") return digits;
  if (value.scale() <= scale) {
    return digits + std::string(static_cast<std::size_t>(scale - value.scale()), '0');
  }
  const auto dropped = static_cast<std::size_t>(value.scale() - scale);
  // Beyond the digits held, the first dropped digit is a leading zero.
  if (dropped > digits.size()) return "0";
  const std::size_t keep = digits.size() - dropped;
  const bool round_up = digits[keep] >= '5';
  std::string kept = keep == 0 ? "0" : digits.substr(0, keep);
  return round_up ? increment(kept) : kept;
}

struct Picture {
  bool groups = false;  // a "," among the positions before the point
  bool has_point = false;
  int decimals = 0;  // "#" after the point
  std::size_t width = 0;
};

Picture read_picture(std::string_view picture) {
  Picture p;
  p.width = picture.size();
  for (char c : picture) {
    if (c == '.' && !p.has_point) {
      p.has_point = true;
    } else if (c == '#' && p.has_point) {
      ++p.decimals;
    } else if (c == ',' && !p.has_point) {
      p.groups = true;
    }
  }
  return p;
}

std::string group_thousands(std::string_view whole) {
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  return grouped;
}

}  // namespace

Decimal::Decimal(std::int64_t scaled, int scale) : negative_(scaled < 0), scale_(scale) {
  check_scale(scale);
  // In unsigned arithmetic, so that the lowest value has a magnitude too.
  const std::uint64_t magnitude =
      negative_ ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  digits_ = std::to_string(magnitude);
}

Decimal::Decimal(bool negative, std::string digits, int scale)
    : digits_(significant_digits(std::move(digits))), scale_(scale) {
  check_scale(scale);
  negative_ = negative && digits_ != "0";
}

std::string Decimal::to_string() const {
  std::string text = digits_;
  const auto decimals = static_cast<std::size_t>(scale_);
  if (text.size() <= decimals) text.insert(0, decimals + 1 - text.size(), '0');
  if (decimals > 0) text.insert(text.size() - decimals, 1, '.');
  if (negative_) text.insert(0, 1, '-');
  return text;
}

std::int64_t Decimal::to_scaled(int scale) const {
  if (scale < 0) {
    throw std::invalid_argument("Decimal: scale " + std::to_string(scale) + " is negative");
  }
  const auto overflow = [&] {
    return std::overflow_error("Decimal: " + shown(to_string()) + " at scale " +
                               std::to_string(scale) + " does not fit in 64 bits");
  };
  // Checked before the digits are made, which could be many.
  const std::int64_t length = static_cast<std::int64_t>(digits_.size()) + scale - scale_;
  if (digits_ != "0" && length > std::numeric_limits<std::uint64_t>::digits10 + 1) {
    throw overflow();
  }
  const std::string digits = rounded_digits(*this, scale);
  std::uint64_t magnitude = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative_ ? 1 : 0);
  if (error != std::errc() || magnitude > limit) throw overflow();
  return negative_ ? static_cast<std::int64_t>(0 - magnitude)
                   : static_cast<std::int64_t>(magnitude);
}

bool operator==(const Decimal& a, const Decimal& b) {
  if (a.negative() != b.negative()) return false;
  const int scale = std::max(a.scale(), b.scale());
  return rounded_digits(a, scale) == rounded_digits(b, scale);
}

Decimal text_value(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::string_view whole = take_digits(text);
  std::string_view fraction;
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    fraction = take_digits(text);
  }
  if (whole.empty() && fraction.empty()) return Decimal();
  if (fraction.size() > static_cast<std::size_t>(Decimal::max_scale)) {
    throw std::invalid_argument("Decimal: " + std::to_string(fraction.size()) +
                                " digits after the point, above " +
                                std::to_string(Decimal::max_scale));
  }
  return Decimal(negative, std::string(whole) + std::string(fraction),
                 static_cast<int>(fraction.size()));
}

std::string format_picture(std::string_view picture, const Decimal& value) {
  const Picture p = read_picture(picture);
  std::string digits = rounded_digits(value, p.decimals);
  const bool is_zero = digits == "0";
  const auto decimals = static_cast<std::size_t>(p.decimals);
  // At least one digit before the point.
  if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
  const std::string_view whole = std::string_view(digits).substr(0, digits.size() - decimals);
  const std::string_view fraction = std::string_view(digits).substr(whole.size());

  std::string result = (value.negative() && !is_zero) ? "-" : "";
  result += p.groups ? group_thousands(whole) : std::string(whole);
  if (p.has_point) {
    result += '.';
    result += fraction;
  }
  if (result.size() < p.width) result.insert(0, p.width - result.size(), ' ');
  return result;
}

}  // namespace fieldentry
