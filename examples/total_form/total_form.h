// A two-field form: how many items are in each of two boxes, and the total.
#pragma once

#include <fieldentry/console.h>

#include <string>

// Runs the form on `console` and returns the total as shown, or "" when the
// user left with Esc.
std::string run_total_form(fieldentry::Console& console);
