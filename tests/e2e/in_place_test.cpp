// fieldentry-form and fieldentry-ask drawn in place, in an interactive
// shell with job control, on a pseudo-terminal read through libvterm:
// after Ctrl-Z and fg, and after the terminal moves their lines, each is
// drawn once, below what the shell wrote, and prints after it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"

namespace e2e {
namespace {

constexpr int ansi_blue = 4;

// bash -i on the terminal, its prompt "$ ", its history kept out of the
// user's; the tools' paths and an output file in its environment.
class ShellSession {
 public:
  ShellSession(int rows, int columns) : terminal(rows, columns) {
    terminal.start({"/bin/bash", "--norc", "--noprofile", "-i"}, "xterm-256color",
                   {"PS1=$ ", "HISTFILE=/dev/null", "FORM=" FORM_PATH, "ASK=" ASK_PATH,
                    "OUT=" + out_path(), "LANG=C.UTF-8", "LC_ALL="});
  }
  ~ShellSession() { std::filesystem::remove(out_path()); }
  ShellSession(const ShellSession&) = delete;
  ShellSession& operator=(const ShellSession&) = delete;

  std::string out_path() const {
    return testing::TempDir() + "in_place_out_" + std::to_string(::getpid()) + "_" +
           std::to_string(reinterpret_cast<std::uintptr_t>(this));
  }
  std::string printed() const {
    std::ifstream in(out_path());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Types a command line and waits until what it runs waits for a key.
  ::testing::AssertionResult run(const std::string& command) {
    terminal.send(command + "\r");
    if (terminal.wait_idle()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not idle after " << command << ":\n"
                                         << terminal.screen_text();
  }
  // With a job stopped the shell's tree is never idle: its prompt below
  // `last_line` says the command has run.
  ::testing::AssertionResult run_beside_stopped_job(const std::string& command,
                                                    const std::string& last_line) {
    terminal.send(command + "\r");
    const auto done = [&] {
      const std::vector<int> lines = rows_starting(last_line);
      const std::vector<int> prompts = rows_starting("$ ");
      return !lines.empty() && !prompts.empty() && prompts.back() > lines.back() &&
             terminal.row_text(prompts.back()).find_first_not_of(' ', 2) == std::string::npos;
    };
    if (terminal.wait_until(done)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no prompt after " << command << ":\n"
                                         << terminal.screen_text();
  }
  ::testing::AssertionResult type(const std::string& keys) {
    terminal.send(keys);
    if (terminal.wait_idle()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not idle after typing:\n" << terminal.screen_text();
  }
  // Rows whose text starts with `start`, top to bottom.
  std::vector<int> rows_starting(const std::string& start) const {
    std::vector<int> rows;
    for (int row = 1; row <= terminal.rows(); ++row) {
      if (terminal.row_text(row).starts_with(start)) rows.push_back(row);
    }
    return rows;
  }
  // Rows with a cell on a blue background: the fields.
  int blue_rows() const {
    int count = 0;
    for (int row = 1; row <= terminal.rows(); ++row) {
      for (int column = 1; column <= terminal.cols(); ++column) {
        if (terminal.cell(row, column).bg == ansi_blue) {
          ++count;
          break;
        }
      }
    }
    return count;
  }

  PtyTerminal terminal;
};

const std::string form_command =
    "\"$FORM\" --field Name:10 --field Qty:5:whole --field Price:8:2 >\"$OUT\"";

// What the shell writes while the form is stopped, and the rows it takes.
struct AtTheShell {
  const char* name;
  std::string command;
  std::string last_line;  // the last line it prints
};

void PrintTo(const AtTheShell& shell, std::ostream* os) { *os << shell.command; }

class FormAfterCtrlZ : public testing::TestWithParam<AtTheShell> {};

TEST_P(FormAfterCtrlZ, IsDrawnOnceBelowTheShellsLinesAndPrintsAfterThem) {
  const AtTheShell& shell = GetParam();
  ShellSession s(12, 80);
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(t.wait_for_text(1, 1, "$ "));
  ASSERT_TRUE(s.run(form_command));
  ASSERT_TRUE(s.type("Bob\t7"));
  // Stopped, the form is no longer idle: the shell's line says when it is.
  t.send("\x1a");
  ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Stopped") != std::string::npos; }))
      << t.screen_text();
  EXPECT_EQ(s.blue_rows(), 0) << "the form is not left beside the shell's lines:\n"
                              << t.screen_text();
  ASSERT_TRUE(s.run_beside_stopped_job(shell.command, shell.last_line));
  ASSERT_TRUE(s.run("fg"));

  const std::vector<int> names = s.rows_starting("Name");
  ASSERT_EQ(names.size(), 1U) << "one form:\n" << t.screen_text();
  EXPECT_EQ(s.blue_rows(), 3) << t.screen_text();
  const std::vector<int> shell_lines = s.rows_starting(shell.last_line);
  ASSERT_FALSE(shell_lines.empty()) << t.screen_text();
  EXPECT_GT(names.front(), shell_lines.back()) << "below the shell's lines:\n" << t.screen_text();
  EXPECT_EQ(t.row_text(names.front()).substr(0, 9), "Name  Bob") << t.screen_text();
  EXPECT_EQ(t.row_text(names.front() + 1).substr(0, 7), "Qty   7") << t.screen_text();
  EXPECT_EQ(t.cursor().row, names.front() + 1) << "the user is where they were";

  ASSERT_TRUE(s.run("\t2.5"));
  ASSERT_TRUE(s.run(""));
  EXPECT_EQ(s.printed(), "Bob\n7\n2.5\n");
  const std::vector<int> prompts = s.rows_starting("$ ");
  ASSERT_FALSE(prompts.empty());
  EXPECT_GT(prompts.back(), names.front() + 2) << "the prompt below the form:\n" << t.screen_text();
  EXPECT_EQ(s.rows_starting("Name").size(), 1U) << t.screen_text();
}

INSTANTIATE_TEST_SUITE_P(InPlace, FormAfterCtrlZ,
                         testing::Values(AtTheShell{"a_line", "echo hello", "hello"},
                                         // More than the rows left: the form comes back at the
                                         // bottom, the terminal scrolled up for it.
                                         AtTheShell{"the_screen_scrolls", "seq 101 106", "106"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(InPlace, AskAfterCtrlZIsDrawnOnceBelowTheShellsLines) {
  ShellSession s(10, 80);
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(t.wait_for_text(1, 1, "$ "));
  ASSERT_TRUE(s.run("\"$ASK\" --label 'Name: ' >\"$OUT\""));
  ASSERT_TRUE(s.type("Al"));
  // Stopped, the form is no longer idle: the shell's line says when it is.
  t.send("\x1a");
  ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Stopped") != std::string::npos; }))
      << t.screen_text();
  EXPECT_TRUE(s.rows_starting("Name: ").empty()) << t.screen_text();
  ASSERT_TRUE(s.run_beside_stopped_job("echo hello", "hello"));
  ASSERT_TRUE(s.run("fg"));
  const std::vector<int> prompts = s.rows_starting("Name: Al");
  ASSERT_EQ(prompts.size(), 1U) << t.screen_text();
  EXPECT_GT(prompts.front(), s.rows_starting("hello").back()) << t.screen_text();
  ASSERT_TRUE(s.run("ex"));
  EXPECT_EQ(s.printed(), "Alex\n");
  EXPECT_GT(s.rows_starting("$ ").back(), prompts.front()) << t.screen_text();
}

// A terminal that keeps the cursor's line in sight when it shrinks moves
// the lines above it up; the form follows them instead of drawing a second
// copy where it was, and after the terminal grows again it is still one.
TEST(InPlace, AFormFollowsLinesTheTerminalMovedOnAResize) {
  ShellSession s(20, 80);
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(t.wait_for_text(1, 1, "$ "));
  ASSERT_TRUE(s.run("seq 1 12"));
  ASSERT_TRUE(s.run(form_command));
  ASSERT_TRUE(s.type("Bob"));
  const int name_row = s.rows_starting("Name").front();
  t.resize(10, 80);
  ASSERT_TRUE(t.wait_idle());
  t.resize(20, 80);
  ASSERT_TRUE(t.wait_idle());
  const std::vector<int> names = s.rows_starting("Name");
  ASSERT_EQ(names.size(), 1U) << t.screen_text();
  EXPECT_LE(names.front(), name_row);
  EXPECT_EQ(s.blue_rows(), 3) << t.screen_text();
  EXPECT_EQ(t.cursor().row, names.front());
  ASSERT_TRUE(s.run("\t7\t2.5"));
  ASSERT_TRUE(s.run(""));
  EXPECT_EQ(s.printed(), "Bob\n7\n2.5\n");
  EXPECT_GT(s.rows_starting("$ ").back(), names.front() + 2) << t.screen_text();
}

}  // namespace
}  // namespace e2e
