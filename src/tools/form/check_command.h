// --check-command: a program of the script's own that accepts or refuses
// the values on submit, after the fields' own checks.
//
// The command runs as /bin/sh -c COMMAND sh VALUE..., the values "$1",
// "$2", ... in the fields' order and, on its standard input, the JSON object
// --json prints. A value is never part of the command's text. Its standard
// output goes to /dev/null (the tool's own is for the values, and the
// terminal is the form's); its standard error is read. It runs in a
// process group of its own, so it gets no keys from the terminal and can be
// killed whole.
//
// Exit status 0 accepts the values. Any other refuses them, with the first
// line of its standard error as the message (shown on one line). A command
// still running after the timeout is killed, its process group with it,
// and refuses them with "the check took longer than N s".
#pragma once

#include <fieldentry/form.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/form/form_options.h"

namespace fieldentry::form_tool {

// The refusal's message, or nothing when the command accepts.
std::optional<std::string> run_check_command(const std::string& command,
                                             const std::vector<std::string>& values,
                                             const std::string& input, int timeout_seconds);

// The form's check for the options' --check-command, going to the field of
// --check-field or else the first; empty without one (and on Windows,
// where the option is refused).
FormCheck command_check(const ToolOptions& options);

}  // namespace fieldentry::form_tool
