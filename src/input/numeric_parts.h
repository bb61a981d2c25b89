// The numeric rules on a text held in two parts, as a field holds it while
// it edits: the same answer as numeric_key_allowed on before + after.
#pragma once

#include <string_view>

namespace fieldentry {

bool numeric_key_allowed(int numeric, char c, std::string_view before, std::string_view after,
                         bool at_first_cell);

}  // namespace fieldentry
