#include "tools/form/form_layout.h"

#include <fieldentry/field_input.h>
#include <fieldentry/memory_console.h>
#include <fieldentry/text.h>

#include <algorithm>
#include <string>
#include <variant>

#include "console/characters.h"
#include "tools/field_kinds.h"
#include "tools/form/check_command.h"

namespace fieldentry::form_tool {
namespace {

bool is_showable(const std::string& text, bool utf8) {
  if (utf8) return is_showable_text(text);
  return is_printable_ascii(text);
}

// With UTF-8 this counts cells, which can be fewer than the bytes: "é" is two bytes and one cell.
// Otherwise a byte is a cell, as in ASCII.
int width_of(const std::string& text, bool utf8) {
  return utf8 ? text_width(text) : static_cast<int>(text.size());
}

FormField form_field(const ToolField& tool, int row, int column) {
  FormField field;
  field.label = tool.label;
  field.label_column = 1;
  field.field = tool.field;
  field.autoskip = tool.autoskip;
  // Row and column must follow the copy of tool.field above, which would overwrite them.
  field.field.row = row;
  field.field.column = column;
  return field;
}

void draw_title(Console& console, const ToolOptions& options, int top) {
  tools::use_label_colors(console, options.colors);
  console.move_cursor(top, 1);
  console.write_text(options.title);
}

// check_form and run_form both draw through here, so the trial takes the same steps as the real
// form.
Form open_form(Console& console, const ToolOptions& options, const FormLayout& layout, int top) {
  FormOptions form = form_options_at(options, layout, top);
  if (layout.has_title) draw_title(console, options, top);
  return Form(console, std::move(form));
}

}  // namespace

FormLayout lay_out(const ToolOptions& options, bool utf8) {
  if (!is_showable(options.title, utf8)) {
    throw FieldTextInvalid("the title \"" + options.title +
                           "\" has characters that cannot be shown");
  }
  FormLayout layout;
  layout.has_title = !options.title.empty();
  int longest_label = 0;
  int widest_field = 0;
  for (const ToolField& field : options.fields) {
    longest_label = std::max(longest_label, width_of(field.label, utf8));
    widest_field = std::max(widest_field, field.width);
  }
  // Labels start in column 1, so a longest label of 5 cells fills columns 1 to 5, column 6 stays
  // blank and the fields start in 7. With a widest field of 20 the form is 5 + 1 + 20 = 26
  // columns.
  layout.field_column = longest_label + 2;
  layout.columns = longest_label + 1 + widest_field;
  layout.rows = (layout.has_title ? 1 : 0) + static_cast<int>(options.fields.size()) + 1;
  return layout;
}

FormOptions form_options_at(const ToolOptions& options, const FormLayout& layout, int top) {
  FormOptions form;
  int row = top + (layout.has_title ? 1 : 0);
  for (const ToolField& field : options.fields) {
    form.fields.push_back(form_field(field, row++, layout.field_column));
  }
  form.message_row = row;
  form.check = command_check(options);
  form.colors = options.colors;
  form.select_on_enter = options.select_on_enter;
  return form;
}

void check_form(const ToolOptions& options, const FormLayout& layout, bool utf8) {
  MemoryConsole trial(layout.rows, layout.columns);
  trial.set_text_is_utf8(utf8);
  // The Form is dropped at once: only what its construction throws matters here, and run is not
  // called.
  open_form(trial, options, layout, 1);
  for (const ToolField& field : options.fields) {
    try {
      tools::check_initial_text(field.field, utf8);
    } catch (const FieldTextInvalid& e) {
      // Thrown again with the label in front, so that the user can tell which field is meant.
      throw FieldTextInvalid("the field \"" + field.label + "\": " + e.what());
    }
  }
}

// At row 10 this gives 10 from column 1 and 11 from column 8. After text on the last row it gives
// a row past the screen, which run_form counts as no rows left.
int first_free_row(const Console& console) {
  return console.cursor_column() > 1 ? console.cursor_row() + 1 : console.cursor_row();
}

FormResult run_form(Console& console, const ToolOptions& options, const FormLayout& layout) {
  const int top = first_free_row(console);
  const int rows_left = console.rows() - top + 1;
  if (rows_left < layout.rows) {
    throw FieldOffScreen("the form needs " + std::to_string(layout.rows) +
                         " rows from the cursor's line down, and the terminal has " +
                         std::to_string(std::max(rows_left, 0)));
  }
  Form form = open_form(console, options, layout, top);
  console.report_clicks(true);
  FormResult result = form.run();
  console.report_clicks(false);
  return result;
}

int rows_below_for_lists(const ToolOptions& options, const FormLayout& layout) {
  int extra = 0;
  for (const FormField& field : form_options_at(options, layout, 1).fields) {
    const Choices* kind = std::get_if<Choices>(&field.field.kind);
    if (kind == nullptr) continue;
    const auto choices = static_cast<int>(kind->list.size());
    const int list_rows = std::min(choice_list_rows, choices);
    extra = std::max(extra, list_rows - (layout.rows - field.field.row));
  }
  return extra;
}

}  // namespace fieldentry::form_tool
