// The form fieldentry-form draws: the title on its first row, then one row
// per field with the labels in one column from column 1 and the fields one
// cell after the longest label, then a row for the checks' messages.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/form.h>

#include "tools/form/form_options.h"

namespace fieldentry::form_tool {

struct FormLayout {
  int rows = 0;     // the title's, the fields' and the message's
  int columns = 0;  // the labels' column and the widest field; a title is cut to the screen
  int field_column = 0;
  bool has_title = false;
};

// Throws FieldTextInvalid for a title the console could not show (`utf8`:
// whether its text is UTF-8).
FormLayout lay_out(const ToolOptions& options, bool utf8);

// The Form's options for the form with its first row at `top`, in the
// options' colours (the title in the label's).
FormOptions form_options_at(const ToolOptions& options, const FormLayout& layout, int top);

// The rows below the form that a choice field's list would open on: the
// terminal makes room for them first, so that the list never covers the
// shell's lines above.
int rows_below_for_lists(const ToolOptions& options, const FormLayout& layout);

// Throws what drawing the form would (FieldTextInvalid for a label or an
// initial value the console could not take), without a terminal; and
// FieldTextInvalid for an initial value its field's check refuses.
void check_form(const ToolOptions& options, const FormLayout& layout, bool utf8);

// The row the form starts on: the cursor's, or the next one when the cursor
// stands after text.
int first_free_row(const Console& console);

// Draws the form from first_free_row down and runs it, clicks included
// where the console reports them. Throws FieldOffScreen, before drawing
// anything, when the rows from there down are too few.
FormResult run_form(Console& console, const ToolOptions& options, const FormLayout& layout);

}  // namespace fieldentry::form_tool
