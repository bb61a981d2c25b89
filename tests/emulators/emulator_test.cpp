// examp, fieldentry-ask and fieldentry-form in real terminal emulators:
// typed into with X key events, pasted into with the terminal's own paste,
// clicked, resized, and judged from screenshots.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "e2e/examp_expected.h"
#include "emulators/emulator_session.h"
#include "emulators/screen_reading.h"

namespace emulators {

void PrintTo(const TerminalKind& kind, std::ostream* out) { *out << kind.name; }

namespace {

using namespace std::chrono_literals;

// examp's first field stands on row 2 from column 5 (1-based), 10 cells.
constexpr int examp_column = 5;
constexpr auto examp_field = e2e::fields[0];

// Fields 20, 5 and 8 cells wide, one below the other from column 7 (one
// cell after "Price"), their values one a line on standard output.
const std::string form_command =
    "$FORM --field Name:20 --field Qty:5:whole --field Price:8:2 >\"$T/out\"";
constexpr int form_field_column = 7;
constexpr int form_widths[] = {20, 5, 8};

std::string describe(const std::vector<Rect>& bands) {
  std::ostringstream out;
  out << bands.size() << " band(s):";
  for (const Rect& band : bands) out << " [" << emulators::describe(band) << "]";
  return out.str();
}

bool shows_bands(const Image& image, Hue hue, std::size_t count) {
  return find_bands(image, hue).size() == count;
}

// The grid of examp's screen, from its first field once a character is
// typed into it: the character keeps red around it in column 5, so the
// band spans all 10 cells whatever the cursor in column 6 looks like.
Grid examp_grid(EmulatorSession& s) {
  const Image shown = s.wait_for("examp's first field (one red band)",
                                 [](const Image& i) { return shows_bands(i, Hue::red, 1); });
  s.type("a");
  const Image typed = s.wait_for_change("the typed character", shown);
  const std::vector<Rect> bands = find_bands(typed, Hue::red);
  if (bands.size() != 1 || bands[0].width() % examp_field.width != 0) {
    throw std::runtime_error("examp's first field is not one band of " +
                             std::to_string(examp_field.width) + " cells: " + describe(bands) +
                             "; the screen is in " + s.save(typed, "examp"));
  }
  Grid grid;
  grid.cell_width = bands[0].width() / examp_field.width;
  grid.cell_height = bands[0].height();
  grid.x0 = bands[0].left - (examp_column - 1) * grid.cell_width;
  grid.y0 = bands[0].top - (examp_field.row - 1) * grid.cell_height;
  return grid;
}

// The form as the screen shows it: its field bands, and the grid their
// right edges give (the cursor stands at a field's start or inside it,
// never on its last cell here, so right edges are exact). Rows count from
// the first field's.
struct FormLook {
  std::vector<Rect> bands;
  int stray = 0;  // blue pixels outside the bands
  std::optional<Grid> grid;
};

FormLook look_at_form(const Image& image) {
  FormLook look;
  look.bands = find_bands(image, Hue::blue);
  look.stray = hue_pixels_outside(image, Hue::blue, look.bands);
  if (look.bands.size() < 3) return look;
  const Rect& name = look.bands[0];
  const Rect& qty = look.bands[1];
  const Rect& price = look.bands[2];
  const int name_to_qty = form_widths[0] - form_widths[1];
  const int span = name.right - qty.right;
  if (span <= 0 || span % name_to_qty != 0) return look;
  Grid grid;
  grid.cell_width = span / name_to_qty;
  grid.cell_height = name.height();
  grid.x0 = name.right - (form_field_column - 1 + form_widths[0]) * grid.cell_width;
  grid.y0 = name.top;
  if (price.right - qty.right != (form_widths[2] - form_widths[1]) * grid.cell_width) return look;
  look.grid = grid;
  return look;
}

bool shows_form(const Image& image) {
  const FormLook look = look_at_form(image);
  return look.bands.size() == 3 && look.grid;
}

std::string describe(const FormLook& look) {
  return describe(look.bands) + ", " + std::to_string(look.stray) + " blue pixel(s) outside them";
}

// Exactly one copy of the form: three blue bands and no blue elsewhere.
testing::AssertionResult one_form(const FormLook& look) {
  if (look.bands.size() == 3 && look.stray == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "not exactly one form: " << describe(look);
}

// After the program ended: something new (the shell's prompt) stands below
// the form's last band, and the row it is on has the terminal's default
// background and nothing blue.
testing::AssertionResult prompt_below(const Image& before, const Image& after, const Grid& grid,
                                      Rgb background) {
  const std::vector<Rect> bands = find_bands(after, Hue::blue);
  if (bands.empty()) return testing::AssertionFailure() << "no form left on the screen";
  const int form_bottom = bands.back().bottom;
  Image below_before(after.width(), after.height());
  Image below_after(after.width(), after.height());
  for (int y = form_bottom; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      if (y < before.height() && x < before.width()) below_before.set(x, y, before.at(x, y));
      below_after.set(x, y, after.at(x, y));
    }
  }
  const std::optional<Rect> changed = changed_box(below_before, below_after);
  if (!changed) {
    return testing::AssertionFailure() << "nothing new below the form (bottom y " << form_bottom
                                       << "): the prompt is not below it";
  }
  const int row = grid.row_of(changed->bottom - 1);
  const Rect strip{0, grid.cell(row, 0).top, after.width(), grid.cell(row, 0).bottom};
  const Rgb shown = most_common_colour(after, strip);
  const int blue = hue_pixels_in(after, Hue::blue, strip);
  if (shown == background && blue == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "the prompt's row (" << describe(strip) << ") is on rgb(" << int(shown.r) << ","
         << int(shown.g) << "," << int(shown.b) << ") with " << blue
         << " blue pixel(s); the default background is rgb(" << int(background.r) << ","
         << int(background.g) << "," << int(background.b) << ")";
}

// The cursor at the shell's prompt, seen as the cell it leaves when a space
// is typed (the cell's look with the cursor, and without it).
struct PromptCursor {
  Image with;
  Image without;
};

PromptCursor prompt_cursor(EmulatorSession& s) {
  PromptCursor cursor;
  cursor.with = s.settle([](const Image&) { return true; }).image;
  s.type(" ");
  cursor.without = s.wait_for_change("the space typed at the prompt", cursor.with);
  return cursor;
}

CursorLook look_at(const PromptCursor& cursor, const Grid& grid) {
  const std::optional<Rect> moved = changed_box(cursor.with, cursor.without);
  if (!moved) return {};
  // The box holds the cell left and the one after it; the first is the
  // leftmost cell on the box's middle row.
  const Rect cell =
      grid.cell(grid.row_of(moved->top + moved->height() / 2), grid.column_of(moved->left));
  return cursor_look(cursor.with, cell, cursor.without, cell);
}

// Each test starts its terminal, and skips where it cannot start here.
template <typename Param>
class Emulator : public testing::TestWithParam<Param> {
 protected:
  static const TerminalKind& kind_of(const TerminalKind& kind) { return kind; }
  template <typename Case>
  static const TerminalKind& kind_of(const std::tuple<TerminalKind, Case>& p) {
    return std::get<0>(p);
  }

  void SetUp() override {
    std::string why_not;
    session_ = EmulatorSession::start(kind_of(this->GetParam()), why_not);
    if (!session_) GTEST_SKIP() << why_not;
    const Image clear = session_->screenshot();
    background_ = most_common_colour(clear, {0, 0, clear.width(), clear.height()});
  }
  void TearDown() override {
    if (session_ && this->HasFailure()) session_->save(session_->screenshot(), "at-the-end");
    session_.reset();
  }

  EmulatorSession& s() { return *session_; }
  // The terminal's default background: what most of the clear screen shows.
  Rgb background() const { return background_; }

 private:
  std::unique_ptr<EmulatorSession> session_;
  Rgb background_;
};

std::string kind_name(const testing::TestParamInfo<TerminalKind>& info) { return info.param.name; }

using OnTerminal = Emulator<TerminalKind>;

// Insert switches overwrite (an underline cursor) and insert (a block).
TEST_P(OnTerminal, ExampInsertSwitchesTheCursorBetweenUnderlineAndBlock) {
  s().command("$EXAMP");
  const Grid grid = examp_grid(s());
  // The cursor stands in column 6 after the typed character; column 8 is
  // an empty cell of the same field, the cell without a cursor.
  const Rect cursor_cell = grid.cell(examp_field.row - 1, examp_column);
  const Rect empty_cell = grid.cell(examp_field.row - 1, examp_column + 2);
  const auto look = [&](const Image& image) {
    return cursor_look(image, cursor_cell, image, empty_cell);
  };

  const Image overwrite = s().settle([](const Image&) { return true; }).image;
  EXPECT_TRUE(look(overwrite).underline()) << "overwrite mode: " << describe(look(overwrite));

  s().key({"Insert"});
  const auto insert = s().settle([&](const Image& i) { return look(i).block(); }, 3s);
  EXPECT_TRUE(insert.ready) << "after Insert: " << describe(look(insert.image));

  s().key({"Insert"});
  const auto back = s().settle([&](const Image& i) { return look(i).underline(); }, 3s);
  EXPECT_TRUE(back.ready) << "after Insert again: " << describe(look(back.image));
}

// The terminal's own paste (PRIMARY, middle click): a line break in it is a
// space, and it never submits.
TEST_P(OnTerminal, AskTakesAPasteWithALineBreakAsOneLine) {
  s().command("$ASK --width 20 >\"$T/out\"");
  const Image shown = s().wait_for("fieldentry-ask's field (one blue band)",
                                   [](const Image& i) { return shows_bands(i, Hue::blue, 1); });
  const Rect field = find_bands(shown, Hue::blue)[0];
  s().paste("abc\ndef", (field.left + field.right) / 2, (field.top + field.bottom) / 2);
  s().wait_for_change("the pasted text", shown);
  s().wait_for_program("fieldentry-ask", ProgramState::running, 1s);
  EXPECT_EQ(s().file_text("out"), "") << "the paste submitted the answer";
  s().key({"Return"});
  EXPECT_EQ(s().wait_for_file("out", "abc def\n"), "abc def\n");
}

// A click on the third field goes there.
TEST_P(OnTerminal, FormClickGoesToTheThirdField) {
  s().command(form_command);
  const Image shown = s().wait_for("fieldentry-form's three fields", shows_form);
  const Rect price = find_bands(shown, Hue::blue)[2];
  s().click((price.left + price.right) / 2, (price.top + price.bottom) / 2, 1);
  s().wait_for_change("the cursor in the third field", shown);
  s().type("2.5\n");
  EXPECT_EQ(s().wait_for_file("out", "\n\n2.5\n"), "\n\n2.5\n");
}

// Shrinking the window to half its rows and growing it back leaves one
// form with its values, still working, and the prompt below it on the
// plain background. Where the form stands decides what the terminal does
// with its lines on the way (24 rows shrink to 11 or 12).
struct ResizeCase {
  const char* name;
  int lines_above;  // printed before the form, below the command's line
};

const ResizeCase resize_cases[] = {
    {"AtTheTop", 0},            // within the small window: nothing moves
    {"AcrossTheNewBottom", 8},  // rows 10-13: the new last row cuts it
    {"BelowTheNewBottom", 14},  // rows 16-19: the terminal moves it up
};

void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.name; }

using Resize = Emulator<std::tuple<TerminalKind, ResizeCase>>;

TEST_P(Resize, FormShrunkAndGrownBackIsOneFormThatGoesOn) {
  const ResizeCase& c = std::get<1>(GetParam());
  s().command((c.lines_above > 0 ? "seq " + std::to_string(c.lines_above) + "; " : "") +
              form_command);
  const Image shown = s().wait_for("fieldentry-form's three fields", shows_form);
  const Grid grid = *look_at_form(shown).grid;
  s().type("Bob");
  const Image typed = s().wait_for_change("Bob in the first field", shown);

  const int width = typed.width();
  const int height = typed.height();
  s().resize(width, height / 2);
  s().wait_for("the window at half height",
               [&](const Image& i) { return i.height() < height * 3 / 4; });
  s().resize(width, height);
  s().wait_for("the window at its height again",
               [&](const Image& i) { return i.height() == height && i.width() == width; });
  // The program draws again on SIGWINCH, after the terminal has.
  std::this_thread::sleep_for(500ms);
  const Image regrown = s().settle([](const Image&) { return true; }).image;
  EXPECT_TRUE(one_form(look_at_form(regrown))) << "after the resize";

  s().type("\t7\t2.5");
  const Image filled = s().wait_for_change("7 and 2.5 typed", regrown);
  s().key({"Return"});
  EXPECT_EQ(s().wait_for_file("out", "Bob\n7\n2.5\n"), "Bob\n7\n2.5\n");
  s().wait_for_program("fieldentry-form", ProgramState::gone);
  const Image ended = s().wait_for_change("the prompt after the form", filled);
  EXPECT_TRUE(one_form(look_at_form(ended))) << "after the form ended";
  EXPECT_TRUE(prompt_below(filled, ended, grid, background()));
}

// Ctrl-Z and fg in an interactive shell, with shell output in between: the
// program goes on with what was typed, drawn once, below what the shell
// printed.
struct SuspendCase {
  const char* name;
  std::string program;  // its command name
  std::string command;
  std::string before;   // typed before Ctrl-Z
  std::string between;  // run at the shell meanwhile ("" for nothing)
  std::string after;    // typed after fg, before Enter
  std::string output;
  bool form;  // the screen shows fieldentry-form's three fields
};

const SuspendCase suspend_cases[] = {
    {"FormEcho", "fieldentry-form", form_command, "Bob\t7", "echo hello", "\t2.5", "Bob\n7\n2.5\n",
     true},
    {"FormSeq", "fieldentry-form", form_command, "Bob\t7", "seq 101 106", "\t2.5", "Bob\n7\n2.5\n",
     true},
    {"Ask", "fieldentry-ask", "$ASK --label 'Name: ' >\"$T/out\"", "Al", "", "ex", "Alex\n", false},
};

void PrintTo(const SuspendCase& c, std::ostream* out) { *out << c.name; }

using Suspend = Emulator<std::tuple<TerminalKind, SuspendCase>>;

TEST_P(Suspend, CtrlZAndFgGoOnWithTheTypedValues) {
  const SuspendCase& c = std::get<1>(GetParam());
  s().command(c.command);
  const Image shown = c.form ? s().wait_for("fieldentry-form's three fields", shows_form)
                             : s().wait_for("fieldentry-ask's field", [](const Image& i) {
                                 return shows_bands(i, Hue::blue, 1);
                               });
  s().type(c.before);
  const Image typed = s().wait_for_change("the typed values", shown);
  s().key({"ctrl+z"});
  s().wait_for_program(c.program, ProgramState::stopped);
  Image at_shell = s().wait_for_change("the shell after Ctrl-Z", typed);

  // The row below the shell's output: the form belongs below it.
  std::optional<int> output_end;
  if (!c.between.empty()) {
    s().type(c.between);
    const Image typed_command = s().wait_for_change("the command typed", at_shell);
    s().key({"Return"});
    at_shell = s().wait_for_change("the command's output", typed_command);
    // What changed ends with the new prompt's row, just below the output.
    const std::optional<Rect> printed = changed_box(typed_command, at_shell);
    if (printed) output_end = printed->bottom - 1;
  }
  s().command("fg");
  s().wait_for_program(c.program, ProgramState::running);
  const Image resumed = s().wait_for_change("the program back after fg", at_shell);

  s().type(c.after);
  const Image filled = s().wait_for_change("the values typed after fg", resumed);
  s().key({"Return"});
  EXPECT_EQ(s().wait_for_file("out", c.output), c.output);
  if (!c.form) return;
  s().wait_for_program(c.program, ProgramState::gone);
  const Image ended = s().wait_for_change("the prompt after the form", filled);
  const FormLook look = look_at_form(ended);
  EXPECT_TRUE(one_form(look)) << "after Ctrl-Z, `" << c.between << "` and fg";
  const Grid grid = *look_at_form(shown).grid;
  if (output_end && !look.bands.empty()) {
    const int prompt_row_top = grid.cell(grid.row_of(*output_end), 0).top;
    EXPECT_GE(look.bands.front().top, prompt_row_top)
        << "the form is not below what `" << c.between << "` printed (its prompt's row is at y "
        << prompt_row_top << ")";
  }
  EXPECT_TRUE(prompt_below(filled, ended, grid, background()));
}

// The terminal as it was after the program: the cursor's shape at the
// prompt, and no bracketed paste or mouse reports left on.
struct ExitCase {
  const char* name;
  std::string program;  // its command name
  std::string command;
  bool form;
};

const ExitCase exit_cases[] = {
    {"Examp", "examp", "$EXAMP", false},
    {"Form", "fieldentry-form", form_command, true},
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

using CleanAfterExit = Emulator<std::tuple<TerminalKind, ExitCase>>;

TEST_P(CleanAfterExit, CursorShapeBracketedPasteAndMouseReportsAreAsBefore) {
  const ExitCase& c = std::get<1>(GetParam());
  const PromptCursor before = prompt_cursor(s());
  s().command(c.command);
  Grid grid;
  if (c.form) {
    grid = *look_at_form(s().wait_for("fieldentry-form's three fields", shows_form)).grid;
  } else {
    grid = examp_grid(s());
  }
  // Enter ends each of examp's three fields, and goes through the form's.
  s().key({"Return", "Return", "Return"});
  s().wait_for_program(c.program, ProgramState::gone);
  // Rows well below where the shell goes on (screen rows 14-20), which
  // examp cleared and never wrote, show the terminal's own background.
  const Image ended = s().settle([](const Image&) { return true; }).image;
  const Rect blank_rows{0, grid.cell(13, 0).top, ended.width(), grid.cell(19, 0).bottom};
  int painted = 0;
  for (int y = blank_rows.top; y < std::min(blank_rows.bottom, ended.height()); ++y) {
    for (int x = 0; x < ended.width(); ++x) painted += ended.at(x, y) == background() ? 0 : 1;
  }
  EXPECT_EQ(painted, 0) << "pixels not on the terminal's background in " << describe(blank_rows);
  const PromptCursor after = prompt_cursor(s());
  const CursorLook look_before = look_at(before, grid);
  const CursorLook look_after = look_at(after, grid);
  EXPECT_TRUE(look_after.block() == look_before.block() &&
              look_after.underline() == look_before.underline() &&
              std::abs(look_after.coverage - look_before.coverage) <= 0.1)
      << "before: " << describe(look_before) << "\nafter: " << describe(look_after);

  // A click and a paste at a plain `cat -v`: reports would show as ^[[<…,
  // a bracketed paste as ^[[200~.
  s().command("cat -v >\"$T/out2\"");
  s().wait_for_program("cat", ProgramState::running);
  const Image at_cat = s().settle([](const Image&) { return true; }).image;
  const int x = at_cat.width() / 2;
  const int y = at_cat.height() / 2;
  s().click(x, y, 1);
  s().paste("x", x, y);
  s().wait_for_change("the paste at cat", at_cat);
  s().key({"Return", "ctrl+d"});
  s().wait_for_program("cat", ProgramState::gone);
  const std::string seen = s().file_text("out2");
  EXPECT_EQ(seen.find("^[[200~"), std::string::npos) << "bracketed paste is still on: " << seen;
  EXPECT_EQ(seen.find("^[[<"), std::string::npos) << "mouse reports are still on: " << seen;
  EXPECT_EQ(seen.find("^[[M"), std::string::npos) << "mouse reports are still on: " << seen;
  EXPECT_NE(seen.find('x'), std::string::npos) << "the paste did not arrive: " << seen;
}

template <typename Case>
std::string case_name(const testing::TestParamInfo<std::tuple<TerminalKind, Case>>& info) {
  return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Terminals, OnTerminal, testing::ValuesIn(terminal_kinds()), kind_name);
INSTANTIATE_TEST_SUITE_P(Terminals, Resize,
                         testing::Combine(testing::ValuesIn(terminal_kinds()),
                                          testing::ValuesIn(resize_cases)),
                         case_name<ResizeCase>);
INSTANTIATE_TEST_SUITE_P(Terminals, Suspend,
                         testing::Combine(testing::ValuesIn(terminal_kinds()),
                                          testing::ValuesIn(suspend_cases)),
                         case_name<SuspendCase>);
INSTANTIATE_TEST_SUITE_P(Terminals, CleanAfterExit,
                         testing::Combine(testing::ValuesIn(terminal_kinds()),
                                          testing::ValuesIn(exit_cases)),
                         case_name<ExitCase>);

// The editing keys as each terminal sends them, read by a console drawn
// where the cursor is (which asks for kitty's keyboard protocol) and by one
// on the whole screen (which does not): Alt with B, D, F and W, Shift with
// the moving keys, Ctrl-A and Ctrl-/. Some terminals keep some of them for
// themselves, or send what cannot be told from another key.
struct EditingKeysCase {
  const char* name;
  std::string argument;
};
const EditingKeysCase editing_keys_cases[] = {{"InPlace", "in_place"}, {"FullScreen", ""}};
void PrintTo(const EditingKeysCase& c, std::ostream* out) { *out << c.name; }
using EditingKeys = Emulator<std::tuple<TerminalKind, EditingKeysCase>>;

TEST_P(EditingKeys, AreDecodedAsTheirCodes) {
  const EditingKeysCase& c = std::get<1>(GetParam());
  s().command("$PROBE keys tty " + c.argument + " >\"$T/keys\"");
  s().wait_for_program("probe", ProgramState::running);
  s().settle([](const Image&) { return true; });
  s().key({"alt+b", "alt+d", "alt+f", "alt+w", "shift+Left", "shift+Right", "shift+Home",
           "shift+End", "ctrl+shift+Left", "ctrl+shift+Right", "ctrl+a", "ctrl+slash", "Return"});
  s().wait_for_program("probe", ProgramState::gone);
  // Alt: 48, 32, 33, 17; Shift: 0x110-0x115; Ctrl-A 1, Ctrl-/ 31; where a
  // terminal sends other bytes, what they are.
  std::string alt = "e48 e32 e33 e17";
  std::string shifted = "e272 e273 e274 e275 e276 e277";
  const std::string& name = std::get<0>(GetParam()).name;
  if (name == "xterm" || name == "mlterm") {
    alt = "o226 o228 o230 o247";  // Alt sets the eighth bit: â ä æ ÷, characters
  } else if (name == "alacritty") {
    shifted = "e272 e273 e276 e277";  // Shift-Home and Shift-End scroll its history
  } else if (name == "kitty") {
    shifted = "e272 e273 e274 e275";  // Ctrl-Shift-Left and -Right change its tab
  } else if (name == "urxvt") {
    shifted = "e272 e273 e274 e275 e272 e273";  // Ctrl-Shift-Left is its Shift-Left
  }
  EXPECT_EQ(s().file_text("keys"), "got " + alt + " " + shifted + " o1 o31\n");
}

INSTANTIATE_TEST_SUITE_P(Terminals, EditingKeys,
                         testing::Combine(testing::ValuesIn(terminal_kinds()),
                                          testing::ValuesIn(editing_keys_cases)),
                         case_name<EditingKeysCase>);

// kitty speaks its keyboard protocol: fieldentry-ask switches it on, so
// that Esc ends the field at once (with the escape delay at its longest, a
// lone ESC byte would keep it open ten seconds) and Ctrl-I is a key of its
// own, refused, while Tab ends the field as asked. Ctrl-Z (a sequence the
// console raises SIGTSTP for) switches it off until fg, and the end off.
TEST(Kitty, EscEndsAtOnceAndCtrlIIsNotTab) {
  const TerminalKind* kitty = nullptr;
  for (const TerminalKind& kind : terminal_kinds()) {
    if (kind.name == "kitty") kitty = &kind;
  }
  ASSERT_NE(kitty, nullptr);
  std::string why_not;
  const std::unique_ptr<EmulatorSession> s = EmulatorSession::start(*kitty, why_not);
  if (!s) GTEST_SKIP() << why_not;
  // The first field stays on screen above the second.
  const auto fields_shown = [](int n) {
    return [n](const Image& i) { return shows_bands(i, Hue::blue, n); };
  };

  s->command("ESCDELAY=10000 $ASK --report-keys --width 20 >\"$T/out\"; echo $? >\"$T/rc\"");
  Image shown = s->wait_for("fieldentry-ask's field", fields_shown(1));
  s->type("a");
  s->key({"ctrl+i"});
  s->type("b");
  s->key({"Tab"});
  EXPECT_EQ(s->wait_for_file("rc", "3\n"), "3\n") << "Tab reported";
  EXPECT_EQ(s->file_text("out"), "ab\n") << "Ctrl-I was taken for Tab";

  s->command("ESCDELAY=10000 $ASK --width 20 >\"$T/out2\"; echo $? >\"$T/rc2\"");
  shown = s->wait_for("fieldentry-ask's field again", fields_shown(2));
  s->type("c");
  s->wait_for_change("the typed c", shown);
  s->key({"Escape"});
  EXPECT_EQ(s->wait_for_file("rc2", "1\n", 5s), "1\n") << "Esc waited for the escape delay";
  EXPECT_EQ(s->file_text("out2"), "");

  // Off while the program is stopped and after it ends: at `cat -v` Esc is
  // ^[ (^[[27u under the protocol) and Ctrl-D ends the input.
  const auto esc_at_cat = [&](const std::string& file) {
    s->command("cat -v >\"$T/" + file + "\"");
    s->wait_for_program("cat", ProgramState::running);
    s->key({"Escape", "Return", "ctrl+d"});
    s->wait_for_program("cat", ProgramState::gone);
    return s->file_text(file);
  };
  s->command("$ASK --width 20 >\"$T/out3\"");
  s->wait_for_program("fieldentry-ask", ProgramState::running);
  s->wait_for("fieldentry-ask's field a third time", fields_shown(3));
  s->type("q");
  s->key({"ctrl+z"});
  s->wait_for_program("fieldentry-ask", ProgramState::stopped);
  EXPECT_EQ(esc_at_cat("cat1"), "^[\n") << "the protocol was on while stopped";
  s->command("fg");
  s->wait_for_program("fieldentry-ask", ProgramState::running);
  s->type("r");
  s->key({"Return"});
  EXPECT_EQ(s->wait_for_file("out3", "qr\n"), "qr\n");
  s->wait_for_program("fieldentry-ask", ProgramState::gone);
  EXPECT_EQ(esc_at_cat("cat2"), "^[\n") << "the protocol was left on";
  if (HasFailure()) s->save(s->screenshot(), "at-the-end");
}

// The skips above must not hide a machine where no terminal runs at all.
TEST(AnyTerminal, AtLeastOneStarts) {
  std::string reasons;
  for (const TerminalKind& kind : terminal_kinds()) {
    std::string why_not;
    if (EmulatorSession::start(kind, why_not)) return;
    reasons += "\n  " + why_not;
  }
  FAIL() << "no terminal emulator could start:" << reasons;
}

}  // namespace
}  // namespace emulators
