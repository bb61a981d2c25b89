// The colours both tools draw in: the terminal's own unless asked, from
// --colors LIST or the FIELDENTRY_COLORS variable, and none at all under
// NO_COLOR (https://no-color.org), where the field is underlined instead.
//
// LIST is PART=FOREGROUND[:BACKGROUND] items separated by commas, each PART
// once: label (the title's too), field, placeholder (a foreground alone,
// on the field's background) and message. A colour is one of console.h's
// sixteen names or "default", the terminal's own; a background left out is
// the terminal's own.
#pragma once

#include <fieldentry/console.h>

#include <optional>
#include <string>
#include <string_view>

namespace fieldentry::tools {

struct ColorPart {
  int foreground = color::terminal_default;
  int background = color::terminal_default;
  int style = text_style::plain;

  friend bool operator==(const ColorPart&, const ColorPart&) = default;
};

struct ToolColors {
  ColorPart label = {};
  ColorPart field = {color::white, color::blue};
  int placeholder = color::dark_gray;
  ColorPart message = {};

  friend bool operator==(const ToolColors&, const ToolColors&) = default;
};

// What the tools draw in before any LIST: the above, or with `no_color`
// every part in the terminal's own colours and the field underlined (a
// terminal without underline shows it in reverse video).
ToolColors starting_colors(bool no_color);

// The parts LIST names, set in `colors`; the reason it cannot be used, in
// one line, or nothing. An empty LIST names none.
std::string apply_color_list(std::string_view list, ToolColors& colors);

// The colours to draw in, from the environment's values (nothing where a
// variable is not set) and --colors when it was given, which wins over
// FIELDENTRY_COLORS; either wins over NO_COLOR for the parts it names.
// The error names where the bad LIST came from.
struct ChosenColors {
  ToolColors colors;
  std::string error;
};
ChosenColors choose_colors(const std::optional<std::string>& option,
                           const std::optional<std::string>& variable,
                           const std::optional<std::string>& no_color);
// The same from this process's environment.
ChosenColors choose_colors(const std::optional<std::string>& option);

// Colours and style of a part on the console, from now on.
void use_colors(Console& console, const ColorPart& part);

// The --help lines of --colors.
std::string colors_help();

}  // namespace fieldentry::tools
