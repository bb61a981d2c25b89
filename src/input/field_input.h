// field_input: a one-line, fixed-width entry field on a console.
//
// Draws the field at (row, column) in the current colours, lets the user
// edit the text (Left, Right, Insert, Delete, Backspace, typing) and returns
// when a terminating key is pressed: Enter or Esc always; Tab, F1-F10, Home,
// End, Up, Down, Page Up and Page Down only when key_code is non-zero on
// entry. On return key_code holds the code of that key (the character code
// for Tab, Enter and Esc, the scan code otherwise: never 0) and text the
// edited text. Keys that do not fit are refused with one beep each. On return
// the cursor is hidden and has the thin-bar shape.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "input/numeric_rules.h"

namespace input {

void field_input(console::Console& console, std::int16_t row, std::int16_t column,
                 std::int16_t width, std::int16_t numeric, std::int16_t& key_code,
                 std::string& text);

// The field routine one key at a time, for callers and tests that drive it
// themselves. field_input is: construct, then until done(): sound the pending
// beep, wait for a key, handle_key(key); then finish().
class FieldEditor {
 public:
  // Draws the field and puts the cursor on its first cell. A text longer than
  // the field, or a field that runs past column 80, is cut to fit; characters
  // outside 32-125 in the initial text are replaced by blanks.
  FieldEditor(console::Console& console, int row, int column, int width, int numeric,
              bool report_keys, const std::string& text);

  void handle_key(console::KeyPress key);
  // Gives the signal for a refused key, once.
  void sound_pending_beep();
  // Hides the cursor and sets the thin-bar shape.
  void finish();

  bool done() const { return done_; }
  bool beep_pending() const { return beep_pending_; }
  bool insert_mode() const { return insert_mode_; }
  std::int16_t key_code() const { return key_code_; }
  const std::string& work_text() const { return work_text_; }
  // Position in the text under the cursor: 1 is the first character.
  int index() const;

 private:
  void handle_extended(int scan_code);
  void handle_ordinary(int char_code);
  void terminate(int code);
  void refuse() { beep_pending_ = true; }
  void move_right();
  void move_left();
  void toggle_insert();
  void type_character(char c);
  void delete_under_cursor();
  void erase_left();
  bool accepts(char c) const;
  int text_length() const { return static_cast<int>(work_text_.size()); }
  void redraw_from(int position);

  console::Console& console_;
  int column_;
  int width_;
  int numeric_;
  bool report_keys_;
  std::string work_text_;
  bool insert_mode_ = false;
  bool done_ = false;
  bool beep_pending_ = false;
  std::int16_t key_code_ = 0;
};

}  // namespace input
