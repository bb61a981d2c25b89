// examp.exe under Wine as a user meets it: the Windows console backend end
// to end, read off the terminal Wine draws on. What the terminal cannot
// show under Wine (the cursor's height) is wine_cursor_test's.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "e2e/wine_examp_session.h"

namespace e2e {
namespace {

using expected::alphanumeric_title;
using expected::decimal_title;
using expected::escape_message;
using expected::numeric_title;
using expected::padded;
using expected::report_row;
using expected::typed;

// Runs the three fields with these keys, the last key of each ending it, and
// waits for the program to end.
void run_fields(WineExamp& s, const std::string (&keys)[3]) {
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(s.wait_for_field(n));
    s.session.send(keys[n - 1]);
  }
  ASSERT_EQ(s.session.wait_exit(), 0) << s.terminal.screen_text();
}

// Black, as Wine's console draws it: it takes the terminal's own colours
// for the console's first ones, light grey on black, so black comes as the
// terminal's default background until some other background has been set
// (and as SGR 40 after that).
bool black(int background) { return background == ansi_black || background == -1; }

void expect_cyan_on_red(const PtyTerminal& t, int row, int first, int last) {
  for (int column = first; column <= last; ++column) {
    EXPECT_EQ(t.cell(row, column).fg, ansi_cyan) << row << "," << column;
    EXPECT_EQ(t.cell(row, column).bg, ansi_red) << row << "," << column;
  }
}

void expect_cyan_on_black(const PtyTerminal& t, int row, int first, int last) {
  for (int column = first; column <= last; ++column) {
    EXPECT_EQ(t.cell(row, column).fg, ansi_cyan) << row << "," << column;
    EXPECT_TRUE(black(t.cell(row, column).bg)) << row << "," << column;
  }
}

TEST(WineExampScreen, EachFieldComesUnderItsTitleCyanOnRed) {
  WineExamp s;
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.wait_for_field(1));
  EXPECT_EQ(t.text(1, 1, 50), "    " + alphanumeric_title + std::string(7, ' '));
  expect_cyan_on_black(t, 1, 5, 4 + static_cast<int>(alphanumeric_title.size()));
  expect_cyan_on_red(t, 2, 5, 14);
  EXPECT_TRUE(black(t.cell(2, 4).bg));
  EXPECT_TRUE(black(t.cell(2, 15).bg));
  EXPECT_EQ(t.row_text(5), std::string(80, ' ')) << "the second field is not drawn yet";
  EXPECT_EQ(t.bells(), 0);
  s.session.send(xterm::enter);
  ASSERT_TRUE(s.wait_for_field(2));
  EXPECT_EQ(t.text(5, 5, static_cast<int>(numeric_title.size())), numeric_title);
  expect_cyan_on_red(t, 6, 5, 10);
  EXPECT_TRUE(black(t.cell(6, 11).bg));
  s.session.send(xterm::enter);
  ASSERT_TRUE(s.wait_for_field(3));
  EXPECT_EQ(t.text(9, 5, static_cast<int>(decimal_title.size())), decimal_title);
  expect_cyan_on_red(t, 10, 5, 14);
  EXPECT_EQ(t.bells(), 0);
}

// Wine's console leaves the cursor keys in normal mode: xterm sends CSI
// sequences for them.
TEST(WineExampEditing, TypingMovingInsertingAndDeleting) {
  WineExamp s;
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.wait_for_field(1));
  s.type("abc" + xterm::left(false) + xterm::left(false));
  EXPECT_EQ(t.cursor().column, 6);
  s.type(std::string(xterm::insert) + "x");
  EXPECT_EQ(s.field_text(1), "axbc      ") << "inserted";
  EXPECT_EQ(t.cursor().column, 7);
  s.type(std::string(xterm::insert) + "y");
  EXPECT_EQ(s.field_text(1), "axyc      ") << "overwritten";
  s.type(xterm::right(false) + std::string(xterm::del));
  EXPECT_EQ(t.bells(), 1) << "Delete past the end is refused";
  s.type(xterm::right(false));
  EXPECT_EQ(t.bells(), 2) << "Right stops one past the end";
  s.type(xterm::left(false) + std::string(xterm::del));
  EXPECT_EQ(s.field_text(1), "axy       ") << "Delete under the cursor";
  EXPECT_EQ(t.cursor().column, 8);
  s.type(std::string(xterm::backspace) + std::string(xterm::backspace));
  EXPECT_EQ(s.field_text(1), "a         ");
  EXPECT_EQ(t.cursor().column, 6);
  // Home and End as ESC [ H and ESC [ F: keys the first field refuses.
  s.type(xterm::home(false) + xterm::end(false));
  EXPECT_EQ(t.bells(), 4);
  EXPECT_EQ(t.cursor().column, 6);
  EXPECT_TRUE(t.cursor().visible);
  expect_cyan_on_red(t, 2, 5, 14);
  EXPECT_EQ(t.text(2, 15, 66), std::string(66, ' '));
}

TEST(WineExampEditing, AFullFieldRefusesTheEleventhCharacter) {
  WineExamp s;
  ASSERT_TRUE(s.wait_for_field(1));
  s.type("0123456789X");
  EXPECT_EQ(s.field_text(1), "0123456789");
  EXPECT_EQ(s.terminal.cursor().column, 15);
  EXPECT_EQ(s.terminal.bells(), 1);
  EXPECT_TRUE(black(s.terminal.cell(2, 15).bg));
}

// Keys the first field has no use for: each is one refused key, one beep
// (BEL on the terminal), and nothing reaches the text.
TEST(WineExampKeys, EachKeyWithoutMeaningBeepsOnce) {
  const std::string keys[] = {
      std::string(xterm::tab),
      xterm::f(1),
      xterm::f(10),
      xterm::f(11),
      xterm::f(12),
      "\x1b[1;5C",   // Ctrl-Right: the classic call has no word moves
      "\x1b[15;2~",  // Shift-F5
      "\xc3\xa9",    // é: the classic call takes 32-125
      "~",           // 126
      "\x01",        // Ctrl-A
      xterm::up(false),
      std::string(xterm::page_down),
  };
  WineExamp s;
  ASSERT_TRUE(s.wait_for_field(1));
  s.type("ab");
  int expected_bells = 0;
  for (const std::string& key : keys) {
    SCOPED_TRACE(testing::PrintToString(key));
    s.type(key);
    ++expected_bells;
    EXPECT_EQ(s.terminal.bells(), expected_bells);
    EXPECT_EQ(s.field_text(1), "ab        ");
    EXPECT_EQ(s.terminal.cursor().column, 7);
  }
  s.type("c");
  EXPECT_EQ(s.field_text(1), "abc       ") << "the field is still open";
}

TEST(WineExampKeys, ALoneEscEndsTheFieldAndLaterTextGoesToTheNext) {
  WineExamp s;
  ASSERT_TRUE(s.wait_for_field(1));
  s.session.send(xterm::esc);
  s.session.send("1");  // after the pause that keeps the Esc alone
  ASSERT_TRUE(s.terminal.wait_for_text(6, 5, "1     ")) << s.terminal.screen_text();
  ASSERT_TRUE(s.session.wait_idle());
  EXPECT_EQ(report_row(s.terminal, 2), padded("               " + escape_message));
  EXPECT_EQ(s.terminal.bells(), 0);
}

TEST(WineExampKeys, NumericFieldsTakeOnlyTheirNumbers) {
  WineExamp s;
  ASSERT_TRUE(s.wait_for_field(1));
  s.session.send(xterm::enter);
  ASSERT_TRUE(s.wait_for_field(2));
  s.type("-1a2.3-");
  EXPECT_EQ(s.field_text(2), "-123  ");
  EXPECT_EQ(s.terminal.bells(), 3);
  s.session.send(xterm::enter);
  ASSERT_TRUE(s.wait_for_field(3));
  s.type("12.345" + xterm::f(5) + std::string(xterm::tab));
  EXPECT_EQ(s.field_text(3), "12.34     ");
  EXPECT_EQ(s.terminal.bells(), 6) << "a third decimal, F5 and Tab are refused";
}

// Every key the second field reports ends it with its message on the row;
// the third field then waits.
TEST(WineExampReports, TheSecondFieldNamesTheKeyThatEndedIt) {
  for (const auto& [key, message] : expected::reported_keys()) {
    SCOPED_TRACE(message);
    WineExamp s;
    run_fields(s, {"\r", "42" + key, "\r"});
    const PtyTerminal& t = s.terminal;
    EXPECT_EQ(t.text(6, 5, 15 + static_cast<int>(message.size())), std::string(15, ' ') + message);
    expect_cyan_on_black(t, 6, 20, 19 + static_cast<int>(message.size()));
    EXPECT_EQ(t.bells(), 0);
  }
}

TEST(WineExampReports, EnterReportsTheTextAndEscSaysSo) {
  {
    WineExamp s;
    run_fields(s, {"abc\r", "1234\r", "1234.5\r"});
    const PtyTerminal& t = s.terminal;
    EXPECT_EQ(report_row(t, 2), padded("abc            " + typed));
    EXPECT_EQ(report_row(t, 6), padded("        1,234  " + typed));
    EXPECT_EQ(report_row(t, 10), padded("    1,234.50   " + typed));
    expect_cyan_on_black(t, 2, 5, 14);
    expect_cyan_on_black(t, 10, 20, 48);
  }
  {
    WineExamp s;
    run_fields(s, {"abc\x1b", "12\x1b", "1.5\x1b"});
    for (int row : {2, 6, 10}) {
      EXPECT_EQ(report_row(s.terminal, row), padded("               " + escape_message)) << row;
      expect_cyan_on_black(s.terminal, row, 5, 14);
    }
  }
}

// Thousands separators and the decimal point are the program's own,
// whatever Windows locale Wine takes from the environment.
TEST(WineExampReports, NumbersAreShownWholeAndExactInAnyLocale) {
  for (const expected::NumberCase& c : expected::number_cases()) {
    SCOPED_TRACE(c.name);
    WineExamp s(25, 80, {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
    run_fields(s, {"\r", c.field2, c.field3});
    EXPECT_EQ(report_row(s.terminal, 6), padded("      " + c.row6 + "  " + typed));
    EXPECT_EQ(report_row(s.terminal, 10), padded(c.row10));
  }
}

TEST(WineExampRun, EndsWithStatusZeroAndTheCursorShown) {
  WineExamp s;
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.wait_for_field(1));
  s.type(std::string(xterm::insert) + "hi");
  s.session.send(xterm::enter);
  ASSERT_TRUE(s.wait_for_field(2));
  s.session.send(xterm::enter);
  ASSERT_TRUE(s.wait_for_field(3));
  s.session.send(xterm::enter);
  ASSERT_EQ(s.session.wait_exit(), 0) << t.screen_text();
  EXPECT_TRUE(t.cursor().visible);
  EXPECT_EQ(report_row(t, 2), padded("hi             " + typed));
  EXPECT_EQ(t.text(9, 5, static_cast<int>(decimal_title.size())), decimal_title);
}

// The key loop blocks between keys: the program and its console sleep
// (wineserver's own clock tick is Wine's, not the program's).
TEST(WineExampRun, AWaitingFieldUsesNoProcessorTime) {
  WineExamp s;
  ASSERT_TRUE(s.wait_for_field(1));
  const long long before = s.session.program_cpu_ns();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(s.session.wait_idle()) << "still running and waiting";
  EXPECT_LT(s.session.program_cpu_ns() - before, 20'000'000) << "under 2% of one CPU";
}

// Without a console fit for it: one line, status 1, and the console
// otherwise untouched (nothing drawn, the cursor shown).
TEST(WineExampStartup, RefusesAConsoleItCannotUseWithOneLine) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    int rows;
    std::string message;
  };
  const std::string examp = windows_program("examp");
  const Case cases[] = {
      {"too few rows",
       {examp},
       10,
       "examp: the console window is 80x10; at least 60x11 (columns x rows) is needed"},
      {"output redirected",
       {"cmd", "/c", windows_path(examp) + " > NUL"},
       25,
       "examp: standard output is not a console (it is redirected, or there is no console)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WineSession s(test_prefix(), c.argv, c.rows, 80);
    EXPECT_EQ(s.wait_exit(), 1);
    // Wine wraps the line at the window's edge.
    std::string shown;
    for (int row = 1; row <= c.rows; ++row) shown += s.terminal.row_text(row);
    EXPECT_EQ(shown, c.message + std::string(80 * c.rows - c.message.size(), ' '));
    EXPECT_TRUE(s.terminal.cursor().visible);
    EXPECT_EQ(s.terminal.bells(), 0);
  }
}

}  // namespace
}  // namespace e2e
