#include <fieldentry/field_input.h>
#include <fieldentry/text.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "input/field_setup.h"
#include "input/field_view.h"
#include "input/grapheme_line.h"
#include "input/numeric_parts.h"

namespace fieldentry {
namespace {

// A character (a letter with its marks) takes no more code points past
// this many bytes: a paste of marks alone cannot grow one without end.
constexpr std::size_t longest_character = 128;

bool field_fits(int rows, int columns, int row, int column, int width) {
  return row >= 1 && row <= rows && column >= 1 && column <= columns && width >= 1 &&
         width <= columns - column + 1;
}

bool is_function_or_navigation(int code) {
  using namespace scan;
  return (code >= f1 && code <= f10) || code == up || code == page_up || code == down ||
         code == page_down;
}

// The code point that valid UTF-8 starts with at `at`, and its length.
char32_t decode_utf8(std::string_view text, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t code_point = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length && at + k < text.size(); ++k) {
    code_point = (code_point << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  }
  return code_point;
}

bool is_c1_control(char32_t code_point) { return code_point >= 0x80 && code_point < 0xA0; }

// The bytes of the last code point of UTF-8 text.
std::string_view last_code_point(std::string_view text) {
  std::size_t start = text.size();
  while (start > 0 && text.size() - start < 4) {
    --start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
  }
  return text.substr(start);
}

}  // namespace

void check_field_fits(const Console& console, int row, int column, int width) {
  if (field_fits(console.rows(), console.columns(), row, column, width)) return;
  throw FieldOffScreen("a field at row " + std::to_string(row) + ", column " +
                       std::to_string(column) + ", width " + std::to_string(width) +
                       " does not fit the " + std::to_string(console.columns()) + "x" +
                       std::to_string(console.rows()) + " screen (columns x rows)");
}

// One open field: its text, where the cursor is in it, what is shown.
class FieldEditor::Field {
 public:
  Field(Console& console, FieldSetup setup)
      : console_(console),
        setup_(std::move(setup)),
        line_(setup_.characters),
        foreground_(console.foreground()),
        background_(console.background()),
        painter_(console, setup_.row, setup_.column, setup_.look.width, foreground_, background_) {
    line_.assign(setup_.text);
    setup_.text = {};
    draw_all(false);
  }

  void handle_key(KeyPress key);
  void sound_pending_beep() {
    if (!beep_pending_) return;
    console_.beep();
    beep_pending_ = false;
  }
  void finish() {
    console_.set_cursor_visible(false);
    console_.set_cursor_shape(cursor_shape::bar);
  }

  void leave() {
    clear_message();
    console_.set_cursor_visible(false);
  }
  void enter(bool insert);
  void replace_text(const std::string& text);
  void resume() {
    if (!fits_screen_) return;
    console_.move_cursor(setup_.row, setup_.column + cursor_cell_now());
    console_.set_cursor_visible(true);
  }
  void refuse_with(const std::string& message) {
    refuse();
    show_message(message);
  }

  bool done() const { return done_; }
  bool beep_pending() const { return beep_pending_; }
  bool insert_mode() const { return insert_mode_; }
  int key_code() const { return key_code_; }
  const std::string& text() const { return line_.text(); }
  int index() const { return cursor_ + 1; }

 private:
  enum class Offer { taken, refused, dropped };

  const FieldLook& look() const { return setup_.look; }
  bool limited() const { return setup_.max_length != unlimited_length; }
  void refuse() {
    beep_pending_ = true;
    refused_ = true;
  }

  int ending_code(KeyPress key) const;
  void dispatch(KeyPress key);
  void handle_extended(int scan_code);
  void handle_ordinary(int char_code);
  void terminate(int code);
  bool is_checked(int code) const;

  void move_to(int target);
  int word_start_before() const;
  int word_start_after() const;
  void toggle_insert();

  template <typename Edit>
  void edit(int at, Edit change);
  void type(int char_code);
  void delete_under_cursor();
  void erase_left();
  void delete_after(int at);
  bool join_fits() const;
  bool typable(char32_t code_point, std::string& bytes) const;
  Offer offer(char32_t code_point, std::string_view bytes);
  bool has_room(int cells) const;
  bool allowed(char32_t code_point, const GraphemeLine::Mark& mark);
  bool full_for_new_characters() const;

  void paste();
  void refuse_paste();
  bool feed_paste(std::string_view text);
  std::size_t continue_carry(std::string_view text, bool& taken);
  bool offer_code_points(std::string_view code_points, bool& taken);

  int shown_total() const;
  void draw_all(bool move_always);
  // What an edit changed: from the first character it changed or moved
  // (-1: none, the cursor moved), whether what follows moved (shifted), and
  // how many characters there were before it.
  struct Change {
    int first = -1;
    bool shifted = false;
    int size_before = 0;
  };
  void show_edit(const Change& change);
  bool shows_in_place() const;
  int cursor_cell_now() const;
  void redraw_in_place(const Change& change);
  void redraw_after_resize();

  bool message_fits() const;
  void show_message(const std::string& message);
  void clear_message();
  void write_message(std::string_view text);
  std::string showable_message(std::string_view message) const;

  Console& console_;
  FieldSetup setup_;
  GraphemeLine line_;
  int foreground_;
  int background_;
  FieldPainter painter_;

  int cursor_ = 0;  // characters before the cursor
  int view_first_ = 0;
  int text_end_ = 0;  // the cell after the text shown
  FieldLayout layout_;
  FieldCells cells_;
  std::string run_;  // a write in one piece

  bool insert_mode_ = false;
  bool done_ = false;
  bool beep_pending_ = false;
  bool refused_ = false;  // the key being handled
  int key_code_ = 0;
  // The screen changes size only as it hands over resize_event.
  bool fits_screen_ = true;

  // The paste under way: whether it has beeped, and the last character of
  // its last piece, which the next piece may go on.
  bool paste_beeped_ = false;
  bool paste_refused_ = false;
  std::string carry_;
  bool carry_dropped_ = false;
  std::string seam_;
  std::string filter_text_;

  int message_cells_ = 0;
};

int FieldEditor::Field::ending_code(KeyPress key) const {
  if (!key.extended) {
    if (key.code == key::enter || key.code == key::escape) return key.code;
    return key.code == key::tab && setup_.report_keys ? key::tab : 0;
  }
  if (key.code == scan::home || key.code == scan::end) {
    const bool reported = setup_.classic ? setup_.report_keys : setup_.report_home_end;
    return reported ? key.code : 0;
  }
  // The classic call knows no Shift-Tab.
  if (key.code == scan::shift_tab && setup_.classic) return 0;
  const bool reportable = is_function_or_navigation(key.code) || key.code == scan::shift_tab;
  return reportable && setup_.report_keys ? key.code : 0;
}

void FieldEditor::Field::handle_key(KeyPress key) {
  if (key == resize_event) return redraw_after_resize();
  const bool message_before = message_cells_ > 0;
  refused_ = false;
  dispatch(key);
  if (message_before && !refused_ && !done_) clear_message();
}

void FieldEditor::Field::dispatch(KeyPress key) {
  if (key == paste_event) return paste();
  // Only ending the field makes sense while it cannot be seen.
  if (!fits_screen_ && ending_code(key) == 0) return refuse();
  if (key.extended) {
    handle_extended(key.code);
  } else {
    handle_ordinary(key.code);
  }
}

void FieldEditor::Field::handle_extended(int scan_code) {
  if (const int code = ending_code(extended(scan_code))) return terminate(code);
  const bool moves_far = !setup_.classic;
  switch (scan_code) {
    case scan::right:
      return cursor_ < line_.size() ? move_to(cursor_ + 1) : refuse();
    case scan::left:
      return cursor_ > 0 ? move_to(cursor_ - 1) : refuse();
    case scan::home:
      return moves_far ? move_to(0) : refuse();
    case scan::end:
      return moves_far ? move_to(line_.size()) : refuse();
    case scan::ctrl_left:
      return moves_far ? move_to(word_start_before()) : refuse();
    case scan::ctrl_right:
      return moves_far ? move_to(word_start_after()) : refuse();
    case scan::del:
      return delete_under_cursor();
    case scan::insert:
      return toggle_insert();
    default:
      return refuse();
  }
}

void FieldEditor::Field::handle_ordinary(int char_code) {
  if (const int code = ending_code(ordinary(char_code))) return terminate(code);
  if (char_code == key::backspace) return erase_left();
  if (char_code >= 32) return type(char_code);
  refuse();
}

bool FieldEditor::Field::is_checked(int code) const {
  return std::find(setup_.checked_keys.begin(), setup_.checked_keys.end(), code) !=
         setup_.checked_keys.end();
}

void FieldEditor::Field::terminate(int code) {
  if (code != key::escape && setup_.check && is_checked(code)) {
    if (std::optional<std::string> message = setup_.check(line_.text())) {
      refuse();
      show_message(*message);
      return;
    }
  }
  clear_message();
  key_code_ = code;
  done_ = true;
}

// ---- moving ----

void FieldEditor::Field::move_to(int target) {
  if (target == cursor_) return refuse();
  cursor_ = target;
  show_edit({});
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

void FieldEditor::Field::enter(bool insert) {
  insert_mode_ = insert;
  console_.set_cursor_shape(insert_mode_ ? cursor_shape::block : cursor_shape::bar);
  cursor_ = line_.size();
  if (!fits_screen_) return;
  // The field's own moves are along its row. A scrolling field finds its
  // cursor's cell once its view has followed the cursor.
  console_.move_cursor(setup_.row, setup_.column + (shows_in_place() ? cursor_cell_now() : 0));
  show_edit({});
  console_.set_cursor_visible(true);
}

void FieldEditor::Field::replace_text(const std::string& text) {
  check_replacement_text(setup_, text);
  clear_message();
  line_.assign(text);
  cursor_ = line_.size();
  view_first_ = 0;
  if (fits_screen_) draw_all(true);
}

void FieldEditor::Field::toggle_insert() {
  insert_mode_ = !insert_mode_;
  console_.set_cursor_shape(insert_mode_ ? cursor_shape::block : cursor_shape::bar);
}

// ---- editing ----

int FieldEditor::Field::shown_total() const {
  switch (look().mask) {
    case MaskKind::character:
      return line_.size();
    case MaskKind::hidden:
      return 0;
    case MaskKind::none:
      break;
  }
  return line_.total_cells();
}

// Opens the text at `at`, lets `change` edit it there and shows the result
// when it did.
template <typename Edit>
void FieldEditor::Field::edit(int at, Edit change) {
  const int size = line_.size();
  const int shown = shown_total();
  line_.open(at);
  const bool changed = change();
  cursor_ = line_.close();
  if (!changed) return;
  // One character for one as wide leaves the rest where it was.
  const bool shifted = line_.size() != size || shown_total() != shown ||
                       line_.changed_end() - line_.first_changed() != 1;
  show_edit({line_.first_changed(), shifted, size});
}

void FieldEditor::Field::type(int char_code) {
  std::string bytes;
  const auto code_point = static_cast<char32_t>(char_code);
  if (!typable(code_point, bytes)) return refuse();
  bool taken = false;
  edit(cursor_, [&] {
    taken = offer(code_point, bytes) == Offer::taken;
    return taken;
  });
  if (!taken) refuse();
}

void FieldEditor::Field::delete_under_cursor() {
  if (cursor_ >= line_.size()) return refuse();
  delete_after(cursor_);
}

void FieldEditor::Field::erase_left() {
  if (cursor_ == 0) return refuse();
  delete_after(cursor_ - 1);
}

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
    if (!fits) line_.restore(mark);
    return fits;
  });
  if (fits) return;
  cursor_ = cursor;
  refuse();
}

// Whether the characters the seam of the open text would make fit the field.
bool FieldEditor::Field::join_fits() const {
  if (look().mask != MaskKind::none) return true;
  const GraphemeLine::Seam seam = line_.seam();
  if (!look().scrolls) return line_.open_cells() + seam.cells <= look().width;
  return seam.widest <= look().widest_shown();
}

bool FieldEditor::Field::typable(char32_t code_point, std::string& bytes) const {
  if (setup_.classic || !setup_.utf8) {
    const char32_t last = setup_.classic ? 125 : 126;
    if (code_point < 32 || code_point > last) return false;
    bytes.assign(1, static_cast<char>(code_point));
    return true;
  }
  if (code_point < 32 || code_point == 127) return false;
  bytes = encode_utf8(code_point);
  return !bytes.empty();
}

// The code point goes in at the place the text is open at, as typed: into
// the character before it when it joins that one, over the character after
// it in overwrite mode, or in front of it.
FieldEditor::Field::Offer FieldEditor::Field::offer(char32_t code_point, std::string_view bytes) {
  const GraphemeLine::Mark mark = line_.mark();
  const bool joins = line_.joins_before(bytes);
  if (joins && mark.bytes - line_.last_start() + bytes.size() > longest_character) {
    return Offer::refused;
  }
  const bool replaces = !joins && !insert_mode_ && line_.after() > 0;
  if (!joins && !replaces && limited() && line_.before() + line_.after() >= setup_.max_length) {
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
  const int count = line_.before() + line_.after() - seam.merged;
  if (limited() && count > setup_.max_length) return false;
  switch (look().mask) {
    case MaskKind::hidden:
      return true;
    case MaskKind::character:
      return look().scrolls || count <= look().width;
    case MaskKind::none:
      break;
  }
  if (!look().scrolls) return line_.open_cells() <= look().width;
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
  return true;
}

// No new character can go in: the text is as long, or in a field that does
// not scroll as wide, as it may be, and nothing is overwritten.
bool FieldEditor::Field::full_for_new_characters() const {
  if (!insert_mode_ && line_.after() > 0) return false;
  if (limited() && line_.before() + line_.after() >= setup_.max_length) return true;
  if (look().scrolls) return false;
  switch (look().mask) {
    case MaskKind::hidden:
      return false;
    case MaskKind::character:
      return line_.before() + line_.after() >= look().width;
    case MaskKind::none:
      break;
  }
  return line_.open_cells() >= look().width;
}

// ---- pasting ----

void FieldEditor::Field::paste() {
  const PastedText piece = console_.take_paste();
  if (piece.starts_paste) {
    paste_beeped_ = false;
    carry_.clear();
    carry_dropped_ = false;
  }
  if (!fits_screen_) return refuse_paste();
  paste_refused_ = false;
  edit(cursor_, [&] { return feed_paste(piece.text); });
  if (paste_refused_) refuse_paste();
}

// One beep for a whole paste, however many pieces it comes in.
void FieldEditor::Field::refuse_paste() {
  refused_ = true;
  if (paste_beeped_) return;
  paste_beeped_ = true;
  beep_pending_ = true;
}

// Offers each character of the piece; returns whether any went in.
bool FieldEditor::Field::feed_paste(std::string_view text) {
  bool taken = false;
  if (!setup_.utf8) {
    for (std::size_t at = 0; at < text.size(); ++at) {
      const auto byte = static_cast<unsigned char>(text[at]);
      if (byte < 0x20 || byte >= 0x7F) continue;  // cannot be shown here
      if (full_for_new_characters()) {
        paste_refused_ = true;
        break;
      }
      offer_code_points(text.substr(at, 1), taken);
    }
    return taken;
  }
  std::size_t at = continue_carry(text, taken);
  while (at < text.size()) {
    std::size_t first_length = 1;
    decode_utf8(text, at, first_length);
    if (full_for_new_characters() && !line_.joins_before(text.substr(at, first_length))) {
      // Each character of the piece from here on would be a new one, and
      // what the next piece goes on with of its last one goes with it.
      paste_refused_ = true;
      carry_.assign(last_code_point(text));
      carry_dropped_ = true;
      break;
    }
    const std::size_t size = grapheme_size(text, at);
    const std::string_view character = text.substr(at, size);
    const bool invalid = size == 1 && static_cast<unsigned char>(character[0]) >= 0x80;
    const bool kept = !invalid && offer_code_points(character, taken);
    if (character.size() <= longest_character) {
      carry_.assign(character);
      carry_dropped_ = !kept;
    } else {
      carry_.clear();
    }
    at += size;
  }
  return taken;
}

// The code points at the start of a piece that go on the last character of
// the piece before: they go where it went. Returns their length.
std::size_t FieldEditor::Field::continue_carry(std::string_view text, bool& taken) {
  if (carry_.empty() || text.empty()) return 0;
  seam_.assign(carry_).append(text.substr(0, longest_character));
  const std::size_t size = grapheme_size(seam_, 0);
  if (size <= carry_.size()) return 0;
  const std::size_t continued = size - carry_.size();
  if (!carry_dropped_) carry_dropped_ = !offer_code_points(text.substr(0, continued), taken);
  carry_.append(text.substr(0, continued));
  if (carry_.size() > longest_character) carry_.clear();
  return continued;
}

// Offers the code points of one pasted character in turn; the rest of the
// character goes with the first that does not go in. Returns whether all did.
bool FieldEditor::Field::offer_code_points(std::string_view code_points, bool& taken) {
  for (std::size_t at = 0; at < code_points.size();) {
    std::size_t length = 1;
    const char32_t code_point = setup_.utf8 ? decode_utf8(code_points, at, length)
                                            : static_cast<unsigned char>(code_points[at]);
    const std::string_view bytes = code_points.substr(at, length);
    at += length;
    if (is_c1_control(code_point) && setup_.utf8) return false;
    std::string typed;
    Offer result = Offer::refused;
    if (typable(code_point, typed)) result = offer(code_point, bytes);
    if (result == Offer::taken) {
      taken = true;
      continue;
    }
    if (result == Offer::refused) paste_refused_ = true;
    return false;
  }
  return true;
}

// ---- drawing ----

void FieldEditor::Field::draw_all(bool move_always) {
  view_first_ = first_shown(line_, look(), cursor_, view_first_, layout_);
  fill_cells(line_, look(), layout_, cells_);
  painter_.draw_all(cells_, layout_.text_end(), cursor_cell_now(), move_always);
  text_end_ = layout_.text_end();
}

// A field that does not scroll and shows its text as it is has its text in
// its cells from the first on, blanks after it: it is drawn straight from
// the text, as the classic call's field always was.
bool FieldEditor::Field::shows_in_place() const {
  return !look().scrolls && look().mask == MaskKind::none;
}

int FieldEditor::Field::cursor_cell_now() const {
  if (!shows_in_place()) return cursor_cell(layout_, look(), cursor_);
  return line_.cells_before(cursor_);
}

void FieldEditor::Field::show_edit(const Change& change) {
  if (shows_in_place()) return redraw_in_place(change);
  const int previous_first = view_first_;
  const int previous_end = text_end_;
  view_first_ = first_shown(line_, look(), cursor_, view_first_, layout_);
  if (change.first < 0 && view_first_ == previous_first) {
    // The cursor moved within what shows: the cells are as they were.
    if (fits_screen_) painter_.place_cursor(cursor_cell_now());
    return;
  }
  fill_cells(line_, look(), layout_, cells_);
  // The cells that differ, and when the view stayed, all from the first
  // character the edit changed: to the end of the text, old or new, when
  // what follows moved, or that character's cells.
  int must_from = -1;
  int must_to = -1;
  if (change.first >= layout_.first && change.first <= layout_.last &&
      view_first_ == previous_first && look().mask != MaskKind::hidden) {
    must_from = layout_.offset_of(change.first);
    if (change.shifted) {
      must_to = std::max(previous_end, layout_.text_end());
    } else if (change.first < layout_.last) {
      must_to = must_from + shown_cells(line_, change.first, look());
    }
  }
  if (fits_screen_) painter_.update(cells_, must_from, must_to, cursor_cell_now());
  text_end_ = layout_.text_end();
}

// From the first character the edit changed: to the end of the text, old
// or new, when what follows moved, or that character's cells; all the
// placeholder's when it comes or goes.
void FieldEditor::Field::redraw_in_place(const Change& change) {
  const int cursor = cursor_cell_now();
  if (change.first < 0) {
    if (fits_screen_) painter_.place_cursor(cursor);
    return;
  }
  const int size = line_.size();
  const int text_end = line_.total_cells();
  const int placeholder = look().placeholder.size();
  int first = change.first;
  int from = line_.cells_before(first);
  int to = change.shifted ? std::max(text_end_, text_end)
                          : from + (first < size ? line_.cells(first) : 0);
  const bool placeholder_changes = placeholder > 0 && (change.size_before == 0) != (size == 0);
  if (placeholder_changes) {
    first = 0;
    from = 0;
    to = std::max(to, placeholder);
  }
  text_end_ = text_end;
  if (!fits_screen_ || from >= to) {
    if (fits_screen_) painter_.place_cursor(cursor);
    return;
  }
  painter_.rewrite(from, to, cursor, [&] {
    int blanks_from = from;
    if (size == 0 && placeholder > 0) {
      blanks_from = std::min(placeholder, to);
      painter_.write_cells(look().placeholder, 0, blanks_from);
    } else {
      int last = first;
      for (int cell = from; last < size && cell < to; ++last) cell += line_.cells(last);
      run_.assign(line_.characters(first, last));
      blanks_from = std::max(from, std::min(to, text_end));
    }
    if (size == 0 && placeholder > 0) run_.clear();
    run_.append(static_cast<std::size_t>(to - blanks_from), ' ');
    console_.write_text(run_);
  });
}

void FieldEditor::Field::redraw_after_resize() {
  fits_screen_ =
      field_fits(console_.rows(), console_.columns(), setup_.row, setup_.column, look().width);
  if (fits_screen_) draw_all(true);
}

// ---- the check's message ----

bool FieldEditor::Field::message_fits() const {
  return fits_screen_ && setup_.message_row <= console_.rows() &&
         setup_.message_column <= console_.columns();
}

// The message as the console can show it: '?' for each character it cannot,
// and on the field's row, left of the field, no further than the field.
std::string FieldEditor::Field::showable_message(std::string_view message) const {
  const bool before_field =
      setup_.message_row == setup_.row && setup_.message_column < setup_.column;
  const int room = before_field ? setup_.column - setup_.message_column : console_.columns();
  std::string shown;
  int cells = 0;
  for (std::size_t at = 0; at < message.size();) {
    const std::size_t size = setup_.utf8 ? grapheme_size(message, at) : 1;
    std::string_view character = message.substr(at, size);
    int width = setup_.utf8 ? grapheme_width(character) : 1;
    if (setup_.utf8 ? width == 0
                    : character[0] < 32 || static_cast<unsigned char>(character[0]) >= 127) {
      character = "?";
      width = 1;
    }
    if (cells + width > room) break;
    shown += character;
    cells += width;
    at += size;
  }
  return shown;
}

void FieldEditor::Field::write_message(std::string_view text) {
  console_.set_cursor_visible(false);
  console_.move_cursor(setup_.message_row, setup_.message_column);
  console_.set_colors(setup_.message_foreground < 0 ? foreground_ : setup_.message_foreground,
                      setup_.message_background < 0 ? background_ : setup_.message_background);
  const int before = console_.cursor_column();
  console_.write_text(text);
  message_cells_ = console_.cursor_column() - before;
  console_.set_colors(foreground_, background_);
  console_.move_cursor(setup_.row, setup_.column + cursor_cell_now());
  console_.set_cursor_visible(true);
}

void FieldEditor::Field::show_message(const std::string& message) {
  if (setup_.message_row == 0) return;
  clear_message();
  if (!message_fits()) return;
  write_message(showable_message(message));
}

void FieldEditor::Field::clear_message() {
  if (message_cells_ == 0) return;
  const std::string blanks(static_cast<std::size_t>(message_cells_), ' ');
  message_cells_ = 0;
  if (message_fits()) write_message(blanks);
  message_cells_ = 0;
}

// ---- FieldEditor ----

FieldEditor::FieldEditor(Console& console, int row, int column, int width, int numeric,
                         bool report_keys, const std::string& text)
    : field_(std::make_unique<Field>(
          console, classic_setup(console, row, column, width, numeric, report_keys, text))) {}

FieldEditor::FieldEditor(Console& console, const FieldOptions& field)
    : field_(std::make_unique<Field>(console, options_setup(console, field))) {}

FieldEditor::FieldEditor(FieldEditor&&) noexcept = default;
FieldEditor::~FieldEditor() = default;

void FieldEditor::handle_key(KeyPress key) { field_->handle_key(key); }
void FieldEditor::sound_pending_beep() { field_->sound_pending_beep(); }
void FieldEditor::finish() { field_->finish(); }
void FieldEditor::leave() { field_->leave(); }
void FieldEditor::enter(bool insert) { field_->enter(insert); }
void FieldEditor::resume() { field_->resume(); }
void FieldEditor::replace_text(const std::string& text) { field_->replace_text(text); }
void FieldEditor::refuse(const std::string& message) { field_->refuse_with(message); }
bool FieldEditor::done() const { return field_->done(); }
bool FieldEditor::beep_pending() const { return field_->beep_pending(); }
bool FieldEditor::insert_mode() const { return field_->insert_mode(); }
int FieldEditor::key_code() const { return field_->key_code(); }
const std::string& FieldEditor::work_text() const { return field_->text(); }
int FieldEditor::index() const { return field_->index(); }

namespace {

// The key loop: a refused key's beep sounds before the next key is awaited.
void run_key_loop(Console& console, FieldEditor& editor) {
  while (!editor.done()) {
    editor.sound_pending_beep();
    std::optional<KeyPress> key;
    while (!(key = console.poll_key())) console.wait_for_key();
    editor.handle_key(*key);
  }
  editor.finish();
}

}  // namespace

FieldResult field_input(Console& console, const FieldOptions& field) {
  FieldEditor editor(console, field);
  run_key_loop(console, editor);
  return {editor.work_text(), editor.key_code()};
}

void field_input(Console& console, std::int16_t row, std::int16_t column, std::int16_t width,
                 std::int16_t numeric, std::int16_t& key_code, std::string& text) {
  const bool report_keys = key_code != 0;
  FieldEditor editor(console, row, column, width, numeric, report_keys, text);
  key_code = 0;
  run_key_loop(console, editor);
  key_code = static_cast<std::int16_t>(editor.key_code());
  text = editor.work_text();
}

}  // namespace fieldentry
