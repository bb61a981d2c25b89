/*
 * Decides from the number typed so far whether one more character may go into a numeric field.
 */
#include <fieldentry/numeric_rules.h>

namespace fieldentry {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool numeric_key_allowed(int numeric, char c, std::string_view work_text, bool at_first_cell) {
  const bool base = is_digit(c) || c == '.' || (c == '-' && at_first_cell);
  const auto point = work_text.find('.');
  const bool has_point = point != std::string_view::npos;
  if (c == '.') return !has_point && numeric != whole_number;
  if (has_point) {
    // 12.3 has 4 - 2 - 1 = 1 decimal, so with numeric 2 another digit passes; at 12.34 none does,
    // wherever the cursor is.
    const auto decimals = static_cast<long>(work_text.size() - point - 1);
    return base && decimals < numeric;
  }
  return base;
}

}  // namespace fieldentry
