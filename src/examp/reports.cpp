/*
 * Paints a field's row once the field has ended. report_result() picks one of three painters by
 * the field's report kind, and only for the keys that kind reports. A painter starts at the
 * field's column, writes blanks, the text or the laid-out number there, and finishes with
 * write_message(), which looks the key up in one table. The column where a number ended is carried
 * along, so that the message does not land on it.
 */
#include "examp/reports.h"

#include <fieldentry/numbers.h>

#include <algorithm>
#include <array>
#include <utility>

namespace fieldentry::examp {
namespace {

using namespace fieldentry;

// Ordinary key codes and scan codes share this one table, and message_for() takes the first match,
// so no two may coincide. The size is written out and has to change with the entries.
constexpr std::array<std::pair<int, std::string_view>, 19> messages{{
    {key::enter, "<---- This is what you typed."},
    {key::escape, "You hit the ESCape key."},
    {scan::f1, "You hit the F1 key."},
    {scan::f2, "You hit the F2 key."},
    {scan::f3, "You hit the F3 key."},
    {scan::f4, "You hit the F4 key."},
    {scan::f5, "You hit the F5 key."},
    {scan::f6, "You hit the F6 key."},
    {scan::f7, "You hit the F7 key."},
    {scan::f8, "You hit the F8 key."},
    {scan::f9, "You hit the F9 key."},
    {scan::f10, "You hit the F10 key."},
    {key::tab, "You hit tab key."},
    {scan::home, "You hit the HOME key."},
    {scan::end, "You hit the END key."},
    {scan::page_up, "You hit the Page Up key."},
    {scan::page_down, "You hit the Page Down key."},
    {scan::up, "You hit the Up Arrow key."},
    {scan::down, "You hit the Down key."},
}};

constexpr std::string_view whole_number_picture = "###,###";
constexpr std::string_view two_decimals_picture = "#,###,###.##";

std::string blanks(std::size_t count) { return std::string(count, ' '); }

// The message goes to its column, or one blank after a number too wide to
// leave room before it.
void write_message(Console& console, int row, std::int16_t key_code, int after_column) {
  // With after_column 17 this is max(20, 18) = 20; with 22 the message moves to column 23 and
  // leaves 22 blank. Callers that wrote no number pass 0.
  console.move_cursor(row, std::max(message_column, after_column + 1));
  console.write_text(message_for(key_code));
  console.end_line();
}

// Writes a number at the cursor and returns the column just past it.
int write_number(Console& console, std::string_view number) {
  // Worked out first, because the write moves the cursor.
  const int end = console.cursor_column() + static_cast<int>(number.size());
  console.write_text(number);
  console.end_line();
  return end;
}

void report_text(Console& console, const DemoField& field, std::int16_t key_code,
                 const std::string& text) {
  const auto width = static_cast<std::size_t>(field.width);
  console.move_cursor(field.row, field.column);
  if (key_code == key::enter) {
    console.write_text(text);
    // min() keeps the unsigned subtraction from wrapping when the text is longer than the field:
    // width 10 and 3 characters leave 7 blanks, 12 characters leave none.
    console.write_text(blanks(width - std::min(width, text.size())));
  } else {
    console.write_text(blanks(10));
  }
  write_message(console, field.row, key_code, 0);
}

void report_whole_number(Console& console, const DemoField& field, std::int16_t key_code,
                         const std::string& text) {
  const auto width = static_cast<std::size_t>(field.width);
  console.move_cursor(field.row, field.column);
  int end = 0;
  if (key_code == key::enter) {
    // The number goes after these blanks, not over them: a field at column 5 with width 6 puts it
    // at column 11, and seven characters give an end of 18.
    console.write_text(blanks(width));
    end = write_number(console, format_picture(whole_number_picture, text_value(text)));
  } else {
    console.write_text(blanks(key_code == key::escape ? 10 : width));
  }
  write_message(console, field.row, key_code, end);
}

void report_two_decimals(Console& console, const DemoField& field, std::int16_t key_code,
                         const std::string& text) {
  console.move_cursor(field.row, field.column);
  console.write_text(blanks(10));
  int end = 0;
  if (key_code == key::enter) {
    // Back to the field's first column, so that the number overwrites the blanks instead of
    // following them as in report_whole_number().
    console.move_cursor(field.row, field.column);
    end = write_number(console, format_picture(two_decimals_picture, text_value(text)));
  }
  write_message(console, field.row, key_code, end);
}

}  // namespace

std::string_view message_for(std::int16_t key_code) {
  for (const auto& [code, message] : messages) {
    if (code == key_code) return message;
  }
  // report_result() tests for this empty result to learn whether a key is reported for a whole
  // number.
  return {};
}

void report_result(Console& console, const DemoField& field, std::int16_t key_code,
                   const std::string& text) {
  const bool ends_on_enter_or_esc = key_code == key::enter || key_code == key::escape;
  switch (field.report) {
    case Report::text:
      if (ends_on_enter_or_esc) report_text(console, field, key_code, text);
      break;
    case Report::whole_number:
      // Enter, Esc, Tab and every function and navigation key have a message.
      if (!message_for(key_code).empty()) {
        report_whole_number(console, field, key_code, text);
      }
      break;
    case Report::two_decimals:
      if (ends_on_enter_or_esc) report_two_decimals(console, field, key_code, text);
      break;
  }
}

}  // namespace fieldentry::examp
