// An order form: a name, a quantity and a unit price, and the total kept up
// to date as the user types.
#pragma once

#include <fieldentry/console.h>

#include <optional>
#include <string>

struct Order {
  std::string name;
  std::string quantity;
  std::string unit_price;
  std::string total;  // as shown: "1,234.50"
};

// Runs the form on `console`: the order when the user submitted it, nothing
// when the user left with Esc.
std::optional<Order> run_order_form(fieldentry::Console& console);
