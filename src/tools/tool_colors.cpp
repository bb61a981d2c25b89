/*
 * Turns a colour list into the colours the tools draw in. The starting set comes first, then one
 * list is laid over it: the option's if given, else the environment variable's. The list is cut at
 * its commas and each item checked and applied to a copy, which replaces the caller's colours only
 * once every item has passed. Errors travel back as strings, empty for success, and the text they
 * quote from the list is cleaned for the terminal first.
 */
#include "tools/tool_colors.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace fieldentry::tools {
namespace {

struct NamedColor {
  std::string_view name;
  int color;
};

// The size must match the entries: a larger one would add entries with an empty name, and "label="
// would then find a colour.
constexpr std::array<NamedColor, 17> color_names{{
    {"black", color::black},
    {"blue", color::blue},
    {"green", color::green},
    {"cyan", color::cyan},
    {"red", color::red},
    {"magenta", color::magenta},
    {"brown", color::brown},
    {"light_gray", color::light_gray},
    {"dark_gray", color::dark_gray},
    {"light_blue", color::light_blue},
    {"light_green", color::light_green},
    {"light_cyan", color::light_cyan},
    {"light_red", color::light_red},
    {"light_magenta", color::light_magenta},
    {"yellow", color::yellow},
    {"white", color::white},
    {"default", color::terminal_default},
}};

// The match is exact, case included: "Red" is not found.
std::optional<int> color_named(std::string_view name) {
  for (const NamedColor& named : color_names) {
    if (named.name == name) return named.color;
  }
  return std::nullopt;
}

// Cuts the first item off `rest`: "a,b" gives "a" and leaves "b". Without a comma the whole text
// is the item and `rest` becomes empty.
std::string_view next_item(std::string_view& rest) {
  const std::size_t comma = rest.find(',');
  const std::string_view item = rest.substr(0, comma);
  rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  return item;
}

// Control characters and bytes outside ASCII as '?': the list is quoted
// back on the terminal's standard error.
std::string shown(std::string_view text) {
  std::string safe(text);
  for (char& c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) c = '?';
  }
  return safe;
}

std::string not_a_color(std::string_view name) {
  return "\"" + shown(name) + "\" is not a colour name";
}

// One PART=FOREGROUND[:BACKGROUND].
std::string apply_item(std::string_view item, ToolColors& colors, unsigned& named) {
  const std::size_t equals = item.find('=');
  if (equals == std::string_view::npos) {
    return "\"" + shown(item) + "\" is not PART=COLOUR[:COLOUR]";
  }
  const std::string_view part = item.substr(0, equals);
  const std::string_view value = item.substr(equals + 1);
  const std::size_t colon = value.find(':');
  const std::string_view foreground_name = value.substr(0, colon);
  // Kept apart from an empty name: "field=white" takes the terminal's background, while
  // "field=white:" is refused because "" is no colour.
  const std::optional<std::string_view> background_name =
      colon == std::string_view::npos ? std::nullopt
                                      : std::optional<std::string_view>(value.substr(colon + 1));
  const std::optional<int> foreground = color_named(foreground_name);
  if (!foreground) return not_a_color(foreground_name);
  std::optional<int> background = color::terminal_default;
  if (background_name) {
    background = color_named(*background_name);
    if (!background) return not_a_color(*background_name);
  }
  const std::array<std::string_view, 4> parts = {"label", "field", "placeholder", "message"};
  // One bit per part, by its place in the array: label 1, field 2, placeholder 4, message 8. Zero
  // is left to mean an unknown part.
  unsigned bit = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == part) bit = 1U << i;
  }
  if (bit == 0) {
    return "\"" + shown(part) + "\" is not a part: label, field, placeholder or message";
  }
  // `named` lasts for the whole list, so "label=red,label=blue" fails at its second item.
  if ((named & bit) != 0) return "the " + std::string(part) + " is given twice";
  named |= bit;
  // The style stays plain, so naming the field also drops the underline it starts with under
  // NO_COLOR.
  const ColorPart pair{*foreground, *background};
  if (part == "label") {
    colors.label = pair;
  } else if (part == "field") {
    colors.field = pair;
  } else if (part == "message") {
    colors.message = pair;
  } else {
    // Tests whether a background was written, not which: "placeholder=red:default" is refused too.
    if (background_name) return "the placeholder takes a foreground alone (it is on the field's)";
    colors.placeholder = *foreground;
  }
  return {};
}

// Keeps an unset variable (nothing) apart from one set to an empty string.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

ToolColors starting_colors(bool no_color) {
  if (!no_color) return {};
  ToolColors plain;
  plain.field = {color::terminal_default, color::terminal_default, text_style::underline};
  plain.placeholder = color::terminal_default;
  return plain;
}

std::string apply_color_list(std::string_view list, ToolColors& colors) {
  if (list.empty()) return {};
  // Items change this copy, so an error in a later one leaves `colors` as it was.
  ToolColors changed = colors;
  unsigned named = 0;
  std::string_view rest = list;
  bool more = true;
  while (more) {
    // Looked up before the item is cut off, so that "label=red," goes round once more and its
    // empty last item is reported.
    more = rest.find(',') != std::string_view::npos;
    const std::string_view item = next_item(rest);
    if (item.empty()) return "an empty item in \"" + shown(list) + "\"";
    if (std::string error = apply_item(item, changed, named); !error.empty()) return error;
  }
  colors = changed;
  return {};
}

ChosenColors choose_colors(const std::optional<std::string>& option,
                           const std::optional<std::string>& variable,
                           const std::optional<std::string>& no_color) {
  // An empty NO_COLOR counts as not set.
  ChosenColors chosen{starting_colors(no_color && !no_color->empty()), {}};
  // An option that is given, even empty or wrong, keeps the variable from being read as a list.
  if (option) {
    if (std::string error = apply_color_list(*option, chosen.colors); !error.empty()) {
      chosen.error = "--colors: " + error;
    }
  } else if (variable) {
    if (std::string error = apply_color_list(*variable, chosen.colors); !error.empty()) {
      chosen.error = "FIELDENTRY_COLORS: " + error;
    }
  }
  return chosen;
}

ChosenColors choose_colors(const std::optional<std::string>& option) {
  return choose_colors(option, variable("FIELDENTRY_COLORS"), variable("NO_COLOR"));
}

void use_colors(Console& console, const ColorPart& part) {
  console.set_colors(part.foreground, part.background);
  // Set for a plain part too, so that the underline of a part drawn earlier does not carry over.
  console.set_text_style(part.style);
}

std::string colors_help() {
  return R"(  --colors LIST       the colours, as PART=FOREGROUND[:BACKGROUND],... with
                      the parts label, field, placeholder (a foreground
                      alone) and message, and the colours black, blue,
                      green, cyan, red, magenta, brown, light_gray,
                      dark_gray, light_blue, light_green, light_cyan,
                      light_red, light_magenta, yellow, white and default
                      (the terminal's own; a background left out is it).
                      Default: the terminal's own colours, the field white
                      on blue, the placeholder dark_gray; also from
                      FIELDENTRY_COLORS, which --colors overrides. With
                      NO_COLOR set (not empty): no colour, the field
                      underlined, unless a LIST names the part
)";
}

}  // namespace fieldentry::tools
