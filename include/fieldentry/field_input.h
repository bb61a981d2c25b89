// field_input: a one-line, fixed-width entry field on a console.
//
// Draws the field at (row, column) in the current colours, lets the user
// edit the text and returns when an ending key is pressed: Enter or Esc
// always; others when asked for. It hands back the edited text and the code
// of that key (the character code for Tab, Enter and Esc, the scan code
// otherwise: never 0). Keys that do not fit are refused with one beep each.
// On return the cursor is hidden and has the thin-bar shape.
//
// Two calls, one routine:
//
// - field_input(console, FieldOptions) takes text as people type it: on a
//   console whose text is UTF-8 any character, counted as people see it
//   (grapheme clusters, text.h), wide ones in two cells; otherwise ASCII
//   32-126. The text may be longer than the field (max_length) and scrolls
//   sideways, with a marker at an end where text is hidden. Left, Right,
//   Home, End (unless they end the field), Ctrl-Left and Ctrl-Right (by
//   words), Insert, Delete, Backspace and typing. Options add a mask, a
//   placeholder, a filter for characters and a check on leaving. The
//   initial text is kept as it is: text that cannot be shown (not UTF-8,
//   control characters) or is longer than max_length throws
//   FieldTextInvalid.
// - The classic call with 16-bit values keeps the original rules: characters
//   32-125 only, the width is the limit, Home and End are reported keys, and
//   an initial text is cut to the width, characters outside 32-125 in it
//   shown and kept as blanks.
//
// A paste (a console with bracketed paste sends paste_event) is text, never
// keys, in both: its line breaks and tabs are spaces, nothing in it ends the
// field, its characters pass the same rules as typed ones, and what does not
// fit is dropped with one beep for the whole paste.
//
// The field must lie on the screen: a row or column outside it, a width
// below 1, or a field running past the last column throws FieldOffScreen
// before anything is drawn.
//
// When the screen changes size while the field is open (resize_event), the
// field draws itself again; while it does not fit the screen, keys that edit
// or move are refused and Enter, Esc and the asked-for keys still end it.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/numeric_rules.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fieldentry {

class FieldOffScreen : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// An initial text the field cannot take as it is, or options that make no
// sense together; the message says which.
class FieldTextInvalid : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Whether the field takes a character, asked before it goes in: its code
// point (ASCII on a console whose text is not UTF-8), the text as it stands
// and the index, in characters from 0, where the character would go.
using CharacterFilter = std::function<bool(char32_t character, std::string_view text, int index)>;

// A check of the whole text when the field is left: nothing when the text is
// accepted; otherwise the message to show (it may be empty).
using TextCheck = std::function<std::optional<std::string>(std::string_view text)>;

inline constexpr int unlimited_length = -1;

// What a field is: where, how wide, what it takes and the text it starts with.
struct FieldOptions {
  int row = 1;
  int column = 1;
  int width = 10;
  // any_text, whole_number, or n > 0: at most n characters after the point,
  // key by key (see numeric_filter; complete_number checks the result).
  int numeric = any_text;
  // Tab, F1-F10, Up, Down, Page Up and Page Down end the field too.
  bool report_keys = false;
  // Home and End end the field instead of moving to the start and the end.
  bool report_home_end = false;
  std::string text = {};
  // The most characters the text may hold: 0 for the width (or the initial
  // text's length, when that is longer), unlimited_length for no limit.
  // Beyond the width the text scrolls.
  int max_length = 0;
  // Unset, the text is shown. One character: shown in place of each
  // character of the text, which never reaches the screen. Empty: nothing
  // is shown at all, not even the cursor's movement.
  std::optional<std::string> mask = std::nullopt;
  // Shown in dark grey while the text is empty; gone with the first character.
  std::string placeholder = {};
  // Asked for each typed or pasted character, after the numeric rules.
  CharacterFilter filter = {};
  // Runs when the field is left with one of `checked_keys`; a refusal keeps
  // the field open with the cursor where it was, beeps once and shows the
  // message at (message_row, message_column) when message_row is not 0,
  // until the next key that is not refused. Esc always leaves.
  TextCheck check = {};
  std::vector<int> checked_keys = {key::enter};
  int message_row = 0;
  int message_column = 1;
};

// The numeric modes as filters, and a check that the text is a complete
// number of that mode on leaving (so "-5-" or "." is refused; an empty text
// is accepted).
CharacterFilter numeric_filter(int numeric);
TextCheck complete_number(int numeric);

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
