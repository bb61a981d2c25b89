// What fieldentry-form prints on submit: the values one per line, or one
// JSON object keyed by label.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fieldentry::form_tool {

// A JSON string: quotes, backslash and control characters (below 0x20, and
// DEL) escaped, the last as \u00XX; every other byte, UTF-8 included, as it is.
std::string json_string(std::string_view text);

// {"label": "value", ...} and a newline, in the order given.
std::string json_object(const std::vector<std::string>& labels,
                        const std::vector<std::string>& values);

// Each value and a newline.
std::string value_lines(const std::vector<std::string>& values);

}  // namespace fieldentry::form_tool
