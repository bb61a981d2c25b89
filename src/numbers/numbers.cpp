/*
 * Keeps decimal numbers exactly, as a sign, a string of digits and a scale that counts the digits
 * after the point, and does arithmetic, comparison, rounding and formatting on them. The digits
 * carry no leading zeros and zero is not negative; the constructors set this up and the helpers
 * rely on it. Sums and differences line both operands up at the larger scale, products add the
 * scales, and the results go through the Checked constructor. A result beyond the digit or scale
 * bound throws instead of losing digits.
 */
#include <fieldentry/numbers.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fieldentry {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Cuts the leading digits off text and returns them as a view of the same characters: "12.5" gives
// "12" and leaves ".5". With no digit in front, the result is empty and text stays as it was.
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

// Called before a scale is used to pad or cut digits, where a negative one would wrap to a huge
// size.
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
  // The minimum keeps the last digit when all are zeros: "007" becomes "7" and "000" becomes "0".
  // The bound is checked after this, so leading zeros do not count towards it.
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
  // Each trailing 9 turns to 0 and the carry moves left until another digit takes it: "199"
  // becomes "200". If every digit was 9, the carry goes in front: "99" becomes "100".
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
  // Zero is never padded, so it stays the one digit "0" that is_zero looks for.
  if (digits == "0") return digits;
  if (value.scale() <= scale) {
    return digits + std::string(static_cast<std::size_t>(scale - value.scale()), '0');
  }
  const auto dropped = static_cast<std::size_t>(value.scale() - scale);
  // Beyond the digits held, the first dropped digit is a leading zero.
  if (dropped > digits.size()) return "0";
  // The first dropped digit alone settles the rounding. 12.345 at scale 1 keeps "123" and drops
  // "45", so it stays 123. 0.05 at scale 1 keeps nothing, and its 5 raises "0" to "1".
  const std::size_t keep = digits.size() - dropped;
  const bool round_up = digits[keep] >= '5';
  std::string kept = keep == 0 ? "0" : digits.substr(0, keep);
  return round_up ? increment(kept) : kept;
}

bool is_zero(const Decimal& value) { return value.digits() == "0"; }

// |value| * 10^scale for a scale at or above the value's own, read digit by
// digit from the right without making the padded digits.
struct Aligned {
  // A view into the Decimal's own digits, so the Decimal must outlive the Aligned. 1.5 at scale 3
  // has the digits "15" and 2 zeros: places 0 and 1 read 0, place 2 reads 5 and place 3 reads 1.
  std::string_view digits;
  std::size_t zeros;  // padding below the digits

  Aligned(const Decimal& value, int scale)
      : digits(value.digits()), zeros(static_cast<std::size_t>(scale - value.scale())) {}
  // Digits without leading zeros; none for zero.
  std::size_t size() const { return digits == "0" ? 0 : digits.size() + zeros; }
  // The digit at 10^place.
  int at(std::size_t place) const {
    // The test against zeros comes first, since place - zeros would wrap below it. Places above
    // the leading digit read as 0, so a shorter number can be walked to the width of a longer one.
    if (place < zeros || place - zeros >= digits.size()) return 0;
    return digits[digits.size() - 1 - (place - zeros)] - '0';
  }
};

// Returns the exception instead of throwing it, so that the throw stands in the caller; result
// names the operation in the message.
std::overflow_error too_many_digits(const char* result) {
  return std::overflow_error("Decimal: the " + std::string(result) + " has more than " +
                             std::to_string(Decimal::max_digits) + " significant digits");
}

// digits with the leading zeros dropped, checked against the bound.
std::string without_leading_zeros(std::string digits, const char* result) {
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  if (digits.size() > static_cast<std::size_t>(Decimal::max_digits)) throw too_many_digits(result);
  return digits;
}

std::string add_magnitudes(const Aligned& x, const Aligned& y, const char* result) {
  const std::size_t width = std::max(x.size(), y.size());
  // The sum has at least as many digits as the longer: refused unmade.
  if (width > static_cast<std::size_t>(Decimal::max_digits)) throw too_many_digits(result);
  std::string sum(width + 1, '0');
  int carry = 0;
  // The loop runs one place past the longer number, where both digits are 0 and only the last
  // carry lands: 95 + 7 gives 2, then 0 carry 1, then 1, for "102".
  for (std::size_t place = 0; place <= width; ++place) {
    const int digit = x.at(place) + y.at(place) + carry;
    carry = digit / 10;
    sum[width - place] = static_cast<char>('0' + digit % 10);
  }
  return without_leading_zeros(std::move(sum), result);
}

// Pre: |x| > |y|.
std::string subtract_magnitudes(const Aligned& x, const Aligned& y, const char* result) {
  // There is no early check of the width here, as a borrow can shorten the result: 1000 - 1 is
  // 999. The bound is checked on the finished digits.
  const std::size_t width = x.size();
  std::string difference(width, '0');
  int borrow = 0;
  for (std::size_t place = 0; place < width; ++place) {
    // The digit is -10 at the lowest, for 0 - 9 - 1, so adding 10 once brings it into 0-9. As x is
    // the larger, no borrow is left after the top place.
    int digit = x.at(place) - y.at(place) - borrow;
    borrow = digit < 0 ? 1 : 0;
    difference[width - 1 - place] = static_cast<char>('0' + digit + 10 * borrow);
  }
  return without_leading_zeros(std::move(difference), result);
}

std::strong_ordering compare_magnitudes(const Decimal& a, const Decimal& b) {
  // Zero is settled first because its digit "0" would count as a leading digit: 0 would have its
  // lead at 1 and 0.05 at -1, making zero the larger.
  if (is_zero(a) || is_zero(b)) {
    return static_cast<int>(!is_zero(a)) <=> static_cast<int>(!is_zero(b));
  }
  // The place of the leading digit decides, and then the digits from there
  // down, a missing digit being 0.
  const auto lead = [](const Decimal& v) {
    // The number of digits before the point, negative when zeros follow the point: 12.5 gives 3 -
    // 1 = 2 and 0.05 gives 1 - 2 = -1. This holds only for digits without leading zeros.
    return static_cast<std::int64_t>(v.digits().size()) - v.scale();
  };
  if (lead(a) != lead(b)) return lead(a) <=> lead(b);
  const std::string_view x = a.digits();
  const std::string_view y = b.digits();
  const std::size_t common = std::min(x.size(), y.size());
  if (const int order = x.substr(0, common).compare(y.substr(0, common)); order != 0) {
    return order <=> 0;
  }
  // With the common digits equal, the longer number is larger only if its tail holds a nonzero
  // digit: 12.5 and 12.50 are equal, 12.501 is above both.
  const auto nonzero_after_common = [common](std::string_view d) {
    return d.find_first_not_of('0', common) != std::string_view::npos;
  };
  return static_cast<int>(nonzero_after_common(x)) <=> static_cast<int>(nonzero_after_common(y));
}

struct SignedDigits {
  bool negative;
  std::string digits;
};

// a + b with b's sign given, at the larger scale.
SignedDigits signed_sum(const Decimal& a, bool b_negative, const Decimal& b, int scale,
                        const char* result) {
  const Aligned x(a, scale);
  const Aligned y(b, scale);
  // Equal signs add the magnitudes. Otherwise the smaller is taken from the larger, whose sign the
  // result gets: 5 + -7 subtracts 5 from 7 and is negative. Equal magnitudes give a zero without a
  // sign.
  if (a.negative() == b_negative) return {a.negative(), add_magnitudes(x, y, result)};
  const std::strong_ordering order = compare_magnitudes(a, b);
  if (std::is_eq(order)) return {false, "0"};
  if (std::is_gt(order)) return {a.negative(), subtract_magnitudes(x, y, result)};
  return {b_negative, subtract_magnitudes(y, x, result)};
}

// Long multiplication in base 10^9, whose digit products and carries fit in
// 64 bits.
constexpr std::uint64_t limb_base = 1'000'000'000;
constexpr std::size_t limb_digits = 9;

// Splits from the right, lowest limb first, so only the last limb can be short: "12345678901"
// gives 345678901, then 12. A limb is at most 999999999, which fits in 32 bits.
std::vector<std::uint32_t> limbs_of(std::string_view digits) {
  std::vector<std::uint32_t> limbs;
  limbs.reserve(digits.size() / limb_digits + 1);
  for (std::size_t end = digits.size(); end > 0;) {
    const std::size_t begin = end > limb_digits ? end - limb_digits : 0;
    std::uint32_t limb = 0;
    for (std::size_t i = begin; i < end; ++i) {
      limb = limb * 10 + static_cast<std::uint32_t>(digits[i] - '0');
    }
    limbs.push_back(limb);
    end = begin;
  }
  return limbs;
}

std::string digits_of(const std::vector<std::uint32_t>& limbs) {
  // Leading zero limbs are skipped, but one limb is kept. The vector must hold at least one.
  std::size_t top = limbs.size();
  while (top > 1 && limbs[top - 1] == 0) --top;
  std::string digits = std::to_string(limbs[top - 1]);
  digits.reserve(digits.size() + (top - 1) * limb_digits);
  // Limbs below the top are written with all nine digits, zeros included: 5 and then 12 give
  // "12000000005", not "125". The count runs down to 0 without the unsigned index wrapping.
  for (std::size_t i = top - 1; i-- > 0;) {
    char limb[limb_digits];
    std::uint32_t rest = limbs[i];
    for (std::size_t k = limb_digits; k-- > 0;) {
      limb[k] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    digits.append(limb, limb_digits);
  }
  return digits;
}

std::string multiply_magnitudes(std::string_view x, std::string_view y) {
  // Below 10^19 the product fits in 64 bits: money and most field values.
  if (x.size() + y.size() <=
      static_cast<std::size_t>(std::numeric_limits<std::uint64_t>::digits10)) {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::from_chars(x.data(), x.data() + x.size(), a);
    std::from_chars(y.data(), y.data() + y.size(), b);
    return std::to_string(a * b);
  }
  const std::vector<std::uint32_t> a = limbs_of(x);
  const std::vector<std::uint32_t> b = limbs_of(y);
  std::vector<std::uint32_t> product(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      // At most (10^9 - 1)^2 + 2 * (10^9 - 1) = 10^18 - 1, so the sum fits in 64 bits and the
      // carry stays below limb_base.
      const std::uint64_t place = product[i + j] + static_cast<std::uint64_t>(a[i]) * b[j] + carry;
      product[i + j] = static_cast<std::uint32_t>(place % limb_base);
      carry = place / limb_base;
    }
    // Earlier rows end at least one limb lower, so this limb is still 0 and can be set rather than
    // added to.
    product[i + b.size()] = static_cast<std::uint32_t>(carry);
  }
  return digits_of(product);
}

struct Picture {
  bool groups = false;  // a "," among the positions before the point
  bool has_point = false;
  int decimals = 0;  // "#" after the point
  std::size_t width = 0;
};

// "#,###.##" gives groups, a point, 2 decimals and a width of 8. Only the first point counts as
// one; all characters, whatever they are, count towards the width.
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
    // A comma goes in wherever a multiple of three digits is left: "1234567" gets one before the 2
    // and one before the 5.
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  return grouped;
}

}  // namespace

// The value is scaled / 10^scale, with trailing zeros kept: 1250 at scale 2 is 12.50.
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
  // Zero loses its minus sign, as the comparison looks at signs first and would put -0 below 0.
  negative_ = negative && digits_ != "0";
}

std::string Decimal::to_string() const {
  std::string text = digits_;
  const auto decimals = static_cast<std::size_t>(scale_);
  // Makes sure of a digit before the point: "5" at scale 2 is padded to "005" and then becomes
  // "0.05". The minus sign goes in last, so that the sizes count digits alone.
  if (text.size() <= decimals) text.insert(0, decimals + 1 - text.size(), '0');
  if (decimals > 0) text.insert(text.size() - decimals, 1, '.');
  if (negative_) text.insert(0, 1, '-');
  return text;
}

// Gives value * 10^scale as an integer, rounded half away from zero: 12.345 at scale 2 is 1235.
// The scale may be above max_scale, as no Decimal is made with it.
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
  // The largest 64-bit unsigned number has 20 digits, so anything longer cannot fit. Zero passes
  // at any scale, since it is not padded.
  if (digits_ != "0" && length > std::numeric_limits<std::uint64_t>::digits10 + 1) {
    throw overflow();
  }
  const std::string digits = rounded_digits(*this, scale);
  std::uint64_t magnitude = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  // A negative value may have a magnitude one larger, 2^63, which is the lowest 64-bit integer.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative_ ? 1 : 0);
  if (error != std::errc() || magnitude > limit) throw overflow();
  return negative_ ? static_cast<std::int64_t>(0 - magnitude)
                   : static_cast<std::int64_t>(magnitude);
}

// Takes the digits as they are: the caller must pass digits without leading zeros, within
// max_digits, and a scale already checked. Only the sign is put right, so -0.4 rounded to scale 0
// is plain 0.
Decimal::Decimal(Checked, bool negative, std::string digits, int scale)
    : digits_(std::move(digits)), scale_(scale) {
  negative_ = negative && !is_zero(*this);
}

Decimal Decimal::round(int scale) const {
  check_scale(scale);
  // Only a larger scale can break the bound, by padding. A smaller one drops at least one digit
  // and a carry adds at most one: 9.99 at scale 1 goes from "999" to "100".
  if (!is_zero(*this) && scale > scale_ &&
      digits_.size() + static_cast<std::size_t>(scale - scale_) >
          static_cast<std::size_t>(max_digits)) {
    throw std::overflow_error("Decimal: " + shown(to_string()) + " at scale " +
                              std::to_string(scale) + " has more than " +
                              std::to_string(max_digits) + " significant digits");
  }
  return {Checked{}, negative_, rounded_digits(*this, scale), scale};
}

Decimal Decimal::operator-() const { return {Checked{}, !negative_, digits_, scale_}; }

// Equality is of value, not of form: 1.5 equals 1.50, though their texts differ.
bool operator==(const Decimal& a, const Decimal& b) { return std::is_eq(a <=> b); }

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  if (a.negative() != b.negative()) {
    return a.negative() ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  // Among negative values the larger magnitude is the smaller value.
  return a.negative() ? compare_magnitudes(b, a) : compare_magnitudes(a, b);
}

Decimal operator+(const Decimal& a, const Decimal& b) {
  const int scale = std::max(a.scale_, b.scale_);
  SignedDigits sum = signed_sum(a, b.negative_, b, scale, "sum");
  return {Decimal::Checked{}, sum.negative, std::move(sum.digits), scale};
}

Decimal operator-(const Decimal& a, const Decimal& b) {
  const int scale = std::max(a.scale_, b.scale_);
  // Subtracts by adding b with its sign turned, without a copy of b. A zero b passes as negative
  // here, which signed_sum takes without harm to the result.
  SignedDigits difference = signed_sum(a, !b.negative_, b, scale, "difference");
  return {Decimal::Checked{}, difference.negative, std::move(difference.digits), scale};
}

Decimal operator*(const Decimal& a, const Decimal& b) {
  const int scale = a.scale_ + b.scale_;  // at most twice max_scale: no int overflow
  if (scale > Decimal::max_scale) {
    throw std::overflow_error("Decimal: the product's scale " + std::to_string(scale) +
                              " is above " + std::to_string(Decimal::max_scale));
  }
  // A zero product keeps the summed scale, and skips the digit count below.
  if (is_zero(a) || is_zero(b)) return {Decimal::Checked{}, false, "0", scale};
  // n digits times m digits make n + m - 1 or n + m digits.
  if (a.digits_.size() + b.digits_.size() - 1 > static_cast<std::size_t>(Decimal::max_digits)) {
    throw too_many_digits("product");
  }
  // The check above lets through a product that may be one digit over, so the finished digits are
  // checked again. 2.5 * -0.4 multiplies 25 by 4 and gives -1.00 at scale 2.
  return {Decimal::Checked{}, a.negative_ != b.negative_,
          without_leading_zeros(multiply_magnitudes(a.digits_, b.digits_), "product"), scale};
}

// Reads a minus sign, digits, a point and decimals from the front and ignores what follows:
// "-5.20x" is -5.20. The decimals typed set the scale.
Decimal text_value(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::string_view whole = take_digits(text);
  std::string_view fraction;
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    fraction = take_digits(text);
  }
  // A text without digits at the front, such as "" or "-", gives the default Decimal instead of
  // throwing.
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
  // Rounded by Decimal's own rule; padded here, where a picture may ask for
  // more decimals than a Decimal holds.
  const Decimal rounded = value.scale() > p.decimals ? value.round(p.decimals) : value;
  std::string digits = rounded.digits();
  const auto decimals = static_cast<std::size_t>(p.decimals);
  // With "#,###.##", 1234.5 goes from "12345" to "123450", which splits into "1234" and "50". Zero
  // is left to the next step, which pads it from the left.
  if (!is_zero(rounded)) digits.append(decimals - static_cast<std::size_t>(rounded.scale()), '0');
  // At least one digit before the point.
  if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
  // Both parts are views into digits, which must not change from here on.
  const std::string_view whole = std::string_view(digits).substr(0, digits.size() - decimals);
  const std::string_view fraction = std::string_view(digits).substr(whole.size());

  // The sign is that of the rounded value, so -0.004 with two decimals shows as 0.00 without a
  // minus.
  std::string result = rounded.negative() ? "-" : "";
  result += p.groups ? group_thousands(whole) : std::string(whole);
  if (p.has_point) {
    result += '.';
    result += fraction;
  }
  // Aligns to the right by padding in front. A longer result is kept whole: -1234.5 in "#,###.##"
  // takes 9 characters, one above the picture's 8.
  if (result.size() < p.width) result.insert(0, p.width - result.size(), ' ');
  return result;
}

}  // namespace fieldentry
