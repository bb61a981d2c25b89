// Which characters a numeric field lets through, key by key.
#pragma once

#include <string_view>

namespace fieldentry {

// Entry modes: 0 takes any printable character, -1 a whole number, any other
// value n a number with at most n characters after the decimal point.
inline constexpr int any_text = 0;
inline constexpr int whole_number = -1;

// Whether typed character c may reach work_text in a numeric mode.
// at_first_cell: the cursor stands on the field's first cell. The rules look
// at characters, not at the shape of the number: the count of decimals is
// taken over the whole text, wherever the cursor stands.
bool numeric_key_allowed(int numeric, char c, std::string_view work_text, bool at_first_cell);

}  // namespace fieldentry
