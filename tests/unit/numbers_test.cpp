/*
 * Checks decimal arithmetic, text parsing and picture formatting against fixed tables, and against
 * results worked out independently in plain integers. Most tests walk a table of cases and compare
 * text, because equality between decimals ignores scale while to_string shows sign, digits and
 * scale together. Refusals are compared by exception type and exact message through one helper
 * that runs a deferred call. The random tests draw from fixed seeds, so each run sees the same
 * values; they compare with integer calculations or with algebraic laws that need no expected
 * value. The tests share no mutable state except the process locale, which the one test that
 * changes it puts back.
 */
#include <fieldentry/numbers.h>
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>

namespace {

using fieldentry::Decimal;
using fieldentry::format_picture;
using fieldentry::text_value;

// The magnitude of the minimum is one more than the maximum, so the two ends are tested
// separately: 9223372036854775808 fits only when negative.
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

// Reading takes an optional sign, digits, and one point with more digits, and stops at the first
// character that cannot continue the number, so "12-3" gives 12 and "1.2.3" gives 1.2. With no
// digit read the result is plain 0. Digits after the point set the scale even when they are zeros,
// so "1.50" stays "1.50", while a bare point as in "7." adds none. Zero loses its sign but keeps
// its scale: "-0.00" reads as "0.00".
TEST(TextValue, ReadsTheNumberAtTheStartOfTheText) {
  struct Case {
    const char* text;
    const char* value;  // as to_string shows it: sign, digits and scale
  };
  const Case cases[] = {
      {"", "0"},           {"-", "0"},
      {".", "0"},          {"-.", "0"},
      {"abc", "0"},        {"1234", "1234"},
      {"-1234", "-1234"},  {"12.5", "12.5"},
      {".125", "0.125"},   {"-.5", "-0.5"},
      {"7.", "7"},         {"12-3", "12"},
      {"1.2.3", "1.2"},    {"--5", "0"},
      {"007", "7"},        {"-0", "0"},
      {"-0.00", "0.00"},   {"1.50", "1.50"},
      {"00.050", "0.050"}, {"9999999999999999999999", "9999999999999999999999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_value(c.text).to_string(), c.value) << '"' << c.text << '"';
  }
}

TEST(Decimal, IsMadeFromAnIntegerOrDigitsAndReadBack) {
  struct Case {
    Decimal value;
    const char* text;
    std::int64_t scaled;  // at its own scale
    double real;
  };
  const Case cases[] = {
      {Decimal(), "0", 0, 0.0},
      {Decimal(7), "7", 7, 7.0},
      {Decimal(12345, 2), "123.45", 12345, 123.45},
      {Decimal(-5, 3), "-0.005", -5, -0.005},
      {Decimal(0, 2), "0.00", 0, 0.0},
      {Decimal(int64_min), "-9223372036854775808", int64_min, -9223372036854775808.0},
      {Decimal(int64_max, 4), "922337203685477.5807", int64_max, 922337203685477.5807},
      {Decimal{false, "5", 2}, "0.05", 5, 0.05},
      {Decimal{true, "000120", 1}, "-12.0", -120, -12.0},
      {Decimal{true, "000", 3}, "0.000", 0, 0.0},
      {Decimal{false, std::string(5000, '0') + "1", 0}, "1", 1, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.to_string(), c.text);
    EXPECT_EQ(c.value.to_scaled(), c.scaled) << c.text;
    // The comparison is exact, with no tolerance, so to_double has to give the very double that
    // the compiler makes of the literal, such as 0.05 for 5 at scale 2.
    EXPECT_EQ(c.value.to_double(), c.real) << c.text;
  }
}

// Passing a scale to to_scaled gives value * 10^scale as an integer. 123.45 at scale 1 is 1234.5,
// which rounds to 1235, and -0.005 at scale 2 is -0.5, which rounds to -1. The range applies after
// rounding: -9223372036854775807.5 becomes exactly int64_min, and 9223372036854775807.4 drops to
// int64_max. Zero fits at scale 30 although 10^30 itself would not.
TEST(Decimal, ReadsBackAtAnotherScaleRoundingHalvesAwayFromZero) {
  struct Case {
    Decimal value;
    int scale;
    std::int64_t scaled;
  };
  const Case cases[] = {
      {Decimal(12345, 2), 0, 123},
      {Decimal(12345, 2), 1, 1235},
      {Decimal(12345, 2), 4, 1234500},
      {Decimal(-12345, 2), 1, -1235},
      {Decimal(-5, 3), 2, -1},
      {Decimal(-5, 3), 1, 0},
      {Decimal(5, 2), 0, 0},
      {Decimal(0, 0), 30, 0},
      {Decimal{false, "5", Decimal::max_scale}, 0, 0},
      {Decimal{true, "92233720368547758075", 1}, 0, int64_min},
      {Decimal{false, "92233720368547758074", 1}, 0, int64_max},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.to_scaled(c.scale), c.scaled) << c.value.to_string() << " at " << c.scale;
  }
}

// A double ends near 1.8 * 10^308 and its smallest positive value is near 4.9 * 10^-324, so 400
// nines and 5 * 10^-400 lie outside at either end. Conversion gives infinity or zero there and
// does not throw.
TEST(Decimal, HugeAndTinyValuesAreInfinityAndZeroAsDoubles) {
  EXPECT_EQ(Decimal(false, std::string(400, '9'), 0).to_double(),
            std::numeric_limits<double>::infinity());
  EXPECT_EQ(Decimal(true, std::string(400, '9'), 0).to_double(),
            -std::numeric_limits<double>::infinity());
  EXPECT_EQ(Decimal(false, "5", 400).to_double(), 0.0);
}

// The message of the E that make() throws; what happened otherwise.
template <typename E>
std::string thrown_message(const std::function<void()>& make) {
  // The handler for E has to come before the general one, which would otherwise catch E too. The
  // other two outcomes return text that matches no expected message, so a single string comparison
  // checks both the type and the wording, and a failure shows what was thrown instead.
  try {
    make();
  } catch (const E& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("another exception: ") + e.what();
  }
  return "no exception";
}

// Positions in the messages count from 1, so the 'a' of "12a" is at 3. The sign is a separate
// argument, which is why "-5" is refused as digits. Zeros after the point count towards the scale
// limit even though they are not significant, as the text of 65537 zeros shows. A negative scale
// is an invalid argument for to_scaled as well as for the constructors and round.
TEST(Decimal, RefusesAMalformedValueSayingWhatIsWrong) {
  struct Case {
    // Held as a function so that the throwing expression runs inside thrown_message; evaluated
    // directly, it would throw while the table is being built.
    std::function<void()> make;
    const char* message;
  };
  const Case cases[] = {
      {[] { Decimal(false, "", 0); }, "Decimal: no digits"},
      {[] { Decimal(false, "12a", 0); }, "Decimal: digits \"12a\" hold 'a' at 3, not a digit 0-9"},
      {[] { Decimal(true, "-5", 0); }, "Decimal: digits \"-5\" hold '-' at 1, not a digit 0-9"},
      {[] { Decimal(false, "1.5", 1); }, "Decimal: digits \"1.5\" hold '.' at 2, not a digit 0-9"},
      {[] { Decimal(false, "5", -1); }, "Decimal: scale -1 is negative"},
      {[] { Decimal(5, -2); }, "Decimal: scale -2 is negative"},
      {[] { Decimal(5, 65537); }, "Decimal: scale 65537 is above 65536"},
      {[] { Decimal(false, std::string(65537, '9'), 0); },
       "Decimal: 65537 significant digits, above 65536"},
      {[] { text_value("0." + std::string(65537, '0')); },
       "Decimal: 65537 digits after the point, above 65536"},
      {[] { (void)Decimal(1).to_scaled(-1); }, "Decimal: scale -1 is negative"},
      {[] { (void)Decimal(1).round(-1); }, "Decimal: scale -1 is negative"},
      {[] { (void)Decimal(1).round(65537); }, "Decimal: scale 65537 is above 65536"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(thrown_message<std::invalid_argument>(c.make), c.message);
  }
}

// A value that is valid but too large for 64 bits gives overflow_error, unlike the
// invalid_argument for malformed input. 1 at scale 19 is 10^19, above the maximum of about 9.22 *
// 10^18. The message quotes the value at its own scale, but for the 100-digit value it gives only
// the length.
TEST(Decimal, ReadingBackAsAnIntegerThatDoesNotFitIsAnOverflow) {
  struct Case {
    Decimal value;
    int scale;
    const char* message;
  };
  const Case cases[] = {
      {Decimal(false, "9223372036854775808", 0), 0,
       "Decimal: \"9223372036854775808\" at scale 0 does not fit in 64 bits"},
      {Decimal(true, "9223372036854775809", 0), 0,
       "Decimal: \"-9223372036854775809\" at scale 0 does not fit in 64 bits"},
      {Decimal(1), 19, "Decimal: \"1\" at scale 19 does not fit in 64 bits"},
      {Decimal(int64_max), 1,
       "Decimal: \"9223372036854775807\" at scale 1 does not fit in 64 bits"},
      // Rounding carries past the largest value.
      {Decimal(false, "92233720368547758075", 1), 0,
       "Decimal: \"9223372036854775807.5\" at scale 0 does not fit in 64 bits"},
      // Refused before any digits are made.
      {Decimal(1), INT_MAX, "Decimal: \"1\" at scale 2147483647 does not fit in 64 bits"},
      {Decimal(false, std::string(100, '9'), 0), 0,
       "Decimal: (100 characters) at scale 0 does not fit in 64 bits"},
  };
  for (const Case& c : cases) {
    // The lambda refers to the loop's case, which is enough because thrown_message calls it before
    // returning.
    EXPECT_EQ(thrown_message<std::overflow_error>([&] { (void)c.value.to_scaled(c.scale); }),
              c.message);
  }
}

// Equality goes by numeric value: 1.50 equals 1.5, and the digits "0100" at scale 2 equal 1. The
// unequal rows share digits but differ in sign or power of ten, so a comparison that dropped zeros
// and forgot the scale would fail on 1 against 10.
TEST(Decimal, EqualValuesAreEqualWhateverTheirScales) {
  struct Case {
    Decimal a;
    Decimal b;
    bool equal;
  };
  const Case cases[] = {
      {Decimal(150, 2), Decimal(15, 1), true},
      {Decimal(0, 3), Decimal(), true},
      {Decimal(true, "0", 2), Decimal(), true},
      {Decimal(false, "0100", 2), Decimal(1), true},
      {Decimal(-15, 1), Decimal(15, 1), false},
      {Decimal(15, 1), Decimal(15, 2), false},
      {Decimal(1), Decimal(10), false},
      {Decimal(1), Decimal(false, "1", Decimal::max_scale), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.to_string() << " == " << c.b.to_string();
    EXPECT_EQ(c.b == c.a, c.equal) << c.b.to_string() << " == " << c.a.to_string();
  }
}

TEST(FormatPicture, LaysOutRoundsAndAlignsByThePicture) {
  struct Case {
    const char* picture;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"###,###", "1234", "  1,234"},
      {"###,###", "0", "      0"},
      {"###,###", "", "      0"},
      {"###,###", "32767", " 32,767"},
      {"###,###", "999999", "999,999"},
      {"###,###", "-99999", "-99,999"},
      {"###,###", "40000", " 40,000"},
      {"###,###", "-32769", "-32,769"},
      {"###,###", "-5", "     -5"},
      {"###,###", "-0", "      0"},
      {"###,###", "1234567", "1,234,567"},
      {"#,###,###.##", "1234.5", "    1,234.50"},
      {"#,###,###.##", "0.25", "        0.25"},
      {"#,###,###.##", "1234567.89", "1,234,567.89"},
      {"#,###,###.##", "-1234.5", "   -1,234.50"},
      {"#,###,###.##", "-.5", "       -0.50"},
      {"#,###,###.##", ".125", "        0.13"},
      {"#,###,###.##", "1.005", "        1.01"},
      {"#,###,###.##", "-0.004", "        0.00"},
      {"#,###,###.##", "-0.005", "       -0.01"},
      {"#,###,###.##", "99.995", "      100.00"},
      {"#,###,###.##", "9999999.999", "10,000,000.00"},
      {"#,###,###.##", "9999999999", "9,999,999,999.00"},
      {"#,###,###.##", ".", "        0.00"},
      {"#,###,###.##", "0001234.5", "    1,234.50"},
      {"####", "12345", "12345"},
      {"######", "1234", "  1234"},
      {"###.#", "2.25", "  2.3"},
      {"###.#", "-2.25", " -2.3"},
      {"#.###", "3", "3.000"},
      {"##", "0.5", " 1"},
      {"##", "0.49", " 0"},
      {"###.", "12", " 12."},
      {"", "5", "5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_picture(c.picture, text_value(c.text)), c.expected)
        << '"' << c.picture << "\" with \"" << c.text << '"';
  }
}

// Most values here are made from parts instead of text, which reaches forms such as a single digit
// at a scale of 10 or of max_scale. The zeros between the point and the first digit then have to
// be supplied by the formatting.
TEST(FormatPicture, ShowsEveryValidDecimalWhole) {
  struct Case {
    const char* picture;
    Decimal value;
    const char* expected;
  };
  const Case cases[] = {
      // Fewer digits than decimals.
      {"#,###.##", Decimal{false, "5", 2}, "    0.05"},
      {"#,###.##", Decimal{true, "5", 2}, "   -0.05"},
      {"#####", Decimal{false, "000123", 0}, "  123"},
      // Scales beyond the picture.
      {"#.##", Decimal(5, 3), "0.01"},
      {"##.##", Decimal(5, 10), " 0.00"},
      {"###", Decimal(5, Decimal::max_scale), "  0"},
      {"##", Decimal(5, 1), " 1"},
      // Rounding carries into a new digit and a new group.
      {"##.##", Decimal(9995, 3), "10.00"},
      {"#.##", Decimal(9995, 3), "10.00"},
      {"###,###.##", Decimal(999995, 3), "  1,000.00"},
      {"#,###.##", Decimal(9999995, 3), "10,000.00"},
      // Negative values that round to zero have no sign; -0.5 rounds away.
      {"#.##", Decimal(-4, 3), "0.00"},
      {"##", Decimal(-49, 2), " 0"},
      {"##.##", Decimal{true, "5", 10}, " 0.00"},
      {"#", Decimal(-5, 1), "-1"},
      {"#,###", Decimal(int64_min), "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_picture(c.picture, c.value), c.expected)
        << '"' << c.picture << "\" with " << c.value.to_string();
  }
}

// |value| * 10^decimals for value = magnitude / 10^scale, rounded half away
// from zero, worked out in integers.
std::string rounded_by_integers(std::uint64_t magnitude, int scale, int decimals) {
  // No digit is dropped here, so the result is the magnitude with zeros appended: 125 at scale 2
  // shown with 4 decimals is "12500". Zero returns early because appending would give "000", while
  // the caller compares with a single "0".
  if (decimals >= scale) {
    if (magnitude == 0) return "0";
    return std::to_string(magnitude) + std::string(static_cast<std::size_t>(decimals - scale), '0');
  }
  const int dropped = scale - decimals;
  // The magnitude must have at most 19 digits. Dropping 20 or more then leaves less than a tenth
  // of the last place, which rounds to 0. The early return also keeps unit within 64 bits, since
  // 10^19 is the largest power of ten that fits.
  if (dropped > 19) return "0";  // below half of the last place kept
  std::uint64_t unit = 1;
  for (int i = 0; i < dropped; ++i) unit *= 10;
  const std::uint64_t rest = magnitude % unit;
  // Means rest * 2 >= unit, written without the doubling, which could pass 2^64 when unit is
  // 10^19. For 12345 with one digit dropped, unit is 10 and rest is 5, so 5 >= 5 adds one to 1234
  // and gives 1235.
  return std::to_string(magnitude / unit + (rest >= unit - rest ? 1 : 0));
}

// Builds a random value and a random picture, then takes the output apart: first its width and
// padding, then its shape, and last its digits, sign and decimals. The checks are ASSERTs because
// the later ones rely on the earlier ones, for example on there being at least one digit.
TEST(FormatPicture, KeepsEveryDigitOfTheRoundedValueOfAnyDecimal) {
  std::mt19937_64 random(20260101);
  // The first group has one to three digits and no leading zero unless it is 0 itself, and each
  // later group has a comma and exactly three digits. The fraction may be a bare point.
  const std::regex grouped("-?(0|[1-9][0-9]{0,2}(,[0-9]{3})*)(\\.[0-9]*)?");
  const std::regex plain("-?(0|[1-9][0-9]*)(\\.[0-9]*)?");
  for (int round = 0; round < 3000; ++round) {
    // Magnitudes of every length, scales within and beyond them.
    const int length = static_cast<int>(random() % 19) + 1;
    // At most 19 digits are drawn, so the magnitude stays below 10^19 and fits in 64 unsigned
    // bits. The first digit may be 0, which makes some values shorter than length.
    std::uint64_t magnitude = random() % 10;
    for (int i = 1; i < length; ++i) magnitude = magnitude * 10 + random() % 10;
    const bool negative = random() % 2 == 1;
    // Scales reach 25, beyond the 19 digits of the magnitude, so values that are all fraction and
    // values that round to nothing both occur.
    const int scale = static_cast<int>(random() % 26);
    const Decimal value(negative, std::to_string(magnitude), scale);

    std::string picture(random() % 10, '#');
    const bool groups = random() % 2 == 1;
    // One comma anywhere among the marks before the point, including at either end, is expected to
    // turn on grouping for the whole number. The + 1 allows the position after the last mark.
    if (groups) picture.insert(random() % (picture.size() + 1), 1, ',');
    const int decimals = static_cast<int>(random() % 9);
    // Decimals need a point, but a point may also stand without decimals, so that case is drawn
    // half the time when decimals is 0.
    const bool point = decimals > 0 || random() % 2 == 1;
    if (point) picture += '.' + std::string(static_cast<std::size_t>(decimals), '#');

    std::string shown;
    ASSERT_NO_THROW(shown = format_picture(picture, value)) << picture << ' ' << value.to_string();
    const std::string context =
        '"' + picture + "\" with " + value.to_string() + ": \"" + shown + '"';
    ASSERT_GE(shown.size(), picture.size()) << context;
    // If the output were empty or all blanks, the search would return npos and substr would throw.
    // Limiting it to the size gives an empty number, which then fails the pattern check with its
    // context.
    const std::string number = shown.substr(std::min(shown.find_first_not_of(' '), shown.size()));
    // Either there is no padding, or the padding brings the output exactly to the picture's width.
    // An output both padded and wider than its picture fails.
    ASSERT_TRUE(number.size() == shown.size() || shown.size() == picture.size()) << context;
    ASSERT_TRUE(std::regex_match(number, groups ? grouped : plain)) << context;

    std::string digits;
    for (char c : number) {
      if (c >= '0' && c <= '9') digits += c;
    }
    // Drops leading zeros but leaves the last digit, to match the form rounded_by_integers
    // returns: "0.05" gives "005" and then "5", while "0.00" gives "000" and then "0". The pattern
    // check above ensures a digit, so size() - 1 does not wrap round.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    const std::string expected = rounded_by_integers(magnitude, scale, decimals);
    ASSERT_EQ(digits, expected) << context;
    // The sign follows the rounded value, so a negative value shown as zero must have no minus.
    ASSERT_EQ(number.front() == '-', negative && expected != "0") << context;
    const std::size_t point_at = number.find('.');
    ASSERT_EQ(point_at != std::string::npos, point) << context;
    if (point) {
      ASSERT_EQ(number.size() - point_at - 1, static_cast<std::size_t>(decimals)) << context;
    }
  }
}

// Locales such as the German one write the decimal point as a comma, which would change the result
// of library calls that follow the locale. Both formatting and conversion to double are checked
// under each.
TEST(FormatPicture, TakesNoLocaleFromTheEnvironment) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied at once, because later setlocale calls may overwrite the string that the returned
  // pointer refers to.
  const std::string saved = old == nullptr ? "C" : old;
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
    // A locale that is not installed gives null and leaves the current one in place, so it is
    // skipped and the test does not fail on such a machine.
    if (std::setlocale(LC_ALL, name) == nullptr) continue;
    EXPECT_EQ(format_picture("#,###,###.##", text_value("1234.5")), "    1,234.50") << name;
    EXPECT_EQ(text_value("1234.5").to_double(), 1234.5) << name;
  }
  // The locale belongs to the whole process and would otherwise carry over into later tests. The
  // checks in the loop are EXPECTs, which do not return early, so a failed one still reaches this
  // line.
  std::setlocale(LC_ALL, saved.c_str());
}

// This is 10^count - 1, the largest integer of that many digits; adding 1 carries through the
// whole length.
std::string nines(std::size_t count) { return std::string(count, '9'); }
// 10^power.
Decimal power_of_ten(std::size_t power) { return Decimal(false, "1" + std::string(power, '0'), 0); }

// Order cannot be read from the digit strings alone: 99.99 has more digits than 100 but is less,
// and -2 is below -1.99 because magnitudes compare in reverse for negative values. The long rows
// hold values that agree in length or in leading digits, such as 65536 nines against 10^65535,
// which also has 65536 digits.
TEST(Decimal, OrdersValuesWhateverTheirScales) {
  using std::strong_ordering;
  struct Case {
    Decimal a;
    Decimal b;
    strong_ordering order;
  };
  const Case cases[] = {
      {text_value("1.5"), text_value("1.50"), strong_ordering::equal},
      {text_value("-0.00"), Decimal(), strong_ordering::equal},
      {text_value("-1"), Decimal(), strong_ordering::less},
      {text_value("-0.001"), text_value("0.001"), strong_ordering::less},
      {text_value("-2"), text_value("-1.99"), strong_ordering::less},
      {text_value("-1.5"), text_value("-1.49"), strong_ordering::less},
      {text_value("0.1"), text_value("0.10001"), strong_ordering::less},
      {text_value("0.10000"), text_value("0.1"), strong_ordering::equal},
      {text_value("0.05"), text_value("0.5"), strong_ordering::less},
      {text_value("99.99"), text_value("100"), strong_ordering::less},
      {text_value("10"), text_value("9.999"), strong_ordering::greater},
      {text_value("1234.5"), text_value("1234.49"), strong_ordering::greater},
      {Decimal(int64_min), Decimal(int64_max), strong_ordering::less},
      {Decimal(false, "1", Decimal::max_scale), Decimal(), strong_ordering::greater},
      {Decimal(true, "1", Decimal::max_scale), Decimal(), strong_ordering::less},
      {Decimal(false, nines(Decimal::max_digits), 0), power_of_ten(Decimal::max_digits - 1),
       strong_ordering::greater},
      {Decimal(false, nines(5000), 5000), Decimal(1), strong_ordering::less},
      {Decimal(false, "1" + std::string(4999, '0'), 4999), Decimal(1), strong_ordering::equal},
  };
  // Gives the order expected with the operands swapped, so each row checks both directions, and ==
  // and < must agree with <=>.
  const auto reversed = [](strong_ordering order) {
    if (std::is_lt(order)) return strong_ordering::greater;
    return std::is_gt(order) ? strong_ordering::less : strong_ordering::equal;
  };
  for (const Case& c : cases) {
    const std::string shown = c.a.to_string() + " <=> " + c.b.to_string();
    EXPECT_EQ(c.a <=> c.b, c.order) << shown;
    EXPECT_EQ(c.b <=> c.a, reversed(c.order)) << shown;
    EXPECT_EQ(c.a == c.b, std::is_eq(c.order)) << shown;
    EXPECT_EQ(c.a < c.b, std::is_lt(c.order)) << shown;
  }
}

// A sum or difference takes the larger of the two scales and a product takes their total, with
// trailing zeros kept: 1.5 - 1.5 is "0.0" and 1000 * -0.001 is "-1.000". A zero result has no
// sign. The rows with values near 2^63 and 2^64 have results that 64-bit arithmetic could not
// hold.
TEST(Decimal, AddsSubtractsAndMultipliesExactly) {
  struct Case {
    const char* a;
    const char* b;
    const char* sum;  // as to_string shows them: the scale is part of the answer
    const char* difference;
    const char* product;
  };
  const Case cases[] = {
      {"1.5", "0.25", "1.75", "1.25", "0.375"},
      {"1.5", "1.5", "3.0", "0.0", "2.25"},
      {"-1.5", "0.25", "-1.25", "-1.75", "-0.375"},
      {"0.25", "-1.5", "-1.25", "1.75", "-0.375"},
      {"-2", "-3", "-5", "1", "6"},
      {"-5", "-5", "-10", "0", "25"},
      {"999.99", "0.01", "1000.00", "999.98", "9.9999"},
      {"0.01", "999.99", "1000.00", "-999.98", "9.9999"},
      {"1000", "-0.001", "999.999", "1000.001", "-1.000"},
      {"0.10", "-0.1", "0.00", "0.20", "-0.010"},
      {"-0.5", "0.5", "0.0", "-1.0", "-0.25"},
      {"0", "-0.00", "0.00", "0.00", "0.00"},
      {"-7.25", "0", "-7.25", "-7.25", "0.00"},
      {"12", "34.99", "46.99", "-22.99", "419.88"},
      {"1200", "3.50", "1203.50", "1196.50", "4200.00"},
      {"9999999999", "999999999", "10999999998", "9000000000", "9999999989000000001"},
      {"9999999999", "9999999999", "19999999998", "0", "99999999980000000001"},
      {"-9223372036854775808", "-1", "-9223372036854775809", "-9223372036854775807",
       "9223372036854775808"},
      {"18446744073709551615", "18446744073709551615", "36893488147419103230", "0",
       "340282366920938463426481119284349108225"},
      {"123456789.123456789", "-987654321.987654321", "-864197532.864197532",
       "1111111111.111111110", "-121932631356500531.347203169112635269"},
  };
  for (const Case& c : cases) {
    const Decimal a = text_value(c.a);
    const Decimal b = text_value(c.b);
    const std::string shown = std::string(c.a) + " and " + c.b;
    EXPECT_EQ((a + b).to_string(), c.sum) << shown;
    EXPECT_EQ((b + a).to_string(), c.sum) << shown;
    EXPECT_EQ((a - b).to_string(), c.difference) << shown;
    EXPECT_EQ((a * b).to_string(), c.product) << shown;
    EXPECT_EQ((b * a).to_string(), c.product) << shown;
    Decimal compound = a;
    compound += b;
    EXPECT_EQ(compound.to_string(), c.sum) << shown;
    compound -= b;
    // Compared by value and not as text, because adding b can leave a larger scale behind: 1.5 +
    // 0.25 - 0.25 is 1.50.
    EXPECT_EQ(compound, a) << shown;
    compound = a;
    compound *= b;
    EXPECT_EQ(compound.to_string(), c.product) << shown;
  }
}

// Zero stays without a sign and keeps its scale, and negative() has to agree with the text.
// Negating int64_min works here although its magnitude does not fit in a signed 64-bit integer.
TEST(Decimal, NegatesAllButZero) {
  struct Case {
    const char* value;
    const char* negated;
  };
  const Case cases[] = {
      {"1.5", "-1.5"}, {"-0.25", "0.25"}, {"0.00", "0.00"}, {"-0", "0"}, {"7", "-7"},
  };
  for (const Case& c : cases) {
    const Decimal negated = -text_value(c.value);
    EXPECT_EQ(negated.to_string(), c.negated) << c.value;
    EXPECT_EQ(negated.negative(), c.negated[0] == '-') << c.value;
  }
  EXPECT_EQ((-Decimal(int64_min)).to_string(), "9223372036854775808");
}

// The result has exactly the requested scale, whether digits are dropped or zeros added: 1.5 at
// scale 4 is "1.5000". A carry may lengthen the number, as 99.995 becoming 100.00 does. In the
// last row a fraction of 1000 nines rounds up and the carry runs through 2000 more, giving
// 10^2000.
TEST(Decimal, RoundsHalvesAwayFromZeroAndPadsWithZeros) {
  struct Case {
    Decimal value;
    int scale;
    // A std::string, unlike the text fields of the other tables, because the last rows build their
    // expected text at run time.
    std::string rounded;
  };
  const Case cases[] = {
      {text_value("2.345"), 2, "2.35"},
      {text_value("-2.345"), 2, "-2.35"},
      {text_value("2.3449"), 2, "2.34"},
      {text_value("0.5"), 0, "1"},
      {text_value("-0.5"), 0, "-1"},
      {text_value("0.49"), 0, "0"},
      {text_value("-0.49"), 0, "0"},
      {text_value("-0.004"), 2, "0.00"},
      {text_value("-0.005"), 2, "-0.01"},
      {text_value("9.5"), 0, "10"},
      {text_value("99.995"), 2, "100.00"},
      {text_value("-99.995"), 2, "-100.00"},
      {text_value("123.45"), 0, "123"},
      {text_value("0.05"), 1, "0.1"},
      {text_value("1.5"), 4, "1.5000"},
      {text_value("-1.5"), 1, "-1.5"},
      {text_value("0"), 3, "0.000"},
      {text_value("-0.00"), 1, "0.0"},
      {Decimal(5, Decimal::max_scale), 0, "0"},
      {Decimal(5, Decimal::max_scale), Decimal::max_scale - 1,
       "0." + std::string(Decimal::max_scale - 2, '0') + "1"},
      {Decimal(false, nines(3000), 1000), 0, "1" + std::string(2000, '0')},
  };
  for (const Case& c : cases) {
    const Decimal rounded = c.value.round(c.scale);
    EXPECT_EQ(rounded.to_string(), c.rounded) << c.value.to_string() << " to " << c.scale;
    EXPECT_EQ(rounded.scale(), c.scale) << c.value.to_string() << " to " << c.scale;
  }
}

// round and format_picture must round alike, so each value is shown both ways and the texts
// compared. The pictures have no comma because to_string writes none.
TEST(Decimal, RoundsAsFormatPictureShowsIt) {
  struct Case {
    const char* value;
    const char* picture;
  };
  const Case cases[] = {
      {"1.005", "#.##"}, {"-0.005", "#.##"}, {"-0.004", "#.##"}, {"99.995", "###.##"},
      {"-2.25", "#.#"},  {"0.5", "#"},       {"-0.5", "#"},      {"2.5", "#.###"},
  };
  for (const Case& c : cases) {
    const Decimal value = text_value(c.value);
    const std::string picture = c.picture;
    const std::size_t point = picture.find('.');
    // The marks after the point give the scale for round: "#.##" has size 4 and its point at 1,
    // which leaves 2.
    const int decimals =
        point == std::string::npos ? 0 : static_cast<int>(picture.size() - point - 1);
    std::string shown = format_picture(c.picture, value);
    shown.erase(0, shown.find_first_not_of(' '));
    EXPECT_EQ(shown, value.round(decimals).to_string()) << c.value << " by " << c.picture;
  }
}

// (10^n - 1)(10^m - 1) for n >= m, written out: 10^(n+m) - 10^n - 10^m + 1.
std::string product_of_nines(std::size_t n, std::size_t m) {
  // For n = 3 and m = 2 the parts are "9", "8", "9", "0" and "1", and 999 * 99 is 98901. The
  // result has n + m digits. Both n >= m and m >= 1 are required, since the subtractions are
  // unsigned and would wrap round.
  return nines(m - 1) + "8" + nines(n - m) + std::string(m - 1, '0') + "1";
}

// Runs of nines make carries and borrows travel the full length, and their products have a closed
// form, so no long expected values need to be stored. The second operand is negative at scale 3,
// which brings sign and alignment into the same checks.
TEST(Decimal, WorksOnThousandsOfDigits) {
  struct Case {
    std::size_t n;
    std::size_t m;
  };
  const Case cases[] = {{1000, 1000}, {3000, 17}, {4321, 4320}, {20, 19}, {9, 9}, {10, 9}};
  for (const Case& c : cases) {
    const Decimal a(false, nines(c.n), 0);
    const Decimal b(true, nines(c.m), 3);
    const std::string shown = std::to_string(c.n) + " and " + std::to_string(c.m) + " nines";
    const Decimal product = a * b;
    EXPECT_TRUE(product.negative()) << shown;
    EXPECT_EQ(product.scale(), 3) << shown;
    EXPECT_EQ(product.digits(), product_of_nines(c.n, c.m)) << shown;
    EXPECT_EQ(a + Decimal(1), power_of_ten(c.n)) << shown;
    EXPECT_EQ(power_of_ten(c.n) - Decimal(1), a) << shown;
    EXPECT_EQ(a - b - a, -b) << shown;
    EXPECT_EQ((a - b).scale(), 3) << shown;
  }
  // At the bound of the digits, exactly.
  const Decimal half(false, nines(Decimal::max_digits / 2), 0);
  // Two factors of 32768 nines give exactly 65536 digits, the most a value may have.
  EXPECT_EQ((half * half).digits(),
            product_of_nines(Decimal::max_digits / 2, Decimal::max_digits / 2));
  EXPECT_EQ(power_of_ten(Decimal::max_digits / 2) * power_of_ten(Decimal::max_digits / 2 - 1),
            power_of_ten(Decimal::max_digits - 1));
  EXPECT_EQ(Decimal(false, nines(Decimal::max_digits - 1), 0) + Decimal(1),
            power_of_ten(Decimal::max_digits - 1));
  // 1 + 10^-65535 is a 1, then 65534 zeros, then a 1: 65536 significant digits, which just fits.
  EXPECT_EQ((Decimal(1) + Decimal(false, "1", Decimal::max_scale - 1)).digits().size(),
            static_cast<std::size_t>(Decimal::max_digits));
}

// Operands that are valid themselves can give a result that is not, and the message names the
// operation as written: subtracting -1 from the widest value adds magnitudes but reports "the
// difference". Factors of p and q digits give p + q or p + q - 1 digits, so 65536 by 2 is known to
// be too long beforehand, while 32768 by 32769 could still have fitted. Rounding 1 to scale 65536
// is an overflow too, as the scale is allowed but the 65537 digits are not.
TEST(Decimal, AResultBeyondTheBoundsIsAnOverflow) {
  const auto most = static_cast<std::size_t>(Decimal::max_digits);
  const Decimal widest(false, nines(most), 0);
  const Decimal half(false, nines(most / 2), 0);
  struct Case {
    std::function<void()> make;
    const char* message;
  };
  const Case cases[] = {
      {[&] { (void)(widest + Decimal(1)); },
       "Decimal: the sum has more than 65536 significant digits"},
      {[&] { (void)(-widest + Decimal(-1)); },
       "Decimal: the sum has more than 65536 significant digits"},
      // 1 + 10^-65536 needs every place between.
      {[] { (void)(Decimal(1) + Decimal(1, Decimal::max_scale)); },
       "Decimal: the sum has more than 65536 significant digits"},
      {[&] { (void)(widest - Decimal(-1)); },
       "Decimal: the difference has more than 65536 significant digits"},
      {[&] { (void)(power_of_ten(most - 1) - Decimal(1, 2)); },
       "Decimal: the difference has more than 65536 significant digits"},
      // Known from the lengths alone, and known only once multiplied.
      {[&] { (void)(widest * Decimal(10)); },
       "Decimal: the product has more than 65536 significant digits"},
      {[&] { (void)(half * Decimal(false, nines(most / 2 + 1), 0)); },
       "Decimal: the product has more than 65536 significant digits"},
      {[] { (void)(Decimal(1, 40000) * Decimal(1, 30000)); },
       "Decimal: the product's scale 70000 is above 65536"},
      {[] {
         // The scale limit applies even when the product is zero, and the compound operator
         // reports it with the same message.
         Decimal d(1, 40000);
         d *= Decimal(0, 30000);
       },
       "Decimal: the product's scale 70000 is above 65536"},
      {[] { (void)Decimal(1).round(Decimal::max_scale); },
       "Decimal: \"1\" at scale 65536 has more than 65536 significant digits"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(thrown_message<std::overflow_error>(c.make), c.message);
  }
  // Just within the bounds.
  EXPECT_EQ((widest - Decimal(1)).digits(), nines(most - 1) + "8");
  EXPECT_EQ((power_of_ten(most - 1) - Decimal(1, 1)).digits().size(), most);
  EXPECT_EQ((Decimal(1, 40000) * Decimal(1, 25536)).scale(), Decimal::max_scale);
  EXPECT_EQ((Decimal(0, Decimal::max_scale) + Decimal(0, Decimal::max_scale)).to_string(),
            Decimal(0, Decimal::max_scale).to_string());
  EXPECT_EQ(Decimal(1).round(Decimal::max_scale - 1).digits().size(), most);
  // Zero may take the largest scale, where 1 may not, because its padding adds no significant
  // digits.
  EXPECT_EQ(Decimal().round(Decimal::max_scale).scale(), Decimal::max_scale);
}

// Exact integers for the property test: values of 15 digits at scales up to
// 6, aligned to another scale and multiplied, stay below 10^37 < 2^127.
__extension__ typedef __int128 int128;

// Takes digits from the low end and puts each in front. The do loop runs once even for zero,
// giving "0" and not an empty string. The sign is dropped, so callers pass it separately, and
// value must be above -2^127, whose negation does not fit.
std::string digits_of(int128 value) {
  if (value < 0) value = -value;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

// The power must be from 0 to 38, the largest power of ten below 2^127; the test here needs at
// most 12.
int128 power_of_ten_128(int power) {
  int128 result = 1;
  for (int i = 0; i < power; ++i) result *= 10;
  return result;
}

// value / 10^scale, made from its parts.
Decimal decimal_of(int128 value, int scale) { return Decimal(value < 0, digits_of(value), scale); }

// Compares the three parts one by one, because == would accept a result of the right value at the
// wrong scale. digits_of writes no leading zeros, so digits() must have none either.
void expect_same(const Decimal& actual, int128 value, int scale, const std::string& context) {
  EXPECT_EQ(actual.negative(), value < 0) << context;
  EXPECT_EQ(actual.digits(), digits_of(value)) << context;
  EXPECT_EQ(actual.scale(), scale) << context;
}

// Repeats each operation in 128-bit integers, which hold these values exactly, and compares the
// parts of the results. Magnitudes have up to 15 digits and scales run from 0 to 6.
TEST(Decimal, ArithmeticAgreesWithIntegersOnRandomValues) {
  std::mt19937_64 random(20261225);
  const auto random_value = [&random] {
    const int pick = static_cast<int>(random() % 8);
    // One draw in eight is zero on purpose, as random digits would rarely give it.
    if (pick == 0) return int128{0};
    const int length = static_cast<int>(random() % 15) + 1;
    int128 magnitude = 0;
    for (int i = 0; i < length; ++i) magnitude = magnitude * 10 + static_cast<int>(random() % 10);
    return random() % 2 == 0 ? magnitude : -magnitude;
  };
  for (int round = 0; round < 20000; ++round) {
    const int a_scale = static_cast<int>(random() % 7);
    const int b_scale = static_cast<int>(random() % 7);
    const int128 a = random_value();
    // Often the same magnitude at another scale, so that sums cancel.
    int128 b = random_value();
    if (random() % 5 == 0) {
      // Rewrites a at the scale of b: 15 at scale 1 becomes 1500 at scale 3, the same value. With
      // a smaller scale the division cuts digits off, so 125 at scale 2 becomes 12 at scale 1,
      // which is close but not equal.
      b = a * power_of_ten_128(std::max(0, b_scale - a_scale)) /
          power_of_ten_128(std::max(0, a_scale - b_scale));
      // Flipping the sign half the time makes both sums and differences cancel.
      if (random() % 2 == 0) b = -b;
    }
    const Decimal x = decimal_of(a, a_scale);
    const Decimal y = decimal_of(b, b_scale);
    const std::string context = x.to_string() + " and " + y.to_string();

    const int scale = std::max(a_scale, b_scale);
    // Brings both integers to the larger scale so that they can be added and compared directly:
    // 1.5 and 0.25 become 150 and 25, and their sum 175 is 1.75 at scale 2. The product needs no
    // alignment, since its scale is the total of the two.
    const int128 a_aligned = a * power_of_ten_128(scale - a_scale);
    const int128 b_aligned = b * power_of_ten_128(scale - b_scale);
    expect_same(x + y, a_aligned + b_aligned, scale, context + ": sum");
    expect_same(x - y, a_aligned - b_aligned, scale, context + ": difference");
    expect_same(x * y, a * b, a_scale + b_scale, context + ": product");
    EXPECT_EQ(x <=> y, a_aligned <=> b_aligned) << context;

    // Target scales run from 0 to 12 against value scales of 0 to 6, so both dropping digits and
    // padding occur.
    const int to = static_cast<int>(random() % 13);
    int128 rounded = 0;
    if (to >= a_scale) {
      rounded = a * power_of_ten_128(to - a_scale);
    } else {
      const int128 unit = power_of_ten_128(a_scale - to);
      // Rounding is done on the magnitude and the sign put back afterwards, so halves go away from
      // zero on both sides. For -2345 at scale 3 rounded to 2, unit is 10 and rest is 5, so kept
      // is 234 + 1 and the result is -235, that is -2.35.
      const int128 magnitude = a < 0 ? -a : a;
      const int128 rest = magnitude % unit;
      const int128 kept = magnitude / unit + (rest * 2 >= unit ? 1 : 0);
      rounded = a < 0 ? -kept : kept;
    }
    expect_same(x.round(to), rounded, to, context + ": rounded to " + std::to_string(to));
    // EXPECT failures do not stop the loop, so this ends the test after the first failing round
    // and spares the log thousands of repeats.
    if (::testing::Test::HasFailure()) return;
  }
}

// A random value of `length` digits or fewer.
Decimal random_long(std::mt19937_64& random, std::size_t length) {
  // Draws from 1 to length digits, so the string is not empty, which the constructor would refuse;
  // length itself must not be 0. The zeros are placeholders that the loop below overwrites.
  std::string digits(random() % length + 1, '0');
  for (char& d : digits) d = static_cast<char>('0' + random() % 10);
  return Decimal(random() % 2 == 0, digits, static_cast<int>(random() % 200));
}

// The values are too long for 128-bit integers, so results are checked against each other through
// the laws of arithmetic. The comparisons go by value, since two sides may end with different
// scales, as (a - b) + b and a can. The longest product has about 6300 digits, far below the limit
// of 65536, so no operation here overflows.
TEST(Decimal, KeepsTheLawsOfArithmeticOnLongValues) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 60; ++round) {
    const Decimal a = random_long(random, 3000);
    const Decimal b = random_long(random, 3000);
    const Decimal c = random_long(random, 300);
    const std::string context = "round " + std::to_string(round);
    EXPECT_EQ(a * b, b * a) << context;
    EXPECT_EQ((a + b) * c, a * c + b * c) << context;
    EXPECT_EQ((a - b) + b, a) << context;
    EXPECT_EQ(a * (b * c), (a * b) * c) << context;
    EXPECT_EQ(a - b, -(b - a)) << context;
    // Adding b moves a up, down or not at all according to the sign of b, which ties ordering to
    // addition.
    EXPECT_EQ((a + b) <=> a, b <=> Decimal()) << context;
  }
}

}  // namespace
