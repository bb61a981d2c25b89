// Byte-exact checks of what TerminalOutput sends, against the terminfo entries
// installed on this machine. The expected bytes are the terminals' documented
// control sequences, written out by hand:
//   xterm, xterm-256color, screen, linux, mach:
//     cup ESC [ row ; col H (1-based), cub1 BS, cuf1 ESC [ C, cuf ESC [ n C,
//     cr CR, setaf n ESC [ 3n m, setab n ESC [ 4n m, bold ESC [ 1 m
//   xterm, xterm-256color: civis ESC [ ? 25 l, cnorm ESC [ ? 12 l ESC [ ? 25 h,
//     Ss ESC [ n SP q, Se ESC [ 2 SP q, sgr0 ESC ( B ESC [ m, op ESC [ 39;49 m,
//     clear ESC [ H ESC [ 2 J; colours 8-15 of xterm-256color ESC [ 9n m / ESC [ 10n m
//   vt100: no colours, rev ESC [ 7 m, sgr0 ESC [ m SI, clear ESC [ H ESC [ J
//     (the entry pads most of its strings with $<n>)
//   linux: no Ss, but its own shape ESC [ ? n c (6 block, 2 underline, 0 its
//     default), which cnorm ESC [ ? 25 h ESC [ ? 0 c resets; civis
//     ESC [ ? 25 l ESC [ ? 1 c; sgr0 ESC [ m SI
//   screen: eight colours without bce, clear ESC [ H ESC [ J
//   mach, mach-color: no msgr (attributes are lost when the cursor moves),
//     sgr0 ESC [ 0 m
//   pcansi: cub1 ESC [ D and cuf1 ESC [ C, but neither cuf nor hpa
#include "terminal/unix/terminal_output.h"

#include <fieldentry/console.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/terminfo_entries.h"
#include "support/visible_bytes.h"

namespace {

using namespace fieldentry;

// The bright half of the PC palette.
constexpr int dark_gray = 8;
constexpr int light_blue = 9;
constexpr int light_cyan = 11;
constexpr int light_red = 12;
constexpr int yellow = 14;

using test_support::capabilities_of;

using test_support::visible;

// Every case starts from a known terminal state: the cursor shown at row 3,
// column 10, light grey on black in place. The bytes that set it up are
// dropped, so a case sees only what its own operations send.
constexpr int start_row = 3;
constexpr int start_column = 10;

using Operations = std::function<void(TerminalOutput&)>;

// Whether the terminal's text is UTF-8: ASCII costs the same bytes either way.
constexpr bool text_encodings[] = {false, true};

std::string bytes_of(const std::string& terminal, const Operations& operations, bool utf8 = false) {
  TerminalOutput out(capabilities_of(terminal), nullptr, utf8);
  out.move(start_row, start_column - 1);
  out.put("x", color::light_gray, color::black);
  out.take();
  operations(out);
  return out.take();
}

struct OutputCase {
  const char* name;
  const char* terminal;
  Operations operations;
  std::string expected;
};

void expect_bytes(const std::vector<OutputCase>& cases) {
  for (const OutputCase& c : cases) {
    for (const bool utf8 : text_encodings) {
      SCOPED_TRACE(testing::Message() << c.name << " on " << c.terminal << (utf8 ? ", UTF-8" : ""));
      EXPECT_EQ(visible(bytes_of(c.terminal, c.operations, utf8)), visible(c.expected));
    }
  }
}

Operations write(std::string text, int foreground = color::light_gray,
                 int background = color::black) {
  return [=](TerminalOutput& out) { out.put(text, foreground, background); };
}

Operations move_to(int row, int column) {
  return [=](TerminalOutput& out) { out.move(row, column); };
}

Operations then(std::vector<Operations> steps) {
  return [=](TerminalOutput& out) {
    for (const Operations& step : steps) step(out);
  };
}

// Sends what is pending and drops it, so the next steps start from there.
void drop_pending(TerminalOutput& out) { out.take(); }

void hide(TerminalOutput& out) { out.set_visible(false); }
void show(TerminalOutput& out) { out.set_visible(true); }

// --- colours --------------------------------------------------------------

TEST(TerminalOutputColors, PcPaletteIndicesMapToTheTerminalsColourNumbers) {
  struct Mapping {
    const char* name;
    int pc;
    int ansi;
  };
  // ANSI: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan,
  // 7 white, +8 the bright versions.
  const Mapping mappings[] = {
      {"black", 0, 0},         {"blue", 1, 4},
      {"green", 2, 2},         {"cyan", 3, 6},
      {"red", 4, 1},           {"magenta", 5, 5},
      {"brown", 6, 3},         {"light grey", 7, 7},
      {"dark grey", 8, 8},     {"light blue", 9, 12},
      {"light green", 10, 10}, {"light cyan", 11, 14},
      {"light red", 12, 9},    {"light magenta", 13, 13},
      {"yellow", 14, 11},      {"white", 15, 15},
  };
  for (const Mapping& m : mappings) {
    EXPECT_EQ(pc_to_ansi(m.pc), m.ansi) << m.name;
  }
}

TEST(TerminalOutputColors, SendOnlyTheColoursThatChange) {
  expect_bytes({
      {"cyan on red", "xterm-256color", write("y", color::cyan, color::red), "\033[36m\033[41my"},
      {"colours already in place", "xterm-256color", write("y"), "y"},
      {"only the background changes", "xterm-256color", write("y", color::light_gray, color::blue),
       "\033[44my"},
      {"only the foreground changes", "xterm-256color", write("y", color::green, color::black),
       "\033[32my"},
      {"same colours twice", "xterm-256color",
       then({write("y", color::cyan, color::red), write("z", color::cyan, color::red)}),
       "\033[36m\033[41myz"},
      {"bright foreground", "xterm-256color", write("y", yellow, color::black), "\033[93my"},
      {"dark grey foreground", "xterm-256color", write("y", dark_gray, color::black), "\033[90my"},
      {"bright background", "xterm-256color", write("y", color::light_gray, light_red),
       "\033[101my"},
      {"cyan on red", "xterm", write("y", color::cyan, color::red), "\033[36m\033[41my"},
      {"bright foreground is bold", "xterm", write("y", light_cyan, color::black),
       "\033[1m\033[36my"},
      {"bright background is the base colour", "xterm", write("y", color::light_gray, light_blue),
       "\033[44my"},
      {"bold off again", "xterm",
       then({write("y", light_cyan, color::black), write("z", color::cyan, color::black)}),
       "\033[1m\033[36my\033(B\033[m\033[36m\033[40mz"},
      {"white on blue", "linux", write("y", color::white, color::blue), "\033[1m\033[44my"},
      {"red background is reverse video", "vt100", write("y", color::light_gray, color::red),
       "\033[7my"},
      {"black background is normal", "vt100",
       then({write("y", color::light_gray, color::red), write("z")}), "\033[7my\033[m\017z"},
      {"foreground alone changes nothing", "vt100", write("y", color::cyan, color::black), "y"},
  });
}

// On a terminal without msgr the attributes go when the cursor moves, so
// they must be set after the motion, not before it.
TEST(TerminalOutputColors, AttributesOutliveTheMotionBeforeTheCharacters) {
  expect_bytes({
      {"reverse video after a move", "mach",
       then({move_to(5, 5), write("B", color::light_gray, color::red)}), "\033[5;5H\033[7mB"},
      {"reverse video again after the next move", "mach",
       then({write("A", color::light_gray, color::red), move_to(5, 5),
             write("B", color::light_gray, color::red)}),
       "\033[7mA\033[0m\033[5;5H\033[7mB"},
      {"bold after a move", "mach-color",
       then({move_to(5, 5), write("B", light_cyan, color::black)}), "\033[5;5H\033[1m\033[36mB"},
      {"bold and colours again after the next move", "mach-color",
       then({write("A", light_cyan, color::black), move_to(5, 5),
             write("B", light_cyan, color::black)}),
       "\033[1m\033[36mA\033[0m\033[5;5H\033[1m\033[36m\033[40mB"},
  });
}

// The terminal's own colours: where op is ECMA-48's SGR 39;49, SGR 39 or
// 49 for one half alone; elsewhere op, then the other half's colour again
// (pcansi's op is ESC [ 37 ; 40 m); nothing where there are no colours.
TEST(TerminalOutputColors, TheTerminalsOwnColoursAreItsDefaultPair) {
  constexpr int own = color::terminal_default;
  expect_bytes({
      {"both", "xterm-256color", write("y", own, own), "\033[39;49my"},
      {"the foreground alone", "xterm-256color", write("y", own, color::black), "\033[39my"},
      {"the background alone", "xterm-256color", write("y", color::light_gray, own), "\033[49my"},
      {"from them to a colour", "xterm-256color",
       then({write("y", own, own), write("z", color::cyan, own)}), "\033[39;49my\033[36mz"},
      {"after bold, which sgr0 ends", "xterm",
       then({write("y", light_cyan, color::black), write("z", own, own)}),
       "\033[1m\033[36my\033(B\033[m\033[39;49mz"},
      {"op, then the other half", "pcansi", write("y", own, color::blue), "\033[37;40m\033[44my"},
      {"no colours", "vt100", write("y", own, own), "y"},
      {"no reverse video for the own background", "vt100",
       then({write("y", color::light_gray, color::red), write("z", own, own)}),
       "\033[7my\033[m\017z"},
  });
}

Operations styled(std::string text, int style, int foreground = color::light_gray,
                  int background = color::black) {
  return [=](TerminalOutput& out) { out.put(text, foreground, background, style); };
}

// smul and rev turn a style on; only sgr0 turns one off, and the colours are
// sent again after it.
TEST(TerminalOutputStyles, UnderlineAndReverseVideoAndTheirEnd) {
  expect_bytes({
      {"underline", "xterm-256color", styled("y", text_style::underline), "\033[4my"},
      {"reverse", "xterm-256color", styled("y", text_style::reverse), "\033[7my"},
      {"both", "xterm-256color", styled("y", text_style::all), "\033[4m\033[7my"},
      {"the same style twice", "xterm-256color",
       then({styled("y", text_style::underline), styled("z", text_style::underline)}), "\033[4myz"},
      {"reverse added to the underline", "xterm-256color",
       then({styled("y", text_style::underline), styled("z", text_style::all)}),
       "\033[4my\033[7mz"},
      {"the underline ended", "xterm-256color",
       then({styled("y", text_style::underline), write("z")}),
       "\033[4my\033(B\033[m\033[37m\033[40mz"},
      {"underline without colours", "vt100", styled("y", text_style::underline), "\033[4my"},
      {"reverse of a field without colours is reverse once", "vt100",
       styled("y", text_style::reverse, color::light_gray, color::red), "\033[7my"},
      {"reverse video for an underline without smul", "cons25", styled("y", text_style::underline),
       "\033[7my"},
      {"underline again after a move without msgr", "mach",
       then(
           {styled("A", text_style::underline), move_to(5, 5), styled("B", text_style::underline)}),
       "\033[4mA\033[0m\033[5;5H\033[4mB"},
  });
}

// --- echo -----------------------------------------------------------------

TEST(TerminalOutputEcho, OneCharacterInPlaceCostsOneByte) {
  for (const char* terminal : {"xterm-256color", "xterm", "vt100", "linux"}) {
    SCOPED_TRACE(terminal);
    EXPECT_EQ(visible(bytes_of(terminal, write("y"))), "y");
    EXPECT_EQ(visible(bytes_of(terminal, then({move_to(start_row, start_column), write("y")}))),
              "y");
    EXPECT_EQ(visible(bytes_of(terminal, then({write("y"), write("z")}))), "yz");
  }
}

// --- motion ---------------------------------------------------------------

TEST(TerminalOutputMotion, UseTheShortestMotionTheTerminalHas) {
  // From row 3, column 10.
  expect_bytes({
      {"one left", "xterm-256color", move_to(3, 9), "\b"},
      {"three left", "xterm-256color", move_to(3, 7), "\b\b\b"},
      {"one right", "xterm-256color", move_to(3, 11), "\033[C"},
      {"three right", "xterm-256color", move_to(3, 13), "\033[3C"},
      {"to column 1", "xterm-256color", move_to(3, 1), "\r"},
      {"another row", "xterm-256color", move_to(7, 10), "\033[7;10H"},
      {"nowhere", "xterm-256color", move_to(3, 10), ""},
      {"one left", "linux", move_to(3, 9), "\b"},
      {"one right", "linux", move_to(3, 11), "\033[C"},
      {"one right", "vt100", move_to(3, 11), "\033[C"},
      {"another row", "vt100", move_to(12, 40), "\033[12;40H"},
      {"far left without hpa: CR, then right", "vt100",
       then({move_to(3, 40), drop_pending, move_to(3, 2)}), "\r\033[C"},
      {"far left without hpa: cub", "vt100", then({move_to(3, 40), drop_pending, move_to(3, 4)}),
       "\033[36D"},
      {"one left", "pcansi", move_to(3, 9), "\033[D"},
      {"far right without cuf", "pcansi", move_to(3, 30), "\033[3;30H"},
      {"to column 1", "pcansi", move_to(3, 1), "\r"},
      {"before a write", "xterm-256color", then({move_to(3, 11), write("y")}), "\033[Cy"},
  });
}

TEST(TerminalOutputMotion, OnlyTheLastTargetBeforeOutputCounts) {
  expect_bytes({
      {"overridden by a nearer target", "xterm-256color", then({move_to(20, 70), move_to(3, 11)}),
       "\033[C"},
      {"overridden by the current position", "xterm-256color",
       then({move_to(20, 70), move_to(1, 1), move_to(3, 10)}), ""},
      {"overridden before a write", "xterm-256color",
       then({move_to(20, 70), move_to(3, 9), write("y")}), "\by"},
  });
}

TEST(TerminalOutputMotion, WritingTheLastColumnLeavesThePositionUnknown) {
  expect_bytes({
      {"last column written, one left", "xterm-256color",
       then({move_to(2, 76), write("abcde"), move_to(2, 79)}), "\033[2;76Habcde\033[2;79H"},
      {"last column written, to column 1", "xterm-256color",
       then({move_to(2, 76), write("abcde"), move_to(2, 1)}), "\033[2;76Habcde\033[2;1H"},
      {"last column written, next row", "xterm-256color",
       then({move_to(2, 76), write("abcde"), move_to(3, 1)}), "\033[2;76Habcde\033[3;1H"},
      {"column 79 written, one left", "xterm-256color",
       then({move_to(2, 75), write("abcde"), move_to(2, 79)}), "\033[2;75Habcde\b"},
  });
}

// --- visibility -----------------------------------------------------------

// Only the visibility at the end of a write reaches the terminal, except
// around a write too long to be shown at once.
TEST(TerminalOutputVisibility, OnlyTheEndOfEachWriteCounts) {
  const std::string civis = "\033[?25l";
  const std::string cnorm = "\033[?12l\033[?25h";
  const std::string long_text(600, 'x');
  expect_bytes({
      {"hide, write, move, show", "xterm-256color", then({hide, write("abc"), move_to(5, 1), show}),
       "abc\033[5;1H"},
      {"hide, write a long text, show", "xterm-256color", then({hide, write(long_text), show}),
       civis + long_text + cnorm},
      {"hide then show", "xterm-256color", then({hide, show}), ""},
      {"hide, move, show", "xterm-256color", then({hide, move_to(5, 1), show}), "\033[5;1H"},
      {"move while hidden", "xterm-256color", then({hide, drop_pending, move_to(5, 1)}),
       "\033[5;1H"},
      {"write while hidden", "xterm-256color", then({hide, drop_pending, write("ab")}), "ab"},
      {"show when hidden", "xterm-256color", then({hide, drop_pending, show}), cnorm},
      {"hide alone", "xterm-256color", hide, civis},
      {"write, then hide", "xterm-256color", then({write("ab"), hide}), "ab" + civis},
  });
}

// --- cursor shape ---------------------------------------------------------

TEST(TerminalOutputShape, SendTheStyleOncePerChange) {
  struct Shape {
    int first_line, last_line;
  };
  struct ShapeCase {
    const char* terminal;
    std::vector<Shape> shapes;
    std::string expected;
    bool changed;
  };
  const ShapeCase cases[] = {
      {"xterm-256color", {{0, 7}}, "\033[2 q", true},
      {"xterm-256color", {{4, 7}}, "\033[2 q", true},
      {"xterm-256color", {{5, 7}}, "\033[4 q", true},
      {"xterm-256color", {{6, 7}}, "\033[4 q", true},
      {"xterm-256color", {{7, 7}}, "\033[4 q", true},
      {"xterm-256color", {{0, 7}, {0, 7}}, "\033[2 q", true},
      {"xterm-256color", {{6, 7}, {7, 7}}, "\033[4 q", true},
      {"xterm-256color", {{0, 7}, {7, 7}, {0, 7}}, "\033[2 q\033[4 q\033[2 q", true},
      {"xterm", {{7, 7}}, "\033[4 q", true},
      {"linux", {{0, 7}}, "\033[?6c", true},
      {"linux", {{7, 7}}, "\033[?2c", true},
      {"linux", {{0, 7}, {0, 7}, {7, 7}}, "\033[?6c\033[?2c", true},
      {"vt100", {{0, 7}, {7, 7}}, "", false},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.terminal << ", " << c.shapes.size() << " shapes, first "
                 << c.shapes.front().first_line << ".." << c.shapes.front().last_line);
    bool changed = false;
    const std::string bytes = bytes_of(c.terminal, [&](TerminalOutput& out) {
      for (const Shape& s : c.shapes) out.set_shape(s.first_line, s.last_line);
      changed = out.shape_changed();
    });
    EXPECT_EQ(visible(bytes), visible(c.expected));
    EXPECT_EQ(changed, c.changed);
  }
}

TEST(TerminalOutputShape, ResetRestoresTheShapeOnlyWhenOneWasSent) {
  const auto reset = [](TerminalOutput& out) { out.reset_modes(); };
  const auto block = [](TerminalOutput& out) { out.set_shape(0, 7); };
  expect_bytes({
      {"no shape sent", "xterm-256color", reset, "\033(B\033[m\033[39;49m\033[?12l\033[?25h"},
      {"a shape sent", "xterm-256color", then({block, drop_pending, reset}),
       "\033(B\033[m\033[39;49m\033[2 q\033[?12l\033[?25h"},
      {"reset twice", "xterm-256color", then({block, drop_pending, reset, drop_pending, reset}),
       "\033(B\033[m\033[39;49m\033[?12l\033[?25h"},
      {"no shape sent", "linux", reset, "\033[m\017\033[39;49m\033[?25h\033[?0c"},
      {"a shape sent", "linux", then({block, drop_pending, reset}),
       "\033[m\017\033[39;49m\033[?0c\033[?25h\033[?0c"},
      {"no Ss", "vt100", then({block, drop_pending, reset}), "\033[m\017"},
  });
}

// The Linux console's cnorm also resets the shape, so showing the cursor
// again must bring the field's shape back; DECSCUSR survives cnorm.
TEST(TerminalOutputShape, ShowingTheCursorKeepsTheShape) {
  const auto block = [](TerminalOutput& out) { out.set_shape(0, 7); };
  const auto underline = [](TerminalOutput& out) { out.set_shape(7, 7); };
  expect_bytes({
      {"block", "linux", then({block, hide, drop_pending, write("a"), show}),
       "a\033[?25h\033[?0c\033[?6c"},
      {"underline", "linux", then({underline, hide, drop_pending, write("a"), show}),
       "a\033[?25h\033[?0c\033[?2c"},
      {"no shape sent", "linux", then({hide, drop_pending, write("a"), show}),
       "a\033[?25h\033[?0c"},
      {"block", "xterm-256color", then({block, hide, drop_pending, write("a"), show}),
       "a\033[?12l\033[?25h"},
  });
}

// --- padding --------------------------------------------------------------

TEST(TerminalOutputPadding, StripPaddingRemovesDelaysOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"\033[C$<2>", "\033[C"},
      {"$<5>\033[H", "\033[H"},
      {"\033[?5h$<100/>\033[?5l", "\033[?5h\033[?5l"},
      {"\033[J$<50*>", "\033[J"},
      {"\033[m\017$<2>", "\033[m\017"},
      {"$<1>$<2>", ""},
      {"10$", "10$"},
      {"a$b", "a$b"},
      {"$<5", "$<5"},
      {"", ""},
  };
  for (const auto& [padded, stripped] : cases) {
    EXPECT_EQ(visible(strip_padding(padded)), visible(stripped)) << visible(padded);
  }
}

TEST(TerminalOutputPadding, CapabilitiesAreLoadedWithoutPadding) {
  const TerminalCapabilities& vt100 = capabilities_of("vt100");
  const std::pair<const std::string*, const char*> cases[] = {
      {&vt100.cursor_address, "\033[%i%p1%d;%p2%dH"},
      {&vt100.cursor_right, "\033[C"},
      {&vt100.bold, "\033[1m"},
      {&vt100.reverse, "\033[7m"},
      {&vt100.exit_attributes, "\033[m\017"},
      {&vt100.clear_screen, "\033[H\033[J"},
      {&capabilities_of("xterm-256color").flash, "\033[?5h\033[?5l"},
  };
  for (const auto& [loaded, expected] : cases) {
    EXPECT_EQ(visible(*loaded), visible(expected));
  }
}

// --- clear ----------------------------------------------------------------

TEST(TerminalOutputClear, PaintTheAreaOnlyWithoutBackColourErase) {
  struct ClearCase {
    const char* name;
    const char* terminal;
    int rows, columns, terminal_rows, terminal_columns;
    std::string expected;
  };
  // Light grey on blue, from light grey on black.
  const ClearCase cases[] = {
      {"bce", "xterm-256color", 25, 80, 25, 80, "\033[44m\033[H\033[2J"},
      {"bce", "linux", 25, 80, 25, 80, "\033[44m\033[H\033[J"},
      {"no colours", "vt100", 25, 80, 24, 80, "\033[7m\033[H\033[J"},
      {"whole terminal", "screen", 2, 3, 2, 3, "\033[44m\033[H\033[J   \033[2;1H  \033[1;1H"},
      {"area inside the terminal", "screen", 2, 3, 25, 80,
       "\033[44m\033[H\033[J   \033[2;1H   \033[1;1H"},
      {"area larger than the terminal", "screen", 25, 80, 2, 3,
       "\033[44m\033[H\033[J   \033[2;1H  \033[1;1H"},
      {"one-row terminal", "screen", 1, 4, 1, 4, "\033[44m\033[H\033[J   \r"},
      {"nothing to paint", "screen", 0, 0, 25, 80, "\033[44m\033[H\033[J"},
  };
  for (const ClearCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " on " << c.terminal);
    const std::string bytes = bytes_of(c.terminal, [&](TerminalOutput& out) {
      out.clear(color::light_gray, color::blue, c.rows, c.columns, c.terminal_rows,
                c.terminal_columns);
    });
    EXPECT_EQ(visible(bytes), visible(c.expected));
  }
}

TEST(TerminalOutputClear, WriteAfterClearStartsFromTheHomePosition) {
  expect_bytes({
      {"write at home", "xterm-256color",
       [](TerminalOutput& out) {
         out.clear(color::light_gray, color::black, 25, 80, 25, 80);
         out.put("y", color::light_gray, color::black);
       },
       "\033[H\033[2Jy"},
      {"write after painting", "screen",
       [](TerminalOutput& out) {
         out.clear(color::light_gray, color::blue, 2, 3, 25, 80);
         out.put("y", color::light_gray, color::blue);
       },
       "\033[44m\033[H\033[J   \033[2;1H   \033[1;1Hy"},
  });
}

// --- leaving --------------------------------------------------------------

TEST(TerminalOutputLeave, LeaveOnColumnOneOfTheRow) {
  const auto leave = [](int row, int terminal_rows) {
    return [=](TerminalOutput& out) { out.leave_at_row(row, terminal_rows); };
  };
  expect_bytes({
      {"a row below", "xterm-256color", leave(10, 25), "\033[10;1H"},
      {"the last row", "xterm-256color", leave(25, 25), "\033[25;1H"},
      {"the current row", "xterm-256color", leave(3, 25), "\r"},
      {"below the last row", "xterm-256color", leave(26, 25), "\033[25;1H\r\n"},
      {"far below the last row", "vt100", leave(40, 24), "\033[24;1H\r\n"},
      {"a pending move is dropped", "xterm-256color", then({move_to(7, 7), leave(10, 25)}),
       "\033[10;1H"},
  });
}

}  // namespace

namespace {

// A short move right writes again the characters the cursor passes over,
// when they are shown in the colours in effect: one byte instead of three.
TEST(TerminalOutputMotion, RightRewritesThePassedCellsWhenTheirColoursAreInEffect) {
  struct Case {
    const char* name;
    int to_column;
    int cell_background;  // of the text passed over
    std::string expected;
  };
  const Case cases[] = {
      {"one right over text", 11, color::black, "b"},
      {"three right over text", 13, color::black, "bcd"},
      {"over cells of other colours", 11, color::red, "\033[C"},
      {"further than the rewrite is worth", 16, color::black, "\033[6C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel screen;
    screen.set_colors(color::light_gray, c.cell_background);
    screen.move_cursor(start_row, start_column - 1);
    screen.write_text("abcdefgh");
    TerminalOutput out(capabilities_of("xterm-256color"), &screen);
    out.move(start_row, start_column - 1);
    out.put("a", color::light_gray, color::black);
    out.take();
    out.move(start_row, c.to_column);
    EXPECT_EQ(visible(out.take()), visible(c.expected));
  }
}

}  // namespace

namespace {

TEST(TerminalOutputEcho, ControlBytesInTextNeverReachTheTerminal) {
  EXPECT_EQ(visible(bytes_of("xterm-256color",
                             [](TerminalOutput& out) {
                               out.put("a\x1b[2Jb\x07\xe9", color::light_gray, color::black);
                             })),
            visible("a?[2Jb??"));
}

// A move right may write the passed cells again: as they are shown, not as
// the model keeps them.
TEST(TerminalOutputEcho, ControlBytesInThePassedCellsNeverReachTheTerminal) {
  ScreenModel screen;
  screen.move_cursor(start_row, start_column - 1);
  screen.write_text(
      "a\x07\x1b"
      "d");
  TerminalOutput out(capabilities_of("xterm-256color"), &screen);
  out.move(start_row, start_column - 1);
  out.put("a", color::terminal_default, color::terminal_default);
  out.take();
  out.move(start_row, start_column + 3);
  EXPECT_EQ(visible(out.take()), visible("??d"));
}

}  // namespace

namespace {

// --- insert and delete character -------------------------------------------

// One row as an editing field leaves it on an 80-column screen: the field,
// white on blue, `text` padded with blanks to `width`, and `beyond` in yellow
// on black from the second column after it; the cursor shown in the field.
struct FieldRow {
  int row;
  int column;
  int width;
  std::string text;
  std::string beyond = {};
};

enum class Edit { insert_at_front, delete_at_front, backspace_at_second };

// Whether the terminal shows what the model holds: once cleared through the
// output, unless its state was forgotten since.
enum class Screen { cleared, not_cleared, forgotten };

// The bytes of one key, written as the field writes it: the cursor hidden,
// the text from the cursor on again (one blank more after a removal) in one
// write, the cursor back in the text and shown.
std::string key_bytes(const char* terminal, const FieldRow& field, Edit edit, Screen shown,
                      bool utf8) {
  ScreenModel screen;
  TerminalOutput out(capabilities_of(terminal), &screen, utf8);
  if (shown != Screen::not_cleared) {
    screen.clear();
    out.clear(screen.foreground(), screen.background(), screen.rows(), screen.columns(),
              screen.rows(), screen.columns());
  }
  const auto write_at = [&](int column, const std::string& text, int foreground, int background) {
    if (text.empty()) return;
    out.move(field.row, column);
    out.write_over(text, foreground, background);
    screen.set_colors(foreground, background);
    screen.move_cursor(field.row, column);
    screen.write_text(text);
  };
  write_at(field.column + field.width + 1, field.beyond, yellow, color::black);
  std::string cells = field.text;
  cells.resize(static_cast<std::size_t>(field.width), ' ');
  write_at(field.column, cells, color::white, color::blue);
  const int start = field.column + (edit == Edit::backspace_at_second ? 1 : 0);
  out.move(field.row, start);
  out.take();
  if (shown == Screen::forgotten) out.forget_state();

  out.set_visible(false);
  if (edit == Edit::insert_at_front) {
    write_at(field.column, "x" + field.text, color::white, color::blue);
    out.move(field.row, field.column + 1);
  } else {
    write_at(field.column, field.text.substr(1) + " ", color::white, color::blue);
    out.move(field.row, field.column);
  }
  out.set_visible(true);
  return out.take();
}

std::string letters(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// Where the terminal shifts the cells itself, two shifts keep the rest of
// the row in place: the text's last cell taken out before a blank goes in
// at the front, or a blank put in after the text's end once the front cell
// is out. cuf/cub n are ESC [ n C / D, ich 1 ESC [ 1 @, dch1 ESC [ P.
TEST(TerminalOutputShift, TakeTheCheaperExactWayForAMovedText) {
  struct ShiftCase {
    const char* name;
    const char* terminal;
    FieldRow field;
    Edit edit;
    std::string expected;
    Screen screen = Screen::cleared;
  };
  const FieldRow wide59{3, 11, 60, letters(59), "end"};
  const FieldRow wide60{3, 11, 60, letters(60), "end"};
  const FieldRow half_full{3, 11, 60, letters(30), "end"};
  const FieldRow narrow9{3, 5, 10, "abcdefghi"};
  const FieldRow narrow10{3, 5, 10, "xabcdefghi"};
  const FieldRow at_edge59{3, 21, 60, letters(59)};
  const FieldRow at_edge60{3, 21, 60, letters(60)};
  const FieldRow alone60{3, 11, 60, letters(60)};
  const FieldRow last_row60{25, 11, 60, letters(60)};
  const ShiftCase cases[] = {
      {"insert at the front of a wide field", "xterm-256color", wide59, Edit::insert_at_front,
       "\033[59C\033[P\033[59D\033[1@x"},
      {"Delete at the front of a wide field", "xterm-256color", wide60, Edit::delete_at_front,
       "\033[P\033[59C\033[1@ \033[60D"},
      {"Backspace inside a wide field", "xterm-256color", wide60, Edit::backspace_at_second,
       "\b\033[P\033[59C\033[1@ \033[60D"},
      {"the same without back-colour-erase", "tmux-256color", wide60, Edit::delete_at_front,
       "\033[P\033[59C\033[1@ \033[60D"},
      {"insert into a half-full wide field", "xterm-256color", half_full, Edit::insert_at_front,
       "\033[30C\033[P\033[30D\033[1@x"},
      {"ich1 where the terminal has it", "rxvt-unicode-256color", wide59, Edit::insert_at_front,
       "\033[59C\033[P\033[59D\033[@x"},
      // examp's fields: writing the text out is cheaper.
      {"insert into a 10-wide field", "xterm-256color", narrow9, Edit::insert_at_front,
       "xabcdefghi\033[9D"},
      {"Delete in a 10-wide field", "xterm-256color", narrow10, Edit::delete_at_front,
       "abcdefghi \033[5G"},
      {"Backspace inside a 10-wide field", "xterm-256color", narrow9, Edit::backspace_at_second,
       "\bbcdefghi \033[9D"},
      // Neither shift: the text written out (reverse video stays on).
      {"insert on a terminal without ich", "vt100", wide59, Edit::insert_at_front,
       "x" + letters(59) + "\033[59D"},
      // A field ending at the last column: an insert pushes its last cell
      // off the row; after a delete its last cell, which the shift opened,
      // is written, and the cursor's place is then not known.
      {"insert into a field at the right edge", "xterm-256color", at_edge59, Edit::insert_at_front,
       "\033[1@x"},
      {"Delete in a field at the right edge", "xterm-256color", at_edge60, Edit::delete_at_front,
       "\033[P\033[59C \033[3;21H"},
      // dch1 alone: the cells the shift brought in are written again (no
      // cuf or hpa here: far moves are addresses), the last, never written,
      // in the terminal's own colours (pcansi's op, ESC [ 37 ; 40 m) after
      // sgr0 ESC [ 0 ; 10 m ends the bold of the white.
      {"Delete on a terminal without ich", "pcansi", alone60, Edit::delete_at_front,
       "\033[P\033[3;70H \033[3;80H\033[0;10m\033[37;40m \033[3;11H"},
      // The screen's last cell would have to be written, which scrolls a
      // terminal without xenl such as this one.
      {"Delete on the last row without ich", "pcansi", last_row60, Edit::delete_at_front,
       letters(60).substr(1) + " \033[25;11H"},
      // Cells the program never wrote may show anything: no shift moves
      // them until the screen is cleared, nor once its state is forgotten.
      {"insert before a clear", "xterm-256color", wide59, Edit::insert_at_front,
       "x" + letters(59) + "\033[59D", Screen::not_cleared},
      {"insert with the screen forgotten", "xterm-256color", wide59, Edit::insert_at_front,
       "\033[3;11H\033(B\033[m\033[97m\033[44mx" + letters(59) + "\033[59D\033[?12l\033[?25h",
       Screen::forgotten},
      // A wide character moved by one cell, or pushed off the row in part,
      // is not shown alike by every terminal: the text is written out.
      {"insert with a wide character further along the row",
       "xterm-256color",
       {3, 11, 60, letters(59), "\u4e2d"},
       Edit::insert_at_front,
       "x" + letters(59) + "\033[59D"},
  };
  for (const ShiftCase& c : cases) {
    for (const bool utf8 : text_encodings) {
      SCOPED_TRACE(testing::Message() << c.name << " on " << c.terminal << (utf8 ? ", UTF-8" : ""));
      EXPECT_EQ(visible(key_bytes(c.terminal, c.field, c.edit, c.screen, utf8)),
                visible(c.expected));
    }
  }
}

// Bytes recorded from a build that weighed each way by sending it, over
// layouts the cases above leave out: fields on any column and the last
// row, texts of one letter repeated (which both shifts can make), rows
// beyond that differ in every cell, terminals with bold for bright colours
// and without back-colour-erase. A digest of every key for each terminal
// and edit, so that choosing the way by its length alone changes no byte.
std::uint64_t fnv1a(std::uint64_t hash, std::string_view bytes) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3U;
  }
  return hash;
}

std::vector<FieldRow> sweep_layouts() {
  struct Place {
    int column;
    int width;
  };
  const Place places[] = {{11, 60}, {21, 60}, {1, 30}, {5, 16}, {41, 40}};
  std::vector<FieldRow> layouts;
  for (const int row : {3, 25}) {
    for (const Place& place : places) {
      const int after = 80 - (place.column + place.width);
      const std::string alternating =
          after > 0 ? letters(2).append(80, 'a').substr(0, static_cast<std::size_t>(after)) : "";
      for (const int length : {place.width - 1, place.width / 2}) {
        const auto size = static_cast<std::size_t>(length);
        for (const std::string& text : {letters(size), std::string(size, 'a')}) {
          for (const std::string& beyond : {std::string(), std::string("end"), alternating}) {
            layouts.push_back({row, place.column, place.width, text, beyond});
          }
        }
      }
    }
  }
  return layouts;
}

TEST(TerminalOutputShift, EveryLayoutKeepsTheRecordedBytes) {
  struct Recorded {
    const char* terminal;
    Edit edit;
    std::uint64_t digest;
  };
  const Recorded recorded[] = {
      {"xterm-256color", Edit::insert_at_front, 0x45922c25fe17725dU},
      {"xterm-256color", Edit::delete_at_front, 0x0c317204c7aeaff1U},
      {"xterm-256color", Edit::backspace_at_second, 0x082ac62f79341161U},
      {"rxvt-unicode-256color", Edit::insert_at_front, 0x68bd81491b667d2dU},
      {"rxvt-unicode-256color", Edit::delete_at_front, 0x659d7bb7c2e24599U},
      {"rxvt-unicode-256color", Edit::backspace_at_second, 0x494f1930e8c5ccf9U},
      {"tmux-256color", Edit::insert_at_front, 0x45922c25fe17725dU},
      {"tmux-256color", Edit::delete_at_front, 0x0c317204c7aeaff1U},
      {"tmux-256color", Edit::backspace_at_second, 0x082ac62f79341161U},
      {"pcansi", Edit::insert_at_front, 0xb1408a115a9ec44dU},
      {"pcansi", Edit::delete_at_front, 0x92a46abc0650f979U},
      {"pcansi", Edit::backspace_at_second, 0xf55188c82c675f5fU},
      {"linux", Edit::insert_at_front, 0x68bd81491b667d2dU},
      {"linux", Edit::delete_at_front, 0x659d7bb7c2e24599U},
      {"linux", Edit::backspace_at_second, 0x494f1930e8c5ccf9U},
      {"screen", Edit::insert_at_front, 0x45922c25fe17725dU},
      {"screen", Edit::delete_at_front, 0x0c317204c7aeaff1U},
      {"screen", Edit::backspace_at_second, 0x082ac62f79341161U},
  };
  const std::vector<FieldRow> layouts = sweep_layouts();
  for (const Recorded& r : recorded) {
    std::uint64_t digest = 0xcbf29ce484222325U;
    for (const FieldRow& field : layouts) {
      for (const bool utf8 : text_encodings) {
        digest = fnv1a(digest, key_bytes(r.terminal, field, r.edit, Screen::cleared, utf8));
        digest = fnv1a(digest, "|");
      }
    }
    SCOPED_TRACE(testing::Message() << r.terminal << ", edit " << static_cast<int>(r.edit));
    EXPECT_EQ(digest, r.digest);
  }
}

// ---- the clipboard ----

TEST(TerminalOutput, Base64IsRfc4648WithPadding) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      // Every bit pattern a digit has: the last two digits of the alphabet.
      {"\xFB\xFF\xBF", "+/+/"},
  };
  for (const auto& [bytes, encoded] : vectors) EXPECT_EQ(base64(bytes), encoded) << bytes;
}

TEST(TerminalOutput, TheClipboardGetsOsc52WithTheUtf8InBase64) {
  // "né 中": n, é (C3 A9), a space, 中 (E4 B8 AD).
  const std::string text = "n\xC3\xA9 \xE4\xB8\xAD";
  for (const char* terminal : {"xterm-256color", "tmux-256color", "xterm-kitty"}) {
    SCOPED_TRACE(terminal);
    bool copied = false;
    const std::string bytes = bytes_of(
        terminal, [&](TerminalOutput& out) { copied = out.copy_to_clipboard(text); }, true);
    EXPECT_TRUE(copied);
    EXPECT_EQ(visible(bytes), visible("\x1b]52;c;bsOpIOS4rQ==\a"));
  }
}

TEST(TerminalOutput, ATerminalNotKnownToTakeOsc52GetsNothing) {
  for (const char* terminal : {"screen", "linux", "vt100"}) {
    SCOPED_TRACE(terminal);
    bool copied = true;
    const std::string bytes =
        bytes_of(terminal, [&](TerminalOutput& out) { copied = out.copy_to_clipboard("abc"); });
    EXPECT_FALSE(copied);
    EXPECT_EQ(bytes, "");
  }
}

TEST(TerminalOutput, Osc52GoesByTheEntrysMsOrTheTerminalsName) {
  EXPECT_TRUE(capabilities_of("xterm").clipboard) << "its entry has Ms";
  const std::pair<const char*, bool> names[] = {
      {"xterm-256color", true},   {"xterm-kitty", true},   {"foot", true},
      {"wezterm", true},          {"tmux-256color", true}, {"alacritty", true},
      {"screen-256color", false}, {"linux", false},        {"dumb", false}};
  for (const auto& [term, known] : names) EXPECT_EQ(known_to_take_osc52(term), known) << term;
}

}  // namespace
