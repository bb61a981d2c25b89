// The order form on the in-memory console, driven by scripted keys.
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

std::string total_cells(const fieldentry::MemoryConsole& c) {
  return c.screen().row_text(6).substr(15, 22);
}

// Runs the form until the keys are used up, to look at it while it is open.
void run_until_keys_run_out(fieldentry::MemoryConsole& c) {
  try {
    run_order_form(c);
    expect(false, "the form waits for more keys");
  } catch (const fieldentry::KeyScriptExhausted&) {
  }
}

}  // namespace

int main() {
  {
    // A quantity of 0 is refused on leaving it; the letter in the price too.
    fieldentry::MemoryConsole c;
    c.type("Ann\t0\t\b1200\t3.5x\r");
    const std::optional<Order> order = run_order_form(c);
    expect(order.has_value(), "Enter in the unit price submits");
    expect(order && order->name == "Ann", "the name");
    expect(order && order->quantity == "1200", "the quantity");
    expect(order && order->unit_price == "3.5", "the unit price");
    expect(order && order->total == "4,200.00", "the total");
    expect(c.beeps() == 2, "one beep for the quantity 0 and one for the letter");
    expect(total_cells(c) == "              4,200.00", "the total stands on row 6");
  }
  {
    fieldentry::MemoryConsole c;
    c.type("Bo\t2\t0.2");
    run_until_keys_run_out(c);
    expect(total_cells(c) == "                  0.40", "the total follows the keys");
  }
  {
    fieldentry::MemoryConsole c;
    c.type("Bo\t2\t0.25\x1b");
    expect(!run_order_form(c).has_value(), "Esc leaves the form without an order");
    expect(total_cells(c) == "                  0.00", "with the total as it started");
  }
  {
    fieldentry::MemoryConsole c;
    c.type("Cy\t-3\t");
    run_until_keys_run_out(c);
    expect(c.screen().row_text(8).substr(2, 32) == "The quantity must be above zero.",
           "the refusal's message on the form's message line");
    expect(c.cursor().row == 4, "the cursor stays in the quantity");
  }
  std::printf("%s\n", failures == 0 ? "total_form_test: passed" : "total_form_test: FAILED");
  return failures == 0 ? 0 : 1;
}
