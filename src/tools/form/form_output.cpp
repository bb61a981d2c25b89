/*
 * Builds in memory the text of a submitted form, as plain lines or as a JSON object whose keys and
 * values both go through the same escaping.
 */
#include "tools/form/form_output.h"

#include <cstdio>

namespace fieldentry::form_tool {

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for control
    // characters below.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string json_object(const std::vector<std::string>& labels,
                        const std::vector<std::string>& values) {
  std::string out = "{";
  // Stops at the shorter list, so a label without a value is left out.
  for (std::size_t i = 0; i < labels.size() && i < values.size(); ++i) {
    if (i > 0) out += ", ";
    out += json_string(labels[i]) + ": " + json_string(values[i]);
  }
  out += "}\n";
  return out;
}

std::string value_lines(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& value : values) out += value + "\n";
  return out;
}

}  // namespace fieldentry::form_tool
