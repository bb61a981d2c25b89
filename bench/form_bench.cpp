// form_bench: fieldentry-form with three fields on a pseudo-terminal, side
// by side in one run with dialog --form holding the same three fields:
//   - start-up: from the start of the program until it has drawn the form
//     and waits for a key, its CPU time and its peak memory;
//   - the bytes each program writes for a move between fields (Tab,
//     Shift-Tab, Down), beside the bytes of drawing the whole form (at
//     start-up, and again after a resize) and beside what the move changes
//     on the screen: the cursor's place, one cursor address (cup).
// dialog's Tab and Shift-Tab go between its fields and its buttons, its
// Down to the next field. Prints one table of medians; no figure is judged.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/proc_figures.h"
#include "bench/pty_session.h"
#include "e2e/pty_terminal.h"

namespace {

using e2e::PtyTerminal;
using steady = std::chrono::steady_clock;
using namespace bench;

constexpr int rows = 25;
constexpr int columns = 80;
const std::string terminal_type = "xterm-256color";
const std::string shift_tab = "\x1b[Z";

// The same three fields for both: a name, a whole number, a price.
const std::vector<std::string> form_arguments = {
    FORM_PATH, "--field",       "Name:20=Ann", "--field", "Quantity:5:whole=12",
    "--field", "Price:8:2=3.50"};
const std::vector<std::string> dialog_arguments = {
    "dialog", "--form", "Order",  "12", "50",        "3",    "Name:", "1",  "1", "Ann",
    "1",      "11",     "20",     "0",  "Quantity:", "2",    "1",     "12", "2", "11",
    "5",      "0",      "Price:", "3",  "1",         "3.50", "3",     "11", "8", "0"};

// fieldentry-form's fields, from row 1 (the pseudo-terminal starts there):
// the column after "Quantity " and the cursor after each initial value.
constexpr int field_column = 10;
const int cursor_columns[] = {field_column + 3, field_column + 2, field_column + 4};

double cpu_ms(pid_t pid) { return static_cast<double>(cpu_ns(pid)) / 1e6; }

struct Result {
  double startup_ms = not_measured;
  double startup_cpu_ms = not_measured;
  double peak_rss_mib = not_measured;
  double startup_bytes = not_measured;
  double redraw_bytes = not_measured;
  double tab_bytes = not_measured;
  double shift_tab_bytes = not_measured;
  double down_bytes = not_measured;
  double cursor_move_bytes = not_measured;
};

// The bytes written for `keys`, once the program has done with them.
double bytes_for(PtyTerminal& t, const std::string& keys, const std::string& who) {
  const std::size_t before = t.output().size();
  t.send(keys);
  settle(t, who);
  return static_cast<double>(t.output().size() - before);
}

// A full redraw: the terminal one column wider, as a window being dragged.
double redraw_bytes(PtyTerminal& t, const std::string& who) {
  const std::size_t before = t.output().size();
  t.resize(rows, columns + 1);
  settle(t, who);
  return static_cast<double>(t.output().size() - before);
}

std::string cursor_address(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

void expect_cursor(const PtyTerminal& t, int field, const std::string& after) {
  const e2e::Cursor c = t.cursor();
  const int column = cursor_columns[field];
  if (!c.visible || c.row != field + 1 || c.column != column) {
    throw std::runtime_error("fieldentry-form is not in field " + std::to_string(field + 1) +
                             " after " + after + ":\n" + t.screen_text());
  }
}

// Each kind of move twice, every one checked to land where it should.
constexpr double times_each_move = 2;
struct Move {
  std::string keys;
  std::string name;
  int to;
  double Result::*figure;
};
const std::vector<Move> moves = {
    {"\t", "Tab", 1, &Result::tab_bytes},
    {shift_tab, "Shift-Tab", 0, &Result::shift_tab_bytes},
    {e2e::xterm::down(true), "Down", 1, &Result::down_bytes},
    {"\t", "Tab", 2, &Result::tab_bytes},
    {shift_tab, "Shift-Tab", 1, &Result::shift_tab_bytes},
    {e2e::xterm::down(true), "Down", 2, &Result::down_bytes},
};

// Each move's bytes, the mean for each kind of move; `check` is told what
// each wrote.
void measure_moves(PtyTerminal& t, const std::string& who, Result& result,
                   const std::function<void(const Move&, const std::string&)>& check) {
  Result sums;
  sums.tab_bytes = sums.shift_tab_bytes = sums.down_bytes = 0;
  for (const Move& move : moves) {
    const std::size_t before = t.output().size();
    sums.*move.figure += bytes_for(t, move.keys, who);
    check(move, t.output().substr(before));
  }
  result.tab_bytes = sums.tab_bytes / times_each_move;
  result.shift_tab_bytes = sums.shift_tab_bytes / times_each_move;
  result.down_bytes = sums.down_bytes / times_each_move;
}

// What fieldentry-form wrote for its first Tab, for --show-bytes.
std::string first_tab_bytes;

Result run_form_tool() {
  Result result;
  PtyTerminal t(rows, columns);
  const auto ready = [&] {
    const e2e::Cursor c = t.cursor();
    return c.visible && c.row == 1 && c.column == cursor_columns[0] && t.text(3, 1, 5) == "Price";
  };
  const auto started = start(t, form_arguments, terminal_type, "fieldentry-form", ready);
  result.startup_ms = ms_between(started, t.last_output_time());
  result.startup_cpu_ms = cpu_ms(t.pid());
  result.startup_bytes = static_cast<double>(t.output().size());

  const auto check = [&](const Move& move, const std::string& written) {
    expect_cursor(t, move.to, move.name);
    if (first_tab_bytes.empty() && move.name == "Tab") first_tab_bytes = written;
  };
  measure_moves(t, "fieldentry-form", result, check);
  double cup = 0;
  for (const Move& move : moves) {
    cup += static_cast<double>(cursor_address(move.to + 1, cursor_columns[move.to]).size());
  }
  result.cursor_move_bytes = cup / static_cast<double>(moves.size());
  result.redraw_bytes = redraw_bytes(t, "fieldentry-form");
  expect_cursor(t, 2, "the resize");
  result.peak_rss_mib = peak_rss_mib(t.pid());
  t.send("\x1b");
  t.wait_exit();
  return result;
}

Result run_dialog() {
  Result result;
  PtyTerminal t(rows, columns);
  const auto shows = [&](const char* text) {
    return t.screen_text().find(text) != std::string::npos;
  };
  const auto started = start(t, dialog_arguments, terminal_type, "dialog",
                             [&] { return shows("Price:") && shows("Cancel"); });
  result.startup_ms = ms_between(started, t.last_output_time());
  result.startup_cpu_ms = cpu_ms(t.pid());
  result.startup_bytes = static_cast<double>(t.output().size());
  measure_moves(t, "dialog", result, [](const Move&, const std::string&) {});
  result.redraw_bytes = redraw_bytes(t, "dialog");
  result.peak_rss_mib = peak_rss_mib(t.pid());
  t.send("\x1b");
  t.wait_exit();
  return result;
}

void print_row(const char* label, double Result::*figure, int decimals,
               const std::vector<std::vector<Result>>& columns_of_results) {
  bench::print_row(label, figure, decimals, columns_of_results, 44, 17);
}

std::string escaped(const std::string& bytes) {
  std::string shown;
  for (const unsigned char c : bytes) {
    if (c == 0x1b) {
      shown += "\\e";
    } else if (c < 32 || c == 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

}  // namespace

// The bytes of keys in kinds of field, one session: a digit in a text
// field, in a date within a run of digits and across its literal, a letter
// narrowing a choice, and the choice list opened and closed.
struct KindBytes {
  double text_digit = 0;
  double date_digit = 0;
  double date_digit_past_literal = 0;
  double choice_letter = 0;
  double list_open = 0;
  double list_close = 0;
};

KindBytes run_kinds() {
  PtyTerminal t(rows, columns);
  const std::vector<std::string> arguments = {FORM_PATH,       "--field",      "Text:10",
                                              "--field",       "Date:10:date", "--field",
                                              "Size:8:choice", "--choices",    "small,medium,large",
                                              "--field",       "Note:10"};
  const auto ready = [&] { return t.cursor().visible && t.text(4, 1, 4) == "Note"; };
  start(t, arguments, terminal_type, "fieldentry-form", ready);
  KindBytes bytes;
  bytes.text_digit = bytes_for(t, "1", "fieldentry-form");
  bytes_for(t, "\t202", "fieldentry-form");
  bytes.date_digit_past_literal = bytes_for(t, "6", "fieldentry-form");  // on to the month
  bytes.date_digit = bytes_for(t, "1", "fieldentry-form");
  bytes_for(t, "224\t", "fieldentry-form");
  bytes.choice_letter = bytes_for(t, "m", "fieldentry-form");
  bytes.list_open = bytes_for(t, e2e::xterm::f(4), "fieldentry-form");
  // A lone Esc waits out the escape delay: done once the Note field is back.
  const std::size_t before_close = t.output().size();
  t.send("\x1b");
  if (!t.wait_for_text(4, 6, std::string(10, ' '))) {
    throw std::runtime_error("the choice list did not close:\n" + t.screen_text());
  }
  settle(t, "fieldentry-form");
  bytes.list_close = static_cast<double>(t.output().size() - before_close);
  if (t.text(3, 6, 6) != "medium" || t.text(2, 6, 10) != "2026-12-24") {
    throw std::runtime_error("the kinds' fields are not as typed:\n" + t.screen_text());
  }
  t.send("\x1b");
  t.wait_exit();
  return bytes;
}

// The bytes of moves in a choice list longer than its rows: 30 choices,
// the list opened holding none, Down within the rows shown, Down that
// scrolls the list a row, Page Down a list's rows on, End to the last.
struct ScrollBytes {
  double list_open = 0;
  double down_in_view = 0;
  double down_scrolling = 0;
  double page_down = 0;
  double end = 0;
};

ScrollBytes run_choice_scroll() {
  PtyTerminal t(rows, columns);
  std::string choices;
  for (int i = 1; i <= 30; ++i) choices += (i > 1 ? ",supplier " : "supplier ") + std::to_string(i);
  const std::vector<std::string> arguments = {FORM_PATH, "--field", "Supplier:12:choice",
                                              "--choices", choices};
  const auto ready = [&] { return t.cursor().visible && t.text(1, 1, 8) == "Supplier"; };
  start(t, arguments, terminal_type, "fieldentry-form", ready);
  ScrollBytes bytes;
  bytes.list_open = bytes_for(t, e2e::xterm::f(4), "fieldentry-form");
  bytes.down_in_view = bytes_for(t, e2e::xterm::down(true), "fieldentry-form");
  bytes_for(t,
            e2e::xterm::down(true) + e2e::xterm::down(true) + e2e::xterm::down(true) +
                e2e::xterm::down(true) + e2e::xterm::down(true) + e2e::xterm::down(true),
            "fieldentry-form");  // on the last row shown
  bytes.down_scrolling = bytes_for(t, e2e::xterm::down(true), "fieldentry-form");
  bytes.page_down = bytes_for(t, std::string(e2e::xterm::page_down), "fieldentry-form");
  bytes.end = bytes_for(t, e2e::xterm::end(true), "fieldentry-form");
  t.send("\r");
  if (!t.wait_for_text(1, 10, "supplier 30")) {
    throw std::runtime_error("End in the list did not take the last choice:\n" + t.screen_text());
  }
  t.wait_exit();  // Enter in the one field submits
  return bytes;
}

int main(int argc, char** argv) {
  int rounds = 10;
  bool show_bytes = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--show-bytes") {
      show_bytes = true;
    } else {
      std::fprintf(stderr, "usage: form_bench [--rounds N] [--show-bytes]  (default 10 rounds)\n");
      return 2;
    }
  }
  const bool have_dialog = std::system("command -v dialog >/dev/null 2>&1") == 0;
  std::vector<Result> form, dialog;
  try {
    for (int round = 0; round < rounds; ++round) {
      // Whoever goes first alternates, so that drift favours neither.
      if (round % 2 == 0 && have_dialog) dialog.push_back(run_dialog());
      form.push_back(run_form_tool());
      if (round % 2 != 0 && have_dialog) dialog.push_back(run_dialog());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "form_bench: %s\n", e.what());
    return 1;
  }
  std::printf("form_bench: %d rounds, %s %dx%d; three fields (a name, a whole number, a price)\n\n",
              rounds, terminal_type.c_str(), columns, rows);
  std::printf("%-44s%17s%17s\n", "figure (median)", "fieldentry-form", "dialog --form");
  std::printf("%s\n", std::string(44 + 34, '-').c_str());
  const std::vector<std::vector<Result>> all = {form, dialog};
  print_row("start-up to ready, ms", &Result::startup_ms, 2, all);
  print_row("start-up CPU ms", &Result::startup_cpu_ms, 2, all);
  print_row("peak RSS MiB", &Result::peak_rss_mib, 2, all);
  print_row("bytes: start-up, the form drawn", &Result::startup_bytes, 0, all);
  print_row("bytes: full redraw (a resize)", &Result::redraw_bytes, 0, all);
  print_row("bytes: Tab", &Result::tab_bytes, 1, all);
  print_row("bytes: Shift-Tab", &Result::shift_tab_bytes, 1, all);
  print_row("bytes: Down", &Result::down_bytes, 1, all);
  print_row("bytes: what a move changes (one cup)", &Result::cursor_move_bytes, 1, all);
  std::printf("\n(dialog: Tab and Shift-Tab go between its fields and its buttons)\n");
  try {
    const KindBytes kinds = run_kinds();
    std::printf("\nfieldentry-form, bytes a key in kinds of field (one session)\n");
    std::printf("  a digit in a text field                 %6.0f\n", kinds.text_digit);
    std::printf("  a digit in a date                       %6.0f\n", kinds.date_digit);
    std::printf("  a digit in a date, past its literal     %6.0f\n", kinds.date_digit_past_literal);
    std::printf("  a letter narrowing a choice             %6.0f\n", kinds.choice_letter);
    std::printf("  F4: the list opened (one match, 8 cells) %5.0f\n", kinds.list_open);
    std::printf("  Esc: the list closed, its cells back    %6.0f\n", kinds.list_close);
    const ScrollBytes scroll = run_choice_scroll();
    std::printf("\nfieldentry-form, bytes a key in a list of 30 choices (8 rows shown)\n");
    std::printf("  F4: the list opened                     %6.0f\n", scroll.list_open);
    std::printf("  Down within the rows shown              %6.0f\n", scroll.down_in_view);
    std::printf("  Down that scrolls the list a row        %6.0f\n", scroll.down_scrolling);
    std::printf("  Page Down: 8 choices on                 %6.0f\n", scroll.page_down);
    std::printf("  End: the last choice                    %6.0f\n", scroll.end);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "form_bench: %s\n", e.what());
    return 1;
  }
  if (!have_dialog) std::printf("(dialog is not installed: its column is empty)\n");
  if (show_bytes) std::printf("fieldentry-form, one Tab: %s\n", escaped(first_tab_bytes).c_str());
  return 0;
}
