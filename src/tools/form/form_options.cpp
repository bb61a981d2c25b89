#include "tools/form/form_options.h"

#include <fieldentry/field_input.h>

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
  for (std::size_t at = 0; at < spec.size(); ++at) {
    const char c = spec[at];
    if (c == ':') return at;
    if (c == '\\') {
      const bool escapes = at + 1 < spec.size() && (spec[at + 1] == ':' || spec[at + 1] == '\\');
      if (!escapes) {
        error = "in a label, \\ must be followed by : or \\";
        return std::nullopt;
      }
      ++at;
    }
    label += spec[at];
  }
  error = "needs LABEL:WIDTH";
  return std::nullopt;
}

// Sets the field's numeric mode or mask from MODE.
bool apply_mode(std::string_view mode, ToolField& field) {
  if (mode == "text") return true;
  if (mode == "whole") {
    field.numeric = whole_number;
    return true;
  }
  if (mode == "mask") {
    field.masked = true;
    return true;
  }
  const std::optional<int> decimals = whole_number_in(mode, 1, most_decimals);
  if (decimals) field.numeric = *decimals;
  return decimals.has_value();
}

std::string number_wanted(int numeric) {
  if (numeric == whole_number) return "a whole number";
  return "a number with at most " + std::to_string(numeric) +
         (numeric == 1 ? " decimal" : " decimals");
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string duplicate_label(const std::vector<ToolField>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    for (std::size_t j = i + 1; j < fields.size(); ++j) {
      if (fields[i].label == fields[j].label) return fields[i].label;
    }
  }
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
  if (const std::size_t equals = rest.find('='); equals != std::string_view::npos) {
    field.initial = rest.substr(equals + 1);
    rest = rest.substr(0, equals);
  }
  const std::size_t mode_colon = rest.find(':');
  const std::optional<int> width = whole_number_in(rest.substr(0, mode_colon), 1, widest);
  if (!width)
    return refused("the width must be a whole number from 1 to " + std::to_string(widest));
  field.width = *width;
  if (mode_colon != std::string_view::npos && !apply_mode(rest.substr(mode_colon + 1), field)) {
    return refused("the mode must be text, whole, mask or a number of decimals from 1 to " +
                   std::to_string(most_decimals));
  }
  if (field.numeric != any_text && complete_number(field.numeric)(field.initial)) {
    return refused("the initial value " + quoted(field.initial) + " is not " +
                   number_wanted(field.numeric));
  }
  return {field, {}};
}

ParsedArguments parse_arguments(const std::vector<std::string>& arguments) {
  ToolOptions tool;
  ArgumentReader reader(arguments);
  while (!reader.done()) {
    const std::string option = reader.take_option();
    if (option == "--title" || option == "--field") {
      const std::optional<std::string> value = reader.take_value();
      if (!value) return {std::nullopt, option + " needs a value"};
      if (option == "--title") {
        tool.title = *value;
        continue;
      }
      ParsedField parsed = parse_field(*value);
      if (!parsed.field) return {std::nullopt, "--field " + quoted(*value) + ": " + parsed.error};
      tool.fields.push_back(std::move(*parsed.field));
      continue;
    }
    if (reader.has_inline_value()) return {std::nullopt, option + " takes no value"};
    if (option == "--help" || option == "-h") {
      tool.help = true;
    } else if (option == "--version") {
      tool.version = true;
    } else if (option == "--json") {
      tool.json = true;
    } else if (option.starts_with("-")) {
      return {std::nullopt, "unknown option " + option};
    } else {
      return {std::nullopt, "unexpected argument " + quoted(option)};
    }
  }
  if (tool.help || tool.version) return {tool, {}};
  if (tool.fields.empty()) return {std::nullopt, "at least one --field is needed"};
  if (const std::string label = duplicate_label(tool.fields); !label.empty()) {
    return {std::nullopt, "two fields are labelled " + quoted(label)};
  }
  return {tool, {}};
}

std::string usage() {
  return R"(Usage: fieldentry-form [--title TEXT] --field 'LABEL:WIDTH[:MODE][=INITIAL]'... [--json]
Draws a form on the terminal (/dev/tty) below the current line: the title,
then one row per field, each label before its field. On submit it prints
the values on standard output, one line per field in their order.

  --title TEXT   drawn on the form's first row
  --field SPEC   a field, LABEL:WIDTH[:MODE][=INITIAL]; give one per field
                   WIDTH    the field's width in cells, 1 to 1000
                   MODE     text (the default), whole (a whole number),
                            1-9 (a number with at most that many decimals),
                            mask (any text, shown as *)
                   INITIAL  the value it starts with: all after the first
                            '=' that follows WIDTH or MODE
                 In LABEL write \: for a colon and \\ for a backslash.
  --json         print one JSON object instead, keyed by label, in the
                 fields' order, every value a string
  --help         print this help and exit
  --version      print the version and exit

Keys: Tab, Down and Enter go to the next field, Shift-Tab and Up to the one
before, Page Up and Page Down to the first and the last; Enter on the last
field submits, Esc cancels. A click on a field goes to it.

Exit status: 0 submitted, 1 Esc (nothing printed), 2 bad options, no
terminal, or a form that does not fit the terminal (one line on standard
error).
)";
}

}  // namespace fieldentry::form_tool
