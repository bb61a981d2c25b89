/*
 * Keeps the changes of a text as steps for undo and redo, each holding just the bytes taken out
 * and put in at one offset. The steps before done_ can be undone, those from done_ on redone; undo
 * and redo only move done_ and hand back a step, which the caller applies to its text. bytes_
 * follows the summed cost of the steps.
 */
#include "input/edit_history.h"

#include <algorithm>
#include <utility>

namespace fieldentry {

TextChange text_difference(const std::string& before, const std::string& after) {
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t start = 0;
  while (start < shorter && before[start] == after[start]) ++start;
  std::size_t end = 0;
  // The limit keeps the common end from overlapping the common start. For "aa" to "aaa", start is
  // 2 and end stays 0, giving "a" inserted at 2; unlimited, the lengths below would wrap.
  while (end < shorter - start &&
         before[before.size() - 1 - end] == after[after.size() - 1 - end]) {
    ++end;
  }
  return {start, before.substr(start, before.size() - start - end),
          after.substr(start, after.size() - start - end)};
}

// The text must hold change.removed at change.at; replace throws when the offset is past the end.
std::string apply_change(const std::string& text, const TextChange& change) {
  std::string result = text;
  result.replace(change.at, change.removed.size(), change.inserted);
  return result;
}

std::string undo_change(const std::string& text, const TextChange& change) {
  std::string result = text;
  result.replace(change.at, change.inserted.size(), change.removed);
  return result;
}

// Forward, the new change starts where the last one's text ends (typing,
// Delete at one place); backward, it ends where the last one starts
// (Backspace). Either way the two read as one change of the text before.
bool EditHistory::join(const Step& step) {
  if (sealed_ || done_ == 0 || done_ != steps_.size()) return false;
  Step& last = steps_.back();
  if (step.kind == EditKind::other || step.kind != last.kind) return false;
  TextChange& joined = last.change;
  const TextChange& next = step.change;
  if (step.kind == EditKind::erasing) {
    // Backspace twice in "abc" removes "c" at 2, then "b" at 1: 1 + 1 is 2, so they join as "bc"
    // removed at 1.
    if (next.at + next.removed.size() != joined.at) return false;
    joined.at = next.at;
    joined.removed.insert(0, next.removed);
    joined.inserted.insert(0, next.inserted);
  } else {
    if (next.at != joined.at + joined.inserted.size()) return false;
    joined.removed += next.removed;
    joined.inserted += next.inserted;
  }
  // cursor_before stays that of the first step, so undoing a run puts the cursor back where the
  // run began.
  last.cursor_after = step.cursor_after;
  last.filled_after = step.filled_after;
  bytes_ += next.removed.size() + next.inserted.size();
  return true;
}

void EditHistory::drop_redo() {
  while (steps_.size() > done_) {
    bytes_ -= cost(steps_.back());
    steps_.pop_back();
  }
}

void EditHistory::record(Step step) {
  drop_redo();
  if (!join(step)) {
    bytes_ += cost(step);
    steps_.push_back(std::move(step));
  }
  sealed_ = false;
  // A step too big to keep takes the older ones with it, since their offsets fit only the text
  // before it.
  if (cost(steps_.back()) > max_bytes) {
    clear();
    return;
  }
  while (steps_.size() > max_steps || bytes_ > max_bytes) {
    bytes_ -= cost(steps_.front());
    steps_.pop_front();
  }
  done_ = steps_.size();
}

void EditHistory::clear() {
  steps_.clear();
  done_ = 0;
  bytes_ = 0;
  sealed_ = true;
}

const EditHistory::Step* EditHistory::undo() {
  sealed_ = true;
  if (done_ == 0) return nullptr;
  // With done_ at 2 this returns steps_[1] and leaves done_ at 1, from where redo returns the same
  // step.
  return &steps_[--done_];
}

const EditHistory::Step* EditHistory::redo() {
  sealed_ = true;
  if (done_ == steps_.size()) return nullptr;
  return &steps_[done_++];
}

}  // namespace fieldentry
