// What the benchmarks of whole programs on a pseudo-terminal share: starting
// a program until it is ready for a key, waiting for it to settle, and the
// table of medians they print.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/proc_figures.h"
#include "bench/table.h"
#include "e2e/pty_terminal.h"

namespace bench {

inline void settle(e2e::PtyTerminal& t, const std::string& who) {
  if (!t.wait_idle(std::chrono::seconds(20))) {
    throw std::runtime_error(who + " did not settle:\n" + t.screen_text());
  }
}

// Started, and ready for a key once it has drawn and sits waiting.
inline std::chrono::steady_clock::time_point start(e2e::PtyTerminal& t,
                                                   const std::vector<std::string>& argv,
                                                   const std::string& terminal_type,
                                                   const std::string& who,
                                                   const std::function<bool()>& ready) {
  const auto started = std::chrono::steady_clock::now();
  t.start(argv, terminal_type, {"LANG=C.UTF-8", "LC_ALL="});
  if (!t.wait_until(ready)) throw std::runtime_error(who + " never got ready:\n" + t.screen_text());
  settle(t, who);
  return started;
}

// One row of the table: the label, then the median of one figure for each
// program's results.
template <typename Result>
void print_row(const char* label, double Result::*figure, int decimals,
               const std::vector<std::vector<Result>>& columns_of_results, int label_width,
               int column_width) {
  std::printf("%-*s", label_width, label);
  for (const auto& results : columns_of_results) {
    std::vector<double> values;
    for (const Result& r : results) values.push_back(r.*figure);
    std::printf("%*s", column_width, format(median(values), decimals).c_str());
  }
  std::printf("\n");
}

}  // namespace bench
