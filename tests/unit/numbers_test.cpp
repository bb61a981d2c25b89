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

constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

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
    EXPECT_EQ(c.value.to_double(), c.real) << c.text;
  }
}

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
  try {
    make();
  } catch (const E& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("another exception: ") + e.what();
  }
  return "no exception";
}

TEST(Decimal, RefusesAMalformedValueSayingWhatIsWrong) {
  struct Case {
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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(thrown_message<std::invalid_argument>(c.make), c.message);
  }
}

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
    EXPECT_EQ(thrown_message<std::overflow_error>([&] { (void)c.value.to_scaled(c.scale); }),
              c.message);
  }
}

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
  if (decimals >= scale) {
    if (magnitude == 0) return "0";
    return std::to_string(magnitude) + std::string(static_cast<std::size_t>(decimals - scale), '0');
  }
  const int dropped = scale - decimals;
  if (dropped > 19) return "0";  // below half of the last place kept
  std::uint64_t unit = 1;
  for (int i = 0; i < dropped; ++i) unit *= 10;
  const std::uint64_t rest = magnitude % unit;
  return std::to_string(magnitude / unit + (rest >= unit - rest ? 1 : 0));
}

TEST(FormatPicture, KeepsEveryDigitOfTheRoundedValueOfAnyDecimal) {
  std::mt19937_64 random(20260101);
  const std::regex grouped("-?(0|[1-9][0-9]{0,2}(,[0-9]{3})*)(\\.[0-9]*)?");
  const std::regex plain("-?(0|[1-9][0-9]*)(\\.[0-9]*)?");
  for (int round = 0; round < 3000; ++round) {
    // Magnitudes of every length, scales within and beyond them.
    const int length = static_cast<int>(random() % 19) + 1;
    std::uint64_t magnitude = random() % 10;
    for (int i = 1; i < length; ++i) magnitude = magnitude * 10 + random() % 10;
    const bool negative = random() % 2 == 1;
    const int scale = static_cast<int>(random() % 26);
    const Decimal value(negative, std::to_string(magnitude), scale);

    std::string picture(random() % 10, '#');
    const bool groups = random() % 2 == 1;
    if (groups) picture.insert(random() % (picture.size() + 1), 1, ',');
    const int decimals = static_cast<int>(random() % 9);
    const bool point = decimals > 0 || random() % 2 == 1;
    if (point) picture += '.' + std::string(static_cast<std::size_t>(decimals), '#');

    std::string shown;
    ASSERT_NO_THROW(shown = format_picture(picture, value)) << picture << ' ' << value.to_string();
    const std::string context =
        '"' + picture + "\" with " + value.to_string() + ": \"" + shown + '"';
    ASSERT_GE(shown.size(), picture.size()) << context;
    const std::string number = shown.substr(std::min(shown.find_first_not_of(' '), shown.size()));
    ASSERT_TRUE(number.size() == shown.size() || shown.size() == picture.size()) << context;
    ASSERT_TRUE(std::regex_match(number, groups ? grouped : plain)) << context;

    std::string digits;
    for (char c : number) {
      if (c >= '0' && c <= '9') digits += c;
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    const std::string expected = rounded_by_integers(magnitude, scale, decimals);
    ASSERT_EQ(digits, expected) << context;
    ASSERT_EQ(number.front() == '-', negative && expected != "0") << context;
    const std::size_t point_at = number.find('.');
    ASSERT_EQ(point_at != std::string::npos, point) << context;
    if (point) {
      ASSERT_EQ(number.size() - point_at - 1, static_cast<std::size_t>(decimals)) << context;
    }
  }
}

TEST(FormatPicture, TakesNoLocaleFromTheEnvironment) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old == nullptr ? "C" : old;
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) == nullptr) continue;
    EXPECT_EQ(format_picture("#,###,###.##", text_value("1234.5")), "    1,234.50") << name;
    EXPECT_EQ(text_value("1234.5").to_double(), 1234.5) << name;
  }
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
