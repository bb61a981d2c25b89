/*
 * Judges numbers in three ways that share the digit helpers. One looks at a key against the text
 * before it goes in, one at the text a change would make, which may still be unfinished, and one
 * at a whole number when the field is done. The last two differ on purpose: "-" may stand while
 * typing but isn't complete. numeric_filter() and complete_number() wrap the first and last as
 * callables holding the mode.
 */
#include <fieldentry/field_input.h>
#include <fieldentry/numeric_rules.h>

#include <string>

#include "input/numeric_parts.h"

namespace fieldentry {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Characters after the first point of before + after, or nothing.
std::optional<std::size_t> decimals(std::string_view before, std::string_view after) {
  // Counts every character past the point, across the join: "1.2" and "34" give 3 - 1 - 1 + 2 = 3.
  if (const auto point = before.find('.'); point != std::string_view::npos) {
    return before.size() - point - 1 + after.size();
  }
  if (const auto point = after.find('.'); point != std::string_view::npos) {
    return after.size() - point - 1;
  }
  return std::nullopt;
}

std::size_t digits_from(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && is_digit(text[at])) ++at;
  return at - start;
}

// A number as the mode's keys make it, whole: a minus sign or not, digits,
// and where the mode takes one, a point with its decimals; a digit at least.
bool is_complete_number(int numeric, std::string_view text) {
  // Digits on both sides of the point add up, so "5." and ".5" pass where a point may stand, while
  // "-" and "." have none and fail.
  std::size_t at = text.starts_with('-') ? 1 : 0;
  std::size_t digits = digits_from(text, at);
  if (at < text.size() && text[at] == '.' && numeric != whole_number) {
    ++at;
    const std::size_t after_point = digits_from(text, at);
    if (numeric > 0 && after_point > static_cast<std::size_t>(numeric)) return false;
    if (numeric < 0 && after_point > 0) return false;
    digits += after_point;
  }
  return at == text.size() && digits > 0;
}

std::string number_wanted(int numeric) {
  if (numeric == whole_number) return "a whole number";
  if (numeric < 0) return "a number";
  return "a number with at most " + std::to_string(numeric) +
         (numeric == 1 ? " decimal" : " decimals");
}

}  // namespace

bool numeric_key_allowed(int numeric, char c, std::string_view before, std::string_view after,
                         bool at_first_cell) {
  const bool base = is_digit(c) || c == '.' || (c == '-' && at_first_cell);
  const std::optional<std::size_t> count = decimals(before, after);
  if (c == '.') return !count && numeric != whole_number;
  // The count is taken without the new key, hence the strict comparison: with 2 decimals allowed,
  // "1.2" takes another digit and "1.25" takes none, wherever the key would go.
  if (count) return base && static_cast<long>(*count) < numeric;
  return base;
}

bool numeric_text_allowed(int numeric, std::string_view before, std::string_view after) {
  bool point = false;
  long decimals = 0;
  const long most = numeric > 0 ? numeric : 0;
  // Runs on across both parts, so a minus sign opening the second part counts as first only when
  // the first part is empty.
  std::size_t index = 0;
  for (const std::string_view part : {before, after}) {
    for (const char c : part) {
      const bool first = index++ == 0;
      if (c == '-' && first) continue;  // a sign, first only
      if (c == '.') {
        if (point || numeric == whole_number) return false;
        point = true;
        continue;
      }
      if (!is_digit(c) || (point && ++decimals > most)) return false;
    }
  }
  return true;
}

bool numeric_key_allowed(int numeric, char c, std::string_view work_text, bool at_first_cell) {
  return numeric_key_allowed(numeric, c, work_text, {}, at_first_cell);
}

CharacterFilter numeric_filter(int numeric) {
  if (numeric == any_text) return [](char32_t, std::string_view, int) { return true; };
  return [numeric](char32_t c, std::string_view text, int index) {
    // The range test must come before the cast, which would cut U+0131 down to 0x31, the digit 1.
    return c < 0x80 && numeric_key_allowed(numeric, static_cast<char>(c), text, index == 0);
  };
}

TextCheck complete_number(int numeric) {
  return [numeric](std::string_view text) -> std::optional<std::string> {
    // An empty text passes, so this check alone doesn't make a field required.
    if (numeric == any_text || text.empty() || is_complete_number(numeric, text)) {
      return std::nullopt;
    }
    return "Please give " + number_wanted(numeric) + ".";
  };
}

}  // namespace fieldentry
