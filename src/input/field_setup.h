// What a field is, once its options have been checked: the rules its keys
// follow, named, and how it shows its text. The classic call and the
// options are two ways of filling in one FieldSetup; nothing past this file
// asks which call a field serves.
#pragma once

#include <fieldentry/field_input.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/field_choices.h"
#include "input/field_message.h"
#include "input/field_picture.h"
#include "input/field_view.h"
#include "input/grapheme_line.h"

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
  int numeric = any_text;

  // The keys' rules.
  bool report_keys = false;      // Tab, F1-F10, Up, Down, Page Up, Page Down
  bool report_home_end = false;  // Home and End end the field
  bool home_end_move = true;     // otherwise, Home and End move; else refused
  bool word_moves = true;        // Ctrl-Left and Ctrl-Right
  bool shift_tab_known = true;   // Shift-Tab is reported with the other keys
  // The readline keys, undo and redo, selection, history and suggestions;
  // never in the classic call.
  bool editing_keys = false;
  // Recall and suggestions, for a field of text with editing keys only.
  const FieldHistory* history = nullptr;
  Suggestions suggest = {};

  CharacterFilter filter = {};
  // A numeric field's complete_number on leaving, unless the options let
  // an incomplete number through (and never in the classic call).
  TextCheck number_rule = {};
  TextCheck check = {};
  std::vector<int> checked_keys = {};
  bool required = false;
  std::string rule_message = {};
  bool first_key_replaces = false;
  // A choice field's list.
  std::optional<FieldChoices> choices = std::nullopt;
  // A yes/no field's two characters, yes first; empty otherwise.
  std::string yes = {};
  std::string no = {};
  FieldMessagePlace message = {};
  FieldLook look = {};
  // A picture's positions and literals, and what a position not filled
  // shows.
  std::optional<FieldPicture> picture = std::nullopt;
  std::string picture_blank = {};
  std::vector<bool> picture_filled = {};  // of the initial text
  std::string text = {};
  // Shown, never entered (FieldRole::display): every key but a resize is
  // refused, and it holds any text, its unshowable characters as '?',
  // unless a picture, choices or yes/no say what it holds.
  bool display = false;

  GraphemeLine::Characters characters() const {
    return typed == Typed::showable ? GraphemeLine::Characters::clusters
                                    : GraphemeLine::Characters::bytes;
  }
  // The highest code point typed, for the fields that take ASCII alone.
  char32_t highest_ascii() const { return typed == Typed::classic_ascii ? 125 : 126; }
};

// The classic call's field: the text cut to the width, characters outside
// 32-125 in it kept as blanks. Throws FieldOffScreen.
FieldSetup classic_setup(const Console& console, int row, int column, int width, int numeric,
                         bool report_keys, const std::string& text);
// Throws FieldOffScreen, FieldTextInvalid or FieldOptionsInvalid.
FieldSetup options_setup(const Console& console, const FieldOptions& options,
                         FieldRole role = FieldRole::entry);
// The text a field holds when it is given `text`: a shown field's with '?'
// for each character it cannot show; `text` itself otherwise.
std::string held_text(const FieldSetup& setup, std::string_view text);
// Throws FieldTextInvalid unless the field could hold the text: characters
// it can show, within its limit, in its cells unless it scrolls.
void check_replacement_text(const FieldSetup& setup, std::string_view text);
// A text in a field with a picture: the picture as shown (literals, the
// characters filled in, the blank elsewhere) and which positions are
// filled. Throws FieldTextInvalid for a text the picture cannot take.
struct PictureText {
  std::string shown;
  std::vector<bool> filled;
};
PictureText picture_text(const FieldSetup& setup, std::string_view text);

// Whether a field of that place and width lies on a screen of that size.
bool field_fits(int rows, int columns, int row, int column, int width);

}  // namespace fieldentry
