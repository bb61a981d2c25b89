/*
 * Clears the screen, then takes the demo fields one after another: it writes a field's title, lets
 * the user fill the field in through field_input() and hands the ending key and the text to
 * report_result().
 */
#include "examp/demo.h"

#include <fieldentry/field_input.h>

#include <string>

#include "examp/reports.h"

namespace fieldentry::examp {

void run_demo(fieldentry::Console& console) {
  std::int16_t numeric = 0;
  std::int16_t key_code = 0;
  std::string text;

  // The PC's own colours, whatever the terminal's are.
  console.set_colors(screen_foreground, screen_background);
  console.clear_screen();
  for (const DemoField& field : demo_fields) {
    console.move_cursor(field.title_row, field_column);
    // Later fields find these colours already set, left by the pass before.
    if (&field == &demo_fields[0]) console.set_colors(normal_foreground, normal_background);
    console.write_text(field.title);
    console.end_line();
    console.set_colors(field_foreground, field_background);
    numeric = field.numeric;
    // Goes in as a request and comes back as the ending key, so each field needs it set anew.
    key_code = field.key_code;
    text.clear();
    fieldentry::field_input(console, static_cast<std::int16_t>(field.row),
                            static_cast<std::int16_t>(field.column), field.width, numeric, key_code,
                            text);
    console.set_colors(normal_foreground, normal_background);
    report_result(console, field, key_code, text);
  }
}

}  // namespace fieldentry::examp
