// The terminal console waited on from a program's own event loop, on a
// pseudo-terminal inside the test process: the timed wait, the descriptor
// (readable for keys and for the signals the console acts on, quiet once
// poll_key has taken them, closed with the console) and the deadline (the
// escape delay of a lone Esc, the pause that gives the terminal its own
// colours back).
#include <fcntl.h>
#include <fieldentry/terminal_console.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_pair.h"
#include "support/visible_bytes.h"

namespace {

using namespace fieldentry;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using test_support::PtyPair;
using test_support::visible;

bool readable(std::intptr_t handle, milliseconds timeout) {
  pollfd input{static_cast<int>(handle), POLLIN, 0};
  return ::poll(&input, 1, static_cast<int>(timeout.count())) > 0;
}

// The program's round of poll_key after a wake-up.
std::vector<KeyPress> take_keys(Console& console) {
  std::vector<KeyPress> keys;
  while (const std::optional<KeyPress> key = console.poll_key()) keys.push_back(*key);
  return keys;
}

class TerminalWait : public testing::Test {
 protected:
  void SetUp() override { ::setenv("TERM", "xterm-256color", 1); }
  std::unique_ptr<Console> open(int escape_delay_ms = -1) {
    TerminalOptions options;
    options.device = TerminalOptions::Device::descriptors;
    options.input_fd = pty.slave();
    options.output_fd = pty.slave();
    options.escape_delay_ms = escape_delay_ms;
    std::string error;
    auto console = open_terminal(1, 1, options, error);
    EXPECT_NE(console, nullptr) << error;
    return console;
  }

  PtyPair pty{25, 80};
};

TEST_F(TerminalWait, TheTimedWaitEndsAtItsDeadlineOrWithTheKey) {
  auto console = open();
  ASSERT_NE(console, nullptr);
  take_keys(*console);
  const auto start = steady_clock::now();
  EXPECT_FALSE(console->wait_for_key(start + milliseconds(60)));
  EXPECT_GE(steady_clock::now() - start, milliseconds(60)) << "it returned before the deadline";
  EXPECT_FALSE(console->wait_for_key(milliseconds(20)));

  std::thread user([&] {
    std::this_thread::sleep_for(milliseconds(20));
    pty.type("k");
  });
  const auto typed_from = steady_clock::now();
  const bool woken = console->wait_for_key(typed_from + std::chrono::seconds(20));
  user.join();
  EXPECT_TRUE(woken);
  EXPECT_LT(steady_clock::now() - typed_from, std::chrono::seconds(10)) << "it waited on";
  EXPECT_EQ(take_keys(*console), std::vector<KeyPress>{ordinary('k')});
}

TEST_F(TerminalWait, TheHandleIsReadableWhileKeysWaitAndQuietOnceTaken) {
  auto console = open();
  ASSERT_NE(console, nullptr);
  const std::intptr_t handle = console->wait_handle();
  ASSERT_GE(handle, 0);
  take_keys(*console);
  EXPECT_FALSE(readable(handle, milliseconds(0)));
  pty.type("ab");
  ASSERT_TRUE(readable(handle, milliseconds(5000)));
  EXPECT_EQ(take_keys(*console), (std::vector<KeyPress>{ordinary('a'), ordinary('b')}));
  EXPECT_FALSE(readable(handle, milliseconds(0)));
  console.reset();
  EXPECT_EQ(::fcntl(static_cast<int>(handle), F_GETFD), -1) << "left open after the close";
  EXPECT_EQ(errno, EBADF);
}

std::atomic<int> program_handler_calls{0};
void program_handler(int) { program_handler_calls.fetch_add(1); }

// A signal that comes while the program waits in its own loop (or just
// before it enters its poll, where the signal itself cannot end the wait)
// leaves the handle readable until poll_key has acted on it.
TEST_F(TerminalWait, SignalsTheConsoleActsOnMakeTheHandleReadable) {
  struct sigaction own {};
  own.sa_handler = program_handler;
  sigemptyset(&own.sa_mask);
  struct sigaction before {};
  ::sigaction(SIGINT, &own, &before);
  struct Case {
    const char* name;
    int signal_number;
    std::vector<KeyPress> keys;
    int handler_calls;
  };
  const Case cases[] = {
      {"a resize", SIGWINCH, {resize_event}, 0},
      {"the return of the program's own handler", SIGINT, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto console = open();
    ASSERT_NE(console, nullptr);
    const std::intptr_t handle = console->wait_handle();
    take_keys(*console);
    if (c.signal_number == SIGWINCH) pty.resize(30, 90);
    const int calls = program_handler_calls.load();
    std::raise(c.signal_number);
    EXPECT_TRUE(readable(handle, milliseconds(0)));
    EXPECT_EQ(take_keys(*console), c.keys);
    EXPECT_FALSE(readable(handle, milliseconds(0))) << "the wake-up is over";
    EXPECT_EQ(program_handler_calls.load(), calls + c.handler_calls);
  }
  ::sigaction(SIGINT, &before, nullptr);
}

// The loop waits on the handle until the console's deadline: the lone Esc
// is there then, and not before, without a byte more from the terminal.
TEST_F(TerminalWait, ALoneEscIsThereAtTheConsolesDeadline) {
  auto console = open(150);
  ASSERT_NE(console, nullptr);
  const std::intptr_t handle = console->wait_handle();
  take_keys(*console);
  pty.type("\x1b");
  ASSERT_TRUE(readable(handle, milliseconds(5000)));
  EXPECT_TRUE(take_keys(*console).empty()) << "the Esc may still start a sequence";
  const std::optional<steady_clock::time_point> deadline = console->next_deadline();
  ASSERT_TRUE(deadline.has_value());
  const auto left = *deadline - steady_clock::now();
  EXPECT_GT(left, milliseconds(50));
  EXPECT_LE(left, milliseconds(150));
  EXPECT_FALSE(readable(handle, std::chrono::ceil<milliseconds>(left)));
  EXPECT_EQ(take_keys(*console), std::vector<KeyPress>{ordinary(key::escape)});

  // The timed wait keeps the same deadline.
  pty.type("\x1b");
  const auto start = steady_clock::now();
  EXPECT_TRUE(console->wait_for_key(start + std::chrono::seconds(20)));
  std::vector<KeyPress> keys;
  while (keys.empty() && steady_clock::now() - start < std::chrono::seconds(10)) {
    keys = take_keys(*console);
    if (keys.empty()) console->wait_for_key(start + std::chrono::seconds(20));
  }
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(10)) << "woken only by the limit";
  EXPECT_EQ(keys, std::vector<KeyPress>{ordinary(key::escape)});
}

// A program that never calls wait_for_key still gets the terminal's own
// colours back once the user pauses: the pause is a deadline like the
// escape delay, and poll_key acts on it.
TEST_F(TerminalWait, APauseInTheProgramsOwnLoopPutsTheTerminalsColoursBack) {
  auto console = open();
  ASSERT_NE(console, nullptr);
  const std::intptr_t handle = console->wait_handle();
  console->set_colors(color::white, color::blue);
  console->move_cursor(3, 5);
  console->write_text("abc");
  take_keys(*console);
  const std::optional<steady_clock::time_point> deadline = console->next_deadline();
  ASSERT_TRUE(deadline.has_value());
  const auto left = *deadline - steady_clock::now();
  EXPECT_GT(left, milliseconds(500));
  EXPECT_LE(left, milliseconds(1000));
  const std::string reset = "\x1b(B\x1b[m\x1b[39;49m";
  const auto reset_after_text = [&] {
    const std::string output = pty.output();
    const std::size_t text = output.find("abc");
    return text != std::string::npos && output.find(reset, text) != std::string::npos;
  };
  ASSERT_TRUE(pty.wait_for_output("abc"));
  EXPECT_FALSE(readable(handle, std::chrono::ceil<milliseconds>(left)));
  EXPECT_FALSE(reset_after_text()) << "before the pause: " << visible(pty.output());
  take_keys(*console);
  EXPECT_TRUE(pty.wait_for_output("\x1b[?25h" + reset)) << visible(pty.output());
  EXPECT_TRUE(reset_after_text());
  EXPECT_EQ(console->next_deadline(), std::nullopt) << "the colours are the terminal's";
}

}  // namespace

// A program in its own loop learns of a hang-up as of a key: the handle
// wakes, the deadline is now, and poll_key reports it however often asked.
TEST(TerminalWaitHangUp, WakesTheLoopAndIsReportedAtOnce) {
  ::setenv("TERM", "xterm-256color", 1);
  PtyPair pty{25, 80};
  TerminalOptions options;
  options.device = TerminalOptions::Device::descriptors;
  options.input_fd = pty.slave();
  options.output_fd = pty.slave();
  std::string error;
  auto console = open_terminal(1, 1, options, error);
  ASSERT_NE(console, nullptr) << error;
  take_keys(*console);
  pty.hang_up();
  ASSERT_TRUE(readable(console->wait_handle(), milliseconds(5000))) << "the handle stayed quiet";
  EXPECT_EQ(console->poll_key(), hangup_event);
  const std::optional<steady_clock::time_point> deadline = console->next_deadline();
  ASSERT_TRUE(deadline.has_value());
  EXPECT_LE(*deadline, steady_clock::now());
  EXPECT_TRUE(console->wait_for_key(steady_clock::now() + std::chrono::seconds(20)));
  EXPECT_EQ(console->poll_key(), hangup_event);
}
