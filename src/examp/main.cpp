// examp: the field-entry demonstration on the terminal it is started in.
#include <fieldentry/terminal_console.h>

#include <cstdio>
#include <string>

#include "examp/demo.h"
#include "tools/hang_up.h"

int main() {
  const bool hang_up_ignored = fieldentry::tools::hang_up_ignored_at_start();
  std::string error;
  auto console = fieldentry::open_terminal(fieldentry::examp::needed_rows,
                                           fieldentry::examp::needed_columns, error);
  if (!console) {
    std::fprintf(stderr, "examp: %s\n", error.c_str());
    return 1;
  }
  fieldentry::examp::run_demo(*console);
  // Asked before reset(), which leaves the pointer null. The console is let go before
  // end_after_hang_up() gives the exit code.
  const bool hung_up = console->hung_up();
  console.reset();
  return hung_up ? fieldentry::tools::end_after_hang_up(hang_up_ignored) : 0;
}
