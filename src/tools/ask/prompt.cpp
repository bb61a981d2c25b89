#include "tools/ask/prompt.h"

#include <fieldentry/text.h>

#include "tools/field_kinds.h"

namespace fieldentry::ask {
namespace {

// What the field's rules refuse is said after the field, when there is room.
void place_message(const Console& console, FieldOptions& field, const tools::ColorPart& colors) {
  if (!field.check && !field.required) return;
  const int after_field = field.column + field.width + 1;
  if (after_field <= console.columns()) {
    field.message_row = field.row;
    field.message_column = after_field;
    field.message_foreground = colors.foreground;
    field.message_background = colors.background;
  }
}

}  // namespace

FieldResult run_prompt(Console& console, const AskOptions& options) {
  FieldOptions field = options.field;
  field.row = console.cursor_row();
  field.column = console.cursor_column() + text_width(options.label);
  if (!is_showable_text(options.label)) {
    throw FieldTextInvalid("the label \"" + options.label +
                           "\" has characters that cannot be shown");
  }
  place_message(console, field, options.colors.message);
  field.dim_foreground = options.colors.placeholder;
  check_field_options(console, field);
  tools::check_initial_text(field, console.text_is_utf8());
  tools::use_colors(console, options.colors.label);
  console.write_text(options.label);
  tools::use_colors(console, options.colors.field);
  FieldResult result = field_input(console, field);
  console.set_text_style(text_style::plain);
  return result;
}

}  // namespace fieldentry::ask
