/*
 * Picks one LIST of colours, has choose_form_colors turn it and NO_COLOR into a ChosenColors, and
 * puts a part's colours on a console. The one-argument choose_colors reads the environment and
 * hands over to the three-argument one, which works from its arguments alone.
 */
#include "tools/tool_colors.h"

#include <cstdlib>

namespace fieldentry::tools {
namespace {

// Keeps an unset variable (nothing) apart from one set to the empty string.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

ChosenColors choose_colors(const std::optional<std::string>& option,
                           const std::optional<std::string>& variable,
                           const std::optional<std::string>& no_color) {
  // The lists are not merged: with --colors label=red and FIELDENTRY_COLORS field=blue, only
  // label=red is passed on. An option given but empty still hides the variable.
  const std::optional<std::string>& list = option ? option : variable;
  ChosenColors chosen = choose_form_colors(list, no_color);
  if (!chosen.error.empty()) {
    chosen.error = (option ? "--colors: " : "FIELDENTRY_COLORS: ") + chosen.error;
  }
  return chosen;
}

ChosenColors choose_colors(const std::optional<std::string>& option) {
  return choose_colors(option, variable("FIELDENTRY_COLORS"), variable("NO_COLOR"));
}

void use_label_colors(Console& console, const FormColors& colors) {
  console.set_colors(colors.label_foreground, colors.label_background);
  // Set outright, since a style such as the field's underline would otherwise carry over into the
  // label.
  console.set_text_style(text_style::plain);
}

void use_field_colors(Console& console, const FormColors& colors) {
  console.set_colors(colors.field_foreground, colors.field_background);
  console.set_text_style(colors.field_style);
}

std::string colors_help() {
  // Raw string: its line breaks and indentation are printed as they stand.
  return R"(  --colors LIST       the colours, as PART=FOREGROUND[:BACKGROUND],... with
                      the parts label, field, read_only, placeholder (a
                      foreground alone) and message, and the colours black,
                      blue, green, cyan, red, magenta, brown, light_gray,
                      dark_gray, light_blue, light_green, light_cyan,
                      light_red, light_magenta, yellow, white and default
                      (the terminal's own; a background left out is it).
                      Default: the terminal's own colours, the field white
                      on blue, the placeholder dark_gray; also from
                      FIELDENTRY_COLORS, which --colors overrides. With
                      NO_COLOR set (not empty): no colour, the field
                      underlined and what is dimmed not, unless a LIST
                      names the part
)";
}

}  // namespace fieldentry::tools
