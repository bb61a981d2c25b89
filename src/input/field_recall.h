// Up and Down through a field's history, as shells search theirs: the text
// as it stood at the first Up chooses the answers that start with it.
#pragma once

#include <fieldentry/field_history.h>

#include <cstddef>
#include <optional>
#include <string>

namespace fieldentry {

class HistoryRecall {
 public:
  // The next older answer that starts with the text the walk began with and
  // differs from the text shown; nothing when none is left. A text other
  // than the one last recalled (the user edited it) begins a new walk.
  std::optional<std::string> older(const FieldHistory& history, const std::string& text);
  // The next newer one, and past the newest the text the walk began with;
  // nothing when the walk is there already or the text was edited since.
  std::optional<std::string> newer(const FieldHistory& history, const std::string& text);

 private:
  bool walking(const FieldHistory& history, const std::string& text) const;

  bool walking_ = false;
  std::string typed_;
  std::string shown_;
  std::size_t at_ = 0;  // the answer shown; answers().size() for the typed text
};

}  // namespace fieldentry
