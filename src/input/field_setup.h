// What a field is, once its options have been checked: the rules its keys
// follow and how it shows its text. The classic call's rules and the
// options' rules are both one FieldSetup.
#pragma once

#include <fieldentry/field_input.h>

#include <string>
#include <string_view>
#include <vector>

#include "input/field_view.h"
#include "input/grapheme_line.h"

namespace fieldentry {

struct FieldSetup {
  int row = 1;
  int column = 1;
  // The classic rules: characters 32-125, Home and End only as reported keys,
  // no word moves.
  bool classic = false;
  GraphemeLine::Characters characters = GraphemeLine::Characters::bytes;
  // Whether pasted and typed text is UTF-8.
  bool utf8 = false;
  int max_length = 0;  // characters, or unlimited_length
  int numeric = any_text;
  bool report_keys = false;
  bool report_home_end = false;
  CharacterFilter filter = {};
  TextCheck check = {};
  std::vector<int> checked_keys = {};
  int message_row = 0;
  int message_column = 1;
  int message_foreground = -1;
  int message_background = -1;
  FieldLook look = {};
  std::string text = {};
};

// The classic call's field: the text cut to the width, characters outside
// 32-125 in it kept as blanks.
FieldSetup classic_setup(const Console& console, int row, int column, int width, int numeric,
                         bool report_keys, const std::string& text);
// Throws FieldOffScreen or FieldTextInvalid.
FieldSetup options_setup(const Console& console, const FieldOptions& options);
// Throws FieldTextInvalid unless the field could hold the text: characters
// it can show, within its limit, in its cells unless it scrolls.
void check_replacement_text(const FieldSetup& setup, std::string_view text);

}  // namespace fieldentry
