#include "input/field_selection.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "input/field_editor.h"

namespace fieldentry {

TextRange FieldEditor::Field::selection() const {
  if (selection_.anchor < 0) return {};
  return {std::min(selection_.anchor, cursor_), std::max(selection_.anchor, cursor_)};
}

bool FieldEditor::Field::takes_selection() const {
  return setup_.editing_keys && kind_->selects() && !setup_.display;
}

// The selection's keys, and the keys that do otherwise while there is one;
// returns whether the key was handled here.
bool FieldEditor::Field::selection_key(int scan_code) {
  if (!setup_.editing_keys) return false;
  if (scan_code == scan::alt_w) {
    copy_to_clipboard();
    return true;
  }
  if (is_selecting_move(scan_code)) {
    if (!takes_selection()) {
      refuse();
      return true;
    }
    selection_.kept = true;
    if (const int target = move_target(move_of_selecting(scan_code)); target >= 0) {
      select_to(target);
    } else {
      refuse();
    }
    return true;
  }
  if (!has_selection()) return false;
  const TextRange selected = selection();
  switch (scan_code) {
    // As in desktop fields: the cursor to the selection's end on that side.
    case scan::left:
      return move_dropping_selection(selected.from);
    case scan::right:
      return move_dropping_selection(selected.to);
    case scan::home:
    case scan::end:
    case scan::ctrl_left:
    case scan::ctrl_right: {
      const int target = move_target(scan_code);
      return target >= 0 && move_dropping_selection(target);
    }
    case scan::del:
      delete_selection();
      return true;
    default:
      return false;
  }
}

// Where a moving key takes the cursor; -1 where it does not move it.
int FieldEditor::Field::move_target(int scan_code) const {
  int target = -1;
  switch (scan_code) {
    case scan::left:
      target = cursor_ - 1;
      break;
    case scan::right:
      target = cursor_ < line_.size() ? cursor_ + 1 : -1;
      break;
    case scan::home:
      target = setup_.home_end_move ? 0 : -1;
      break;
    case scan::end:
      target = setup_.home_end_move ? line_.size() : -1;
      break;
    case scan::ctrl_left:
      target = setup_.word_moves ? word_bound(WordBound::start_before) : -1;
      break;
    case scan::ctrl_right:
      target = setup_.word_moves ? word_bound(WordBound::start_after) : -1;
      break;
    default:
      break;
  }
  return target == cursor_ ? -1 : target;
}

void FieldEditor::Field::select_to(int target) {
  if (selection_.anchor < 0) selection_.anchor = cursor_;
  cursor_ = target;
  if (cursor_ == selection_.anchor) selection_.anchor = -1;
  view_.select(selection());
  show({});
}

bool FieldEditor::Field::move_dropping_selection(int target) {
  clear_selection();
  cursor_ = target;
  show({});
  return true;
}

void FieldEditor::Field::select_all() {
  if (!takes_selection() || empty()) return;
  selection_.anchor = 0;
  cursor_ = line_.size();
  view_.select(selection());
  if (fits_screen_) show({});
}

void FieldEditor::Field::clear_selection() {
  selection_.anchor = -1;
  view_.select({});
}

void FieldEditor::Field::drop_selection() {
  if (selection_.anchor < 0 && view_.selected().empty()) return;
  clear_selection();
  show({});
}

// After a key: one that neither kept the selection nor was refused lets it go.
void FieldEditor::Field::settle_selection() {
  if (selection_.anchor < 0 || selection_.kept || refused_) return;
  drop_selection();
}

void FieldEditor::Field::delete_selection() {
  const TextRange selected = selection();
  view_.select({});
  if (delete_range(selected)) {
    selection_.anchor = -1;
    return;
  }
  view_.select(selected);
  refuse();
}

int FieldEditor::Field::edit_start() const {
  if (replacing_) return 0;
  return has_selection() ? selection().from : cursor_;
}

// In the edit edit_start() opened: what typing or a paste replaces goes
// first. Returns whether anything went.
bool FieldEditor::Field::drop_replaced() {
  const TextRange selected = selection();
  if (!selected.empty()) {
    selection_.typed_over = true;
    selection_.replaced = selected;
    view_.select({});
  }
  if (replacing_) {
    drop_all_after();
    return true;
  }
  for (int i = selected.from; i < selected.to; ++i) line_.drop_after();
  return !selected.empty();
}

void FieldEditor::Field::replaced(bool taken) {
  if (!std::exchange(selection_.typed_over, false)) return;
  if (taken) {
    selection_.anchor = -1;
  } else {
    // The edit closed with the cursor where it opened; the caller puts it
    // back, and the selection is as it was.
    view_.select(selection_.replaced);
  }
}

// The selection, or the whole text without one, to the clipboard; never
// what a mask hides.
void FieldEditor::Field::copy_to_clipboard() {
  selection_.kept = true;
  if (look().mask != MaskKind::none) return refuse();
  const TextRange selected = selection();
  const std::string_view copied =
      selected.empty() ? std::string_view(text()) : line_.characters(selected.from, selected.to);
  if (copied.empty() || !console_.copy_to_clipboard(copied)) refuse();
}

}  // namespace fieldentry
