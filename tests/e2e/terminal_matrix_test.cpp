// The keys of each common terminal type, byte for byte as its terminfo entry
// says it sends them, driven through the real examp with that TERM.
//
// The strings are in terminfo notation, copied from `infocmp -x TERM`
// (\E is Esc, ^? is DEL, ^I is Tab, \^ a literal caret), so each row can be
// compared with the entry it came from.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/examp_session.h"

namespace e2e {
namespace {

struct CursorKeys {
  std::string up, down, left, right, home, end;
};

struct NamedKey {
  std::string name;  // used in test names: letters, digits and '_'
  std::string keys;
};

// How the program can show insert mode: DECSCUSR from Ss, the Linux
// console's own ESC [ ? n c, or not at all.
enum class ShapeBy { nothing, ss, linux_console };

struct TerminalKeys {
  std::string term;
  std::string keypad_transmit;  // smkx; empty when the entry has none
  std::array<std::string, 10> f;
  // kcuu1 kcud1 kcub1 kcuf1 khome kend: what arrives once smkx is sent.
  CursorKeys listed;
  // The same keys in normal cursor-key mode, for terminals that have both
  // modes and switch to application mode with smkx.
  std::optional<CursorKeys> normal;
  std::string page_up, page_down, insert, del, backspace;
  std::string keypad_enter;  // kent; empty when the entry has none
  std::string back_tab;      // kcbt: Shift-Tab
  ShapeBy shape_by;
  // Keys the entry lists that a field has no use for.
  std::vector<NamedKey> foreign;
};

const std::array<std::string, 10> xterm_function_keys = {
    R"(\EOP)",   R"(\EOQ)",   R"(\EOR)",   R"(\EOS)",   R"(\E[15~)",
    R"(\E[17~)", R"(\E[18~)", R"(\E[19~)", R"(\E[20~)", R"(\E[21~)"};

const CursorKeys xterm_application_cursor = {R"(\EOA)", R"(\EOB)", R"(\EOD)",
                                             R"(\EOC)", R"(\EOH)", R"(\EOF)"};
const CursorKeys xterm_normal_cursor = {R"(\E[A)", R"(\E[B)", R"(\E[D)",
                                        R"(\E[C)", R"(\E[H)", R"(\E[F)"};

// F11/F12 and xterm's modifier forms: kf13 Shift+F1, kf16 Shift+F4, kf17
// Shift+F5, kf22 Shift+F10, kf25 Ctrl+F1, kf34 Ctrl+F10, kf49 Alt+F1; kUP5
// kDN5 kLFT5 kRIT5 Ctrl+arrows; kUP kHOM kEND kIC kDC kPRV kNXT with Shift;
// kcbt Shift+Tab (which examp's classic field call refuses; the struct call
// reports it, as e) below checks it arrives).
const std::vector<NamedKey> xterm_foreign_keys = {
    {"F11", R"(\E[23~)"},          {"F12", R"(\E[24~)"},
    {"ShiftF1", R"(\E[1;2P)"},     {"ShiftF4", R"(\E[1;2S)"},
    {"ShiftF5", R"(\E[15;2~)"},    {"ShiftF10", R"(\E[21;2~)"},
    {"CtrlF1", R"(\E[1;5P)"},      {"CtrlF10", R"(\E[21;5~)"},
    {"AltF1", R"(\E[1;3P)"},       {"CtrlUp", R"(\E[1;5A)"},
    {"CtrlDown", R"(\E[1;5B)"},    {"CtrlLeft", R"(\E[1;5D)"},
    {"CtrlRight", R"(\E[1;5C)"},   {"ShiftUp", R"(\E[1;2A)"},
    {"ShiftHome", R"(\E[1;2H)"},   {"ShiftEnd", R"(\E[1;2F)"},
    {"ShiftInsert", R"(\E[2;2~)"}, {"ShiftDelete", R"(\E[3;2~)"},
    {"ShiftPageUp", R"(\E[5;2~)"}, {"ShiftPageDown", R"(\E[6;2~)"},
    {"ShiftTab", R"(\E[Z)"},
};

std::vector<NamedKey> with(std::vector<NamedKey> keys, const std::vector<NamedKey>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// The entries of xterm and of the terminals that copy its keys.
TerminalKeys xterm_family(const char* term, const char* keypad_centre) {
  return {.term = term,
          .keypad_transmit = R"(\E[?1h\E=)",
          .f = xterm_function_keys,
          .listed = xterm_application_cursor,
          .normal = xterm_normal_cursor,
          .page_up = R"(\E[5~)",
          .page_down = R"(\E[6~)",
          .insert = R"(\E[2~)",
          .del = R"(\E[3~)",
          .backspace = "^?",
          .keypad_enter = R"(\EOM)",
          .back_tab = R"(\E[Z)",
          .shape_by = ShapeBy::ss,
          .foreign = with(xterm_foreign_keys, {{"KeypadCentre", keypad_centre}})};
}

const std::vector<TerminalKeys>& terminals() {
  static const std::vector<TerminalKeys> all = {
      // xterm-256color and xterm: DECCKM and DECKPAM from smkx; kent, kbeg
      // (keypad centre) and Ss/Se listed.
      xterm_family("xterm-256color", R"(\EOE)"),
      xterm_family("xterm", R"(\EOE)"),
      // vte-256color (GNOME Terminal and other VTE terminals): xterm's keys,
      // kb2 (keypad centre) as CSI E. Its kfnd/kslt (CSI 1~ / CSI 4~) are
      // left out: the program reads those as Home/End, as tmux sends them.
      xterm_family("vte-256color", R"(\E[E)"),
      // tmux-256color: xterm's keys and modifier forms but Home/End as
      // CSI 1~ / CSI 4~ in both modes; no kent.
      {.term = "tmux-256color",
       .keypad_transmit = R"(\E[?1h\E=)",
       .f = xterm_function_keys,
       .listed = {R"(\EOA)", R"(\EOB)", R"(\EOD)", R"(\EOC)", R"(\E[1~)", R"(\E[4~)"},
       .normal = CursorKeys{R"(\E[A)", R"(\E[B)", R"(\E[D)", R"(\E[C)", R"(\E[1~)", R"(\E[4~)"},
       .page_up = R"(\E[5~)",
       .page_down = R"(\E[6~)",
       .insert = R"(\E[2~)",
       .del = R"(\E[3~)",
       .backspace = "^?",
       .keypad_enter = "",
       .back_tab = R"(\E[Z)",
       .shape_by = ShapeBy::ss,
       .foreign = xterm_foreign_keys},
      // screen-256color: like tmux, but no modifier forms, no kent, no Ss
      // (tmux goes by this name too, and passes DECSCUSR on).
      {.term = "screen-256color",
       .keypad_transmit = R"(\E[?1h\E=)",
       .f = xterm_function_keys,
       .listed = {R"(\EOA)", R"(\EOB)", R"(\EOD)", R"(\EOC)", R"(\E[1~)", R"(\E[4~)"},
       .normal = CursorKeys{R"(\E[A)", R"(\E[B)", R"(\E[D)", R"(\E[C)", R"(\E[1~)", R"(\E[4~)"},
       .page_up = R"(\E[5~)",
       .page_down = R"(\E[6~)",
       .insert = R"(\E[2~)",
       .del = R"(\E[3~)",
       .backspace = "^?",
       .keypad_enter = "",
       .back_tab = R"(\E[Z)",
       .shape_by = ShapeBy::ss,
       .foreign = {{"F11", R"(\E[23~)"}, {"F12", R"(\E[24~)"}, {"ShiftTab", R"(\E[Z)"}}},
      // linux (the console): no smkx, so the cursor keys stay in normal mode
      // as listed; F1-F5 as ESC [ [ A-E; Shift+F1-F8 as kf13-kf20
      // (CSI 25~ ... CSI 34~); kcbt is Esc Tab, kcbt2 CSI Z; kb2 CSI G; no Ss,
      // but the console's own cursor-shape sequence.
      {.term = "linux",
       .keypad_transmit = "",
       .f = {R"(\E[[A)", R"(\E[[B)", R"(\E[[C)", R"(\E[[D)", R"(\E[[E)", R"(\E[17~)", R"(\E[18~)",
             R"(\E[19~)", R"(\E[20~)", R"(\E[21~)"},
       .listed = {R"(\E[A)", R"(\E[B)", R"(\E[D)", R"(\E[C)", R"(\E[1~)", R"(\E[4~)"},
       .normal = std::nullopt,
       .page_up = R"(\E[5~)",
       .page_down = R"(\E[6~)",
       .insert = R"(\E[2~)",
       .del = R"(\E[3~)",
       .backspace = "^?",
       .keypad_enter = "",
       .back_tab = R"(\E^I)",
       .shape_by = ShapeBy::linux_console,
       .foreign = {{"F11", R"(\E[23~)"},
                   {"F12", R"(\E[24~)"},
                   {"ShiftF1", R"(\E[25~)"},
                   {"ShiftF2", R"(\E[26~)"},
                   {"ShiftF3", R"(\E[28~)"},
                   {"ShiftF4", R"(\E[29~)"},
                   {"ShiftF5", R"(\E[31~)"},
                   {"ShiftF8", R"(\E[34~)"},
                   {"BackTab", R"(\E^I)"},
                   {"ShiftTab", R"(\E[Z)"},
                   {"KeypadCentre", R"(\E[G)"}}},
      // rxvt-unicode-256color: smkx is only DECKPAM, so the cursor keys stay
      // in normal mode as listed; F1-F4 as CSI 11~-14~, Home/End as
      // CSI 7~ / 8~; Shift forms end in '$' or are lower-case CSI letters,
      // Ctrl forms end in '^' or are lower-case SS3 letters, Ctrl+Shift end
      // in '@'; Shift+F1-F8 as kf13-kf20; no Ss, but DECSCUSR taken.
      {.term = "rxvt-unicode-256color",
       .keypad_transmit = R"(\E=)",
       .f = {R"(\E[11~)", R"(\E[12~)", R"(\E[13~)", R"(\E[14~)", R"(\E[15~)", R"(\E[17~)",
             R"(\E[18~)", R"(\E[19~)", R"(\E[20~)", R"(\E[21~)"},
       .listed = {R"(\E[A)", R"(\E[B)", R"(\E[D)", R"(\E[C)", R"(\E[7~)", R"(\E[8~)"},
       .normal = std::nullopt,
       .page_up = R"(\E[5~)",
       .page_down = R"(\E[6~)",
       .insert = R"(\E[2~)",
       .del = R"(\E[3~)",
       .backspace = "^?",
       .keypad_enter = R"(\EOM)",
       .back_tab = R"(\E[Z)",
       .shape_by = ShapeBy::ss,
       .foreign = {{"F11", R"(\E[23~)"},          {"F12", R"(\E[24~)"},
                   {"ShiftF1", R"(\E[25~)"},      {"ShiftF8", R"(\E[34~)"},
                   {"ShiftUp", R"(\E[a)"},        {"ShiftDown", R"(\E[b)"},
                   {"ShiftLeft", R"(\E[d)"},      {"ShiftRight", R"(\E[c)"},
                   {"CtrlUp", R"(\EOa)"},         {"CtrlDown", R"(\EOb)"},
                   {"CtrlLeft", R"(\EOd)"},       {"CtrlRight", R"(\EOc)"},
                   {"ShiftHome", R"(\E[7$)"},     {"ShiftEnd", R"(\E[8$)"},
                   {"ShiftInsert", R"(\E[2$)"},   {"ShiftDelete", R"(\E[3$)"},
                   {"ShiftPageUp", R"(\E[5$)"},   {"ShiftPageDown", R"(\E[6$)"},
                   {"CtrlHome", R"(\E[7\^)"},     {"CtrlEnd", R"(\E[8\^)"},
                   {"CtrlDelete", R"(\E[3\^)"},   {"CtrlPageUp", R"(\E[5\^)"},
                   {"CtrlShiftHome", R"(\E[7@)"}, {"CtrlShiftDelete", R"(\E[3@)"},
                   {"ShiftTab", R"(\E[Z)"}}},
  };
  return all;
}

// Terminfo notation to bytes; nullopt for notation the tables do not use.
std::optional<std::string> bytes(std::string_view notation) {
  std::string out;
  for (std::size_t i = 0; i < notation.size(); ++i) {
    const char c = notation[i];
    if ((c == '\\' || c == '^') && i + 1 == notation.size()) return std::nullopt;
    if (c == '\\') {
      const char next = notation[++i];
      if (next == 'E') {
        out += '\x1b';
      } else if (next == '^' || next == '\\') {
        out += next;
      } else {
        return std::nullopt;
      }
    } else if (c == '^') {
      const char next = notation[++i];
      out += next == '?' ? '\x7f' : static_cast<char>(next & 0x1f);
    } else {
      out += c;
    }
  }
  return out;
}

std::string keys_of(std::string_view notation) {
  const std::optional<std::string> b = bytes(notation);
  if (!b) ADD_FAILURE() << "not terminfo notation the test knows: " << notation;
  return b.value_or("");
}

std::string test_name(std::string text) {
  for (char& c : text) {
    if (c == '-') c = '_';
  }
  return text;
}

std::string padded(std::string_view text, std::size_t width) {
  return std::string(text) + std::string(width - text.size(), ' ');
}

const std::string typed = "<---- This is what you typed.";

// a) Editing keys in the first field.

struct EditingCase {
  const TerminalKeys* terminal;
  bool normal_mode;
  std::string name;
};

void PrintTo(const EditingCase& c, std::ostream* os) { *os << c.name; }

std::vector<EditingCase> editing_cases() {
  std::vector<EditingCase> cases;
  for (const TerminalKeys& t : terminals()) {
    cases.push_back({&t, false, test_name(t.term) + (t.normal ? "_application_mode" : "")});
    if (t.normal) cases.push_back({&t, true, test_name(t.term) + "_normal_mode"});
  }
  return cases;
}

// The shape a Linux console shows: the last ESC [ ? n c it was sent decides
// it (0 its own, 1 hidden, 2 underline, 6 block); -1 when none was sent.
int linux_console_shape(const std::string& output) {
  for (std::size_t at = output.rfind("\x1b[?"); at != std::string::npos;
       at = at == 0 ? std::string::npos : output.rfind("\x1b[?", at - 1)) {
    std::size_t end = at + 3;
    while (end < output.size() && std::isdigit(static_cast<unsigned char>(output[end]))) ++end;
    if (end > at + 3 && end < output.size() && output[end] == 'c') {
      return std::stoi(output.substr(at + 3, end - at - 3));
    }
  }
  return -1;
}

class Editing : public testing::TestWithParam<EditingCase> {};

TEST_P(Editing, MovesInsertsAndDeletesWithTheTerminalsKeys) {
  const TerminalKeys& t = *GetParam().terminal;
  const CursorKeys& cursor_keys = GetParam().normal_mode ? *t.normal : t.listed;
  const std::string left = keys_of(cursor_keys.left);
  const std::string right = keys_of(cursor_keys.right);
  const std::string insert = keys_of(t.insert);
  const std::string del = keys_of(t.del);
  const std::string backspace = keys_of(t.backspace);
  enum Mode { overwrite_before_insert, insert_mode, overwrite_mode };
  struct Step {
    std::string keys;
    std::string text;
    int column;
    Mode mode;
  };
  const Step steps[] = {
      {"abcd", "abcd", 9, overwrite_before_insert},
      {left + left + left, "abcd", 6, overwrite_before_insert},
      {del, "acd", 6, overwrite_before_insert},
      {insert, "acd", 6, insert_mode},
      {"x", "axcd", 7, insert_mode},
      {insert, "axcd", 7, overwrite_mode},
      {"y", "axyd", 8, overwrite_mode},
      {right, "axyd", 9, overwrite_mode},  // one cell past the end
      {backspace, "axy", 8, overwrite_mode},
      {left + backspace, "ay", 6, overwrite_mode},
      {right, "ay", 7, overwrite_mode},
  };

  ExampSession s(25, 80, t.term);
  PtyTerminal& term = s.terminal;
  ASSERT_TRUE(s.wait_for_field(1));
  if (!t.keypad_transmit.empty()) {
    EXPECT_NE(term.output().find(keys_of(t.keypad_transmit)), std::string::npos)
        << "the keys arrive as listed only after smkx";
  }
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::PrintToString(step.keys));
    s.type(step.keys);
    EXPECT_EQ(s.field_text(1), padded(step.text, 10));
    EXPECT_EQ(term.cursor().row, 2);
    EXPECT_EQ(term.cursor().column, step.column);
    EXPECT_TRUE(term.cursor().visible);
    // Until the first Insert the terminal keeps its own shape.
    if (step.mode == overwrite_before_insert) continue;
    const bool block = step.mode == insert_mode;
    if (t.shape_by == ShapeBy::ss) {
      EXPECT_EQ(term.cursor().shape, block ? block_cursor : underline_cursor);
    } else if (t.shape_by == ShapeBy::linux_console) {
      EXPECT_EQ(linux_console_shape(term.output()), block ? 6 : 2);
    }
  }
  EXPECT_EQ(term.bells(), 0);

  term.send(t.keypad_enter.empty() ? std::string("\r") : keys_of(t.keypad_enter));
  ASSERT_TRUE(s.wait_for_field(2));
  EXPECT_EQ(term.text(2, 5, 44), padded("ay", 15) + typed);
  EXPECT_EQ(term.bells(), 0);

  // At the end this terminal is back as it was.
  term.send("\r");
  ASSERT_TRUE(s.wait_for_field(3));
  term.send("\r");
  ASSERT_EQ(term.wait_exit(), 0) << term.screen_text();
  EXPECT_TRUE(same_modes(term.modes_at_start(), term.modes_now()));
  EXPECT_TRUE(term.cursor().visible);
  EXPECT_EQ(term.cursor().row, 11);
  EXPECT_EQ(term.cursor().column, 1);
}

INSTANTIATE_TEST_SUITE_P(TerminalMatrix, Editing, testing::ValuesIn(editing_cases()),
                         [](const auto& test) { return test.param.name; });

// b) Keys that end the second field and are named on its row.

struct ReportedCase {
  std::string term;
  std::string keys;  // terminfo notation
  std::string message;
  std::string name;
};

std::vector<ReportedCase> reported_cases() {
  std::vector<ReportedCase> cases;
  auto add = [&](const std::string& term, const std::string& key_name, const std::string& keys,
                 const std::string& message) {
    cases.push_back({term, keys, message, test_name(term) + "_" + key_name});
  };
  for (const TerminalKeys& t : terminals()) {
    add(t.term, "Tab", "^I", "You hit tab key.");
    for (int n = 1; n <= 10; ++n) {
      const std::string f = "F" + std::to_string(n);
      add(t.term, f, t.f[n - 1], "You hit the " + f + " key.");
    }
    add(t.term, "Home", t.listed.home, "You hit the HOME key.");
    add(t.term, "End", t.listed.end, "You hit the END key.");
    add(t.term, "Up", t.listed.up, "You hit the Up Arrow key.");
    add(t.term, "Down", t.listed.down, "You hit the Down key.");
    add(t.term, "PageUp", t.page_up, "You hit the Page Up key.");
    add(t.term, "PageDown", t.page_down, "You hit the Page Down key.");
    if (t.normal) {
      if (t.normal->home != t.listed.home) {
        add(t.term, "HomeNormalMode", t.normal->home, "You hit the HOME key.");
      }
      if (t.normal->end != t.listed.end) {
        add(t.term, "EndNormalMode", t.normal->end, "You hit the END key.");
      }
      add(t.term, "UpNormalMode", t.normal->up, "You hit the Up Arrow key.");
      add(t.term, "DownNormalMode", t.normal->down, "You hit the Down key.");
    }
  }
  // d) tmux's and screen's Home/End whatever TERM says, as inside a tmux or
  // screen whose panes are set up with TERM=xterm-256color.
  add("xterm-256color", "HomeAsTmuxSendsIt", R"(\E[1~)", "You hit the HOME key.");
  add("xterm-256color", "EndAsTmuxSendsIt", R"(\E[4~)", "You hit the END key.");
  return cases;
}

void PrintTo(const ReportedCase& c, std::ostream* os) { *os << c.name; }

class ReportedKeys : public testing::TestWithParam<ReportedCase> {};

TEST_P(ReportedKeys, EndTheSecondFieldWhichNamesThem) {
  const ReportedCase& c = GetParam();
  ExampSession s(25, 80, c.term);
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.wait_for_field(1));
  t.send("\r");
  ASSERT_TRUE(s.wait_for_field(2));
  s.type("42");
  t.send(keys_of(c.keys));
  ASSERT_TRUE(s.wait_for_field(3));
  EXPECT_EQ(t.row_text(6), std::string(19, ' ') + padded(c.message, 61));
  EXPECT_EQ(t.bells(), 0);
}

INSTANTIATE_TEST_SUITE_P(TerminalMatrix, ReportedKeys, testing::ValuesIn(reported_cases()),
                         [](const auto& test) { return test.param.name; });

// c) Keys the terminal has that examp's fields have no use for.

struct ForeignCase {
  std::string term;
  std::string keys;  // terminfo notation
  std::string name;
};

std::vector<ForeignCase> foreign_cases() {
  std::vector<ForeignCase> cases;
  for (const TerminalKeys& t : terminals()) {
    for (const NamedKey& key : t.foreign) {
      cases.push_back({t.term, key.keys, test_name(t.term) + "_" + key.name});
    }
  }
  return cases;
}

void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.name; }

class ForeignKeys : public testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignKeys, BeepOnceAndLeaveTheFirstFieldAsItWas) {
  const ForeignCase& c = GetParam();
  ExampSession s(25, 80, c.term);
  PtyTerminal& t = s.terminal;
  ASSERT_TRUE(s.wait_for_field(1));
  s.type("ab");
  t.send(keys_of(c.keys));
  // A sequence may be resolved by the Esc time-out, so wait for its bell.
  ASSERT_TRUE(t.wait_until([&] { return t.bells() > 0; })) << t.screen_text();
  ASSERT_TRUE(t.wait_idle());
  EXPECT_EQ(t.bells(), 1);
  EXPECT_EQ(s.field_text(1), "ab        ");
  EXPECT_EQ(t.cursor().row, 2);
  EXPECT_EQ(t.cursor().column, 7);
  s.type("c");
  EXPECT_EQ(s.field_text(1), "abc       ") << "the field is still open, no byte left over";
  EXPECT_EQ(t.bells(), 1);
}

INSTANTIATE_TEST_SUITE_P(TerminalMatrix, ForeignKeys, testing::ValuesIn(foreign_cases()),
                         [](const auto& test) { return test.param.name; });

// e) Shift-Tab, as the entry lists it (kcbt) and as CSI Z, which xterm and
// the terminals after it send whatever the entry says, arrives as the
// extended key scan::shift_tab (15) in a program of its own.

struct ShiftTabCase {
  const TerminalKeys* terminal;
  std::string name;
};

void PrintTo(const ShiftTabCase& c, std::ostream* os) { *os << c.name; }

std::vector<ShiftTabCase> shift_tab_cases() {
  std::vector<ShiftTabCase> cases;
  for (const TerminalKeys& t : terminals()) cases.push_back({&t, test_name(t.term)});
  return cases;
}

class ShiftTab : public testing::TestWithParam<ShiftTabCase> {};

TEST_P(ShiftTab, ArrivesAsTheBackTabKey) {
  const TerminalKeys& keys = *GetParam().terminal;
  PtyTerminal t(25, 80);
  t.start({PROBE_PATH, "keys"}, keys.term);
  ASSERT_TRUE(t.wait_for_text(2, 2, "press keys")) << t.screen_text();
  ASSERT_TRUE(t.wait_idle());
  // Each in a write of its own, as a terminal sends a key.
  t.send(keys_of(keys.back_tab));
  ASSERT_TRUE(t.wait_for_text(4, 2, "events 1")) << t.screen_text();
  t.send(keys_of(R"(\E[Z)"));
  ASSERT_TRUE(t.wait_for_text(4, 2, "events 2")) << t.screen_text();
  t.send("\t\r");
  ASSERT_EQ(t.wait_exit(), 0) << t.screen_text();
  EXPECT_EQ(t.text(5, 1, 16), "got e15 e15 o9  ") << t.screen_text();
  EXPECT_EQ(t.bells(), 0);
}

INSTANTIATE_TEST_SUITE_P(TerminalMatrix, ShiftTab, testing::ValuesIn(shift_tab_cases()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace e2e
