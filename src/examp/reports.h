// What the demonstration shows on a field's row once the field has ended.
#pragma once

#include <fieldentry/console.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "examp/demo.h"

namespace fieldentry::examp {

inline constexpr int message_column = 20;

// The message for the key that ended a field; empty for a key with none.
std::string_view message_for(std::int16_t key_code);

// Repaints the field's row in the current colours and reports the outcome:
// what was typed, the number laid out, or which key ended the field. A key
// the field has no report for leaves the row as it is.
void report_result(fieldentry::Console& console, const DemoField& field, std::int16_t key_code,
                   const std::string& text);

}  // namespace fieldentry::examp
