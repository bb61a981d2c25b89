#include "total_form.h"

#include <fieldentry/field_input.h>
#include <fieldentry/numbers.h>

#include <cstdint>

namespace {

constexpr int label_column = 3;
constexpr int field_column = 20;

// Asks for one whole number; false when the user pressed Esc.
bool ask(fieldentry::Console& console, int row, const char* label, std::string& text) {
  console.set_colors(fieldentry::color::light_gray, fieldentry::color::black);
  console.move_cursor(row, label_column);
  console.write_text(label);
  console.set_colors(fieldentry::color::white, fieldentry::color::blue);
  std::int16_t key_code = 0;
  fieldentry::field_input(console, static_cast<std::int16_t>(row), field_column, 6,
                          fieldentry::whole_number, key_code, text);
  return key_code != fieldentry::key::escape;
}

}  // namespace

std::string run_total_form(fieldentry::Console& console) {
  console.clear_screen();
  std::string first;
  std::string second;
  if (!ask(console, 2, "First box:", first) || !ask(console, 3, "Second box:", second)) {
    return "";
  }
  // Whole-number fields of six cells: far from the limits of 64 bits.
  const std::int64_t total =
      fieldentry::text_value(first).to_scaled(0) + fieldentry::text_value(second).to_scaled(0);
  const std::string shown = fieldentry::format_picture("#,###,###", fieldentry::Decimal(total));
  console.set_colors(fieldentry::color::light_gray, fieldentry::color::black);
  console.move_cursor(5, label_column);
  console.write_text("Total:");
  console.move_cursor(5, field_column - 3);
  console.write_text(shown);
  console.end_line();
  return shown;
}
