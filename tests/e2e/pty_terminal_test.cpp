// Checks the harness itself against small shell programs.
#include "e2e/pty_terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace e2e {
namespace {

// The script is passed as one argument after -c, so the shell does all the parsing. Scripts in raw
// strings keep their \033 and \a as written, for the shell's printf to decode.
std::vector<std::string> sh(const std::string& script) { return {"/bin/sh", "-c", script}; }

// Runs a script to its end with TERM=xterm; the screen stays readable afterwards.
void run(PtyTerminal& t, const std::string& script) {
  t.start(sh(script), "xterm");
  // ASSERT_EQ leaves only this helper, so after a failure here the calling test still goes on to
  // its own checks. A time-out gives nullopt, which is not equal to 0 and so fails too.
  ASSERT_EQ(t.wait_exit(), 0) << t.output();
}

TEST(PtyTerminalTest, ReadsBackTextAndColours) {
  PtyTerminal t(24, 80);
  // SGR 36 is foreground 30 + 6 and 41 is background 40 + 1, hence the indexes 6 and 1. The reset
  // comes before the space, so "o" in column 4 has default colours again, and column 6 is never
  // written.
  run(t, R"(printf '\033[36;41mhi\033[0m ok')");
  EXPECT_EQ(t.text(1, 1, 5), "hi ok");
  Cell h = t.cell(1, 1);
  EXPECT_EQ(h.text, "h");
  EXPECT_EQ(h.fg, 6);
  EXPECT_EQ(h.bg, 1);
  EXPECT_FALSE(h.reverse);
  EXPECT_FALSE(h.bold);
  Cell o = t.cell(1, 4);
  EXPECT_EQ(o.fg, -1);
  EXPECT_EQ(o.bg, -1);
  EXPECT_EQ(t.cell(1, 6).text, " ");
}

TEST(PtyTerminalTest, ReadsBackAttributesAndOtherColourForms) {
  PtyTerminal t(24, 80);
  // 38;5;200 names palette entry 200 directly, and 94 is a bright colour, 8 + (94 - 90) = 12. The
  // RGB value 1,2,3 matches no palette entry, so it reads as -2.
  run(t, R"(printf '\033[1;7mA\033[0m\033[38;5;200mB\033[0m\033[94mC\033[0m)"
         R"(\033[38;2;1;2;3mD\033[0m')");
  EXPECT_TRUE(t.cell(1, 1).bold);
  EXPECT_TRUE(t.cell(1, 1).reverse);
  EXPECT_EQ(t.cell(1, 2).fg, 200);
  EXPECT_FALSE(t.cell(1, 2).bold);
  EXPECT_EQ(t.cell(1, 3).fg, 12);
  EXPECT_EQ(t.cell(1, 4).fg, -2);
}

TEST(PtyTerminalTest, MapsDirectColourOfAPaletteEntryBackToItsIndex) {
  PtyTerminal t(24, 80);
  // libvterm's default palette entry 1 (red) is 224,0,0.
  run(t, R"(printf '\033[38;2;224;0;0mR')");
  EXPECT_EQ(t.cell(1, 1).fg, 1);
}

TEST(PtyTerminalTest, ReadsWideAndMultibyteCharacters) {
  PtyTerminal t(24, 80);
  // The octal bytes are one wide character, which takes columns 1 and 2, and one two-byte
  // character. That puts "x" in column 3 and the last character in column 4.
  run(t, R"(printf '\346\274\242x\303\251')");
  EXPECT_EQ(t.cell(1, 1).text, "\xe6\xbc\xa2");
  EXPECT_EQ(t.cell(1, 2).text, "");
  EXPECT_EQ(t.cell(1, 3).text, "x");
  EXPECT_EQ(t.cell(1, 4).text, "\xc3\xa9");
  // Lengths count cells, not bytes or characters: the five cells are the wide character, its empty
  // right half, "x", the accented letter and one blank.
  EXPECT_EQ(t.text(1, 1, 5), "\xe6\xbc\xa2x\xc3\xa9 ");
  EXPECT_TRUE(t.wait_for_text(1, 3, "x\xc3\xa9"));
}

TEST(PtyTerminalTest, CountsBells) {
  PtyTerminal t(24, 80);
  run(t, R"(printf '\033[31mhi\a'; sleep 0.2; printf '\a')");
  EXPECT_EQ(t.bells(), 2);
  EXPECT_EQ(t.cell(1, 1).fg, 1);
}

TEST(PtyTerminalTest, KeepsEveryByteOfOutput) {
  PtyTerminal t(24, 80);
  run(t, R"(printf 'abc\ndef')");
  EXPECT_EQ(t.output(), "abc\r\ndef");  // ONLCR turns the newline into CR LF
  EXPECT_EQ(t.row_text(2).substr(0, 4), "def ");
  // Blank cells read as a space, so a row of ASCII text has one byte for each column.
  EXPECT_EQ(t.row_text(1).size(), 80u);
}

TEST(PtyTerminalTest, TracksCursorPosition) {
  PtyTerminal t(24, 80);
  // tput cup counts from 0, so "4 9" is row 5, column 10, while the CSI H sequence counts from 1
  // and gives 7 and 3 unchanged.
  run(t, "tput cup 4 9; printf X; printf '\\033[7;3H'");
  EXPECT_EQ(t.cell(5, 10).text, "X");
  Cursor c = t.cursor();
  EXPECT_EQ(c.row, 7);
  EXPECT_EQ(c.column, 3);
}

TEST(PtyTerminalTest, CursorStartsVisibleBlinkingBlock) {
  PtyTerminal t(24, 80);
  // No program is started here: the cursor must have its defaults as soon as the terminal is
  // constructed.
  Cursor c = t.cursor();
  EXPECT_EQ(c.row, 1);
  EXPECT_EQ(c.column, 1);
  EXPECT_TRUE(c.visible);
  EXPECT_EQ(c.shape, VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_TRUE(c.blink);
}

TEST(PtyTerminalTest, SeesCursorHidden) {
  PtyTerminal t(24, 80);
  run(t, R"(printf '\033[?25l')");
  EXPECT_FALSE(t.cursor().visible);
}

TEST(PtyTerminalTest, SeesCursorShownAgainThroughTput) {
  PtyTerminal t(24, 80);
  run(t, "tput civis; tput cnorm");
  EXPECT_TRUE(t.cursor().visible);
}

TEST(PtyTerminalTest, SeesCursorShapes) {
  PtyTerminal t(24, 80);
  // The letter after each shape sequence shows when that sequence has been processed, and the read
  // holds the script there while the cursor is checked. The echo of each Enter moves to a new
  // line, so the letters appear on rows 1, 2 and 3.
  t.start(sh(R"(printf '\033[4 qu'; read x; printf '\033[2 qb'; read x; printf '\033[5 qv')"),
          "xterm");
  ASSERT_TRUE(t.wait_for_text(1, 1, "u"));
  EXPECT_EQ(t.cursor().shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_FALSE(t.cursor().blink);
  t.send("\r");
  ASSERT_TRUE(t.wait_for_text(2, 1, "b"));
  EXPECT_EQ(t.cursor().shape, VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_FALSE(t.cursor().blink);
  t.send("\r");
  ASSERT_TRUE(t.wait_for_text(3, 1, "v"));
  EXPECT_EQ(t.cursor().shape, VTERM_PROP_CURSORSHAPE_BAR_LEFT);
  EXPECT_TRUE(t.cursor().blink);
  EXPECT_EQ(t.wait_exit(), 0);
}

TEST(PtyTerminalTest, ReportsExitStatus) {
  PtyTerminal t(24, 80);
  t.start(sh("exit 3"), "xterm");
  EXPECT_EQ(t.wait_exit(), 3);
  // The child can be reaped only once, so the second call has to return the stored status.
  EXPECT_EQ(t.wait_exit(), 3);
  EXPECT_EQ(t.cpu_ticks(), -1);
}

TEST(PtyTerminalTest, ReportsDeathBySignal) {
  PtyTerminal t(24, 80);
  t.start(sh("kill -TERM $$"), "xterm");
  // SIGTERM is 15, and 128 + 15 = 143.
  EXPECT_EQ(t.wait_exit(), 143);
}

TEST(PtyTerminalTest, ReportsChildKilledFromOutside) {
  PtyTerminal t(24, 80);
  t.start({"sleep", "100"}, "xterm");
  EXPECT_GE(t.cpu_ticks(), 0);
  ASSERT_EQ(kill(t.pid(), SIGTERM), 0);
  EXPECT_EQ(t.wait_exit(), 143);
}

TEST(PtyTerminalTest, KillsAndReapsAChildStillRunning) {
  // Declared outside the block because it is needed after the terminal has been destroyed.
  pid_t pid;
  {
    PtyTerminal t(24, 80);
    t.start({"sleep", "100"}, "xterm");
    pid = t.pid();
    ASSERT_GT(pid, 0);
  }
  // Signal 0 only asks whether the process exists. A zombie would still count as existing, so
  // ESRCH shows that the child was reaped as well as killed.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(PtyTerminalTest, ThrowsWhenTheProgramCannotBeStarted) {
  PtyTerminal t(24, 80);
  // A failed exec must reach the caller as an exception, not as the exit status of a child that
  // never became the program.
  EXPECT_THROW(t.start({"/nonexistent/program"}, "xterm"), std::runtime_error);
}

TEST(PtyTerminalTest, IdleWhileWaitingForALineThenExitsOnEnter) {
  PtyTerminal t(24, 80);
  t.start(sh("read x; printf 'got:%s' \"$x\""), "xterm");
  ASSERT_TRUE(t.wait_idle());
  t.send("hello\r");
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_EQ(t.row_text(1).substr(0, 5), "hello");  // the line discipline's echo
  EXPECT_EQ(t.text(2, 1, 9), "got:hello");
  // Once the child has exited there is nothing left to be idle, so the answer is false.
  EXPECT_FALSE(t.wait_idle());
}

TEST(PtyTerminalTest, IdleMeansEachLineHasBeenHandled) {
  PtyTerminal t(24, 80);
  t.start(sh("while read x; do echo \"got:$x\"; done"), "xterm");
  ASSERT_TRUE(t.wait_idle());
  for (int i = 0; i < 30; ++i) {
    std::string line = "line" + std::to_string(i);
    t.send(line + "\r");
    ASSERT_TRUE(t.wait_idle());
    // Thirty rounds of two lines each scroll the 24-row screen, so the answer is looked up
    // relative to the cursor, on the row above it. The 4 is the length of "got:"; for "line12"
    // that makes 10 cells.
    Cursor c = t.cursor();
    ASSERT_EQ(c.column, 1);
    EXPECT_EQ(t.text(c.row - 1, 1, 4 + static_cast<int>(line.size())), "got:" + line)
        << t.screen_text();
  }
}

TEST(PtyTerminalTest, NotIdleWhileComputing) {
  PtyTerminal t(24, 80);
  t.start(sh("read x; i=0; while [ $i -lt 100000 ]; do i=$((i+1)); done; echo done; read y"),
          "xterm");
  ASSERT_TRUE(t.wait_idle());
  t.send("\r");
  // If this returned while the loop was still counting, "done" would be missing from row 2. Row 1
  // holds only the echo of the Enter.
  ASSERT_TRUE(t.wait_idle());
  EXPECT_EQ(t.text(2, 1, 4), "done") << t.screen_text();
}

TEST(PtyTerminalTest, NotIdleWhileAChildProcessComputes) {
  PtyTerminal t(24, 80);
  // While the inner shell counts, the outer one merely sleeps waiting for it, so looking at the
  // direct child alone would wrongly report idle.
  t.start(sh("read x; sh -c 'i=0; while [ $i -lt 100000 ]; do i=$((i+1)); done'; echo done; "
             "read y"),
          "xterm");
  ASSERT_TRUE(t.wait_idle());
  t.send("\r");
  ASSERT_TRUE(t.wait_idle());
  EXPECT_EQ(t.text(2, 1, 4), "done") << t.screen_text();
}

TEST(PtyTerminalTest, NotIdleWhileTypedInputIsUnread) {
  PtyTerminal t(24, 80);
  t.start(sh("stty raw -echo; printf ready; sleep 100"), "xterm");
  ASSERT_TRUE(t.wait_for_text(1, 1, "ready"));
  t.send("x");
  // Nobody reads the byte, so however long this waits the answer stays no.
  EXPECT_FALSE(t.wait_idle(std::chrono::milliseconds(300)));
}

TEST(PtyTerminalTest, WaitUntilGivesUpWhenTheChildHasExited) {
  PtyTerminal t(24, 80);
  t.start(sh("printf bye"), "xterm");
  // The predicate can never hold, so this returns when the child has exited and its output is
  // read, without using up the default time-out.
  EXPECT_FALSE(t.wait_until([] { return false; }));
  EXPECT_TRUE(t.wait_for_text(1, 1, "bye"));
  EXPECT_FALSE(t.wait_for_text(1, 1, "hello"));
}

TEST(PtyTerminalTest, DetectsTheAlternateScreen) {
  PtyTerminal t(24, 80);
  // The script leaves the alternate screen before it ends, so the flag must record that it was
  // ever used, not whether it is in use now.
  run(t, R"(printf '\033[?1049hon alt\033[?1049l')");
  EXPECT_TRUE(t.alternate_screen_used());
}

TEST(PtyTerminalTest, NoAlternateScreenForPlainOutput) {
  PtyTerminal t(24, 80);
  run(t, "printf plain");
  EXPECT_FALSE(t.alternate_screen_used());
}

TEST(PtyTerminalTest, StartsInCookedModes) {
  PtyTerminal t(24, 80);
  termios m = t.modes_at_start();
  EXPECT_TRUE(m.c_lflag & ICANON);
  EXPECT_TRUE(m.c_lflag & ECHO);
  EXPECT_TRUE(m.c_lflag & ISIG);
  EXPECT_TRUE(m.c_iflag & ICRNL);
  EXPECT_TRUE(m.c_oflag & OPOST);
  EXPECT_TRUE(m.c_oflag & ONLCR);
  EXPECT_EQ(m.c_cc[VMIN], 1);
  EXPECT_EQ(m.c_cc[VERASE], 0x7f);
  EXPECT_TRUE(same_modes(m, t.modes_now()));
}

TEST(PtyTerminalTest, SameModesComparesTheFieldsThatMatter) {
  PtyTerminal t(24, 80);
  termios a = t.modes_at_start();
  termios b = a;
  EXPECT_TRUE(same_modes(a, b));
  b.c_cc[VKILL] = 0;  // not one of the compared entries
  EXPECT_TRUE(same_modes(a, b));
  b.c_cc[VTIME] = 5;
  EXPECT_FALSE(same_modes(a, b));
  // Starting again from the unchanged copy leaves one difference at a time, so each check tests a
  // single field.
  b = a;
  b.c_lflag &= ~ECHO;
  EXPECT_FALSE(same_modes(a, b));
  b = a;
  b.c_iflag &= ~ICRNL;
  EXPECT_FALSE(same_modes(a, b));
}

TEST(PtyTerminalTest, SeesModesChangedAndRestoredByTheChild) {
  PtyTerminal t(24, 80);
  // ICRNL stays on, so the "\r" sent below still becomes the newline that ends read, even with
  // line editing off.
  t.start(sh("stty -echo -icanon min 1; printf changed; read x; stty echo icanon; printf restored; "
             "read y"),
          "xterm");
  ASSERT_TRUE(t.wait_for_text(1, 1, "changed"));
  ASSERT_TRUE(t.wait_idle());
  EXPECT_FALSE(same_modes(t.modes_at_start(), t.modes_now()));
  t.send("\r");
  ASSERT_TRUE(t.wait_for_text(1, 8, "restored")) << t.screen_text();  // no echo of the Enter
  ASSERT_TRUE(t.wait_idle());
  EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
  t.send("\r");
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_TRUE(same_modes(t.modes_at_start(), t.modes_now()));
}

TEST(PtyTerminalTest, AnswersTerminalQueries) {
  PtyTerminal t(24, 80);
  // The reply ESC [1;1R is six bytes with no newline, so the terminal must be raw for dd to
  // receive it. ${r#?} drops the ESC, which leaves "[1;1R" inside the brackets.
  run(t, R"(stty raw -echo; printf '\033[6n'; r=$(dd bs=1 count=6 2>/dev/null); stty sane; )"
         R"(printf 'got[%s]' "${r#?}")");
  EXPECT_EQ(t.text(1, 1, 10), "got[[1;1R]") << t.output();
}

TEST(PtyTerminalTest, EnvironmentHasTermAndExtrasOnly) {
  // These are set in the test's own environment so that "none" below proves they were removed for
  // the child. They can be unset right after start, since the child already has its copy.
  setenv("LINES", "99", 1);
  setenv("COLUMNS", "99", 1);
  PtyTerminal t(24, 80);
  t.start(sh(R"(printf '%s|%s|%s|%s' "$TERM" "${LINES-none}" "${COLUMNS-none}" "$FOO")"), "vt100",
          {"FOO=bar"});
  unsetenv("LINES");
  unsetenv("COLUMNS");
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_EQ(t.text(1, 1, 19), "vt100|none|none|bar");
}

TEST(PtyTerminalTest, EmptyTermLeavesTermUnset) {
  PtyTerminal t(24, 80);
  run(t, R"(printf '%s' "${TERM-none}")");
  EXPECT_EQ(t.text(1, 1, 5), "xterm");
  // A terminal can be started only once, so the second case needs its own.
  PtyTerminal u(24, 80);
  u.start(sh(R"(printf '%s' "${TERM-none}")"), "");
  EXPECT_EQ(u.wait_exit(), 0);
  EXPECT_EQ(u.text(1, 1, 4), "none");
}

TEST(PtyTerminalTest, RefusesASecondStart) {
  PtyTerminal t(24, 80);
  t.start(sh("exit 0"), "xterm");
  // Misuse of the harness is a logic_error, unlike the runtime_error for a program that cannot be
  // started. The first child is unaffected and still reports its status.
  EXPECT_THROW(t.start(sh("exit 0"), "xterm"), std::logic_error);
  EXPECT_EQ(t.wait_exit(), 0);
}

TEST(PtyTerminalTest, SetsAndChangesTheWindowSize) {
  PtyTerminal t(24, 80);
  // The trap is in place once "ready" shows; `wait` lets the shell run it at once.
  t.start(sh("stty size; trap 'stty size' WINCH; echo ready; sleep 100 & while :; do wait; done"),
          "xterm");
  ASSERT_TRUE(t.wait_for_text(1, 1, "24 80"));
  ASSERT_TRUE(t.wait_for_text(2, 1, "ready"));
  t.resize(30, 100);
  EXPECT_EQ(t.rows(), 30);
  EXPECT_EQ(t.cols(), 100);
  ASSERT_TRUE(t.wait_for_text(3, 1, "30 100")) << t.screen_text();
  EXPECT_EQ(t.row_text(30).size(), 100u);
}

int open_descriptors() {
  int count = 0;
  // Iterating opens a descriptor on the directory itself, which is counted too. Every call
  // includes it, so two results can be compared although the number itself is one too high.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

TEST(PtyTerminalTest, LeavesNoDescriptorsOrChildrenBehind) {
  int before = open_descriptors();
  for (int i = 0; i < 5; ++i) {
    PtyTerminal finished(24, 80);
    finished.start(sh("exit 0"), "xterm");
    ASSERT_EQ(finished.wait_exit(), 0);
    PtyTerminal running(24, 80);
    // This terminal is destroyed at the end of each round while its shell still waits in read, so
    // its destructor has to do the killing and reaping.
    running.start(sh("sleep 100 & read x"), "xterm");
    ASSERT_TRUE(running.wait_idle());
  }
  EXPECT_EQ(open_descriptors(), before);
  // ECHILD means that this process has no children at all, running or zombie; a return of 0 would
  // mean that one is still running.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(PtyTerminalTest, XtermKeyStrings) {
  EXPECT_EQ(xterm::up(true), "\x1bOA");
  EXPECT_EQ(xterm::up(false), "\x1b[A");
  EXPECT_EQ(xterm::down(false), "\x1b[B");
  EXPECT_EQ(xterm::right(true), "\x1bOC");
  EXPECT_EQ(xterm::left(false), "\x1b[D");
  EXPECT_EQ(xterm::home(true), "\x1bOH");
  EXPECT_EQ(xterm::end(false), "\x1b[F");
  EXPECT_EQ(xterm::f(1), "\x1bOP");
  EXPECT_EQ(xterm::f(4), "\x1bOS");
  // The numbers skip 16 and 22, so the checks stand on both sides of each gap: F5 is 15 and F6 is
  // 17, F10 is 21 and F11 is 23.
  EXPECT_EQ(xterm::f(5), "\x1b[15~");
  EXPECT_EQ(xterm::f(6), "\x1b[17~");
  EXPECT_EQ(xterm::f(10), "\x1b[21~");
  EXPECT_EQ(xterm::f(11), "\x1b[23~");
  EXPECT_EQ(xterm::f(12), "\x1b[24~");
  EXPECT_THROW(xterm::f(13), std::out_of_range);
  EXPECT_EQ(xterm::del, "\x1b[3~");
  EXPECT_EQ(xterm::backspace, "\x7f");
}

}  // namespace
}  // namespace e2e
