// A choice field's list: which choice a typed text is the start of, in any
// case, and what of it is still to type.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fieldentry {

class FieldChoices {
 public:
  // The list as given; nothing, with `error` set, for one with an empty
  // choice or one that comes twice (in any case).
  static std::optional<FieldChoices> make(std::vector<std::string> choices, std::string& error);

  struct Match {
    int index = -1;             // -1: none
    std::size_t typed_end = 0;  // the bytes of the choice the text matched
    bool found() const { return index >= 0; }
  };
  // The first choice that starts with `typed`, ignoring case.
  Match first_match(std::string_view typed) const;
  // The choices that start with `typed`, in the list's order.
  std::vector<int> matches(std::string_view typed) const;

  int size() const { return static_cast<int>(choices_.size()); }
  const std::string& choice(int i) const { return choices_[static_cast<std::size_t>(i)]; }

 private:
  std::vector<std::string> choices_;
};

}  // namespace fieldentry
