// The demonstration as a user meets it: the real program on a terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>

#include "e2e/examp_expected.h"
#include "e2e/examp_session.h"

namespace e2e {
namespace {

using expected::alphanumeric_title;
using expected::decimal_title;
using expected::numeric_title;

TEST(ExampScreen, FirstFieldIsTitledAndPaintedCyanOnRed) {
  for (int rows : {25, 24}) {
    SCOPED_TRACE(testing::Message() << "80x" << rows);
    ExampSession s(rows, 80);
    ASSERT_TRUE(s.wait_for_field(1));
    PtyTerminal& t = s.terminal;
    // Four blanks, the 39 characters of the title and seven blanks make up the 50 columns read, so
    // stray text on either side of the title fails too.
    EXPECT_EQ(t.text(1, 1, 50), "    " + alphanumeric_title + std::string(7, ' '));
    for (int column = 5; column < 5 + 39; ++column) {
      EXPECT_EQ(t.cell(1, column).fg, ansi_cyan) << column;
      EXPECT_EQ(t.cell(1, column).bg, ansi_black) << column;
    }
    for (int column = 5; column <= 14; ++column) {
      EXPECT_EQ(t.cell(2, column).fg, ansi_cyan) << column;
      EXPECT_EQ(t.cell(2, column).bg, ansi_red) << column;
    }
    // The cells on both sides of the field, columns 15 and 4, show that the red covers exactly ten
    // columns.
    EXPECT_EQ(t.cell(2, 15).bg, ansi_black);
    EXPECT_EQ(t.cell(2, 4).bg, ansi_black);
    // Row 5 is where the second title will go. It has to stay empty until the first field has
    // ended.
    EXPECT_EQ(t.row_text(5), std::string(80, ' ')) << "the second field is not drawn yet";
    EXPECT_TRUE(t.cursor().visible);
    EXPECT_EQ(t.cursor().shape, underline_cursor) << "overwrite mode shows the thin bar";
    EXPECT_EQ(t.bells(), 0);
    // On the alternate screen the fields and reports would vanish when the program ends.
    EXPECT_FALSE(t.alternate_screen_used());
  }
}

TEST(ExampEditing, TypingMovingAndInsertingInBothCursorKeyModes) {
  // Cursor keys come in two forms, depending on the mode the terminal is in, and the same edits
  // must work with both.
  for (bool application_mode : {true, false}) {
    SCOPED_TRACE(application_mode ? "application cursor keys" : "normal cursor keys");
    ExampSession s;
    ASSERT_TRUE(s.wait_for_field(1));
    PtyTerminal& t = s.terminal;
    s.type("abc" + xterm::left(application_mode) + xterm::left(application_mode));
    // Three characters leave the cursor on column 8, and two Lefts bring it to column 6, on the b.
    EXPECT_EQ(t.cursor().column, 6);
    s.type(std::string(xterm::insert));
    EXPECT_EQ(t.cursor().shape, block_cursor);
    s.type("x");
    EXPECT_EQ(s.field_text(1), "axbc      ");
    EXPECT_EQ(t.cursor().column, 7);
    EXPECT_TRUE(t.cursor().visible);
    EXPECT_EQ(t.cursor().shape, block_cursor) << "edits keep the insert-mode block";
    // The second Insert goes back to overwriting, so y replaces the b on column 7. Right then
    // moves from the c on column 8 to column 9, where Delete has nothing to remove and gives the
    // first bell.
    s.type(std::string(xterm::insert) + "y" + xterm::right(application_mode) +
           std::string(xterm::del));
    EXPECT_EQ(t.cursor().shape, underline_cursor);
    EXPECT_EQ(s.field_text(1), "axyc      ");
    EXPECT_EQ(t.bells(), 1) << "Delete past the end is refused";
    s.type(xterm::right(application_mode));
    EXPECT_EQ(t.bells(), 2) << "Right stops one past the end";
    // The cursor is still on column 9, so the two Backspaces take the c and then the y and leave
    // it on column 7.
    s.type(std::string(xterm::backspace) + std::string(xterm::backspace));
    EXPECT_EQ(s.field_text(1), "ax        ");
    EXPECT_EQ(t.cursor().column, 7);
    s.type(xterm::home(application_mode) + xterm::end(application_mode));
    EXPECT_EQ(t.bells(), 4) << "Home and End are refused in the first field";
    EXPECT_EQ(t.cursor().column, 7);
    for (int column = 5; column <= 14; ++column) EXPECT_EQ(t.cell(2, column).bg, ansi_red);
    // Inserting and deleting move only the field's own cells: the rest of
    // the row is as it was, which a terminal's insert or delete character
    // would not leave it.
    EXPECT_EQ(t.text(2, 15, 66), std::string(66, ' '));
    for (int column = 15; column <= 80; ++column) EXPECT_EQ(t.cell(2, column).bg, ansi_black);
  }
}

TEST(ExampEditing, FullFieldRefusesTheEleventhCharacter) {
  ExampSession s;
  ASSERT_TRUE(s.wait_for_field(1));
  s.type("0123456789X");
  EXPECT_EQ(s.field_text(1), "0123456789");
  // A full field leaves the cursor on column 15, one past its last cell. The refused X must not be
  // drawn there, which the background check below confirms.
  EXPECT_EQ(s.terminal.cursor().column, 15);
  EXPECT_EQ(s.terminal.bells(), 1);
  EXPECT_EQ(s.terminal.cell(2, 15).bg, ansi_black);
}

// Keys the first field has no use for: each is one refused key, one bell,
// and nothing reaches the text.
TEST(ExampKeys, EachKeyWithoutMeaningBeepsOnceAndLeavesTheField) {
  // Most of these are several bytes long but still one key: the two bytes of a UTF-8 é or the six
  // of ESC [ 1 ; 5 C must give one bell, not one for each byte, and none of their bytes may show
  // up as text.
  const std::string keys[] = {
      std::string(xterm::tab),
      xterm::f(1),
      xterm::f(10),
      xterm::f(11),
      xterm::f(12),
      "\x1b[1;5C",
      "\x1b[15;2~",
      "\x1bO2P",
      "\x1bx",
      "\xc3\xa9",
      "\x7e",
      "\x01",
      "\x1b[<0;10;5M",
      "\x1b[3$",
      "\n",
      xterm::up(true),
      std::string(xterm::page_down),
  };
  // One session serves the whole list, so bytes left over from one key would spoil the count or
  // the text of the next.
  ExampSession s;
  ASSERT_TRUE(s.wait_for_field(1));
  s.type("ab");
  int expected_bells = 0;
  for (const std::string& key : keys) {
    SCOPED_TRACE(testing::PrintToString(key));
    s.type(key);
    ++expected_bells;
    // The bell count runs on through the session, so it has to grow by exactly one for each key.
    EXPECT_EQ(s.terminal.bells(), expected_bells);
    EXPECT_EQ(s.field_text(1), "ab        ");
    EXPECT_EQ(s.terminal.cursor().column, 7);
  }
  s.type("c");
  EXPECT_EQ(s.field_text(1), "abc       ") << "the field is still open";
}

TEST(ExampKeys, ALoneEscEndsTheFieldAndLaterTextGoesToTheNext) {
  ExampSession s;
  ASSERT_TRUE(s.wait_for_field(1));
  s.terminal.send(xterm::esc);
  // The wait also keeps the Esc alone. Text sent right behind it could be read together with it as
  // one key, as ESC x is in the list above.
  ASSERT_TRUE(s.wait_for_field(2));
  s.type("12");
  EXPECT_EQ(s.field_text(2), "12    ");
  EXPECT_EQ(s.terminal.bells(), 0);
}

TEST(ExampKeys, SecondFieldEndsOnEveryReportedKey) {
  // Home, End and the arrows appear in more than one form, since what a terminal sends for them
  // depends on its type and mode. This test checks only that the field ends without a bell; the
  // message for each key is checked with the reports.
  const std::string keys[] = {
      std::string(xterm::tab),
      xterm::f(1),
      xterm::f(2),
      xterm::f(3),
      xterm::f(4),
      xterm::f(5),
      xterm::f(6),
      xterm::f(7),
      xterm::f(8),
      xterm::f(9),
      xterm::f(10),
      xterm::home(true),
      xterm::home(false),
      xterm::end(true),
      "\x1b[4~",
      xterm::up(false),
      xterm::down(true),
      std::string(xterm::page_up),
      std::string(xterm::page_down),
  };
  for (const std::string& key : keys) {
    SCOPED_TRACE(testing::PrintToString(key));
    // A field that has ended cannot be entered again, so each key gets a program of its own.
    ExampSession s;
    ASSERT_TRUE(s.wait_for_field(1));
    s.terminal.send(xterm::enter);
    ASSERT_TRUE(s.wait_for_field(2));
    s.terminal.send(key);
    EXPECT_TRUE(s.wait_for_field(3));
    EXPECT_EQ(s.terminal.bells(), 0);
  }
}

TEST(ExampKeys, NumericFieldsTakeOnlyTheirNumbers) {
  ExampSession s;
  ASSERT_TRUE(s.wait_for_field(1));
  s.terminal.send(xterm::enter);
  ASSERT_TRUE(s.wait_for_field(2));
  s.type("-1a2.3-");
  // The a, the point and the second minus are refused with a bell each, which leaves -123 and
  // three bells.
  EXPECT_EQ(s.field_text(2), "-123  ");
  EXPECT_EQ(s.terminal.bells(), 3);
  s.terminal.send(xterm::enter);
  ASSERT_TRUE(s.wait_for_field(3));
  s.type("12.345" + xterm::f(5) + std::string(xterm::tab));
  // The 5 would be a third decimal. F5 and Tab end the second field but mean nothing in this one,
  // so three more bells make six and the field stays open.
  EXPECT_EQ(s.field_text(3), "12.34     ");
  EXPECT_EQ(s.terminal.bells(), 6) << "a third decimal, F5 and Tab are refused";
}

TEST(ExampPaste, APastedLineBreakNeitherEndsTheFieldNorSpillsIntoTheNext) {
  ExampSession s;
  ASSERT_TRUE(s.wait_for_field(1));
  // The test writes the paste markers itself, while a real terminal sends them only after the
  // program has asked for them with this sequence.
  EXPECT_NE(s.terminal.output().find("\x1b[?2004h"), std::string::npos) << "bracketed paste is on";
  s.type("\x1b[200~abc\r\ndef\x1b[201~");
  // The CR LF pair turns into a single space, not two, so the text is seven characters long.
  EXPECT_EQ(s.field_text(1), "abc def   ");
  EXPECT_EQ(s.terminal.bells(), 0);
  // Too long for the field: the rest is dropped with one beep for it all.
  s.type("\x1b[200~" + std::string(3100, 'x') + "\x1b[201~");
  // Seven characters were there, so three of the 3100 fit and the other 3097 are dropped.
  EXPECT_EQ(s.field_text(1), "abc defxxx");
  EXPECT_EQ(s.terminal.bells(), 1);
  // An Enter outside the paste markers ends the field as usual.
  s.terminal.send(xterm::enter);
  ASSERT_TRUE(s.wait_for_field(2));
  // The numeric rules hold for pasted characters: a letter and a second
  // minus are dropped.
  s.type("\x1b[200~-1a2-\x1b[201~");
  EXPECT_EQ(s.field_text(2), "-12   ");
  // One more bell for the whole paste, although two characters were dropped from it.
  EXPECT_EQ(s.terminal.bells(), 2);
}

TEST(ExampRun, EndsAfterTheThirdFieldWithTheTerminalAsItWas) {
  ExampSession s;
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.wait_for_field(1));
  // Insert changes the cursor's shape, so that there is something to put back at the end.
  s.type(std::string(xterm::insert) + "hi");
  t.send(xterm::enter);
  ASSERT_TRUE(s.wait_for_field(2));
  t.send("\x1bOM");  // keypad Enter
  ASSERT_TRUE(s.wait_for_field(3));
  t.send(xterm::enter);
  ASSERT_EQ(t.wait_exit(), 0) << t.screen_text();
  EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
  EXPECT_TRUE(t.cursor().visible);
  // The third field's report on row 10 is the last thing written.
  EXPECT_EQ(t.cursor().row, 11) << "the prompt goes below the last row written";
  EXPECT_EQ(t.cursor().column, 1);
  EXPECT_FALSE(t.alternate_screen_used());
  EXPECT_NE(t.output().find("\x1b[?1l"), std::string::npos) << "keypad mode is switched back";
  EXPECT_NE(t.output().find("\x1b[2 q"), std::string::npos)
      << "the terminal's own cursor shape is restored";
  EXPECT_EQ(t.text(9, 5, static_cast<int>(decimal_title.size())), decimal_title);
  EXPECT_EQ(t.text(5, 5, static_cast<int>(numeric_title.size())), numeric_title);
  EXPECT_EQ(t.cell(1, 5).bg, ansi_black) << "what it drew stays";
  // What the program cleared and never wrote has the terminal's own
  // background again: the rows it left empty, each side of what it wrote,
  // and the rows where the shell goes on.
  for (const auto& [row, column] : {std::pair{1, 1}, {1, 80}, {3, 40}, {11, 1}, {25, 80}}) {
    EXPECT_EQ(t.cell(row, column).bg, -1) << "row " << row << ", column " << column;
  }
}

TEST(ExampRun, SignalsEndItWithTheTerminalRestored) {
  struct Case {
    const char* name;
    int signal_number;
    bool by_key;
  };
  // wait_exit() gives 128 plus the signal's number: 130 for SIGINT, 143 for SIGTERM and 131 for
  // SIGQUIT.
  const Case cases[] = {
      {"Ctrl-C", SIGINT, true},
      {"SIGTERM", SIGTERM, false},
      {"SIGQUIT from Ctrl-\\", SIGQUIT, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExampSession s;
    PtyTerminal& t = s.terminal;
    ASSERT_TRUE(s.wait_for_field(1));
    s.type(std::string(xterm::insert) + "ab");
    if (c.by_key) {
      t.send(c.signal_number == SIGINT ? "\x03" : "\x1c");
    } else {
      ::kill(t.pid(), c.signal_number);
    }
    EXPECT_EQ(t.wait_exit(), 128 + c.signal_number);
    EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
    EXPECT_TRUE(t.cursor().visible);
    // The field on row 2 is the last row drawn, so the prompt belongs at the start of row 3.
    EXPECT_EQ(t.cursor().row, 3);
    EXPECT_EQ(t.cursor().column, 1);
    EXPECT_EQ(t.cursor().shape, block_cursor) << "xterm's own shape, from Se";
    // The last reset has to come after the last switch to a red background. A reset found just
    // anywhere in the output would prove nothing, as one may come before more drawing.
    EXPECT_GT(t.output().rfind("\x1b[m"), t.output().rfind("\x1b[41m")) << "colours are reset";
    EXPECT_EQ(t.cell(3, 1).bg, -1) << "the terminal's own background below the field";
  }
}

// A hang-up sent while the terminal is still there (kill -HUP) ends the
// program with the terminal given back whole, as any ending signal does:
// bracketed paste, keypad and cursor-key modes off, the cursor as it was.
// (A terminal really gone gets not a byte more: ClosingTheTerminal... below.)
TEST(ExampRun, AHangUpWithTheTerminalStillThereGivesItBack) {
  ExampSession s;
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.wait_for_field(1));
  s.type(std::string(xterm::insert) + "ab");
  // type() has waited until the program was idle, so whatever comes after this point belongs to
  // the ending. Without the mark, a show-cursor sequence from earlier drawing could pass for the
  // restoring one.
  const std::size_t written = t.output().size();
  ::kill(t.pid(), SIGHUP);
  EXPECT_EQ(t.wait_exit(), 128 + SIGHUP);
  const std::string restore = t.output().substr(written);
  // In this order: bracketed paste off, cursor keys back to normal, the cursor's shape, and the
  // cursor shown.
  for (const char* off : {"\x1b[?2004l", "\x1b[?1l", "\x1b[2 q", "\x1b[?25h"}) {
    EXPECT_NE(restore.find(off), std::string::npos) << off;
  }
  EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
}

TEST(ExampRun, AWaitingFieldUsesNoProcessorTime) {
  ExampSession s;
  ASSERT_TRUE(s.wait_for_field(1));
  const long before = s.terminal.cpu_ticks();
  // A loop that kept asking for keys without blocking would run up processor time all through this
  // second; one that blocks uses next to none, and a single tick is let pass.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // A program that had ended would use no processor time either, so it must be seen waiting before
  // the count means anything.
  ASSERT_TRUE(s.terminal.wait_idle()) << "still running and waiting";
  EXPECT_LE(s.terminal.cpu_ticks() - before, 1) << "the key loop blocks between keys";
}

TEST(ExampRun, MonochromeTerminalShowsTheFieldInReverseVideo) {
  // The vt100 entry in terminfo has no colours, so the field can only stand out by an attribute.
  ExampSession s(24, 80, "vt100");
  // This has to be set before the wait: wait_for_field() looks for a red background by default,
  // which never comes on this terminal.
  s.expected_field_background = -1;
  ASSERT_TRUE(s.wait_for_field(1));
  s.type("ok");
  for (int column = 5; column <= 14; ++column) EXPECT_TRUE(s.terminal.cell(2, column).reverse);
  // The title and the first cell past the field stay plain, so the reverse video marks the field
  // alone.
  EXPECT_FALSE(s.terminal.cell(1, 5).reverse);
  EXPECT_FALSE(s.terminal.cell(2, 15).reverse);
  EXPECT_EQ(s.field_text(1), "ok        ");
}

// Without a usable terminal: one line on standard error, a non-zero status,
// and not one byte of terminal control.
TEST(ExampStartup, RefusesABrokenEnvironmentWithOneLine) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::string term;
    int rows;
    int cols;
    std::string message;
  };
  const std::string examp = EXAMP_PATH;
  // The two size cases each miss one limit by one, 10 rows where 11 are needed and 59 columns
  // where 60 are, with the other dimension large enough. The messages give columns first, while
  // the fields here give rows first.
  const Case cases[] = {
      {"too few rows",
       {examp},
       "xterm-256color",
       10,
       80,
       "examp: the terminal is 80x10; at least 60x11 (columns x rows) is needed"},
      {"too few columns",
       {examp},
       "xterm-256color",
       25,
       59,
       "examp: the terminal is 59x25; at least 60x11 (columns x rows) is needed"},
      {"unknown TERM",
       {examp},
       "no-such-terminal",
       25,
       80,
       "examp: terminal type 'no-such-terminal' is not known to terminfo"},
      {"no TERM", {examp}, "", 25, 80, "examp: TERM is not set: cannot tell what the terminal is"},
      {"dumb terminal",
       {examp},
       "dumb",
       25,
       80,
       "examp: terminal type 'dumb' cannot move the cursor"},
      {"input not a terminal",
       {"/bin/sh", "-c", "exec " + examp + " </dev/null"},
       "xterm",
       25,
       80,
       "examp: standard input and output must be a terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyTerminal t(c.rows, c.cols);
    t.start(c.argv, c.term);
    EXPECT_EQ(t.wait_exit(), 1);
    // The whole output is compared, not searched, so a second line or a single control sequence
    // would fail the test. The terminal turns the program's newline into CR LF.
    EXPECT_EQ(t.output(), c.message + "\r\n");
    // A refusal must also leave the terminal's modes as they were at the start.
    EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
  }
}

}  // namespace
}  // namespace e2e
