#include <cstdio>
#include <string>

#include "console/terminal_console.h"
#include "total_form.h"

int main() {
  std::string error;
  auto terminal = console::TerminalConsole::open(6, 40, error);
  if (!terminal) {
    std::fprintf(stderr, "total_form: %s\n", error.c_str());
    return 1;
  }
  run_total_form(*terminal);
  return 0;
}
