#include "tools/ask/prompt.h"

#include <fieldentry/text.h>

namespace fieldentry::ask {

FieldResult run_prompt(Console& console, const AskOptions& options) {
  FieldOptions field = options.field;
  field.row = console.cursor_row();
  field.column = console.cursor_column() + text_width(options.label);
  check_field_fits(console, field.row, field.column, field.width);
  if (!is_showable_text(options.label)) {
    throw FieldTextInvalid("the label \"" + options.label +
                           "\" has characters that cannot be shown");
  }
  console.set_colors(label_foreground, label_background);
  console.write_text(options.label);
  console.set_colors(field_foreground, field_background);
  return field_input(console, field);
}

}  // namespace fieldentry::ask
