// The terminal screen's bytes, played on a real terminal emulator, must show
// what the screen model holds: every character, its colours, the cursor's
// place and visibility. Random runs of console operations, on terminals
// whose motions differ (hpa or not, cub/cuf or single steps only, eight
// colours or none) and on screens of more than one size, check the choice
// of the shortest motion and the state the output keeps about the terminal.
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

 private:
  void write(std::string_view bytes) override { terminal_.show_on_screen(bytes); }

  PtyTerminal terminal_;
  TerminalScreen screen_;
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
      if (shown.text != std::string(1, want.ch)) {
        return "character '" + shown.text + "' instead of '" + want.ch + "'" + where;
      }
      if (colors == Colors::none) continue;
      const bool blank = want.ch == ' ';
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
  switch (pick(0, 9)) {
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
      {"xterm-256color", Colors::palette16, 50, 200},
      {"linux", Colors::eight_and_bold, 60, 132},
  };
  constexpr int runs = 15;
  constexpr int operations = 300;
  for (const EmulatedTerminal& terminal : terminals) {
    const TerminalCapabilities& caps = capabilities_of(terminal.name);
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
    }
  }
}

}  // namespace
}  // namespace e2e
