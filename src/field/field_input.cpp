/*
 * Runs one entry field on a console: draws it, feeds keys to a FieldEditor until one ends the
 * field, and gives back the text with the ending key. The editor keeps the text in work_text_, but
 * the place in it is read from the console's cursor by index(), so each edit must leave the cursor
 * where the next key is to act. handle_key() passes a key to the ordinary or the extended handler,
 * which edits, refuses it or calls terminate(). Both forms of field_input() share run_key_loop().
 */
#include <fieldentry/field_input.h>

#include <algorithm>
#include <optional>
#include <string>

namespace fieldentry {
namespace {

// The range stops at 125, so the tilde (126) is refused along with the control codes.
bool is_printable(int code) { return code >= 32 && code <= 125; }

// Tab, the function keys and the navigation keys other than Left and Right:
// they end the field when the caller asked for them and are refused otherwise.
bool is_reportable_scan_code(int code) {
  using namespace scan;
  return (code >= f1 && code <= f10) || code == home || code == up || code == page_up ||
         code == end || code == down || code == page_down;
}

// Keeps the text a field can show: at most `width` characters, all printable.
std::string fit_text(const std::string& text, int width) {
  std::string fitted = text.substr(0, static_cast<std::size_t>(width));
  for (char& c : fitted) {
    if (!is_printable(static_cast<unsigned char>(c))) c = ' ';
  }
  return fitted;
}

bool field_fits(int rows, int columns, int row, int column, int width) {
  // The last cell may be the screen's last column: with 80 columns a field at column 71 can be 10
  // wide, since 80 - 71 + 1 = 10.
  return row >= 1 && row <= rows && column >= 1 && column <= columns && width >= 1 &&
         width <= columns - column + 1;
}

}  // namespace

void check_field_fits(const Console& console, int row, int column, int width) {
  if (field_fits(console.rows(), console.columns(), row, column, width)) return;
  throw FieldOffScreen("a field at row " + std::to_string(row) + ", column " +
                       std::to_string(column) + ", width " + std::to_string(width) +
                       " does not fit the " + std::to_string(console.columns()) + "x" +
                       std::to_string(console.rows()) + " screen (columns x rows)");
}

FieldEditor::FieldEditor(Console& console, int row, int column, int width, int numeric,
                         bool report_keys, const std::string& text)
    : console_(console),
      row_(row),
      column_(column),
      width_(width),
      numeric_(numeric),
      report_keys_(report_keys) {
  // Comes first, so that a field that does not fit throws before anything is drawn and fit_text()
  // gets a width of at least 1.
  check_field_fits(console, row, column, width);
  work_text_ = fit_text(text, width_);
  draw();
}

void FieldEditor::draw() {
  console_.move_cursor(row_, column_);
  console_.set_cursor_visible(false);
  console_.write_text(work_text_);
  // The blanks wipe the rest of the field. fit_text() and type_character() keep the text within
  // width_, so the count cannot go negative.
  console_.write_text(std::string(static_cast<std::size_t>(width_ - text_length()), ' '));
  console_.move_cursor(row_, column_);
  console_.set_cursor_visible(true);
}

// Counted from 1: in a field at column 5, a cursor at column 7 is on character 3. One past the
// text is a valid place too, where typing appends.
int FieldEditor::index() const { return console_.cursor_column() - column_ + 1; }

void FieldEditor::sound_pending_beep() {
  if (!beep_pending_) return;
  console_.beep();
  beep_pending_ = false;
}

void FieldEditor::finish() {
  console_.set_cursor_visible(false);
  console_.set_cursor_shape(cursor_shape::bar);
}

void FieldEditor::handle_key(KeyPress key) {
  // Returns before last_index_ is updated below, so the place noted after the last key survives a
  // resize and redraw_after_resize() can go back to it.
  if (key == resize_event) return redraw_after_resize();
  if (!fits_screen_) {
    // Only ending the field makes sense while it cannot be seen.
    const bool ends = key.extended ? report_keys_ && is_reportable_scan_code(key.code)
                                   : key.code == key::enter || key.code == key::escape ||
                                         (key.code == key::tab && report_keys_);
    if (!ends) return refuse();
  }
  if (key.extended) {
    handle_extended(key.code);
  } else {
    handle_ordinary(key.code);
  }
  if (!done_) last_index_ = index();
}

// The text as it stands, drawn again, and the cursor back on its character.
void FieldEditor::redraw_after_resize() {
  // While the field does not fit, the text is kept and nothing is drawn; a later resize that makes
  // room draws it again.
  fits_screen_ = field_fits(console_.rows(), console_.columns(), row_, column_, width_);
  if (!fits_screen_) return;
  const int at = last_index_;
  draw();
  // draw() left the cursor on the first cell. Column 5 and character 3 give column 7.
  console_.move_to_column(column_ + at - 1);
}

void FieldEditor::handle_extended(int scan_code) {
  using namespace scan;
  if (scan_code == right) {
    move_right();
  } else if (scan_code == left) {
    move_left();
  } else if (scan_code == del) {
    delete_under_cursor();
  } else if (scan_code == insert) {
    toggle_insert();
  } else if (is_reportable_scan_code(scan_code) && report_keys_) {
    terminate(scan_code);
  } else {
    refuse();
  }
}

void FieldEditor::handle_ordinary(int char_code) {
  using namespace key;
  if (char_code == backspace) {
    erase_left();
  } else if (char_code == tab && report_keys_) {
    terminate(tab);
  } else if (char_code == enter || char_code == escape) {
    terminate(char_code);
  } else if (is_printable(char_code)) {
    type_character(static_cast<char>(char_code));
  } else {
    refuse();
  }
}

void FieldEditor::terminate(int code) {
  key_code_ = code;
  done_ = true;
}

void FieldEditor::move_right() {
  // The cursor may stand one past the last character but no further: with 3 characters, a move
  // from index 4 is refused.
  if (index() > text_length()) return refuse();
  console_.move_to_column(console_.cursor_column() + 1);
}

void FieldEditor::move_left() {
  if (index() <= 1) return refuse();
  console_.move_to_column(console_.cursor_column() - 1);
}

void FieldEditor::toggle_insert() {
  insert_mode_ = !insert_mode_;
  console_.set_cursor_shape(insert_mode_ ? cursor_shape::block : cursor_shape::bar);
}

bool FieldEditor::accepts(char c) const {
  if (numeric_ == any_text) return true;
  // The last argument tells the rules whether the cursor is on the field's first cell, the one
  // place where a minus may go.
  return numeric_key_allowed(numeric_, c, work_text_, console_.cursor_column() == column_);
}

// Writes work_text from `position` (1-based) to its end at the cursor, and
// `then` after it, in one write.
void FieldEditor::redraw_from(int position, std::string_view then) {
  // The position may be one past the end, which gives an empty tail. That happens when the last
  // character was deleted, and then just the blank is written.
  std::string_view tail =
      std::string_view(work_text_).substr(static_cast<std::size_t>(position - 1));
  if (then.empty()) return console_.write_text(tail);
  std::string cells;
  cells.reserve(tail.size() + then.size());
  cells.append(tail).append(then);
  console_.write_text(cells);
}

void FieldEditor::type_character(char c) {
  if (!accepts(c)) return refuse();
  // A full field leaves the cursor one past its last cell: at column 5 with width 10, typing at
  // column 15 is refused.
  if (console_.cursor_column() > column_ + width_ - 1) return refuse();
  const int at = index();
  if (at > text_length()) {
    work_text_ += c;
    console_.write_text(std::string_view(&c, 1));
  } else if (!insert_mode_) {
    work_text_[static_cast<std::size_t>(at - 1)] = c;
    console_.write_text(std::string_view(&c, 1));
  } else if (text_length() < width_) {
    // Insert mode with room left: the character pushes the rest to the right, so the tail is drawn
    // again and the cursor put after the new character.
    work_text_.insert(static_cast<std::size_t>(at - 1), 1, c);
    const int saved = console_.cursor_column();
    console_.set_cursor_visible(false);
    redraw_from(at);
    console_.move_to_column(saved + 1);
    console_.set_cursor_visible(true);
  } else {
    refuse();
  }
}

void FieldEditor::delete_under_cursor() {
  const int at = index();
  if (at > text_length()) return refuse();
  work_text_.erase(static_cast<std::size_t>(at - 1), 1);
  const int saved = console_.cursor_column();
  console_.set_cursor_visible(false);
  // The blank clears the cell the text no longer reaches: deleting b from abcd writes cd and a
  // blank from the second cell on.
  redraw_from(at, " ");
  console_.move_to_column(saved);
  console_.set_cursor_visible(true);
}

void FieldEditor::erase_left() {
  const int at = index();
  if (at <= 1) return refuse();
  const int saved = console_.cursor_column();
  if (at > text_length()) {
    // At the end of the text nothing has to close up: the last character goes and one blank covers
    // its cell.
    work_text_.pop_back();
    console_.move_to_column(saved - 1);
    console_.set_cursor_visible(false);
    console_.write_text(" ");
  } else {
    // The character left of the cursor is at at - 2, counted from 0: in abcd with the cursor on c,
    // at is 3 and b, at 1, is erased.
    work_text_.erase(static_cast<std::size_t>(at - 2), 1);
    console_.move_to_column(saved - 1);
    console_.set_cursor_visible(false);
    redraw_from(at - 1, " ");
  }
  console_.move_to_column(saved - 1);
  console_.set_cursor_visible(true);
}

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
  // The same variable carries the request in and the ending key out, so report_keys was read from
  // it first. It is cleared only once the editor exists: a field that does not fit throws with
  // key_code and text as the caller passed them.
  key_code = 0;
  run_key_loop(console, editor);
  key_code = static_cast<std::int16_t>(editor.key_code());
  text = editor.work_text();
}

}  // namespace fieldentry
