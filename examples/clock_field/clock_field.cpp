/*
 * Keeps a clock running on the screen while a note is typed into a field, all in one loop. Each
 * turn redraws the time if it has changed, hands over every waiting key, then sleeps until
 * something is due. The clock and the field editor write to the same console, so after each clock
 * write the editor has to resume.
 */
#include "clock_field.h"

#include <algorithm>
#include <cstdio>

namespace {

void write_at(fieldentry::Console& console, int row, int column, const std::string& text) {
  console.move_cursor(row, column);
  console.write_text(text);
}

// The labels and the clock first: the field, drawn last, leaves the cursor
// in itself.
fieldentry::FieldEditor draw_screen(fieldentry::Console& console, TimeOfDay time) {
  console.clear_screen();
  write_at(console, clock_row, 1, "Time");
  write_at(console, clock_row, text_column, clock_text(time));
  write_at(console, field_row, 1, "Note");
  write_at(console, clock_field_rows, 1, "Enter: done  Esc: cancel");
  return fieldentry::FieldEditor(console,
                                 {.row = field_row, .column = text_column, .width = field_width});
}

}  // namespace

std::string clock_text(TimeOfDay time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hours, time.minutes, time.seconds);
  return text;
}

// The screen is drawn while editor_ is being made, with the same time that shown_ holds, so a
// first show_time in the same second writes nothing.
ClockField::ClockField(fieldentry::Console& console, TimeOfDay time)
    : console_(console), shown_(time), editor_(draw_screen(console, time)) {}

void ClockField::show_time(TimeOfDay time) {
  if (time == shown_) return;
  shown_ = time;
  write_at(console_, clock_row, text_column, clock_text(time));
  // Writing the clock moved the cursor out of the field; the editor takes the console back here.
  editor_.resume();
}

void ClockField::handle_key(fieldentry::KeyPress key) {
  editor_.handle_key(key);
  editor_.sound_pending_beep();
}

// Nothing is returned while editing goes on or when a key other than Enter ended it. An empty note
// accepted with Enter is still a result, an empty string.
std::optional<std::string> ClockField::result() const {
  if (!done() || editor_.key_code() != fieldentry::key::enter) return std::nullopt;
  return editor_.work_text();
}

std::optional<std::string> run_clock_field(fieldentry::Console& console, const Clock& clock,
                                           const Waiter& wait) {
  ClockField app(console, clock.now());
  for (;;) {
    app.show_time(clock.now());
    // Every key that has come; the last call, with nothing to return, puts
    // everything written on the screen.
    while (!app.done()) {
      const std::optional<fieldentry::KeyPress> key = console.poll_key();
      if (!key) break;
      app.handle_key(*key);
    }
    if (app.done()) break;
    // Sleeps until the earlier of the two: with the next tick 800 ms away and a console deadline
    // in 50 ms, it wakes after 50 ms.
    std::chrono::steady_clock::time_point wake = clock.next_tick();
    if (const auto deadline = console.next_deadline()) wake = std::min(wake, *deadline);
    wait(wake);
  }
  app.finish();
  return app.result();
}
