// Numbers within exact ranges, calendar dates and times of day: the checks,
// the pictures, and a range check on a real field.
#include <fieldentry/field_ranges.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;
using Bound = std::optional<std::string>;

// A check answers with its message of refusal, or with nothing when the text passes.
const std::optional<std::string> accepted = std::nullopt;

// What FieldOptionsInvalid says when `make` throws it.
std::string thrown(const std::function<void()>& make) {
  try {
    make();
  } catch (const FieldOptionsInvalid& e) {
    return e.what();
  }
  return "no throw";
}

// An unset bound leaves its side open, which is not the same as a bound of "": that one is set,
// and is refused as no number.
struct RangeCase {
  int numeric;
  Bound min;
  Bound max;
  std::string text;
  std::optional<std::string> refusal;
};

TEST(FieldRanges, RangesCompareTheDecimalTextExactly) {
  // Values are compared as numbers, not as strings: "99" sorts after "100" as text, and "0100"
  // equals 100. The bounds in a refusal are written with the mode's count of decimals and grouped
  // thousands, so "0.1" with 2 decimals reads 0.10. The number's form is checked before its range:
  // "0.099" is also below 0.10, but is refused for its third decimal. Empty text passes, since
  // forbidding it is left to the separate `required` rule.
  const std::vector<RangeCase> cases = {
      {2, "0.1", "0.3", "0.3", accepted},
      {2, "0.1", "0.3", "0.30", accepted},
      {2, "0.1", "0.3", ".1", accepted},
      {2, "0.1", "0.3", "0.31", "from 0.10 to 0.30"},
      {2, "0.1", "0.3", "0.09", "from 0.10 to 0.30"},
      {2, "0.1", "0.3", "", accepted},
      {whole_number, "-5", "5", "-0", accepted},
      {whole_number, "-5", "5", "-5", accepted},
      {whole_number, "-5", "5", "005", accepted},
      {whole_number, "-5", "5", "-6", "from -5 to 5"},
      {whole_number, "-5", "5", "6", "from -5 to 5"},
      {whole_number, "-5", "5", "-", "Please give a whole number."},
      {3, "-1.5", "-1.25", "-1.250", accepted},
      {3, "-1.5", "-1.25", "-1.249", "from -1.500 to -1.250"},
      {3, "-1.5", "-1.25", "-1.501", "from -1.500 to -1.250"},
      {whole_number, "99", "100", "99", accepted},
      {whole_number, "99", "100", "0100", accepted},
      {whole_number, "99", "100", "101", "from 99 to 100"},
      {whole_number, "99", "100", "98", "from 99 to 100"},
      // Past what any binary floating point holds exactly.
      {whole_number, "-9007199254740993", std::nullopt, "-9007199254740993", accepted},
      {whole_number, "-9007199254740993", std::nullopt, "-9007199254740994",
       "at least -9,007,199,254,740,993"},
      {1, std::nullopt, "-1", "-1.0", accepted},
      {1, std::nullopt, "-1", "-0.9", "at most -1.0"},
      {2, "0.10", std::nullopt, "0.1", accepted},
      {2, "0.10", std::nullopt, "0.099", "Please give a number with at most 2 decimals."},
      {2, "0.10", std::nullopt, "-0.1", "at least 0.10"},
      {whole_number, std::nullopt, std::nullopt, "-123456", accepted},
      {whole_number, "1", "65535", "65536", "from 1 to 65,535"},
      {whole_number, "1000", "1000000", "999", "from 1,000 to 1,000,000"},
  };
  for (const RangeCase& c : cases) {
    EXPECT_EQ(range_check(c.numeric, c.min, c.max)(c.text), c.refusal)
        << c.min.value_or("") << ".." << c.max.value_or("") << " with " << c.text;
  }
}

TEST(FieldRanges, AProgramsOwnMessageReplacesEveryRefusal) {
  const TextCheck check = range_check(whole_number, "1", "65535", "a port, please");
  EXPECT_EQ(check("0"), "a port, please");
  EXPECT_EQ(check("-"), "a port, please");
  EXPECT_EQ(check("80"), accepted);
}

TEST(FieldRanges, BoundsThatMakeNoSenseThrowNamingThem) {
  struct Bad {
    int numeric;
    Bound min;
    Bound max;
    std::string message;
  };
  // These messages quote the bounds as they were given, "0.30..0.1", while a refusal pads them to
  // the decimals of the mode. The order of the bounds is compared by value, and each bound must
  // itself fit the mode.
  const std::vector<Bad> cases = {
      {whole_number, "5", "1", "the range 5..1 is empty"},
      {2, "0.30", "0.1", "the range 0.30..0.1 is empty"},
      {2, "1.234", std::nullopt, "the minimum \"1.234\" is not a number with at most 2 decimals"},
      {whole_number, std::nullopt, "1.5", "the maximum \"1.5\" is not a whole number"},
      {1, "", std::nullopt, "the minimum \"\" is not a number with at most 1 decimal"},
      {whole_number, "1e3", std::nullopt, "the minimum \"1e3\" is not a whole number"},
      {whole_number, "-", std::nullopt, "the minimum \"-\" is not a whole number"},
      {any_text, "1", "2", "a range needs whole_number or a count of decimals, not mode 0"},
      {-2, "1", "2", "a range needs whole_number or a count of decimals, not mode -2"},
  };
  for (const Bad& c : cases) {
    EXPECT_EQ(thrown([&] { range_check(c.numeric, c.min, c.max); }), c.message);
  }
  // -0 equals 0, so this range holds one number and is not empty.
  EXPECT_NO_THROW(range_check(whole_number, "-0", "0"));
}

TEST(FieldRanges, ParseRangeTakesMinDotDotMax) {
  using Sides = std::pair<Bound, Bound>;
  // An unset result means the text is no range at all, while ".." is a range with both sides open.
  // A single dot belongs to a decimal, so "1.5" has no separator, and neither three dots nor a
  // second ".." is taken.
  const std::vector<std::pair<std::string, std::optional<Sides>>> cases = {
      {"1..65535", Sides{"1", "65535"}},
      {"-0.5..0.25", Sides{"-0.5", "0.25"}},
      {"..10", Sides{std::nullopt, "10"}},
      {"10..", Sides{"10", std::nullopt}},
      {"..", Sides{std::nullopt, std::nullopt}},
      {"1.5", std::nullopt},
      {"1-5", std::nullopt},
      {"", std::nullopt},
      {"1...5", std::nullopt},
      {"1..5..9", std::nullopt},
  };
  for (const auto& [text, sides] : cases) EXPECT_EQ(parse_range(text), sides) << text;
}

TEST(FieldRanges, PicturesOfDatesAndTimes) {
  const std::vector<std::pair<std::string, std::string>> dates = {
      {"YYYY-MM-DD", "9999-99-99"},       {"DD.MM.YYYY", "99.99.9999"},
      {"MM/DD/YYYY", "99/99/9999"},       {"YYYYMMDD", "99999999"},
      {"DD MM YYYY", "99 99 9999"},       {"YYYY9MM9DD", "9999\\999\\999"},
      {"DD!MM\\YYYY", "99\\!99\\\\9999"},
  };
  for (const auto& [format, picture] : dates) EXPECT_EQ(date_picture(format), picture) << format;
  EXPECT_EQ(date_picture(default_date_format), "9999-99-99");
  EXPECT_EQ(time_picture(default_time_format), "99:99");
  EXPECT_EQ(time_picture("HH:MM:SS"), "99:99:99");
  EXPECT_EQ(time_picture("HH.MM"), "99.99");
  // Case matters: the small h, m and s are literal text next to HH, MM and SS.
  EXPECT_EQ(time_picture("HHhMMmSSs"), "99h99m99s");
}

TEST(FieldRanges, MalformedFormatsThrowNamingThem) {
  using Picture = std::string (*)(std::string_view);
  const Picture date = date_picture;
  const Picture time = time_picture;
  // Each part needs its exact length and may stand once. A date needs all three parts but leaves
  // their order open; a time needs HH and MM, with SS optional, in that order. The tab shows as ?
  // in the message.
  const std::vector<std::tuple<Picture, std::string, std::string>> cases = {
      {date, "YY-MM-DD", "the date format \"YY-MM-DD\" has YY where it needs YYYY"},
      {date, "YYYY-M-DD", "the date format \"YYYY-M-DD\" has M where it needs MM"},
      {date, "YYYY-MM-DDD", "the date format \"YYYY-MM-DDD\" has DDD where it needs DD"},
      {date, "YYYY-MM", "the date format \"YYYY-MM\" has no DD"},
      {date, "", "the date format \"\" has no YYYY"},
      {date, "DD-MM-YYYY-DD", "the date format \"DD-MM-YYYY-DD\" has DD twice"},
      {date, "YYYY\tMM-DD",
       "the date format \"YYYY?MM-DD\" has a character other than printable ASCII"},
      {date, "YYYY–MM–DD",
       "the date format \"YYYY–MM–DD\" has a character other than printable ASCII"},
      {time, "HH", "the time format \"HH\" has no MM"},
      {time, "H:MM", "the time format \"H:MM\" has H where it needs HH"},
      {time, "MM:HH", "the time format \"MM:HH\" is out of order: HH, MM, then SS"},
      {time, "HH:SS:MM", "the time format \"HH:SS:MM\" is out of order: HH, MM, then SS"},
      {time, "HH:MM:SS:SS", "the time format \"HH:MM:SS:SS\" has SS twice"},
  };
  for (const auto& c : cases) {
    const auto& [picture, format, message] = c;
    // Plain variables for the lambdas to capture: a structured binding cannot be captured before
    // C++20. format_of views the string in `cases`, which outlives both calls.
    const auto picture_of = picture;
    const std::string_view format_of = format;
    EXPECT_EQ(thrown([&] { picture_of(format_of); }), message);
    // The picture function tells which check belongs to the case. A call through a function
    // pointer has no default arguments, so the next line spells out all four.
    const auto check = picture == date ? date_check : time_check;
    EXPECT_EQ(thrown([&] { check(format_of, {}, {}, {}); }), message) << "the check, too";
  }
}

struct CalendarCase {
  std::string format;
  std::string text;
  std::optional<std::string> refusal;
};

TEST(FieldRanges, DatesMustBeOnTheCalendar) {
  // A year divisible by 100 is a leap year only if 400 divides it too, so 29 February is refused
  // in 1900 and accepted in 2000. Text with no digit filled in counts as empty and passes, while a
  // partly filled one is refused. A missing last digit is reported as unfilled, but a wrong
  // separator or a character too many as the wrong form.
  const std::vector<CalendarCase> cases = {
      {"YYYY-MM-DD", "2026-02-28", accepted},
      {"YYYY-MM-DD", "2026-02-29", "a date: February 2026 has 28 days"},
      {"YYYY-MM-DD", "2028-02-29", accepted},
      {"YYYY-MM-DD", "1900-02-29", "a date: February 1900 has 28 days"},
      {"YYYY-MM-DD", "2000-02-29", accepted},
      {"YYYY-MM-DD", "2026-04-31", "a date: April 2026 has 30 days"},
      {"YYYY-MM-DD", "2026-12-31", accepted},
      {"YYYY-MM-DD", "2026-12-32", "a date: December 2026 has 31 days"},
      {"YYYY-MM-DD", "2026-13-01", "a date: there is no month 13"},
      {"YYYY-MM-DD", "2026-00-01", "a date: there is no month 00"},
      {"YYYY-MM-DD", "2026-01-00", "a date: there is no day 00"},
      {"YYYY-MM-DD", "0000-01-01", "a date: there is no year 0000"},
      {"YYYY-MM-DD", "0004-02-29", accepted},
      {"DD.MM.YYYY", "29.02.2028", accepted},
      {"DD.MM.YYYY", "31.06.2026", "a date: June 2026 has 30 days"},
      {"MM/DD/YYYY", "02/30/2024", "a date: February 2024 has 29 days"},
      {"YYYYMMDD", "20260315", accepted},
      {"YYYY-MM-DD", "    -  -  ", accepted},
      {"YYYY-MM-DD", "", accepted},
      {"DD MM YYYY", "          ", accepted},
      {"YYYY-MM-DD", "2026-  -  ", "a date: fill in every digit"},
      {"YYYY-MM-DD", "2026-03-1 ", "a date: fill in every digit"},
      {"YYYY-MM-DD", "2026-03-1", "a date: fill in every digit"},
      {"YYYY-MM-DD", "2026/03/15", "a date in the form YYYY-MM-DD"},
      {"YYYY-MM-DD", "2026-03-15-", "a date in the form YYYY-MM-DD"},
      {"YYYY-MM-DD", "2026-0x-15", "a date in the form YYYY-MM-DD"},
  };
  for (const CalendarCase& c : cases) {
    EXPECT_EQ(date_check(c.format)(c.text), c.refusal) << c.format << " with " << c.text;
  }
}

TEST(FieldRanges, DatesWithinBoundsNamedInTheirFormat) {
  // The bounds are compared as dates, not as text: "31.12.2025" would sort after "01.01.2026" as a
  // string but lies before it. Both bounds are themselves allowed.
  const TextCheck year = date_check("DD.MM.YYYY", "01.01.2026", "31.12.2026");
  EXPECT_EQ(year("01.01.2026"), accepted);
  EXPECT_EQ(year("31.12.2026"), accepted);
  EXPECT_EQ(year("31.12.2025"), "from 01.01.2026 to 31.12.2026");
  EXPECT_EQ(year("01.01.2027"), "from 01.01.2026 to 31.12.2026");
  // The calendar comes before the range, so a day that does not exist is named as such.
  EXPECT_EQ(year("30.02.2026"), "a date: February 2026 has 28 days");
  EXPECT_EQ(year("  .  .    "), accepted);

  const TextCheck after = date_check(default_date_format, "2026-01-01");
  EXPECT_EQ(after("2025-12-31"), "on or after 2026-01-01");
  EXPECT_EQ(after("9999-12-31"), accepted);
  const TextCheck before = date_check("MM/DD/YYYY", std::nullopt, "07/04/1976");
  EXPECT_EQ(before("07/05/1976"), "on or before 07/04/1976");
  EXPECT_EQ(before("12/31/1975"), accepted);

  // The program's own words replace the calendar's refusal as well as the range's.
  const TextCheck own = date_check(default_date_format, "2026-01-01", std::nullopt, "this year");
  EXPECT_EQ(own("2025-06-01"), "this year");
  EXPECT_EQ(own("2026-02-30"), "this year");
  EXPECT_EQ(own("2026-02-28"), accepted);
}

TEST(FieldRanges, DateAndTimeBoundsThatMakeNoSenseThrowNamingThem) {
  EXPECT_EQ(thrown([] { date_check("YYYY-MM-DD", "2026-12-31", "2026-01-01"); }),
            "the range 2026-12-31..2026-01-01 is empty");
  // A bound goes through the same calendar as a typed date, and its reason is carried into the
  // message.
  EXPECT_EQ(thrown([] { date_check("YYYY-MM-DD", "2026-02-29"); }),
            "the earliest date \"2026-02-29\": February 2026 has 28 days");
  EXPECT_EQ(thrown([] { date_check("YYYY-MM-DD", std::nullopt, "31.12.2026"); }),
            "the latest date \"31.12.2026\" is not one in the form YYYY-MM-DD");
  // Blank text passes as an answer but not as a bound; an open side is given as std::nullopt.
  EXPECT_EQ(thrown([] { date_check("YYYY-MM-DD", "    -  -  "); }),
            "the earliest date \"    -  -  \" is not one in the form YYYY-MM-DD");
  EXPECT_EQ(thrown([] { time_check("HH:MM", "17:00", "09:00"); }),
            "the range 17:00..09:00 is empty");
  EXPECT_EQ(thrown([] { time_check("HH:MM", "24:00"); }),
            "the earliest time \"24:00\": hours go from 00 to 23");
  // Equal bounds leave one day, which is a range and not empty.
  EXPECT_EQ(thrown([] { date_check("YYYY-MM-DD", "2026-01-01", "2026-01-01"); }), "no throw");
}

TEST(FieldRanges, TimesMustBeOnTheClock) {
  // The clock ends at 23:59, so 24:00 is refused, and there is no leap second: 12:30:60 is refused
  // too. Blanks and separators are treated as in dates.
  const std::vector<CalendarCase> cases = {
      {"HH:MM", "00:00", accepted},
      {"HH:MM", "23:59", accepted},
      {"HH:MM", "24:00", "a time: hours go from 00 to 23"},
      {"HH:MM", "12:60", "a time: minutes go from 00 to 59"},
      {"HH:MM:SS", "12:30:59", accepted},
      {"HH:MM:SS", "12:30:60", "a time: seconds go from 00 to 59"},
      {"HH.MM", "07.15", accepted},
      {"HH:MM", "  :  ", accepted},
      {"HH:MM", "", accepted},
      {"HH:MM", "1 :30", "a time: fill in every digit"},
      {"HH:MM", "12.30", "a time in the form HH:MM"},
  };
  for (const CalendarCase& c : cases) {
    EXPECT_EQ(time_check(c.format)(c.text), c.refusal) << c.format << " with " << c.text;
  }
  // Both ends belong to the range: 09:00 and 17:30 pass, a minute outside either does not.
  const TextCheck office = time_check("HH:MM", "09:00", "17:30");
  EXPECT_EQ(office("09:00"), accepted);
  EXPECT_EQ(office("17:30"), accepted);
  EXPECT_EQ(office("08:59"), "from 09:00 to 17:30");
  EXPECT_EQ(office("17:31"), "from 09:00 to 17:30");
  EXPECT_EQ(time_check("HH:MM:SS", "12:00:00")("11:59:59"), "at or after 12:00:00");
  EXPECT_EQ(time_check("HH:MM", std::nullopt, "12:00")("12:01"), "at or before 12:00");
  EXPECT_EQ(time_check("HH:MM", std::nullopt, std::nullopt, "a time, please")("25:00"),
            "a time, please");
}

TEST(FieldRanges, ARangeCheckedFieldRefusesEnterOutsideIt) {
  constexpr int message_row = 4;
  test::OptionsField field({.width = 8,
                            .kind = Text{.numeric = whole_number},
                            .rules = {.check = range_check(whole_number, "1", "65535")},
                            .message = {.row = message_row}});
  // Typing does not run the range check: -1 is below 1 and yet stays in the field until Enter asks
  // for the check.
  field.type("-1");
  EXPECT_EQ(field.text(), "-1") << "the mode takes a minus sign";
  field.press(ordinary(key::enter));
  EXPECT_FALSE(field.editor.done());
  EXPECT_EQ(field.beeps(), 1);
  // The message is 16 characters long; the blank after it shows that the grouped number ends
  // there.
  EXPECT_EQ(field.console.screen().row_text(message_row).substr(0, 17), "from 1 to 65,535 ");

  field.press(ordinary(key::backspace), 2);
  field.type("65535");
  field.press(ordinary(key::enter));
  EXPECT_TRUE(field.editor.done());
  EXPECT_EQ(field.text(), "65535");
  // beeps() counts from the start, so it stays at the one for the refused Enter.
  EXPECT_EQ(field.beeps(), 1);
}

}  // namespace
