// The message a field shows when a check refuses its text: where it stands,
// in which colours, and blanking it again when it goes.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/field_input.h>

#include <string>
#include <string_view>

namespace fieldentry {

class FieldMessage {
 public:
  // `field_row` and `field_column` are the field's first cell; the field
  // draws in `foreground` on `background`.
  FieldMessage(Console& console, MessagePlace place, int field_row, int field_column, bool utf8,
               int foreground, int background);

  // Shows the message (replacing one shown) where the screen has room for
  // it, then puts the cursor back on the field's cell `cursor_column`.
  // Nothing while the field does not fit the screen.
  void show(std::string_view message, bool field_fits, int cursor_column);
  // Blanks the message shown, if any, the cursor back as for show.
  void clear(bool field_fits, int cursor_column);
  bool shown() const { return cells_ > 0; }

 private:
  bool fits(bool field_fits) const;
  std::string showable(std::string_view message) const;
  void write(std::string_view text, int cursor_column);

  Console& console_;
  MessagePlace place_;
  int field_row_;
  int field_column_;
  bool utf8_;
  int foreground_;
  int background_;
  int cells_ = 0;
};

}  // namespace fieldentry
