#include <fieldentry/numbers.h>
#include <gtest/gtest.h>

#include <clocale>

namespace {

using fieldentry::Decimal;
using fieldentry::format_picture;
using fieldentry::text_value;

TEST(TextValue, ReadsTheNumberAtTheStartOfTheText) {
  struct Case {
    const char* text;
    Decimal value;
  };
  const Case cases[] = {
      {"", {false, "0", 0}},        {"-", {false, "0", 0}},
      {".", {false, "0", 0}},       {"-.", {false, "0", 0}},
      {"abc", {false, "0", 0}},     {"1234", {false, "1234", 0}},
      {"-1234", {true, "1234", 0}}, {"12.5", {false, "125", 1}},
      {".125", {false, "125", 3}},  {"-.5", {true, "5", 1}},
      {"7.", {false, "7", 0}},      {"12-3", {false, "12", 0}},
      {"1.2.3", {false, "12", 1}},  {"--5", {false, "0", 0}},
      {"007", {false, "007", 0}},   {"9999999999", {false, "9999999999", 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_value(c.text), c.value) << '"' << c.text << '"';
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

TEST(FormatPicture, TakesNoLocaleFromTheEnvironment) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old == nullptr ? "C" : old;
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) == nullptr) continue;
    EXPECT_EQ(format_picture("#,###,###.##", text_value("1234.5")), "    1,234.50") << name;
  }
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
