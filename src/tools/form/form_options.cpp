#include "tools/form/form_options.h"

#include <fieldentry/field_input.h>

#include <algorithm>
#include <utility>

#include "tools/arguments.h"

namespace fieldentry::form_tool {
namespace {

using tools::ArgumentReader;
using tools::whole_number_in;

ParsedField refused(std::string reason) { return {std::nullopt, std::move(reason)}; }

// Reads the label up to its first unescaped ':' into `label`; returns the
// index of that ':', or an error.
std::optional<std::size_t> read_label(std::string_view spec, std::string& label,
                                      std::string& error) {
  // The index returned counts in the spec, backslashes included: Time\: from:5 gives the label
  // "Time: from", 10 characters long, and the index 11.
  for (std::size_t at = 0; at < spec.size(); ++at) {
    const char c = spec[at];
    if (c == ':') return at;
    if (c == '\\') {
      // The length is tested first, so a backslash that ends the spec is an error and nothing past
      // the end is read.
      const bool escapes = at + 1 < spec.size() && (spec[at + 1] == ':' || spec[at + 1] == '\\');
      if (!escapes) {
        error = "in a label, \\ must be followed by : or \\";
        return std::nullopt;
      }
      // Steps onto the escaped character, which is then added below without being tested, so an
      // escaped colon does not end the label.
      ++at;
    }
    label += spec[at];
  }
  error = "needs LABEL:WIDTH";
  return std::nullopt;
}

// Only for numeric kinds: any_text would be worded as a count of decimals.
std::string number_wanted(int numeric) {
  if (numeric == whole_number) return "a whole number";
  return "a number with at most " + std::to_string(numeric) +
         (numeric == 1 ? " decimal" : " decimals");
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Returns the first label that two fields share. An empty result can mean "none" because
// parse_field refuses empty labels.
std::string duplicate_label(const std::vector<ToolField>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    for (std::size_t j = i + 1; j < fields.size(); ++j) {
      if (fields[i].label == fields[j].label) return fields[i].label;
    }
  }
  return {};
}

// Has to name each option that apply_valued handles: one left out here would never get its value
// and would be refused by parse_arguments.
bool is_valued(const std::string& option) {
  return option == "--title" || option == "--field" || option == "--colors" ||
         option == "--check-command" || option == "--check-field" || option == "--check-timeout" ||
         tools::is_valued_kind_option(option);
}

std::string apply_check_option(const std::string& option, const std::string& value,
                               ToolOptions& tool) {
  if (option == "--check-command") {
#ifdef _WIN32
    return "--check-command is not supported on Windows";
#else
    tool.check_command = value;
#endif
  } else if (option == "--check-field") {
    tool.check_field = value;
  } else {
    // Only --check-timeout is left here, since is_valued lets through just three options that
    // begin with --check-.
    const std::optional<int> seconds = whole_number_in(value, 1, longest_check_timeout);
    if (!seconds) {
      return "--check-timeout needs a whole number of seconds from 1 to " +
             std::to_string(longest_check_timeout);
    }
    tool.check_timeout = *seconds;
  }
  return {};
}

// A repeated --title or --colors replaces the earlier one, while each --field adds a field.
std::string apply_valued(const std::string& option, const std::string& value, ToolOptions& tool) {
  if (option == "--title") {
    tool.title = value;
  } else if (option == "--colors") {
    tool.colors_option = value;
  } else if (option == "--field") {
    ParsedField parsed = parse_field(value);
    if (!parsed.field) return "--field " + quoted(value) + ": " + parsed.error;
    tool.fields.push_back(std::move(*parsed.field));
  } else if (option.starts_with("--check-")) {
    // Stands before the test for an empty field list, so that the check options may come before
    // the first --field.
    return apply_check_option(option, value, tool);
  } else if (tool.fields.empty()) {
    return option + " needs a --field before it";
  } else if (std::string error = tools::read_kind_option(option, value, tool.fields.back().kind);
             !error.empty()) {
    return "--field " + quoted(tool.fields.back().spec) + ": " + error;
  }
  return {};
}

bool has_label(const std::vector<ToolField>& fields, const std::string& label) {
  return std::any_of(fields.begin(), fields.end(),
                     [&](const ToolField& field) { return field.label == label; });
}

// What can only be judged once every option is read: the fields' kinds
// with their options, and the form's own options.
std::string complete(ToolOptions& tool) {
  if (tool.fields.empty()) return "at least one --field is needed";
  if (const std::string label = duplicate_label(tool.fields); !label.empty()) {
    return "two fields are labelled " + quoted(label);
  }
  for (ToolField& field : tool.fields) {
    field.field.width = field.width;
    field.field.text = field.initial;
    try {
      tools::apply_kind(field.kind, field.field);
    } catch (const FieldOptionsInvalid& e) {
      return "--field " + quoted(field.spec) + ": " + e.what();
    }
  }
  if (!tool.check_command &&
      (!tool.check_field.empty() || tool.check_timeout != default_check_timeout)) {
    return "--check-field and --check-timeout go with --check-command";
  }
  if (!tool.check_field.empty() && !has_label(tool.fields, tool.check_field)) {
    return "--check-field " + quoted(tool.check_field) + ": no field has that label";
  }
  ChosenColors chosen = tools::choose_colors(tool.colors_option);
  if (!chosen.error.empty()) return chosen.error;
  tool.colors = chosen.colors;
  return {};
}

}  // namespace

ParsedField parse_field(std::string_view spec) {
  ToolField field;
  std::string error;
  const std::optional<std::size_t> colon = read_label(spec, field.label, error);
  if (!colon) return refused(error);
  if (field.label.empty()) return refused("the label is empty");

  std::string_view rest = spec.substr(*colon + 1);
  // The value is cut off before a kind is looked for, since it may hold colons itself. In
  // Start:5:time=08:30 the rest is 5:time=08:30, which splits into the value 08:30 and 5:time,
  // then into width 5 and kind time. Only the first equals sign splits, so later ones stay in the
  // value.
  if (const std::size_t equals = rest.find('='); equals != std::string_view::npos) {
    field.initial = rest.substr(equals + 1);
    rest = rest.substr(0, equals);
  }
  const std::size_t kind_colon = rest.find(':');
  // Without a second colon kind_colon is npos, and substr then gives the whole rest as the width;
  // the kind stays text.
  const std::optional<int> width = whole_number_in(rest.substr(0, kind_colon), 1, widest);
  if (!width)
    return refused("the width must be a whole number from 1 to " + std::to_string(widest));
  field.width = *width;
  if (kind_colon != std::string_view::npos &&
      !tools::set_kind(rest.substr(kind_colon + 1), field.kind)) {
    return refused("the kind must be " + tools::kind_names());
  }
  const int numeric = field.kind.numeric;
  // Only whether the check returns a refusal counts; the message is worded here, so that it can
  // quote the value and name the number wanted.
  if (numeric != any_text && complete_number(numeric)(field.initial)) {
    return refused("the initial value " + quoted(field.initial) + " is not " +
                   number_wanted(numeric));
  }
  // Kept as the user typed it, so that errors found later can quote the field.
  field.spec = spec;
  return {field, {}};
}

ParsedArguments parse_arguments(const std::vector<std::string>& arguments) {
  ToolOptions tool;
  ArgumentReader reader(arguments);
  const auto failed = [](std::string error) {
    return ParsedArguments{std::nullopt, std::move(error)};
  };
  while (!reader.done()) {
    const std::string option = reader.take_option();
    if (is_valued(option)) {
      const std::optional<std::string> value = reader.take_value();
      if (!value) return failed(option + " needs a value");
      if (std::string error = apply_valued(option, *value, tool); !error.empty()) {
        return failed(error);
      }
      continue;
    }
    // No option from here on takes a value, so an attached one is refused before the name is
    // looked up.
    if (reader.has_inline_value()) return failed(option + " takes no value");
    if (tools::is_kind_flag(option) || option == "--autoskip") {
      // Without this test, back() below would be called on an empty vector, which is undefined.
      if (tool.fields.empty()) return failed(option + " needs a --field before it");
      if (option == "--autoskip") {
        tool.fields.back().autoskip = true;
      } else {
        tools::set_kind_flag(option, tool.fields.back().kind);
      }
    } else if (option == "--help" || option == "-h") {
      tool.help = true;
    } else if (option == "--version") {
      tool.version = true;
    } else if (option == "--json") {
      tool.json = true;
    } else if (option == "--no-select-on-enter") {
      tool.select_on_enter = false;
    } else if (option.starts_with("-")) {
      // Has to stay after the known names, which begin with a dash too; what is left after it is a
      // bare word.
      return failed("unknown option " + option);
    } else {
      return failed("unexpected argument " + quoted(option));
    }
  }
  // Skips complete, so --help works without a --field. An option that is wrong in itself still
  // fails, even after --help, because the loop has already returned.
  if (tool.help || tool.version) return {tool, {}};
  if (std::string error = complete(tool); !error.empty()) return failed(error);
  return {tool, {}};
}

// The raw strings print each space and line break as written, so --autoskip starts its own line
// only if kind_options_help ends with a line break. The width limit and the default timeout are
// written out as numbers here, while the code uses widest and default_check_timeout: change them
// together.
std::string usage() {
  return R"(Usage: fieldentry-form [--title TEXT] --field 'LABEL:WIDTH[:KIND][=INITIAL]' [FIELD OPTION]...
                       ... [--json] [--check-command CMD]
Draws a form on the terminal (/dev/tty) below the current line: the title,
then one row per field, each label before its field. On submit it prints
the values on standard output, one line per field in their order.

  --title TEXT   drawn on the form's first row
  --field SPEC   a field, LABEL:WIDTH[:KIND][=INITIAL]; give one per field
                   WIDTH    the field's width in cells, 1 to 1000
                   KIND     text (the default), whole (a whole number),
                            1-9 (a number with at most that many decimals),
                            mask (any text, shown as *), date, time, ipv4,
                            yesno (Y or N), choice (one of --choices)
                   INITIAL  the value it starts with: all after the first
                            '=' that follows WIDTH or KIND
                 In LABEL write \: for a colon and \\ for a backslash.
  --json         print one JSON object instead, keyed by label, in the
                 fields' order, every value a string
  --no-select-on-enter  Tab and Shift-Tab leave a field's text unselected
                 (by default they select it, so typing replaces it)
  --check-command CMD  on submit, after the fields' checks, runs
                 /bin/sh -c CMD sh VALUE..., the values also as the JSON
                 object on its standard input; exit 0 submits, any other
                 keeps the form open with its first line of standard error
                 as the message (not on Windows)
  --check-field LABEL  the field that message goes to (default the first)
  --check-timeout N    seconds the command may run (default 10); longer,
                 it is killed and the values refused
  --help         print this help and exit
  --version      print the version and exit
)" + tools::colors_help() +
         R"(
Field options, for the --field before them:
)" + tools::kind_options_help() +
         R"(  --autoskip          once the field is filled, on to the next field

Keys: Tab, Down and Enter go to the next field, Shift-Tab and Up to the one
before, Page Up and Page Down to the first and the last; Enter on the last
field submits, Esc cancels. A click on a field goes to it.

Exit status: 0 submitted, 1 Esc (nothing printed), 2 bad options, no
terminal, or a form that does not fit the terminal (one line on standard
error).
)";
}

}  // namespace fieldentry::form_tool
