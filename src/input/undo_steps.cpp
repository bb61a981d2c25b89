/*
 * Finds how two versions of a text differ and keeps such differences in one list that done_ splits
 * into undoable and redoable steps. Recording drops the redoable tail, tries to merge the change
 * into the last step, then trims. Undo and redo only move done_ and hand out a step; changing the
 * text is left to the caller.
 */
#include "input/undo_steps.h"

#include <algorithm>
#include <utility>

namespace fieldentry {

TextChange text_difference(const std::string& before, const std::string& after) {
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t start = 0;
  while (start < shorter && before[start] == after[start]) ++start;
  std::size_t end = 0;
  // The common end stops short of the common start, or repeated bytes would count twice: "aa" to
  // "aaa" gives start 2 and end 0, so "a" goes in at 2.
  while (end < shorter - start &&
         before[before.size() - 1 - end] == after[after.size() - 1 - end]) {
    ++end;
  }
  return {start, before.substr(start, before.size() - start - end),
          after.substr(start, after.size() - start - end)};
}

std::string apply_change(const std::string& text, const TextChange& change) {
  std::string result = text;
  // The removed bytes are not compared, only their length is used, so `text` must be the one the
  // change was made from.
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
bool UndoSteps::join(EditKind kind, std::size_t at, std::string_view removed,
                     std::string_view inserted) {
  if (sealed_ || done_ == 0 || done_ != steps_.size()) return false;
  Step& last = steps_.back();
  if (kind == EditKind::other || kind != last.kind) return false;
  TextChange& joined = last.change;
  if (kind == EditKind::erasing) {
    // Backspace over "c" and then "b" in "abc": 1 + 1 meets the earlier start 2, and the step
    // becomes "bc" removed at 1.
    if (at + removed.size() != joined.at) return false;
    joined.at = at;
    joined.removed.insert(0, removed);
    joined.inserted.insert(0, inserted);
  } else {
    if (at != joined.at + joined.inserted.size()) return false;
    joined.removed += removed;
    joined.inserted += inserted;
  }
  bytes_ += removed.size() + inserted.size();
  return true;
}

void UndoSteps::drop_redo() {
  while (steps_.size() > done_) {
    bytes_ -= cost(steps_.back());
    steps_.pop_back();
  }
}

void UndoSteps::record(Step step) {
  drop_redo();
  const TextChange& change = step.change;
  if (join(step.kind, change.at, change.removed, change.inserted)) {
    steps_.back().cursor_after = step.cursor_after;
    steps_.back().marks_after = std::move(step.marks_after);
  } else {
    // Counted before the move below takes the step's strings away.
    bytes_ += cost(step);
    steps_.push_back(std::move(step));
  }
  trim();
}

void UndoSteps::record(EditKind kind, std::size_t at, std::string_view removed,
                       std::string_view inserted, int cursor_before) {
  drop_redo();
  if (!join(kind, at, removed, inserted)) {
    Step& step = steps_.emplace_back();
    step.kind = kind;
    step.change.at = at;
    step.change.removed.assign(removed);
    step.change.inserted.assign(inserted);
    step.cursor_before = cursor_before;
    // Holds until set_cursor_after gives the real place.
    step.cursor_after = cursor_before;
    bytes_ += removed.size() + inserted.size();
  }
  trim();
}

void UndoSteps::trim() {
  // Lets the next change join this one; clear() below seals again.
  sealed_ = false;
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

void UndoSteps::clear() {
  steps_.clear();
  done_ = 0;
  bytes_ = 0;
  sealed_ = true;
}

const UndoSteps::Step* UndoSteps::undo() {
  sealed_ = true;
  if (done_ == 0) return nullptr;
  // The step stays in the list for redo, so the pointer holds only until a later record or clear
  // removes it.
  return &steps_[--done_];
}

const UndoSteps::Step* UndoSteps::redo() {
  sealed_ = true;
  if (done_ == steps_.size()) return nullptr;
  return &steps_[done_++];
}

}  // namespace fieldentry
