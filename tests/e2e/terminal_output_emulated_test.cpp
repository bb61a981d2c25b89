// The terminal screen's bytes, played on a real terminal emulator, must show
// what the screen model holds: every character, its colours, the cursor's
// place and visibility. Random runs of console operations, on terminals
// whose motions differ (hpa or not, cub/cuf or single steps only, eight
// colours or none, insert and delete character or not, bce or not) and on
// screens of more than one size, check the choice of the shortest motion, of
// shifting cells or writing them, and the state the output keeps about the
// terminal.
#include <fieldentry/screen_model.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "console/terminal_output.h"
#include "console/terminal_screen.h"
#include "e2e/pty_terminal.h"
#include "support/terminfo_entries.h"

namespace e2e {
namespace {

using fieldentry::ScreenModel;
using fieldentry::TerminalCapabilities;
using fieldentry::TerminalScreen;

// The terminal console's screen part, writing to an emulator instead of a
// terminal: each flush is one write reaching the screen.
class EmulatedConsole : private fieldentry::ByteSink {
 public:
  EmulatedConsole(const TerminalCapabilities& caps, int rows, int columns)
      : terminal_(rows, columns), screen_(caps, rows, columns, *this) {
    screen_.clear();
  }

  TerminalScreen& screen() { return screen_; }
  const ScreenModel& model() const { return screen_.model(); }
  const PtyTerminal& terminal() const { return terminal_; }
  const std::string& sent() const { return sent_; }

 private:
  void write(std::string_view bytes) override {
    sent_ += bytes;
    terminal_.show_on_screen(bytes);
  }

  PtyTerminal terminal_;
  TerminalScreen screen_;
  std::string sent_;
};

using test_support::capabilities_of;

enum class Colors { palette16, eight_and_bold, none };

struct EmulatedTerminal {
  const char* name;
  Colors colors;
  int rows = fieldentry::default_rows;
  int columns = fieldentry::default_columns;
};

// "" when the emulator shows the model, otherwise the first difference.
// `can_hide`: the terminal has civis, without which the cursor stays shown.
std::string difference(const EmulatedConsole& console, Colors colors, bool can_hide) {
  const ScreenModel& model = console.model();
  const PtyTerminal& terminal = console.terminal();
  const int rows = model.rows();
  const int columns = model.columns();
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const fieldentry::Cell& want = model.cell(row, column);
      const Cell shown = terminal.cell(row, column);
      const std::string where = " at " + std::to_string(row) + "," + std::to_string(column);
      if (shown.text != want.text) {
        return "character '" + shown.text + "' instead of '" + want.text + "'" + where;
      }
      if (colors == Colors::none) continue;
      const bool blank = want.text == " ";
      int foreground = fieldentry::pc_to_ansi(want.foreground);
      int background = fieldentry::pc_to_ansi(want.background);
      if (colors == Colors::eight_and_bold) {
        if (!blank && shown.bold != ((want.foreground & 8) != 0)) return "boldness" + where;
        foreground &= 7;
        background &= 7;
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
  // Just past the last column the terminal holds the cursor on the last one.
  const int column = std::min(want.column, columns);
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
    case 2: {
      std::string text(static_cast<std::size_t>(pick(1, 12)), ' ');
      for (char& c : text) c = static_cast<char>(pick(32, 126));
      screen.write_text(text);
      break;
    }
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
  };
  constexpr int runs = 15;
  constexpr int operations = 300;
  for (const EmulatedTerminal& terminal : terminals) {
    const TerminalCapabilities& caps = capabilities_of(terminal.name);
    std::string sent;
    for (int run = 0; run < runs; ++run) {
      SCOPED_TRACE(testing::Message() << terminal.name << " " << terminal.columns << "x"
                                      << terminal.rows << ", run " << run);
      std::mt19937 random(static_cast<unsigned>(run));
      EmulatedConsole console(caps, terminal.rows, terminal.columns);
      console.screen().flush();
      for (int i = 0; i < operations; ++i) {
        // Between writes the terminal is behind the model; after one it must agree.
        if (!random_operation(console, random)) continue;
        ASSERT_EQ(difference(console, terminal.colors, !caps.cursor_invisible.empty()), "")
            << "after operation " << i + 1;
      }
      sent += console.sent();
    }
    // The runs made the terminal shift cells itself where it can.
    for (const std::string* shift : {&caps.delete_char, &caps.insert_char}) {
      if (!shift->empty()) {
        EXPECT_NE(sent.find(*shift), std::string::npos) << terminal.name;
      }
    }
  }
}

}  // namespace
}  // namespace e2e
