// The prompt itself, on any console: the label at the cursor, the field
// after it, and the edit.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/field_input.h>

#include "tools/ask/ask_options.h"

namespace fieldentry::ask {

// Draws the label where the console's cursor stands and runs the field right
// after it, in the options' colours. The field's check (a number complete, a date real, ...) and
// required must pass for it to be entered; the reason they refuse is shown
// after the field, where there is room. A field that scrolls takes no more
// than the cells left on the line (its limit stays what was asked), and a
// label that would leave it none is cut, keeping one. Throws FieldOffScreen
// when a field of fixed width (a picture, yes/no, a choice) and its label
// do not fit the line, and FieldTextInvalid for options the field cannot
// take, before drawing anything.
FieldResult run_prompt(Console& console, const AskOptions& options);

}  // namespace fieldentry::ask
