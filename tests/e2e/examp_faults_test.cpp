// What the program survives: suspension, resizes, crashes, a closed
// terminal, pasted bursts — with the terminal left usable every time.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/examp_session.h"

namespace e2e {
namespace {

std::string blank_row() { return std::string(80, ' '); }

TEST(ExampFaults, CrashSignalsStillLeaveTheTerminalUsable) {
#ifdef FIELD_SANITIZED
  // The sanitizer's handlers for these are the program's own, which run
  // after the terminal is restored and end it with a report and status 1:
  // without them the default action is what is checked here.
  const std::vector<std::string> env = {
      "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0"};
#else
  const std::vector<std::string> env;
#endif
  for (int signal_number : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
    SCOPED_TRACE(strsignal(signal_number));
    // No core files from the test.
    ExampSession s({"/bin/sh", "-c", std::string("ulimit -c 0; exec ") + EXAMP_PATH}, 25, 80,
                   "xterm-256color", env);
    PtyTerminal& t = s.terminal;
    ASSERT_TRUE(s.wait_for_field(1));
    s.type(std::string(xterm::insert) + std::string(xterm::insert) + "ab");
    ::kill(t.pid(), signal_number);
    EXPECT_EQ(t.wait_exit(), 128 + signal_number);
    EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
    EXPECT_TRUE(t.cursor().visible);
    EXPECT_EQ(t.cursor().shape, block_cursor) << "xterm's own shape is back";
    EXPECT_EQ(t.cursor().row, 3);
  }
}

// Ctrl-Z in a shell with job control: the shell gets a restored terminal,
// and fg brings the field back exactly as it was.
TEST(ExampFaults, CtrlZSuspendsAndFgRepaintsTheScreen) {
  ExampSession s({"/bin/bash", "--norc", "--noprofile", "-i"}, 25, 80, "xterm-256color",
                 {"PS1=$ ", "HISTFILE=/dev/null"});
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(t.wait_for_text(1, 1, "$ "));
  t.send(std::string("clear; ") + EXAMP_PATH + "\r");
  ASSERT_TRUE(s.wait_for_field(1));
  s.type("ab" + std::string(xterm::insert) + std::string(xterm::insert) + xterm::left(true));
  ASSERT_EQ(t.cursor().shape, underline_cursor);

  t.send("\x1a");
  ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Stopped") != std::string::npos; }))
      << t.screen_text();
  // The shell starts its message on a new line: the one below the last row
  // written, where the program left the cursor.
  ASSERT_TRUE(t.wait_for_text(5, 1, "$ ")) << t.screen_text();
  EXPECT_NE(t.row_text(4).find("Stopped"), std::string::npos) << t.screen_text();
  EXPECT_TRUE(t.cursor().visible);
  EXPECT_EQ(t.cursor().shape, block_cursor) << "the shell gets the terminal's own shape";

  t.send("fg\r");
  ASSERT_TRUE(t.wait_until([&] { return t.row_text(3) == blank_row(); })) << t.screen_text();
  ASSERT_TRUE(s.wait_idle_in_field(1, 6));
  EXPECT_EQ(s.field_text(1), "ab        ");
  EXPECT_EQ(t.text(1, 5, 12), "Alphanumeric");
  EXPECT_EQ(t.cell(2, 5).bg, ansi_red);
  EXPECT_EQ(t.cell(1, 5).fg, ansi_cyan);
  EXPECT_EQ(t.cursor().shape, underline_cursor);
  EXPECT_TRUE(t.cursor().visible);
  for (int row = 3; row <= 25; ++row) EXPECT_EQ(t.row_text(row), blank_row()) << row;

  s.type("c\r\r\r");
  ASSERT_TRUE(t.wait_for_text(2, 5, "ac       ")) << t.screen_text();
  EXPECT_EQ(t.bells(), 0);
}

TEST(ExampFaults, ResizeDrawsTheSameScreenAgainWithoutABell) {
  ExampSession s;
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.wait_for_field(1));
  s.type("abc" + xterm::left(true));
  for (auto [rows, cols] : {std::pair{30, 100}, std::pair{24, 80}, std::pair{25, 80}}) {
    SCOPED_TRACE(testing::Message() << cols << "x" << rows);
    t.show_on_screen("\x1b[H\x1b[2Jscribbled over");
    t.resize(rows, cols);
    ASSERT_TRUE(t.wait_for_text(1, 5, "Alphanumeric")) << t.screen_text();
    ASSERT_TRUE(s.wait_idle_in_field(1, 7));
    EXPECT_EQ(s.field_text(1), "abc       ");
    EXPECT_EQ(t.cell(2, 14).bg, ansi_red);
    EXPECT_EQ(t.cell(2, 15).bg, ansi_black);
    EXPECT_TRUE(t.cursor().visible);
  }
  EXPECT_EQ(t.bells(), 0);
  s.type("x");
  EXPECT_EQ(s.field_text(1), "abx       ");
}

TEST(ExampFaults, ClosingTheTerminalEndsItWithoutSpinning) {
  // The shell is the controlling process, so examp itself only sees its
  // input end, as a program started from a shell does.
  const std::filesystem::path status_file =
      std::filesystem::temp_directory_path() / ("examp-status-" + std::to_string(::getpid()));
  std::filesystem::remove(status_file);
  ExampSession s(
      {"/bin/sh", "-c",
       std::string("trap '' HUP; ") + EXAMP_PATH + "; echo $? > " + status_file.string()},
      25, 80, "xterm-256color");
  ASSERT_TRUE(s.wait_for_field(1));
  s.type("ab");
  s.terminal.hang_up();
  EXPECT_EQ(s.terminal.wait_exit(), 0) << "the shell finished its script";
  std::ifstream status(status_file);
  int examp_status = -1;
  status >> examp_status;
  EXPECT_EQ(examp_status, 128 + SIGHUP);
  std::filesystem::remove(status_file);
}

// Inside a paste Ctrl-C, Ctrl-\ and Ctrl-Z are text, dropped as every
// control character in a paste is; typed, they are signals as ever.
TEST(ExampFaults, SignalKeysInAPasteAreTextAndTypedAreSignals) {
  ExampSession s;
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.wait_for_field(1));
  s.type(
      "\x1b[200~a\x03"
      "b\x1c"
      "c\x1a"
      "d\x1b[201~");
  EXPECT_EQ(s.field_text(1), "abcd      ");
  EXPECT_FALSE(t.wait_exit(std::chrono::milliseconds(100))) << "still running";
  t.send("\x03");
  EXPECT_EQ(t.wait_exit(), 128 + SIGINT);
  EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
}

TEST(ExampFaults, APastedBurstIsHandledKeyByKey) {
  ExampSession s;
  ASSERT_TRUE(s.wait_for_field(1));
  std::string burst;
  for (int i = 0; i < 750; ++i) burst += "ab\x7f\x7f";  // each round leaves the field empty
  burst += "xyz" + std::string(100, '!') + xterm::left(true) + xterm::left(false);
  s.type(burst);
  EXPECT_EQ(s.field_text(1), "xyz!!!!!!!");
  EXPECT_EQ(s.terminal.bells(), 93) << "the 93 characters with no room";
  EXPECT_EQ(s.terminal.cursor().column, 13);
}

TEST(ExampFaults, RunsCleanUnderValgrind) {
#ifdef FIELD_SANITIZED
  GTEST_SKIP() << "valgrind does not run sanitized programs";
#else
  if (std::system("command -v valgrind >/dev/null 2>&1") != 0) {
    FAIL() << "valgrind is needed (Debian: valgrind)";
  }
  ExampSession s({"valgrind", "--quiet", "--error-exitcode=99", "--leak-check=full",
                  "--errors-for-leak-kinds=definite", "--show-possibly-lost=no", EXAMP_PATH},
                 25, 80, "xterm-256color");
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(t.wait_until([&] { return t.cell(2, 5).bg == ansi_red; }, std::chrono::seconds(60)));
  s.type("abc" + xterm::left(true) + std::string(xterm::insert) + "x" + std::string(xterm::del) +
         "\x7f" + xterm::f(3) + "\r");
  ASSERT_TRUE(t.wait_until([&] { return t.cell(6, 5).bg == ansi_red; }, std::chrono::seconds(60)));
  s.type("-12a" + xterm::f(5));
  ASSERT_TRUE(t.wait_until([&] { return t.cell(10, 5).bg == ansi_red; }, std::chrono::seconds(60)));
  t.send("1234.567\r");
  EXPECT_EQ(t.wait_exit(std::chrono::seconds(60)), 0) << t.output();
  EXPECT_EQ(t.text(10, 5, 12), "    1,234.56");
#endif
}

}  // namespace
}  // namespace e2e
