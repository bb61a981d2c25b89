// The command line of fieldentry-ask, read into what the prompt draws.
#pragma once

#include <fieldentry/field_history.h>
#include <fieldentry/field_input.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/field_kinds.h"
#include "tools/tool_colors.h"

namespace fieldentry::ask {

struct AskOptions {
  // Row and column are where the terminal's cursor is; the kind and its
  // options are set in it.
  FieldOptions field;
  tools::KindOptions kind;
  std::string label;
  // What --colors gave, and the colours chosen from it and the environment.
  std::optional<std::string> colors_option;
  FormColors colors;
  // --history FILE and --history-size N; --suggest FILE ("-": standard
  // input).
  std::optional<std::string> history_file;
  std::size_t history_size = default_history_size;
  std::optional<std::string> suggest_file;
  bool help = false;
  bool version = false;
};

// The options, or a one-line reason why they cannot be used.
struct ParsedArguments {
  std::optional<AskOptions> options;
  std::string error;
};

ParsedArguments parse_arguments(const std::vector<std::string>& arguments);

// The suggestions of a --suggest file's contents: one a line, the lines a
// history file would skip skipped, each once.
std::vector<std::string> suggestions_of(std::string_view contents);

// What --help prints.
std::string usage();

// The exit status for the key that ended the prompt, and the key's name
// (printed on standard error for keys other than Enter and Esc).
struct Ending {
  int status;
  std::string name;
};
Ending ending_for_key(int key_code);

// Statuses for the other outcomes.
inline constexpr int status_entered = 0;
inline constexpr int status_cancelled = 1;
inline constexpr int status_failed = 2;

}  // namespace fieldentry::ask
