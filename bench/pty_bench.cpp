// pty_bench: examp, a 60-wide field (wide_field), a raw echo (the floor)
// and an ncurses form (a peer for start-up) on a pseudo-terminal. Keys are
// typed one at a time and each is handled before the next, as a person
// types, into examp or the wide field and the floor in turn; the program's
// CPU time and the bytes it writes are taken per key. Prints one table; no
// figure is judged.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/key_cycle.h"
#include "bench/proc_figures.h"
#include "bench/table.h"
#include "e2e/pty_terminal.h"

namespace {

using e2e::PtyTerminal;
using steady = std::chrono::steady_clock;
using namespace bench;

constexpr int screen_rows = 25;
constexpr int screen_cols = 80;
const std::string terminal_type = "xterm-256color";

// Where a program's field stands, and its background as the terminal shows it.
struct FieldPlace {
  int row;
  int column;
  int width;
  int ansi_background;
};

// examp's first field, and where form_peer puts its own.
constexpr FieldPlace examp_field{2, 5, 10, 1};
// wide_field's, full: an x, then letters.
constexpr FieldPlace wide_place{2, 11, 60, 4};

// The x is followed by a to z twice and then a to g, 60 characters in all. No two neighbours are
// equal and no cell is blank, so shifting the text by one changes every cell of the field.
std::string wide_text() {
  std::string text = "x";
  while (text.size() < static_cast<size_t>(wide_place.width)) {
    text += static_cast<char>('a' + (text.size() - 1) % 26);
  }
  return text;
}

// The row labels and the usage text say "3 s" literally and have to change together with this
// value.
constexpr auto idle_span = std::chrono::seconds(3);
constexpr int burst_repeats = 250;
// Two letters and two Backspaces: 4 keys of one byte each, so 250 repeats make a burst of 1000
// keys.
constexpr std::string_view burst_unit = "ab\x7f\x7f";  // leaves the field as it found it

// Both examp and form_peer switch the keypad to application mode.
const std::string left_key = "\x1bOD";
const std::string right_key = "\x1bOC";
const std::string insert_key = "\x1b[2~";
const std::string delete_key = "\x1b[3~";
const std::string backspace_key = "\x7f";

// The values index class_names, the tallies and sample_output, so a new class goes before
// class_count and its name into the same place in class_names. untallied equals class_count, one
// past the end of those arrays, and must be ruled out before a key's class is used as an index.
enum KeyClass {
  append,
  overwrite,
  insert_front,
  left,
  right,
  backspace_inside,
  del,
  insert_toggle,
  backspace_end,
  wide_insert_front,
  wide_delete,
  wide_backspace_inside,
  class_count,
  untallied = class_count,  // a key that only brings the field back to a known state
};

constexpr std::array<const char*, class_count> class_names = {"append",
                                                              "overwrite",
                                                              "insert at front",
                                                              "Left",
                                                              "Right",
                                                              "Backspace inside",
                                                              "Delete",
                                                              "Insert toggle",
                                                              "Backspace at end",
                                                              "60-wide insert at front",
                                                              "60-wide Delete",
                                                              "60-wide Backspace inside"};

// Cycles the field from empty through every key class and back to empty in
// overwrite mode, so the script can run again in the same session.
Script key_script(int repeats) {
  const KeyBytes bytes{left_key, right_key, insert_key, delete_key, backspace_key};
  // The wide_ classes do not occur here; wide_script supplies them from a session of their own.
  const KeyClasses classes{append, overwrite,        insert_front, left,
                           right,  backspace_inside, del,          insert_toggle,
                           right,  backspace_end,    untallied};
  return key_cycle(repeats, examp_field.column, bytes, classes, 2 * repeats);
}

// In insert mode on the full wide field: each removal at its front (Delete
// on the first cell, Backspace on the second) and the x typed there again,
// the whole text shifted each time.
Script wide_script(int repeats) {
  Script s;
  const std::string text = wide_text();
  s.keys.push_back({insert_key, untallied});
  for (int i = 0; i < repeats; ++i) {
    s.keys.push_back({delete_key, wide_delete});
    s.keys.push_back({"x", wide_insert_front});
    // keys_sent is the number of keys typed so far, since the check is added after its key: the
    // first one here falls due after key 3 (Insert, Delete, x). The cursor then stands behind the
    // new x, at column 12.
    s.checks.push_back({s.keys.size(), text, wide_place.column + 1});
    s.keys.push_back({backspace_key, wide_backspace_inside});
    // Backspace on the second cell takes the x away again, so the text is one shorter and the
    // cursor is back at column 11.
    s.checks.push_back({s.keys.size(), text.substr(1), wide_place.column});
    s.keys.push_back({"x", wide_insert_front});
    // Typing the x moved the cursor to the second cell. Left returns it to the first, where the
    // next repeat's Delete has to find it.
    s.keys.push_back({left_key, untallied});
    s.checks.push_back({s.keys.size(), text, wide_place.column});
  }
  return s;
}

// ---- one session of one program ----

enum class Kind { examp, wide, echo, peer };

// The kind decides whether a field is expected on the screen and which keys end the program. The
// field place is not consulted for the echo, which draws none, and the arguments follow the path
// in argv.
struct Program {
  Kind kind;
  std::string name;
  std::string path;
  FieldPlace field = examp_field;
  std::vector<std::string> arguments = {};
};

// Sums over the keys of one class. The division by count waits until the table is made, so tallies
// of several sessions can simply be added.
struct Tally {
  double cpu_ns = 0;
  double bytes = 0;
  int count = 0;
};

// One session of one program. Figures that the session does not take stay NaN and so cannot pass
// for a measured zero; the tallies start at zero because they are added to.
struct SessionResult {
  std::array<Tally, class_count> keys{};
  double startup_ms = not_measured;
  double startup_cpu_ms = not_measured;
  double burst_ms = not_measured;
  double burst_cpu_ms = not_measured;
  double burst_bytes = not_measured;
  double idle_cpu_percent = not_measured;
  double idle_wakeups = not_measured;
  double peak_rss_mib = not_measured;
};

// Mismatches between what a program showed and what it should have; the
// figures of a run that has any are not to be trusted.
std::vector<std::string> problems;

// What examp wrote for the first key of each class, for --show-bytes.
std::array<std::string, class_count> sample_output;

// Records the mismatch and lets the run go on, so one run can report several. The table is still
// printed, but main then returns 1. Rounds count from 0 in the code and from 1 in the message.
void problem(const Program& program, int round, const std::string& what) {
  problems.push_back(program.name + ", round " + std::to_string(round + 1) + ": " + what);
}

// The text must not be longer than the field: the subtraction is unsigned and would wrap to a huge
// count. With width 10, "ab" is followed by 8 blanks.
std::string padded_field(const FieldPlace& field, const std::string& text) {
  return text + std::string(static_cast<size_t>(field.width) - text.size(), ' ');
}

// The full width is compared, blanks included, so a character left behind after the text counts as
// a mismatch, as does a hidden or misplaced cursor.
bool field_shows(const PtyTerminal& t, const FieldPlace& field, const std::string& text,
                 int column) {
  const e2e::Cursor c = t.cursor();
  return t.text(field.row, field.column, field.width) == padded_field(field, text) && c.visible &&
         c.row == field.row && c.column == column;
}

// The first field is drawn and the cursor waits on its first cell.
bool field_ready(const PtyTerminal& t, const FieldPlace& field) {
  // Testing the background of the first and the last cell shows that the field is drawn over its
  // whole width: for examp's field these are columns 5 and 14.
  const e2e::Cursor c = t.cursor();
  return c.visible && c.row == field.row && c.column == field.column &&
         t.cell(field.row, field.column).bg == field.ansi_background &&
         t.cell(field.row, field.column + field.width - 1).bg == field.ansi_background;
}

// This throws where problem() only records: the next measurement starts from a quiet program, and
// output still on its way would be charged to the wrong key.
void wait_idle_or_throw(PtyTerminal& t, const Program& program, const std::string& when) {
  if (!t.wait_idle()) {
    throw std::runtime_error(program.name + " did not settle " + when + ":\n" + t.screen_text());
  }
}

void start_session(PtyTerminal& t, const Program& program, SessionResult& result) {
  // The clock starts before the program is launched, so creating the process is part of the
  // start-up time.
  const auto started = steady::now();
  std::vector<std::string> argv = {program.path};
  argv.insert(argv.end(), program.arguments.begin(), program.arguments.end());
  t.start(argv, terminal_type);
  if (program.kind != Kind::echo) {
    if (!t.wait_until([&] { return field_ready(t, program.field); })) {
      throw std::runtime_error(program.name + " never drew its field:\n" + t.screen_text());
    }
    // The field can be ready while the program is still writing the rest of its screen, so the
    // session also waits for quiet.
    wait_idle_or_throw(t, program, "after start-up");
    // Measured up to the last output and not up to now, which would add the time spent waiting for
    // quiet. The echo draws nothing to time, so its startup_ms stays NaN.
    result.startup_ms = ms_between(started, t.last_output_time());
  } else {
    wait_idle_or_throw(t, program, "after start-up");  // raw mode is set once it reads
  }
  // The counter runs from the birth of the process, so its reading here is the whole CPU cost of
  // starting, with no earlier reading to subtract.
  result.startup_cpu_ms = static_cast<double>(cpu_ns(t.pid())) / 1e6;
}

// Both counters are read on either side of the sleep and only the differences are kept, so
// start-up work is left out. 300,000 ns of CPU time in the 3 s span, for example, gives 0.01 %.
// The CPU time is summed over the threads.
void measure_idle(PtyTerminal& t, SessionResult& result) {
  const long long cpu_before = cpu_ns(t.pid());
  const long long switches_before = voluntary_switches(t.pid());
  std::this_thread::sleep_for(idle_span);
  const long long cpu_after = cpu_ns(t.pid());
  const long long switches_after = voluntary_switches(t.pid());
  const double span_ns = std::chrono::duration<double, std::nano>(idle_span).count();
  result.idle_cpu_percent = 100.0 * static_cast<double>(cpu_after - cpu_before) / span_ns;
  result.idle_wakeups = static_cast<double>(switches_after - switches_before);
}

// One key of the script, and the checks due after it.
void type_key(PtyTerminal& t, const Program& program, int round, const Script& script, size_t i,
              SessionResult& result) {
  const Key& key = script.keys[i];
  // The previous key was waited out before this reading, and this key is waited out before the
  // next one, so the difference holds the handling of this key alone.
  const long long cpu_before = cpu_ns(t.pid());
  // The output keeps growing through the session; this offset marks where the answer to this key
  // begins.
  const size_t bytes_before = t.output().size();
  t.send(key.bytes);
  wait_idle_or_throw(t, program, "after key " + std::to_string(i + 1));
  const long long cpu_after = cpu_ns(t.pid());
  const size_t bytes_written = t.output().size() - bytes_before;
  // An untallied key is typed, waited for and checked like the others; only its figures are
  // dropped. The test also keeps its class from being used as an index past the end.
  if (key.key_class != untallied) {
    Tally& tally = result.keys[static_cast<size_t>(key.key_class)];
    tally.cpu_ns += static_cast<double>(cpu_after - cpu_before);
    tally.bytes += static_cast<double>(bytes_written);
    ++tally.count;
    // The count starts anew with each session, so a later round replaces the sample and the last
    // round's bytes are the ones printed. For the wide_ classes they come from wide_field.
    if (program.kind != Kind::echo && tally.count == 1) {
      sample_output[static_cast<size_t>(key.key_class)] = t.output().substr(bytes_before);
    }
  }
  // Comparing through to the end of the output catches surplus bytes as well as missing or changed
  // ones. Untallied keys are compared too.
  if (program.kind == Kind::echo &&
      t.output().compare(bytes_before, std::string::npos, key.bytes) != 0) {
    problem(program, round, "key " + std::to_string(i + 1) + " was not echoed as sent");
  }
  if (program.kind == Kind::echo) return;
  for (const Check& c : script.checks) {
    // i counts from 0 and keys_sent from 1, hence the i + 1. Most keys need no check of their own,
    // and a failed one is recorded without stopping the script.
    if (c.keys_sent == i + 1 && !field_shows(t, program.field, c.text, c.column)) {
      problem(program, round,
              "after key " + std::to_string(i + 1) + " the field is not \"" + c.text + "\":\n" +
                  t.screen_text());
    }
  }
}

// Both programs take each key in turn, the order changing from key to key,
// so that both meet the machine in the same state: what runs between two
// keys, and how much of a program's memory is still in the caches, is then
// the same for both.
void type_script_side_by_side(std::array<PtyTerminal*, 2> terminals,
                              std::array<const Program*, 2> programs, int round,
                              const Script& script, std::array<SessionResult*, 2> results) {
  for (size_t i = 0; i < script.keys.size(); ++i) {
    for (size_t turn = 0; turn < 2; ++turn) {
      // In round 0 the first key goes to program 0 first and the second key to program 1 first; in
      // round 1 this is reversed. Over two rounds, each program therefore takes each key first
      // once.
      const size_t who = (turn + i + static_cast<size_t>(round)) % 2;
      type_key(*terminals[who], *programs[who], round, script, i, *results[who]);
    }
  }
  for (size_t who = 0; who < 2; ++who) {
    // No key of the script should be refused, so a single bell is a problem. This has to be read
    // before the burst, which does its own count from bells_before.
    const int bells = terminals[who]->bells();
    if (bells != 0) problem(*programs[who], round, std::to_string(bells) + " bells in the script");
  }
}

// All keys in one write, as a paste or a fast typist's buffer would arrive.
void measure_burst(PtyTerminal& t, const Program& program, int round, SessionResult& result) {
  std::string burst;
  for (int i = 0; i < burst_repeats; ++i) burst += burst_unit;
  const int bells_before = t.bells();
  const size_t bytes_before = t.output().size();
  const long long cpu_before = cpu_ns(t.pid());
  const auto sent = steady::now();
  t.send(burst);
  if (program.kind == Kind::echo) {
    // The echo has to return exactly as many bytes as were sent, which gives a definite end to
    // wait for. The other programs may answer with any number of bytes, so for them only quiet
    // shows that the burst is done.
    const bool echoed =
        t.wait_until([&] { return t.output().size() >= bytes_before + burst.size(); });
    if (!echoed) problem(program, round, "the burst was not echoed in full");
  }
  wait_idle_or_throw(t, program, "after the burst");
  const long long cpu_after = cpu_ns(t.pid());
  const size_t bytes_written = t.output().size() - bytes_before;
  // With no new output, last_output_time() would still point to a moment before the burst.
  // Returning here leaves the three burst figures as NaN.
  if (bytes_written == 0) {
    problem(program, round, "nothing was written for the burst");
    return;
  }
  // The time ends at the last byte written, so the wait for quiet that follows it is not counted.
  result.burst_ms = ms_between(sent, t.last_output_time());
  result.burst_cpu_ms = static_cast<double>(cpu_after - cpu_before) / 1e6;
  result.burst_bytes = static_cast<double>(bytes_written);
  if (program.kind == Kind::echo) {
    if (t.output().compare(bytes_before, std::string::npos, burst) != 0) {
      problem(program, round, "the burst came back different");
    }
  } else if (!field_shows(t, program.field, "", program.field.column) ||
             t.bells() != bells_before) {
    // A lost key leaves a character behind or makes a Backspace beep at the first cell.
    problem(program, round,
            "after the burst: " + std::to_string(t.bells() - bells_before) + " bells, screen:\n" +
                t.screen_text());
  }
}

void end_session(PtyTerminal& t, const Program& program, int round, SessionResult& result) {
  // This has to be read while the program still runs; once it has ended, its memory figures are
  // gone from /proc.
  result.peak_rss_mib = peak_rss_mib(t.pid());
  switch (program.kind) {
    case Kind::examp:
      t.send("\r\r\r");  // ends all three fields
      break;
    case Kind::echo:
      t.send("\x04");
      break;
    case Kind::wide:
    case Kind::peer:
      t.send("\r");
      break;
  }
  // A program that hangs or ends with a non-zero status is recorded as a problem and not thrown,
  // so the figures of this session and the remaining rounds are kept.
  const auto status = t.wait_exit();
  if (!status) {
    problem(program, round, "did not end");
  } else if (*status != 0) {
    problem(program, round, "ended with status " + std::to_string(*status));
  }
}

// examp and the floor, started one after the other and then typed into
// side by side.
std::array<SessionResult, 2> run_pair(const Program& examp, const Program& echo, int round,
                                      bool with_idle, const Script& script, int passes) {
  // Index 0 is examp and index 1 the echo, whichever of them types first. The callers rely on this
  // order.
  std::array<SessionResult, 2> results;
  PtyTerminal examp_terminal(screen_rows, screen_cols);
  PtyTerminal echo_terminal(screen_rows, screen_cols);
  start_session(examp_terminal, examp, results[0]);
  start_session(echo_terminal, echo, results[1]);
  // Taken before any key, so the idle figures describe a freshly started program waiting in its
  // first field.
  if (with_idle) {
    measure_idle(examp_terminal, results[0]);
    measure_idle(echo_terminal, results[1]);
  }
  // The passes share one session, which works because the script ends in the state it began in: an
  // empty field in overwrite mode.
  for (int p = 0; p < passes; ++p) {
    type_script_side_by_side({&examp_terminal, &echo_terminal}, {&examp, &echo}, round, script,
                             {&results[0], &results[1]});
  }
  // The burst comes after the script, whose last key leaves the empty field that the check after
  // the burst expects.
  measure_burst(examp_terminal, examp, round, results[0]);
  measure_burst(echo_terminal, echo, round, results[1]);
  end_session(examp_terminal, examp, round, results[0]);
  end_session(echo_terminal, echo, round, results[1]);
  return results;
}

// The wide field and the floor: the keys alone.
std::array<SessionResult, 2> run_wide_pair(const Program& wide, const Program& echo, int round,
                                           const Script& script, int passes) {
  // Idle and burst figures are not taken here and stay NaN; main uses only the key tallies of this
  // pair.
  std::array<SessionResult, 2> results;
  PtyTerminal wide_terminal(screen_rows, screen_cols);
  PtyTerminal echo_terminal(screen_rows, screen_cols);
  start_session(wide_terminal, wide, results[0]);
  start_session(echo_terminal, echo, results[1]);
  for (int p = 0; p < passes; ++p) {
    type_script_side_by_side({&wide_terminal, &echo_terminal}, {&wide, &echo}, round, script,
                             {&results[0], &results[1]});
  }
  end_session(wide_terminal, wide, round, results[0]);
  end_session(echo_terminal, echo, round, results[1]);
  return results;
}

// The key figures of another session of the round, in the classes it typed.
void add_key_tallies(SessionResult& into, const SessionResult& from) {
  // Start-up, burst, idle and memory figures of the target stay as they are. The two scripts tally
  // different classes, so adding never mixes keys of the 10-wide and the 60-wide field.
  for (size_t c = 0; c < class_count; ++c) {
    into.keys[c].cpu_ns += from.keys[c].cpu_ns;
    into.keys[c].bytes += from.keys[c].bytes;
    into.keys[c].count += from.keys[c].count;
  }
}

// The form field is only started, measured at rest and ended.
SessionResult run_peer(const Program& peer, int round, bool with_idle) {
  // No key is typed, so all tallies keep a count of 0 and the key rows have no figure for this
  // program.
  SessionResult result;
  PtyTerminal t(screen_rows, screen_cols);
  start_session(t, peer, result);
  if (with_idle) measure_idle(t, result);
  end_session(t, peer, round, result);
  return result;
}

// ---- the table ----

using Figure = std::function<double(const SessionResult&)>;

// A session that did not take the figure still puts its NaN in the list: with 20 rounds and 3 idle
// rounds, median() receives 3 idle figures and 17 NaNs.
double median_of(const std::vector<SessionResult>& sessions, const Figure& figure) {
  std::vector<double> values;
  values.reserve(sessions.size());
  for (const auto& s : sessions) values.push_back(figure(s));
  return median(values);
}

// One line of the table: figure picks or works out the value for a single session, and the median
// is then taken per program. decimals applies to the programs' columns; the ratio is shown with
// two.
struct Row {
  std::string label;
  Figure figure;
  int decimals;
};

void print_table(const std::vector<Row>& rows, const std::vector<SessionResult>& examp,
                 const std::vector<SessionResult>& echo, const std::vector<SessionResult>& peer) {
  constexpr size_t label_width = 38;
  constexpr size_t column_width = 13;
  std::printf("%s%s%s%s%s\n", pad("figure (median over rounds)", label_width, true).c_str(),
              pad("examp", column_width, false).c_str(),
              pad("raw echo", column_width, false).c_str(),
              pad("examp/floor", column_width, false).c_str(),
              pad("form peer", column_width, false).c_str());
  std::printf("%s\n", std::string(label_width + 4 * column_width, '-').c_str());
  for (const Row& row : rows) {
    const double e = median_of(examp, row.figure);
    const double floor = median_of(echo, row.figure);
    const double p = median_of(peer, row.figure);
    // A comparison with NaN is false, so a floor that was not measured ends up here as
    // not_measured, just like a floor of zero, which must not be divided by. Start-up time is such
    // a case, since the echo has none.
    const double ratio = floor > 0 ? e / floor : not_measured;
    std::printf("%s%s%s%s%s\n", pad(row.label, label_width, true).c_str(),
                pad(format(e, row.decimals), column_width, false).c_str(),
                pad(format(floor, row.decimals), column_width, false).c_str(),
                pad(format(ratio, 2), column_width, false).c_str(),
                pad(format(p, row.decimals), column_width, false).c_str());
  }
}

std::vector<Row> table_rows() {
  std::vector<Row> rows;
  for (size_t c = 0; c < class_count; ++c) {
    // The lambda captures c by value because it is called long after the loop has ended. A class
    // with no keys gives NaN in place of a division by zero; 10 keys with 500,000 ns in total give
    // 50.0 µs.
    rows.push_back({std::string("CPU µs/key, ") + class_names[c],
                    [c](const SessionResult& s) {
                      const Tally& t = s.keys[c];
                      return t.count > 0 ? t.cpu_ns / t.count / 1000.0 : not_measured;
                    },
                    1});
  }
  for (size_t c = 0; c < class_count; ++c) {
    rows.push_back({std::string("bytes/key, ") + class_names[c],
                    [c](const SessionResult& s) {
                      const Tally& t = s.keys[c];
                      return t.count > 0 ? t.bytes / t.count : not_measured;
                    },
                    1});
  }
  // The label is worked out from the constants, 250 times 4 giving "1000-key burst", and so
  // follows a change to either.
  const std::string burst = std::to_string(burst_repeats * burst_unit.size()) + "-key burst";
  rows.push_back(
      {burst + ": ms to last byte", [](const SessionResult& s) { return s.burst_ms; }, 2});
  rows.push_back({burst + ": CPU ms", [](const SessionResult& s) { return s.burst_cpu_ms; }, 2});
  rows.push_back({burst + ": bytes out", [](const SessionResult& s) { return s.burst_bytes; }, 0});
  rows.push_back({"start-up ms", [](const SessionResult& s) { return s.startup_ms; }, 2});
  rows.push_back({"start-up CPU ms", [](const SessionResult& s) { return s.startup_cpu_ms; }, 2});
  rows.push_back(
      {"idle CPU % (3 s)", [](const SessionResult& s) { return s.idle_cpu_percent; }, 4});
  rows.push_back({"idle wakeups (3 s)", [](const SessionResult& s) { return s.idle_wakeups; }, 0});
  rows.push_back({"peak RSS MiB", [](const SessionResult& s) { return s.peak_rss_mib; }, 2});
  return rows;
}

std::string escaped(std::string_view bytes) {
  std::string shown;
  // The bytes are taken as unsigned because a plain char may be signed: a byte from 0x80 up would
  // then be negative, and %02x would print it sign-extended, with more digits than two.
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      shown += "\\e";
    } else if (c < 0x20 || c >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

void usage() {
  std::fprintf(stderr,
               "usage: pty_bench [--rounds N] [--idle-rounds N] [--passes N] [--show-bytes]\n"
               "  --rounds N       fresh sessions of each program (default 20)\n"
               "  --idle-rounds N  rounds that also take the 3 s idle figures (default 3)\n"
               "  --passes N       times the key script runs in each session (default 1)\n"
               "  --show-bytes     also print what examp wrote for one key of each class\n");
}

// Moves i on to the number, so the caller's loop continues with the next option. atoi turns text
// that does not begin with a number into 0.
int count_argument(int argc, char** argv, int& i) {
  if (i + 1 >= argc) throw std::invalid_argument(std::string(argv[i]) + " needs a number");
  const int value = std::atoi(argv[++i]);
  // i already stands on the number, so the option's own name is one place back.
  if (value < 0) throw std::invalid_argument(std::string(argv[i - 1]) + " must not be negative");
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 20;
  int idle_rounds = 3;
  int passes = 1;
  bool show_bytes = false;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string_view arg = argv[i];
      if (arg == "--rounds") {
        // At least one round is needed for a median. --idle-rounds may be 0, which leaves the idle
        // rows without figures.
        rounds = std::max(1, count_argument(argc, argv, i));
      } else if (arg == "--idle-rounds") {
        idle_rounds = count_argument(argc, argv, i);
      } else if (arg == "--passes") {
        passes = std::max(1, count_argument(argc, argv, i));
      } else if (arg == "--show-bytes") {
        show_bytes = true;
      } else {
        usage();
        // Asking for help is a success; an unknown option returns 2, as a bad number does. Status
        // 1 is kept for a run that broke off or failed a check.
        return arg == "--help" || arg == "-h" ? 0 : 2;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pty_bench: %s\n", e.what());
    usage();
    return 2;
  }

  const Program examp{Kind::examp, "examp", EXAMP_PATH};
  const Program echo{Kind::echo, "raw_echo", RAW_ECHO_PATH};
  const Program peer{Kind::peer, "form_peer", FORM_PEER_PATH};
  // The argument is the same text that wide_script builds its checks from, so the two must stay
  // equal.
  const Program wide{Kind::wide, "wide_field", WIDE_FIELD_PATH, wide_place, {wide_text()}};
  const Script script = key_script(10);
  const Script wide_keys = wide_script(10);

  std::vector<SessionResult> examp_results, echo_results, peer_results;
  const bool progress = isatty(2) != 0;
  try {
    for (int round = 0; round < rounds; ++round) {
      // The idle rounds come first: with the defaults, rounds 0 to 2 of 20 pay for the 3 s sleeps.
      const bool with_idle = round < idle_rounds;
      if (progress) {
        // The carriage return rewrites the same line, and the seven blanks are as long as "
        // (idle)", so they wipe it once the idle rounds are over.
        std::fprintf(stderr, "\rround %d/%d%s", round + 1, rounds,
                     with_idle ? " (idle)" : "       ");
      }
      // Alternate who starts first, so drift in the machine's speed does not favour one side.
      if (round % 2 != 0) peer_results.push_back(run_peer(peer, round, with_idle));
      const auto pair = run_pair(examp, echo, round, with_idle, script, passes);
      examp_results.push_back(pair[0]);
      echo_results.push_back(pair[1]);
      const auto wide_pair = run_wide_pair(wide, echo, round, wide_keys, passes);
      // The wide tallies join the session just added for this round, so the 10-wide and 60-wide
      // rows share one column of the table. The echo's tallies are joined alike and serve as the
      // floor for both.
      add_key_tallies(examp_results.back(), wide_pair[0]);
      add_key_tallies(echo_results.back(), wide_pair[1]);
      if (round % 2 == 0) peer_results.push_back(run_peer(peer, round, with_idle));
    }
    if (progress) std::fprintf(stderr, "\n");
  } catch (const std::exception& e) {
    // An exception abandons the remaining rounds and no table is printed. The leading newline
    // steps off the unfinished progress line.
    std::fprintf(stderr, "\npty_bench: %s\n", e.what());
    return 1;
  }

  // Counted from the scripts and not from the tallies, and a script run several times in a session
  // counts once per pass.
  std::array<int, class_count> per_session{};
  for (const Script* s : {&script, &wide_keys}) {
    for (const Key& k : s->keys) {
      if (k.key_class != untallied) per_session[static_cast<size_t>(k.key_class)] += passes;
    }
  }
  // The idle rounds cannot exceed the rounds that ran: --rounds 2 with the default of 3 idle
  // rounds is reported as 2.
  std::printf(
      "pty_bench: %d rounds (fresh sessions of each), %s %dx%d; idle figures from %d round%s\n",
      rounds, terminal_type.c_str(), screen_cols, screen_rows, std::min(idle_rounds, rounds),
      std::min(idle_rounds, rounds) == 1 ? "" : "s");
  std::printf("keys per class per session:");
  for (size_t c = 0; c < class_count; ++c)
    std::printf(" %s %d%s", class_names[c], per_session[c], c + 1 < class_count ? "," : "\n");
  std::printf(
      "CPU = the program's time on the CPU (/proc/<pid>/schedstat); bytes = what it wrote;\n"
      "examp/floor = the ratio of the two medians; the 60-wide rows are wide_field's\n\n");
  print_table(table_rows(), examp_results, echo_results, peer_results);
  if (show_bytes) {
    std::printf("\nwhat examp wrote for the first key of each class (\\e = ESC):\n");
    for (size_t c = 0; c < class_count; ++c) {
      std::printf("  %s %s\n", pad(class_names[c], 24, true).c_str(),
                  escaped(sample_output[c]).c_str());
    }
  }

  // The table has already been printed, so the figures remain visible beside the list of failures,
  // and the exit status tells a calling script about them.
  if (!problems.empty()) {
    std::printf("\n%zu check%s failed; the figures above are not to be trusted:\n", problems.size(),
                problems.size() == 1 ? "" : "s");
    for (const auto& p : problems) std::printf("  %s\n", p.c_str());
    return 1;
  }
  std::printf("\nchecks: every field state, the bursts and every echo were as expected\n");
  return 0;
}
