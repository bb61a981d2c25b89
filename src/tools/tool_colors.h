// The colours both tools draw in: the library's choice (form_colors.h: the
// defaults, NO_COLOR, a LIST of parts), with the LIST from --colors or,
// without it, from the FIELDENTRY_COLORS variable.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/form_colors.h>

#include <optional>
#include <string>

namespace fieldentry::tools {

// The colours to draw in, from the environment's values (nothing where a
// variable is not set) and --colors when it was given, which wins over
// FIELDENTRY_COLORS; either wins over NO_COLOR for the parts it names.
// The error names where the bad LIST came from.
ChosenColors choose_colors(const std::optional<std::string>& option,
                           const std::optional<std::string>& variable,
                           const std::optional<std::string>& no_color);
// The same from this process's environment.
ChosenColors choose_colors(const std::optional<std::string>& option);

// A part's colours and style on the console, from now on.
void use_label_colors(Console& console, const FormColors& colors);
void use_field_colors(Console& console, const FormColors& colors);

// The --help lines of --colors.
std::string colors_help();

}  // namespace fieldentry::tools
