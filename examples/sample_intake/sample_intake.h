// A lab's sample-intake form: the sample's code on a picture, the day it
// was taken, its kind from a list, its volume within bounds, and who took
// it, which must be given.
#pragma once

#include <fieldentry/console.h>

#include <optional>
#include <string>

struct Sample {
  std::string code;       // "AB-1234"
  std::string taken_on;   // "2026-12-24"
  std::string kind;       // one of the list, in its spelling
  std::string volume_ml;  // "12.5"
  std::string taken_by;
};

// Runs the form on `console`: the sample when the user submitted it,
// nothing when the user left with Esc.
std::optional<Sample> run_intake_form(fieldentry::Console& console);
