// fieldentry-form as a shell script uses it: its standard output a pipe, on
// a pseudo-terminal read through libvterm.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"

namespace e2e {
namespace {

// Drives fieldentry-form the way a shell script does and checks its printed values, its errors,
// its exit status and the screen it leaves. FormScript runs the form on a pseudo-terminal with its
// output and errors going to files; a test sends keys, waits with waits_at() until the cursor
// shows they were handled, and waits with ended() for the shell's status line before it reads the
// files. run_without_terminal() covers the cases that must fail or finish without drawing. Rows in
// the tests follow from one layout: the script's lines, an optional title, one row a field, then a
// message row.
constexpr int ansi_blue = 4;
constexpr std::string_view shift_tab = "\x1b[Z";

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A script on the terminal: `lines` lines of output, then fieldentry-form
// with its standard output piped into a file, then its status on the line
// where the shell goes on. Ctrl-C has a handler in the script, so that the
// shell goes on past a form ended by it.
struct FormScript {
  // The pipe into cat makes the form's standard output something other than the terminal, and
  // PIPESTATUS, which needs bash, picks the form's status instead of cat's. The shell waits for
  // the whole pipeline, so once the status line is on the screen the output file is complete.
  FormScript(const std::string& form_arguments, int rows = 10, int cols = 60,
             const std::string& lines = "printf 'before\\r\\n'", bool answering = true)
      : terminal(rows, cols) {
    // This has to come before the start, or the form's first cursor query could still get its
    // answer.
    if (!answering) terminal.stop_answering();
    // A handler, unlike an ignored signal, is not passed on to the programs the shell starts:
    // Ctrl-C still ends the form, while the shell only runs `true` and carries on to print the
    // status.
    const std::string script = "trap 'true' INT; " + lines + "; \"$FORM\" " + form_arguments +
                               " 2>\"$ERR\" | cat >\"$OUT\"; printf 'status %d\\r\\n' "
                               "\"${PIPESTATUS[0]}\"; sleep 30";
    terminal.start(
        {"/bin/bash", "-c", script}, "xterm-256color",
        {"FORM=" FORM_PATH, "OUT=" + path("out"), "ERR=" + path("err"), "LANG=C.UTF-8", "LC_ALL="});
  }
  ~FormScript() {
    std::filesystem::remove(path("out"));
    std::filesystem::remove(path("err"));
  }

  // The object's address keeps the files of two scripts alive in one process apart. It also means
  // the object must stay where it was built, as a copy would look for other files.
  std::string path(const std::string& what) const {
    return testing::TempDir() + "form_tool_" + what + "_" +
           std::to_string(reinterpret_cast<std::uintptr_t>(this));
  }
  // Read this only after ended(): before that cat may not have written everything.
  std::string printed() const { return file_text(path("out")); }
  std::string errors() const { return file_text(path("err")); }

  ::testing::AssertionResult waits_at(int row, int column) {
    if (terminal.wait_for_cursor(row, column)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not waiting at " << row << "," << column << ":\n"
                                         << terminal.screen_text();
  }
  // The form has ended with `status` and the shell reported it on `row`.
  ::testing::AssertionResult ended(int status, int row) {
    // The row matters as much as the status: it tells where the form left the cursor for the
    // shell.
    const std::string line = "status " + std::to_string(status);
    if (terminal.wait_for_text(row, 1, line)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << line << "\" on row " << row << ":\n"
                                         << terminal.screen_text();
  }

  PtyTerminal terminal;
};

// Title on row 2, the fields on rows 3-5 from column 12 (after "Unit price"),
// the message row 6.
const std::string order_form =
    "--title 'New order' --field 'Name:12' --field 'Quantity:4:whole=1' --field 'Unit "
    "price:7:2'";
// The same form, Tab and Shift-Tab leaving the text they come to unselected:
// what is typed goes after it.
const std::string order_form_unselected = order_form + " --no-select-on-enter";

// The longest label, "Unit price", is ten cells, so the fields start in column 12 and Name's
// twelve cells end in column 23.
TEST(FormTool, TabShiftTabAndEnterFillTheFieldsAndTheValuesComeOneALine) {
  FormScript s(order_form_unselected);
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.waits_at(3, 12));
  EXPECT_EQ(t.text(2, 1, 9), "New order");
  EXPECT_EQ(t.text(3, 1, 11), "Name       ");
  EXPECT_EQ(t.text(4, 1, 12), "Quantity   1");
  EXPECT_EQ(t.cell(3, 12).bg, ansi_blue);
  EXPECT_EQ(t.cell(3, 23).bg, ansi_blue);
  EXPECT_NE(t.cell(3, 24).bg, ansi_blue);
  t.send("Ann\t");
  ASSERT_TRUE(s.waits_at(4, 13)) << "after the initial value";
  // The 2 goes after the initial 1 and makes 12; Tab then leads to the price, where 4.5 ends in
  // column 14 and the cursor stands in 15.
  t.send("2\t4.5");
  ASSERT_TRUE(s.waits_at(5, 15));
  // Going back, the 0 turns 12 into 120 and the e turns Ann into Anne, because each field is
  // entered with the cursor after its text.
  t.send(std::string(shift_tab) + "0" + std::string(shift_tab) + "e");
  ASSERT_TRUE(s.waits_at(3, 16));
  // Page Down goes from the first field to the last, where the 0 completes 4.50 and Enter submits
  // the form.
  t.send(std::string(xterm::page_down) + "0\r");
  // Nothing was written on the message row, so the shell goes on there, on row 6 right below the
  // fields.
  ASSERT_TRUE(s.ended(0, 6));
  EXPECT_EQ(s.printed(), "Anne\n120\n4.50\n");
  EXPECT_EQ(s.errors(), "");
  EXPECT_EQ(t.bells(), 0);
  // The form stays as it was left, the script's lines around it.
  EXPECT_EQ(t.text(1, 1, 6), "before");
  EXPECT_EQ(t.text(3, 1, 16), "Name       Anne ");
  EXPECT_EQ(t.text(4, 1, 14), "Quantity   120");
  EXPECT_EQ(t.text(5, 1, 15), "Unit price 4.50");
  EXPECT_TRUE(same_modes(t.modes_now(), t.modes_at_start()));
  // The form is drawn among the shell's own lines, which a switch to the alternate screen would
  // hide.
  EXPECT_FALSE(t.alternate_screen_used());
}

TEST(FormTool, TabSelectsTheFieldsTextInReverseAndTypingReplacesIt) {
  FormScript s(order_form);
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.waits_at(3, 12));
  t.send("Ann\t");
  ASSERT_TRUE(s.waits_at(4, 13));
  EXPECT_TRUE(t.cell(4, 12).reverse) << "the initial value selected";
  EXPECT_FALSE(t.cell(4, 13).reverse);
  // The 25 takes the place of the selected 1. Were the selection ignored, the field would read 125
  // and the cursor would stand in column 15.
  t.send("25");
  ASSERT_TRUE(s.waits_at(4, 14));
  EXPECT_EQ(t.text(4, 1, 14), "Quantity   25 ");
  EXPECT_FALSE(t.cell(4, 12).reverse) << "typing lets the selection go";
  t.send(std::string(shift_tab));
  ASSERT_TRUE(s.waits_at(3, 15));
  EXPECT_TRUE(t.cell(3, 12).reverse && t.cell(3, 14).reverse);
  // One delete key empties the whole selected name. The string is in two pieces because B is a
  // hexadecimal digit and would otherwise become part of the \x escape. The three Enters pass
  // through Quantity and the price and submit.
  t.send(
      "\x7f"
      "Bo\r\r\r");
  ASSERT_TRUE(s.ended(0, 6));
  EXPECT_EQ(s.printed(), "Bo\n25\n\n");
  EXPECT_EQ(t.bells(), 0);
}

TEST(FormTool, AClickGoesToTheFieldAndClickReportsAreOffAfterwards) {
  FormScript s(order_form);
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.waits_at(3, 12));
  // Mode 1000 asks the terminal to report mouse presses and releases, and 1006 to send them in the
  // SGR form used below.
  EXPECT_TRUE(t.output().find("\x1b[?1006;1000h") != std::string::npos);
  // A press and its release on the unit price's third cell (SGR: column;row).
  t.send("\x1b[<0;14;5M\x1b[<0;14;5m");
  // The click was on column 14, but the field is empty, so the cursor goes to its first cell.
  ASSERT_TRUE(s.waits_at(5, 12));
  t.send("3\r");
  ASSERT_TRUE(s.ended(0, 6));
  EXPECT_EQ(s.printed(), "\n1\n3\n");
  EXPECT_EQ(t.bells(), 0);
  const std::string out = t.output();
  const std::size_t off = out.rfind("\x1b[?1006;1000l");
  ASSERT_NE(off, std::string::npos);
  // The last switch-off must come after the last switch-on; otherwise the shell would get click
  // reports as typed text.
  EXPECT_GT(off, out.rfind("\x1b[?1006;1000h"));
}

TEST(FormTool, JsonIsOneObjectKeyedByLabelInTheFieldsOrder) {
  // A backslash in the field's description keeps a colon or another backslash as part of the
  // label: the second label is `Say "hi": now` and the third is `C\`. The second is the longest
  // with 13 cells, so the fields start in column 15.
  FormScript s(
      "--json --field 'Name:10=Jos\xC3\xA9' --field 'Say \"hi\"\\: now:6' --field "
      "'C\\\\:4:mask'");
  PtyTerminal& t = s.terminal;
  // The é is two bytes but one cell, so the cursor after the four letters stands in column 19.
  ASSERT_TRUE(s.waits_at(2, 19));
  t.send("\t\"\\x\tzq");
  ASSERT_TRUE(s.waits_at(4, 17));
  EXPECT_EQ(t.text(4, 1, 16), "C\\" + std::string(12, ' ') + "**") << "masked";
  t.send("\r");
  ASSERT_TRUE(s.ended(0, 5));
  // Quotes and backslashes are escaped in the labels as well as in the values, and the é goes out
  // as plain UTF-8.
  EXPECT_EQ(s.printed(),
            "{\"Name\": \"Jos\xC3\xA9\", \"Say \\\"hi\\\": now\": \"\\\"\\\\x\", \"C\\\\\": "
            "\"zq\"}\n");
  EXPECT_EQ(t.output().find("zq"), std::string::npos)
      << "the masked value never reaches the terminal";
}

TEST(FormTool, AnEmptyDateTimeOrPictureIsTheEmptyStringPlainAndInJson) {
  for (const std::string format : {"", "--json "}) {
    SCOPED_TRACE(format);
    FormScript s(format +
                 "--field 'Day:10:date' --field 'At:5:time' --field 'PO:9' --picture "
                 "'PO-999999'");
    PtyTerminal& t = s.terminal;
    ASSERT_TRUE(s.waits_at(2, 5));
    t.send("\r\r\r");  // Enter moves on, and submits from the last field
    ASSERT_TRUE(s.ended(0, 5));
    // The picture's fixed "PO-" must not turn up as the value of a field nobody filled in.
    EXPECT_EQ(s.printed(),
              format.empty() ? "\n\n\n" : "{\"Day\": \"\", \"At\": \"\", \"PO\": \"\"}\n");
  }
}

TEST(FormTool, EscPrintsNothingAndLeavesTheInitialValuesShown) {
  FormScript s(order_form_unselected);
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.waits_at(3, 12));
  // Quantity now reads 17, so there is a change in both fields for Esc to undo.
  t.send("Bob\t7");
  ASSERT_TRUE(s.waits_at(4, 14));
  t.send(xterm::esc);
  ASSERT_TRUE(s.ended(1, 6));
  EXPECT_EQ(s.printed(), "");
  EXPECT_EQ(s.errors(), "");
  // The blanks in the expected text matter: they cover the cells where Bob and the 7 stood.
  EXPECT_EQ(t.text(3, 1, 15), "Name           ");
  EXPECT_EQ(t.text(4, 1, 14), "Quantity   1  ");
}

TEST(FormTool, CtrlCEndsItWithTheSignalsStatusAndTheTerminalRestored) {
  FormScript s(order_form);
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.waits_at(3, 12));
  t.send("Bob");
  ASSERT_TRUE(s.waits_at(3, 15));
  t.send("\x03");
  // 130 is 128 plus 2, the number of SIGINT, which is how the shell reports a program ended by
  // that signal.
  ASSERT_TRUE(s.ended(130, 6));
  EXPECT_EQ(s.printed(), "");
  // Unlike Esc, the signal leaves the typed text on the screen.
  EXPECT_EQ(t.text(3, 1, 15), "Name       Bob ");
  EXPECT_TRUE(same_modes(t.modes_now(), t.modes_at_start()));
}

TEST(FormTool, ARefusedNumberShowsItsMessageBeepsAndKeepsTheField) {
  FormScript s("--field 'Qty:5:whole' --field 'Note:8'");
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.waits_at(2, 6));
  // A lone minus may be typed, as it can begin a number, but it is not one when Tab tries to leave
  // the field.
  t.send("-\t");
  ASSERT_TRUE(t.wait_for_text(4, 1, "Please give a whole number."));
  // The cursor is still after the minus, so the text can be corrected instead of typed again.
  ASSERT_TRUE(s.waits_at(2, 7));
  EXPECT_EQ(t.bells(), 1);
  t.send(std::string(xterm::backspace) + "42\tok\r");
  ASSERT_TRUE(s.ended(0, 5)) << "below the message row, which was written";
  EXPECT_EQ(s.printed(), "42\nok\n");
  EXPECT_EQ(t.text(4, 1, 27), std::string(27, ' ')) << "the message is gone";
  EXPECT_EQ(t.bells(), 1);
}

TEST(FormTool, AResizeDrawsTheFormAgainWithItsValues) {
  FormScript s(order_form_unselected);
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.waits_at(3, 12));
  t.send("Ann\t3");
  ASSERT_TRUE(s.waits_at(4, 14));
  // Wipes the two field rows on the screen without the program knowing, so that their text can
  // only come back by being drawn again. It also leaves the cursor at row 4, column 1, so the next
  // wait cannot succeed on the old position.
  t.show_on_screen("\x1b[3;1H\x1b[2K\x1b[4;1H\x1b[2K");
  t.resize(12, 50);
  ASSERT_TRUE(s.waits_at(4, 14));
  EXPECT_EQ(t.text(1, 1, 6), "before") << "nothing but the form is drawn";
  EXPECT_EQ(t.text(2, 1, 9), "New order");
  EXPECT_EQ(t.text(3, 1, 16), "Name       Ann  ");
  EXPECT_EQ(t.text(4, 1, 14), "Quantity   13 ");
  t.send("\t9\r");
  ASSERT_TRUE(s.ended(0, 6));
  EXPECT_EQ(s.printed(), "Ann\n13\n9\n");
}

TEST(FormTool, WithoutRoomBelowTheCursorTheTerminalScrollsUp) {
  FormScript s(order_form, 8, 60, "for i in 1 2 3 4 5 6 7; do printf 'line %d\\r\\n' $i; done");
  PtyTerminal& t = s.terminal;
  const auto shows = [&](const std::string& text) {
    return t.screen_text().find(text) != std::string::npos;
  };
  // The cursor stands on the last row; the form needs five.
  ASSERT_TRUE(s.waits_at(5, 12)) << t.screen_text() << s.errors();
  EXPECT_EQ(t.text(1, 1, 6), "line 5");
  EXPECT_EQ(t.text(3, 1, 6), "line 7");
  EXPECT_EQ(t.text(4, 1, 9), "New order");
  t.send("Zoe\r\r\r");
  // The shell's line after the form is the last row, which its line feed scrolls up.
  ASSERT_TRUE(t.wait_until([&] { return shows("status 0"); })) << t.screen_text();
  EXPECT_EQ(s.printed(), "Zoe\n1\n\n");
  const auto row_of = [&](const std::string& start) {
    for (int row = 1; row <= t.rows(); ++row) {
      if (t.row_text(row).starts_with(start)) return row;
    }
    return 0;
  };
  // Rows are compared with each other and not with fixed numbers, because the line feed after the
  // status may or may not have scrolled the screen when the wait ends.
  EXPECT_EQ(row_of("New order"), row_of("line 7") + 1) << t.screen_text();
  EXPECT_EQ(row_of("Name       Zoe"), row_of("New order") + 1) << t.screen_text();
}

// A terminal that never says where its cursor is: the form on fresh lines at
// the bottom, below the script's lines, and the values as usual.
TEST(FormTool, ATerminalThatDoesNotAnswerTheCursorQueryGetsTheFormAtTheBottom) {
  FormScript s(order_form, 10, 60, "for i in 1 2 3 4 5 6 7; do printf 'line %d\\r\\n' $i; done",
               false);
  PtyTerminal& t = s.terminal;
  // Five rows from the last up: the title on row 6, the first field on row 7.
  ASSERT_TRUE(s.waits_at(7, 12)) << t.screen_text() << s.errors();
  EXPECT_EQ(t.text(6, 1, 9), "New order");
  // This line was printed on row 7, so the screen moved by all five rows of the form. With the
  // cursor known to be on row 8, two would have been enough.
  EXPECT_EQ(t.text(2, 1, 6), "line 7") << "scrolled up as far as the form needed";
  t.send("Zoe\r\r\r");
  // On the form's message row, whose line feed scrolls the form up.
  ASSERT_TRUE(s.ended(0, 9));
  EXPECT_EQ(s.printed(), "Zoe\n1\n\n");
  EXPECT_EQ(s.errors(), "");
  EXPECT_EQ(t.text(6, 1, 14), "Name       Zoe");
}

// A file of this test process alone, removed when the test is done.
struct ScratchFile {
  // A file left by an earlier run under the same process number is removed first, so a test can
  // rely on the file not being there. Files in use together need different `what` names.
  explicit ScratchFile(const std::string& what)
      : path(testing::TempDir() + "form_tool_" + what + "_" + std::to_string(::getpid())) {
    std::filesystem::remove(path);
  }
  ~ScratchFile() { std::filesystem::remove(path); }
  std::string path;
};

TEST(FormTool, ACheckCommandRefusesWithItsFirstLineOfErrorsThenAccepts) {
  // Refuses the first time, then writes down its input and arguments and accepts.
  const ScratchFile state("check_state");
  const ScratchFile json("check_json");
  const ScratchFile args("check_args");
  // The state file is the command's memory: missing on the first run, which creates it and
  // refuses, and present on the second, which accepts. The text goes into single quotes in the
  // script, so it must not contain any itself.
  const std::string command = "test -e \"" + state.path + "\" && { cat >\"" + json.path +
                              "\"; printf \"%s|\" \"$@\" >\"" + args.path + "\"; exit 0; }; : >\"" +
                              state.path +
                              "\"; printf \"not yet, %s\\nsecond line\\n\" \"$1\" >&2; exit 1";
  FormScript s("--field 'Name:10' --field 'Qty:3:whole' --check-command '" + command +
               "' --check-field Qty");
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.waits_at(2, 6));
  t.send("Ann\t2\r");
  // The blanks after the name show that the second line of errors is left out.
  ASSERT_TRUE(t.wait_for_text(4, 1, "not yet, Ann    ")) << t.screen_text();
  ASSERT_TRUE(s.waits_at(3, 7)) << "in the field of --check-field";
  EXPECT_EQ(t.bells(), 1);
  t.send("\r");
  ASSERT_TRUE(s.ended(0, 5));
  EXPECT_EQ(s.printed(), "Ann\n2\n");
  // The command gets the values twice: as the JSON object on its standard input and as arguments
  // in the fields' order.
  EXPECT_EQ(file_text(json.path), "{\"Name\": \"Ann\", \"Qty\": \"2\"}\n");
  EXPECT_EQ(file_text(args.path), "Ann|2|");
  EXPECT_EQ(s.errors(), "");
  EXPECT_TRUE(same_modes(t.modes_now(), t.modes_at_start()));
}

TEST(FormTool, ACheckCommandPastItsTimeoutIsCutOffAndRefuses) {
  FormScript s("--field 'A:5' --check-command 'sleep 30' --check-timeout 1");
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.waits_at(2, 3));
  t.send("x\r");
  // The command would sleep for 30 seconds, so the message also shows that the form does not wait
  // for it to finish.
  ASSERT_TRUE(t.wait_for_text(3, 1, "the check took longer than 1 s")) << t.screen_text();
  EXPECT_EQ(t.bells(), 1);
  t.send(xterm::esc);
  ASSERT_TRUE(s.ended(1, 4));
  EXPECT_EQ(s.printed(), "");
}

TEST(FormTool, AValueIsPassedToTheCheckCommandAsDataNeverRun) {
  const ScratchFile touched("check_touched");
  const ScratchFile removed("check_removed");
  const ScratchFile got("check_got");
  // Gives the embedded rm something to delete, so that a value run as shell text would leave a
  // trace.
  std::ofstream(removed.path) << "still here";
  // Holds a command substitution, a quote that could end a quoted string, a second command and a
  // comment sign: each would act if the value were pasted into the command's text.
  const std::string value = "$(touch " + touched.path + ")'; rm -f " + removed.path + " #\"`";
  // The terminal is 120 columns wide so that the label and the 100 cells of the field fit on one
  // row.
  FormScript s("--field 'Say:100' --check-command 'printf \"%s\" \"$1\" >\"" + got.path + "\"'", 10,
               120);
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.waits_at(2, 5));
  t.send(value + "\r");
  ASSERT_TRUE(s.ended(0, 3));
  EXPECT_EQ(file_text(got.path), value);
  EXPECT_EQ(s.printed(), value + "\n");
  EXPECT_FALSE(std::filesystem::exists(touched.path));
  EXPECT_EQ(file_text(removed.path), "still here");
}

// Runs fieldentry-form with no terminal and returns its exit status and what
// it wrote on standard error.
std::pair<int, std::string> run_without_terminal(const std::string& arguments) {
  // Of this test process alone: ctest runs the tests side by side.
  const std::string errors =
      testing::TempDir() + "form_tool_no_terminal_" + std::to_string(::getpid());
  // setsid starts the form in a new session, which has no controlling terminal; redirecting alone
  // would still let it open the one the tests were started from. With -w it waits and passes on
  // the form's status.
  const std::string command =
      "setsid -w " FORM_PATH " " + arguments + " </dev/null >/dev/null 2>" + errors;
  const int status = std::system(command.c_str());
  const std::string text = file_text(errors);
  std::filesystem::remove(errors);
  // A form ended by a signal has no exit status and gives -1, which no test expects.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

int lines_in(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(FormTool, NoTerminalOrBadOptionsGetOneLineAndStatus2) {
  // The options are good here, so the only thing left to refuse is the lack of a terminal.
  const auto [no_terminal, no_terminal_errors] = run_without_terminal("--field A:3");
  EXPECT_EQ(no_terminal, 2);
  EXPECT_TRUE(no_terminal_errors.starts_with("fieldentry-form: ")) << no_terminal_errors;
  EXPECT_EQ(lines_in(no_terminal_errors), 1);

  const auto [bad, bad_errors] = run_without_terminal("--field Name:wide");
  EXPECT_EQ(bad, 2);
  EXPECT_EQ(bad_errors,
            "fieldentry-form: --field \"Name:wide\": the width must be a whole number from 1 to "
            "1000 (see --help)\n");
  // A label that cannot be shown is told of on one line, its control characters as '?'.
  const auto [unshowable, unshowable_errors] =
      run_without_terminal("--field \"$(printf 'A\\nB:3')\"");
  EXPECT_EQ(unshowable, 2);
  EXPECT_EQ(unshowable_errors,
            "fieldentry-form: the label \"A?B\" has characters that cannot be shown\n");
  EXPECT_EQ(run_without_terminal("--help").first, 0);
  EXPECT_EQ(run_without_terminal("--version").first, 0);
}

TEST(FormTool, ArgumentsQuotedInAnErrorCannotDriveTheTerminal) {
  struct Case {
    std::string arguments;
    std::string errors;
  };
  // The first case has the control character U+009B twice, once as a bare byte and once as proper
  // UTF-8, and each becomes one '?'. The second keeps the é and replaces only the control
  // character after it. The third replaces the escape and the bell around a window title sequence.
  const std::vector<Case> cases = {
      {"\"$(printf 'x\\2332J\\302\\233m')\"",
       "fieldentry-form: unexpected argument \"x?2J?m\" (see --help)\n"},
      {"--field \"$(printf 'Jos\\303\\251\\302\\205:3:odd')\"",
       "fieldentry-form: --field \"Jos\u00e9?:3:odd\": the kind must be text, whole, mask, date, "
       "time, ipv4, yesno, choice or a number of decimals from 1 to 9 (see --help)\n"},
      {"--field \"$(printf 'A\\033]0;PWNED\\007:3')\"",
       "fieldentry-form: the label \"A?]0;PWNED?\" has characters that cannot be shown\n"},
  };
  for (const Case& c : cases) {
    const auto [status, errors] = run_without_terminal(c.arguments);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(errors, c.errors);
  }
}

TEST(FormTool, AFormTooWideOrTooTallForTheTerminalLeavesItAsItWas) {
  // The first form needs 17 cells of label, a blank and 50 of field, 68 in a terminal of 40. The
  // second needs six field rows and the message row, seven in a terminal of 6.
  for (const std::string& arguments :
       {std::string("--field 'Name:50' --field 'Street and number:20'"),
        std::string("--field A:3 --field B:3 --field C:3 --field D:3 --field E:3 --field F:3")}) {
    FormScript s(arguments, 6, 40);
    PtyTerminal& t = s.terminal;
    // The status right below "before" shows that the form was refused before it drew or scrolled
    // anything.
    ASSERT_TRUE(s.ended(2, 2)) << arguments;
    EXPECT_EQ(lines_in(s.errors()), 1) << s.errors();
    EXPECT_TRUE(s.errors().starts_with("fieldentry-form: the terminal is 40x6")) << s.errors();
    EXPECT_EQ(s.printed(), "");
    EXPECT_EQ(t.text(1, 1, 6), "before");
    EXPECT_TRUE(same_modes(t.modes_now(), t.modes_at_start()));
  }
}

}  // namespace
}  // namespace e2e
