#include <fieldentry/terminal_console.h>

#include <cstdio>
#include <string>

#include "total_form.h"

int main() {
  std::string error;
  auto terminal = fieldentry::open_terminal(6, 40, error);
  if (!terminal) {
    std::fprintf(stderr, "total_form: %s\n", error.c_str());
    return 1;
  }
  run_total_form(*terminal);
  return 0;
}
