// wine_bench: examp.exe beside a trivial console echo program (echo_floor,
// built the same way) under Wine on a pseudo-terminal: the CPU time of
// each key class, typed one key at a time with each handled before the
// next, and start-up to ready. Both run in one prefix, and take each key in
// turn, the order changing from key to key.
//
// CPU is counted two ways: the program's own process, and every process of
// the prefix (the program, its conhost, wineserver and Wine's services:
// every process whose environment names the prefix, each thread's
// /proc/<pid>/task/<tid>/schedstat), before and after each key. The second
// includes wineserver's clock tick every 16 ms, which goes on whatever the
// program does; the idle line shows what it costs. An echo program started
// first and left waiting keeps wineserver and the services running, so
// that each start measures the program and its conhost, not Wine's own
// start. Bytes written are not compared: Wine, not the program, decides
// them. Prints one table of medians; no figure is judged.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/key_cycle.h"
#include "bench/proc_figures.h"
#include "bench/table.h"
#include "e2e/wine_session.h"

namespace {

using e2e::WinePrefix;
using e2e::WineSession;
using steady = std::chrono::steady_clock;
using namespace bench;

// examp's first field.
constexpr int field_row = 2;
// The place of the field on the screen, counted from 1. ready and field_shows look for the field
// at these cells, so they must match where examp draws it.
constexpr int field_column = 5;
constexpr int field_width = 10;
constexpr int ansi_red = 1;

// The bytes a terminal sends for these keys; Backspace arrives as 0x7f, not as 0x08.
const std::string left_key = "\x1b[D";
const std::string right_key = "\x1b[C";
const std::string insert_key = "\x1b[2~";
const std::string delete_key = "\x1b[3~";
const std::string backspace_key = "\x7f";

// The usage text and the idle line of the report say 3 s in words, so they have to change with
// this.
constexpr auto idle_span = std::chrono::seconds(3);

// The measured classes come first and count from 0, so that class_count is their number and each
// indexes SessionResult::keys and class_names. untallied equals class_count, one past the end of
// both arrays, and must be tested for before a key's class is used as an index.
enum KeyClass {
  append,
  overwrite,
  insert_front,
  left,
  right,
  backspace_inside,
  del,
  class_count,
  untallied = class_count,  // a key that only brings the field back to a known state
};

// In the order of KeyClass, which indexes it.
constexpr std::array<const char*, class_count> class_names = {
    "append", "overwrite", "insert at front", "Left", "Right", "Backspace inside", "Delete"};

// From an empty field through every key class and back to empty in
// overwrite mode.
Script key_script(int repeats) {
  const KeyBytes bytes{left_key, right_key, insert_key, delete_key, backspace_key};
  // Matched by position: the seven measured classes, then four kinds of key that are sent but not
  // counted.
  const KeyClasses classes{append, overwrite, insert_front, left,      right,    backspace_inside,
                           del,    untallied, untallied,    untallied, untallied};
  return key_cycle(repeats, field_column, bytes, classes);
}

// is_examp decides how a program is recognised as ready, whether its field is checked after each
// key, and which keys end it.
struct Program {
  std::string name;
  std::string path;
  bool is_examp;
};

// Sums over one session in nanoseconds; table_rows divides them by count.
struct Tally {
  double program_ns = 0;
  double prefix_ns = 0;
  int count = 0;
};

// What one program gave in one round. Figures start as not_measured, so that one never taken drops
// out of the median instead of pulling it towards zero.
struct SessionResult {
  std::array<Tally, class_count> keys{};
  double startup_ms = not_measured;
  double startup_program_cpu_ms = not_measured;
  double startup_prefix_cpu_ms = not_measured;
  double idle_prefix_cpu_percent = not_measured;  // both programs waiting, the whole prefix
};

// Failed checks are gathered here and the run goes on; main prints them under the table and
// returns 1. Failures that leave nothing to measure throw instead.
std::vector<std::string> problems;

void problem(const Program& program, int round, const std::string& what) {
  problems.push_back(program.name + ", round " + std::to_string(round + 1) + ": " + what);
}

// Compares the whole width, so characters left over behind the text count as a mismatch: "abc"
// must be followed by seven spaces. The text must not be longer than field_width, or the unsigned
// subtraction wraps round.
bool field_shows(const e2e::PtyTerminal& t, const std::string& text, int column) {
  const e2e::Cursor c = t.cursor();
  return t.text(field_row, field_column, field_width) ==
             text + std::string(static_cast<size_t>(field_width) - text.size(), ' ') &&
         c.visible && c.row == field_row && c.column == column;
}

// The echo program is ready when its prompt stands at the top left. For examp the cursor must be
// visible in the field's first cell and the field's last cell, column 5 + 10 - 1 = 14, must
// already be red, so a half-drawn field does not pass.
bool ready(const e2e::PtyTerminal& t, const Program& program) {
  if (!program.is_examp) return t.text(1, 1, 2) == "> ";
  const e2e::Cursor c = t.cursor();
  return c.visible && c.row == field_row && c.column == field_column &&
         t.cell(field_row, field_column + field_width - 1).bg == ansi_red;
}

// Throws rather than noting a problem, since figures taken while a program is still working would
// mean nothing; that ends the whole run.
void settle(WineSession& s, const Program& program, const std::string& when) {
  if (!s.wait_idle()) {
    throw std::runtime_error(program.name + " did not settle " + when + ":\n" +
                             s.terminal.screen_text());
  }
}

// Started, drawn and waiting for a key: the time to the last byte before
// that, and the CPU it took.
std::unique_ptr<WineSession> start(WinePrefix& prefix, const Program& program,
                                   SessionResult& result) {
  // Summed over the prefix's processes before the session exists, so that the launch itself falls
  // inside the difference taken below.
  const long long prefix_before = [&] {
    long long total = 0;
    for (pid_t pid : prefix.processes()) total += cpu_ns(pid);
    return total;
  }();
  // Read before the session is made, because making it is what launches the program.
  const auto started = steady::now();
  auto s = std::make_unique<WineSession>(prefix, std::vector<std::string>{program.path});
  if (!s->terminal.wait_until([&] { return ready(s->terminal, program); }, e2e::wine_timeout)) {
    throw std::runtime_error(program.name + " never got ready:\n" + s->terminal.screen_text());
  }
  // Only after settling is the last output known to be the end of the drawing. The start-up time
  // runs to that byte, so the quiet spent making sure of it is not counted.
  settle(*s, program, "after start-up");
  result.startup_ms = ms_between(started, s->terminal.last_output_time());
  result.startup_program_cpu_ms = static_cast<double>(s->program_cpu_ns()) / 1e6;
  result.startup_prefix_cpu_ms = static_cast<double>(s->prefix_cpu_ns() - prefix_before) / 1e6;
  return s;
}

// CPU time used as a share of the span: 30 ms of CPU over the 3 s gives 100 * 30e6 / 3e9 = 1 %.
// Several processes busy at once can add up to more than 100 %.
void measure_idle(WineSession& s, SessionResult& result) {
  const long long before = s.prefix_cpu_ns();
  std::this_thread::sleep_for(idle_span);
  const long long after = s.prefix_cpu_ns();
  const double span_ns = std::chrono::duration<double, std::nano>(idle_span).count();
  result.idle_prefix_cpu_percent = 100.0 * static_cast<double>(after - before) / span_ns;
}

// Both CPU counts are read just before the key is sent and again once the program has settled, so
// a key's cost includes the redrawing it sets off. The prefix's count also takes in whatever the
// other waiting session and the keeper use meanwhile.
void type_key(WineSession& s, const Program& program, int round, const Script& script, size_t i,
              SessionResult& result) {
  const Key& key = script.keys[i];
  const long long program_before = s.program_cpu_ns();
  const long long prefix_before = s.prefix_cpu_ns();
  s.send(key.bytes);
  settle(s, program, "after key " + std::to_string(i + 1));
  // Keeps untallied, which lies past the end of result.keys, from being used as an index.
  if (key.key_class != untallied) {
    Tally& tally = result.keys[static_cast<size_t>(key.key_class)];
    tally.program_ns += static_cast<double>(s.program_cpu_ns() - program_before);
    tally.prefix_ns += static_cast<double>(s.prefix_cpu_ns() - prefix_before);
    ++tally.count;
  }
  if (!program.is_examp) return;
  // keys_sent counts from 1 and i from 0, so a check with keys_sent 3 is made after the key at
  // index 2. It comes after the CPU readings, so reading the screen costs the figures nothing.
  for (const Check& c : script.checks) {
    if (c.keys_sent == i + 1 && !field_shows(s.terminal, c.text, c.column)) {
      problem(program, round,
              "after key " + std::to_string(i + 1) + " the field is not \"" + c.text + "\":\n" +
                  s.terminal.screen_text());
    }
  }
}

// The measuring is over by now, so a program that hangs or fails is noted as a problem and the
// round's figures are kept.
void end_session(WineSession& s, const Program& program, int round) {
  s.send(program.is_examp ? "\r\r\r" : "\r");
  const auto status = s.wait_exit();
  if (!status) {
    problem(program, round, "did not end");
  } else if (*status != 0) {
    problem(program, round, "ended with status " + std::to_string(*status));
  }
}

// Both sessions stay open for the whole round and share the prefix, so they meet the same load.
// results, sessions and programs use one index: 0 for examp, 1 for the echo program.
std::array<SessionResult, 2> run_round(WinePrefix& prefix, const std::array<Program, 2>& programs,
                                       int round, bool with_idle, const Script& script) {
  std::array<SessionResult, 2> results;
  // Alternate who starts first, so drift in the machine's speed favours neither.
  const size_t first = static_cast<size_t>(round) % 2;
  std::array<std::unique_ptr<WineSession>, 2> sessions;
  sessions[first] = start(prefix, programs[first], results[first]);
  sessions[1 - first] = start(prefix, programs[1 - first], results[1 - first]);
  // Taken while both sessions wait and before any key. The figure belongs to the prefix as a
  // whole, so it is stored once, with examp's results.
  if (with_idle) measure_idle(*sessions[0], results[0]);
  for (size_t i = 0; i < script.keys.size(); ++i) {
    for (size_t turn = 0; turn < 2; ++turn) {
      // Swaps who goes first with each key and again with each round. In round 0, key 0 goes to
      // program 0 and then 1, key 1 to program 1 and then 0; round 1 begins with program 1.
      const size_t who = (turn + i + static_cast<size_t>(round)) % 2;
      type_key(*sessions[who], programs[who], round, script, i, results[who]);
    }
  }
  // Read before end_session sends its closing keys, so that a bell they ring is not blamed on the
  // script.
  if (sessions[0]->terminal.bells() != 0) {
    problem(programs[0], round,
            std::to_string(sessions[0]->terminal.bells()) + " bells in the script");
  }
  for (size_t who = 0; who < 2; ++who) end_session(*sessions[who], programs[who], round);
  return results;
}

// ---- the table ----

using Figure = std::function<double(const SessionResult&)>;

struct Row {
  std::string label;
  Figure figure;
  int decimals;
};

std::vector<Row> table_rows() {
  std::vector<Row> rows;
  // Makes the function that reads one class's mean from a session: 3,000,000 ns over 10 keys gives
  // 300 µs. The inner lambda captures by value because it outlives this call, inside the Row. A
  // class without keys gives not_measured, not a division by zero.
  const auto per_key = [](size_t c, double Tally::*ns) {
    return [c, ns](const SessionResult& s) {
      const Tally& t = s.keys[c];
      return t.count > 0 ? t.*ns / t.count / 1000.0 : not_measured;
    };
  };
  for (size_t c = 0; c < class_count; ++c) {
    rows.push_back(
        {std::string("CPU µs/key, all Wine, ") + class_names[c], per_key(c, &Tally::prefix_ns), 1});
  }
  for (size_t c = 0; c < class_count; ++c) {
    rows.push_back(
        {std::string("CPU µs/key, program, ") + class_names[c], per_key(c, &Tally::program_ns), 1});
  }
  rows.push_back({"start-up to ready ms", [](const SessionResult& s) { return s.startup_ms; }, 2});
  rows.push_back({"start-up CPU ms, all Wine",
                  [](const SessionResult& s) { return s.startup_prefix_cpu_ms; }, 2});
  rows.push_back({"start-up CPU ms, program",
                  [](const SessionResult& s) { return s.startup_program_cpu_ms; }, 2});
  return rows;
}

// Each cell is the median over rounds of a session's figure. The last column divides the two
// medians; it is not the median of each round's ratio.
void print_table(const std::vector<SessionResult>& examp, const std::vector<SessionResult>& floor) {
  constexpr size_t label_width = 42;
  constexpr size_t column_width = 13;
  std::printf("%s%s%s%s\n", pad("figure (median over rounds)", label_width, true).c_str(),
              pad("examp.exe", column_width, false).c_str(),
              pad("echo floor", column_width, false).c_str(),
              pad("examp/floor", column_width, false).c_str());
  std::printf("%s\n", std::string(label_width + 3 * column_width, '-').c_str());
  for (const Row& row : table_rows()) {
    std::vector<double> e, f;
    for (const auto& s : examp) e.push_back(row.figure(s));
    for (const auto& s : floor) f.push_back(row.figure(s));
    const double em = median(e);
    const double fm = median(f);
    // A floor of zero fails the comparison, and so does one not measured, so the ratio prints as
    // "-".
    std::printf("%s%s%s%s\n", pad(row.label, label_width, true).c_str(),
                pad(format(em, row.decimals), column_width, false).c_str(),
                pad(format(fm, row.decimals), column_width, false).c_str(),
                pad(format(fm > 0 ? em / fm : not_measured, 2), column_width, false).c_str());
  }
}

void usage() {
  std::fprintf(stderr,
               "usage: wine_bench [--rounds N] [--idle-rounds N]\n"
               "  --rounds N       fresh sessions of each program (default 7)\n"
               "  --idle-rounds N  rounds that also take the 3 s idle figure (default 2)\n");
}

// Moves i on to the number, so that the caller's loop goes on with the next option; from there
// argv[i - 1] is the option's name.
int count_argument(int argc, char** argv, int& i) {
  if (i + 1 >= argc) throw std::invalid_argument(std::string(argv[i]) + " needs a number");
  const int value = std::atoi(argv[++i]);
  if (value < 0) throw std::invalid_argument(std::string(argv[i - 1]) + " must not be negative");
  return value;
}

std::string windows_program(const std::string& name) {
  return std::string(WINDOWS_BIN_DIR) + "/" + name + ".exe";
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7;
  int idle_rounds = 2;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string_view arg = argv[i];
      if (arg == "--rounds") {
        // At least one round, so that the table has something to show; --idle-rounds may be 0.
        rounds = std::max(1, count_argument(argc, argv, i));
      } else if (arg == "--idle-rounds") {
        idle_rounds = count_argument(argc, argv, i);
      } else {
        usage();
        // Asking for help is a success; an unknown option shows the same text but returns 2.
        return arg == "--help" || arg == "-h" ? 0 : 2;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wine_bench: %s\n", e.what());
    usage();
    return 2;
  }

  // The order matters: run_round checks the bells of index 0 and stores the idle figure there, and
  // the results are split by these indexes below.
  const std::array<Program, 2> programs = {
      Program{"examp.exe", windows_program("examp"), true},
      Program{"echo_floor.exe", windows_program("echo_floor"), false}};
  const Script script = key_script(10);
  std::vector<SessionResult> examp_results, floor_results;
  // The progress line rewrites itself with a carriage return, which would only clutter a log, so
  // it is left out when stderr is not a terminal.
  const bool progress = isatty(2) != 0;
  try {
    // Declared before the keeper so that it is destroyed after it: the keeper runs inside this
    // prefix.
    WinePrefix prefix(WINE_TEMPLATE_DIR);
    // Keeps wineserver and Wine's services running between the sessions.
    WineSession keeper(prefix, {windows_program("echo_floor")});
    // Without this wait, Wine's own start could still be running and be charged to the first
    // round.
    if (!keeper.wait_idle()) throw std::runtime_error("the keeper never waited for a key");
    for (int round = 0; round < rounds; ++round) {
      const bool with_idle = round < idle_rounds;
      if (progress) std::fprintf(stderr, "\rround %d/%d", round + 1, rounds);
      const auto results = run_round(prefix, programs, round, with_idle, script);
      examp_results.push_back(results[0]);
      floor_results.push_back(results[1]);
    }
    if (progress) std::fprintf(stderr, "\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "\nwine_bench: %s\n", e.what());
    return 1;
  }

  // Counted from the script itself, so the line printed below stays right if the script changes.
  std::array<int, class_count> per_session{};
  for (const Key& k : script.keys) {
    if (k.key_class != untallied) ++per_session[static_cast<size_t>(k.key_class)];
  }
  std::printf("wine_bench: %d rounds (fresh sessions of each) under Wine, 80x25; idle from %d\n",
              rounds, std::min(idle_rounds, rounds));
  std::printf("keys per class per session:");
  for (size_t c = 0; c < class_count; ++c)
    std::printf(" %s %d%s", class_names[c], per_session[c], c + 1 < class_count ? "," : "\n");
  std::printf(
      "all Wine = every process of the prefix (program, conhost, wineserver, services);\n"
      "program = the program's own process; examp/floor = the ratio of the two medians\n\n");
  print_table(examp_results, floor_results);
  // Rounds without the idle figure hold not_measured, which median leaves out; with --idle-rounds
  // 0 the line shows "-".
  std::vector<double> idle;
  for (const auto& s : examp_results) idle.push_back(s.idle_prefix_cpu_percent);
  std::printf("\nidle, both programs waiting for a key (3 s): all Wine %s %% of a CPU\n",
              format(median(idle), 4).c_str());
  // The table has been printed by now; the status of 1 tells a calling script that a check failed.
  if (!problems.empty()) {
    std::printf("\n%zu check%s failed; the figures above are not to be trusted:\n", problems.size(),
                problems.size() == 1 ? "" : "s");
    for (const auto& p : problems) std::printf("  %s\n", p.c_str());
    return 1;
  }
  std::printf("\nchecks: every field state examp.exe showed was as expected, and no bell\n");
  return 0;
}
