#include <fieldentry/numbers.h>

#include <algorithm>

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

// The digits of |value| scaled to exactly `decimals` fraction digits,
// rounded half away from zero.
std::string scaled_digits(const Decimal& value, int decimals) {
  std::string digits = value.digits;
  if (value.decimals <= decimals) {
    return digits + std::string(static_cast<std::size_t>(decimals - value.decimals), '0');
  }
  const std::size_t keep = digits.size() - static_cast<std::size_t>(value.decimals - decimals);
  const bool round_up = digits[keep] >= '5';
  digits.resize(keep);
  if (digits.empty()) digits = "0";
  return round_up ? increment(digits) : digits;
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

Decimal text_value(std::string_view text) {
  Decimal value;
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::string_view whole = take_digits(text);
  std::string_view fraction;
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    fraction = take_digits(text);
  }
  if (whole.empty() && fraction.empty()) return value;
  value.negative = negative;
  value.digits = std::string(whole) + std::string(fraction);
  value.decimals = static_cast<int>(fraction.size());
  return value;
}

std::string format_picture(std::string_view picture, const Decimal& value) {
  const Picture p = read_picture(picture);
  std::string digits = scaled_digits(value, p.decimals);
  const std::size_t integer_length = digits.size() - static_cast<std::size_t>(p.decimals);
  std::string whole = digits.substr(0, integer_length);
  const std::string fraction = digits.substr(integer_length);
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  if (whole.empty()) whole = "0";

  const bool is_zero = digits.find_first_not_of('0') == std::string::npos;
  std::string result = (value.negative && !is_zero) ? "-" : "";
  result += p.groups ? group_thousands(whole) : whole;
  if (p.has_point) result += "." + fraction;
  if (result.size() < p.width) result.insert(0, p.width - result.size(), ' ');
  return result;
}

}  // namespace fieldentry
