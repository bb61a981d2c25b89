#include "tools/ask/prompt.h"

#include <fieldentry/text.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <variant>

#include "tools/field_kinds.h"

namespace fieldentry::ask {
namespace {

// Characters as the field counts them: grapheme clusters, or bytes where
// the console's text is not UTF-8.
int characters_in(std::string_view text, bool utf8) {
  if (!utf8) return static_cast<int>(text.size());
  int count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    at += std::max<std::size_t>(1, grapheme_size(text, at));
  }
  return count;
}

// The characters of `text` that fit in `cells`, from its start.
std::string cut_to_cells(std::string_view text, int cells) {
  std::size_t at = 0;
  int used = 0;
  while (at < text.size()) {
    const ShownCharacter character = shown_character(text, at);
    if (used + character.cells > cells) break;
    used += character.cells;
    at += character.size;
  }
  return std::string(text.substr(0, at));
}

// A field of text wider than the cells left on the line gets those cells,
// its limit staying what was asked; a label too wide to leave it one is cut
// at the cell before it. Fields of the other kinds, of fixed width, are
// left for the field's own check to refuse.
void fit_to_line(const Console& console, std::string& label, FieldOptions& field) {
  Text* text = std::get_if<Text>(&field.kind);
  if (text == nullptr) return;
  const int room = console.columns() - console.cursor_column() + 1;
  if (room < 1) return;
  if (text_width(label) > room - 1) label = cut_to_cells(label, room - 1);
  const int cells = room - text_width(label);
  if (field.width <= cells) return;
  if (text->max_length == 0) {
    text->max_length = std::max(field.width, characters_in(field.text, console.text_is_utf8()));
  }
  field.width = cells;
}

// What the field's rules refuse is said after the field, when there is room.
void place_message(const Console& console, FieldOptions& field, const FormColors& colors) {
  if (!tools::may_refuse(field)) return;
  const int after_field = field.column + field.width + 1;
  if (after_field <= console.columns()) {
    field.message = {field.row, after_field, colors.message_foreground, colors.message_background};
  }
}

}  // namespace

FieldResult run_prompt(Console& console, const AskOptions& options) {
  FieldOptions field = options.field;
  if (!is_showable_text(options.label)) {
    throw FieldTextInvalid("the label \"" + options.label +
                           "\" has characters that cannot be shown");
  }
  std::string label = options.label;
  fit_to_line(console, label, field);
  field.row = console.cursor_row();
  field.column = console.cursor_column() + text_width(label);
  place_message(console, field, options.colors);
  field.look.dim_foreground = options.colors.dim_foreground;
  // As a shell's prompt and a form: the cursor after the text.
  field.keys.start_after_text = true;
  check_field_options(console, field);
  tools::check_initial_text(field, console.text_is_utf8());
  tools::use_label_colors(console, options.colors);
  console.write_text(label);
  tools::use_field_colors(console, options.colors);
  FieldResult result = field_input(console, field);
  console.set_text_style(text_style::plain);
  return result;
}

}  // namespace fieldentry::ask
