// The command line of fieldentry-form: the title and the fields, each from
// one --field 'LABEL:WIDTH[:KIND][=INITIAL]' and the kind options after it.
//
// LABEL ends at the first ':' that is not escaped: in a label "\:" is a
// colon and "\\" a backslash (any other backslash is an error); '=' needs no
// escape there. WIDTH is the field's width in cells. KIND is one of
// tools::set_kind's (text by default). INITIAL is everything after the first
// '=' that follows WIDTH or KIND, taken as it is. The kind options
// (field_kinds.h) that follow a --field apply to it.
#pragma once

#include <fieldentry/field_input.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/field_kinds.h"
#include "tools/tool_colors.h"

namespace fieldentry::form_tool {

struct ToolField {
  std::string spec;  // as given, for messages
  std::string label;
  int width = 0;
  tools::KindOptions kind;
  bool autoskip = false;  // on to the next field once this one is filled
  std::string initial;
  // What the kind and its options make of the field, its place aside; set
  // by parse_arguments.
  FieldOptions field;
};

inline constexpr int default_check_timeout = 10;

struct ToolOptions {
  std::string title;
  std::vector<ToolField> fields;
  // Run on submit to accept or refuse the values (check_command.h).
  std::optional<std::string> check_command;
  std::string check_field;  // the label a refusal goes to; empty for the first field
  int check_timeout = default_check_timeout;  // in seconds
  bool json = false;
  // Tab and Shift-Tab select the text of the field they enter.
  bool select_on_enter = true;
  // What --colors gave, and the colours chosen from it and the environment.
  std::optional<std::string> colors_option;
  FormColors colors;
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
inline constexpr int longest_check_timeout = 3600;

}  // namespace fieldentry::form_tool
