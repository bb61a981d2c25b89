#include "tools/ask/prompt.h"

#include <fieldentry/text.h>

#include "tools/field_kinds.h"

namespace fieldentry::ask {
namespace {

// What the field's rules refuse is said after the field, when there is room.
void place_message(const Console& console, FieldOptions& field) {
  const bool number_rule = field.numeric != any_text && !field.accept_incomplete_number;
  if (!field.check && !field.required && !number_rule) return;
  const int after_field = field.column + field.width + 1;
  if (after_field <= console.columns()) {
    field.message_row = field.row;
    field.message_column = after_field;
    field.message_foreground = label_foreground;
    field.message_background = label_background;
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
  place_message(console, field);
  check_field_options(console, field);
  tools::check_initial_text(field, console.text_is_utf8());
  console.set_colors(label_foreground, label_background);
  console.write_text(options.label);
  console.set_colors(field_foreground, field_background);
  return field_input(console, field);
}

}  // namespace fieldentry::ask
