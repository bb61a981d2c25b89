// The timed wait on the in-memory console: it answers at once, whatever the
// deadline, so that a program's own event loop runs in tests without a
// clock; and the interface's own timed wait for consoles that have none.
#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace fieldentry;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(MemoryConsoleWait, AnswersAtOnceWhetherKeysAreLeftAndNeverThrows) {
  MemoryConsole console;
  console.type("a");
  const auto far = steady_clock::now() + std::chrono::minutes(1);
  const auto start = steady_clock::now();
  EXPECT_TRUE(console.wait_for_key(far)) << "a key is there";
  ASSERT_EQ(console.poll_key(), ordinary('a'));
  EXPECT_FALSE(console.wait_for_key(far)) << "the script is used up: the deadline, as if come";
  EXPECT_FALSE(console.wait_for_key(milliseconds(60000)));
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(10)) << "it slept";
  EXPECT_THROW(console.wait_for_key(), KeyScriptExhausted) << "the wait without limit still does";
}

TEST(MemoryConsoleWait, HasNothingForAnEventLoopToWaitOn) {
  MemoryConsole console;
  console.type("\x1b");
  EXPECT_EQ(console.wait_handle(), no_wait_handle);
  EXPECT_EQ(console.next_deadline(), std::nullopt) << "an Esc in the script is complete";
}

// A console that knows no timed wait of its own keeps the deadline and
// never spins: the interface's wait sleeps until it.
TEST(ConsoleWait, WithoutATimedWaitOfItsOwnAConsoleSleepsUntilTheDeadline) {
  MemoryConsole console;
  const auto deadline = steady_clock::now() + milliseconds(40);
  EXPECT_TRUE(console.Console::wait_for_key(deadline)) << "poll_key may have something";
  EXPECT_GE(steady_clock::now(), deadline);
}

}  // namespace
