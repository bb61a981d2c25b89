// The clock example on a pseudo-terminal: a field typed into while the
// clock beside it ticks, in the program's own poll() loop; Enter prints the
// text, and a lone Esc ends it within the escape delay, not at the next
// tick.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "e2e/pty_terminal.h"

namespace e2e {
namespace {

// Where examples/clock_field draws: the clock on row 2, the field on row 4,
// both from column 9.
constexpr int clock_row = 2;
constexpr int field_row = 4;
constexpr int text_column = 9;

struct ClockField {
  ClockField() : terminal(8, 50) {
    terminal.start({CLOCK_FIELD_PATH}, "xterm-256color", {"LANG=C.UTF-8", "LC_ALL="});
  }
  std::string clock() const { return terminal.text(clock_row, text_column, 8); }
  // Waits until the clock shows a time other than `shown`.
  bool ticks_past(const std::string& shown) {
    return terminal.wait_until([&] { return clock() != shown; }, std::chrono::seconds(5));
  }

  PtyTerminal terminal;
};

TEST(ClockField, TheClockTicksBesideTheFieldAndEnterPrintsTheText) {
  ClockField c;
  PtyTerminal& t = c.terminal;
  ASSERT_TRUE(t.wait_for_cursor(field_row, text_column)) << t.screen_text();
  const std::regex time_of_day("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]");
  const std::string first = c.clock();
  EXPECT_TRUE(std::regex_match(first, time_of_day)) << t.screen_text();
  t.send("hello");
  ASSERT_TRUE(t.wait_for_cursor(field_row, text_column + 5)) << t.screen_text();
  ASSERT_TRUE(c.ticks_past(first)) << "the clock stood still:\n" << t.screen_text();
  const std::string second = c.clock();
  EXPECT_TRUE(std::regex_match(second, time_of_day)) << t.screen_text();
  // The tick puts the cursor back where the typing goes on.
  ASSERT_TRUE(t.wait_for_cursor(field_row, text_column + 5)) << t.screen_text();
  t.send(" you");
  ASSERT_TRUE(c.ticks_past(second)) << t.screen_text();
  ASSERT_TRUE(t.wait_for_cursor(field_row, text_column + 9)) << t.screen_text();
  EXPECT_EQ(t.text(field_row, text_column, 10), "hello you ");
  t.send("\r");
  EXPECT_EQ(t.wait_exit(), 0) << t.screen_text();
  EXPECT_NE(t.screen_text().find("\nhello you"), std::string::npos)
      << "the text printed below the screen drawn:\n"
      << t.screen_text();
  EXPECT_EQ(t.bells(), 0);
}

// Sent just after a tick, the Esc ends the program before the next one: the
// loop waited for the console's own deadline, not only for the clock. A
// loop that ignores the deadline ends at the next tick every time; a
// machine too busy to send the Esc in time does so now and then, so one
// round in three that ends in time will do.
TEST(ClockField, ALoneEscEndsItBeforeTheNextTick) {
  std::string rounds;
  for (int round = 0; round < 3; ++round) {
    ClockField c;
    PtyTerminal& t = c.terminal;
    ASSERT_TRUE(t.wait_for_cursor(field_row, text_column)) << t.screen_text();
    ASSERT_TRUE(c.ticks_past(c.clock())) << t.screen_text();
    const std::string shown = c.clock();
    t.send("\x1b");
    ASSERT_EQ(t.wait_exit(), 1) << t.screen_text();
    if (c.clock() == shown) return;
    rounds += " " + shown + " to " + c.clock();
  }
  ADD_FAILURE() << "the Esc waited for the clock's next tick:" << rounds;
}

}  // namespace
}  // namespace e2e
