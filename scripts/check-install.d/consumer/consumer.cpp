// Every public header, and a call into each library. Prints "consumer: ok"
// and exits 0 when each gives the answer it should.
#include <fieldentry/console.h>
#include <fieldentry/field_input.h>
#include <fieldentry/field_patterns.h>
#include <fieldentry/form.h>
#include <fieldentry/memory_console.h>
#include <fieldentry/numbers.h>
#include <fieldentry/numeric_rules.h>
#include <fieldentry/screen_model.h>
#include <fieldentry/terminal_console.h>

#include <cstdio>
#include <string>

#include "console/console.h"

// Ordinary application names beside the library's.
int input = 0;
int examp = 0;

int main() {
  fieldentry::MemoryConsole console;
  console.type("12.345\r");  // the third decimal is refused
  fieldentry::FieldOptions amount;
  amount.kind = fieldentry::Text{.numeric = 2};
  const fieldentry::FieldResult result = fieldentry::field_input(console, amount);
  const std::string shown =
      fieldentry::format_picture("#,###.##", fieldentry::text_value(result.text));

  // The pattern checks bring PCRE2 to the link.
  const fieldentry::TextCheck digits = fieldentry::pattern_check("[0-9]+");
  const bool matched = !digits("1234") && digits("12a") == "does not match [0-9]+";

  fieldentry::MemoryConsole form_console;
  form_console.type("x\t");
  fieldentry::FormOptions two;
  two.fields.resize(2);
  two.fields[1].field.row = 2;
  fieldentry::Form form(form_console, two);
  form.handle_key(*form_console.poll_key());
  form.handle_key(*form_console.poll_key());
  const bool moved = form.current() == 1 && form.value(0) == "x";

  // Standard input is not a terminal here, so the terminal console says why.
  std::string error;
  const bool refused = fieldentry::open_terminal(5, 20, error) == nullptr && !error.empty();

  input = application_console_lines();
  examp = input;
  const bool ok = examp == 3 && result.key_code == fieldentry::key::enter && console.beeps() == 1 &&
                  shown == "   12.34" && refused && moved && matched;
  std::printf("consumer: %s\n", ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
