/*
 * Builds checks that hold a number, date or time within optional bounds, and the pictures that go
 * with date and time formats. Formats and bounds are examined once, when a check is made, and a
 * bad one throws FieldOptionsInvalid; the returned function then yields nothing for an accepted
 * text or the words of its refusal. Numbers are compared as digit strings through Exact, while
 * dates and times are read through a Layout and compared as integer keys. Empty input passes both
 * kinds of check.
 */
#include <fieldentry/field_ranges.h>
#include <fieldentry/text.h>

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <string>

namespace fieldentry {
namespace {

std::string quoted(std::string_view text) { return "\"" + shown_on_one_line(text) + "\""; }

std::string empty_range(std::string_view low, std::string_view high) {
  return "the range " + shown_on_one_line(low) + ".." + shown_on_one_line(high) + " is empty";
}

// The refusal of a value outside its bounds, at least one of them given.
std::string outside_words(std::string_view at_least, std::string_view at_most,
                          const std::optional<std::string>& low,
                          const std::optional<std::string>& high) {
  if (low && high) return "from " + *low + " to " + *high;
  if (low) return std::string(at_least) + " " + *low;
  // value_or covers the case of no bounds at all: range_check builds these words regardless, and
  // then has no bound that could lead to their use.
  return std::string(at_most) + " " + high.value_or("");
}

std::optional<std::string> in_own_words(std::optional<std::string> refusal,
                                        const std::string& message) {
  // The caller's message replaces the reason for a refusal but never creates one: an accepted text
  // stays accepted.
  if (refusal && !message.empty()) return message;
  return refusal;
}

// A number's value, exactly: no leading zeros before the point, no
// trailing zeros in the fraction, and zero never negative.
struct Exact {
  // Held as text, so a number of any length compares without overflow or rounding. "007.50"
  // becomes whole "7" and fraction "5"; zero has both parts empty.
  bool negative = false;
  std::string whole;
  std::string fraction;
};

// Of a complete number (complete_number accepts it, and it is not empty).
Exact exact(std::string_view text) {
  Exact value;
  value.negative = text.starts_with('-');
  if (value.negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  // For a whole part of zeros alone the search finds nothing, and min turns that into removing the
  // full length.
  whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
  // When no digit but zero is found, npos + 1 wraps to 0 and the fraction becomes empty.
  fraction = fraction.substr(0, fraction.find_last_not_of('0') + 1);
  value.whole = whole;
  value.fraction = fraction;
  // Without this "-0.00" would sort below "0" and fail a minimum of 0.
  value.negative = value.negative && !(whole.empty() && fraction.empty());
  return value;
}

// Relies on the trimming in exact. Without leading zeros a longer whole part is the larger, so
// "12" beats "9"; fractions compare from the left, so .5 beats .25 although 5 is less than 25.
std::strong_ordering magnitude(const Exact& a, const Exact& b) {
  if (const auto order = a.whole.size() <=> b.whole.size(); std::is_neq(order)) return order;
  if (const auto order = a.whole <=> b.whole; std::is_neq(order)) return order;
  return a.fraction <=> b.fraction;
}

std::strong_ordering operator<=>(const Exact& a, const Exact& b) {
  // The operands are swapped because true orders above false, while a negative number must come
  // first.
  if (a.negative != b.negative) return b.negative <=> a.negative;
  // Between two negatives the larger magnitude is the smaller number: -5 sorts before -3.
  return a.negative ? magnitude(b, a) : magnitude(a, b);
}

// As the field's reports show a number: the mode's decimals, thousands
// separated.
std::string shown(const Exact& value, int numeric) {
  const std::string whole = value.whole.empty() ? "0" : value.whole;
  std::string text = value.negative ? "-" : "";
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567.5 with two
    // decimals is shown as "1,234,567.50".
    if (i > 0 && (whole.size() - i) % 3 == 0) text += ',';
    text += whole[i];
  }
  if (numeric > 0) {
    text += '.';
    text += value.fraction;
    // The subtraction is unsigned, so the fraction must not be longer than numeric; bound_value
    // has put each bound through the completeness check before it gets here.
    text.append(static_cast<std::size_t>(numeric) - value.fraction.size(), '0');
  }
  return text;
}

std::string mode_words(int numeric) {
  if (numeric == whole_number) return "a whole number";
  return "a number with at most " + std::to_string(numeric) +
         (numeric == 1 ? " decimal" : " decimals");
}

std::optional<Exact> bound_value(const TextCheck& complete, int numeric,
                                 const std::optional<std::string>& bound, std::string_view which) {
  if (!bound) return std::nullopt;
  // complete returns a refusal, so a value here means failure. Empty is tested separately because
  // exact needs a number to work on.
  if (bound->empty() || complete(*bound)) {
    throw FieldOptionsInvalid("the " + std::string(which) + " " + quoted(*bound) + " is not " +
                              mode_words(numeric));
  }
  return exact(*bound);
}

// Dates and times: a format is runs of its letters, each a number in the
// text, with separators between them that the text must have as they are.
struct FormatRules {
  // One table describes dates and another times, so the parsing below serves both. letters,
  // lengths and the values given to problem share one index: for dates 0 is the year, 1 the month
  // and 2 the day.
  std::string_view noun;
  std::string_view letters;  // from the most significant: the key orders by them
  std::array<std::size_t, 3> lengths;
  std::size_t required;  // the first letters the format must have
  bool ordered;
  std::string_view at_least;
  std::string_view at_most;
  std::optional<std::string> (*problem)(const std::array<int, 3>& values);
};

std::string two_digits(int value) {
  return std::string(value < 10 ? "0" : "") + std::to_string(value);
}

constexpr std::array<std::string_view, 12> month_names = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Expects a month from 1 to 12. Century years are leap only when divisible by 400: 2000 has a 29
// February, 1900 does not.
int days_in(int month, int year) {
  if (month == 2) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

// The month is checked before the day because both days_in and the month_names lookup depend on a
// valid one. 2023-02-29 gives "February 2023 has 28 days".
std::optional<std::string> date_problem(const std::array<int, 3>& values) {
  const auto [year, month, day] = values;
  if (year == 0) return "there is no year 0000";
  if (month < 1 || month > 12) return "there is no month " + two_digits(month);
  if (day < 1) return "there is no day 00";
  const int days = days_in(month, year);
  if (day <= days) return std::nullopt;
  std::string shown_year = std::to_string(year);
  // Restores the zeros the number lost, so year 33 reads "0033". The year has at most four digits,
  // which keeps the count from wrapping.
  shown_year.insert(0, 4 - shown_year.size(), '0');
  return std::string(month_names.at(static_cast<std::size_t>(month - 1))) + " " + shown_year +
         " has " + std::to_string(days) + " days";
}

// A format without seconds leaves values[2] at 0, which passes.
std::optional<std::string> time_problem(const std::array<int, 3>& values) {
  if (values[0] > 23) return "hours go from 00 to 23";
  if (values[1] > 59) return "minutes go from 00 to 59";
  if (values[2] > 59) return "seconds go from 00 to 59";
  return std::nullopt;
}

constexpr FormatRules date_rules{"date", "YMD",         {4, 2, 2},      3,
                                 false,  "on or after", "on or before", date_problem};
// Two required letters make the seconds optional, and ordered demands hours, minutes, seconds in
// that sequence; dates need all three parts but in any order.
constexpr FormatRules time_rules{"time", "HMS",         {2, 2, 2},      2,
                                 true,   "at or after", "at or before", time_problem};

struct Layout {
  // A pointer, so that a Layout can be moved into a check; it refers to one of the two constant
  // tables above, which live as long as the program.
  const FormatRules* rules;
  std::string format;
  // Indexed by letter, not by place in the format: "DD.MM.YYYY" gives 6, 3 and 0.
  std::array<std::optional<std::size_t>, 3> at;  // where each letter's run starts
};

std::string run_of(const FormatRules& rules, std::size_t letter) {
  return std::string(rules.lengths.at(letter), rules.letters[letter]);
}

// Walks the format run by run, notes where each letter's run starts, and throws on the first thing
// wrong. The callers can then rely on runs of the right length, none repeated and none of the
// required ones absent.
Layout layout_of(std::string_view format, const FormatRules& rules) {
  const auto wrong = [&](const std::string& why) {
    return FieldOptionsInvalid("the " + std::string(rules.noun) + " format " + quoted(format) +
                               " " + why);
  };
  Layout layout{&rules, std::string(format), {}};
  std::string seen;
  for (std::size_t i = 0; i < format.size();) {
    const char c = format[i];
    const std::size_t letter = rules.letters.find(c);
    if (letter == std::string_view::npos) {
      // Keeps one byte equal to one character, which the offsets in at and the byte-by-byte
      // comparison in read depend on.
      if (c < ' ' || c > '~') throw wrong("has a character other than printable ASCII");
      ++i;
      continue;
    }
    // A run at the end of the format has no different character after it, hence the min with the
    // size.
    const std::size_t run = std::min(format.find_first_not_of(c, i), format.size()) - i;
    if (run != rules.lengths.at(letter)) {
      throw wrong("has " + std::string(run, c) + " where it needs " + run_of(rules, letter));
    }
    if (layout.at.at(letter)) throw wrong("has " + run_of(rules, letter) + " twice");
    layout.at.at(letter) = i;
    seen += c;
    i += run;
  }
  for (std::size_t letter = 0; letter < rules.required; ++letter) {
    if (!layout.at.at(letter)) throw wrong("has no " + run_of(rules, letter));
  }
  // seen lists the letters in the order met. "HM" and "HMS" are beginnings of "HMS" and pass; "MH"
  // is not.
  if (rules.ordered && !rules.letters.starts_with(seen)) {
    throw wrong("is out of order: " + run_of(rules, 0) + ", " + run_of(rules, 1) + ", then " +
                run_of(rules, 2));
  }
  return layout;
}

// "YYYY-MM-DD" becomes "9999-99-99". Separators that mean something in a picture are escaped, so
// the A in "HH:MM A" stays a literal.
std::string picture_of(const Layout& layout) {
  std::string picture;
  for (const char c : layout.format) {
    if (layout.rules->letters.find(c) != std::string_view::npos) {
      picture += '9';
      continue;
    }
    if (std::string_view("9ANX!\\").find(c) != std::string_view::npos) picture += '\\';
    picture += c;
  }
  return picture;
}

// none and some are kept apart so that an untouched field can pass while a half-typed one is
// refused.
enum class Filled { none, some, fully, misshapen };

struct Reading {
  Filled filled = Filled::none;
  std::array<int, 3> values = {};  // by letter, 0 where the format has none
};

// A text shorter than the format reads as if the rest were not typed.
Reading read(const Layout& layout, std::string_view text) {
  const std::string& format = layout.format;
  if (text.size() > format.size()) return {Filled::misshapen};
  std::size_t typed = 0;
  std::size_t blank = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const bool digit = layout.rules->letters.find(format[i]) != std::string_view::npos;
    // Past the end of the text a digit counts as blank and a separator as present. "2026-1"
    // against "YYYY-MM-DD" has five digits typed and three blank, so it reads as some.
    const char c = i < text.size() ? text[i] : (digit ? ' ' : format[i]);
    if (!digit) {
      if (c != format[i]) return {Filled::misshapen};
    } else if (c == ' ') {
      ++blank;
    } else if (c >= '0' && c <= '9') {
      ++typed;
    } else {
      return {Filled::misshapen};
    }
  }
  if (typed == 0) return {Filled::none};
  if (blank > 0) return {Filled::some};
  Reading reading{Filled::fully};
  for (std::size_t letter = 0; letter < 3; ++letter) {
    if (!layout.at.at(letter)) continue;
    for (std::size_t i = 0; i < layout.rules->lengths.at(letter); ++i) {
      // With no digit blank, each run lies within the text, so the indexing cannot go past its
      // end.
      reading.values.at(letter) =
          reading.values.at(letter) * 10 + (text[*layout.at.at(letter) + i] - '0');
    }
  }
  return reading;
}

// The lower two values stay below 100, so keys order as the dates or times do: 2026-12-24 gives
// 20261224 and 09:30 gives 93000.
long key_of(const std::array<int, 3>& values) {
  return values[0] * 10000L + values[1] * 100L + values[2];
}

std::optional<long> bound_key(const Layout& layout, const std::optional<std::string>& bound,
                              std::string_view which) {
  if (!bound) return std::nullopt;
  const FormatRules& rules = *layout.rules;
  const std::string named =
      "the " + std::string(which) + " " + std::string(rules.noun) + " " + quoted(*bound);
  const Reading reading = read(layout, *bound);
  // A bound is held to more than typed text is: blank or partly filled is an error here.
  if (reading.filled != Filled::fully) {
    throw FieldOptionsInvalid(named + " is not one in the form " + layout.format);
  }
  if (const std::optional<std::string> problem = rules.problem(reading.values)) {
    throw FieldOptionsInvalid(named + ": " + *problem);
  }
  return key_of(reading.values);
}

// A date's or time's bounds: as keys, and as given.
struct Bounds {
  std::optional<long> low;
  std::optional<long> high;
  // References to the strings the check holds; a Bounds lives for a single call and must not be
  // kept.
  const std::optional<std::string>& earliest;
  const std::optional<std::string>& latest;
};

// Shape and completeness come first, then whether such a day or time exists, then the bounds, so
// the refusal names the most basic fault. A key equal to a bound is accepted.
std::optional<std::string> calendar_refusal(const Layout& layout, std::string_view text,
                                            const Bounds& bounds) {
  const std::string a = "a " + std::string(layout.rules->noun);
  const Reading reading = read(layout, text);
  switch (reading.filled) {
    case Filled::none:
      return std::nullopt;
    case Filled::misshapen:
      return a + " in the form " + layout.format;
    case Filled::some:
      return a + ": fill in every digit";
    case Filled::fully:
      break;
  }
  if (const std::optional<std::string> problem = layout.rules->problem(reading.values)) {
    return a + ": " + *problem;
  }
  const long key = key_of(reading.values);
  if ((bounds.low && key < *bounds.low) || (bounds.high && key > *bounds.high)) {
    return outside_words(layout.rules->at_least, layout.rules->at_most, bounds.earliest,
                         bounds.latest);
  }
  return std::nullopt;
}

TextCheck calendar_check(const FormatRules& rules, std::string_view format,
                         std::optional<std::string> earliest, std::optional<std::string> latest,
                         std::string message) {
  Layout layout = layout_of(format, rules);
  // The keys are worked out before earliest and latest are moved into the check, and a bound that
  // is wrong throws here, not while the user types.
  const std::optional<long> low = bound_key(layout, earliest, "earliest");
  const std::optional<long> high = bound_key(layout, latest, "latest");
  if (low && high && *low > *high) throw FieldOptionsInvalid(empty_range(*earliest, *latest));
  return [layout = std::move(layout), low, high, earliest = std::move(earliest),
          latest = std::move(latest), message = std::move(message)](std::string_view text) {
    const Bounds bounds{low, high, earliest, latest};
    return in_own_words(calendar_refusal(layout, text, bounds), message);
  };
}

}  // namespace

TextCheck range_check(int numeric, std::optional<std::string> min, std::optional<std::string> max,
                      std::string message) {
  if (numeric != whole_number && numeric <= 0) {
    throw FieldOptionsInvalid("a range needs whole_number or a count of decimals, not mode " +
                              std::to_string(numeric));
  }
  // Serves twice: to vet the bounds now and, moved into the check, to vet each text later.
  TextCheck complete = complete_number(numeric);
  std::optional<Exact> low = bound_value(complete, numeric, min, "minimum");
  std::optional<Exact> high = bound_value(complete, numeric, max, "maximum");
  // low and high exist only where min and max do, so both can be dereferenced. Equal bounds are
  // allowed and admit a single value.
  if (low && high && *low > *high) throw FieldOptionsInvalid(empty_range(*min, *max));
  std::string outside =
      outside_words("at least", "at most", low ? std::optional(shown(*low, numeric)) : std::nullopt,
                    high ? std::optional(shown(*high, numeric)) : std::nullopt);
  return [complete = std::move(complete), low = std::move(low), high = std::move(high),
          outside = std::move(outside),
          message = std::move(message)](std::string_view text) -> std::optional<std::string> {
    if (text.empty()) return std::nullopt;
    // Must come before exact, which assumes a complete number. An incomplete one keeps its own
    // refusal and is not compared.
    std::optional<std::string> refusal = complete(text);
    if (!refusal) {
      const Exact value = exact(text);
      if ((low && value < *low) || (high && value > *high)) refusal = outside;
    }
    return in_own_words(refusal, message);
  };
}

// "1..10" gives both sides, "1.." a low side alone, and ".." neither. That last result is a pair
// of absent bounds, distinct from the absent pair returned for text that is not a range. Whether
// the sides are numbers is left to range_check.
std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>> parse_range(
    std::string_view text) {
  const std::size_t dots = text.find("..");
  // Searching from one character on, not two, also catches three dots in a row, as in "1...5",
  // where the split would be ambiguous.
  if (dots == std::string_view::npos || text.find("..", dots + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const auto side = [](std::string_view s) {
    return s.empty() ? std::nullopt : std::optional<std::string>(s);
  };
  return std::pair(side(text.substr(0, dots)), side(text.substr(dots + 2)));
}

// Goes through the same layout_of as date_check, so a format refused by one is refused by the
// other with the same exception.
std::string date_picture(std::string_view format) {
  return picture_of(layout_of(format, date_rules));
}

std::string time_picture(std::string_view format) {
  return picture_of(layout_of(format, time_rules));
}

TextCheck date_check(std::string_view format, std::optional<std::string> earliest,
                     std::optional<std::string> latest, std::string message) {
  return calendar_check(date_rules, format, std::move(earliest), std::move(latest),
                        std::move(message));
}

// The bounds must be written in the given format: with "HH:MM", "08:00" is valid and "08:00:00"
// throws.
TextCheck time_check(std::string_view format, std::optional<std::string> earliest,
                     std::optional<std::string> latest, std::string message) {
  return calendar_check(time_rules, format, std::move(earliest), std::move(latest),
                        std::move(message));
}

}  // namespace fieldentry
