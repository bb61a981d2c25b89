// The steps a field's undo and redo go over. A step is a change to the
// text kept as a difference (where, the bytes taken out, the bytes put in),
// never the whole text: a step costs the bytes it changed. Changes that
// continue one another (a run of typing, of Backspaces) join into one step
// until the run is sealed.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace fieldentry {

// What kind of edit a change is: changes of one kind that continue one
// another join; `other` never joins.
enum class EditKind {
  other,
  typing,    // characters typed, forward
  erasing,   // Backspace, backward
  deleting,  // Delete at one place
  pasting,   // the pieces of one paste, forward
};

// The bytes [at, at + removed.size()) of the text became `inserted`.
struct TextChange {
  std::size_t at = 0;
  std::string removed;
  std::string inserted;
};

// The change from `before` to `after`: the bytes between their common
// start and common end.
TextChange text_difference(const std::string& before, const std::string& after);
// `text` with the change applied, or taken back.
std::string apply_change(const std::string& text, const TextChange& change);
std::string undo_change(const std::string& text, const TextChange& change);

class UndoSteps {
 public:
  static constexpr std::size_t max_steps = 100;
  static constexpr std::size_t max_bytes = std::size_t{4} << 20;

  struct Step {
    EditKind kind = EditKind::other;
    TextChange change;
    int cursor_before = 0;  // characters before the cursor
    int cursor_after = 0;
    // A kind's state beside the text (a picture's filled positions: a few
    // each).
    std::vector<bool> marks_before;
    std::vector<bool> marks_after;
  };

  // A change made: joins the last step when it continues it, else becomes a
  // step of its own. Any steps undone are gone. The oldest steps go past
  // max_steps or max_bytes; a step larger than max_bytes alone is not kept
  // and no step before it can be undone.
  void record(Step step);
  // The same for a change of the text alone, the cursor after it still to
  // come (set_cursor_after): a change that joins the last step costs no
  // step of its own.
  void record(EditKind kind, std::size_t at, std::string_view removed, std::string_view inserted,
              int cursor_before);
  void set_cursor_after(int cursor) {
    if (!steps_.empty()) steps_.back().cursor_after = cursor;
  }
  // The next change starts a step of its own.
  void seal() { sealed_ = true; }
  // Nothing to undo or redo: the text was set from outside.
  void clear();

  // The step to take back (its change is then undone), or nullptr.
  const Step* undo();
  // The step to make again, or nullptr.
  const Step* redo();

  std::size_t steps() const { return steps_.size(); }
  std::size_t undoable() const { return done_; }
  // Bytes the steps keep, removed and inserted text together.
  std::size_t bytes() const { return bytes_; }

 private:
  static std::size_t cost(const Step& step) {
    return step.change.removed.size() + step.change.inserted.size() +
           (step.marks_before.size() + step.marks_after.size()) / 8;
  }
  bool join(EditKind kind, std::size_t at, std::string_view removed, std::string_view inserted);
  void trim();
  void drop_redo();

  std::deque<Step> steps_;
  std::size_t done_ = 0;  // steps_[0, done_) are undoable, the rest redoable
  std::size_t bytes_ = 0;
  bool sealed_ = true;
};

}  // namespace fieldentry
