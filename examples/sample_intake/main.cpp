/*
 * Runs the sample-intake form on a terminal and prints the submitted sample, ending with status 2
 * if no terminal opens and 1 if the form gives none.
 */
#include <fieldentry/terminal_console.h>

#include <cstdio>
#include <string>

#include "sample_intake.h"

int main() {
  std::string error;
  auto terminal = fieldentry::open_terminal(9, 40, error);
  if (!terminal) {
    std::fprintf(stderr, "sample_intake: %s\n", error.c_str());
    return 2;
  }
  const std::optional<Sample> sample = run_intake_form(*terminal);
  // The console is closed before the result is printed.
  terminal.reset();
  if (!sample) return 1;
  std::printf("%s taken on %s: %s, %s ml, by %s\n", sample->code.c_str(), sample->taken_on.c_str(),
              sample->kind.c_str(), sample->volume_ml.c_str(), sample->taken_by.c_str());
  return 0;
}
