/*
 * Runs an order form whose total follows the typing: a change calls on_change, which reads
 * quantity and unit price by label, multiplies them and writes the product into the read-only
 * total. Labels are therefore lookup keys as well as captions, while the submitted values are read
 * by position, in the order the fields were added. The total stays padded to its picture's width
 * in the form and is trimmed only for the Order.
 */
#include "total_form.h"

#include <fieldentry/form.h>
#include <fieldentry/numbers.h>

#include <algorithm>
#include <string_view>

namespace {

using fieldentry::FormField;

constexpr int field_column = 16;
constexpr int message_row = 8;

FormField field(const char* label, int row, int width, int numeric) {
  FormField f;
  f.label = label;
  f.label_column = 3;
  f.field.row = row;
  f.field.column = field_column;
  f.field.width = width;
  f.field.kind = fieldentry::Text{.numeric = numeric};
  return f;
}

std::optional<std::string> above_zero(std::string_view text) {
  if (fieldentry::text_value(text) > fieldentry::Decimal()) return std::nullopt;
  return "The quantity must be above zero.";
}

// Wide enough for the largest total the fields can make.
constexpr std::string_view total_picture = "###,###,###,###,###.##";
// 22 cells. Six digits times nine, 999999 x 999999999 = 999,998,999,000,001, take all 15 whole
// digits of the picture, so widening either field needs a wider picture.
constexpr int total_width = static_cast<int>(total_picture.size());

// quantity x unit price, exact; the picture shows it to the cent.
std::string total_of(const fieldentry::Form& form) {
  const fieldentry::Decimal quantity = fieldentry::text_value(form.value("Quantity"));
  const fieldentry::Decimal unit_price = fieldentry::text_value(form.value("Unit price"));
  return fieldentry::format_picture(total_picture, quantity * unit_price);
}

// For a text of blanks only, or an empty one, the search gives npos, and substr would throw; the
// min turns that into the size, giving an empty string.
std::string without_leading_blanks(const std::string& text) {
  return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

fieldentry::FormOptions order_form() {
  fieldentry::FormOptions options;
  options.fields.push_back(field("Name", 3, 30, fieldentry::any_text));
  FormField quantity = field("Quantity", 4, 6, fieldentry::whole_number);
  quantity.field.rules.check = above_zero;
  options.fields.push_back(quantity);
  FormField price = field("Unit price", 5, 9, 2);
  options.fields.push_back(price);
  FormField total = field("Total", 6, total_width, fieldentry::any_text);
  total.read_only = true;
  // The total as it stands before any change: 18 blanks, then 0.00.
  total.field.text = fieldentry::format_picture(total_picture, fieldentry::Decimal());
  options.fields.push_back(total);
  options.message_row = message_row;
  options.message_column = 3;
  options.on_change = [](fieldentry::Form& form, int) { form.set_value("Total", total_of(form)); };
  return options;
}

}  // namespace

std::optional<Order> run_order_form(fieldentry::Console& console) {
  console.clear_screen();
  console.set_colors(fieldentry::color::white, fieldentry::color::black);
  console.move_cursor(1, 3);
  console.write_text("Order");
  fieldentry::Form form(console, order_form());
  const fieldentry::FormResult result = form.run();
  if (!result.submitted) return std::nullopt;
  return Order{result.values[0], result.values[1], result.values[2],
               without_leading_blanks(result.values[3])};
}
