// A field on the in-memory console, driven one key at a time.
#pragma once

#include <fieldentry/field_input.h>
#include <fieldentry/memory_console.h>

#include <string>

namespace test {

inline constexpr int field_row = 2;
inline constexpr int field_column = 5;

struct FieldHarness {
  fieldentry::MemoryConsole console;
  fieldentry::FieldEditor editor;
  int width;

  FieldHarness(int width_, int numeric, const std::string& text, bool report_keys = false,
               int column = field_column)
      : console(colored()),
        editor(console, field_row, column, width_, numeric, report_keys, text),
        width(width_) {}

  // As the key loop does it: a refused key's beep sounds before the next key.
  void press(fieldentry::KeyPress key) {
    editor.handle_key(key);
    editor.sound_pending_beep();
  }
  void type(std::string_view text) {
    for (unsigned char c : text) press(fieldentry::ordinary(c));
  }
  void right(int times) {
    for (int i = 0; i < times; ++i) press(fieldentry::extended(fieldentry::scan::right));
  }
  int column() const { return console.cursor_column(); }
  int beeps() const { return console.beeps(); }
  const std::string& text() const { return editor.work_text(); }
  // The characters in the field's cells.
  std::string cells(int column = field_column) const {
    return console.screen().row_text(field_row).substr(column - 1, width);
  }

 private:
  static fieldentry::MemoryConsole colored() {
    fieldentry::MemoryConsole c;
    c.set_colors(fieldentry::color::cyan, fieldentry::color::red);
    return c;
  }
};

}  // namespace test
