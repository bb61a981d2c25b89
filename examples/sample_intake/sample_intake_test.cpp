// The sample-intake form on the in-memory console, driven by scripted keys.
#include "sample_intake.h"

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

std::string message(const fieldentry::MemoryConsole& c) { return c.screen().row_text(8); }

// Runs the form until the keys are used up, to look at it while it is open.
void run_until_keys_run_out(fieldentry::MemoryConsole& c) {
  try {
    run_intake_form(c);
    expect(false, "the form waits for more keys");
  } catch (const fieldentry::KeyScriptExhausted&) {
  }
}

}  // namespace

int main() {
  {
    // The code and the date move on by themselves once filled; "t" and
    // "i" narrow the kind to tissue; Enter goes on from each field.
    fieldentry::MemoryConsole c;
    c.type(
        "ab1234"
        "20261224"
        "ti\r"
        "12.5\r"
        "Ada Lovelace\r");
    const std::optional<Sample> sample = run_intake_form(c);
    expect(sample.has_value(), "submitted");
    expect(sample && sample->code == "AB-1234", "the code, in capitals");
    expect(sample && sample->taken_on == "2026-12-24", "the date");
    expect(sample && sample->kind == "tissue", "the kind in the list's spelling");
    expect(sample && sample->volume_ml == "12.5", "the volume");
    expect(sample && sample->taken_by == "Ada Lovelace", "who took it");
  }
  {
    // A day February 2026 does not have, then a volume past the bound.
    fieldentry::MemoryConsole c;
    c.type(
        "ab1234"
        "20260229");
    run_until_keys_run_out(c);
    expect(message(c).find("February 2026 has 28 days") != std::string::npos,
           "the date is refused, saying why");
  }
  {
    fieldentry::MemoryConsole c;
    c.type(
        "ab1234"
        "20261224"
        "b\r"
        "60\r");
    run_until_keys_run_out(c);
    expect(message(c).find("from 0.5 to 50.0") != std::string::npos, "the volume's bounds");
  }
  {
    // Submitting with nobody named goes to that field.
    fieldentry::MemoryConsole c;
    c.type(
        "ab1234"
        "20261224"
        "u\r"
        "1\r"
        "\r");
    run_until_keys_run_out(c);
    expect(message(c).find("required") != std::string::npos, "who took it is required");
  }
  {
    fieldentry::MemoryConsole c;
    c.type("ab12\x1b");
    expect(!run_intake_form(c).has_value(), "Esc leaves without a sample");
  }
  return failures == 0 ? 0 : 1;
}
