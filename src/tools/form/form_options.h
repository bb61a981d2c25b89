// The command line of fieldentry-form: the title and the fields, each from
// one --field 'LABEL:WIDTH[:MODE][=INITIAL]'.
//
// LABEL ends at the first ':' that is not escaped: in a label "\:" is a
// colon and "\\" a backslash (any other backslash is an error); '=' needs no
// escape there. WIDTH is the field's width in cells. MODE is text (the
// default), whole, a number of decimals from 1 to 9, or mask. INITIAL is
// everything after the first '=' that follows WIDTH or MODE, taken as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fieldentry::form_tool {

struct ToolField {
  std::string label;
  int width = 0;
  // any_text, whole_number or a number of decimals, as FieldOptions::numeric.
  int numeric = 0;
  bool masked = false;
  std::string initial;
};

struct ToolOptions {
  std::string title;
  std::vector<ToolField> fields;
  bool json = false;
  bool help = false;
  bool version = false;
};

// The options, or a one-line reason why they cannot be used.
struct ParsedArguments {
  std::optional<ToolOptions> options;
  std::string error;
};

ParsedArguments parse_arguments(const std::vector<std::string>& arguments);

// One --field's value, or why it is wrong (without the option's name).
struct ParsedField {
  std::optional<ToolField> field;
  std::string error;
};

ParsedField parse_field(std::string_view spec);

// What --help prints.
std::string usage();

inline constexpr int status_submitted = 0;
inline constexpr int status_cancelled = 1;
inline constexpr int status_failed = 2;

inline constexpr int widest = 1000;
inline constexpr int most_decimals = 9;

}  // namespace fieldentry::form_tool
