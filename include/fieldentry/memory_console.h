// An in-memory console for tests: the screen model, a script of key presses
// (typed text, pastes, resizes and mouse clicks among them) and a count of
// beeps. Waiting for a key when the script is used up throws
// KeyScriptExhausted, so a field that would wait forever fails its test at
// once instead of hanging it. The timed wait never throws and never
// sleeps: it returns at once, true while the script has keys, false (the
// deadline come, as if at once) when it is used up, so that a program's
// own loop runs in its tests without a clock. It has no wait_handle and no
// next_deadline. It can always report clicks: report_clicks
// returns true and remembers what it was asked (reports_clicks), for a test
// to check that a program asked for clicks and switched them off again.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/screen_model.h>

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace fieldentry {

class KeyScriptExhausted : public std::runtime_error {
 public:
  KeyScriptExhausted() : std::runtime_error("waiting for a key, but the key script is used up") {}
};

class MemoryConsole : public Console {
 public:
  // 80 x 25 unless given; std::invalid_argument for a size without cells.
  MemoryConsole() = default;
  explicit MemoryConsole(std::initializer_list<KeyPress> keys) : keys_(keys) {}
  MemoryConsole(int rows, int columns, std::initializer_list<KeyPress> keys = {})
      : screen_(rows, columns), keys_(keys) {}

  int rows() const override { return screen_.rows(); }
  int columns() const override { return screen_.columns(); }
  void clear_screen() override { screen_.clear(); }
  void move_cursor(int row, int column) override { screen_.move_cursor(row, column); }
  void move_to_column(int column) override { screen_.move_to_column(column); }
  void set_cursor_visible(bool visible) override { screen_.set_cursor_visible(visible); }
  using Console::set_cursor_shape;
  void set_cursor_shape(int first_line, int last_line) override {
    screen_.set_cursor_shape(first_line, last_line);
  }
  void set_colors(int foreground, int background) override {
    screen_.set_colors(foreground, background);
  }
  void set_text_style(int style) override { screen_.set_text_style(style); }
  int text_style() const override { return screen_.text_style(); }
  void write_text(std::string_view text) override { screen_.write_text(text); }
  void end_line() override { screen_.end_line(); }
  int cursor_column() const override { return screen_.cursor().column; }
  int cursor_row() const override { return screen_.cursor().row; }
  int foreground() const override { return screen_.foreground(); }
  int background() const override { return screen_.background(); }
  bool text_is_utf8() const override { return utf8_; }
  PastedText take_paste() override;
  bool report_clicks(bool on) override {
    reports_clicks_ = on;
    return true;
  }
  MouseClick take_click() override { return std::exchange(last_click_, {}); }
  std::optional<KeyPress> poll_key() override;
  using Console::wait_for_key;
  void wait_for_key() override;
  bool wait_for_key(std::chrono::steady_clock::time_point deadline) override;
  void beep() override { ++beeps_; }
  bool copy_to_clipboard(std::string_view text) override {
    if (!has_clipboard_) return false;
    clipboard_.assign(text);
    ++copies_;
    return true;
  }

  void press(KeyPress key) { keys_.push_back(key); }
  // Keys for the text as a terminal's keyboard sends it: on a UTF-8 console
  // each character is one key with its code point, and a byte that is not
  // UTF-8 is an unknown key; otherwise each byte is a key. Control
  // characters are their keys (DEL is Backspace, as terminals send it).
  void type(std::string_view text);
  // A paste of `raw` in the key script, as a terminal with bracketed paste
  // brings it: paste events carrying paste_as_text(raw), in pieces of at
  // most `piece_bytes` bytes.
  void paste(std::string_view raw, std::size_t piece_bytes = 64 * 1024);
  // A console whose text is not UTF-8 (a terminal in the C locale).
  void set_text_is_utf8(bool utf8) { utf8_ = utf8; }
  // A change of size in the key script: when the script reaches it, the
  // screen takes the new size and poll_key returns resize_event.
  void resize(int rows, int columns);
  // A mouse click on that cell in the key script: poll_key returns
  // click_event there and take_click the cell, whether or not clicks were
  // asked for (see reports_clicks). std::invalid_argument for a row or
  // column below 1.
  void click(int row, int column);
  // What report_clicks was last asked: false until it is.
  bool reports_clicks() const { return reports_clicks_; }
  // The clipboard copy_to_clipboard fills: there unless switched off, its
  // text the last one copied, and how many copies there were.
  void set_has_clipboard(bool has) { has_clipboard_ = has; }
  const std::string& clipboard() const { return clipboard_; }
  int copies() const { return copies_; }
  int keys_left() const { return static_cast<int>(keys_.size()); }
  int beeps() const { return beeps_; }
  const ScreenModel& screen() const { return screen_; }
  const ScreenModel* screen_model() const override { return &screen_; }
  const CursorState& cursor() const { return screen_.cursor(); }

 private:
  ScreenModel screen_;
  std::deque<KeyPress> keys_;
  std::deque<std::pair<int, int>> sizes_;  // one for each resize_event in keys_
  std::deque<PastedText> pastes_;          // one for each paste_event in keys_
  PastedText last_paste_;                  // for take_paste
  std::deque<MouseClick> clicks_;          // one for each click_event in keys_
  MouseClick last_click_;                  // for take_click
  bool reports_clicks_ = false;
  bool utf8_ = true;
  int beeps_ = 0;
  bool has_clipboard_ = true;
  std::string clipboard_;
  int copies_ = 0;
};

}  // namespace fieldentry
