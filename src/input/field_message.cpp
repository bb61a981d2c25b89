/*
 * Puts a field's message on the screen and blanks it again, leaving the colours, style and cursor
 * as the field needs them. Showing a message first clears the old one, then cuts the text to what
 * the console can take, then writes it. The number of cells the last write covered ties these
 * steps together: it tells clearing how much to blank, and zero means nothing is shown.
 */
#include "input/field_message.h"

#include <fieldentry/text.h>

#include "console/characters.h"

namespace fieldentry {

FieldMessage::FieldMessage(Console& console, MessagePlace place, int field_row, int field_column,
                           bool utf8, int foreground, int background)
    : console_(console),
      place_(place),
      field_row_(field_row),
      field_column_(field_column),
      utf8_(utf8),
      foreground_(foreground),
      background_(background) {}

void FieldMessage::show(std::string_view message, bool field_fits, int cursor_column) {
  if (place_.row == 0) return;
  clear(field_fits, cursor_column);
  if (!fits(field_fits)) return;
  write(showable(message), cursor_column);
}

void FieldMessage::clear(bool field_fits, int cursor_column) {
  if (cells_ == 0) return;
  const std::string blanks(static_cast<std::size_t>(cells_), ' ');
  cells_ = 0;
  if (fits(field_fits)) write(blanks, cursor_column);
  // write() has just counted the blanks as a message; without this reset shown() would stay true.
  cells_ = 0;
}

bool FieldMessage::fits(bool field_fits) const {
  return field_fits && place_.row <= console_.rows() && place_.column <= console_.columns();
}

// The message as the console can show it: '?' for each character it cannot,
// and on the field's row, left of the field, no further than the field.
std::string FieldMessage::showable(std::string_view message) const {
  const bool before_field = place_.row == field_row_ && place_.column < field_column_;
  // With the message at column 5 and the field at column 12, 7 cells are free before the field.
  const int room = before_field ? field_column_ - place_.column : console_.columns();
  std::string shown;
  int cells = 0;
  for (std::size_t at = 0; at < message.size();) {
    const std::size_t size = utf8_ ? grapheme_size(message, at) : 1;
    std::string_view character = message.substr(at, size);
    int width = utf8_ ? grapheme_width(character) : 1;
    // In UTF-8 a width of zero marks what cannot stand in a cell of its own. The substitute takes
    // one cell, while `at` still advances by the original size.
    if (utf8_ ? width == 0 : !is_printable_ascii(static_cast<unsigned char>(character[0]))) {
      character = "?";
      width = 1;
    }
    if (cells + width > room) break;
    shown += character;
    cells += width;
    at += size;
  }
  return shown;
}

void FieldMessage::write(std::string_view text, int cursor_column) {
  console_.set_cursor_visible(false);
  console_.move_cursor(place_.row, place_.column);
  console_.set_colors(place_.foreground < 0 ? foreground_ : place_.foreground,
                      place_.background < 0 ? background_ : place_.background);
  // A message in colours of its own is plain text, whatever the field's style.
  const int style = console_.text_style();
  const bool own_colors = place_.foreground >= 0 || place_.background >= 0;
  if (own_colors) console_.set_text_style(text_style::plain);
  const int before = console_.cursor_column();
  console_.write_text(text);
  // Measured by how far the cursor moved, so clear() later blanks the cells really covered.
  cells_ = console_.cursor_column() - before;
  if (own_colors) console_.set_text_style(style);
  console_.set_colors(foreground_, background_);
  console_.move_cursor(field_row_, cursor_column);
  console_.set_cursor_visible(true);
}

}  // namespace fieldentry
