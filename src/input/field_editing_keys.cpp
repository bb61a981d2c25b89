// The editing keys of a field where the setup has editing_keys: the line
// editor's moves and cuts, yank, transpose, and undo and redo over the
// steps every change records.
#include <fieldentry/text.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "console/characters.h"
#include "input/field_editor.h"

namespace fieldentry {
namespace {

EditKind kind_of(KeyPress key) {
  if (key == paste_event) return EditKind::pasting;
  if (key == extended(scan::del)) return EditKind::deleting;
  if (key.extended) return EditKind::other;
  if (key.code == key::backspace) return EditKind::erasing;
  return key.code >= 32 ? EditKind::typing : EditKind::other;
}

// The line editor's keys as verbs: a control character's code, or minus
// the scan code of Alt-B, Alt-F or Alt-D.
std::optional<Verb> line_editor_verb(int code) {
  switch (code) {
    case key::ctrl_a:
      return Verb::to_start;
    case key::ctrl_e:
      return Verb::to_end;
    case key::ctrl_b:
      return Verb::left;
    case key::ctrl_f:
      return Verb::right;
    case -scan::alt_b:
      return Verb::word_left;
    case -scan::alt_f:
      return Verb::word_right;
    case key::ctrl_d:
      return Verb::delete_under;
    case key::ctrl_k:
      return Verb::cut_to_end;
    case key::ctrl_u:
      return Verb::cut_to_start;
    case key::ctrl_w:
      return Verb::cut_word_before;
    case -scan::alt_d:
      return Verb::cut_word_after;
    case key::ctrl_y:
      return Verb::yank;
    case key::ctrl_t:
      return Verb::transpose;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Every key of a field with the editing keys: what it changes becomes an
// undo step, a key that changes nothing (a move) ends the run of typing,
// and so does a typed space.
void FieldEditor::Field::dispatch_recorded(KeyPress key) {
  edit_kind_ = kind_of(key);
  recorded_ = false;
  cutting_ = false;
  if (const std::vector<bool>* marks = kind_->marks()) {
    // A kind with state beside the text keeps a few cells: its whole state
    // is cheap to compare.
    const std::string shown = line_.text();
    const std::vector<bool> marks_before = *marks;
    const int cursor = cursor_;
    dispatch(key);
    const std::vector<bool>& marks_after = *kind_->marks();
    if (!restoring_ && (line_.text() != shown || marks_after != marks_before)) {
      steps_.record({edit_kind_, text_difference(shown, line_.text()), cursor, cursor_,
                     marks_before, marks_after});
      recorded_ = true;
    }
  } else {
    dispatch(key);
  }
  restoring_ = false;
  last_was_cut_ = cutting_;
  if (!recorded_ || key == ordinary(' ')) steps_.seal();
}

bool FieldEditor::Field::editing_key(KeyPress key) {
  // Most keys are characters typed: none of these.
  if (!setup_.editing_keys || (!key.extended && key.code >= 32)) return false;
  if (!key.extended) {
    if (key.code == key::ctrl_underscore || key.code == key::ctrl_z) {
      undo();
      return true;
    }
    if (key.code == key::ctrl_caret) {
      redo();
      return true;
    }
  }
  const bool line_editing =
      key.extended ? key.code == scan::alt_b || key.code == scan::alt_f || key.code == scan::alt_d
                   : key.code > 0 && key.code < 32;
  if (!line_editing) return false;
  // Alt with a letter is its scan code; the control characters keep theirs.
  const std::optional<Verb> verb = line_editor_verb(key.extended ? -key.code : key.code);
  if (!verb) return false;
  if (*verb == Verb::delete_under) begin_edit(EditKind::deleting);
  do_verb({*verb, true});
  return true;
}

// ---- cuts, yank and transpose ----

void FieldEditor::Field::cut(int from, int to, KillRing::Direction direction) {
  if (from >= to) return refuse();
  const std::string taken(line_.characters(from, to));
  const int cursor = cursor_;
  bool fits = true;
  begin_edit(EditKind::other);
  edit(from, [&] {
    const GraphemeLine::Mark mark = line_.mark();
    for (int i = from; i < to; ++i) line_.drop_after();
    fits = deletion_fits();
    if (!fits) line_.restore(mark);
    return fits;
  });
  if (!fits) {
    cursor_ = cursor;
    return refuse();
  }
  cut_taken(taken, direction);
}

void FieldEditor::Field::cut_taken(std::string_view text, KillRing::Direction direction) {
  kill_.cut(text, direction, last_was_cut_);
  cutting_ = true;
}

// The last cut goes in at the cursor as a paste does, through the field's
// rules; what does not fit is dropped with one beep.
void FieldEditor::Field::yank() {
  if (kill_.empty()) return refuse();
  begin_edit(EditKind::other);
  paste_.start();
  kind_->paste_started();
  const std::optional<bool> refused_by_kind = kind_->paste(kill_.text());
  const bool refused = refused_by_kind ? *refused_by_kind : insert_as_pasted(kill_.text());
  kind_->paste_started();
  if (refused) refuse();
}

bool FieldEditor::Field::insert_as_pasted(std::string_view text) {
  const int cursor = cursor_;
  bool refused = false;
  bool taken = false;
  edit(replacing_ ? 0 : cursor_, [&] {
    const GraphemeLine::Mark mark = line_.mark();
    if (replacing_) drop_all_after();
    const PasteFeeder::Fed fed = paste_.feed(text, *this);
    refused = fed.refused;
    taken = fed.taken;
    if (!taken && replacing_) line_.restore(mark);
    return taken;
  });
  if (!taken) cursor_ = cursor;
  return refused || !taken;
}

// The two characters before the cursor at the end of the text, else the
// one before it and the one under it, the cursor moving on past both. Each
// goes back in as typed, through the field's rules.
void FieldEditor::Field::transpose() {
  const int size = line_.size();
  if (size < 2 || cursor_ == 0) return refuse();
  const int at = cursor_ == size ? size - 2 : cursor_ - 1;
  const std::string first(line_.character(at));
  const std::string second(line_.character(at + 1));
  const int cursor = cursor_;
  const bool insert = std::exchange(insert_mode_, true);
  bool taken = false;
  begin_edit(EditKind::other);
  try {
    edit(at, [&] {
      const GraphemeLine::Mark mark = line_.mark();
      line_.drop_after();
      line_.drop_after();
      taken = offer_character(second) && offer_character(first) && line_.seam().merged == 0;
      if (!taken) line_.restore(mark);
      return taken;
    });
  } catch (...) {
    insert_mode_ = insert;
    throw;
  }
  insert_mode_ = insert;
  if (taken) return;
  cursor_ = cursor;
  refuse();
}

// A whole character in as typed, as a character of its own.
bool FieldEditor::Field::offer_character(std::string_view character) {
  if (line_.joins_before(character)) return false;
  const DecodedCodePoint decoded =
      setup_.characters() == GraphemeLine::Characters::clusters
          ? decode_code_point(character, 0)
          : DecodedCodePoint{static_cast<unsigned char>(character[0]), 1, true};
  return decoded.valid && offer(decoded.code_point, character) == Offer::taken;
}

// ---- undo and redo ----

// Records the change made since the text was opened; the cursor after it
// comes once the text is closed.
bool FieldEditor::Field::record_open(const GraphemeLine::Mark& opened, int cursor_before) {
  // A kind with marks has its keys recorded whole (dispatch_recorded).
  if (!setup_.editing_keys || restoring_ || kind_->marks()) return false;
  // Pre: the text is open where it was opened at `opened`; what the change
  // dropped is still in the gap, what it pushed is before the place.
  const std::string_view was_after = line_.text_after(opened);
  const std::string_view now_after = line_.text_after();
  steps_.record(edit_kind_, opened.bytes, was_after.substr(0, was_after.size() - now_after.size()),
                line_.text_before().substr(opened.bytes), cursor_before);
  recorded_ = true;
  return true;
}

void FieldEditor::Field::record_replacement(const std::string& before, int cursor_before) {
  if (!setup_.editing_keys || restoring_) return;
  steps_.seal();
  steps_.record(
      {EditKind::other, text_difference(before, line_.text()), cursor_before, cursor_, {}, {}});
  steps_.seal();
  recorded_ = true;
}

namespace {

// Whether the text holds `part` at `at`: a step applies only to the text it
// was recorded on.
bool holds(const std::string& text, std::size_t at, const std::string& part) {
  return at <= text.size() && text.compare(at, part.size(), part) == 0;
}

}  // namespace

void FieldEditor::Field::undo() {
  const UndoSteps::Step* step = steps_.undo();
  if (step == nullptr) return refuse();
  const std::string& text = line_.text();
  if (!holds(text, step->change.at, step->change.inserted)) {
    // Changed by a way no step saw: no step can be trusted any more.
    steps_.clear();
    return refuse();
  }
  restore_text(undo_change(text, step->change), step->cursor_before, step->marks_before);
}

void FieldEditor::Field::redo() {
  const UndoSteps::Step* step = steps_.redo();
  if (step == nullptr) return refuse();
  const std::string& text = line_.text();
  if (!holds(text, step->change.at, step->change.removed)) {
    steps_.clear();
    return refuse();
  }
  restore_text(apply_change(text, step->change), step->cursor_after, step->marks_after);
}

void FieldEditor::Field::restore_text(const std::string& text, int cursor,
                                      const std::vector<bool>& marks) {
  restoring_ = true;
  line_.assign(text);
  if (kind_->marks()) kind_->restore_marks(marks);
  kind_->changed();
  cursor_ = std::min(cursor, line_.size());
  view_.restart();
  if (fits_screen_) draw_all(true);
}

}  // namespace fieldentry
