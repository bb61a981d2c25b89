// What the command-line tools share in reading their arguments.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace fieldentry::tools {

// The whole text as a number from low to high, or nothing.
inline std::optional<int> whole_number_in(std::string_view text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, value);
  if (failure != std::errc() || stop != end || value < low || value > high) return std::nullopt;
  return value;
}

// The text as one line that cannot drive a terminal, for messages that
// quote the command line: '?' for each C0 control, DEL, C1 control (a raw
// byte or U+0080 to U+009F in UTF-8), line or paragraph separator (U+2028,
// U+2029) and each byte that is not part of valid UTF-8; valid UTF-8
// otherwise as it is.
inline std::string shown_on_one_line(std::string_view text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80                   ? 1
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                                                       : 0;
    std::uint32_t code_point = length == 1 ? lead : lead & (0x7FU >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0U;
      if ((next & 0xC0) != 0x80) {
        length = 0;
        break;
      }
      code_point = (code_point << 6) | (next & 0x3FU);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    const std::uint32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0;
    if (code_point < least || (code_point >= 0xD800 && code_point < 0xE000) ||
        code_point > 0x10FFFF) {
      length = 0;
    }
    const bool control = code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0) ||
                         code_point == 0x2028 || code_point == 0x2029;
    if (length == 0 || control) {
      shown += '?';
      at += length == 0 ? 1 : length;
    } else {
      shown.append(text, at, length);
      at += length;
    }
  }
  return shown;
}

// Reads the value of an option that takes one: from "--name=value" or from
// the next argument.
class ArgumentReader {
 public:
  explicit ArgumentReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  bool done() const { return next_ >= arguments_.size(); }
  // The next option's name; its value, when written with '=', is kept.
  std::string take_option() {
    std::string argument = arguments_[next_++];
    inline_value_.reset();
    const std::size_t equals = argument.find('=');
    if (argument.starts_with("--") && equals != std::string::npos) {
      inline_value_ = argument.substr(equals + 1);
      argument.erase(equals);
    }
    return argument;
  }
  std::optional<std::string> take_value() {
    if (inline_value_) return std::exchange(inline_value_, std::nullopt);
    if (done()) return std::nullopt;
    return arguments_[next_++];
  }
  bool has_inline_value() const { return inline_value_.has_value(); }

 private:
  const std::vector<std::string>& arguments_;
  std::size_t next_ = 0;
  std::optional<std::string> inline_value_;
};

}  // namespace fieldentry::tools
