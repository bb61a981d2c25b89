// The terminal console's screen part, byte for byte, with a recording sink
// in place of the terminal (xterm-256color's strings: cup ESC [ r ; c H,
// setaf/setab ESC [ 3n m / ESC [ 4n m and ESC [ 9n m / ESC [ 10n m, smkx
// ESC [ ? 1 h ESC =, rmkx ESC [ ? 1 l ESC >, Ss ESC [ n SP q, Se ESC [ 2 SP q,
// clear ESC [ H ESC [ 2 J, sgr0 ESC ( B ESC [ m, op ESC [ 39;49 m, cnorm
// ESC [ ? 12 l ESC [ ? 25 h).
#include "terminal/unix/terminal_screen.h"

#include <fieldentry/console.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/terminfo_entries.h"
#include "support/visible_bytes.h"

namespace {

using namespace fieldentry;
using test_support::capabilities_of;
using test_support::visible;

const std::string clear_xterm = "\x1b[H\x1b[2J";
const std::string reset_xterm = "\x1b(B\x1b[m\x1b[39;49m";
const std::string cursor_normal_xterm = "\x1b[?12l\x1b[?25h";

class RecordingSink : public ByteSink {
 public:
  void write(std::string_view bytes) override { writes.emplace_back(bytes); }
  std::vector<std::string> writes;
};

// A screen whose first clear has been sent and dropped, so that a case sees
// only what its own operations send.
struct Screen {
  Screen(int rows, int columns, const std::string& terminal = "xterm-256color", bool utf8 = false)
      : screen(capabilities_of(terminal), rows, columns, sink, utf8) {
    screen.clear();
    screen.flush();
    sink.writes.clear();
  }
  // What one flush sends.
  std::string flushed() {
    screen.flush();
    std::string all;
    for (const std::string& write : sink.writes) all += write;
    sink.writes.clear();
    return all;
  }

  RecordingSink sink;
  TerminalScreen screen;
};

TEST(TerminalScreen, StartsWithTheKeypadOnAndTheModelsCursorShape) {
  RecordingSink sink;
  TerminalScreen screen(capabilities_of("xterm-256color"), 25, 80, sink);
  screen.start();
  screen.flush();
  ASSERT_EQ(sink.writes.size(), 1U);
  EXPECT_EQ(visible(sink.writes[0]), visible("\x1b[?1h\x1b=\x1b[4 q" + cursor_normal_xterm));
  EXPECT_TRUE(screen.shape_changed());
}

TEST(TerminalScreen, EachFlushIsOneWriteAndNothingToSendIsNone) {
  Screen s(25, 80);
  s.screen.move_cursor(3, 7);
  s.screen.write_text("ab");
  s.screen.set_colors(color::white, color::blue);
  s.screen.move_to_column(20);
  s.screen.write_text("cd");
  s.screen.beep();
  s.screen.flush();
  ASSERT_EQ(s.sink.writes.size(), 1U);
  EXPECT_EQ(visible(s.sink.writes[0]), visible("\x1b[3;7Hab\x1b[11C\x1b[97m\x1b[44mcd\x07"));
  s.screen.flush();
  s.screen.move_cursor(3, 22);  // where the cursor already is
  s.screen.flush();
  EXPECT_EQ(s.sink.writes.size(), 1U);
}

// The model is the terminal's size: text lands anywhere on a large screen,
// and only what fits before the last column's end is written.
TEST(TerminalScreen, WritesAnywhereOnALargeScreenAndCutsAtTheLastColumn) {
  struct Case {
    const char* name;
    int row;
    int column;
    std::string text;
    std::string expected;
    int cursor_column;
  };
  const Case cases[] = {
      {"row 35, column 150", 35, 150, "abc", "\x1b[35;150Habc", 153},
      {"up to the last column", 50, 198, "xyz", "\x1b[50;198Hxyz", 201},
      {"cut at the last column", 2, 199, "xyz", "\x1b[2;199Hxy", 201},
      // The terminal's cursor can go no further than the last column.
      {"nothing fits past it", 3, 201, "xyz", "\x1b[3;200H", 201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(50, 200);
    s.screen.move_cursor(c.row, c.column);
    s.screen.write_text(c.text);
    EXPECT_EQ(visible(s.flushed()), visible(c.expected));
    EXPECT_EQ(s.screen.model().cursor().column, c.cursor_column);
    EXPECT_EQ(s.screen.lowest_written_row(), c.cursor_column > c.column ? c.row : 0);
  }
}

TEST(TerminalScreen, RepaintDrawsEveryCellAndTheCursorAgain) {
  Screen s(4, 10);
  s.screen.set_colors(color::white, color::blue);
  s.screen.move_cursor(2, 4);
  s.screen.write_text("hi");
  s.screen.set_cursor_shape(cursor_shape::block.first_line, cursor_shape::block.last_line);
  s.screen.move_cursor(2, 5);
  s.flushed();
  s.screen.repaint();
  ASSERT_EQ(s.sink.writes.size(), 1U) << "a repaint is one write";
  const std::string blank_row(10, ' ');
  const std::string expected =
      "\x1b[?1h\x1b=" + reset_xterm.substr(0, 6) + "\x1b[39;49m" + clear_xterm + blank_row +
      "\x1b[2;1H   \x1b[97m\x1b[44mhi\x1b[39;49m     \x1b[3;1H" + blank_row + "\x1b[4;1H" +
      std::string(9, ' ') + "\x1b[2 q\x1b[2;5H" + cursor_normal_xterm;
  EXPECT_EQ(visible(s.sink.writes[0]), visible(expected));
}

// Cells a smaller terminal cannot show are kept and drawn again once it
// grows back; the encoder learns the new width.
TEST(TerminalScreen, ResizeRepaintsAtTheNewSizeAndKeepsUnseenCells) {
  Screen s(10, 30);
  s.screen.set_colors(color::white, color::blue);
  s.screen.move_cursor(8, 25);
  s.screen.write_text("hello");
  s.flushed();
  const std::string hello = "\x1b[8;1H" + std::string(24, ' ') + "\x1b[97m\x1b[44mhello";

  s.screen.resize(6, 20);
  EXPECT_EQ(s.screen.rows(), 6);
  EXPECT_EQ(s.screen.columns(), 20);
  const std::string small = s.flushed();
  EXPECT_EQ(small.find("hello"), std::string::npos) << visible(small);
  EXPECT_NE(small.find("\x1b[6;1H" + std::string(19, ' ')), std::string::npos)
      << "the last row but its last cell: " << visible(small);
  EXPECT_EQ(small.find("\x1b[7;"), std::string::npos) << visible(small);

  s.screen.move_cursor(1, 19);
  s.screen.write_text("abc");
  EXPECT_EQ(visible(s.flushed()), visible("\x1b[1;19H\x1b[97m\x1b[44mab"))
      << "cut at the new last column";

  s.screen.resize(10, 30);
  const std::string grown = s.flushed();
  EXPECT_NE(grown.find(hello), std::string::npos) << visible(grown);
}

TEST(TerminalScreen, ClosingLeavesTheCursorBelowTheLowestRowWritten) {
  struct Case {
    const char* name;
    int written_row;  // 0: nothing written
    std::string leave;
  };
  const Case cases[] = {
      {"nothing written", 0, "\r"},
      {"row 40 of 50", 40, "\x1b[41;1H"},
      {"the last row scrolls one line", 50, "\r\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(50, 80);
    if (c.written_row > 0) {
      s.screen.move_cursor(c.written_row, 5);
      s.screen.write_text("x");
    }
    s.flushed();
    // What the program cleared below its rows is blanked in the user's colours.
    const std::string closing = s.screen.closing_bytes();
    EXPECT_TRUE(closing.starts_with(reset_xterm + cursor_normal_xterm + "\x1b[?1l\x1b>"))
        << visible(closing);
    EXPECT_TRUE(closing.ends_with(c.leave + "\x1b[J")) << visible(closing);
  }
}

// On a cleared screen the cells the program never wrote are blanked at the
// close in the user's colours: a row left empty, and each side of what it
// wrote on a row.
TEST(TerminalScreen, ClosingBlanksWhatWasClearedAndNeverWritten) {
  Screen s(4, 20);
  s.screen.set_colors(color::white, color::blue);
  s.screen.move_cursor(2, 5);
  s.screen.write_text("abc");
  s.flushed();
  EXPECT_EQ(visible(s.screen.closing_bytes()),
            visible(reset_xterm + cursor_normal_xterm + "\x1b[?1l\x1b>" +
                    "\x1b[1;1H\x1b[K"       // row 1: never written
                    + "\x1b[2;4H\x1b[1K"    // row 2 before "abc"
                    + "\x1b[4C\x1b[K"       // and after it
                    + "\x1b[3;1H\x1b[J"));  // below the last row written
}

// A screen the program never cleared shows what was there before below
// its rows: the close leaves it alone.
TEST(TerminalScreen, ClosingBlanksNothingOnAScreenNeverCleared) {
  RecordingSink sink;
  TerminalScreen screen(capabilities_of("xterm-256color"), 25, 80, sink);
  screen.move_cursor(3, 5);
  screen.write_text("x");
  screen.flush();
  EXPECT_EQ(visible(screen.closing_bytes()),
            visible(reset_xterm + cursor_normal_xterm + "\x1b[?1l\x1b>\x1b[4;1H"));
  EXPECT_EQ(visible(screen.leave_at_row_bytes(4)), visible("\x1b[4;1H"));
}

// What a signal handler writes is prepared for every row, however tall the
// terminal: the cursor on column 1 of that row, or a new line below the last.
TEST(TerminalScreen, PreparesTheHandlersBytesForEveryRowOfATallTerminal) {
  RecordingSink sink;
  TerminalScreen screen(capabilities_of("xterm-256color"), 600, 80, sink);
  EXPECT_EQ(visible(screen.leave_at_row_bytes(1)), visible("\x1b[1;1H"));
  EXPECT_EQ(visible(screen.leave_at_row_bytes(591)), visible("\x1b[591;1H"));
  EXPECT_EQ(visible(screen.leave_at_row_bytes(601)), visible("\x1b[600;1H\r\n"));
  EXPECT_EQ(visible(screen.reset_bytes()),
            visible(reset_xterm + cursor_normal_xterm + "\x1b[?1l\x1b>"));
  EXPECT_EQ(visible(screen.shape_reset_bytes()), visible("\x1b[2 q"));
  EXPECT_TRUE(sink.writes.empty());
}

// --- UTF-8 ----------------------------------------------------------------

// A character typed at the end of a text costs its own bytes and no motion
// on a UTF-8 terminal, and takes the cells the terminal gives it; what
// cannot be shown is one '?'. A terminal that is not UTF-8 is sent one '?'
// per byte outside ASCII, and the model holds the same.
TEST(TerminalScreenUtf8, ACharacterTypedCostsItsOwnBytes) {
  struct Case {
    const char* name;
    std::string typed;
    std::string utf8_bytes;
    int utf8_cells;
    std::string ascii_bytes;
  };
  const std::string flag = "\U0001F1E9\U0001F1EA";
  const std::string woman_technologist = "\U0001F469\u200d\U0001F4BB";
  const Case cases[] = {
      {"ASCII", "x", "x", 1, "x"},
      {"a wide character", "中", "中", 2, "???"},
      {"an accented letter", "é", "é", 1, "??"},
      {"a letter and a combining mark", "e\u0301", "e\u0301", 1, "e??"},
      {"a flag", flag, flag, 2, "????????"},
      {"a ZWJ emoji", woman_technologist, woman_technologist, 4, "???????????"},
      {"an invalid byte", "\xff", "?", 1, "?"},
      {"a truncated sequence", "\xe4\xb8", "??", 2, "??"},
      {"a combining mark with nothing before it", "\u0301", "?", 1, "??"},
      {"a control character", "\x1b", "?", 1, "?"},
  };
  for (const Case& c : cases) {
    for (const bool utf8 : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (utf8 ? " on UTF-8" : " on ASCII"));
      const std::string& bytes = utf8 ? c.utf8_bytes : c.ascii_bytes;
      const int cells = utf8 ? c.utf8_cells : static_cast<int>(c.ascii_bytes.size());
      Screen s(25, 80, "xterm-256color", utf8);
      s.screen.move_cursor(3, 5);
      s.screen.write_text("ab");
      s.flushed();
      s.screen.write_text(c.typed);
      EXPECT_EQ(visible(s.flushed()), visible(bytes));
      EXPECT_EQ(s.screen.model().cursor().column, 7 + cells);
      EXPECT_EQ(s.screen.model().row_text(3).substr(4, 2 + bytes.size()), "ab" + bytes);
    }
  }
}

TEST(TerminalScreenUtf8, AWideCharacterThatWouldStraddleTheLastColumnIsNotSent) {
  struct Case {
    const char* name;
    int column;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"alone", 80, "中", ""},
      {"after a narrow one", 79, "a中", "a"},
      {"with a narrow one after it", 80, "中x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(25, 80, "xterm-256color", true);
    s.screen.move_cursor(3, c.column);
    s.flushed();
    s.screen.write_text(c.text);
    EXPECT_EQ(visible(s.flushed()), visible(c.expected));
    EXPECT_EQ(s.screen.model().cursor().column, c.column + static_cast<int>(c.expected.size()));
    EXPECT_EQ(s.screen.model().cell(3, 80).text, " ");
  }
}

// The model blanks the other half of a wide character written over in
// part; the terminal is sent the blank too (libvterm, for one, keeps it).
TEST(TerminalScreenUtf8, WritingOverHalfAWideCharacterBlanksTheOtherHalf) {
  struct Case {
    const char* name;
    int column;
    std::string expected;
    std::string cells;
  };
  // From column 7, just after the wide character in columns 5 and 6.
  const Case cases[] = {
      {"the second half", 6, "\b\b x", " x"},
      {"the first half", 5, "\b\bx \b", "x "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(25, 80, "xterm-256color", true);
    s.screen.move_cursor(3, 5);
    s.screen.write_text("中");
    s.flushed();
    s.screen.move_cursor(3, c.column);
    s.screen.write_text("x");
    EXPECT_EQ(visible(s.flushed()), visible(c.expected));
    EXPECT_EQ(s.screen.model().row_text(3).substr(4, 2), c.cells);
  }
}

// A short move right may write the passed cells again, whole characters
// only: never ending inside a wide one. pcansi has cuf1 but no cuf.
TEST(TerminalScreenUtf8, AMoveRightRewritesWholeCharactersOnly) {
  struct Case {
    const char* terminal;
    std::string text;  // written from column 5, the cursor then put back there
    int to_column;
    std::string expected;
  };
  const Case cases[] = {
      {"xterm-256color", "中x", 7, "中"},
      {"pcansi", "a中x", 8, "a中"},
      {"pcansi", "a中x", 7, "\x1b[3;7H"},  // the second half of 中
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.terminal << ", to column " << c.to_column);
    Screen s(25, 80, c.terminal, true);
    s.screen.move_cursor(3, 5);
    s.screen.write_text(c.text);
    s.screen.move_to_column(5);
    s.flushed();
    s.screen.move_to_column(c.to_column);
    EXPECT_EQ(visible(s.flushed()), visible(c.expected));
  }
}

// A wide character is written with its first cell, once; on the last row
// one that covers the last cell is left out, as the last cell is.
TEST(TerminalScreenUtf8, RepaintWritesEachCharacterOnce) {
  Screen s(4, 10, "xterm-256color", true);
  s.screen.move_cursor(2, 1);
  s.screen.write_text("a中b");
  s.screen.move_cursor(4, 9);
  s.screen.write_text("中");
  s.screen.move_cursor(1, 1);
  s.flushed();
  s.screen.repaint();
  const std::string blank_row(10, ' ');
  const std::string expected = "\x1b[?1h\x1b=" + reset_xterm.substr(0, 6) + "\x1b[39;49m" +
                               clear_xterm + blank_row + "\x1b[2;1Ha中b" + std::string(6, ' ') +
                               "\x1b[3;1H" + blank_row + "\x1b[4;1H" + std::string(8, ' ') +
                               "\x1b[1;1H" + cursor_normal_xterm;
  ASSERT_EQ(s.sink.writes.size(), 1U);
  EXPECT_EQ(visible(s.sink.writes[0]), visible(expected));
}

}  // namespace

namespace {

TEST(TerminalScreenColors, AColourOutsideThePaletteSendsNothingAndKeepsTheColours) {
  Screen s(4, 10);
  s.screen.set_colors(color::white, color::blue);
  EXPECT_THROW(s.screen.set_colors(-1, color::black), std::invalid_argument);
  EXPECT_THROW(s.screen.set_text_style(8), std::invalid_argument);
  s.screen.write_text("a");
  EXPECT_EQ(visible(s.flushed()), visible("\x1b[97m\x1b[44ma"));
}

// What was written in a style is drawn in it again.
TEST(TerminalScreenColors, ARepaintDrawsTheStylesAgain) {
  Screen s(2, 6);
  s.screen.move_cursor(1, 2);
  s.screen.set_text_style(text_style::underline);
  s.screen.write_text("ab");
  s.screen.set_text_style(text_style::plain);
  s.screen.write_text("c");
  s.flushed();
  s.screen.repaint();
  ASSERT_EQ(s.sink.writes.size(), 1U);
  EXPECT_NE(s.sink.writes[0].find(" \x1b[4mab\x1b(B\x1b[m\x1b[39;49mc  "), std::string::npos)
      << visible(s.sink.writes[0]);
}

}  // namespace
