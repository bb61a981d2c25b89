// A field beside a clock: the screen and the keys, with no terminal and no
// waiting, so that main.cpp's event loop drives it and its test drives it
// on MemoryConsole.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/field_input.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// The time of day as the clock shows it.
struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;

  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

inline constexpr int clock_row = 2;
inline constexpr int field_row = 4;
inline constexpr int text_column = 9;
inline constexpr int field_width = 30;
// Rows and columns the screen needs.
inline constexpr int clock_field_rows = 6;
inline constexpr int clock_field_columns = text_column + field_width;

class ClockField {
 public:
  // Draws the labels, the clock at `time` and the empty field, the cursor
  // in it.
  ClockField(fieldentry::Console& console, TimeOfDay time);

  // Shows `time` on the clock's row when it is not what shows, the cursor
  // then back in the field.
  void show_time(TimeOfDay time);
  // A key press or event for the field; a refused key beeps here.
  void handle_key(fieldentry::KeyPress key);
  bool done() const { return editor_.done(); }
  // The text on Enter; nothing on Esc (or before the field has ended).
  std::optional<std::string> result() const;
  // The cursor hidden and the thin bar back, for the close.
  void finish() { editor_.finish(); }

 private:
  fieldentry::Console& console_;
  TimeOfDay shown_;
  fieldentry::FieldEditor editor_;
};

// HH:MM:SS.
std::string clock_text(TimeOfDay time);

// Where the time comes from: the time of day, and the moment it next
// changes.
struct Clock {
  std::function<TimeOfDay()> now;
  std::function<std::chrono::steady_clock::time_point()> next_tick;
};
// Waits until the console's wait_handle has input or the time given.
using Waiter = std::function<void(std::chrono::steady_clock::time_point)>;

// The program's event loop: shows the time, takes every key that has come,
// then waits until the clock's next tick or the console's next_deadline,
// whichever is first; until Enter (the text) or Esc (nothing).
std::optional<std::string> run_clock_field(fieldentry::Console& console, const Clock& clock,
                                           const Waiter& wait);
