// The form on the in-memory console, driven by scripted keys.
#include "total_form.h"

#include <fieldentry/memory_console.h>

#include <cstdio>
#include <string>

namespace {

int failures = 0;

void expect(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  {
    fieldentry::MemoryConsole c;
    c.type("1200\r-1x5\r");  // the x is refused with a beep
    const std::string total = run_total_form(c);
    expect(total == "    1,185", "1200 + -15 is shown as 1,185");
    expect(c.beeps() == 1, "one beep for the letter");
    expect(c.screen().row_text(5).substr(16, 9) == "    1,185", "the total stands on row 5");
  }
  {
    fieldentry::MemoryConsole c;
    c.type("7\x1b");
    expect(run_total_form(c).empty(), "Esc leaves the form without a total");
  }
  std::printf("%s\n", failures == 0 ? "total_form_test: passed" : "total_form_test: FAILED");
  return failures == 0 ? 0 : 1;
}
