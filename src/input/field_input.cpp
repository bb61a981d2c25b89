#include "input/field_input.h"

#include <algorithm>

namespace input {
namespace {

using console::KeyPress;

bool is_printable(int code) { return code >= 32 && code <= 125; }

// Tab, the function keys and the navigation keys other than Left and Right:
// they end the field when the caller asked for them and are refused otherwise.
bool is_reportable_scan_code(int code) {
  using namespace console::scan;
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

}  // namespace

FieldEditor::FieldEditor(console::Console& console, int row, int column, int width, int numeric,
                         bool report_keys, const std::string& text)
    : console_(console),
      column_(std::clamp(column, 1, console::screen_columns)),
      width_(std::clamp(width, 0, console::screen_columns + 1 - column_)),
      numeric_(numeric),
      report_keys_(report_keys),
      work_text_(fit_text(text, width_)) {
  row = std::clamp(row, 1, console::screen_rows);
  console_.move_cursor(row, column_);
  console_.set_cursor_visible(false);
  console_.write_text(work_text_);
  console_.write_text(std::string(static_cast<std::size_t>(width_ - text_length()), ' '));
  console_.move_cursor(row, column_);
  console_.set_cursor_visible(true);
}

int FieldEditor::index() const { return console_.cursor_column() - column_ + 1; }

void FieldEditor::sound_pending_beep() {
  if (!beep_pending_) return;
  console_.beep();
  beep_pending_ = false;
}

void FieldEditor::finish() {
  console_.set_cursor_visible(false);
  console_.set_cursor_shape(7, 7);
}

void FieldEditor::handle_key(KeyPress key) {
  if (key.extended) {
    handle_extended(key.code);
  } else {
    handle_ordinary(key.code);
  }
}

void FieldEditor::handle_extended(int scan_code) {
  using namespace console::scan;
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
  using namespace console::key;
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
  key_code_ = static_cast<std::int16_t>(code);
  done_ = true;
}

void FieldEditor::move_right() {
  if (index() > text_length()) return refuse();
  console_.move_to_column(console_.cursor_column() + 1);
}

void FieldEditor::move_left() {
  if (index() <= 1) return refuse();
  console_.move_to_column(console_.cursor_column() - 1);
}

void FieldEditor::toggle_insert() {
  insert_mode_ = !insert_mode_;
  if (insert_mode_) {
    console_.set_cursor_shape(0, 7);
  } else {
    console_.set_cursor_shape(7, 7);
  }
}

bool FieldEditor::accepts(char c) const {
  if (numeric_ == any_text) return true;
  return numeric_key_allowed(static_cast<std::int16_t>(numeric_), c, work_text_,
                             console_.cursor_column() == column_);
}

// Writes work_text from `position` (1-based) to its end at the cursor.
void FieldEditor::redraw_from(int position) {
  console_.write_text(std::string_view(work_text_).substr(static_cast<std::size_t>(position - 1)));
}

void FieldEditor::type_character(char c) {
  if (!accepts(c)) return refuse();
  if (console_.cursor_column() > column_ + width_ - 1) return refuse();
  const int at = index();
  if (at > text_length()) {
    work_text_ += c;
    console_.write_text(std::string_view(&c, 1));
  } else if (!insert_mode_) {
    work_text_[static_cast<std::size_t>(at - 1)] = c;
    console_.write_text(std::string_view(&c, 1));
  } else if (text_length() < width_) {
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
  redraw_from(at);
  console_.write_text(" ");
  console_.move_to_column(saved);
  console_.set_cursor_visible(true);
}

void FieldEditor::erase_left() {
  const int at = index();
  if (at <= 1) return refuse();
  const int saved = console_.cursor_column();
  if (at > text_length()) {
    work_text_.pop_back();
    console_.move_to_column(saved - 1);
    console_.set_cursor_visible(false);
    console_.write_text(" ");
  } else {
    work_text_.erase(static_cast<std::size_t>(at - 2), 1);
    console_.move_to_column(saved - 1);
    console_.set_cursor_visible(false);
    redraw_from(at - 1);
    console_.write_text(" ");
  }
  console_.move_to_column(saved - 1);
  console_.set_cursor_visible(true);
}

void field_input(console::Console& console, std::int16_t row, std::int16_t column,
                 std::int16_t width, std::int16_t numeric, std::int16_t& key_code,
                 std::string& text) {
  const bool report_keys = key_code != 0;
  FieldEditor editor(console, row, column, width, numeric, report_keys, text);
  key_code = 0;
  while (!editor.done()) {
    editor.sound_pending_beep();
    std::optional<console::KeyPress> key;
    while (!(key = console.poll_key())) console.wait_for_key();
    editor.handle_key(*key);
  }
  editor.finish();
  key_code = editor.key_code();
  text = editor.work_text();
}

}  // namespace input
