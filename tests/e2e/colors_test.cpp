// The terminal's own colours as the programs leave them: what they never
// wrote, what a choice list covered, and the tools' colour options, on a
// pseudo-terminal read through libvterm (-1: the terminal's default).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/pty_terminal.h"

namespace e2e {
namespace {

constexpr int terminal_default = -1;
constexpr std::string_view f4 = "\x1bOS";

// fieldentry-ask in a shell script on a terminal, with these variables set.
struct AskRun {
  explicit AskRun(const std::string& arguments, std::vector<std::string> environment = {})
      : terminal(10, 40) {
    const std::string script = "printf 'before\\r\\n'; answer=$(\"$ASK\" " + arguments +
                               "); printf 'got [%s] %d\\r\\n' \"$answer\" $?; sleep 30";
    environment.insert(environment.end(), {"ASK=" ASK_PATH, "LANG=C.UTF-8", "LC_ALL="});
    terminal.start({"/bin/sh", "-c", script}, "xterm-256color", environment);
  }
  PtyTerminal terminal;
};

TEST(ChoiceListColors, TheCellsItCoveredComeBackInTheTerminalsOwnColours) {
  AskRun run("--label 'Size: ' --kind choice --choices 'small,medium,large' --width 6");
  PtyTerminal& t = run.terminal;
  ASSERT_TRUE(t.wait_for_cursor(2, 7)) << t.screen_text();
  t.send(f4);
  ASSERT_TRUE(t.wait_for_text(4, 7, "medium")) << t.screen_text();
  EXPECT_NE(t.cell(4, 7).bg, terminal_default) << "the list is drawn in the field's colours";
  t.send(xterm::esc);
  ASSERT_TRUE(t.wait_for_text(4, 7, "      ")) << t.screen_text();
  for (int row = 3; row <= 5; ++row) {
    for (int column = 7; column <= 12; ++column) {
      EXPECT_EQ(t.cell(row, column).fg, terminal_default) << row << "," << column;
      EXPECT_EQ(t.cell(row, column).bg, terminal_default) << row << "," << column;
    }
  }
}

}  // namespace
}  // namespace e2e
