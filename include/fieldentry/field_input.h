// field_input: a one-line, fixed-width entry field on a console.
//
// Draws the field at (row, column) in the current colours, lets the user
// edit the text (Left, Right, Insert, Delete, Backspace, typing) and returns
// when a terminating key is pressed: Enter or Esc always; Tab, F1-F10, Home,
// End, Up, Down, Page Up and Page Down only when asked for. It hands back the
// edited text and the code of that key (the character code for Tab, Enter
// and Esc, the scan code otherwise: never 0). Keys that do not fit are
// refused with one beep each. On return the cursor is hidden and has the
// thin-bar shape.
//
// The field must lie on the screen: a row or column outside it, a width
// below 1, or a field running past the last column throws FieldOffScreen
// before anything is drawn. A text longer than the field is cut to fit, and
// characters outside 32-125 in it are shown and kept as blanks.
//
// When the screen changes size while the field is open (resize_event), the
// field draws itself again; while it does not fit the screen, keys that edit
// or move are refused and Enter, Esc and the asked-for keys still end it.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/numeric_rules.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace fieldentry {

class FieldOffScreen : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// What a field is: where, how wide, what it takes and the text it starts with.
struct FieldOptions {
  int row = 1;
  int column = 1;
  int width = 10;
  // any_text, whole_number, or n > 0: at most n characters after the point.
  int numeric = any_text;
  // Tab, F1-F10, Home, End, Up, Down, Page Up and Page Down end the field too.
  bool report_keys = false;
  std::string text = {};
};

struct FieldResult {
  std::string text = {};
  int key_code = 0;  // the key that ended the field
};

FieldResult field_input(Console& console, const FieldOptions& field);

// The classic call: key_code non-zero on entry asks for the reported keys;
// on return it holds the terminating key and text the edited text.
void field_input(Console& console, std::int16_t row, std::int16_t column, std::int16_t width,
                 std::int16_t numeric, std::int16_t& key_code, std::string& text);

// Throws FieldOffScreen, naming the values, unless the field fits the screen.
void check_field_fits(const Console& console, int row, int column, int width);

// The field routine one key at a time, for callers and tests that drive it
// themselves. field_input is: construct, then until done(): sound the pending
// beep, wait for a key, handle_key(key); then finish().
class FieldEditor {
 public:
  // Draws the field and puts the cursor on its first cell; throws
  // FieldOffScreen when it does not fit.
  FieldEditor(Console& console, int row, int column, int width, int numeric, bool report_keys,
              const std::string& text);
  explicit FieldEditor(Console& console, const FieldOptions& field)
      : FieldEditor(console, field.row, field.column, field.width, field.numeric, field.report_keys,
                    field.text) {}

  void handle_key(KeyPress key);
  // Gives the signal for a refused key, once.
  void sound_pending_beep();
  // Hides the cursor and sets the thin-bar shape.
  void finish();

  bool done() const { return done_; }
  bool beep_pending() const { return beep_pending_; }
  bool insert_mode() const { return insert_mode_; }
  int key_code() const { return key_code_; }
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
  void redraw_after_resize();
  bool accepts(char c) const;
  int text_length() const { return static_cast<int>(work_text_.size()); }
  void draw();
  void redraw_from(int position, std::string_view then = {});

  Console& console_;
  int row_;
  int column_;
  int width_;
  int numeric_;
  bool report_keys_;
  std::string work_text_;
  bool insert_mode_ = false;
  bool done_ = false;
  bool beep_pending_ = false;
  int key_code_ = 0;
  // The cursor's place in the text after the last key, to put it back once a
  // resize has moved it.
  int last_index_ = 1;
  // The screen changes size only as it hands over resize_event.
  bool fits_screen_ = true;
  // Room for a redraw written in one piece.
  std::string cells_;
};

}  // namespace fieldentry
