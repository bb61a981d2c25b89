// The terminal console on a pseudo-terminal inside the test process when
// the terminal goes away: its window closed (the master end), or SIGHUP.
// It reports hangup_event, gives back what it can, and from then on polls
// and waits return at once and output is dropped; the process goes on.
#include <fieldentry/terminal_console.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "support/pty_console.h"
#include "support/pty_pair.h"
#include "support/visible_bytes.h"

namespace {

using namespace fieldentry;
using test_support::PtyPair;
using test_support::visible;

using test_support::on_pty;
using test_support::same_modes;

// SIGHUP as the test wants it, and as it was again afterwards.
class SighupDisposition {
 public:
  explicit SighupDisposition(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGHUP, &action, &saved_);
  }
  ~SighupDisposition() { ::sigaction(SIGHUP, &saved_, nullptr); }
  SighupDisposition(const SighupDisposition&) = delete;
  SighupDisposition& operator=(const SighupDisposition&) = delete;

 private:
  struct sigaction saved_ {};
};

void (*sighup_handler())(int) {
  struct sigaction current {};
  ::sigaction(SIGHUP, nullptr, &current);
  return current.sa_handler;
}

class TerminalHangUp : public testing::Test {
 protected:
  void SetUp() override { ::setenv("TERM", "xterm-256color", 1); }

  std::unique_ptr<Console> open_with_text(const PtyPair& pty) {
    std::string error;
    auto console = open_terminal(1, 1, on_pty(pty), error);
    EXPECT_NE(console, nullptr) << error;
    if (!console) return console;
    console->move_cursor(3, 5);
    console->write_text("abc");
    console->flush();
    EXPECT_TRUE(pty.wait_for_output("abc"));
    return console;
  }
};

// What every hung-up console does, whatever told it: each poll says so
// again, a wait returns at once, and nothing reaches the terminal, not even
// at the close (a marker written after it shows nothing came before it).
void expect_hung_up_for_good(std::unique_ptr<Console> console, const PtyPair* pty) {
  ASSERT_TRUE(console->hung_up());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(console->poll_key(), hangup_event);
    console->wait_for_key();
  }
  const std::size_t before = pty != nullptr ? pty->output().size() : 0;
  console->move_cursor(8, 1);
  console->write_text("dropped");
  console->flush();
  EXPECT_EQ(console->poll_key(), hangup_event);
  console.reset();
  if (pty == nullptr) return;
  const char marker[] = "<end>";
  ASSERT_EQ(::write(pty->slave(), marker, sizeof marker - 1), 5);
  ASSERT_TRUE(pty->wait_for_output(marker));
  EXPECT_EQ(visible(pty->output().substr(before)), "<end>");
}

// The window closed: whichever the console does next finds it so. The
// pty is not the test's controlling terminal, so no SIGHUP comes: the end
// of input, a failed write or the wait's hang-up tell it.
TEST_F(TerminalHangUp, AClosedTerminalIsReportedByWhicheverCallFindsItFirst) {
  struct Case {
    const char* name;
    void (*first)(Console&);
  };
  const Case cases[] = {
      {"a poll", [](Console& c) { EXPECT_EQ(c.poll_key(), hangup_event); }},
      {"a write",
       [](Console& c) {
         c.write_text("x");
         c.flush();
       }},
      {"a blocking wait", [](Console& c) { c.wait_for_key(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyPair pty(25, 80);
    auto console = open_with_text(pty);
    ASSERT_NE(console, nullptr);
    EXPECT_FALSE(console->hung_up());
    pty.hang_up();
    c.first(*console);
    expect_hung_up_for_good(std::move(console), nullptr);
  }
}

// kill -HUP while the terminal still answers, with SIGHUP's default action:
// the process is not ended; the terminal is given back whole (its modes
// once the console has looked: the handler may have had to end a blocked
// read first), and the program hears of it.
TEST_F(TerminalHangUp, ASighupWithoutAHandlerOfTheProgramsIsReportedNotActedOn) {
  const SighupDisposition default_action(SIG_DFL);
  PtyPair pty(25, 80);
  const termios at_start = pty.modes();
  auto console = open_with_text(pty);
  ASSERT_NE(console, nullptr);
  std::raise(SIGHUP);
  EXPECT_TRUE(pty.wait_for_output("\x1b[4;1H\x1b[?2004l"))
      << "the cursor below the text and bracketed paste off: " << visible(pty.output());
  EXPECT_EQ(console->poll_key(), hangup_event);
  EXPECT_TRUE(same_modes(pty.modes(), at_start));
  expect_hung_up_for_good(std::move(console), &pty);
  EXPECT_TRUE(same_modes(pty.modes(), at_start));
  // Closed, the console leaves SIGHUP ignored rather than at its default:
  // the shell's SIGHUP for the same hang-up, coming late, must not end a
  // program saving what was typed (this test goes on past it).
  EXPECT_EQ(sighup_handler(), SIG_IGN);
  std::raise(SIGHUP);
}

volatile std::sig_atomic_t handler_calls = 0;
void count_call(int) { handler_calls = handler_calls + 1; }

// The program's own handler runs, once, whether the terminal is there or
// not; a terminal still there is taken back and the console goes on, one
// gone is reported.
TEST_F(TerminalHangUp, TheProgramsSighupHandlerRunsThenAGoneTerminalIsReported) {
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "the window closed" : "the terminal still there");
    const SighupDisposition own(count_call);
    handler_calls = 0;
    PtyPair pty(25, 80);
    auto console = open_with_text(pty);
    ASSERT_NE(console, nullptr);
    if (closed) pty.hang_up();
    std::raise(SIGHUP);
    EXPECT_EQ(handler_calls, 1);
    if (closed) {
      EXPECT_EQ(console->poll_key(), hangup_event);
      expect_hung_up_for_good(std::move(console), nullptr);
    } else {
      EXPECT_EQ(console->poll_key(), std::nullopt);
      EXPECT_FALSE(console->hung_up());
      EXPECT_EQ(pty.modes().c_lflag & (ICANON | ECHO), 0U) << "taken back";
    }
    EXPECT_EQ(handler_calls, 1);
    console.reset();
    EXPECT_EQ(sighup_handler(), &count_call) << "the program's handler is put back";
  }
}

// A wait blocked in its read is woken by the hang-up, whether the signal
// lands on the console's thread or on another one. The signal comes once
// the wait has given the user's pause its second (the console's colours
// then go) and blocks in its read, which SA_RESTART would restart.
TEST_F(TerminalHangUp, ASighupEndsABlockedWaitFromAnyThread) {
  for (const bool other_thread : {false, true}) {
    SCOPED_TRACE(other_thread ? "on another thread" : "on the console's thread");
    const SighupDisposition default_action(SIG_DFL);
    PtyPair pty(25, 80);
    const termios at_start = pty.modes();
    std::string error;
    auto console = open_terminal(1, 1, on_pty(pty), error);
    ASSERT_NE(console, nullptr) << error;
    console->flush();
    ASSERT_TRUE(pty.wait_for_output("\x1b[?2004h"));
    sigset_t hup;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    sigset_t before;
    // Blocked here, SIGHUP can only land on the other thread.
    if (other_thread) pthread_sigmask(SIG_BLOCK, &hup, &before);
    const pthread_t console_thread = pthread_self();
    std::thread sender([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1300));
      if (other_thread) {
        pthread_sigmask(SIG_UNBLOCK, &hup, nullptr);
        std::raise(SIGHUP);
      } else {
        pthread_kill(console_thread, SIGHUP);
      }
    });
    while (!console->hung_up()) console->wait_for_key();
    sender.join();
    if (other_thread) pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_EQ(console->poll_key(), hangup_event);
    EXPECT_TRUE(same_modes(pty.modes(), at_start)) << "not left in the wake-up's modes";
    ASSERT_TRUE(pty.wait_for_output("\x1b[?2004l")) << visible(pty.output());
    expect_hung_up_for_good(std::move(console), &pty);
  }
}

}  // namespace
