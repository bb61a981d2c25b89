// The numeric rules on a text held in two parts, as a field holds it while
// it edits: the same answer as numeric_key_allowed on before + after.
#pragma once

#include <string_view>

namespace fieldentry {

bool numeric_key_allowed(int numeric, char c, std::string_view before, std::string_view after,
                         bool at_first_cell);

// Whether before + after is a number of the mode as far as it goes: a
// minus sign first or not, digits, and where the mode takes one, a point
// with at most the mode's decimals after it (none for modes below
// whole_number). An empty text is one.
bool numeric_text_allowed(int numeric, std::string_view before, std::string_view after);

}  // namespace fieldentry
