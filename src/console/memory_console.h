// An in-memory console for tests: the screen model, a script of key presses
// and a count of beeps. Waiting for a key when the script is used up throws
// KeyScriptExhausted, so a field that would wait forever fails its test at
// once instead of hanging it.
#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>

#include "console/console.h"
#include "console/screen_model.h"

namespace console {

class KeyScriptExhausted : public std::runtime_error {
 public:
  KeyScriptExhausted() : std::runtime_error("waiting for a key, but the key script is used up") {}
};

class MemoryConsole : public Console {
 public:
  MemoryConsole() = default;
  explicit MemoryConsole(std::initializer_list<KeyPress> keys) : keys_(keys) {}

  void clear_screen() override { screen_.clear(); }
  void move_cursor(int row, int column) override { screen_.move_cursor(row, column); }
  void move_to_column(int column) override { screen_.move_to_column(column); }
  void set_cursor_visible(bool visible) override { screen_.set_cursor_visible(visible); }
  void set_cursor_shape(int first_line, int last_line) override {
    screen_.set_cursor_shape(first_line, last_line);
  }
  void set_colors(int foreground, int background) override {
    screen_.set_colors(foreground, background);
  }
  void write_text(std::string_view text) override { screen_.write_text(text); }
  void end_line() override { screen_.end_line(); }
  int cursor_column() const override { return screen_.cursor().column; }
  std::optional<KeyPress> poll_key() override;
  void wait_for_key() override;
  void beep() override { ++beeps_; }

  void press(KeyPress key) { keys_.push_back(key); }
  void type(std::string_view text);
  int keys_left() const { return static_cast<int>(keys_.size()); }
  int beeps() const { return beeps_; }
  const ScreenModel& screen() const { return screen_; }
  const CursorState& cursor() const { return screen_.cursor(); }

 private:
  ScreenModel screen_;
  std::deque<KeyPress> keys_;
  int beeps_ = 0;
};

}  // namespace console
