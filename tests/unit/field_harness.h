// A field on the in-memory console, driven one key at a time.
#pragma once

#include <fieldentry/field_input.h>
#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// What a field with these options says when the user leaves it with Enter
// holding `text`: nothing when it lets the user go, else the message its
// rules or its check show.
inline std::optional<std::string> refusal_on_leaving(fieldentry::FieldOptions field,
                                                     const std::string& text) {
  fieldentry::MemoryConsole console(2, 200);
  field.row = 1;
  field.column = 1;
  field.text = text;
  field.message = {.row = 2, .column = 1};
  fieldentry::FieldEditor editor(console, field);
  editor.handle_key(fieldentry::ordinary(fieldentry::key::enter));
  if (editor.done()) return std::nullopt;
  std::string message = console.screen().row_text(2);
  message.erase(message.find_last_not_of(' ') + 1);
  return message;
}

// Options the field must refuse before anything is drawn, with a message
// that says so.
struct RefusedOptions {
  const char* name;
  fieldentry::FieldOptions options;
  const char* message;  // a part of it
};

inline void expect_each_refused(const std::vector<RefusedOptions>& cases) {
  for (const RefusedOptions& c : cases) {
    SCOPED_TRACE(c.name);
    fieldentry::MemoryConsole console;
    try {
      fieldentry::check_field_options(console, c.options);
      ADD_FAILURE() << "taken";
    } catch (const fieldentry::FieldOptionsInvalid& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// An in-memory console that also keeps every text written through it, and
// the column of every cursor move.
class WriteRecorder : public fieldentry::MemoryConsole {
 public:
  void write_text(std::string_view text) override {
    fieldentry::MemoryConsole::write_text(text);
    writes.emplace_back(text);
  }
  void move_cursor(int row, int column) override {
    fieldentry::MemoryConsole::move_cursor(row, column);
    moves.push_back(column);
  }
  void move_to_column(int column) override {
    fieldentry::MemoryConsole::move_to_column(column);
    moves.push_back(column);
  }
  // Everything written, in one string.
  std::string written() const {
    std::string all;
    for (const std::string& w : writes) all += w;
    return all;
  }
  std::vector<std::string> writes;
  std::vector<int> moves;
};

// The characters in cells [column, column + width) of a row, one string per
// cell: empty in the second cell of a wide character.
inline std::vector<std::string> cells_of(const fieldentry::MemoryConsole& console, int row,
                                         int column, int width) {
  std::vector<std::string> cells;
  for (int c = column; c < column + width; ++c) cells.push_back(console.screen().cell(row, c).text);
  return cells;
}

inline std::string joined(const std::vector<std::string>& cells) {
  std::string all;
  for (const std::string& c : cells) all += c;
  return all;
}

// A field of field_input(console, options) at (field_row, field_column)
// whatever the options say, cyan on red, driven through the
// console's key script as the key loop does it.
struct OptionsField {
  explicit OptionsField(fieldentry::FieldOptions field_options, bool utf8 = true)
      : console(prepared(utf8)),
        editor(console, placed(field_options)),
        options(placed(field_options)) {
    console.writes.clear();
    console.moves.clear();
  }

  WriteRecorder console;
  fieldentry::FieldEditor editor;
  fieldentry::FieldOptions options;

  // Handles the keys waiting on the console; a refused key's beep sounds
  // before the next.
  void run() {
    while (!editor.done()) {
      const std::optional<fieldentry::KeyPress> key = console.poll_key();
      if (!key) break;
      editor.handle_key(*key);
      editor.sound_pending_beep();
    }
  }
  void type(std::string_view text) {
    console.type(text);
    run();
  }
  void paste(std::string_view raw, std::size_t piece_bytes = 64 * 1024) {
    console.paste(raw, piece_bytes);
    run();
  }
  void press(fieldentry::KeyPress key, int times = 1) {
    for (int i = 0; i < times; ++i) console.press(key);
    run();
  }
  const std::string& text() const { return editor.work_text(); }
  int beeps() const { return console.beeps(); }
  // The cursor's cell from the field's first, 0 on it.
  int cursor_cell() const { return console.cursor_column() - options.column; }
  std::vector<std::string> cell_list() const {
    return cells_of(console, options.row, options.column, options.width);
  }
  // The field's cells as one text (a wide character once).
  std::string cells() const { return joined(cell_list()); }
  const fieldentry::Cell& cell(int offset) const {
    return console.screen().cell(options.row, options.column + offset);
  }

 private:
  static fieldentry::FieldOptions placed(fieldentry::FieldOptions o) {
    o.row = field_row;
    o.column = field_column;
    return o;
  }
  static WriteRecorder prepared(bool utf8) {
    WriteRecorder c;
    c.set_text_is_utf8(utf8);
    c.set_colors(fieldentry::color::cyan, fieldentry::color::red);
    return c;
  }
};

}  // namespace test
