// The terminal console as programs use it, through the probe program on a
// pseudo-terminal: fields anywhere on large and resized terminals, the
// off-screen error, output that shows without waiting for a key, the
// program's own SIGINT handler, a program's check that throws, /dev/tty, Ctrl-C as a key, bracketed
// paste, mouse clicks, and a console that starts where the terminal's cursor is or on fresh rows
// below it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/pty_terminal.h"

namespace e2e {
namespace {

constexpr int ansi_cyan = 6;

// The probe running one scenario on a terminal of that size.
struct Probe {
  Probe(const std::string& scenario, int rows = 25, int cols = 80) : terminal(rows, cols) {
    terminal.start({PROBE_PATH, scenario}, "xterm-256color");
  }
  Probe(const std::vector<std::string>& argv, int rows, int cols) : terminal(rows, cols) {
    terminal.start(argv, "xterm-256color");
  }
  Probe(const std::vector<std::string>& argv, const std::vector<std::string>& env)
      : terminal(25, 80) {
    terminal.start(argv, "xterm-256color", env);
  }

  // Waits until the program waits for a key with the cursor shown there.
  ::testing::AssertionResult waits_at(int row, int column) {
    if (terminal.wait_for_cursor(row, column)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not waiting at " << row << "," << column << ":\n"
                                         << terminal.screen_text();
  }
  void type(std::string_view keys) {
    terminal.send(keys);
    ASSERT_TRUE(terminal.wait_idle()) << terminal.screen_text();
  }
  bool shows(std::string_view text) const {
    return terminal.screen_text().find(text) != std::string::npos;
  }

  PtyTerminal terminal;
};

TEST(TerminalConsole, AFieldAtRow35Column150OnA200x50Terminal) {
  Probe p("wide_field", 50, 200);
  PtyTerminal& t = p.terminal;
  ASSERT_TRUE(p.waits_at(35, 150));
  EXPECT_EQ(t.text(35, 144, 5), "name:");
  p.type("abc");
  EXPECT_EQ(t.text(35, 150, 20), "abc" + std::string(17, ' '));
  EXPECT_EQ(t.cell(35, 169).bg, ansi_cyan) << "the field's last cell";
  EXPECT_NE(t.cell(35, 170).bg, ansi_cyan);
  EXPECT_EQ(t.cursor().column, 153);
  EXPECT_EQ(t.bells(), 0);
  t.send("\r");
  ASSERT_EQ(t.wait_exit(), 0) << t.screen_text();
  EXPECT_EQ(t.text(36, 1, 27), "text=abc key=13 size=200x50");
}

// The screen is scribbled over before each resize: what shows afterwards
// was drawn again by the program, at the new size.
TEST(TerminalConsole, AFieldIsDrawnAgainWhenTheTerminalGrowsOrShrinks) {
  Probe p("resize");
  PtyTerminal& t = p.terminal;
  ASSERT_TRUE(p.waits_at(10, 30));
  p.type("ab");
  struct Step {
    const char* name;
    int rows;
    int cols;
    const char* typed;
    std::string text;
  };
  const Step steps[] = {{"grown to 120x40", 40, 120, "c", "abc"},
                        {"shrunk to 60x20", 20, 60, "d", "abcd"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const int cursor_column = 30 + static_cast<int>(step.text.size()) - 1;
    t.show_on_screen("\x1b[H\x1b[2Jscribbled over");
    t.resize(step.rows, step.cols);
    ASSERT_TRUE(t.wait_for_text(10, 24, "name:")) << t.screen_text();
    ASSERT_TRUE(p.waits_at(10, cursor_column));
    EXPECT_FALSE(p.shows("scribbled"));
    p.type(step.typed);
    EXPECT_EQ(t.text(10, 30, 20), step.text + std::string(20 - step.text.size(), ' '));
    EXPECT_EQ(t.cell(10, 49).bg, ansi_cyan);
    EXPECT_NE(t.cell(10, 50).bg, ansi_cyan);
    EXPECT_EQ(t.cursor().column, cursor_column + 1);
  }
  EXPECT_EQ(t.bells(), 0);
  t.send("\r");
  ASSERT_EQ(t.wait_exit(), 0) << t.screen_text();
  EXPECT_EQ(t.text(11, 1, 27), "text=abcd key=13 size=60x20");
}

TEST(TerminalConsole, AFieldOffTheScreenIsAnErrorWithTheTerminalAsItWas) {
  Probe p("off_screen");
  PtyTerminal& t = p.terminal;
  EXPECT_EQ(t.wait_exit(), 1);
  EXPECT_NE(t.output().find("probe: a field at row 30, column 10, width 5 does not fit the "
                            "80x25 screen (columns x rows)\r\n"),
            std::string::npos)
      << t.screen_text();
  EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
  EXPECT_TRUE(t.cursor().visible);
  EXPECT_EQ(t.cursor().shape, 1) << "xterm's own block cursor";
}

TEST(TerminalConsole, AThrowingCheckReachesTheProgramWithTheFieldFinished) {
  Probe p("throwing_check");
  PtyTerminal& t = p.terminal;
  ASSERT_TRUE(p.waits_at(3, 5));
  p.type("ab\x1b[2~");
  EXPECT_EQ(t.cursor().shape, 1) << "the block of insert mode";
  t.send("\r");
  ASSERT_TRUE(t.wait_for_text(5, 1, "caught: the check refused ab")) << t.screen_text();
  ASSERT_TRUE(t.wait_idle()) << t.screen_text();
  EXPECT_FALSE(t.cursor().visible);
  EXPECT_EQ(t.cursor().shape, 2) << "the thin bar again";
  EXPECT_EQ(t.cell(5, 1).bg, ansi_cyan) << "in the colours the field found";
  EXPECT_EQ(t.text(3, 5, 2), "ab");
  t.send("q");
  ASSERT_EQ(t.wait_exit(), 0) << t.screen_text();
  EXPECT_TRUE(p.shows("caught=the check refused ab")) << t.screen_text();
  EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
  EXPECT_TRUE(t.cursor().visible);
}

TEST(TerminalConsole, TextWrittenBeforeTheProgramsPollingLoopIsOnTheScreen) {
  Probe p("polling");
  PtyTerminal& t = p.terminal;
  // No key has been typed: the program only polls.
  ASSERT_TRUE(t.wait_for_text(5, 5, "waiting for a key")) << t.screen_text();
  t.send("q");
  ASSERT_EQ(t.wait_exit(), 0) << t.screen_text();
  EXPECT_TRUE(p.shows("key=113")) << t.screen_text();
}

TEST(TerminalConsole, FlushPutsTextOutWithoutReadingKeys) {
  Probe p("flush");
  PtyTerminal& t = p.terminal;
  ASSERT_TRUE(t.wait_for_text(3, 3, "flushed")) << t.screen_text();
  ::kill(t.pid(), SIGTERM);
  EXPECT_EQ(t.wait_exit(), 128 + SIGTERM);
  EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
}

// Ctrl-C gives the terminal back, then the program's handler runs; when it
// returns the field is drawn again and goes on. Once the console is closed
// the handler is the program's alone.
TEST(TerminalConsole, TheProgramsSigintHandlerRunsAfterTheTerminalIsRestored) {
  Probe p("sigint_handler");
  PtyTerminal& t = p.terminal;
  ASSERT_TRUE(p.waits_at(3, 5));
  p.type("ab");
  t.show_on_screen("\x1b[H\x1b[2J");
  t.send("\x03");
  ASSERT_TRUE(t.wait_for_text(3, 5, "ab")) << t.screen_text();
  ASSERT_TRUE(p.waits_at(3, 7));
  t.send("c\r");
  ASSERT_EQ(t.wait_exit(), 0) << t.screen_text();
  EXPECT_TRUE(p.shows("calls=2 restored=yes text=abc")) << t.screen_text();
  EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
}

TEST(TerminalConsole, TheControllingTerminalServesWithStandardStreamsRedirected) {
  const std::filesystem::path result =
      std::filesystem::temp_directory_path() / ("probe-tty-" + std::to_string(::getpid()));
  std::filesystem::remove(result);
  Probe p({"/bin/sh", "-c",
           std::string("exec ") + PROBE_PATH + " dev_tty </dev/null >" + result.string()},
          25, 80);
  PtyTerminal& t = p.terminal;
  ASSERT_TRUE(p.waits_at(2, 10));
  p.type("hi");
  EXPECT_EQ(t.text(2, 10, 10), "hi        ");
  t.send("\r");
  ASSERT_EQ(t.wait_exit(), 0) << t.screen_text();
  std::ifstream file(result);
  std::stringstream written;
  written << file.rdbuf();
  EXPECT_EQ(written.str(), "text=hi key=13 size=80x25\ndescriptors as before\n");
  EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
  std::filesystem::remove(result);
}

TEST(TerminalConsole, CtrlCArrivesAsAKeyWhenAsked) {
  Probe p("ctrl_c_key");
  PtyTerminal& t = p.terminal;
  ASSERT_TRUE(t.wait_for_text(2, 2, "press a key")) << t.screen_text();
  ASSERT_TRUE(t.wait_idle());
  t.send("\x03");
  ASSERT_EQ(t.wait_exit(), 0) << "no SIGINT";
  EXPECT_TRUE(p.shows("key=ordinary 3")) << t.screen_text();
  EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now())) << "Ctrl-C is a signal again";
}

// ---- bracketed paste ----

constexpr std::string_view paste_on = "\x1b[?2004h";
constexpr std::string_view paste_off = "\x1b[?2004l";

// What the program sent after it last switched bracketed paste on.
std::string since_paste_on(const PtyTerminal& t) {
  const std::size_t at = t.output().rfind(paste_on);
  return at == std::string::npos ? std::string() : t.output().substr(at);
}

::testing::AssertionResult switched_off_at_the_end(const PtyTerminal& t) {
  const std::string last = since_paste_on(t);
  if (last.empty()) return ::testing::AssertionFailure() << "bracketed paste never switched on";
  if (last.find(paste_off) == std::string::npos) {
    return ::testing::AssertionFailure() << "bracketed paste left on";
  }
  return ::testing::AssertionSuccess();
}

TEST(TerminalConsole, APasteArrivesAsTextNeverAsKeys) {
  Probe p("paste");
  PtyTerminal& t = p.terminal;
  ASSERT_TRUE(t.wait_for_text(2, 2, "paste here")) << t.screen_text();
  EXPECT_NE(t.output().find(paste_on), std::string::npos) << "switched on at open";
  // Line breaks, a tab, an arrow key's bytes and Enter inside the paste.
  t.send("a\x1b[200~one\r\ntwo\tthree\x1b[A\r\x1b[201~b");
  ASSERT_TRUE(t.wait_for_text(3, 2, "events 3")) << t.screen_text();
  // 300,000 bytes: five pieces.
  t.send("\x1b[200~" + std::string(300000, 'x') + "\x1b[201~");
  ASSERT_TRUE(t.wait_for_text(3, 2, "events 8")) << t.screen_text();
  t.send("\r");
  ASSERT_EQ(t.wait_exit(), 0) << t.screen_text();
  EXPECT_TRUE(p.shows("got <97>+[one two three ]<98>+#65536#65536#65536#65536#37856"))
      << t.screen_text();
  EXPECT_TRUE(switched_off_at_the_end(t));
  EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
  EXPECT_EQ(t.bells(), 0);
}

// Where the terminal has no bracketed paste, nothing asks for it and the
// markers are keys like any others.
TEST(TerminalConsole, WithoutBracketedPasteAPasteIsKeys) {
  PtyTerminal t(25, 80);
  t.start({PROBE_PATH, "paste"}, "vt100");
  ASSERT_TRUE(t.wait_for_text(2, 2, "paste here")) << t.screen_text();
  t.send("\x1b[200~a\x1b[201~");
  ASSERT_TRUE(t.wait_for_text(3, 2, "events 3")) << t.screen_text();
  t.send("\r");
  ASSERT_EQ(t.wait_exit(), 0) << t.screen_text();
  EXPECT_NE(t.screen_text().find("got <0><97><0>"), std::string::npos) << t.screen_text();
  EXPECT_EQ(t.output().find("\x1b[?2004"), std::string::npos);
}

TEST(TerminalConsole, CtrlCSwitchesBracketedPasteOff) {
  Probe p("paste");
  PtyTerminal& t = p.terminal;
  ASSERT_TRUE(t.wait_for_text(2, 2, "paste here")) << t.screen_text();
  ASSERT_TRUE(t.wait_idle());
  t.send("\x03");
  EXPECT_EQ(t.wait_exit(), 128 + SIGINT);
  EXPECT_TRUE(switched_off_at_the_end(t));
  EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
}

// Ctrl-Z gives the shell a terminal without bracketed paste; fg takes it
// back with bracketed paste on again.
TEST(TerminalConsole, CtrlZSwitchesBracketedPasteOffAndFgOnAgain) {
  PtyTerminal t(25, 80);
  t.start({"/bin/sh", "-i"}, "xterm-256color", {"PS1=$ "});
  ASSERT_TRUE(t.wait_for_text(1, 1, "$ ")) << t.screen_text();
  t.send(std::string("clear; ") + PROBE_PATH + " paste\r");
  ASSERT_TRUE(t.wait_for_text(2, 2, "paste here")) << t.screen_text();
  ASSERT_TRUE(t.wait_idle());
  t.send("\x1a");
  ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Stopped") != std::string::npos; }))
      << t.screen_text();
  EXPECT_TRUE(switched_off_at_the_end(t)) << "while stopped";
  const std::size_t stopped_at = t.output().size();
  t.send("fg\r");
  ASSERT_TRUE(t.wait_for_text(2, 2, "paste here")) << t.screen_text();
  ASSERT_TRUE(t.wait_idle());
  EXPECT_NE(t.output().find(paste_on, stopped_at), std::string::npos) << "on again";
  t.send("\x1b[200~a\rb\x1b[201~");
  ASSERT_TRUE(t.wait_for_text(3, 2, "events 1")) << t.screen_text();
  t.send("\r");
  ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("got +[a b]") != std::string::npos; }))
      << t.screen_text();
  EXPECT_TRUE(switched_off_at_the_end(t));
}

// ---- a console where the cursor is ----

// The terminal answers the position query: nothing is cleared, the cursor
// is where the program's own output left it.
TEST(TerminalConsole, FindCursorStartsWhereTheTerminalsCursorIs) {
  Probe p("find_cursor");
  PtyTerminal& t = p.terminal;
  ASSERT_TRUE(t.wait_for_text(5, 7, "prompt>X")) << t.screen_text();
  EXPECT_EQ(t.text(1, 1, 4), "kept");
  EXPECT_EQ(t.output().find("\x1b[2J"), std::string::npos) << "nothing cleared";
  ASSERT_TRUE(p.waits_at(5, 15));
  t.send("q");
  ASSERT_EQ(t.wait_exit(), 0) << t.screen_text();
  EXPECT_EQ(t.text(6, 1, 20), "found 5,14 key=113  ");
  EXPECT_EQ(t.text(5, 1, 14), "      prompt>X") << "left as drawn";
  EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
}

// ---- mouse clicks ----

constexpr std::string_view clicks_on = "\x1b[?1006;1000h";
constexpr std::string_view clicks_off = "\x1b[?1006;1000l";

::testing::AssertionResult clicks_off_at_the_end(const PtyTerminal& t) {
  const std::size_t on = t.output().rfind(clicks_on);
  if (on == std::string::npos) return ::testing::AssertionFailure() << "clicks never switched on";
  if (t.output().find(clicks_off, on) == std::string::npos) {
    return ::testing::AssertionFailure() << "clicks left on";
  }
  return ::testing::AssertionSuccess();
}

// The probe asks for clicks and waits for keys.
struct ClickProbe : Probe {
  explicit ClickProbe(const std::vector<std::string>& argv = {PROBE_PATH, "keys", "clicks"},
                      const std::vector<std::string>& env = {})
      : Probe(argv, env) {}
  ::testing::AssertionResult ready() {
    if (!terminal.wait_for_text(3, 2, "clicks on") || !terminal.wait_idle()) {
      return ::testing::AssertionFailure() << "no clicks asked for:\n" << terminal.screen_text();
    }
    return ::testing::AssertionSuccess();
  }
};

// A press reaches the program with its cell; the release, the wheel and a
// drag do not reach it at all, and nothing beeps.
TEST(TerminalConsole, AClickReachesTheProgramWithItsCell) {
  ClickProbe p;
  PtyTerminal& t = p.terminal;
  ASSERT_TRUE(p.ready());
  EXPECT_NE(t.output().find(clicks_on), std::string::npos);
  t.send("\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<64;1;1M\x1b[<32;11;5M");
  ASSERT_TRUE(t.wait_for_text(4, 2, "events 1")) << t.screen_text();
  p.type("a");
  t.send("\x1b[<2;80;25M\x1b[<2;80;25m\r");
  ASSERT_EQ(t.wait_exit(), 0) << t.screen_text();
  EXPECT_TRUE(p.shows("got click5,10 o97 click25,80 ")) << t.screen_text();
  EXPECT_TRUE(clicks_off_at_the_end(t));
  EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
  EXPECT_EQ(t.bells(), 0);
}

TEST(TerminalConsole, ATerminalWithoutClicksIsNeverAskedForThem) {
  PtyTerminal t(25, 80);
  t.start({PROBE_PATH, "keys", "clicks"}, "screen-256color");
  ASSERT_TRUE(t.wait_for_text(3, 2, "no clicks")) << t.screen_text();
  t.send("\r");
  ASSERT_EQ(t.wait_exit(), 0) << t.screen_text();
  EXPECT_EQ(t.output().find("\x1b[?100"), std::string::npos);
}

TEST(TerminalConsole, SigtermAndCrashesSwitchClicksOff) {
#ifdef FIELD_SANITIZED
  // As for examp: the default action of the crash signals is what is checked.
  const std::vector<std::string> env = {
      "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0"};
#else
  const std::vector<std::string> env;
#endif
  for (const int signal_number : {SIGTERM, SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(strsignal(signal_number));
    ClickProbe p({"/bin/sh", "-c", std::string("ulimit -c 0; exec ") + PROBE_PATH + " keys clicks"},
                 env);
    PtyTerminal& t = p.terminal;
    ASSERT_TRUE(p.ready());
    ::kill(t.pid(), signal_number);
    EXPECT_EQ(t.wait_exit(), 128 + signal_number);
    EXPECT_TRUE(clicks_off_at_the_end(t));
    EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
  }
}

// The shell gets a terminal that reports no clicks; fg switches them on
// again, and a click reaches the program as before.
TEST(TerminalConsole, CtrlZSwitchesClicksOffAndFgOnAgain) {
  PtyTerminal t(25, 80);
  t.start({"/bin/sh", "-i"}, "xterm-256color", {"PS1=$ "});
  ASSERT_TRUE(t.wait_for_text(1, 1, "$ ")) << t.screen_text();
  t.send(std::string("clear; ") + PROBE_PATH + " keys clicks\r");
  ASSERT_TRUE(t.wait_for_text(3, 2, "clicks on")) << t.screen_text();
  ASSERT_TRUE(t.wait_idle());
  t.send("\x1a");
  ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Stopped") != std::string::npos; }))
      << t.screen_text();
  EXPECT_TRUE(clicks_off_at_the_end(t)) << "while stopped";
  const std::size_t stopped_at = t.output().size();
  t.send("fg\r");
  ASSERT_TRUE(t.wait_until([&] {
    return t.output().find(clicks_on, stopped_at) != std::string::npos;
  })) << "on again";
  ASSERT_TRUE(t.wait_for_text(3, 2, "clicks on")) << t.screen_text();
  ASSERT_TRUE(t.wait_idle());
  t.send("\x1b[<0;7;8M");
  ASSERT_TRUE(t.wait_for_text(4, 2, "events 1")) << t.screen_text();
  t.send("\r");
  ASSERT_TRUE(t.wait_until([&] {
    return t.screen_text().find("got click8,7") != std::string::npos;
  })) << t.screen_text();
  EXPECT_TRUE(clicks_off_at_the_end(t));
}

// ---- fresh rows below the cursor ----

struct FreshRowsCase {
  const char* name;
  std::string text;  // what the terminal shows first; the cursor ends where it leaves it
  int start_row;     // where the console starts, on column 1
  std::vector<std::pair<int, std::string>> kept;  // rows of that text, where they are then
};

// The console's rows are on the first free line and below, each "fresh n";
// what the terminal showed before stays readable above them, scrolled up
// when there was not room; all of it is still there when the probe ends.
TEST(TerminalConsole, FreshRowsStartOnTheFirstFreeLine) {
  const FreshRowsCase cases[] = {
      {"on the bottom row, after text",
       "\x1b[2J\x1b[1;1Htop line\x1b[24;1Hlast but one\x1b[25;1Hbottom line",
       21,
       {{19, "last but one"}, {20, "bottom line"}}},
      {"mid-screen at column 1",
       "\x1b[2J\x1b[1;1Hline one\r\nline two\r\n",
       3,
       {{1, "line one"}, {2, "line two"}}},
      {"mid-screen past column 1",
       "\x1b[2J\x1b[1;1Hline one\r\nprompt> ",
       3,
       {{1, "line one"}, {2, "prompt> "}}},
  };
  for (const FreshRowsCase& c : cases) {
    SCOPED_TRACE(c.name);
    Probe p({PROBE_PATH, "fresh_rows", "5", c.text}, 25, 80);
    PtyTerminal& t = p.terminal;
    ASSERT_TRUE(t.wait_for_text(c.start_row + 4, 1, "fresh 5")) << t.screen_text();
    ASSERT_TRUE(p.waits_at(c.start_row + 4, 8));
    for (int n = 1; n <= 5; ++n) {
      EXPECT_EQ(t.text(c.start_row + n - 1, 1, 8), "fresh " + std::to_string(n) + " ");
    }
    for (const auto& [row, text] : c.kept) {
      EXPECT_EQ(t.text(row, 1, static_cast<int>(text.size())), text) << t.screen_text();
    }
    t.send("q");
    ASSERT_EQ(t.wait_exit(), 0) << t.screen_text();
    EXPECT_TRUE(p.shows("started " + std::to_string(c.start_row) + ",1 key=113"))
        << t.screen_text();
    EXPECT_TRUE(p.shows(c.kept.back().second)) << "still readable at the end";
    // The program's next line comes right below the console's last row.
    int last_row = 0;
    for (int row = 1; row <= t.rows(); ++row) {
      if (t.text(row, 1, 7) == "fresh 5") last_row = row;
    }
    ASSERT_GT(last_row, 0) << t.screen_text();
    EXPECT_EQ(t.text(last_row + 1, 1, 8), "started ") << t.screen_text();
    EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
  }
}

TEST(TerminalConsole, NegativeFreshRowsAreAnError) {
  Probe p({PROBE_PATH, "fresh_rows", "-1", "x"}, 25, 80);
  PtyTerminal& t = p.terminal;
  EXPECT_EQ(t.wait_exit(), 1);
  EXPECT_TRUE(p.shows("probe: fresh_rows is -1; it cannot be below 0")) << t.screen_text();
  EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
}

}  // namespace
}  // namespace e2e
