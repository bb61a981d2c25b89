// The clock and the field on the in-memory console, the event loop driven
// by a fake clock: each wait is a second gone by, and the next keys come
// with it.
#include "clock_field.h"

#include <fieldentry/memory_console.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

int failures = 0;

void expect(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    ++failures;
  }
}

std::string clock_cells(const fieldentry::MemoryConsole& c) {
  return c.screen().row_text(clock_row).substr(text_column - 1, 8);
}

// Seconds since midnight on a fake clock; each wait moves it on by one and
// types what the user types in that second.
struct FakeDay {
  int seconds = 0;
  std::deque<std::string> typed;
  // What each wait found: the clock on the screen, and where the cursor was.
  std::vector<std::string> clocks_seen = {};
  std::vector<int> cursor_columns = {};
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

  TimeOfDay now() const { return {seconds / 3600 % 24, seconds / 60 % 60, seconds % 60}; }
  Clock clock() {
    return {[this] { return now(); }, [this] { return start + std::chrono::seconds(seconds + 1); }};
  }
  Waiter waiter(fieldentry::MemoryConsole& c) {
    return [this, &c](std::chrono::steady_clock::time_point deadline) {
      expect(deadline == start + std::chrono::seconds(seconds + 1),
             "the loop waits for the next second, the console having no deadline");
      clocks_seen.push_back(clock_cells(c));
      cursor_columns.push_back(c.cursor().column);
      ++seconds;
      if (typed.empty()) {
        expect(false, "the loop waits on after the keys have run out");
        c.type("\x1b");
        return;
      }
      c.type(typed.front());
      typed.pop_front();
    };
  }
};

}  // namespace

int main() {
  {
    // The clock ticks between the keys; each tick leaves the cursor where
    // the typing goes on; Enter gives the text.
    fieldentry::MemoryConsole c;
    FakeDay day{.seconds = 23 * 3600 + 59 * 60 + 58, .typed = {"ab", "", "c", "\r"}};
    const std::optional<std::string> text = run_clock_field(c, day.clock(), day.waiter(c));
    expect(text == "abc", "Enter gives the text typed between the ticks");
    const std::vector<std::string> clocks{"23:59:58", "23:59:59", "00:00:00", "00:00:01"};
    expect(day.clocks_seen == clocks, "the clock shows each second, midnight too");
    const std::vector<int> columns{text_column, text_column + 2, text_column + 2, text_column + 3};
    expect(day.cursor_columns == columns, "after each tick the cursor is back after the text");
    expect(c.screen().row_text(field_row).substr(text_column - 1, 3) == "abc",
           "the field shows the text");
    expect(c.beeps() == 0, "nothing refused");
  }
  {
    // Esc ends it without a text; a key the field refuses beeps once.
    fieldentry::MemoryConsole c;
    FakeDay day{.seconds = 12 * 3600, .typed = {"x\t", "\x1b"}};
    const std::optional<std::string> text = run_clock_field(c, day.clock(), day.waiter(c));
    expect(!text, "Esc gives no text");
    expect(c.beeps() == 1, "Tab is refused with one beep");
    expect(clock_cells(c) == "12:00:02", "the clock shows the second Esc came in");
  }
  if (failures == 0) std::printf("clock_field_test: ok\n");
  return failures == 0 ? 0 : 1;
}
