// The Wine harness itself, on the benchmark's echo floor: a raw terminal,
// a prefix of the process's own, and nothing left running afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "e2e/wine_examp_session.h"

namespace e2e {
namespace {

TEST(WineSession, TypedBytesReachTheProgramAsKeysAndNothingElse) {
  WineSession s(test_prefix(), {windows_program("echo_floor")});
  ASSERT_TRUE(s.wait_idle()) << "the program never waited for a key";
  s.send("ab");
  // Left and Home carry no character: the floor writes nothing for them.
  // In a cooked terminal the line discipline would have echoed them.
  s.send(xterm::left(false) + xterm::home(false));
  s.send("c");
  ASSERT_TRUE(s.terminal.wait_for_text(1, 1, "> abc")) << s.terminal.screen_text();
  ASSERT_TRUE(s.wait_idle());
  EXPECT_EQ(s.terminal.row_text(1), "> abc" + std::string(75, ' '));
  EXPECT_EQ(s.terminal.cursor().column, 6);
  s.send(xterm::enter);
  EXPECT_EQ(s.wait_exit(), 0) << "the exit status comes through Wine unchanged";
}

TEST(WineSession, ThePrefixIsThisProcesssOwnAndHoldsTheProgram) {
  WinePrefix& prefix = test_prefix();
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(prefix.path()) / "system.reg"));
  EXPECT_NE(prefix.path(), WINE_TEMPLATE_DIR);
  WineSession s(prefix, {windows_program("echo_floor")});
  ASSERT_TRUE(s.wait_idle());
  const std::vector<pid_t> running = prefix.processes();
  EXPECT_NE(std::find(running.begin(), running.end(), s.terminal.pid()), running.end());
  EXPECT_GT(prefix.server(), 0);
  EXPECT_GT(s.prefix_cpu_ns(), s.program_cpu_ns()) << "wineserver and conhost count too";
  s.send(xterm::enter);
  ASSERT_EQ(s.wait_exit(), 0);
}

TEST(WineSession, EndingThePrefixEndsEveryProcessInIt) {
  WinePrefix& prefix = test_prefix();
  {
    WineSession s(prefix, {windows_program("echo_floor")});
    ASSERT_TRUE(s.wait_idle());
    // The session goes with the program still waiting for a key.
  }
  EXPECT_TRUE(prefix.processes().empty());
  EXPECT_EQ(prefix.server(), -1);
  // And the prefix serves the next session as before.
  WineSession again(prefix, {windows_program("echo_floor")});
  ASSERT_TRUE(again.wait_idle());
  again.send("x\r");
  EXPECT_EQ(again.wait_exit(), 0);
  EXPECT_EQ(again.terminal.text(1, 1, 3), "> x");
}

}  // namespace
}  // namespace e2e
