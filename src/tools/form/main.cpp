// fieldentry-form: a form for shell scripts, as in
//   order=$(fieldentry-form --field 'Name:20' --field 'Quantity:5:whole') || exit
#include <fieldentry/terminal_console.h>
#include <fieldentry/text.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/arguments.h"
#include "tools/form/form_layout.h"
#include "tools/form/form_options.h"
#include "tools/form/form_output.h"
#include "tools/hang_up.h"

namespace {

using namespace fieldentry;
using namespace fieldentry::form_tool;

// One line, whatever the message quotes from the command line.
int fail(const std::string& message) {
  std::fprintf(stderr, "fieldentry-form: %s\n", fieldentry::shown_on_one_line(message).c_str());
  return status_failed;
}

std::string submitted_text(const ToolOptions& options, const FormResult& result) {
  if (!options.json) return value_lines(result.values);
  std::vector<std::string> labels;
  for (const ToolField& field : options.fields) labels.push_back(field.label);
  return json_object(labels, result.values);
}

}  // namespace

int main(int argc, char** argv) {
  const bool hang_up_ignored = tools::hang_up_ignored_at_start();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const ParsedArguments parsed = parse_arguments(arguments);
  if (!parsed.options) return fail(parsed.error + " (see --help)");
  const ToolOptions& options = *parsed.options;
  if (options.help) {
    std::fputs(usage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("fieldentry-form %s\n", FIELDENTRY_VERSION);
    return 0;
  }

  // Everything the options can get wrong is found before the terminal is touched.
  const bool utf8 = locale_is_utf8();
  FormLayout layout;
  try {
    layout = lay_out(options, utf8);
    check_form(options, layout, utf8);
  } catch (const std::exception& e) {
    return fail(e.what());
  }

  TerminalOptions terminal;
  terminal.device = TerminalOptions::Device::controlling_terminal;
  terminal.find_cursor = true;
  // A terminal that does not say where its cursor is still gets the form,
  // on a fresh line at the bottom.
  terminal.without_cursor_report = TerminalOptions::WithoutCursorReport::bottom_line;
  terminal.fresh_rows = layout.rows + rows_below_for_lists(options, layout);
  std::string error;
  std::unique_ptr<Console> console = open_terminal(layout.rows, layout.columns, terminal, error);
  if (!console) return fail(error);
  FormResult result;
  try {
    result = run_form(*console, options, layout);
  } catch (const std::exception& e) {
    console.reset();
    return fail(e.what());
  }
  const bool hung_up = console->hung_up();
  // The terminal is itself again, the cursor on the line below the form.
  console.reset();
  if (hung_up) return tools::end_after_hang_up(hang_up_ignored);

  if (!result.submitted) return status_cancelled;
  const std::string text = submitted_text(options, result);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? status_submitted : fail("cannot write the values");
}
