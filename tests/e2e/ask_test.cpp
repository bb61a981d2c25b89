// fieldentry-ask as a shell script uses it: in $(...), with standard output
// a pipe, on a pseudo-terminal read through libvterm.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"

namespace e2e {
namespace {

constexpr int ansi_blue = 4;

// A shell script on the terminal: a line of output, then `assignment`
// running fieldentry-ask in $(...), then what it got and its status.
struct AskScript {
  explicit AskScript(const std::string& ask_arguments, int rows = 8, int cols = 60,
                     bool answering = true)
      : terminal(rows, cols) {
    if (!answering) terminal.stop_answering();
    const std::string script = "printf 'before\\r\\n'; answer=$(\"$ASK\" " + ask_arguments +
                               " 2>\"$ERR\"); status=$?; printf 'got [%s] %d\\r\\n' \"$answer\" "
                               "$status; sleep 30";
    terminal.start({"/bin/sh", "-c", script}, "xterm-256color",
                   {"ASK=" ASK_PATH, "ERR=" + errors_path(), "LANG=C.UTF-8", "LC_ALL="});
  }
  ~AskScript() { std::filesystem::remove(errors_path()); }

  std::string errors_path() const {
    return testing::TempDir() + "ask_errors_" +
           std::to_string(reinterpret_cast<std::uintptr_t>(this));
  }
  std::string errors() const {
    std::ifstream in(errors_path());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  ::testing::AssertionResult waits_at(int row, int column) {
    if (terminal.wait_for_cursor(row, column)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not waiting at " << row << "," << column << ":\n"
                                         << terminal.screen_text();
  }
  ::testing::AssertionResult reports(const std::string& line) {
    if (terminal.wait_for_text(3, 1, line)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << line << "\" on row 3:\n"
                                         << terminal.screen_text();
  }

  PtyTerminal terminal;
};

TEST(Ask, TheTextGoesToStandardOutputAndTheLineStaysReadable) {
  AskScript s("--label 'Name: ' --width 20 --initial Jos\xC3\xA9");
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.waits_at(2, 11)) << "after the initial text";
  EXPECT_EQ(t.text(2, 1, 26), "Name: Jos\xC3\xA9" + std::string(16, ' '));
  EXPECT_EQ(t.cell(2, 7).bg, ansi_blue);
  t.send(" M\xC3\xBCller\r");
  ASSERT_TRUE(s.reports("got [Jos\xC3\xA9 M\xC3\xBCller] 0"));
  // The prompt's line as it was left, and the script's output below it.
  EXPECT_EQ(t.text(2, 1, 17), "Name: Jos\xC3\xA9 M\xC3\xBCller");
  EXPECT_EQ(s.errors(), "");
  EXPECT_EQ(t.bells(), 0);
}

TEST(Ask, ADateKindIsTypedIntoItsPictureAndMustBeReal) {
  AskScript s("--label 'When: ' --kind date --width 10");
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.waits_at(2, 7));
  EXPECT_EQ(t.text(2, 1, 16), "When: ____-__-__");
  t.send("20260230\r");
  ASSERT_TRUE(t.wait_for_text(2, 18, "a date: February 2026 has 28 days"));
  EXPECT_EQ(t.bells(), 1);
  t.send(std::string(xterm::backspace) + std::string(xterm::backspace) + "28\r");
  ASSERT_TRUE(s.reports("got [2026-02-28] 0"));
  EXPECT_EQ(t.text(2, 1, 16), "When: 2026-02-28");
  EXPECT_EQ(s.errors(), "");
}

TEST(Ask, AResizeDrawsThePromptAgainAndLeavesTheScriptsLinesAlone) {
  AskScript s("--label 'City: ' --width 10");
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.waits_at(2, 7));
  t.send("Gen");
  ASSERT_TRUE(s.waits_at(2, 10));
  t.resize(10, 50);
  ASSERT_TRUE(s.waits_at(2, 10));
  EXPECT_EQ(t.text(1, 1, 6), "before") << "nothing but the prompt is cleared";
  EXPECT_EQ(t.text(2, 1, 16), "City: Gen       ");
  t.send("\xC3\xA8ve\r");
  ASSERT_TRUE(s.reports("got [Gen\xC3\xA8ve] 0"));
}

// A field wider than the rest of the line scrolls in the cells there are,
// and holds as much as was asked.
TEST(Ask, AFieldWiderThanTheLineScrollsInTheCellsLeft) {
  AskScript s("--label 'Name: ' --width 40", 8, 30);
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.waits_at(2, 7));
  const std::string name = "Maria Anna Sophia Carolina von Habsburg";
  t.send(name);
  ASSERT_TRUE(s.waits_at(2, 30));
  EXPECT_EQ(t.text(2, 1, 7), "Name: <");
  EXPECT_EQ(t.cell(2, 30).bg, ansi_blue);
  t.send("ab\r");
  // The script's line is wider than the terminal: it wraps onto row 4.
  const std::string got = "got [" + name + "a] 0";
  ASSERT_TRUE(t.wait_until([&] { return (t.row_text(3) + t.row_text(4)).starts_with(got); }))
      << t.screen_text();
  EXPECT_EQ(t.bells(), 1) << "past the 40 characters asked for";
  EXPECT_EQ(s.errors(), "");

  // A field of fixed width has no fewer cells to go with.
  AskScript fixed("--label 'When did it happen? ' --kind date", 8, 20);
  ASSERT_TRUE(fixed.terminal.wait_for_text(2, 1, "got [] 2")) << "nothing drawn";
  EXPECT_TRUE(fixed.errors().starts_with("fieldentry-ask: ")) << fixed.errors();
}

// A terminal that never says where its cursor is gets the prompt on a
// fresh line at the bottom, after half a second, and the answer as usual.
TEST(Ask, ATerminalThatDoesNotAnswerTheCursorQueryGetsAFreshBottomLine) {
  AskScript s("--label 'Name: ' --width 10", 8, 60, false);
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.waits_at(8, 7)) << s.errors();
  EXPECT_EQ(t.text(8, 1, 6), "Name: ");
  EXPECT_EQ(t.cell(8, 7).bg, ansi_blue);
  t.send("Ann\r");
  // The shell's line comes below the prompt's, and its line feed scrolls
  // both up.
  ASSERT_TRUE(t.wait_for_text(7, 1, "got [Ann] 0")) << t.screen_text();
  EXPECT_EQ(t.text(6, 1, 9), "Name: Ann");
  EXPECT_EQ(s.errors(), "");
  EXPECT_EQ(t.bells(), 0);
}

TEST(Ask, AnInitialNumberIsTypedAfterNotOver) {
  AskScript s("--kind whole --width 6 --initial 1001 --range 1000..60000");
  ASSERT_TRUE(s.waits_at(2, 5));
  s.terminal.send("9\r");
  ASSERT_TRUE(s.reports("got [10019] 0"));
}

TEST(Ask, AnEmptyDateIsTheEmptyString) {
  AskScript s("--kind date --width 10");
  ASSERT_TRUE(s.waits_at(2, 1));
  s.terminal.send("\r");
  ASSERT_TRUE(s.reports("got [] 0"));
}

TEST(Ask, APictureFilledInPartIsRefusedUnlessPartial) {
  AskScript refused("--picture 'PO-999999' --width 9");
  ASSERT_TRUE(refused.waits_at(2, 4));
  refused.terminal.send("12\r");
  ASSERT_TRUE(refused.terminal.wait_for_text(2, 11, "fill in every position"));
  EXPECT_EQ(refused.terminal.bells(), 1);

  AskScript partial("--picture 'PO-999999' --width 9 --partial");
  ASSERT_TRUE(partial.waits_at(2, 4));
  partial.terminal.send("12\r");
  ASSERT_TRUE(partial.reports("got [PO-12    ] 0"));
}

TEST(Ask, UpAndDownStepAWholeNumber) {
  AskScript s("--kind whole --width 4 --step 5 --range 0..12 --initial 3");
  ASSERT_TRUE(s.waits_at(2, 2));
  s.terminal.send(xterm::up(false) + xterm::up(false) + xterm::up(false) + "\r");
  ASSERT_TRUE(s.reports("got [12] 0"));
  EXPECT_EQ(s.terminal.bells(), 1) << "the third Up, at the bound";
}

TEST(Ask, EscPrintsNothingAndEndsWithStatus1) {
  AskScript s("--initial kept");
  ASSERT_TRUE(s.waits_at(2, 5));
  s.terminal.send("x");
  ASSERT_TRUE(s.terminal.wait_idle());
  s.terminal.send(xterm::esc);
  ASSERT_TRUE(s.reports("got [] 1"));
}

TEST(Ask, AReportedKeyHasItsStatusAndItsNameOnStandardError) {
  AskScript s("--report-keys --width 5");
  ASSERT_TRUE(s.waits_at(2, 1));
  s.terminal.send("ab" + xterm::f(5));
  ASSERT_TRUE(s.reports("got [ab] 15"));
  EXPECT_EQ(s.errors(), "F5\n");
}

TEST(Ask, AMaskedAnswerNeverReachesTheTerminal) {
  AskScript s("--label 'PIN: ' --width 6 --mask '*'");
  ASSERT_TRUE(s.waits_at(2, 6));
  s.terminal.send("4711");
  ASSERT_TRUE(s.terminal.wait_idle());
  EXPECT_EQ(s.terminal.text(2, 1, 11), "PIN: ****  ");
  s.terminal.send("\r");
  ASSERT_TRUE(s.reports("got [4711] 0"));
  // Only the script's own report shows it.
  const std::string& bytes = s.terminal.output();
  EXPECT_EQ(bytes.find("4711"), bytes.rfind("4711"));
}

TEST(Ask, APastedLineBreakIsASpaceAndDoesNotEndTheField) {
  AskScript s("--width 30");
  ASSERT_TRUE(s.waits_at(2, 1));
  s.terminal.send("\x1b[200~one\r\ntwo\x1b[201~");
  ASSERT_TRUE(s.terminal.wait_idle());
  EXPECT_EQ(s.terminal.text(2, 1, 8), "one two ");
  s.terminal.send("\r");
  ASSERT_TRUE(s.reports("got [one two] 0"));
}

// A file of this test process's own, removed at the end.
struct TempFile {
  explicit TempFile(const std::string& name)
      : path(testing::TempDir() + name + "_" + std::to_string(::getpid())) {
    std::filesystem::remove(path);
  }
  ~TempFile() { std::filesystem::remove(path); }
  std::string contents() const {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string path;
};

TEST(Ask, HistoryRecallsEarlierAnswersAndKeepsTheOneEnteredInAFileOfTheOwnersOwn) {
  TempFile history("ask_history");
  {
    AskScript s("--width 20 --history " + history.path);
    ASSERT_TRUE(s.waits_at(2, 1));
    s.terminal.send("lisbon\r");
    ASSERT_TRUE(s.reports("got [lisbon] 0"));
  }
  EXPECT_EQ(history.contents(), "lisbon\n");
  EXPECT_EQ(std::filesystem::status(history.path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::ofstream(history.path, std::ios::app) << "london\nparis\n";
  {
    // Up with "l" typed: the newest that starts with it, then the older.
    AskScript s("--width 20 --history " + history.path);
    ASSERT_TRUE(s.waits_at(2, 1));
    s.terminal.send("l" + xterm::up(false));
    ASSERT_TRUE(s.terminal.wait_for_text(2, 1, "london"));
    s.terminal.send(xterm::up(false));
    ASSERT_TRUE(s.terminal.wait_for_text(2, 1, "lisbon"));
    s.terminal.send("\r");
    ASSERT_TRUE(s.reports("got [lisbon] 0"));
    EXPECT_EQ(s.terminal.bells(), 0);
  }
  {
    // Esc keeps nothing; the latest again is not kept twice.
    AskScript s("--width 20 --history " + history.path);
    ASSERT_TRUE(s.waits_at(2, 1));
    s.terminal.send("rome");
    ASSERT_TRUE(s.terminal.wait_idle());
    s.terminal.send(xterm::esc);
    ASSERT_TRUE(s.reports("got [] 1"));
  }
  {
    AskScript s("--width 20 --history " + history.path);
    ASSERT_TRUE(s.waits_at(2, 1));
    s.terminal.send(xterm::up(false) + "\r");
    ASSERT_TRUE(s.reports("got [lisbon] 0"));
  }
  EXPECT_EQ(history.contents(), "lisbon\nlondon\nparis\nlisbon\n");
}

TEST(Ask, SuggestionsFromStandardInputShowDimmedAndTabCompletes) {
  TempFile list("ask_suggestions");
  std::ofstream(list.path) << "Portugal\nPoland\nPeru\n";
  AskScript s("--label 'Country: ' --width 16 --suggest - <" + list.path);
  ASSERT_TRUE(s.waits_at(2, 10));
  s.terminal.send("Po");
  ASSERT_TRUE(s.terminal.wait_for_text(2, 10, "Portugal"));
  EXPECT_NE(s.terminal.cell(2, 12).fg, s.terminal.cell(2, 10).fg);  // dimmed
  ASSERT_TRUE(s.waits_at(2, 12));
  // Tab with nothing more to complete: the candidates below the field.
  s.terminal.send(std::string(xterm::tab));
  ASSERT_TRUE(s.terminal.wait_for_text(3, 10, "Portugal"));
  EXPECT_EQ(s.terminal.text(4, 10, 6), "Poland");
  EXPECT_EQ(s.terminal.text(5, 1, 20), std::string(20, ' '));
  // The next key draws back what the list covered.
  s.terminal.send("l");
  ASSERT_TRUE(s.terminal.wait_for_text(2, 10, "Pol"));
  ASSERT_TRUE(s.terminal.wait_idle());
  EXPECT_EQ(s.terminal.text(3, 1, 30), std::string(30, ' '));
  EXPECT_EQ(s.terminal.text(2, 10, 6), "Poland");
  s.terminal.send(std::string(xterm::backspace));
  ASSERT_TRUE(s.terminal.wait_idle());
  s.terminal.send(xterm::end(false) + "\r");
  // Below the rows made for the list, as for a choice's.
  ASSERT_TRUE(s.terminal.wait_for_text(5, 1, "got [Portugal] 0")) << s.terminal.screen_text();
  EXPECT_EQ(s.terminal.bells(), 0);
}

// Runs a command line with no terminal and returns its exit status and the
// lines it wrote on standard error.
std::pair<int, std::string> run_without_terminal(const std::string& arguments) {
  // Of this test process alone: ctest runs the tests side by side.
  const std::string errors = testing::TempDir() + "ask_no_terminal_" + std::to_string(::getpid());
  const std::string command =
      "setsid -w " ASK_PATH " " + arguments + " </dev/null >/dev/null 2>" + errors;
  const int status = std::system(command.c_str());
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(errors);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

TEST(Ask, NoTerminalOrBadOptionsGetOneLineAndStatus2) {
  const auto [no_terminal, no_terminal_errors] = run_without_terminal("--width 10");
  EXPECT_EQ(no_terminal, 2);
  EXPECT_TRUE(no_terminal_errors.starts_with("fieldentry-ask: ")) << no_terminal_errors;
  EXPECT_EQ(std::count(no_terminal_errors.begin(), no_terminal_errors.end(), '\n'), 1);

  const auto [bad, bad_errors] = run_without_terminal("--width ten");
  EXPECT_EQ(bad, 2);
  EXPECT_EQ(bad_errors,
            "fieldentry-ask: --width needs a whole number from 1 to 1000 (see --help)\n");
  EXPECT_EQ(run_without_terminal("--help").first, 0);

  const auto [masked, masked_errors] = run_without_terminal("--kind mask --history /dev/null");
  EXPECT_EQ(masked, 2);
  EXPECT_EQ(masked_errors,
            "fieldentry-ask: --history cannot go with a masked field (--mask, --kind mask) (see "
            "--help)\n");
}

TEST(Ask, ArgumentsQuotedInAnErrorCannotDriveTheTerminal) {
  struct Case {
    std::string arguments;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {"\"$(printf 'stray\\033]0;PWNED\\007')\"",
       "fieldentry-ask: unexpected argument \"stray?]0;PWNED?\" (see --help)\n"},
      {"\"$(printf 'a\\nb\\233\\302\\2332J')\"",
       "fieldentry-ask: unexpected argument \"a?b??2J\" (see --help)\n"},
      {"\"$(printf -- '--Jos\\303\\251\\033[m')\"",
       "fieldentry-ask: unknown option --Jos\u00e9?[m (see --help)\n"},
  };
  for (const Case& c : cases) {
    const auto [status, errors] = run_without_terminal(c.arguments);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(errors, c.errors);
  }
}

}  // namespace
}  // namespace e2e
