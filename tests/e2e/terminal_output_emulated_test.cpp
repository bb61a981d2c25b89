// The terminal screen's bytes, played on a real terminal emulator (libvterm,
// reading UTF-8), must show what the screen model holds: every character,
// its colours, the cursor's place and visibility. Random runs of console
// operations, on terminals whose motions differ (hpa or not, cub/cuf or
// single steps only, eight colours or none, insert and delete character or
// not, bce or not) and on screens of more than one size, check the choice of
// the shortest motion, of shifting cells or writing them, and the state the
// output keeps about the terminal. The text mixes ASCII with accented
// letters, wide (CJK) characters, combining marks, a flag, a ZWJ emoji,
// invalid bytes and control characters; a terminal that is not UTF-8 is
// sent ASCII only.
#include <fieldentry/screen_model.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"
#include "support/terminfo_entries.h"
#include "support/visible_bytes.h"
#include "terminal/unix/terminal_output.h"
#include "terminal/unix/terminal_screen.h"

namespace e2e {
namespace {

using fieldentry::ScreenModel;
using fieldentry::TerminalCapabilities;
using fieldentry::TerminalScreen;

// The terminal console's screen part, writing to an emulator instead of a
// terminal: each flush is one write reaching the screen.
class EmulatedConsole : private fieldentry::ByteSink {
 public:
  EmulatedConsole(const TerminalCapabilities& caps, int rows, int columns, bool utf8 = true)
      : terminal_(rows, columns), screen_(caps, rows, columns, *this, utf8) {
    screen_.clear();
  }

  TerminalScreen& screen() { return screen_; }
  const ScreenModel& model() const { return screen_.model(); }
  const TerminalCapabilities& capabilities() const { return screen_.capabilities(); }
  const PtyTerminal& terminal() const { return terminal_; }
  const std::string& sent() const { return sent_; }
  const std::string& last_write() const { return last_write_; }

 private:
  void write(std::string_view bytes) override {
    sent_ += bytes;
    last_write_ = bytes;
    terminal_.show_on_screen(without_g0_designation(bytes));
  }

  // Once G0 is designated (xterm's sgr0 sends ESC ( B, US-ASCII, which it
  // already is) libvterm 0.1.4 decodes ASCII apart from UTF-8, and then
  // takes the combining marks after an ASCII letter in the last column for
  // a character of their own on the next row. xterm does not; the
  // designation changes nothing else, so the emulator is not shown it.
  static std::string without_g0_designation(std::string_view bytes) {
    std::string shown(bytes);
    for (std::size_t at = shown.find("\x1b(B"); at != std::string::npos;
         at = shown.find("\x1b(B", at)) {
      shown.erase(at, 3);
    }
    return shown;
  }

  PtyTerminal terminal_;
  TerminalScreen screen_;
  std::string sent_;
  std::string last_write_;
};

using test_support::capabilities_of;

enum class Colors { palette16, eight_and_bold, none };

struct EmulatedTerminal {
  const char* name;
  Colors colors;
  int rows = fieldentry::default_rows;
  int columns = fieldentry::default_columns;
  bool utf8 = true;
};

// The cells the model's character at `column` takes: its own and the
// continuation cells after it.
int model_width(const ScreenModel& model, int row, int column) {
  int width = 1;
  while (column + width <= model.columns() && model.is_continuation(row, column + width)) ++width;
  return width;
}

// The emulator's text in `width` cells from `column`, joined: libvterm keeps
// a ZWJ sequence or a flag, which the model holds in its first cell, as the
// characters it is made of, one to a cell or two.
std::string emulated_text(const PtyTerminal& terminal, int row, int column, int width) {
  std::string text;
  for (int c = column; c < column + width; ++c) text += terminal.cell(row, c).text;
  return text;
}

// "" when the emulator shows the model, otherwise the first difference.
// `can_hide`: the terminal has civis, without which the cursor stays shown.
// The terminal's own colours are what its op sets: libvterm's defaults (-1)
// for SGR 39;49, light grey on black where op is SGR 37;40 (pcansi).
std::string difference(const EmulatedConsole& console, Colors colors, bool can_hide) {
  const bool op_is_grey_on_black = console.capabilities().original_pair == "\x1b[37;40m";
  const ScreenModel& model = console.model();
  const PtyTerminal& terminal = console.terminal();
  const int rows = model.rows();
  const int columns = model.columns();
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns;) {
      const fieldentry::Cell& want = model.cell(row, column);
      const Cell shown = terminal.cell(row, column);
      const std::string where = " at " + std::to_string(row) + "," + std::to_string(column);
      if (want.text.empty()) return "the model holds half a character" + where;
      const int width = model_width(model, row, column);
      const std::string shown_text = emulated_text(terminal, row, column, width);
      column += width;
      if (shown_text != want.text) {
        return "character '" + shown_text + "' instead of '" + want.text + "'" + where;
      }
      if (colors == Colors::none) continue;
      const bool blank = want.text == " ";
      const auto ansi = [colors, op_is_grey_on_black](int pc, int grey_on_black) {
        if (pc == fieldentry::color::terminal_default) {
          return op_is_grey_on_black ? grey_on_black : -1;
        }
        const int shown_color = fieldentry::pc_to_ansi(pc);
        return colors == Colors::eight_and_bold ? shown_color & 7 : shown_color;
      };
      const int foreground = ansi(want.foreground, 7);
      const int background = ansi(want.background, 0);
      if (colors == Colors::eight_and_bold && !blank &&
          shown.bold != (want.foreground != fieldentry::color::terminal_default &&
                         (want.foreground & 8) != 0)) {
        return "boldness" + where;
      }
      if (!blank && shown.fg != foreground) {
        return "foreground " + std::to_string(shown.fg) + " instead of " +
               std::to_string(foreground) + where;
      }
      if (shown.bg != background) {
        return "background " + std::to_string(shown.bg) + " instead of " +
               std::to_string(background) + where;
      }
    }
  }
  const fieldentry::CursorState& want = model.cursor();
  const Cursor shown = terminal.cursor();
  // Just past the last column the terminal holds the cursor on the last
  // character: libvterm on the first cell of a wide one.
  int column = std::min(want.column, columns);
  if (want.column > columns && shown.column < column && model.is_continuation(want.row, column) &&
      shown.column + model_width(model, want.row, shown.column) - 1 == columns) {
    column = shown.column;
  }
  if (shown.row != want.row || shown.column != column) {
    return "cursor at " + std::to_string(shown.row) + "," + std::to_string(shown.column) +
           " instead of " + std::to_string(want.row) + "," + std::to_string(column);
  }
  if (shown.visible != (want.visible || !can_hide)) return "cursor visibility";
  return {};
}

// An edit inside a field, as the field writes it: from the cursor, the run
// of cells in its colours (at most `longest`) written again moved one cell
// right behind a new character, or one cell left before it; the cursor then
// back in the run, or left after it. Other text, in other colours, may
// follow on the row.
void shifting_edit(EmulatedConsole& console, int longest, bool insert, char fresh, bool back) {
  TerminalScreen& screen = console.screen();
  const ScreenModel& model = console.model();
  const int columns = model.columns();
  const int row = model.cursor().row;
  const int first = std::min(model.cursor().column, columns);
  const fieldentry::Cell& start = model.cell(row, first);
  const auto same_colours = [&](int column) {
    const fieldentry::Cell& cell = model.cell(row, column);
    return cell.foreground == start.foreground && cell.background == start.background;
  };
  int last = first;
  while (last < columns && last - first + 1 < longest && same_colours(last + 1)) ++last;
  std::string text;
  if (insert) text += fresh;
  for (int column = insert ? first : first + 1; column <= (insert ? last - 1 : last); ++column) {
    text += model.cell(row, column).text;
  }
  if (!insert) text += fresh;
  screen.set_colors(start.foreground, start.background);
  screen.move_cursor(row, first);
  screen.write_text(text);
  if (back) screen.move_to_column(insert ? first + 1 : first);
}

// Characters of every kind the model and the terminal must agree on: one
// to four cells, made of one to three code points, and ones that cannot be
// shown (an invalid byte, a truncated sequence, a combining mark with
// nothing before it, a control character), which become '?'.
constexpr const char* unusual_characters[] = {
    "\u00e9",
    "\u00fc",
    "\u4e2d",
    "\u6587",
    "e\u0301",
    "\U0001F1E9\U0001F1EA",
    "\U0001F469\u200d\U0001F4BB",
    "\xff",
    "\xe4\xb8",
    "\u0301",
    "\x07",
};

std::string random_text(std::mt19937& random, int length) {
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  constexpr int kinds = static_cast<int>(std::size(unusual_characters));
  std::string text;
  for (int i = 0; i < length; ++i) {
    if (pick(0, 3) == 0) {
      text += unusual_characters[pick(0, kinds - 1)];
    } else {
      text += static_cast<char>(pick(32, 126));
    }
  }
  return text;
}

// Text on a few colours only, so that moves right often pass cells in the
// colours in effect and may be rewritten. True when the output was sent.
bool random_operation(EmulatedConsole& console, std::mt19937& random) {
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  TerminalScreen& screen = console.screen();
  const int rows = screen.rows();
  const int columns = screen.columns();
  const int near_column = console.model().cursor().column + pick(-9, 9);
  switch (pick(0, 11)) {
    case 0:
    case 1:
    case 2:
      screen.write_text(random_text(random, pick(1, 12)));
      break;
    case 3:
    case 4:
      screen.move_to_column(std::clamp(near_column, 1, columns + 1));
      break;
    case 5:
      screen.move_to_column(pick(1, columns + 1));
      break;
    case 6:
      screen.move_cursor(pick(1, rows), pick(1, columns));
      break;
    case 7: {
      // Bright ones among them: 8 and up.
      constexpr int yellow = 14;
      constexpr int light_blue = 9;
      constexpr int palette[] = {fieldentry::color::light_gray, fieldentry::color::cyan,
                                 fieldentry::color::red,        yellow,
                                 fieldentry::color::black,      light_blue};
      screen.set_colors(palette[pick(0, 5)], palette[pick(0, 4)]);
      break;
    }
    case 8:
      screen.set_cursor_visible(pick(0, 3) != 0);
      break;
    case 9: {
      // As long as a wide field.
      std::string text(static_cast<std::size_t>(pick(20, 70)), ' ');
      for (char& c : text) c = static_cast<char>(pick(32, 126));
      screen.write_text(text);
      break;
    }
    case 10:
      shifting_edit(console, pick(1, 70), pick(0, 1) == 0, static_cast<char>(pick(32, 126)),
                    pick(0, 3) != 0);
      break;
    default:
      screen.flush();
      return true;
  }
  return false;
}

TEST(TerminalOutputOnAnEmulator, ShowsWhatTheModelHoldsAfterEveryWrite) {
  const EmulatedTerminal terminals[] = {
      {"xterm-256color", Colors::palette16},  // hpa, cub/cuf, BS
      {"rxvt-unicode-256color", Colors::palette16},
      {"linux", Colors::eight_and_bold},
      {"pcansi", Colors::eight_and_bold},  // single steps only: no hpa, cub or cuf
      {"vt100", Colors::none},             // no hpa; reverse video for colours
      {"xterm", Colors::eight_and_bold},
      {"screen-256color", Colors::palette16},  // no bce
      {"tmux-256color", Colors::palette16},
      {"vte-256color", Colors::palette16},
      {"mach", Colors::none},  // no msgr: attributes go with each move
      {"xterm-256color", Colors::palette16, 50, 200},
      {"linux", Colors::eight_and_bold, 60, 132},
      // Not UTF-8: every byte of a character outside ASCII is one '?'.
      {"xterm-256color", Colors::palette16, 25, 80, false},
      {"vt100", Colors::none, 24, 80, false},
  };
  constexpr int runs = 15;
  constexpr int operations = 300;
  for (const EmulatedTerminal& terminal : terminals) {
    const TerminalCapabilities& caps = capabilities_of(terminal.name);
    std::string sent;
    for (int run = 0; run < runs; ++run) {
      SCOPED_TRACE(testing::Message()
                   << terminal.name << " " << terminal.columns << "x" << terminal.rows
                   << (terminal.utf8 ? "" : ", not UTF-8") << ", run " << run);
      std::mt19937 random(static_cast<unsigned>(run));
      EmulatedConsole console(caps, terminal.rows, terminal.columns, terminal.utf8);
      console.screen().flush();
      for (int i = 0; i < operations; ++i) {
        // Between writes the terminal is behind the model; after one it must agree.
        if (!random_operation(console, random)) continue;
        ASSERT_EQ(difference(console, terminal.colors, !caps.cursor_invisible.empty()), "")
            << "after operation " << i + 1 << ", which sent "
            << test_support::visible(console.last_write());
      }
      sent += console.sent();
    }
    if (!terminal.utf8) {
      EXPECT_TRUE(std::all_of(sent.begin(), sent.end(),
                              [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
          << terminal.name << " is sent bytes outside ASCII";
    }
    // The runs made the terminal shift cells itself where it can.
    for (const std::string* shift : {&caps.delete_char, &caps.insert_char}) {
      if (!shift->empty()) {
        EXPECT_NE(sent.find(*shift), std::string::npos) << terminal.name;
      }
    }
  }
}

// Wide characters cut by what is written over them, and characters at the
// row's end: each write, flushed on its own, must leave the emulator showing
// the model, which must hold the cells given.
TEST(TerminalOutputOnAnEmulator, WideCharactersCutOrAtTheRowsEnd) {
  struct Write {
    int column;
    const char* text;
  };
  struct Case {
    const char* name;
    std::vector<Write> writes;
    int from_column;  // of the cells checked, on row 3
    std::vector<std::string> cells;
  };
  const std::string woman_technologist = "\U0001F469\u200d\U0001F4BB";
  const std::string flag = "\U0001F1E9\U0001F1EA";
  const Case cases[] = {
      {"a narrow character over the first half",
       {{10, "中文"}, {10, "x"}},
       10,
       {"x", " ", "文", ""}},
      {"a narrow character over the second half",
       {{10, "中文"}, {11, "x"}},
       10,
       {" ", "x", "文", ""}},
      {"a wide character over two halves", {{10, "中文"}, {11, "中"}}, 10, {" ", "中", "", " "}},
      {"a wide character over a wide one", {{10, "中"}, {10, "文"}}, 10, {"文", ""}},
      {"narrow characters over a wide one", {{10, "中"}, {10, "ab"}}, 10, {"a", "b"}},
      {"a ZWJ emoji cut in its third cell",
       {{10, woman_technologist.c_str()}, {12, "x"}},
       10,
       {" ", " ", "x", " "}},
      {"a ZWJ emoji cut in its second cell",
       {{10, woman_technologist.c_str()}, {11, "é"}},
       10,
       {" ", "é", " ", " "}},
      {"a flag cut in its second cell", {{10, flag.c_str()}, {11, "x"}}, 10, {" ", "x"}},
      {"a combining mark joins the letter", {{10, "e\u0301"}, {11, "x"}}, 10, {"e\u0301", "x"}},
      {"what cannot be shown", {{10, "\u0301a\xff\x1b"}}, 10, {"?", "a", "?", "?"}},
      {"a wide character straddling the last column", {{79, "a中"}}, 79, {"a", " "}},
      {"a wide character in the last two columns", {{79, "中"}}, 79, {"中", ""}},
      {"the last column over a wide character's second half",
       {{79, "中"}, {80, "x"}},
       79,
       {" ", "x"}},
      {"the last but one column over a wide character", {{79, "中"}, {79, "x"}}, 79, {"x", " "}},
  };
  for (const char* name : {"xterm-256color", "pcansi", "screen-256color", "vt100"}) {
    const TerminalCapabilities& caps = capabilities_of(name);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " on " << name);
      EmulatedConsole console(caps, 25, 80);
      console.screen().flush();
      for (const Write& write : c.writes) {
        console.screen().move_cursor(3, write.column);
        console.screen().write_text(write.text);
        console.screen().flush();
        ASSERT_EQ(difference(console, Colors::none, !caps.cursor_invisible.empty()), "");
      }
      for (std::size_t i = 0; i < c.cells.size(); ++i) {
        EXPECT_EQ(console.model().cell(3, c.from_column + static_cast<int>(i)).text, c.cells[i])
            << "cell " << c.from_column + static_cast<int>(i);
      }
    }
  }
}

// Moves right over wide characters, as a field's cursor makes them after
// each character, and into one: rewritten cells are whole characters, and
// a write inside one blanks its first half. Without cuf
// (pcansi) rewriting a wide character is the shortest move over it.
TEST(TerminalOutputOnAnEmulator, MovesRightOverWideCharactersLandWhereTheModelSays) {
  const std::string text = "a中\U0001F1E9\U0001F1EAe\u0301\U0001F469\u200d\U0001F4BBb";
  for (const char* name : {"xterm-256color", "pcansi"}) {
    const TerminalCapabilities& caps = capabilities_of(name);
    for (int from = 1; from <= 12; ++from) {
      for (int to = from + 1; to <= 14; ++to) {
        SCOPED_TRACE(testing::Message()
                     << "from column " << from << " to " << to << " on " << name);
        EmulatedConsole console(caps, 25, 80);
        console.screen().move_cursor(3, 1);
        console.screen().write_text(text);
        console.screen().move_cursor(3, from);
        console.screen().flush();
        console.screen().move_to_column(to);
        console.screen().flush();
        ASSERT_EQ(difference(console, Colors::none, !caps.cursor_invisible.empty()), "");
        console.screen().write_text("z");
        console.screen().flush();
        ASSERT_EQ(difference(console, Colors::none, !caps.cursor_invisible.empty()), "");
      }
    }
  }
}

// A long text moved by one cell, as a wide field's insert or delete writes
// it, on a row that holds wide characters after it: whatever the output
// chooses (shifting cells or writing them), the row must come out whole.
TEST(TerminalOutputOnAnEmulator, TextsMovedByOneCellBesideWideCharacters) {
  std::string letters;
  for (int i = 0; i < 59; ++i) letters += static_cast<char>('a' + i % 26);
  const std::string beyond = "中文é\U0001F469\u200d\U0001F4BB";  // columns 72 to 80
  for (const char* name : {"xterm-256color", "linux", "screen-256color", "pcansi"}) {
    const TerminalCapabilities& caps = capabilities_of(name);
    for (const bool insert : {true, false}) {
      SCOPED_TRACE(testing::Message() << (insert ? "insert" : "delete") << " on " << name);
      EmulatedConsole console(caps, 25, 80);
      TerminalScreen& screen = console.screen();
      screen.set_colors(fieldentry::color::white, fieldentry::color::blue);
      screen.move_cursor(3, 11);
      screen.write_text(insert ? letters + " " : "x" + letters);
      screen.set_colors(fieldentry::color::brown, fieldentry::color::black);
      screen.move_cursor(3, 72);
      screen.write_text(beyond);
      screen.flush();
      screen.set_colors(fieldentry::color::white, fieldentry::color::blue);
      screen.move_cursor(3, 11);
      screen.write_text(insert ? "x" + letters : letters + " ");
      screen.flush();
      ASSERT_EQ(difference(console, Colors::none, !caps.cursor_invisible.empty()), "");
      EXPECT_EQ(console.model().cell(3, 72).text, "中");
    }
  }
}

}  // namespace
}  // namespace e2e
