// A field on the in-memory console, driven one key at a time.
#pragma once

#include <string>

#include "console/memory_console.h"
#include "input/field_input.h"

namespace test {

inline constexpr int field_row = 2;
inline constexpr int field_column = 5;

struct FieldHarness {
  console::MemoryConsole console;
  input::FieldEditor editor;
  int width;

  FieldHarness(int width_, int numeric, const std::string& text, bool report_keys = false,
               int column = field_column)
      : console(colored()),
        editor(console, field_row, column, width_, numeric, report_keys, text),
        width(width_) {}

  // As the key loop does it: a refused key's beep sounds before the next key.
  void press(console::KeyPress key) {
    editor.handle_key(key);
    editor.sound_pending_beep();
  }
  void type(std::string_view text) {
    for (unsigned char c : text) press(console::ordinary(c));
  }
  void right(int times) {
    for (int i = 0; i < times; ++i) press(console::extended(console::scan::right));
  }
  int column() const { return console.cursor_column(); }
  int beeps() const { return console.beeps(); }
  const std::string& text() const { return editor.work_text(); }
  // The characters in the field's cells.
  std::string cells(int column = field_column) const {
    return console.screen().row_text(field_row).substr(column - 1, width);
  }

 private:
  static console::MemoryConsole colored() {
    console::MemoryConsole c;
    c.set_colors(console::color::cyan, console::color::red);
    return c;
  }
};

}  // namespace test
