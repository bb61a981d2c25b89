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

long long whole_value(const std::string& text) {
  const fieldentry::Decimal value = fieldentry::text_value(text);
  const long long magnitude = std::stoll(value.digits);
  return value.negative ? -magnitude : magnitude;
}

}  // namespace

std::string run_total_form(fieldentry::Console& console) {
  console.clear_screen();
  std::string first;
  std::string second;
  if (!ask(console, 2, "First box:", first) || !ask(console, 3, "Second box:", second)) {
    return "";
  }
  const long long total = whole_value(first) + whole_value(second);
  const fieldentry::Decimal sum{total < 0, std::to_string(total < 0 ? -total : total), 0};
  const std::string shown = fieldentry::format_picture("#,###,###", sum);
  console.set_colors(fieldentry::color::light_gray, fieldentry::color::black);
  console.move_cursor(5, label_column);
  console.write_text("Total:");
  console.move_cursor(5, field_column - 3);
  console.write_text(shown);
  console.end_line();
  return shown;
}
