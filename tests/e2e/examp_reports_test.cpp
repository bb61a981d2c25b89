// What the demonstration reports on each field's row, cell by cell, as a
// terminal shows it.
#include <gtest/gtest.h>

#include <string>

#include "e2e/examp_expected.h"
#include "e2e/examp_session.h"

namespace e2e {
namespace {

using expected::escape_message;
using expected::padded;
using expected::report_row;
using expected::typed;

// Runs the three fields with these keys, the last key of each ending it, and
// waits for the program to end.
void run_fields(ExampSession& s, const std::string (&keys)[3]) {
  // Each field must be waiting before its keys go out, or they could reach the field before it. A
  // failed ASSERT leaves only this helper; the calling test goes on to its own checks.
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(s.wait_for_field(n));
    // send() and not type(), since the last key ends the field, and after the third the program
    // exits and never waits for a key again.
    s.terminal.send(keys[n - 1]);
  }
  ASSERT_EQ(s.terminal.wait_exit(), 0) << s.terminal.screen_text();
}

// Cyan on black, as the reports write.
void expect_normal_colors(const PtyTerminal& t, int row, int first, int last) {
  for (int column = first; column <= last; ++column) {
    EXPECT_EQ(t.cell(row, column).fg, ansi_cyan) << row << "," << column;
    EXPECT_EQ(t.cell(row, column).bg, ansi_black) << row << "," << column;
  }
}

TEST(ExampReports, EnterReportsTheTextAndTheNumbers) {
  ExampSession s;
  run_fields(s, {"abc\r", "1234\r", "1234.5\r"});
  const PtyTerminal& t = s.terminal;
  EXPECT_EQ(report_row(t, 2), padded("abc            " + typed));
  // The number ends at column 17 and the remark starts at column 20, as in the other two rows; its
  // 29 characters end at column 48.
  EXPECT_EQ(report_row(t, 6), padded("        1,234  " + typed));
  EXPECT_EQ(report_row(t, 10), padded("    1,234.50   " + typed));
  expect_normal_colors(t, 2, 5, 14);
  expect_normal_colors(t, 2, 20, 48);
  expect_normal_colors(t, 6, 5, 17);
  expect_normal_colors(t, 10, 5, 16);
  expect_normal_colors(t, 10, 20, 48);
}

TEST(ExampReports, EscBlanksTheFieldAndSaysSo) {
  ExampSession s;
  run_fields(s, {"abc\x1b", "12\x1b", "1.5\x1b"});
  for (int row : {2, 6, 10}) {
    EXPECT_EQ(report_row(s.terminal, row), padded("               " + escape_message)) << row;
    expect_normal_colors(s.terminal, row, 5, 14);
  }
}

TEST(ExampReports, SecondFieldNamesTheKeyThatEndedIt) {
  for (const auto& [key, message] : expected::reported_keys()) {
    SCOPED_TRACE(message);
    ExampSession s;
    run_fields(s, {"\r", "42" + key, "\r"});
    const PtyTerminal& t = s.terminal;
    // The six field cells are blanked, the nine columns after them are left alone, and the message
    // starts at 5 + 6 + 9 = column 20.
    EXPECT_EQ(t.text(6, 5, 15 + static_cast<int>(message.size())),
              std::string(6, ' ') + std::string(9, ' ') + message);
    expect_normal_colors(t, 6, 5, 10);
    EXPECT_EQ(t.cell(6, 11).bg, ansi_black);
    EXPECT_NE(t.cell(6, 11).fg, ansi_cyan) << "columns 11-19 are not written";
    expect_normal_colors(t, 6, 20, 19 + static_cast<int>(message.size()));
  }
}

TEST(ExampReports, NumbersAreShownWholeAndExact) {
  for (const expected::NumberCase& c : expected::number_cases()) {
    SCOPED_TRACE(c.name);
    // German writes 1.234,50 where the reports expect 1,234.50, so this locale shows whether the
    // layout follows the environment.
    ExampSession s(25, 80, "xterm-256color", {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
    run_fields(s, {"\r", c.field2, c.field3});
    EXPECT_EQ(report_row(s.terminal, 6), padded("      " + c.row6 + "  " + typed));
    // This row holds its own remark because a wide number pushes it along: 9,999,999,999.00 takes
    // 16 columns and a space, so the remark starts at column 22, not 20.
    EXPECT_EQ(report_row(s.terminal, 10), padded(c.row10));
  }
}

}  // namespace
}  // namespace e2e
