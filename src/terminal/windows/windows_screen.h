// The screen half of the Windows console: the screen model, the output
// kept and sent together, what the console is known to show (cursor,
// attribute, cursor shape), repainting, clearing and scrolling the window.
// It writes to the console's output handle and reads nothing of its input.
#pragma once

#include <fieldentry/screen_model.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "terminal/drawn_area.h"
#include "terminal/windows/windows_api.h"
#include "terminal/windows/windows_keys.h"

namespace fieldentry {

// SetConsoleCursorInfo's height for a cursor shape: the share of the
// cell's eight scan lines it covers, in percent ((last - first + 1) * 100
// / 8: 0-7 is 100, 7-7 is 12, 6-7 is 25), never below the console's
// smallest height, 1 (a shape whose last line is above its first).
inline constexpr int smallest_cursor_height = 1;
int cursor_height_percent(int first_line, int last_line);

// The console attribute for a PC colour pair and a text style: foreground |
// background << 4, color::terminal_default taken from `own` (the console's
// attribute when it opened); reverse swaps the two, underline is
// COMMON_LVB_UNDERSCORE.
unsigned short text_attribute(int foreground, int background, int style, unsigned short own);

// The window's place and size in its buffer.
ConsoleWindow window_of(const CONSOLE_SCREEN_BUFFER_INFO& info);

class WindowsScreen {
 public:
  // A screen as large as the window `info` gives, on the console `output`.
  WindowsScreen(HANDLE output, const CONSOLE_SCREEN_BUFFER_INFO& info);
  WindowsScreen(const WindowsScreen&) = delete;
  WindowsScreen& operator=(const WindowsScreen&) = delete;

  int rows() const { return model_.rows(); }
  int columns() const { return model_.columns(); }
  ScreenModel& model() { return model_; }
  const ScreenModel& model() const { return model_; }
  const ConsoleWindow& window() const { return window_; }

  // Starts at the buffer's cursor, clearing nothing (find_cursor), or on
  // fresh rows below it after scrolling the window's content up.
  void start_in_place(COORD cursor, int fresh_rows);
  void clear();
  // Writes what fits, as the model does; true when it is the lowest row
  // written so far.
  bool write_text(std::string_view text);
  void beep();
  // What was kept goes to the console, and the cursor where the model has it.
  void flush();
  // What was kept goes to the console.
  void flush_pending();
  // The whole screen again from the model, or only what was written when
  // the console started in place.
  void repaint();
  // What the console shows is not known any more (its modes were set
  // again): the cursor's shape is sent again now, the rest when next needed.
  void forget_shown();

  // The window's place or size, read again: none when neither changed;
  // the model follows a new size. Nothing is drawn.
  enum class WindowChange { none, moved, resized };
  WindowChange follow_window();

  // Where a handler leaves the cursor: column 1 of the row below what was
  // written, the window's last row at most.
  COORD handler_leave_cell() const;
  // At the close: the attribute `attributes`, and the cursor on column 1
  // of the row below the last one written (or below what was there
  // before), scrolling when that is past the buffer.
  void leave(WORD attributes);

 private:
  COORD buffer_cell(int row, int column) const {
    return {static_cast<SHORT>(window_.left + column - 1),
            static_cast<SHORT>(window_.top + row - 1)};
  }
  WORD attribute() const {
    return text_attribute(model_.foreground(), model_.background(), model_.text_style(), own_);
  }

  // Output, kept until the next text cannot follow it.
  void queue_text(int row, int column, WORD attribute, std::wstring_view text, int end_column,
                  bool plain);
  void keep_window();
  void show_attribute(WORD attribute);
  void show_cursor_at(int row, int column);
  void show_cursor_shape();
  void write_console(std::wstring_view text);
  void repaint_row(int row, int first, int last);
  void scroll_up(int lines);

  // The cursor as the console shows it.
  struct ShownCursor {
    DWORD height = 0;
    bool visible = false;
    friend bool operator==(const ShownCursor&, const ShownCursor&) = default;
  };

  HANDLE out_;
  ConsoleWindow window_;
  int buffer_columns_;
  ScreenModel model_;
  // The console's colours when it opened: the terminal default's.
  WORD own_;
  // Wine's console drops BEL; its Beep() rings the bell of the terminal
  // it runs in.
  bool bell_through_beep_;
  DrawnArea drawn_;

  // What the console shows now, as far as it is known, to change only what
  // differs.
  std::optional<std::pair<int, int>> shown_cursor_;
  std::optional<WORD> shown_attribute_;
  std::optional<ShownCursor> shown_shape_;
  // Text to write in one call: where it starts, its attribute, where the
  // cursor is after it, and whether every character in it is ASCII (then
  // the console's cursor is known to stop where the model's does).
  std::wstring pending_;
  int pending_row_ = 0;
  int pending_column_ = 0;
  int pending_end_column_ = 0;
  WORD pending_attribute_ = 0;
  bool pending_plain_ = true;
};

}  // namespace fieldentry
