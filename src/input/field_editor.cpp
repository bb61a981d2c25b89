#include "input/field_editor.h"

#include <fieldentry/text.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "console/characters.h"

namespace fieldentry {
namespace {

bool is_function_or_navigation(int code) {
  using namespace scan;
  return (code >= f1 && code <= f10) || code == up || code == page_up || code == down ||
         code == page_down;
}

}  // namespace

FieldEditor::Field::Field(Console& console, FieldSetup setup)
    : console_(console),
      setup_(std::move(setup)),
      kind_(std::move(setup_.kind)),
      line_(setup_.characters()),
      foreground_(console.foreground()),
      background_(console.background()),
      view_(console, setup_.row, setup_.column, setup_.look, foreground_, background_),
      message_(console, setup_.message, setup_.row, setup_.column, setup_.console_utf8, foreground_,
               background_),
      paste_(setup_.console_utf8) {
  kind_->attach(*this, setup_.text);
  setup_.text = {};
  kind_->changed();
  cursor_ = setup_.start_after_text ? kind_->end_cursor() : kind_->start_cursor();
  replace_pending_ = setup_.first_key_replaces && !empty();
  draw_all(false);
  if (setup_.display) console_.set_cursor_visible(false);
}

void FieldEditor::Field::refuse() {
  beep_pending_ = true;
  refused_ = true;
}

void FieldEditor::Field::sound_pending_beep() {
  if (!beep_pending_) return;
  console_.beep();
  beep_pending_ = false;
}

void FieldEditor::Field::finish() {
  // Nothing more goes to a terminal that is gone.
  if (key_code_ == scan::hangup) return;
  console_.set_cursor_visible(false);
  console_.set_cursor_shape(cursor_shape::bar);
}

void FieldEditor::Field::leave() {
  drop_selection();
  away_ = true;
  kind_->left();
  clear_message();
  console_.set_cursor_visible(false);
}

void FieldEditor::Field::enter(bool insert) {
  away_ = false;
  insert_mode_ = insert;
  console_.set_cursor_shape(insert_mode_ ? cursor_shape::block : cursor_shape::bar);
  cursor_ = kind_->end_cursor();
  replace_pending_ = setup_.first_key_replaces && !empty();
  if (!fits_screen_) return;
  // The field's own moves are along its row. A scrolling field finds its
  // cursor's cell once its view has followed the cursor.
  console_.move_cursor(setup_.row, setup_.column + view_.cell_known_before_view(line_, cursor_));
  show({});
  console_.set_cursor_visible(true);
}

bool FieldEditor::Field::insert_text(std::string_view text) {
  if (setup_.display || !fits_screen_ || done_) {
    refuse();
    return false;
  }
  const PastedText given{paste_as_text(text), true};
  given_paste_ = &given;
  try {
    handle_key(paste_event);
  } catch (...) {
    given_paste_ = nullptr;
    throw;
  }
  given_paste_ = nullptr;
  return !refused_;
}

void FieldEditor::Field::replace_text(const std::string& text) {
  const std::string held = kind_->held(text);
  kind_->check_text(held);
  clear_message();
  steps_.clear();
  kind_->assign(held);
  kind_->changed();
  cursor_ = kind_->end_cursor();
  clear_selection();
  view_.restart();
  if (fits_screen_) draw_all(true);
  if (setup_.display) console_.set_cursor_visible(false);
}

void FieldEditor::Field::resume() {
  if (!fits_screen_) return;
  console_.move_cursor(setup_.row, cursor_column());
  console_.set_cursor_visible(true);
}

void FieldEditor::Field::refuse_with(const std::string& message) {
  refuse();
  show_message(message);
}

// ---- which key does what ----

int FieldEditor::Field::ending_code(KeyPress key) const {
  if (kind_->takes_keys() && kind_->keeps(key)) return 0;
  if (!key.extended) {
    if (key.code == key::enter || key.code == key::escape) return key.code;
    return key.code == key::tab && setup_.report_keys ? key::tab : 0;
  }
  if (key.code == scan::home || key.code == scan::end) {
    return setup_.report_home_end ? key.code : 0;
  }
  if (key.code == scan::shift_tab && !setup_.shift_tab_known) return 0;
  const bool reportable = is_function_or_navigation(key.code) || key.code == scan::shift_tab;
  return reportable && setup_.report_keys ? key.code : 0;
}

void FieldEditor::Field::handle_key(KeyPress key) {
  // The terminal is gone: the text as it stands, no check, nothing drawn.
  if (key == hangup_event) {
    key_code_ = scan::hangup;
    done_ = true;
    return;
  }
  if (kind_->takes_keys() && kind_->list_key(key)) return;
  if (key == resize_event) return redraw_after_resize();
  if (setup_.display) {
    if (key == paste_event) console_.take_paste();
    return refuse();
  }
  const bool message_before = message_.shown();
  refused_ = false;
  // Only the key right after coming in replaces; any key ends the chance.
  replacing_ = std::exchange(replace_pending_, false);
  selection_.kept = false;
  setup_.editing_keys ? dispatch_recorded(key) : dispatch(key);
  settle_selection();
  replacing_ = false;
  if (message_before && !refused_ && !done_) clear_message();
}

void FieldEditor::Field::dispatch(KeyPress key) {
  if (key == paste_event) return paste();
  // Only ending the field makes sense while it cannot be seen.
  if (!fits_screen_ && ending_code(key) == 0) return refuse();
  if (editing_key(key)) return;
  if (key.extended) {
    handle_extended(key.code);
  } else {
    handle_ordinary(key.code);
  }
}

// The field's keys as verbs. Home and End that do not move, and the word
// moves where the field has none, are refused.
void FieldEditor::Field::handle_extended(int scan_code) {
  if (const int code = ending_code(extended(scan_code))) return end_with(code);
  if (selection_key(scan_code)) return;
  if (kind_->takes_keys() && kind_->key(extended(scan_code))) return;
  switch (scan_code) {
    case scan::left:
      return do_verb({Verb::left});
    case scan::right:
      return do_verb({Verb::right});
    case scan::home:
      return setup_.home_end_move ? do_verb({Verb::to_start}) : refuse();
    case scan::end:
      return setup_.home_end_move ? do_verb({Verb::to_end}) : refuse();
    case scan::ctrl_left:
      return setup_.word_moves ? do_verb({Verb::word_left}) : refuse();
    case scan::ctrl_right:
      return setup_.word_moves ? do_verb({Verb::word_right}) : refuse();
    case scan::del:
      return do_verb({Verb::delete_under});
    case scan::insert:
      return toggle_insert();
    default:
      return refuse();
  }
}

void FieldEditor::Field::handle_ordinary(int char_code) {
  if (const int code = ending_code(ordinary(char_code))) return end_with(code);
  if (kind_->takes_keys() && kind_->key(ordinary(char_code))) return;
  if (char_code == key::backspace) {
    return has_selection() ? delete_selection() : do_verb({Verb::erase_left});
  }
  if (char_code < 32) return refuse();
  type(char_code);
}

void FieldEditor::Field::do_verb(VerbKey verb) {
  using Direction = KillRing::Direction;
  if (kind_->does_verbs() && kind_->verb(verb)) return;
  switch (verb.verb) {
    case Verb::left:
      return cursor_ > 0 ? move_to(cursor_ - 1) : refuse();
    case Verb::right:
      return cursor_ < line_.size() ? move_to(cursor_ + 1) : refuse();
    case Verb::to_start:
      return move_to(0);
    case Verb::to_end:
      return move_to(line_.size());
    case Verb::word_left:
      return move_to(word_bound(WordBound::start_before));
    case Verb::word_right:
      return move_to(word_bound(WordBound::start_after));
    case Verb::delete_under:
      return delete_under_cursor();
    case Verb::erase_left:
      return erase_left();
    case Verb::cut_to_end:
      return cut(cursor_, line_.size(), Direction::forward);
    case Verb::cut_to_start:
      return cut(0, cursor_, Direction::backward);
    case Verb::cut_word_before:
      return cut(word_bound(WordBound::start_before), cursor_, Direction::backward);
    case Verb::cut_word_after:
      return cut(cursor_, word_bound(WordBound::end_after), Direction::forward);
    case Verb::yank:
      return yank();
    case Verb::transpose:
      return transpose();
  }
}

// ---- the verbs ----

bool FieldEditor::Field::is_checked(int code) const {
  return std::find(setup_.checked_keys.begin(), setup_.checked_keys.end(), code) !=
         setup_.checked_keys.end();
}

std::optional<std::string> FieldEditor::Field::rule_refusal() const {
  std::optional<std::string> refusal =
      setup_.required && empty() ? std::optional<std::string>("required") : kind_->refusal();
  if (refusal && !setup_.rule_message.empty()) refusal = setup_.rule_message;
  return refusal;
}

void FieldEditor::Field::end_with(int code) {
  if (code != key::escape && is_checked(code)) {
    if (std::optional<std::string> refusal = rule_refusal()) return refuse_with(*refusal);
    if (setup_.check) {
      if (std::optional<std::string> message = setup_.check(text())) return refuse_with(*message);
    }
  }
  clear_message();
  key_code_ = code;
  done_ = true;
  kind_->left();
}

void FieldEditor::Field::move_to(int target) {
  if (target == cursor_) return refuse();
  cursor_ = target;
  show({});
}

// Under a mask, words would show where the spaces are: the moves go to the
// ends instead.
int FieldEditor::Field::word_bound(WordBound bound) const {
  const int size = line_.size();
  if (look().mask != MaskKind::none) return bound == WordBound::start_before ? 0 : size;
  const auto space = [&](int i) { return line_.character(i) == " "; };
  int i = cursor_;
  switch (bound) {
    case WordBound::start_before:
      while (i > 0 && space(i - 1)) --i;
      while (i > 0 && !space(i - 1)) --i;
      break;
    case WordBound::start_after:
      while (i < size && !space(i)) ++i;
      while (i < size && space(i)) ++i;
      break;
    case WordBound::end_after:  // Alt-D's end: past the spaces, then the word
      while (i < size && space(i)) ++i;
      while (i < size && !space(i)) ++i;
      break;
  }
  return i;
}

void FieldEditor::Field::toggle_insert() {
  insert_mode_ = !insert_mode_;
  console_.set_cursor_shape(insert_mode_ ? cursor_shape::block : cursor_shape::bar);
}

void FieldEditor::Field::delete_under_cursor() {
  if (cursor_ >= line_.size()) return refuse();
  delete_after(cursor_);
}

void FieldEditor::Field::erase_left() {
  if (cursor_ == 0) return refuse();
  delete_after(cursor_ - 1);
}

void FieldEditor::Field::type(int char_code) {
  const auto code_point = static_cast<char32_t>(char_code);
  if (!typable(code_point)) return refuse();
  if (setup_.typed == Typed::showable) {
    typed_ = encode_utf8(code_point);
    if (typed_.empty()) return refuse();
  } else {
    typed_.assign(1, static_cast<char>(code_point));
  }
  bool taken = false;
  const int cursor = cursor_;
  edit(edit_start(), [&] {
    const GraphemeLine::Mark mark = line_.mark();
    const bool dropped = drop_replaced();
    taken = offer(code_point, typed_) == Offer::taken;
    if (!taken && dropped) line_.restore(mark);
    return taken;
  });
  replaced(taken);
  if (taken) return;
  cursor_ = cursor;
  if (std::optional<std::string> message = kind_->refused_character()) return refuse_with(*message);
  refuse();
}

void FieldEditor::Field::paste() {
  const PastedText taken = given_paste_ ? PastedText{} : console_.take_paste();
  const PastedText& piece = given_paste_ ? *given_paste_ : taken;
  if (piece.starts_paste) {
    paste_.start();
    kind_->paste_started();
    steps_.seal();
  }
  bool refused = !fits_screen_;
  if (fits_screen_) {
    const std::optional<bool> refused_by_kind = kind_->paste(piece.text);
    refused = refused_by_kind ? *refused_by_kind : paste_text(piece.text);
  }
  if (!refused) return;
  // One beep for a whole paste, however many pieces it comes in.
  refused_ = true;
  if (paste_.first_refusal()) beep_pending_ = true;
}

// The editor's way with a piece of a paste: each character offered as
// typed; returns whether something was refused.
bool FieldEditor::Field::paste_text(std::string_view text) {
  const int cursor = cursor_;
  bool taken = false;
  bool refused = false;
  edit(edit_start(), [&] {
    const GraphemeLine::Mark mark = line_.mark();
    const bool dropped = drop_replaced();
    const PasteFeeder::Fed fed = paste_.feed(text, *this);
    refused = fed.refused;
    taken = fed.taken;
    if (!taken && dropped) line_.restore(mark);
    return taken;
  });
  replaced(taken);
  if (!taken) cursor_ = cursor;
  return refused;
}

// ---- editing at one place ----

// Removes the character after `at`. Its neighbours may join into one (two
// Hangul leading jamo, two regional indicators): when that one would not
// fit the field, the deletion is refused, as typing it would be, rather
// than the text kept apart from how it is segmented everywhere else.
void FieldEditor::Field::delete_after(int at) {
  const int cursor = cursor_;
  bool fits = true;
  edit(at, [&] {
    const GraphemeLine::Mark mark = line_.mark();
    line_.drop_after();
    fits = deletion_fits();
    if (!fits) line_.restore(mark);
    return fits;
  });
  if (fits) return;
  cursor_ = cursor;
  refuse();
}

// Removes characters [range.from, range.to) in one edit, the cursor left
// where they were; as delete_after, refused (false, nothing changed) where
// the neighbours would join into a character the field cannot show.
bool FieldEditor::Field::delete_range(TextRange range) {
  const int cursor = cursor_;
  bool fits = true;
  edit(range.from, [&] {
    const GraphemeLine::Mark mark = line_.mark();
    for (int i = range.from; i < range.to; ++i) line_.drop_after();
    fits = deletion_fits();
    if (!fits) line_.restore(mark);
    return fits;
  });
  if (!fits) cursor_ = cursor;
  return fits;
}

void FieldEditor::Field::drop_all_after() {
  while (line_.after() > 0) line_.drop_after();
}

bool FieldEditor::Field::deletion_fits() const {
  if (!join_fits()) return false;
  if (!kind_->judges_text()) return true;
  const std::string_view before = line_.text_before();
  const std::string_view after = line_.text_after();
  return kind_->allows({before, after, before, after, 0, line_.before()});
}

// Whether the characters the seam of the open text would make fit the field.
bool FieldEditor::Field::join_fits() const {
  if (look().mask != MaskKind::none) return true;
  const GraphemeLine::Seam seam = line_.seam();
  if (!look().scrolls) return line_.open_cells() + seam.cells <= look().width;
  return seam.widest <= look().widest_shown();
}

bool FieldEditor::Field::typable(char32_t code_point) const {
  if (setup_.typed != Typed::showable) {
    return code_point >= 32 && code_point <= setup_.highest_ascii();
  }
  return code_point >= 32 && code_point != 127;
}

bool FieldEditor::Field::filter_allows(char32_t code_point, std::string_view text, int index) {
  return !setup_.filter || setup_.filter(code_point, text, index);
}

bool FieldEditor::Field::full_for(std::string_view code_point) const {
  return full_for_new_characters() && !line_.joins_before(code_point);
}

// The code point goes in at the place the text is open at, as typed: into
// the character before it when it joins that one, over the character after
// it in overwrite mode, or in front of it.
Offer FieldEditor::Field::offer(char32_t code_point, std::string_view bytes) {
  if (!typable(code_point)) return Offer::refused;
  const GraphemeLine::Mark mark = line_.mark();
  const bool joins = line_.joins_before(bytes);
  if (joins && mark.bytes - line_.last_start() + bytes.size() > longest_character) {
    return Offer::refused;
  }
  // What goes in over a selection takes its place alone.
  const bool replaces = !joins && !insert_mode_ && !selection_.typed_over && line_.after() > 0;
  if (!joins && !replaces && limited() && line_.size() >= setup_.max_length) {
    return Offer::refused;
  }
  if (replaces) line_.drop_after();
  const int cells = line_.push(bytes, joins);
  Offer result = Offer::taken;
  if (cells == 0) {
    result = Offer::dropped;
  } else if (!has_room(cells) || !allowed(code_point, mark)) {
    result = Offer::refused;
  }
  if (result != Offer::taken) line_.restore(mark);
  return result;
}

bool FieldEditor::Field::has_room(int cells) const {
  const GraphemeLine::Seam seam = line_.seam();
  const int count = line_.size() - seam.merged;
  if (limited() && count > setup_.max_length) return false;
  if (!look().scrolls) return look().shown_cells(count, line_.open_cells()) <= look().width;
  if (look().mask != MaskKind::none) return true;
  return std::max(cells, seam.widest) <= look().widest_shown();
}

// The kind's rules on the text the code point makes, then the program's
// filter on the text as it was before the code point went in.
bool FieldEditor::Field::allowed(char32_t code_point, const GraphemeLine::Mark& mark) {
  const int index = static_cast<int>(mark.chars);
  const std::string_view before = line_.text_before().substr(0, mark.bytes);
  const std::string_view after = line_.text_after(mark);
  if (kind_->judges_text() &&
      !kind_->allows({line_.text_before(), line_.text_after(), before, after, code_point, index})) {
    return false;
  }
  if (!setup_.filter) return true;
  filter_text_.assign(before).append(after);
  return setup_.filter(code_point, filter_text_, index);
}

// No new character can go in: the text is as long, or in a field that does
// not scroll as wide, as it may be, and nothing is overwritten.
bool FieldEditor::Field::full_for_new_characters() const {
  if (!insert_mode_ && line_.after() > 0) return false;
  if (limited() && line_.size() >= setup_.max_length) return true;
  if (look().scrolls) return false;
  return look().shown_cells(line_.size(), line_.open_cells()) >= look().width;
}

// ---- drawing ----

void FieldEditor::Field::show(const FieldChange& change) {
  view_.show(line_, cursor_, change, fits_screen_);
  if (change.first >= 0) kind_->changed();
  kind_->shown(false);
}

void FieldEditor::Field::draw_all(bool move_always) {
  view_.draw_all(line_, cursor_, move_always);
  kind_->shown(true);
}

void FieldEditor::Field::replace_with(const std::string& text) {
  const std::string before = line_.text();
  const int cursor = cursor_;
  line_.assign(text);
  cursor_ = line_.size();
  kind_->changed();
  clear_selection();
  if (fits_screen_) draw_all(true);
  record_replacement(before, cursor);
}

void FieldEditor::Field::retype(std::string_view text) {
  edit(0, [&] {
    drop_all_after();
    line_.push(text, false);
    return true;
  });
}

int FieldEditor::Field::cursor_column() const {
  return setup_.column + view_.cursor_cell(line_, cursor_);
}

void FieldEditor::Field::redraw_after_resize() {
  fits_screen_ =
      field_fits(console_.rows(), console_.columns(), setup_.row, setup_.column, look().width);
  if (fits_screen_) draw_all(true);
}

void FieldEditor::Field::show_message(const std::string& message) {
  message_.show(message, fits_screen_, cursor_column());
}

void FieldEditor::Field::clear_message() {
  if (message_.shown()) message_.clear(fits_screen_, cursor_column());
}

}  // namespace fieldentry
