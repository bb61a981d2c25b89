// ask_bench: fieldentry-ask on a pseudo-terminal, side by side in one run
// with whiptail --inputbox (a peer) and a raw echo (the floor):
//   - start-up: from the start of the program until it has drawn its field
//     and waits for a key;
//   - a 1 MiB bracketed paste into a field that takes 10,000 characters:
//     from the first byte sent until the program has read all of it, and
//     until the screen last changed (the field full, the beep), with the
//     program's CPU time and its peak memory; the floor echoes the same MiB.
//     The same paste into a field with a picture as wide as it (its
//     positions filled, the rest refused) and into one with a pattern,
//     checked over the 10,000 characters on Enter.
//   - start-up and a lone Esc's way to the exit on a terminal that speaks
//     the kitty keyboard protocol, beside one that does not.
// Prints tables of medians; no figure is judged.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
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
constexpr int paste_bytes = 1 << 20;
constexpr int paste_limit = 10000;
constexpr int field_width = 60;

double cpu_ms(pid_t pid) { return static_cast<double>(cpu_ns(pid)) / 1e6; }

// Words and line breaks, as a pasted document brings them.
std::string paste_text() {
  static const char* const words[] = {"field", "entry", "paste", "Jos\xC3\xA9", "M\xC3\xBCller",
                                      "text",  "line",  "safe",  "terminal"};
  std::string text;
  int line = 0;
  for (int i = 0; static_cast<int>(text.size()) < paste_bytes; ++i) {
    text += words[i % 9];
    text += ++line % 8 == 0 ? "\r\n" : " ";
  }
  text.resize(paste_bytes);
  return text;
}

struct Result {
  double startup_ms = not_measured;
  double startup_cpu_ms = not_measured;
  double paste_ms = not_measured;
  double paste_read_ms = not_measured;
  double paste_cpu_ms = not_measured;
  double peak_rss_mib = not_measured;
  double bells = not_measured;
  double enter_ms = not_measured;  // Enter to the end, where a check runs
};

// The field's kind beside the plain one: a picture as wide as the field,
// whose positions the paste fills, or a pattern, checked on Enter.
enum class AskKind { plain, picture, pattern };

std::vector<std::string> ask_arguments(AskKind kind) {
  std::vector<std::string> arguments = {ASK_PATH, "--label", "Name: ", "--width",
                                        std::to_string(field_width)};
  if (kind == AskKind::picture) {
    arguments.insert(arguments.end(), {"--picture", std::string(field_width, 'X')});
  } else {
    arguments.insert(arguments.end(), {"--max-length", std::to_string(paste_limit)});
  }
  if (kind == AskKind::pattern) arguments.insert(arguments.end(), {"--pattern", "[^!]*"});
  return arguments;
}

Result run_ask(const std::string& paste, AskKind kind) {
  Result result;
  PtyTerminal t(rows, columns);
  const auto ready = [&] {
    const e2e::Cursor c = t.cursor();
    return c.visible && c.row == 1 && c.column == 7 && t.text(1, 1, 6) == "Name: ";
  };
  const auto started = start(t, ask_arguments(kind), terminal_type, "fieldentry-ask", ready);
  result.startup_ms = ms_between(started, t.last_output_time());
  result.startup_cpu_ms = cpu_ms(t.pid());

  const double cpu_before = cpu_ms(t.pid());
  const auto sent = steady::now();
  t.send("\x1b[200~" + paste + "\x1b[201~");
  const auto all_sent = steady::now();
  settle(t, "fieldentry-ask after the paste");
  result.paste_ms = ms_between(sent, t.last_output_time());
  result.paste_read_ms = ms_between(sent, all_sent);
  result.paste_cpu_ms = cpu_ms(t.pid()) - cpu_before;
  result.peak_rss_mib = peak_rss_mib(t.pid());
  result.bells = t.bells();
  if (t.cursor().column != 7 + field_width - 1 && t.cursor().column != 7 + field_width) {
    throw std::runtime_error("the paste did not end at the field's end:\n" + t.screen_text());
  }
  if (kind == AskKind::pattern) {
    const auto entered = steady::now();
    t.send("\r");
    t.wait_exit();
    result.enter_ms = ms_between(entered, steady::now());
  } else {
    t.send("\x1b");
    t.wait_exit();
  }
  return result;
}

Result run_whiptail() {
  Result result;
  PtyTerminal t(rows, columns);
  const auto ready = [&] { return t.screen_text().find("Name:") != std::string::npos; };
  const auto started = start(t, {"whiptail", "--inputbox", "Name:", "8", "70", ""}, terminal_type,
                             "whiptail", ready);
  result.startup_ms = ms_between(started, t.last_output_time());
  result.startup_cpu_ms = cpu_ms(t.pid());
  result.peak_rss_mib = peak_rss_mib(t.pid());
  return result;
}

Result run_echo(const std::string& paste) {
  Result result;
  PtyTerminal t(rows, columns);
  t.start({RAW_ECHO_PATH}, terminal_type);
  settle(t, "raw_echo");
  const std::string bytes = "\x1b[200~" + paste + "\x1b[201~";
  const std::size_t before = t.output().size();
  const double cpu_before = cpu_ms(t.pid());
  const auto sent = steady::now();
  t.send(bytes);
  const auto all_sent = steady::now();
  if (!t.wait_until([&] { return t.output().size() >= before + bytes.size(); },
                    std::chrono::seconds(20))) {
    throw std::runtime_error("raw_echo did not echo the paste");
  }
  result.paste_ms = ms_between(sent, t.last_output_time());
  result.paste_read_ms = ms_between(sent, all_sent);
  result.paste_cpu_ms = cpu_ms(t.pid()) - cpu_before;
  result.peak_rss_mib = peak_rss_mib(t.pid());
  t.send("\x04");
  t.wait_exit();
  return result;
}

// Start-up, and a lone Esc's way to the exit, on a terminal that speaks the
// kitty keyboard protocol (Esc comes as CSI 27 u and needs no delay) or one
// that answers only the cursor's and the attributes' questions, as libvterm
// does (a lone ESC waits out the escape delay, 25 ms).
struct EscResult {
  double startup_ms = not_measured;
  double esc_ms = not_measured;
};

EscResult run_esc(bool keyboard_protocol) {
  EscResult result;
  PtyTerminal t(rows, columns);
  if (keyboard_protocol) t.answer_keyboard_protocol();
  const auto ready = [&] {
    const e2e::Cursor c = t.cursor();
    return c.visible && c.row == 1 && c.column == 7 && t.text(1, 1, 6) == "Name: ";
  };
  const auto started =
      start(t, ask_arguments(AskKind::plain), terminal_type, "fieldentry-ask", ready);
  result.startup_ms = ms_between(started, t.last_output_time());
  const bool switched_on = t.output().find("\x1b[>1u") != std::string::npos;
  if (switched_on != keyboard_protocol) {
    throw std::runtime_error(std::string("the keyboard protocol was ") +
                             (switched_on ? "switched on unasked" : "never switched on"));
  }
  const auto sent = steady::now();
  t.send(keyboard_protocol ? "\x1b[27u" : "\x1b");
  if (t.wait_exit(std::chrono::seconds(10)) != 1) {
    throw std::runtime_error("the Esc did not end fieldentry-ask");
  }
  result.esc_ms = ms_between(sent, steady::now());
  if (keyboard_protocol && t.output().rfind("\x1b[<u") == std::string::npos) {
    throw std::runtime_error("the keyboard protocol was left on");
  }
  return result;
}

void print_row(const char* label, double Result::*figure, int decimals,
               const std::vector<std::vector<Result>>& columns_of_results) {
  bench::print_row(label, figure, decimals, columns_of_results, 34, 16);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 10;
  if (argc == 3 && std::string(argv[1]) == "--rounds") rounds = std::max(1, std::atoi(argv[2]));
  if (argc != 1 && argc != 3) {
    std::fprintf(stderr, "usage: ask_bench [--rounds N]  (default 10)\n");
    return 2;
  }
  const bool have_whiptail = std::system("command -v whiptail >/dev/null 2>&1") == 0;
  const std::string paste = paste_text();
  std::vector<Result> ask, picture, pattern, whiptail, echo;
  std::vector<EscResult> legacy, kitty;
  try {
    for (int round = 0; round < rounds; ++round) {
      // Whoever goes first alternates, so that drift favours neither.
      if (round % 2 == 0 && have_whiptail) whiptail.push_back(run_whiptail());
      ask.push_back(run_ask(paste, AskKind::plain));
      picture.push_back(run_ask(paste, AskKind::picture));
      pattern.push_back(run_ask(paste, AskKind::pattern));
      echo.push_back(run_echo(paste));
      if (round % 2 != 0 && have_whiptail) whiptail.push_back(run_whiptail());
      legacy.push_back(run_esc(false));
      kitty.push_back(run_esc(true));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ask_bench: %s\n", e.what());
    return 1;
  }
  std::printf(
      "ask_bench: %d rounds, %s %dx%d; paste: %d bytes into a %d-wide field taking %d "
      "characters\n\n",
      rounds, terminal_type.c_str(), columns, rows, paste_bytes, field_width, paste_limit);
  std::printf("%-34s%16s%16s%16s%16s%16s\n", "figure (median)", "fieldentry-ask", "--picture",
              "--pattern", "whiptail", "raw echo");
  std::printf("%s\n", std::string(34 + 80, '-').c_str());
  const std::vector<std::vector<Result>> all = {ask, picture, pattern, whiptail, echo};
  print_row("start-up to ready, ms", &Result::startup_ms, 2, all);
  print_row("start-up CPU ms", &Result::startup_cpu_ms, 2, all);
  print_row("1 MiB paste: ms until all was read", &Result::paste_read_ms, 2, all);
  print_row("1 MiB paste: ms to last screen change", &Result::paste_ms, 2, all);
  print_row("1 MiB paste: CPU ms", &Result::paste_cpu_ms, 2, all);
  print_row("1 MiB paste: beeps", &Result::bells, 0, all);
  print_row("peak RSS MiB", &Result::peak_rss_mib, 2, all);
  print_row("Enter, the pattern checked: ms", &Result::enter_ms, 2, all);
  if (!have_whiptail) std::printf("\n(whiptail is not installed: its column is empty)\n");
  std::printf("\n%-34s%16s%16s\n", "fieldentry-ask (median)", "no protocol", "kitty protocol");
  std::printf("%s\n", std::string(34 + 32, '-').c_str());
  bench::print_row("start-up to ready, ms", &EscResult::startup_ms, 2,
                   std::vector<std::vector<EscResult>>{legacy, kitty}, 34, 16);
  bench::print_row("lone Esc to exit, ms", &EscResult::esc_ms, 2,
                   std::vector<std::vector<EscResult>>{legacy, kitty}, 34, 16);
  return 0;
}
