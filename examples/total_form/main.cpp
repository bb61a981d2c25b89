/*
 * Runs the order form on a terminal with click reports on and prints the submitted order, with
 * status 2 for no terminal and 1 for no order.
 */
#include <fieldentry/terminal_console.h>

#include <cstdio>
#include <string>

#include "total_form.h"

int main() {
  std::string error;
  auto terminal = fieldentry::open_terminal(9, 40, error);
  if (!terminal) {
    std::fprintf(stderr, "total_form: %s\n", error.c_str());
    return 2;
  }
  terminal->report_clicks(true);
  const std::optional<Order> order = run_order_form(*terminal);
  // Closed before printing.
  terminal.reset();
  if (!order) return 1;
  std::printf("%s: %s x %s = %s\n", order->name.c_str(), order->quantity.c_str(),
              order->unit_price.c_str(), order->total.c_str());
  return 0;
}
