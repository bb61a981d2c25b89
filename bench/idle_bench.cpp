// idle_bench: the clock example (examples/clock_field: a field beside a
// clock ticking every second, in a poll() loop of its own on the console's
// descriptor and deadline) on a pseudo-terminal. Idle for a while, how often
// it wakes up: its voluntary context switches (each time it blocked, which
// a loop that sleeps in poll() does once per wake-up) per second, beside
// examp waiting in wait_for_key; then how long a lone Esc written on the
// pty's master takes to end it, with the default escape delay and with
// ESCDELAY=100. Prints one table; no figure is judged.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/proc_figures.h"
#include "bench/table.h"
#include "e2e/pty_terminal.h"

namespace {

using e2e::PtyTerminal;
using steady = std::chrono::steady_clock;
using namespace bench;

const std::string terminal_type = "xterm-256color";
// Where the clock example's field stands.
constexpr int field_row = 4;
constexpr int field_column = 9;

struct Idle {
  double wakeups_per_second = not_measured;
  double cpu_ms_per_second = not_measured;
  int clock_changes = 0;
};

void start_ready(PtyTerminal& t, const std::vector<std::string>& argv,
                 const std::vector<std::string>& env, int row, int column) {
  t.start(argv, terminal_type, env);
  if (!t.wait_for_cursor(row, column, std::chrono::seconds(20))) {
    throw std::runtime_error(argv[0] + " never got ready:\n" + t.screen_text());
  }
}

// The program sitting with nothing typed for `seconds`, its output read
// meanwhile as a terminal would.
Idle measure_idle(const std::vector<std::string>& argv, int row, int column, int seconds) {
  PtyTerminal t(25, 80);
  start_ready(t, argv, {"LANG=C.UTF-8", "LC_ALL="}, row, column);
  Idle idle;
  std::string clock = t.text(2, field_column, 8);
  const auto from = steady::now();
  const long long switches = voluntary_switches(t.pid());
  const long long cpu = cpu_ns(t.pid());
  const auto until = from + std::chrono::seconds(seconds);
  while (steady::now() < until) {
    t.wait_until([&] { return t.text(2, field_column, 8) != clock; },
                 std::chrono::duration_cast<std::chrono::milliseconds>(until - steady::now()));
    if (t.text(2, field_column, 8) != clock) {
      clock = t.text(2, field_column, 8);
      ++idle.clock_changes;
    }
  }
  const double elapsed_s = ms_between(from, steady::now()) / 1000.0;
  idle.wakeups_per_second = static_cast<double>(voluntary_switches(t.pid()) - switches) / elapsed_s;
  idle.cpu_ms_per_second = static_cast<double>(cpu_ns(t.pid()) - cpu) / 1e6 / elapsed_s;
  return idle;
}

// From the lone Esc written on the master to the example's exit, reaped.
double esc_to_exit_ms(const std::vector<std::string>& env) {
  PtyTerminal t(25, 80);
  start_ready(t, {CLOCK_FIELD_PATH}, env, field_row, field_column);
  const auto sent = steady::now();
  t.send("\x1b");
  const std::optional<int> status = t.wait_exit(std::chrono::seconds(10));
  const auto ended = steady::now();
  if (status != 1) throw std::runtime_error("the Esc did not end the clock example");
  return ms_between(sent, ended);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 10;
  int rounds = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr,
                   "usage: idle_bench [--seconds N] [--rounds N]  (default 10 s idle, "
                   "10 rounds of Esc)\n");
      return 2;
    }
  }
  try {
    const Idle clock = measure_idle({CLOCK_FIELD_PATH}, field_row, field_column, seconds);
    const Idle examp = measure_idle({EXAMP_PATH}, 2, 5, seconds);
    std::vector<double> default_delay;
    std::vector<double> delay_100;
    for (int round = 0; round < rounds; ++round) {
      default_delay.push_back(esc_to_exit_ms({"LANG=C.UTF-8", "LC_ALL="}));
      delay_100.push_back(esc_to_exit_ms({"LANG=C.UTF-8", "LC_ALL=", "ESCDELAY=100"}));
    }
    std::printf("idle_bench: %s 80x25; %d s idle, %d rounds of a lone Esc\n\n",
                terminal_type.c_str(), seconds, rounds);
    std::printf("%-48s%14s%14s\n", "figure", "clock_field", "examp");
    std::printf("%s\n", std::string(48 + 28, '-').c_str());
    std::printf("%-48s%14s%14s\n", "idle: wake-ups per second (voluntary switches)",
                format(clock.wakeups_per_second, 2).c_str(),
                format(examp.wakeups_per_second, 2).c_str());
    std::printf("%-48s%14s%14s\n", "idle: CPU ms per second",
                format(clock.cpu_ms_per_second, 3).c_str(),
                format(examp.cpu_ms_per_second, 3).c_str());
    std::printf("%-48s%14d%14s\n", "idle: clock changes seen", clock.clock_changes, "-");
    const auto max_of = [](const std::vector<double>& v) {
      return *std::max_element(v.begin(), v.end());
    };
    std::printf("%-48s%14s%14s\n", "Esc to exit, ms, escape delay 25 (median)",
                format(median(default_delay), 1).c_str(), "-");
    std::printf("%-48s%14s%14s\n", "Esc to exit, ms, escape delay 25 (worst)",
                format(max_of(default_delay), 1).c_str(), "-");
    std::printf("%-48s%14s%14s\n", "Esc to exit, ms, ESCDELAY=100 (median)",
                format(median(delay_100), 1).c_str(), "-");
    std::printf("%-48s%14s%14s\n", "Esc to exit, ms, ESCDELAY=100 (worst)",
                format(max_of(delay_100), 1).c_str(), "-");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "idle_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
