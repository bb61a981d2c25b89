// The text the last cut took, for Ctrl-Y to put back. Cuts in a row join
// into one text, as a line editor's kill ring does: a forward cut (Ctrl-K,
// Alt-D) adds to its end, a backward one (Ctrl-U, Ctrl-W) to its start, so
// that the text yanks back in the order it stood.
#pragma once

#include <string>
#include <string_view>

namespace fieldentry {

class KillRing {
 public:
  enum class Direction { forward, backward };

  // `joins`: the key before was a cut too.
  void cut(std::string_view text, Direction direction, bool joins) {
    if (!joins) {
      text_.assign(text);
    } else if (direction == Direction::forward) {
      text_.append(text);
    } else {
      text_.insert(0, text);
    }
  }
  bool empty() const { return text_.empty(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace fieldentry
