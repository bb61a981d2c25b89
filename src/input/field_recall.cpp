/*
 * Steps through the answers that share a beginning, keeping the place in at_, shown_ and typed_
 * between calls: older() opens or continues a walk, newer() continues one.
 */
#include "input/field_recall.h"

namespace fieldentry {

bool HistoryRecall::walking(const FieldHistory& history, const std::string& text) const {
  // A history now shorter than at_ also ends the walk, which keeps at_ a usable bound for older().
  return walking_ && text == shown_ && at_ <= history.size();
}

std::optional<std::string> HistoryRecall::older(const FieldHistory& history,
                                                const std::string& text) {
  if (!walking(history, text)) {
    walking_ = true;
    typed_ = text;
    shown_ = text;
    at_ = history.size();
  }
  const auto& answers = history.answers();
  // When nothing older matches, at_ and shown_ stay put, so newer() can still go on from here.
  for (std::size_t i = at_; i-- > 0;) {
    if (answers[i].starts_with(typed_) && answers[i] != shown_) {
      at_ = i;
      shown_ = answers[i];
      return shown_;
    }
  }
  return std::nullopt;
}

std::optional<std::string> HistoryRecall::newer(const FieldHistory& history,
                                                const std::string& text) {
  if (!walking(history, text) || at_ >= history.size()) return std::nullopt;
  const auto& answers = history.answers();
  for (std::size_t i = at_ + 1; i < answers.size(); ++i) {
    if (answers[i].starts_with(typed_) && answers[i] != shown_) {
      at_ = i;
      shown_ = answers[i];
      return shown_;
    }
  }
  at_ = answers.size();
  if (typed_ == shown_) return std::nullopt;
  shown_ = typed_;
  return shown_;
}

}  // namespace fieldentry
