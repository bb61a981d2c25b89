// The terminal console on a pseudo-terminal inside the test process, opened
// by its descriptor: what open_terminal refuses, the program's signal
// dispositions, the wake-ups of a blocking wait, the handlers' bytes on a
// tall terminal, the escape delay option, bracketed paste, mouse clicks, and
// a console that starts where the terminal's cursor is, or on fresh rows
// below it.
#include "terminal/unix/terminal_io.h"

#include <fieldentry/terminal_console.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/pty_console.h"
#include "support/pty_pair.h"
#include "support/visible_bytes.h"
#include "terminal/unix/terminfo.h"

namespace {

using namespace fieldentry;
using test_support::PtyPair;
using test_support::visible;

using test_support::on_pty;
using test_support::same_modes;

bool in_console_modes(const PtyPair& pty) {
  const termios modes = pty.modes();
  return (modes.c_lflag & (ICANON | ECHO)) == 0 && modes.c_cc[VMIN] == 1;
}

class TerminalConsoleOnAPty : public testing::Test {
 protected:
  void SetUp() override { ::setenv("TERM", "xterm-256color", 1); }
};

TEST_F(TerminalConsoleOnAPty, RefusesWhatItCannotUseWithOneLineAndTouchesNothing) {
  PtyPair pty(25, 80);
  PtyPair other(25, 80);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  struct Case {
    const char* name;
    int input_fd;
    int output_fd;
    int escape_delay_ms;
    int min_rows;
    std::string error;
  };
  const int tty = pty.slave();
  const Case cases[] = {
      {"a pipe for input", pipe_fds[0], tty, -1, 1,
       "input_fd " + std::to_string(pipe_fds[0]) + " is not a terminal"},
      {"a device that is no terminal for output", tty, null_fd, -1, 1,
       "output_fd " + std::to_string(null_fd) + " is not a terminal"},
      {"no descriptor given", -1, -1, -1, 1, "input_fd -1 is not a terminal"},
      {"two terminals", tty, other.slave(), -1, 1, "input and output are not the same terminal"},
      {"an escape delay past ten seconds", tty, tty, 10001, 1,
       "an escape delay of 10001 ms is too long (at most 10000)"},
      {"fewer rows than asked", tty, tty, -1, 30,
       "the terminal is 80x25; at least 80x30 (columns x rows) is needed"},
  };
  const termios before = pty.modes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalOptions options = on_pty(pty);
    options.input_fd = c.input_fd;
    options.output_fd = c.output_fd;
    options.escape_delay_ms = c.escape_delay_ms;
    std::string error;
    EXPECT_EQ(open_terminal(c.min_rows, 80, options, error), nullptr);
    EXPECT_EQ(error, c.error);
  }
  EXPECT_TRUE(same_modes(pty.modes(), before));
  EXPECT_EQ(visible(pty.output()), "");
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  ::close(null_fd);
}

TEST_F(TerminalConsoleOnAPty, RefusesASecondConsoleWhileOneIsOpen) {
  PtyPair pty(25, 80);
  std::string error;
  auto first = open_terminal(1, 1, on_pty(pty), error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(open_terminal(1, 1, on_pty(pty), error), nullptr);
  EXPECT_EQ(error, "the terminal is already open");
  first.reset();
  EXPECT_NE(open_terminal(1, 1, on_pty(pty), error), nullptr) << "free again once closed";
}

// A process without a controlling terminal (a fresh session) cannot open
// /dev/tty: the reason says so.
TEST_F(TerminalConsoleOnAPty, WithoutAControllingTerminalSaysSo) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    ::setsid();
    TerminalOptions options;
    options.device = TerminalOptions::Device::controlling_terminal;
    std::string error;
    const bool opened = open_terminal(1, 1, options, error) != nullptr;
    const ssize_t written = ::write(report[1], error.data(), error.size());
    ::_exit(opened || written < 0 ? 1 : 0);
  }
  ::close(report[1]);
  std::string error;
  char buffer[256];
  for (ssize_t count; (count = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    error.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(error, "cannot open the controlling terminal /dev/tty: No such device or address");
}

// ---- the program's own dispositions ----

struct HandlerRecord {
  int calls = 0;
  int signal_number = 0;
  bool terminal_restored = false;
  bool own_mask_applied = false;  // SIGUSR1, from its sa_mask, blocked
  bool signal_blocked = false;
};
HandlerRecord record;
int record_fd = -1;

void note_call(int signal_number) {
  ++record.calls;
  record.signal_number = signal_number;
  termios modes{};
  record.terminal_restored = ::tcgetattr(record_fd, &modes) == 0 && (modes.c_lflag & ICANON) != 0;
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  record.own_mask_applied = sigismember(&mask, SIGUSR1) == 1;
  record.signal_blocked = sigismember(&mask, signal_number) == 1;
}

void plain_handler(int signal_number) { note_call(signal_number); }
void info_handler(int signal_number, siginfo_t* info, void*) {
  note_call(info->si_signo == signal_number ? signal_number : -1);
}

enum class Disposition { plain, with_info, ignored, default_action };

struct sigaction disposition(Disposition kind) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGUSR1);
  switch (kind) {
    case Disposition::plain:
      action.sa_handler = plain_handler;
      break;
    case Disposition::with_info:
      action.sa_sigaction = info_handler;
      action.sa_flags = SA_SIGINFO | SA_RESTART;
      break;
    case Disposition::ignored:
      action.sa_handler = SIG_IGN;
      break;
    case Disposition::default_action:
      action.sa_handler = SIG_DFL;
      break;
  }
  return action;
}

struct sigaction current_action(int signal_number) {
  struct sigaction action {};
  ::sigaction(signal_number, nullptr, &action);
  return action;
}

bool same_action(const struct sigaction& a, const struct sigaction& b) {
  return a.sa_handler == b.sa_handler && a.sa_flags == b.sa_flags &&
         sigismember(&a.sa_mask, SIGUSR1) == sigismember(&b.sa_mask, SIGUSR1);
}

// Sets a disposition for the test and puts the one before it back after.
class ProgramDisposition {
 public:
  ProgramDisposition(int signal_number, Disposition kind) : signal_number_(signal_number) {
    const struct sigaction action = disposition(kind);
    ::sigaction(signal_number, &action, &saved_);
    set_ = current_action(signal_number);
  }
  ~ProgramDisposition() { ::sigaction(signal_number_, &saved_, nullptr); }
  ProgramDisposition(const ProgramDisposition&) = delete;
  ProgramDisposition& operator=(const ProgramDisposition&) = delete;
  const struct sigaction& set() const { return set_; }

 private:
  int signal_number_;
  struct sigaction saved_ {};
  struct sigaction set_ {};
};

constexpr int console_signals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGTSTP, SIGWINCH, SIGSEGV};

TEST_F(TerminalConsoleOnAPty, TheProgramsDispositionsAreBackOnceItCloses) {
  PtyPair pty(25, 80);
  for (const Disposition kind : {Disposition::plain, Disposition::with_info, Disposition::ignored,
                                 Disposition::default_action}) {
    for (const int signal_number : console_signals) {
      SCOPED_TRACE(testing::Message()
                   << strsignal(signal_number) << ", disposition " << static_cast<int>(kind));
      const ProgramDisposition program(signal_number, kind);
      std::string error;
      auto console = open_terminal(1, 1, on_pty(pty), error);
      ASSERT_NE(console, nullptr) << error;
      // Ignored stays ignored, but for a crash and a resize.
      const bool left_alone =
          kind == Disposition::ignored && signal_number != SIGSEGV && signal_number != SIGWINCH;
      EXPECT_EQ(same_action(current_action(signal_number), program.set()), left_alone);
      console.reset();
      EXPECT_TRUE(same_action(current_action(signal_number), program.set()));
    }
  }
}

TEST_F(TerminalConsoleOnAPty, AHandlerTheProgramSetsWhileOpenIsKeptAtClose) {
  PtyPair pty(25, 80);
  const ProgramDisposition before(SIGTERM, Disposition::default_action);
  std::string error;
  auto console = open_terminal(1, 1, on_pty(pty), error);
  ASSERT_NE(console, nullptr) << error;
  const struct sigaction replacement = disposition(Disposition::plain);
  ::sigaction(SIGTERM, &replacement, nullptr);
  const struct sigaction set = current_action(SIGTERM);
  console.reset();
  EXPECT_TRUE(same_action(current_action(SIGTERM), set));
}

// The handler runs once the terminal is the program's again (its modes,
// the cursor below the text), with the mask it asked for; when it returns
// the console takes the terminal back and draws its screen again.
TEST_F(TerminalConsoleOnAPty, TheProgramsHandlerRunsWithTheTerminalGivenBack) {
  for (const Disposition kind : {Disposition::plain, Disposition::with_info}) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGTSTP}) {
      SCOPED_TRACE(testing::Message()
                   << strsignal(signal_number) << ", disposition " << static_cast<int>(kind));
      PtyPair pty(25, 80);
      record = {};
      record_fd = pty.slave();
      const ProgramDisposition program(signal_number, kind);
      std::string error;
      auto console = open_terminal(1, 1, on_pty(pty), error);
      ASSERT_NE(console, nullptr) << error;
      console->move_cursor(3, 5);
      console->write_text("abc");
      console->flush();
      ASSERT_TRUE(pty.wait_for_output("abc"));

      std::raise(signal_number);
      EXPECT_EQ(record.calls, 1);
      EXPECT_EQ(record.signal_number, signal_number);
      EXPECT_TRUE(record.terminal_restored);
      EXPECT_TRUE(record.own_mask_applied);
      EXPECT_TRUE(record.signal_blocked);
      EXPECT_EQ(pty.modes().c_lflag & (ICANON | ECHO), 0U) << "taken back once it returned";
      // After a hang-up not a byte goes to what may be no terminal any more.
      if (signal_number != SIGHUP) {
        EXPECT_TRUE(
            pty.wait_for_output("\x1b(B\x1b[m\x1b[39;49m\x1b[?12l\x1b[?25h\x1b[?1l\x1b>"
                                "\x1b[2 q\x1b[4;1H\x1b[?2004l"))
            << "given back with the cursor below the text and bracketed paste off: "
            << visible(pty.output());
      }

      const std::size_t before_repaint = pty.output().size();
      EXPECT_EQ(console->poll_key(), std::nullopt);
      EXPECT_TRUE(in_console_modes(pty));
      ASSERT_TRUE(pty.wait_for_output("\x1b[3;1H    abc"));
      EXPECT_NE(pty.output().find("\x1b[H\x1b[2J", before_repaint), std::string::npos);
      EXPECT_NE(pty.output().find("\x1b[?2004h", before_repaint), std::string::npos)
          << "bracketed paste on again";
    }
  }
}

TEST_F(TerminalConsoleOnAPty, AnIgnoredSignalDoesNothing) {
  PtyPair pty(25, 80);
  const ProgramDisposition program(SIGINT, Disposition::ignored);
  std::string error;
  auto console = open_terminal(1, 1, on_pty(pty), error);
  ASSERT_NE(console, nullptr) << error;
  console->flush();
  ASSERT_TRUE(pty.wait_for_output("\x1b[?1h"));
  const std::string before = pty.output();
  std::raise(SIGINT);
  EXPECT_EQ(console->poll_key(), std::nullopt);
  EXPECT_TRUE(in_console_modes(pty));
  EXPECT_EQ(visible(pty.output()), visible(before));
}

// Between keys the console's colours stay in effect (a typed character
// costs one byte); once the user pauses, the terminal's own come back, so
// that cells the terminal blanks by itself (a resize, another program's
// line) are not painted in them. The next write sends the colours again.
TEST_F(TerminalConsoleOnAPty, AfterAPauseTheTerminalsOwnColoursAreInEffect) {
  PtyPair pty(25, 80);
  std::string error;
  auto console = open_terminal(1, 1, on_pty(pty), error);
  ASSERT_NE(console, nullptr) << error;
  console->set_colors(color::white, color::blue);
  console->move_cursor(3, 5);
  console->write_text("abc");
  const std::string reset = "\x1b(B\x1b[m\x1b[39;49m";
  std::thread user([&] {
    EXPECT_TRUE(pty.wait_for_output("\x1b[?25h" + reset)) << visible(pty.output());
    pty.type("x");
  });
  console->wait_for_key();
  user.join();
  EXPECT_EQ(console->poll_key(), ordinary('x'));
  console->write_text("d");
  console->flush();
  EXPECT_TRUE(pty.wait_for_output(reset + "\x1b[97m\x1b[44md")) << visible(pty.output());
}

// A terminal that reads none of its output (stopped with Ctrl-S, a frozen
// emulator) cannot keep SIGTERM from ending the program: the handler's
// writes never block, however full the terminal is.
TEST_F(TerminalConsoleOnAPty, SigtermEndsItWhileTheTerminalReadsNothing) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    TerminalOptions options;
    options.device = TerminalOptions::Device::descriptors;
    options.input_fd = slave;
    options.output_fd = slave;
    std::string error;
    auto console = open_terminal(1, 1, options, error);
    if (!console) ::_exit(2);
    // Until a write blocks: nobody reads the other end.
    for (;;) {
      console->clear_screen();
      console->write_text(std::string(80, 'x'));
      console->flush();
    }
  }
  ASSERT_GT(child, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(child, SIGTERM);
  int status = 0;
  bool ended = false;
  for (int wait = 0; wait < 500 && !ended; ++wait) {
    ended = ::waitpid(child, &status, WNOHANG) == child;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  EXPECT_TRUE(ended) << "still blocked 5 s after SIGTERM";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  ::close(master);
  ::close(slave);
}

// ---- sizes, and what the handlers write on a tall terminal ----

TEST_F(TerminalConsoleOnAPty, AResizeIsReportedOnceAndTheHandlersFollowIt) {
  PtyPair pty(30, 80);
  record = {};
  record_fd = pty.slave();
  const ProgramDisposition program(SIGTERM, Disposition::plain);
  std::string error;
  auto console = open_terminal(1, 1, on_pty(pty), error);
  ASSERT_NE(console, nullptr) << error;
  EXPECT_EQ(console->rows(), 30);

  pty.resize(600, 100);
  std::raise(SIGWINCH);
  EXPECT_EQ(console->poll_key(), resize_event);
  EXPECT_EQ(console->rows(), 600);
  EXPECT_EQ(console->columns(), 100);
  EXPECT_EQ(console->poll_key(), std::nullopt) << "reported once";
  std::raise(SIGWINCH);
  EXPECT_EQ(console->poll_key(), std::nullopt) << "the same size again is no resize";

  console->move_cursor(590, 95);
  console->write_text("row 590");
  console->flush();
  std::raise(SIGTERM);
  EXPECT_EQ(record.calls, 1);
  // Cut at column 100; then the handler's bytes leave the cursor below it.
  EXPECT_TRUE(
      pty.wait_for_output("row 59\x1b(B\x1b[m\x1b[39;49m\x1b[?12l\x1b[?25h\x1b[?1l\x1b>"
                          "\x1b[2 q\x1b[591;1H"))
      << visible(pty.output().substr(pty.output().rfind("row 59")));
}

// ESCDELAY says 0 ms; the option's 10 s wins, so ESC and what follows it
// make one key however late the rest comes.
TEST_F(TerminalConsoleOnAPty, TheEscapeDelayOptionOverridesTheEnvironment) {
  struct Case {
    int option;
    std::optional<KeyPress> after_esc;
  };
  const Case cases[] = {{10000, std::nullopt}, {-1, ordinary(key::escape)}};
  ::setenv("ESCDELAY", "0", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    PtyPair pty(25, 80);
    TerminalOptions options = on_pty(pty);
    options.escape_delay_ms = c.option;
    std::string error;
    auto console = open_terminal(1, 1, options, error);
    ASSERT_NE(console, nullptr) << error;
    pty.type("\x1b");
    console->wait_for_key();
    EXPECT_EQ(console->poll_key(), c.after_esc);
    if (c.after_esc) continue;
    pty.type("[A");
    std::optional<KeyPress> key;
    while (!(key = console->poll_key())) console->wait_for_key();
    EXPECT_EQ(key, extended(scan::up));
  }
  ::unsetenv("ESCDELAY");
}

// ---- wake-ups: a signal is acted on whenever it comes ----

// Types a byte after ten seconds unless cancelled first, so that a wait
// that would never end fails its test instead of hanging it.
class Watchdog {
 public:
  explicit Watchdog(const PtyPair& pty)
      : thread_([this, &pty] {
          sigset_t all;
          sigfillset(&all);
          pthread_sigmask(SIG_BLOCK, &all, nullptr);
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_.wait_for(lock, std::chrono::seconds(10), [this] { return cancelled_; })) {
            pty.type("!");
          }
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      cancelled_ = true;
    }
    done_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool cancelled_ = false;
  std::thread thread_;
};

struct StartedIo {
  explicit StartedIo(const PtyPair& pty) {
    std::string error;
    io = TerminalIo::open(on_pty(pty), error);
    if (io) io->start(false, false, RestoreBytes{});
  }
  std::unique_ptr<TerminalIo> io;
};

// The signal lands after the console last looked and before it reads: the
// read must not sleep through it.
TEST_F(TerminalConsoleOnAPty, ASignalJustBeforeTheBlockingReadEndsIt) {
  PtyPair pty(25, 80);
  StartedIo started(pty);
  ASSERT_NE(started.io, nullptr);
  std::raise(SIGWINCH);
  char bytes[16];
  std::size_t count = 0;
  {
    const Watchdog watchdog(pty);
    count = started.io->read(bytes, sizeof bytes);
  }
  EXPECT_EQ(count, 0U) << "woken by the signal, not by the watchdog's key";
  EXPECT_TRUE(started.io->take_signal_events().resized);
  EXPECT_TRUE(in_console_modes(pty)) << "the wake-up is over";
  pty.type("k");
  ASSERT_EQ(started.io->read(bytes, sizeof bytes), 1U);
  EXPECT_EQ(bytes[0], 'k');
}

// A signal that lands on another thread reaches the console's thread,
// whether it is reading or waiting with a time limit.
TEST_F(TerminalConsoleOnAPty, ASignalOnAnotherThreadEndsTheWait) {
  for (const bool with_limit : {false, true}) {
    SCOPED_TRACE(with_limit ? "waiting with a limit" : "reading");
    PtyPair pty(25, 80);
    StartedIo started(pty);
    ASSERT_NE(started.io, nullptr);
    std::thread other([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      pthread_kill(pthread_self(), SIGWINCH);
    });
    bool input = false;
    {
      const Watchdog watchdog(pty);
      char bytes[16];
      input =
          with_limit ? started.io->wait_readable(60000) : started.io->read(bytes, sizeof bytes) > 0;
    }
    other.join();
    EXPECT_FALSE(input) << "woken by the signal, not by the watchdog's key";
    EXPECT_TRUE(started.io->take_signal_events().resized);
  }
}

// ---- bracketed paste ----

// Which terminals get it, from what their entries say.
TEST(BracketedPasteFor, TheEntryDecidesOrElseTheTerminalsName) {
  const std::string on = "\x1b[?2004h";
  const std::string off = "\x1b[?2004l";
  const std::string start = "\x1b[200~";
  const std::string end = "\x1b[201~";
  struct Case {
    const char* term;
    std::string be, bd, ps, pe;
    BracketedPaste expected;
  };
  const BracketedPaste xterm_paste{on, off, start, end};
  const Case cases[] = {
      {"xterm-256color", on, off, start, end, xterm_paste},
      {"anything",
       "\x1b[?9h",
       "\x1b[?9l",
       "\x1b[9~",
       "\x1b[8~",
       {"\x1b[?9h", "\x1b[?9l", "\x1b[9~", "\x1b[8~"}},
      {"anything", on, off, "", "", xterm_paste},  // markers by default
      {"anything", on, "", "", "", {}},            // no way to switch it off
      // Entries that do not say so, of terminals that have it.
      {"xterm", "", "", "", "", xterm_paste},
      {"rxvt-unicode-256color", "", "", "", "", xterm_paste},
      {"vte-256color", "", "", "", "", xterm_paste},
      {"st", "", "", "", "", xterm_paste},
      // And of terminals that do not.
      {"screen-256color", "", "", "", "", {}},
      {"linux", "", "", "", "", {}},
      {"vt100", "", "", "", "", {}},
      {"stterm-is-not-st", "", "", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const BracketedPaste paste = bracketed_paste_for(c.term, c.be, c.bd, c.ps, c.pe);
    EXPECT_EQ(visible(paste.on), visible(c.expected.on));
    EXPECT_EQ(visible(paste.off), visible(c.expected.off));
    EXPECT_EQ(visible(paste.start), visible(c.expected.start));
    EXPECT_EQ(visible(paste.end), visible(c.expected.end));
    EXPECT_EQ(paste.available(), !c.expected.on.empty());
  }
}

// Which terminals get cursor shapes, and what gives the user theirs back.
TEST(CursorStylesFor, TheEntrysSsOrDecscusrForTerminalsKnownToTakeIt) {
  const std::string ss = "\x1b[%p1%d q";
  const std::string decscusr = ss;
  const std::string configured = "\x1b[0 q";
  const std::string steady_block = "\x1b[2 q";
  struct Case {
    const char* term;
    std::string ss, se;
    CursorStyles expected;
  };
  const Case cases[] = {
      // Entries with Ss and Se: Se, unless 0 is the user's own shape there.
      {"xterm-256color", ss, steady_block, {ss, steady_block}},
      {"st-256color", ss, steady_block, {ss, steady_block}},
      {"tmux-256color", ss, steady_block, {ss, configured}},
      {"vte-256color", ss, "\x1b[1 q", {ss, configured}},
      // Entries without them, of terminals that take DECSCUSR.
      {"xterm-kitty", "", "", {decscusr, configured}},
      {"foot", "", "", {decscusr, configured}},
      {"konsole-256color", "", "", {decscusr, configured}},
      {"screen-256color", "", "", {decscusr, configured}},
      {"rxvt-unicode-256color", "", "", {decscusr, steady_block}},
      {"mlterm", "", "", {decscusr, steady_block}},
      {"st", "", "", {decscusr, steady_block}},
      // Terminals known to take neither, or their own (the Linux console's).
      {"linux", "", "", {}},
      {"vt100", "", "", {}},
      {"stterm-is-not-st", "", "", {}},
      {"anything", ss, "\x1b[3 q", {ss, "\x1b[3 q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const CursorStyles styles = cursor_styles_for(c.term, c.ss, c.se);
    EXPECT_EQ(visible(styles.set), visible(c.expected.set));
    EXPECT_EQ(visible(styles.reset), visible(c.expected.reset));
  }
}

// How a console drawn in place finds its lines after a resize, by the
// terminal's name.
TEST(ResizeMovesFor, EachTerminalsOwnWay) {
  const std::pair<const char*, ResizeMoves> cases[] = {
      {"xterm-256color", ResizeMoves::with_cursor},
      {"st-256color", ResizeMoves::with_cursor},
      {"alacritty", ResizeMoves::with_cursor},
      {"vt100", ResizeMoves::with_cursor},
      {"xterm-kitty", ResizeMoves::keeping_lowest_text},
      {"rxvt-unicode-256color", ResizeMoves::nothing},
      {"mlterm", ResizeMoves::nothing},
  };
  for (const auto& [term, moves] : cases) EXPECT_EQ(resize_moves_for(term), moves) << term;
}

TEST_F(TerminalConsoleOnAPty, BracketedPasteIsOnWhileOpenAndItsPastesAreText) {
  PtyPair pty(25, 80);
  std::string error;
  auto console = open_terminal(1, 1, on_pty(pty), error);
  ASSERT_NE(console, nullptr) << error;
  EXPECT_TRUE(pty.wait_for_output("\x1b[?2004h"));
  pty.type("a\x1b[200~x\ry\x1b[201~");
  std::vector<KeyPress> keys;
  while (keys.size() < 2) {
    if (const std::optional<KeyPress> key = console->poll_key()) {
      keys.push_back(*key);
    } else {
      console->wait_for_key();
    }
  }
  EXPECT_EQ(keys, (std::vector<KeyPress>{ordinary('a'), paste_event}));
  const PastedText text = console->take_paste();
  EXPECT_EQ(text.text, "x y");
  EXPECT_TRUE(text.starts_paste);
  console.reset();
  ASSERT_TRUE(pty.wait_for_output("\x1b[?2004l")) << "off at the close";
  const std::string output = pty.output();
  EXPECT_GT(output.rfind("\x1b[?2004l"), output.rfind("\x1b[?2004h")) << visible(output);
}

// ---- the cursor position ----

TEST(FindCursorReport, AmongTypedBytesInTheFormatTerminfoGives) {
  struct Case {
    const char* name;
    std::string format;
    std::string bytes;
    std::optional<CursorReport> report;
  };
  const std::string xterm = "\x1b[%i%d;%dR";
  const Case cases[] = {
      {"alone", xterm, "\x1b[12;40R", CursorReport{0, 8, 12, 40}},
      {"after keys", xterm, "ab\x1b[A\x1b[3;1Rc", CursorReport{5, 6, 3, 1}},
      {"after a cut-off sequence", xterm, "\x1b[1\x1b[7;9R", CursorReport{3, 6, 7, 9}},
      {"counted from 0 without %i", "\x1b[%d;%dR", "\x1b[0;4R", CursorReport{0, 6, 1, 5}},
      {"another shape", "\x1b%i%d,%d.",
       "\x1b"
       "5,6.",
       CursorReport{0, 5, 5, 6}},
      {"an unknown format reads as xterm's", "\x1b[%p1%dR", "\x1b[2;3R", CursorReport{0, 6, 2, 3}},
      {"no format reads as xterm's", "", "\x1b[2;3R", CursorReport{0, 6, 2, 3}},
      {"not yet whole", xterm, "\x1b[12;4", std::nullopt},
      {"no numbers", xterm, "\x1b[;R", std::nullopt},
      {"a key that looks like one but is not", xterm, "\x1b[1;5C", std::nullopt},
      {"nothing", xterm, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<CursorReport> report = find_cursor_report(c.format, c.bytes);
    ASSERT_EQ(report.has_value(), c.report.has_value());
    if (!report) continue;
    EXPECT_EQ(report->at, c.report->at);
    EXPECT_EQ(report->length, c.report->length);
    EXPECT_EQ(report->row, c.report->row);
    EXPECT_EQ(report->column, c.report->column);
  }
}

// Plays the terminal: once the console has asked where the cursor is, the
// answer is typed, in pieces, perhaps with keys around it.
class Answerer {
 public:
  Answerer(const PtyPair& pty, std::vector<std::string> pieces)
      : thread_([&pty, pieces = std::move(pieces)] {
          sigset_t all;
          sigfillset(&all);
          pthread_sigmask(SIG_BLOCK, &all, nullptr);
          if (!pty.wait_for_output("\x1b[6n")) return;
          for (const std::string& piece : pieces) {
            pty.type(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  ~Answerer() { thread_.join(); }
  Answerer(const Answerer&) = delete;
  Answerer& operator=(const Answerer&) = delete;

 private:
  std::thread thread_;
};

TEST_F(TerminalConsoleOnAPty, FindCursorStartsWhereTheTerminalSays) {
  struct Case {
    const char* name;
    std::vector<std::string> answer;
    int row;
    int column;
    std::vector<KeyPress> keys;
  };
  const Case cases[] = {
      {"the answer alone", {"\x1b[7;3R"}, 7, 3, {}},
      {"keys typed around it",
       {"ab\x1b[12;40Rc"},
       12,
       40,
       {ordinary('a'), ordinary('b'), ordinary('c')}},
      {"a key sequence before it", {"\x1b[A\x1b[5;2R"}, 5, 2, {extended(scan::up)}},
      {"in two reads", {"\x1b[9;", "2Rz"}, 9, 2, {ordinary('z')}},
      {"past the screen", {"\x1b[99;200R"}, 25, 80, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyPair pty(25, 80);
    TerminalOptions options = on_pty(pty);
    options.find_cursor = true;
    std::string error;
    std::unique_ptr<Console> console;
    {
      const Answerer answerer(pty, c.answer);
      console = open_terminal(1, 1, options, error);
    }
    ASSERT_NE(console, nullptr) << error;
    EXPECT_EQ(console->cursor_row(), c.row);
    EXPECT_EQ(console->cursor_column(), c.column);
    std::vector<KeyPress> keys;
    while (const std::optional<KeyPress> key = console->poll_key()) keys.push_back(*key);
    EXPECT_EQ(keys, c.keys);
    console->write_text("X");
    console->flush();
    const std::string where =
        "\x1b[" + std::to_string(c.row) + ";" + std::to_string(c.column) + "H";
    ASSERT_TRUE(pty.wait_for_output("X"));
    // Placed once, then written there with no move of its own.
    const std::string output = pty.output();
    const std::size_t placed = output.find(where);
    ASSERT_NE(placed, std::string::npos) << visible(output);
    EXPECT_EQ(output.find('H', placed + where.size()), std::string::npos) << visible(output);
    EXPECT_EQ(output.find("\x1b[2J"), std::string::npos) << "nothing cleared";
  }
}

// Without an answer: the reason, the terminal's modes as they were, and
// nothing written but the questions (the cursor's, and the keyboard
// protocol's with the device attributes' around it).
TEST_F(TerminalConsoleOnAPty, FindCursorWithoutAnAnswerFailsAndChangesNothing) {
  PtyPair pty(25, 80);
  const termios before = pty.modes();
  TerminalOptions options = on_pty(pty);
  options.find_cursor = true;
  std::string error;
  EXPECT_EQ(open_terminal(1, 1, options, error), nullptr);
  EXPECT_EQ(error, "the terminal did not report its cursor position");
  EXPECT_TRUE(same_modes(pty.modes(), before));
  ASSERT_TRUE(pty.wait_for_output("\x1b[6n"));
  EXPECT_EQ(visible(pty.output()), "<ESC>[?u<ESC>[6n<ESC>[c");
  EXPECT_NE(open_terminal(1, 1, on_pty(pty), error), nullptr) << "free to open again";
}

// Without an answer, and asked to go on: a fresh line at the bottom, made by
// line feeds on the last row (fresh_rows of them when more are asked for),
// so that whatever the terminal showed stays above; keys typed meanwhile
// are kept, and the answer, when it comes late, is no key.
TEST_F(TerminalConsoleOnAPty, FindCursorWithoutAnAnswerStartsOnAFreshBottomLine) {
  struct Case {
    int fresh_rows;
    int line_feeds;
    int row;
    std::string left_at;  // the motion at the close, below the row written
  };
  const Case cases[] = {
      {0, 1, 25, "\r\n"},
      {1, 1, 25, "\r\n"},
      {5, 5, 21, "\x1b[22;1H"},
      // Everything scrolled away: the console's own row 1, where it is.
      {100, 25, 1, "\x1b[2;1H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fresh_rows);
    PtyPair pty(25, 80);
    TerminalOptions options = on_pty(pty);
    options.find_cursor = true;
    options.fresh_rows = c.fresh_rows;
    options.without_cursor_report = TerminalOptions::WithoutCursorReport::bottom_line;
    std::string error;
    std::unique_ptr<Console> console;
    {
      // Keys, but never the answer.
      const Answerer typist(pty, {"ab"});
      console = open_terminal(1, 1, options, error);
    }
    ASSERT_NE(console, nullptr) << error;
    EXPECT_EQ(console->cursor_row(), c.row);
    EXPECT_EQ(console->cursor_column(), 1);
    EXPECT_EQ(console->rows(), 25);
    console->flush();
    ASSERT_TRUE(pty.wait_for_output("\x1b[?2004h"));
    // The fresh line may come in a later write than the modes: wait for it
    // too (the checks below say what is missing when it never comes).
    const std::string fresh_line =
        "\x1b[25;1H" + std::string(static_cast<std::size_t>(c.line_feeds), '\n');
    static_cast<void>(pty.wait_for_output(fresh_line));
    const std::string opened = pty.output();
    EXPECT_NE(opened.find("\x1b[6n"), std::string::npos) << visible(opened);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), c.line_feeds) << visible(opened);
    EXPECT_NE(opened.find(fresh_line), std::string::npos)
        << "from the last row: " << visible(opened);
    EXPECT_EQ(opened.find("\x1b[2J"), std::string::npos) << "nothing cleared";

    pty.type("\x1b[7;3Rc");
    std::vector<KeyPress> keys;
    for (int polls = 0; polls < 1000 && keys.size() < 3; ++polls) {
      if (const std::optional<KeyPress> key = console->poll_key()) {
        keys.push_back(*key);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    EXPECT_EQ(keys, (std::vector<KeyPress>{ordinary('a'), ordinary('b'), ordinary('c')}));
    console->write_text("X");
    console->flush();
    ASSERT_TRUE(pty.wait_for_output("X"));
    console.reset();
    EXPECT_TRUE(pty.wait_for_output(c.left_at + "\x1b[J\x1b[?2004l")) << visible(pty.output());
  }
}

// Asked for again (after a resize) while the answer to the first question
// is still to come, the console takes the second answer, not the first.
TEST_F(TerminalConsoleOnAPty, ALateAnswerIsNotTakenForTheNextOne) {
  PtyPair pty(25, 80);
  TerminalOptions options = on_pty(pty);
  options.find_cursor = true;
  options.without_cursor_report = TerminalOptions::WithoutCursorReport::bottom_line;
  std::string error;
  const std::unique_ptr<Console> console = open_terminal(1, 1, options, error);
  ASSERT_NE(console, nullptr) << error;
  console->write_text("Name");
  console->flush();
  ASSERT_TRUE(pty.wait_for_output("Name"));
  const std::size_t before = pty.output().size();
  // The late answer says row 3; the answer to the new question says the
  // line has moved up a row, as xterm's lines do when they reflow.
  std::thread terminal([&] {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    const auto asked = [&] { return pty.output().find("\x1b[6n", before) != std::string::npos; };
    for (int wait = 0; wait < 2000 && !asked(); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pty.type("\x1b[3;1R\x1b[24;5R");
  });
  pty.resize(25, 60);
  std::raise(SIGWINCH);
  EXPECT_EQ(console->poll_key(), resize_event);
  terminal.join();
  // Drawn again on the row of the second answer, one above where it was.
  EXPECT_TRUE(pty.wait_for_output("\x1b[24;1H")) << visible(pty.output().substr(before));
  EXPECT_EQ(pty.output().find("\x1b[3;1H", before), std::string::npos)
      << visible(pty.output().substr(before));
  EXPECT_EQ(console->poll_key(), std::nullopt) << "neither answer is a key";
}

// The console's cursor starts on a row with text before it: whatever it
// writes on that row, the handlers and the close leave the cursor below.
TEST_F(TerminalConsoleOnAPty, FoundCursorRowIsKeptWhenTheConsoleLeaves) {
  struct Case {
    const char* name;
    std::string answer;
    std::string left_at;
  };
  const Case cases[] = {
      {"text before the cursor", "\x1b[6;9R", "\x1b[7;1H"},
      {"the cursor at the start of its row", "\x1b[6;1R", "\x1b[6;1H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyPair pty(25, 80);
    TerminalOptions options = on_pty(pty);
    options.find_cursor = true;
    std::string error;
    std::unique_ptr<Console> console;
    {
      const Answerer answerer(pty, {c.answer});
      console = open_terminal(1, 1, options, error);
    }
    ASSERT_NE(console, nullptr) << error;
    console.reset();
    // Below the console's rows the screen is blanked in the user's colours.
    EXPECT_TRUE(pty.wait_for_output(c.left_at + "\x1b[J\x1b[?2004l")) << visible(pty.output());
  }
}

// After a resize a console drawn in place finds its lines where the
// terminal moved them: as far as its cursor went (asked for), up until the
// lowest text shows (kitty), or nowhere (rxvt-unicode); it blanks from
// there to the end of the screen and draws them again, its rows now
// ending with the terminal's last.
TEST_F(TerminalConsoleOnAPty, AResizeFindsTheLinesDrawnInPlaceWhereTheTerminalMovedThem) {
  struct Case {
    const char* term;
    int new_rows, new_columns;
    std::string cursor_answer;  // to the query after the resize; empty: none asked
    int top;                    // the terminal's row the first line is drawn on again
    int rows;                   // the console's rows then
  };
  const Case cases[] = {
      {"xterm-256color", 12, 80, "\x1b[12;7R", 12, 16},
      {"xterm-kitty", 12, 80, "", 10, 18},
      // Narrower: lines above reflowed into more rows, the cursor's with them.
      {"xterm-kitty", 25, 40, "\x1b[20;7R", 20, 21},
      {"rxvt-unicode-256color", 12, 80, "", 16, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    ::setenv("TERM", c.term, 1);
    PtyPair pty(25, 80);
    TerminalOptions options = on_pty(pty);
    options.find_cursor = true;
    std::string error;
    std::unique_ptr<Console> console;
    {
      const Answerer answerer(pty, {"\x1b[16;1R"});
      console = open_terminal(1, 1, options, error);
    }
    ASSERT_NE(console, nullptr) << error;
    for (const char* label : {"Name", "Qty", "Price"}) {
      console->write_text(label);
      console->move_cursor(console->cursor_row() + 1, 1);
    }
    console->move_cursor(16, 7);
    console->flush();
    ASSERT_TRUE(pty.wait_for_output("Price"));
    const std::size_t before = pty.output().size();

    std::thread terminal([&] {
      if (c.cursor_answer.empty()) return;
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, nullptr);
      const auto asked = [&] { return pty.output().find("\x1b[6n", before) != std::string::npos; };
      for (int wait = 0; wait < 2000 && !asked(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      pty.type(c.cursor_answer);
    });
    pty.resize(c.new_rows, c.new_columns);
    std::raise(SIGWINCH);
    EXPECT_EQ(console->poll_key(), resize_event);
    terminal.join();
    EXPECT_EQ(console->rows(), c.rows);
    const std::string top = "\x1b[" + std::to_string(c.top) + ";1H";
    if (c.top <= c.new_rows) {
      const std::string reset = "\x1b(B\x1b[m\x1b[39;49m";
      EXPECT_TRUE(pty.wait_for_output(top + reset + "\x1b[J"))
          << visible(pty.output().substr(before));
      ASSERT_TRUE(pty.wait_for_output("\x1b[?25h")) << visible(pty.output().substr(before));
      const std::string redrawn = pty.output().substr(before);
      EXPECT_LT(redrawn.find(top + reset + "\x1b[J"), redrawn.find("Name")) << visible(redrawn);
      // The last address sent is on the first line's row: the field's
      // cursor where that line now is.
      std::smatch address;
      const std::regex cup("\x1b\\[([0-9]+);[0-9]+H");
      std::string::const_iterator from = redrawn.begin();
      int last_row = 0;
      while (std::regex_search(from, redrawn.end(), address, cup)) {
        last_row = std::stoi(address[1]);
        from = address[0].second;
      }
      EXPECT_EQ(last_row, c.top) << visible(redrawn);
    } else {
      // Drawn again, the cursor shown, but not a line of it on the screen.
      for (int wait = 0; wait < 2000 && pty.output().find("\x1b[?25h", before) == std::string::npos;
           ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ASSERT_NE(pty.output().find("\x1b[?25h", before), std::string::npos);
      EXPECT_EQ(pty.output().find("Name", before), std::string::npos)
          << visible(pty.output().substr(before));
    }
  }
}

// ---- mouse clicks ----

const std::string sgr_on = "\x1b[?1006;1000h";
const std::string sgr_off = "\x1b[?1006;1000l";

// Which terminals get clicks, from what their entries say.
TEST(MouseClicksFor, TheEntrysSgrModeOrElseTheTerminalsName) {
  struct Case {
    const char* term;
    std::string xm_on, xm_off;
    MouseClicks expected;
  };
  const MouseClicks xterm_clicks{sgr_on, sgr_off};
  const Case cases[] = {
      {"anything", sgr_on, sgr_off, xterm_clicks},
      // More than clicks (focus, motion) is still SGR: the decoder drops the rest.
      {"anything",
       "\x1b[?1006;1004;1002h",
       "\x1b[?1006;1004;1002l",
       {"\x1b[?1006;1004;1002h", "\x1b[?1006;1004;1002l"}},
      {"anything",
       "\x1b[?1000;1006h",
       "\x1b[?1000;1006l",
       {"\x1b[?1000;1006h", "\x1b[?1000;1006l"}},
      // Other encodings, or highlight tracking, are not read: the name decides.
      {"anything", "\x1b[?1000h", "\x1b[?1000l", {}},
      {"anything", "\x1b[?1005;1000h", "\x1b[?1005;1000l", {}},
      {"anything", "\x1b[?1001h", "\x1b[?1001l", {}},
      {"anything", "\x1b[?10060h", "\x1b[?10060l", {}},
      {"anything", sgr_on, "", {}},  // no way to switch it off
      {"xterm-1005", "\x1b[?1005;1000h", "\x1b[?1005;1000l", xterm_clicks},
      // Entries that do not say so, of terminals that have it.
      {"tmux-256color", "", "", xterm_clicks},
      {"rxvt-unicode-256color", "", "", xterm_clicks},
      {"gnome-256color", "", "", xterm_clicks},
      {"st", "", "", xterm_clicks},
      // And of terminals that do not.
      {"screen-256color", "", "", {}},
      {"linux", "", "", {}},
      {"vt100", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.term << " " << visible(c.xm_on));
    const MouseClicks clicks = mouse_clicks_for(c.term, c.xm_on, c.xm_off);
    EXPECT_EQ(visible(clicks.on), visible(c.expected.on));
    EXPECT_EQ(visible(clicks.off), visible(c.expected.off));
    EXPECT_EQ(clicks.available(), !c.expected.on.empty());
  }
}

// From the entries themselves: XM expanded for on and off.
TEST(MouseClicksFor, TheTerminalsOfTheMatrix) {
  const std::pair<const char*, bool> terminals[] = {
      {"xterm-256color", true},        {"xterm", true},
      {"vte-256color", true},          {"tmux-256color", true},
      {"screen-256color", false},      {"linux", false},
      {"rxvt-unicode-256color", true}, {"vt100", false},
  };
  for (const auto& [term, clicks] : terminals) {
    SCOPED_TRACE(term);
    ASSERT_TRUE(terminfo::setup_named(term));
    const InputCapabilities input = load_input_capabilities(term);
    EXPECT_EQ(visible(input.clicks.on), clicks ? visible(sgr_on) : "");
    EXPECT_EQ(visible(input.clicks.off), clicks ? visible(sgr_off) : "");
  }
}

std::optional<KeyPress> wait_key(Console& console) {
  std::optional<KeyPress> key;
  while (!(key = console.poll_key())) console.wait_for_key();
  return key;
}

std::size_t count_of(const std::string& output, const std::string& bytes) {
  std::size_t n = 0;
  for (std::size_t at = output.find(bytes); at != std::string::npos;
       at = output.find(bytes, at + 1)) {
    ++n;
  }
  return n;
}

// Waits, ten seconds at most, until the output holds `bytes` n times.
bool wait_for_count(const PtyPair& pty, const std::string& bytes, std::size_t n) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (count_of(pty.output(), bytes) < n) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Off at the open; on and off as asked, with no byte more when asked
// again; a click comes with its cell, the release and the wheel not at all;
// off at the close.
TEST_F(TerminalConsoleOnAPty, ClicksAreReportedOnlyWhileAskedFor) {
  PtyPair pty(25, 80);
  std::string error;
  auto console = open_terminal(1, 1, on_pty(pty), error);
  ASSERT_NE(console, nullptr) << error;
  console->flush();
  ASSERT_TRUE(pty.wait_for_output("\x1b[?2004h"));
  EXPECT_EQ(pty.output().find("\x1b[?1006"), std::string::npos) << "off when it opens";

  EXPECT_TRUE(console->report_clicks(true));
  EXPECT_TRUE(console->report_clicks(true));
  ASSERT_TRUE(pty.wait_for_output(sgr_on));
  pty.type("\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<65;3;3Ma\x1b[<2;80;25M");
  EXPECT_EQ(wait_key(*console), click_event);
  EXPECT_EQ(console->take_click(), (MouseClick{5, 10}));
  EXPECT_EQ(console->take_click(), MouseClick{});
  EXPECT_EQ(wait_key(*console), ordinary('a'));
  EXPECT_EQ(console->take_click(), MouseClick{});
  EXPECT_EQ(wait_key(*console), click_event);
  EXPECT_EQ(console->take_click(), (MouseClick{25, 80}));

  EXPECT_TRUE(console->report_clicks(false));
  EXPECT_TRUE(console->report_clicks(false));
  ASSERT_TRUE(pty.wait_for_output(sgr_off));
  pty.type("\x1b[<0;10;5M");
  EXPECT_EQ(wait_key(*console), extended(scan::unknown)) << "a key again, as it was";

  console->report_clicks(true);
  console.reset();
  ASSERT_TRUE(wait_for_count(pty, sgr_off, 2));
  const std::string output = pty.output();
  EXPECT_EQ(count_of(output, sgr_on), 2U) << visible(output);
  EXPECT_EQ(count_of(output, sgr_off), 2U) << visible(output);
  EXPECT_GT(output.rfind(sgr_off), output.rfind(sgr_on)) << "off at the close";
  EXPECT_EQ(output.rfind(sgr_off) + sgr_off.size(), output.size()) << "the last bytes sent";
}

// A console that never asked for clicks sends no byte about them, not even
// at the close.
TEST_F(TerminalConsoleOnAPty, NoClickBytesUnlessAskedFor) {
  PtyPair pty(25, 80);
  std::string error;
  auto console = open_terminal(1, 1, on_pty(pty), error);
  ASSERT_NE(console, nullptr) << error;
  console.reset();
  ASSERT_TRUE(pty.wait_for_output("\x1b[?2004l"));
  EXPECT_EQ(pty.output().find("\x1b[?1006"), std::string::npos) << visible(pty.output());
}

TEST_F(TerminalConsoleOnAPty, ATerminalWithoutClicksSaysSoAndSendsNothing) {
  for (const char* term : {"vt100", "screen-256color", "linux"}) {
    SCOPED_TRACE(term);
    ::setenv("TERM", term, 1);
    PtyPair pty(25, 80);
    std::string error;
    auto console = open_terminal(1, 1, on_pty(pty), error);
    ASSERT_NE(console, nullptr) << error;
    EXPECT_FALSE(console->report_clicks(true));
    pty.type("\x1b[<0;10;5Mb");
    EXPECT_EQ(wait_key(*console), extended(scan::unknown));
    EXPECT_EQ(wait_key(*console), ordinary('b'));
    console.reset();
    EXPECT_EQ(pty.output().find("\x1b[?100"), std::string::npos) << visible(pty.output());
  }
}

// The handlers switch reports off with the rest of the terminal's modes,
// and the console switches them on again once it has the terminal back.
TEST_F(TerminalConsoleOnAPty, TheHandlersSwitchClicksOffAndTheConsoleOnAgain) {
  const std::string paste_on = "\x1b[?2004h";
  for (const int signal_number : {SIGTERM, SIGTSTP}) {
    SCOPED_TRACE(strsignal(signal_number));
    PtyPair pty(25, 80);
    record = {};
    record_fd = pty.slave();
    const ProgramDisposition program(signal_number, Disposition::plain);
    std::string error;
    auto console = open_terminal(1, 1, on_pty(pty), error);
    ASSERT_NE(console, nullptr) << error;
    ASSERT_TRUE(console->report_clicks(true));
    ASSERT_TRUE(wait_for_count(pty, sgr_on, 1));
    std::raise(signal_number);
    EXPECT_EQ(record.calls, 1);
    EXPECT_TRUE(pty.wait_for_output("\x1b[?2004l" + sgr_off)) << visible(pty.output());
    EXPECT_EQ(console->poll_key(), std::nullopt);
    ASSERT_TRUE(wait_for_count(pty, paste_on + sgr_on, 2)) << "on again: " << visible(pty.output());
    EXPECT_GT(pty.output().rfind(sgr_on), pty.output().rfind(sgr_off));
    pty.type("\x1b[<0;2;3M");
    EXPECT_EQ(wait_key(*console), click_event);
    EXPECT_EQ(console->take_click(), (MouseClick{3, 2}));

    // Switched off, the handlers have nothing of it to undo, and nothing is
    // switched on again.
    ASSERT_TRUE(console->report_clicks(false));
    ASSERT_TRUE(wait_for_count(pty, sgr_off, 2));
    std::raise(signal_number);
    EXPECT_EQ(record.calls, 2);
    EXPECT_EQ(console->poll_key(), std::nullopt);
    ASSERT_TRUE(wait_for_count(pty, paste_on, 3));
    console.reset();
    ASSERT_TRUE(pty.wait_for_output("\x1b[?2004l"));
    const std::string output = pty.output();
    EXPECT_EQ(count_of(output, sgr_on), 2U) << visible(output);
    EXPECT_EQ(count_of(output, sgr_off), 2U) << visible(output);
  }
}

// ---- fresh rows below the cursor ----

TEST_F(TerminalConsoleOnAPty, FreshRowsBelowZeroOrWithoutFindCursorAreRefused) {
  PtyPair pty(25, 80);
  struct Case {
    int fresh_rows;
    bool find_cursor;
    std::string error;
    TerminalOptions::WithoutCursorReport without = TerminalOptions::WithoutCursorReport::fail;
  };
  const Case cases[] = {
      {-1, true, "fresh_rows is -1; it cannot be below 0"},
      {-100, false, "fresh_rows is -100; it cannot be below 0"},
      {3, false, "fresh_rows needs find_cursor: the free lines are below the terminal's cursor"},
      {0, false, "without_cursor_report needs find_cursor: without it nothing is asked",
       TerminalOptions::WithoutCursorReport::bottom_line},
  };
  const termios before = pty.modes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fresh_rows);
    TerminalOptions options = on_pty(pty);
    options.fresh_rows = c.fresh_rows;
    options.find_cursor = c.find_cursor;
    options.without_cursor_report = c.without;
    std::string error;
    EXPECT_EQ(open_terminal(1, 1, options, error), nullptr);
    EXPECT_EQ(error, c.error);
  }
  EXPECT_TRUE(same_modes(pty.modes(), before));
  EXPECT_EQ(visible(pty.output()), "") << "not even the question";
}

// The console starts on column 1 of the first free line, the terminal
// scrolled up first (line feeds on its last row, as many as needed and no
// more) when fewer than fresh_rows lines are left; at the close the cursor
// is on that line again, where nothing was written.
TEST_F(TerminalConsoleOnAPty, FreshRowsStartOnTheFirstFreeLine) {
  struct Case {
    const char* name;
    std::string answer;
    int fresh_rows;
    int line_feeds;
    int row;
    int column;
    std::string left_at;  // the motion at the close
  };
  const Case cases[] = {
      {"on the last row, after text", "\x1b[25;10R", 5, 5, 21, 1, "\x1b[21;1H"},
      {"on the last row, at its start", "\x1b[25;1R", 5, 4, 21, 1, "\x1b[21;1H"},
      {"near the bottom", "\x1b[23;4R", 5, 3, 21, 1, "\x1b[21;1H"},
      {"exactly enough room", "\x1b[20;9R", 5, 0, 21, 1, "\x1b[21;1H"},
      {"mid-screen, at the start of a row", "\x1b[10;1R", 5, 0, 10, 1, "\x1b[10;1H"},
      {"mid-screen, after text", "\x1b[10;8R", 5, 0, 11, 1, "\x1b[11;1H"},
      // Everything scrolled away: the console's own row 1, where it is.
      {"more than the screen", "\x1b[10;1R", 100, 9, 1, 1, "\r"},
      {"more than the screen, on its last row", "\x1b[25;3R", 100, 25, 1, 1, "\r"},
      {"none asked for", "\x1b[10;8R", 0, 0, 10, 8, "\x1b[11;1H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyPair pty(25, 80);
    TerminalOptions options = on_pty(pty);
    options.find_cursor = true;
    options.fresh_rows = c.fresh_rows;
    std::string error;
    std::unique_ptr<Console> console;
    {
      const Answerer answerer(pty, {c.answer});
      console = open_terminal(1, 1, options, error);
    }
    ASSERT_NE(console, nullptr) << error;
    EXPECT_EQ(console->cursor_row(), c.row);
    EXPECT_EQ(console->cursor_column(), c.column);
    console->flush();
    ASSERT_TRUE(pty.wait_for_output("\x1b[?2004h"));
    const std::string opened = pty.output();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), c.line_feeds) << visible(opened);
    if (c.line_feeds > 0) {
      EXPECT_NE(
          opened.find("\x1b[25;1H" + std::string(static_cast<std::size_t>(c.line_feeds), '\n')),
          std::string::npos)
          << "from the last row: " << visible(opened);
    }
    EXPECT_EQ(opened.find("\x1b[2J"), std::string::npos) << "nothing cleared";
    console.reset();
    // Below the console's rows the screen is blanked in the user's colours.
    EXPECT_TRUE(pty.wait_for_output(c.left_at + "\x1b[J\x1b[?2004l")) << visible(pty.output());
  }
}

// ---- the kitty keyboard protocol ----

const std::string protocol_on = "\x1b[>1u";
const std::string protocol_off = "\x1b[<u";
const std::string kitty_answers = "\x1b[?0u\x1b[7;3R\x1b[?62;22c";

// A console that finds its cursor asks whether the terminal speaks the
// protocol in the same write; where it does, the protocol is on until the
// close, Esc comes whole, and Ctrl-I is told from Tab. Also on a terminal
// without bracketed paste (vt100), whose signal keys are otherwise the
// driver's.
TEST_F(TerminalConsoleOnAPty, TheKeyboardProtocolIsOnWhereTheTerminalSpeaksIt) {
  for (const char* term : {"xterm-256color", "vt100"}) {
    SCOPED_TRACE(term);
    ::setenv("TERM", term, 1);
    PtyPair pty(25, 80);
    TerminalOptions options = on_pty(pty);
    options.find_cursor = true;
    std::string error;
    std::unique_ptr<Console> console;
    {
      const Answerer answerer(pty, {kitty_answers});
      console = open_terminal(1, 1, options, error);
    }
    ASSERT_NE(console, nullptr) << error;
    EXPECT_EQ(console->cursor_row(), 7);
    ASSERT_TRUE(pty.wait_for_output(protocol_on)) << visible(pty.output());
    EXPECT_EQ(pty.output().find(protocol_off), std::string::npos);
    pty.type("\x1b[27u");
    EXPECT_EQ(wait_key(*console), ordinary(key::escape));
    pty.type("\x1b[105;5u\t\x1b[98;3u\x1b[1;2D");
    EXPECT_EQ(wait_key(*console), extended(scan::unknown)) << "Ctrl-I";
    EXPECT_EQ(wait_key(*console), ordinary(key::tab));
    EXPECT_EQ(wait_key(*console), extended(scan::alt_b));
    EXPECT_EQ(wait_key(*console), extended(scan::shift_left));
    console.reset();
    ASSERT_TRUE(pty.wait_for_output(protocol_off));
    const std::string output = pty.output();
    EXPECT_EQ(count_of(output, protocol_on), 1U) << visible(output);
    EXPECT_EQ(count_of(output, protocol_off), 1U) << visible(output);
    EXPECT_GT(output.rfind(protocol_off), output.rfind(protocol_on));
  }
}

// A terminal that answers the cursor and the device attributes but not the
// protocol's question: nothing is switched on or off, and the late answer
// is no key.
TEST_F(TerminalConsoleOnAPty, WithoutTheProtocolsAnswerNothingChanges) {
  PtyPair pty(25, 80);
  TerminalOptions options = on_pty(pty);
  options.find_cursor = true;
  std::string error;
  std::unique_ptr<Console> console;
  {
    const Answerer answerer(pty, {"\x1b[7;3R", "\x1b[?62;22c"});
    console = open_terminal(1, 1, options, error);
    ASSERT_NE(console, nullptr) << error;
  }
  pty.type("z");
  EXPECT_EQ(wait_key(*console), ordinary('z'));
  console.reset();
  ASSERT_TRUE(pty.wait_for_output("\x1b[?2004l"));
  EXPECT_EQ(pty.output().find(protocol_on), std::string::npos) << visible(pty.output());
  EXPECT_EQ(pty.output().find(protocol_off), std::string::npos) << visible(pty.output());
}

// The handlers switch the protocol off with the rest of the terminal's
// modes (before the program is stopped, for Ctrl-Z), and the console on
// again once it has the terminal back.
TEST_F(TerminalConsoleOnAPty, TheHandlersSwitchTheProtocolOffAndTheConsoleOnAgain) {
  for (const int signal_number : {SIGTERM, SIGTSTP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal_number));
    PtyPair pty(25, 80);
    record = {};
    record_fd = pty.slave();
    const ProgramDisposition program(signal_number, Disposition::plain);
    TerminalOptions options = on_pty(pty);
    options.find_cursor = true;
    std::string error;
    std::unique_ptr<Console> console;
    {
      const Answerer answerer(pty, {kitty_answers});
      console = open_terminal(1, 1, options, error);
    }
    ASSERT_NE(console, nullptr) << error;
    ASSERT_TRUE(pty.wait_for_output(protocol_on));
    std::raise(signal_number);
    EXPECT_EQ(record.calls, 1);
    EXPECT_TRUE(pty.wait_for_output("\x1b[?2004l" + protocol_off)) << visible(pty.output());
    // The console takes the terminal back (after Ctrl-Z, drawn again below
    // what the shell wrote, which a resize_event reports).
    const std::optional<KeyPress> after = console->poll_key();
    EXPECT_TRUE(!after || *after == resize_event);
    ASSERT_TRUE(wait_for_count(pty, protocol_on, 2)) << "on again: " << visible(pty.output());
    console.reset();
    ASSERT_TRUE(wait_for_count(pty, protocol_off, 2));
    EXPECT_GT(pty.output().rfind(protocol_off), pty.output().rfind(protocol_on));
  }
}

// Under the protocol the signal keys come as sequences, never as the bytes
// the terminal's driver acts on: the console raises their signals itself,
// with the terminal given back as for any other; Ctrl-C as a key when asked.
TEST_F(TerminalConsoleOnAPty, SignalKeysAsSequencesRaiseTheirSignals) {
  struct Case {
    const char* sequence;
    int signal_number;
    bool ctrl_c_as_key;
  };
  const Case cases[] = {
      {"\x1b[99;5u", SIGINT, false},
      {"\x1b[122;5u", SIGTSTP, false},
      {"\x1b[92;5u", SIGQUIT, false},
      {"\x1b[99;5u", SIGINT, true},
  };
  for (const char* term : {"xterm-256color", "vt100"}) {
    ::setenv("TERM", term, 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << term << " " << visible(c.sequence) << " "
                                      << (c.ctrl_c_as_key ? "as a key" : "as a signal"));
      PtyPair pty(25, 80);
      record = {};
      record_fd = pty.slave();
      const ProgramDisposition program(c.signal_number, Disposition::plain);
      TerminalOptions options = on_pty(pty);
      options.find_cursor = true;
      options.ctrl_c_as_key = c.ctrl_c_as_key;
      std::string error;
      std::unique_ptr<Console> console;
      {
        const Answerer answerer(pty, {kitty_answers});
        console = open_terminal(1, 1, options, error);
      }
      ASSERT_NE(console, nullptr) << error;
      ASSERT_TRUE(pty.wait_for_output(protocol_on));
      pty.type(std::string(c.sequence) + "a");
      if (c.ctrl_c_as_key) {
        EXPECT_EQ(wait_key(*console), ordinary(key::ctrl_c));
        EXPECT_EQ(record.calls, 0);
      } else {
        std::optional<KeyPress> key = wait_key(*console);
        if (c.signal_number == SIGTSTP && key == resize_event) key = wait_key(*console);
        EXPECT_EQ(key, ordinary('a'));
        EXPECT_EQ(record.calls, 1);
        EXPECT_EQ(record.signal_number, c.signal_number);
        EXPECT_TRUE(record.terminal_restored);
        EXPECT_TRUE(pty.wait_for_output(protocol_off)) << visible(pty.output());
      }
    }
  }
}

}  // namespace
