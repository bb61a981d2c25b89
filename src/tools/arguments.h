// What the command-line tools share in reading their arguments.
#pragma once

#include <charconv>
#include <cstddef>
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
