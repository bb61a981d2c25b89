// examp: the field-entry demonstration on the terminal it is started in.
#include <cstdio>
#include <string>

#include "console/terminal_console.h"
#include "examp/demo.h"

int main() {
  std::string error;
  auto console = console::TerminalConsole::open(examp::needed_rows, examp::needed_columns, error);
  if (!console) {
    std::fprintf(stderr, "examp: %s\n", error.c_str());
    return 1;
  }
  examp::run_demo(*console);
  return 0;
}
