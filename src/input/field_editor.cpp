#include "input/field_editor.h"

#include <fieldentry/text.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "console/characters.h"
#include "input/numeric_parts.h"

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
      line_(setup_.characters()),
      foreground_(console.foreground()),
      background_(console.background()),
      view_(console, setup_.row, setup_.column, setup_.look, foreground_, background_),
      message_(console, setup_.message, setup_.row, setup_.column, setup_.console_utf8, foreground_,
               background_),
      paste_(setup_.console_utf8) {
  line_.assign(setup_.text);
  setup_.text = {};
  if (setup_.picture) {
    filled_ = std::move(setup_.picture_filled);
    cursor_ = picture().first_position();
    update_value();
  }
  replace_pending_ = setup_.first_key_replaces && !empty();
  if (setup_.choices) update_choice();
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
  if (list_) close_list();
  drop_selection();
  if (suggestion_list_) close_suggestion_list();
  away_ = true;
  show_suggestion();
  clear_message();
  spell_choice();
  console_.set_cursor_visible(false);
}

void FieldEditor::Field::enter(bool insert) {
  away_ = false;
  insert_mode_ = insert;
  console_.set_cursor_shape(insert_mode_ ? cursor_shape::block : cursor_shape::bar);
  cursor_ = setup_.picture ? picture_end() : line_.size();
  replace_pending_ = setup_.first_key_replaces && !empty();
  if (!fits_screen_) return;
  // The field's own moves are along its row. A scrolling field finds its
  // cursor's cell once its view has followed the cursor.
  console_.move_cursor(setup_.row, setup_.column + view_.cell_known_before_view(line_, cursor_));
  show({});
  console_.set_cursor_visible(true);
}

void FieldEditor::Field::replace_text(const std::string& text) {
  const std::string held = held_text(setup_, text);
  check_replacement_text(setup_, held);
  clear_message();
  history_.clear();
  if (setup_.picture) {
    picture_assign(picture_text(setup_, held));
    cursor_ = picture_end();
  } else {
    line_.assign(held);
    cursor_ = line_.size();
  }
  if (setup_.choices) update_choice();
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
  if (keeps_key(key)) return 0;
  if (setup_.choices && key == extended(scan::f4)) return 0;  // opens the list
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
  if (suggestion_list_) {
    close_suggestion_list();
    if (key == ordinary(key::tab)) return;  // Tab again puts the list away
  }
  if (list_ && list_key(key)) return;
  if (key == resize_event) return redraw_after_resize();
  if (setup_.display) {
    if (key == paste_event) console_.take_paste();
    return refuse();
  }
  const bool message_before = message_.shown();
  refused_ = false;
  // Only the key right after coming in replaces; any key ends the chance.
  replacing_ = std::exchange(replace_pending_, false);
  keeps_selection_ = false;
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

void FieldEditor::Field::handle_extended(int scan_code) {
  if (const int code = ending_code(extended(scan_code))) return end_with(code);
  if (selection_key(scan_code)) return;
  if (setup_.picture) return picture_extended(scan_code);
  if (setup_.choices && (scan_code == scan::f4 || scan_code == scan::alt_down)) {
    return open_list();
  }
  if (setup_.history && (scan_code == scan::up || scan_code == scan::down)) {
    return recall(scan_code == scan::up);
  }
  if ((scan_code == scan::right || scan_code == scan::end) && take_suggestion()) return;
  // A yes/no field is never emptied.
  if (!setup_.yes.empty() && scan_code == scan::del) return refuse();
  switch (scan_code) {
    case scan::right:
      return cursor_ < line_.size() ? move_to(cursor_ + 1) : refuse();
    case scan::left:
      return cursor_ > 0 ? move_to(cursor_ - 1) : refuse();
    case scan::home:
      return move_home();
    case scan::end:
      return move_end();
    case scan::ctrl_left:
      return move_word_left();
    case scan::ctrl_right:
      return move_word_right();
    case scan::del:
      return delete_under_cursor();
    case scan::insert:
      return toggle_insert();
    default:
      return refuse();
  }
}

void FieldEditor::Field::handle_ordinary(int char_code) {
  if (const int code = ending_code(ordinary(char_code))) return end_with(code);
  if (!setup_.yes.empty()) return yes_no_type(static_cast<char32_t>(char_code));
  if (char_code == key::backspace && has_selection()) return delete_selection();
  if (char_code == key::backspace) return setup_.picture ? picture_erase_left() : erase_left();
  if (char_code == key::tab && suggests()) return complete();
  if (char_code < 32) return refuse();
  if (setup_.picture) return picture_type(static_cast<char32_t>(char_code));
  type(char_code);
}

// ---- the verbs ----

bool FieldEditor::Field::is_checked(int code) const {
  return std::find(setup_.checked_keys.begin(), setup_.checked_keys.end(), code) !=
         setup_.checked_keys.end();
}

std::optional<std::string> FieldEditor::Field::rule_refusal() const {
  std::optional<std::string> refusal;
  if (setup_.required && empty()) {
    refusal = "required";
  } else if (setup_.number_rule) {
    refusal = setup_.number_rule(text());
  }
  if (refusal && !setup_.rule_message.empty()) refusal = setup_.rule_message;
  return refusal;
}

void FieldEditor::Field::end_with(int code) {
  if (code != key::escape && is_checked(code)) {
    if (std::optional<std::string> refusal = rule_refusal()) return refuse_with(*refusal);
  }
  if (code != key::escape && setup_.check && is_checked(code)) {
    if (std::optional<std::string> message = setup_.check(text())) {
      refuse_with(*message);
      return;
    }
  }
  clear_message();
  spell_choice();
  key_code_ = code;
  done_ = true;
  show_suggestion();  // the suggestion goes with the field
}

void FieldEditor::Field::move_to(int target) {
  if (target == cursor_) return refuse();
  cursor_ = target;
  show({});
}

void FieldEditor::Field::move_home() { setup_.home_end_move ? move_to(0) : refuse(); }
void FieldEditor::Field::move_end() { setup_.home_end_move ? move_to(line_.size()) : refuse(); }

void FieldEditor::Field::move_word_left() {
  setup_.word_moves ? move_to(word_start_before()) : refuse();
}

void FieldEditor::Field::move_word_right() {
  setup_.word_moves ? move_to(word_start_after()) : refuse();
}

// Under a mask, words would show where the spaces are: the moves go to the
// ends instead.
int FieldEditor::Field::word_start_before() const {
  if (look().mask != MaskKind::none) return 0;
  int i = cursor_;
  while (i > 0 && line_.character(i - 1) == " ") --i;
  while (i > 0 && line_.character(i - 1) != " ") --i;
  return i;
}

int FieldEditor::Field::word_start_after() const {
  const int size = line_.size();
  if (look().mask != MaskKind::none) return size;
  int i = cursor_;
  while (i < size && line_.character(i) != " ") ++i;
  while (i < size && line_.character(i) == " ") ++i;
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
  if (setup_.choices) return refuse_with(choices_message());
  refuse();
}

void FieldEditor::Field::paste() {
  const PastedText piece = console_.take_paste();
  if (piece.starts_paste) {
    paste_.start();
    paste_filler_.reset();
    history_.seal();
  }
  bool refused = !fits_screen_;
  if (fits_screen_ && !setup_.yes.empty()) {
    // A yes/no field takes the paste's first character as typed.
    const DecodedCodePoint first = decode_code_point(piece.text, 0);
    if (!piece.text.empty()) yes_no_type(first.valid ? first.code_point : 0);
    return;
  }
  if (fits_screen_ && setup_.picture) {
    refused = picture_paste(piece.text);
  } else if (fits_screen_) {
    const int cursor = cursor_;
    bool taken = false;
    edit(edit_start(), [&] {
      const GraphemeLine::Mark mark = line_.mark();
      const bool dropped = drop_replaced();
      const PasteFeeder::Fed fed = paste_.feed(piece.text, *this);
      refused = fed.refused;
      taken = fed.taken;
      if (!taken && dropped) line_.restore(mark);
      return taken;
    });
    replaced(taken);
    if (!taken) cursor_ = cursor;
  }
  if (!refused) return;
  // One beep for a whole paste, however many pieces it comes in.
  refused_ = true;
  if (paste_.first_refusal()) beep_pending_ = true;
}

// ---- editing at one place ----

// Opens the text at `at`, lets `change` edit it there and shows the result
// when it did.
template <typename Edit>
void FieldEditor::Field::edit(int at, Edit change) {
  const int size = line_.size();
  const int shown = look().shown_cells(size, line_.total_cells());
  const int cursor = cursor_;
  line_.open(at);
  const GraphemeLine::Mark opened = line_.mark();
  bool changed = false;
  try {
    changed = change();
  } catch (...) {
    // The program's filter threw: the text as it was before the key.
    line_.restore(opened);
    line_.close();
    cursor_ = cursor;
    throw;
  }
  const bool recorded = changed && record_open(opened, cursor);
  cursor_ = line_.close();
  if (!changed) return;
  if (recorded) history_.set_cursor_after(cursor_);
  // One character for one as wide leaves the rest where it was.
  const bool shifted = line_.size() != size ||
                       look().shown_cells(line_.size(), line_.total_cells()) != shown ||
                       line_.changed_end() - line_.first_changed() != 1;
  show({line_.first_changed(), shifted, size});
}

void FieldEditor::Field::edit_by(int at, const std::function<bool()>& change) { edit(at, change); }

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
    fits = join_fits();
    if (fits && setup_.choices) {
      filter_text_.assign(line_.text_before()).append(line_.text_after(line_.mark()));
      fits = matches_a_choice(filter_text_);
    }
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
    fits = join_fits();
    if (!fits) line_.restore(mark);
    return fits;
  });
  if (!fits) cursor_ = cursor;
  return fits;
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
  const bool replaces = !joins && !insert_mode_ && !over_selection_ && line_.after() > 0;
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

// The numeric rules and the filter, on the text as it was before the code
// point went in.
bool FieldEditor::Field::allowed(char32_t code_point, const GraphemeLine::Mark& mark) {
  const int index = static_cast<int>(mark.chars);
  const std::string_view before = line_.text_before().substr(0, mark.bytes);
  const std::string_view after = line_.text_after(mark);
  if (setup_.numeric != any_text) {
    if (code_point >= 0x80) return false;
    if (!numeric_key_allowed(setup_.numeric, static_cast<char>(code_point), before, after,
                             index == 0)) {
      return false;
    }
  }
  if (setup_.filter) {
    filter_text_.assign(before).append(after);
    if (!setup_.filter(code_point, filter_text_, index)) return false;
  }
  if (setup_.choices) {
    filter_text_.assign(line_.text_before()).append(after);
    if (!matches_a_choice(filter_text_)) return false;
  }
  return true;
}

// No new character can go in: the text is as long, or in a field that does
// not scroll as wide, as it may be, and nothing is overwritten.
bool FieldEditor::Field::full_for_new_characters() const {
  if (!insert_mode_ && line_.after() > 0) return false;
  if (limited() && line_.size() >= setup_.max_length) return true;
  if (look().scrolls) return false;
  return look().shown_cells(line_.size(), line_.open_cells()) >= look().width;
}

// ---- a field with a picture ----

void FieldEditor::Field::picture_extended(int scan_code) {
  switch (scan_code) {
    case scan::right:
      return picture_move_right();
    case scan::left:
      return picture_move_left();
    case scan::home:
      return setup_.home_end_move ? move_to(picture().first_position()) : refuse();
    case scan::end:
      return setup_.home_end_move ? move_to(picture_end()) : refuse();
    case scan::ctrl_left:
      return picture_move_word_left();
    case scan::ctrl_right:
      return picture_move_word_right();
    case scan::del:
      return picture_delete();
    case scan::insert:
      return toggle_insert();
    default:
      return refuse();
  }
}

// Just after the last position filled (the first position when none is).
int FieldEditor::Field::picture_end() const {
  int last = -1;
  for (int i = 0; i < picture().size(); ++i) {
    if (filled_[static_cast<std::size_t>(i)]) last = i;
  }
  return picture().position_from(last + 1);
}

void FieldEditor::Field::picture_move_left() {
  const int target = picture().position_before_or_at(cursor_ - 1);
  target < 0 ? refuse() : move_to(target);
}

void FieldEditor::Field::picture_move_right() {
  if (cursor_ >= picture().size()) return refuse();
  move_to(picture().position_from(cursor_ + 1));
}

// Words are the runs of positions between literals.
void FieldEditor::Field::picture_move_word_left() {
  int i = picture().position_before_or_at(cursor_ - 1);
  if (i < 0) return refuse();
  while (picture().is_position(i - 1)) --i;
  move_to(i);
}

void FieldEditor::Field::picture_move_word_right() {
  int i = cursor_;
  while (picture().is_position(i)) ++i;
  move_to(picture().position_from(i));
}

void FieldEditor::Field::picture_delete() {
  if (cursor_ >= picture().size() || !filled_[static_cast<std::size_t>(cursor_)]) {
    return refuse();
  }
  picture_clear(cursor_);
  picture_filled(cursor_, cursor_);
}

void FieldEditor::Field::picture_erase_left() {
  const int target = picture().position_before_or_at(cursor_ - 1);
  if (target < 0) return refuse();
  if (!filled_[static_cast<std::size_t>(target)]) return move_to(target);
  picture_clear(target);
  picture_filled(target, target);
}

void FieldEditor::Field::picture_type(char32_t code_point) {
  if (replacing_) {
    // Only a character the first position takes replaces the value.
    const int first = picture().first_position();
    if (!typable(code_point) || !picture().takes(first, code_point)) return refuse();
    picture_assign(picture_text(setup_, ""));
    cursor_ = first;
    view_.draw_all(line_, cursor_, true);
  }
  if (!typable(code_point) || cursor_ >= picture().size() ||
      !picture().takes(cursor_, code_point)) {
    return refuse();
  }
  const char32_t kept = FieldPicture::as_kept(picture().slot(cursor_), code_point);
  const std::string bytes =
      setup_.typed == Typed::showable ? encode_utf8(kept) : std::string(1, static_cast<char>(kept));
  if (!picture_put(cursor_, kept, bytes)) return refuse();
  picture_filled(cursor_, picture().position_from(cursor_ + 1));
}

// Fills positions from the cursor on; returns whether something was refused.
bool FieldEditor::Field::picture_paste(std::string_view text) {
  // A picture is a few cells: what it held is cheap to keep for a throw.
  const std::string shown_before = line_.text();
  const std::vector<bool> filled_before = filled_;
  const int cursor_before = cursor_;
  if (replacing_) {
    picture_assign(picture_text(setup_, ""));
    cursor_ = picture().first_position();
    paste_filler_.reset();
    view_.draw_all(line_, cursor_, true);
  }
  if (!paste_filler_) paste_filler_.emplace(picture(), cursor_);
  try {
    return picture_paste_piece(text);
  } catch (...) {
    // The program's filter threw: the piece goes, what was there before stays.
    picture_assign({shown_before, filled_before});
    cursor_ = cursor_before;
    paste_filler_.reset();
    if (fits_screen_) draw_all(true);
    throw;
  }
}

bool FieldEditor::Field::picture_paste_piece(std::string_view text) {
  PictureFiller& filler = *paste_filler_;
  const bool utf8 = setup_.console_utf8;
  int first = -1;
  bool refused = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t size = utf8 ? grapheme_size(text, at) : 1;
    const std::string_view character = text.substr(at, size);
    at += size;
    const DecodedCodePoint decoded =
        utf8 ? decode_code_point(character, 0)
             : DecodedCodePoint{static_cast<unsigned char>(character[0]), 1, true};
    // What cannot be shown is dropped, as from any paste.
    if (!decoded.valid || !typable(decoded.code_point)) continue;
    const PictureFiller::Step step = filler.next(character, decoded.code_point);
    if (step == PictureFiller::Step::skipped) continue;
    const int position = filler.position();
    const char32_t kept = step == PictureFiller::Step::fits
                              ? FieldPicture::as_kept(picture().slot(position), decoded.code_point)
                              : decoded.code_point;
    const std::string bytes = kept == decoded.code_point
                                  ? std::string(character)
                                  : encode_utf8(kept).append(character.substr(decoded.length));
    if (step == PictureFiller::Step::refused || !picture_put(position, kept, bytes)) {
      refused = true;
      break;
    }
    if (first < 0) first = position;
    filler.filled();
  }
  if (first >= 0) {
    cursor_ = filler.position();
    update_value();
    show({first, true, line_.size()});
  }
  return refused;
}

// One character for the one at the position, as the picture and the
// program's filter take it: one cell, joining neither neighbour.
bool FieldEditor::Field::picture_put(int position, char32_t code_point, std::string_view bytes) {
  if (setup_.filter && !setup_.filter(code_point, value_, position)) return false;
  line_.open(position);
  const GraphemeLine::Mark mark = line_.mark();
  bool fits = !line_.joins_before(bytes);
  if (fits) {
    line_.drop_after();
    fits = line_.push(bytes, false) == 1 && line_.seam().merged == 0;
    if (!fits) line_.restore(mark);
  }
  line_.close();
  if (fits) filled_[static_cast<std::size_t>(position)] = true;
  return fits;
}

void FieldEditor::Field::picture_clear(int position) {
  line_.open(position);
  line_.drop_after();
  line_.push(setup_.picture_blank, false);
  line_.close();
  filled_[static_cast<std::size_t>(position)] = false;
}

// Position `first` changed, one character for one; the cursor goes on.
void FieldEditor::Field::picture_filled(int first, int cursor) {
  cursor_ = cursor;
  update_value();
  show({first, false, line_.size()});
}

void FieldEditor::Field::picture_assign(const PictureText& text) {
  line_.assign(text.shown);
  filled_ = text.filled;
  update_value();
}

void FieldEditor::Field::update_value() {
  value_.clear();
  for (int i = 0; i < picture().size(); ++i) {
    if (picture().is_literal(i)) {
      value_ += picture().slot(i).literal;
    } else if (filled_[static_cast<std::size_t>(i)]) {
      value_ += line_.character(i);
    } else {
      value_ += ' ';
    }
  }
}

// ---- a yes/no field ----

void FieldEditor::Field::yes_no_type(char32_t code_point) {
  if (code_point == ' ') return yes_no_set(text() == setup_.yes ? setup_.no : setup_.yes);
  const std::string typed = encode_utf8(code_point);
  const auto same = [&](const std::string& choice) {
    return typed == choice || encode_utf8(upper_case(code_point)) ==
                                  encode_utf8(upper_case(decode_code_point(choice, 0).code_point));
  };
  if (same(setup_.yes)) return yes_no_set(setup_.yes);
  if (same(setup_.no)) return yes_no_set(setup_.no);
  refuse();
}

void FieldEditor::Field::yes_no_set(const std::string& value) {
  if (value == text()) return;
  edit(0, [&] {
    drop_all_after();
    line_.push(value, false);
    return true;
  });
}

bool FieldEditor::Field::empty() const {
  if (!setup_.picture) return line_.size() == 0;
  return std::find(filled_.begin(), filled_.end(), true) == filled_.end();
}

bool FieldEditor::Field::full() const {
  if (setup_.picture) {
    for (int i = 0; i < picture().size(); ++i) {
      if (picture().is_position(i) && !filled_[static_cast<std::size_t>(i)]) return false;
    }
    return true;
  }
  if (look().scrolls) return limited() && line_.size() >= setup_.max_length;
  return look().shown_cells(line_.size(), line_.total_cells()) >= look().width ||
         (limited() && line_.size() >= setup_.max_length);
}

void FieldEditor::Field::drop_all_after() {
  while (line_.after() > 0) line_.drop_after();
}

// ---- a choice field ----

bool FieldEditor::Field::matches_a_choice(std::string_view text) const {
  return setup_.choices->first_match(text).found();
}

// What a refused character in a choice field says.
std::string FieldEditor::Field::choices_message() const {
  if (!setup_.rule_message.empty()) return setup_.rule_message;
  std::string message = "one of: ";
  for (int i = 0; i < setup_.choices->size(); ++i) {
    if (i > 0) message += ", ";
    message += setup_.choices->choice(i);
  }
  return message;
}

void FieldEditor::Field::update_choice() {
  const std::string& typed = line_.text();
  const FieldChoices::Match match = setup_.choices->first_match(typed);
  value_ = typed.empty() || !match.found() ? typed : setup_.choices->choice(match.index);
}

void FieldEditor::Field::show_rest_of_choice() {
  if (!setup_.choices || !fits_screen_) return;
  const std::string& typed = line_.text();
  if (rest_shown_ && typed == rest_shown_for_) return;
  const FieldChoices::Match match = setup_.choices->first_match(typed);
  const std::string_view rest =
      typed.empty() || !match.found()
          ? std::string_view()
          : std::string_view(setup_.choices->choice(match.index)).substr(match.typed_end);
  const int from = line_.total_cells();
  const int cells = setup_.console_utf8 ? text_width(rest) : static_cast<int>(rest.size());
  const int shown_end = rest_shown_ ? rest_from_ + rest_cells_ : from;
  const int blanks = std::max(0, shown_end - (from + cells));
  rest_shown_for_ = typed;
  rest_from_ = from;
  rest_cells_ = cells;
  rest_shown_ = true;
  if (cells == 0 && blanks == 0) return;
  console_.set_cursor_visible(false);
  console_.move_to_column(setup_.column + from);
  if (cells > 0) {
    console_.set_colors(look().dim_foreground, background_);
    console_.write_text(rest);
    console_.set_colors(foreground_, background_);
  }
  if (blanks > 0) console_.write_text(std::string(static_cast<std::size_t>(blanks), ' '));
  console_.move_to_column(cursor_column());
  console_.set_cursor_visible(true);
}

// The keys while the list is open: Up and Down move in it, Enter takes the
// choice, Esc closes it; any other key closes it and goes to the field.
// Returns whether the key was the list's.
bool FieldEditor::Field::list_key(KeyPress key) {
  const int last = static_cast<int>(list_->choices.size()) - 1;
  if (key == extended(scan::down) || key == extended(scan::up)) {
    const int previous = list_->selected;
    const int next = previous + (key == extended(scan::down) ? 1 : -1);
    if (next < 0 || next > last) {
      refuse();
      return true;
    }
    list_->selected = next;
    console_.set_cursor_visible(false);
    draw_list_row(previous);
    draw_list_row(next);
    console_.move_cursor(setup_.row, cursor_column());
    console_.set_cursor_visible(true);
    return true;
  }
  const bool take = key == ordinary(key::enter);
  const int taken = list_->choices[static_cast<std::size_t>(list_->selected)];
  close_list();
  if (take) replace_with(setup_.choices->choice(taken));
  return take || key == ordinary(key::escape);
}

void FieldEditor::Field::open_list() {
  std::vector<int> choices = setup_.choices->matches(line_.text());
  // Below on the rows there are; above only with none below, since above a
  // console drawn amid the shell's lines stand lines that are not its own.
  const int below = console_.rows() - setup_.row;
  const int above = setup_.row - 1;
  const int wanted = std::min(static_cast<int>(choices.size()), choice_list_rows);
  const int rows = std::min(wanted, below > 0 ? below : above);
  if (rows <= 0 || !fits_screen_) return refuse();
  choices.resize(static_cast<std::size_t>(rows));
  ChoiceList list;
  list.first_row = below > 0 ? setup_.row + 1 : setup_.row - rows;
  const auto at_value = std::find_if(choices.begin(), choices.end(),
                                     [&](int i) { return setup_.choices->choice(i) == value_; });
  list.selected = at_value == choices.end() ? 0 : static_cast<int>(at_value - choices.begin());
  list.choices = std::move(choices);
  list.covered = cells_under(list.first_row, rows);
  list_ = std::move(list);
  console_.set_cursor_visible(false);
  for (int k = 0; k < rows; ++k) draw_list_row(k);
  console_.set_colors(foreground_, background_);
  console_.move_cursor(setup_.row, cursor_column());
  console_.set_cursor_visible(true);
}

// One choice of the list across the field's width; the selected one in the
// field's colours swapped, or in reverse video where swapping them changes
// nothing (a field in the terminal's own colours, drawn without colour).
void FieldEditor::Field::draw_list_row(int k) {
  const std::string& choice = setup_.choices->choice(list_->choices[static_cast<std::size_t>(k)]);
  const bool selected = k == list_->selected;
  const int style = console_.text_style();
  console_.set_colors(selected ? background_ : foreground_, selected ? foreground_ : background_);
  if (selected && foreground_ == background_) console_.set_text_style(style ^ text_style::reverse);
  console_.move_cursor(list_->first_row + k, setup_.column);
  const int cells = setup_.console_utf8 ? text_width(choice) : static_cast<int>(choice.size());
  console_.write_text(choice + std::string(static_cast<std::size_t>(look().width - cells), ' '));
  console_.set_text_style(style);
  console_.set_colors(foreground_, background_);
}

// What a list covers: the console's cells where it keeps them, across the
// field's width.
std::vector<Cell> FieldEditor::Field::cells_under(int first_row, int rows) const {
  std::vector<Cell> covered;
  if (const ScreenModel* shown = console_.screen_model()) {
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < look().width; ++c) {
        covered.push_back(shown->cell(first_row + r, setup_.column + c));
      }
    }
  }
  return covered;
}

void FieldEditor::Field::close_list() {
  const ChoiceList list = std::move(*list_);
  list_.reset();
  restore_cells(list.first_row, static_cast<int>(list.choices.size()), list.covered);
}

// What a list covered comes back as it was: from the console's cells
// where it keeps them, blank in the field's colours otherwise.
void FieldEditor::Field::restore_cells(int first_row, int rows, const std::vector<Cell>& covered) {
  const int width = look().width;
  const int style = console_.text_style();
  console_.set_cursor_visible(false);
  for (int r = 0; r < rows; ++r) {
    // After a resize, only what is still on the screen.
    if (first_row + r > console_.rows() || setup_.column + width - 1 > console_.columns()) {
      continue;
    }
    console_.move_cursor(first_row + r, setup_.column);
    if (covered.empty()) {
      console_.set_colors(foreground_, background_);
      console_.write_text(std::string(static_cast<std::size_t>(width), ' '));
      continue;
    }
    const auto cell = [&](int column) -> const Cell& {
      return covered[static_cast<std::size_t>(r) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(column)];
    };
    for (int c = 0; c < width;) {
      const Cell& first = cell(c);
      std::string run;
      int end = c;
      for (; end < width; ++end) {
        const Cell& next = cell(end);
        if (next.foreground != first.foreground || next.background != first.background ||
            next.style != first.style) {
          break;
        }
        // The second half of a wide character whose first is outside: the
        // list's drawing blanked the whole of it.
        run += end == 0 && next.text.empty() ? std::string(" ") : next.text;
      }
      console_.set_colors(first.foreground, first.background);
      console_.set_text_style(first.style);
      console_.write_text(run);
      c = end;
    }
  }
  console_.set_text_style(style);
  console_.set_colors(foreground_, background_);
  console_.move_cursor(setup_.row, cursor_column());
  console_.set_cursor_visible(true);
}

// Leaving, the text becomes the choice it is the start of.
void FieldEditor::Field::spell_choice() {
  if (!setup_.choices || value_.empty() || line_.text() == value_) return;
  replace_with(value_);
}

// ---- drawing ----

void FieldEditor::Field::show(const FieldChange& change) {
  view_.show(line_, cursor_, change, fits_screen_);
  if (setup_.choices && change.first >= 0) {
    update_choice();
    show_rest_of_choice();
  }
  show_suggestion();
}

void FieldEditor::Field::draw_all(bool move_always) {
  view_.draw_all(line_, cursor_, move_always);
  // Every cell after the text is blank now.
  rest_shown_ = false;
  suggestion_end_ = 0;
  show_rest_of_choice();
  show_suggestion();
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
