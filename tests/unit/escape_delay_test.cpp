/*
 * Sets ESCDELAY to one value after another and checks the delay in milliseconds that
 * escape_delay_from_environment reads from it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "terminal/unix/terminal_console.h"

namespace {

TEST(EscapeDelay, HonoursAValidEscdelayAndOtherwiseWaits25Ms) {
  struct Case {
    const char* value;  // nullptr: not set
    int delay_ms;
  };
  // The number must be the whole value, so 12ms gives the default 25, as do a negative number and
  // one too large to convert; 0 is valid.
  const Case cases[] = {
      {nullptr, 25}, {"", 25},         {"100", 100},
      {"0", 0},      {"10000", 10000}, {"-5", 25},
      {"abc", 25},   {"12ms", 25},     {"99999999999999999999", 25},
  };
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      ::unsetenv("ESCDELAY");
    } else {
      ::setenv("ESCDELAY", c.value, 1);
    }
    EXPECT_EQ(fieldentry::escape_delay_from_environment(), c.delay_ms)
        << (c.value == nullptr ? "(unset)" : c.value);
  }
  ::unsetenv("ESCDELAY");
}

}  // namespace
