// The terminal's own colours as the programs leave them: what they never
// wrote, what a choice list covered, and the tools' colour options, on a
// pseudo-terminal read through libvterm (-1: the terminal's default).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/pty_terminal.h"

namespace e2e {
namespace {

// Checks which colours and underlining end up in a terminal's cells when the entry tools draw
// there. Each test runs a tool from a small shell script on a pseudo-terminal, waits for a cursor
// position or a text that shows the drawing is done, and then reads single cells back and compares
// them with the numbers below. The script prints one line first, so a tool starts on row 2.
// Colours can come from the --colors option or FIELDENTRY_COLORS, and NO_COLOR takes them away.
constexpr int terminal_default = -1;
constexpr std::string_view f4 = "\x1bOS";
// ANSI colour numbers, as libvterm gives them.
constexpr int ansi_black = 0;
constexpr int ansi_red = 1;
constexpr int ansi_blue = 4;
constexpr int ansi_cyan = 6;
// Numbers 8 to 15 are the bright half of the sixteen colours, so white here is 15 and not 7.
constexpr int ansi_white = 15;
constexpr int ansi_yellow = 11;
constexpr int ansi_bright_green = 10;

// fieldentry-ask in a shell script on a terminal, with these variables set.
struct AskRun {
  explicit AskRun(const std::string& arguments, std::vector<std::string> environment = {})
      : terminal(10, 80) {
    // The substitution takes the tool's standard output into `answer`, and `$?` is then the tool's
    // own status. The sleep keeps the terminal open while the test reads its cells.
    const std::string script = "printf 'before\\r\\n'; answer=$(\"$ASK\" " + arguments +
                               "); printf 'got [%s] %d\\r\\n' \"$answer\" $?; sleep 30";
    environment.insert(environment.end(), {"ASK=" ASK_PATH, "LANG=C.UTF-8", "LC_ALL="});
    terminal.start({"/bin/sh", "-c", script}, "xterm-256color", environment);
  }
  PtyTerminal terminal;
};

TEST(ChoiceListColors, TheCellsItCoveredComeBackInTheTerminalsOwnColours) {
  // The label fills columns 1-6, so the field covers 7-12, and the three choices open below it on
  // rows 3-5.
  AskRun run("--label 'Size: ' --kind choice --choices 'small,medium,large' --width 6");
  PtyTerminal& t = run.terminal;
  ASSERT_TRUE(t.wait_for_cursor(2, 7)) << t.screen_text();
  t.send(f4);
  ASSERT_TRUE(t.wait_for_text(4, 7, "medium")) << t.screen_text();
  // Without this the checks after Esc would also pass for a list that never had colours of its
  // own.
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

// Unless asked, the tools draw in the terminal's own colours: only the
// field has its own.
TEST(ToolColors, TheLabelIsInTheTerminalsOwnColoursAndTheFieldWhiteOnBlue) {
  AskRun run("--label 'Name: ' --width 4");
  PtyTerminal& t = run.terminal;
  ASSERT_TRUE(t.wait_for_cursor(2, 7)) << t.screen_text();
  for (int column = 1; column <= 6; ++column) {
    EXPECT_EQ(t.cell(2, column).fg, terminal_default) << column;
    EXPECT_EQ(t.cell(2, column).bg, terminal_default) << column;
  }
  // The field covers columns 7-10: one check reads its first cell, the other its last.
  EXPECT_EQ(t.cell(2, 7).fg, ansi_white);
  EXPECT_EQ(t.cell(2, 10).bg, ansi_blue);
  EXPECT_FALSE(t.cell(2, 7).underline);
}

// NO_COLOR: no colour at all, the field underlined but for what is dimmed
// (the placeholder); --colors still wins.
TEST(ToolColors, NoColorDrawsNoColourAndUnderlinesTheField) {
  AskRun run("--label 'Name: ' --width 4 --placeholder ab", {"NO_COLOR=1"});
  PtyTerminal& t = run.terminal;
  ASSERT_TRUE(t.wait_for_cursor(2, 7)) << t.screen_text();
  for (int column = 1; column <= 12; ++column) {
    EXPECT_EQ(t.cell(2, column).fg, terminal_default) << column;
    EXPECT_EQ(t.cell(2, column).bg, terminal_default) << column;
    // The placeholder takes columns 7-8 and is dimmed, which leaves only the empty cells 9-10 of
    // the field underlined.
    EXPECT_EQ(t.cell(2, column).underline, column >= 9 && column <= 10) << column;
  }
  t.send("x");
  ASSERT_TRUE(t.wait_for_cursor(2, 8)) << t.screen_text();
  EXPECT_TRUE(t.cell(2, 7).underline) << "typed text is underlined";
  t.send("\r");
  ASSERT_TRUE(t.wait_for_text(3, 1, "got [x] 0")) << t.screen_text();
  EXPECT_FALSE(t.cell(3, 1).underline) << "the terminal's own attributes after it";

  // Only the label gets a colour here, so the field must still be underlined as NO_COLOR asks.
  AskRun coloured("--label 'Name: ' --width 4 --colors label=yellow", {"NO_COLOR=1"});
  ASSERT_TRUE(coloured.terminal.wait_for_cursor(2, 7)) << coloured.terminal.screen_text();
  EXPECT_EQ(coloured.terminal.cell(2, 1).fg, ansi_yellow);
  EXPECT_TRUE(coloured.terminal.cell(2, 7).underline);
}

TEST(ToolColors, TheOptionWinsOverTheVariableAndABadSpecIsAUsageError) {
  // The variable also names a label colour that the option leaves out. A label still in the
  // default colour shows that the two are not merged.
  AskRun run("--label 'Name: ' --width 4 --colors 'field=black:cyan'",
             {"FIELDENTRY_COLORS=field=red:green,label=yellow"});
  PtyTerminal& t = run.terminal;
  ASSERT_TRUE(t.wait_for_cursor(2, 7)) << t.screen_text();
  EXPECT_EQ(t.cell(2, 1).fg, terminal_default) << "the variable is not read at all";
  EXPECT_EQ(t.cell(2, 7).bg, ansi_cyan);
  EXPECT_EQ(t.cell(2, 7).fg, ansi_black);

  AskRun bad("--colors 'label=purple'");
  // Standard error is not captured by the substitution, so the message lands on row 2 and the
  // script's line, with an empty answer, on row 3.
  ASSERT_TRUE(bad.terminal.wait_for_text(3, 1, "got [] 2")) << bad.terminal.screen_text();
  EXPECT_NE(bad.terminal.row_text(2).find("--colors: \"purple\" is not a colour"),
            std::string::npos)
      << bad.terminal.screen_text();

  AskRun bad_variable("", {"FIELDENTRY_COLORS=label=x"});
  ASSERT_TRUE(bad_variable.terminal.wait_for_text(3, 1, "got [] 2"))
      << bad_variable.terminal.screen_text();
  EXPECT_NE(bad_variable.terminal.row_text(2).find("FIELDENTRY_COLORS: "), std::string::npos);
}

TEST(ToolColors, TheFormsTitleLabelsAndFieldsTakeTheirColours) {
  PtyTerminal t(8, 40);
  const std::string script =
      "printf 'before\\r\\n'; values=$(\"$FORM\" --title Order --field Name:4 "
      "--field Count:3:whole); printf 'got %d\\r\\n' $?; sleep 30";
  t.start({"/bin/sh", "-c", script}, "xterm-256color",
          {"FORM=" FORM_PATH, "LANG=C.UTF-8",
           "LC_ALL=", "FIELDENTRY_COLORS=label=light_green:black,field=yellow:red"});
  // "Count" is the longest label, five cells and a blank, so both fields start in column 7.
  ASSERT_TRUE(t.wait_for_cursor(3, 7)) << t.screen_text();
  EXPECT_EQ(t.cell(2, 1).fg, ansi_bright_green) << "the title";
  EXPECT_EQ(t.cell(3, 1).fg, ansi_bright_green);
  EXPECT_EQ(t.cell(4, 1).bg, ansi_black);
  EXPECT_EQ(t.cell(4, 7).bg, ansi_red);
  EXPECT_EQ(t.cell(4, 7).fg, ansi_yellow);
  // Count is three cells wide (7-9), so column 10 lies outside it although Name's field above
  // reaches that far.
  EXPECT_EQ(t.cell(4, 10).bg, terminal_default) << "never written";
}

}  // namespace
}  // namespace e2e
