// What a field is, once its options have been checked: the rules its keys
// follow, named, how it shows its text, and its kind. The classic call and
// the options are two ways of filling in one FieldSetup; nothing past this
// file asks which call a field serves. The checks every kind's options and
// texts go through are here too.
#pragma once

#include <fieldentry/field_input.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/field_view.h"
#include "input/grapheme_line.h"
#include "input/kinds/kind_editing.h"

namespace fieldentry {

// The characters a field takes as typed and pasted.
enum class Typed {
  classic_ascii,  // 32-125, a byte each
  ascii,          // 32-126, a byte each
  showable,       // any character the console can show (UTF-8)
};

struct FieldSetup {
  int row = 1;
  int column = 1;
  Typed typed = Typed::ascii;
  // The console's text is UTF-8: pastes and messages are read as UTF-8,
  // whatever the field takes of them.
  bool console_utf8 = false;
  int max_length = 0;  // characters, or unlimited_length

  // The keys' rules.
  bool report_keys = false;      // Tab, F1-F10, Up, Down, Page Up, Page Down
  bool report_home_end = false;  // Home and End end the field
  bool home_end_move = true;     // otherwise, Home and End move; else refused
  bool word_moves = true;        // Ctrl-Left and Ctrl-Right
  bool shift_tab_known = true;   // Shift-Tab is reported with the other keys
  // The readline keys, undo and redo, selection, history and suggestions;
  // never in the classic call.
  bool editing_keys = false;
  bool first_key_replaces = false;
  bool start_after_text = false;

  CharacterFilter filter = {};
  TextCheck check = {};
  std::vector<int> checked_keys = {};
  bool required = false;
  std::string rule_message = {};
  MessagePlace message = {};
  ViewLook look = {};
  std::string text = {};
  // Shown, never entered (FieldRole::display): every key but a resize is
  // refused; a Text holds any text, its unshowable characters as '?'.
  bool display = false;
  std::unique_ptr<KindEditing> kind;

  GraphemeLine::Characters characters() const {
    return typed == Typed::showable ? GraphemeLine::Characters::clusters
                                    : GraphemeLine::Characters::bytes;
  }
  bool utf8() const { return typed == Typed::showable; }
  // The highest code point typed, for the fields that take ASCII alone.
  char32_t highest_ascii() const { return typed == Typed::classic_ascii ? 125 : 126; }
};

// The classic call's field: the text cut to the width, characters outside
// 32-125 in it kept as blanks; its kind to be made (make_classic_text_kind).
// Throws FieldOffScreen.
FieldSetup classic_setup(const Console& console, int row, int column, int width, bool report_keys,
                         const std::string& text);
// What every kind shares, checked; the kind to be made from the options
// (make_kind), which completes it. Throws FieldOffScreen, FieldTextInvalid or
// FieldOptionsInvalid.
FieldSetup options_setup(const Console& console, const FieldOptions& options,
                         FieldRole role = FieldRole::entry);

// Whether a field of that place and width lies on a screen of that size.
bool field_fits(int rows, int columns, int row, int column, int width);

// ---- texts, as every kind checks them ----

// The characters of a text as the field counts them: grapheme clusters on
// a UTF-8 console, bytes otherwise.
std::vector<std::string_view> characters_of(std::string_view text, bool utf8);
int cells_of(std::string_view character, bool utf8);
// Exactly one character, one cell wide, that can be shown (a mask, a blank).
bool one_cell_character(std::string_view text, bool utf8);
// FieldTextInvalid, saying why, unless every character of `text` can be
// shown; `what` names the text ("the initial text").
void check_showable(std::string_view text, bool utf8, const std::string& what);
// The text with '?' for each character that cannot be shown, as the
// screen draws it.
std::string safe_text(std::string_view text, bool utf8);

// The start of a text that fits in `cells`: its bytes and their cells, as
// the screen shows them.
struct Fitting {
  std::size_t bytes = 0;
  int cells = 0;
};
Fitting fitting(std::string_view text, int cells, bool utf8);

// A text's characters, their cells and the widest one's.
struct TextMeasure {
  int count = 0;
  int cells = 0;
  int widest = 0;
};
TextMeasure measure_text(std::string_view text, bool utf8);

// FieldTextInvalid unless a field of text could hold `text`: characters it
// can show, within its limit, in its cells unless it scrolls, none wider
// than it can show.
void check_text_fits(const FieldSetup& setup, std::string_view text,
                     const std::string& what = "the text");

}  // namespace fieldentry
