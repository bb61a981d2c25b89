/*
 * Turns a list such as "label=yellow:blue,placeholder=cyan" into the colours of a form.
 * choose_form_colors picks the base, the plain set when NO_COLOR asks for it and FormColors' own
 * defaults otherwise, and lays the list over it through apply_color_list, which hands the items
 * one by one to apply_item. Errors travel back as text, an empty string meaning success.
 */
#include <fieldentry/form_colors.h>
#include <fieldentry/text.h>

#include <array>
#include <cstdlib>

namespace fieldentry {
namespace {

struct NamedColor {
  std::string_view name;
  int color;
};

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

// The match is exact, case included. An empty name matches nothing, so "label=" is refused as a
// colour name.
std::optional<int> color_named(std::string_view name) {
  for (const NamedColor& named : color_names) {
    if (named.name == name) return named.color;
  }
  return std::nullopt;
}

// Cuts the text before the first comma off `rest`. Both "a" and "a," leave `rest` empty, so a
// caller that must tell them apart looks for the comma before the call.
std::string_view next_item(std::string_view& rest) {
  const std::size_t comma = rest.find(',');
  const std::string_view item = rest.substr(0, comma);
  rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  return item;
}

std::string not_a_color(std::string_view name) {
  return "\"" + shown_on_one_line(name) + "\" is not a colour name";
}

// A part's colours in FormColors.
struct Part {
  std::string_view name;
  int FormColors::*foreground;
  int FormColors::*background;  // nullptr: a foreground alone
};

// A part's index here is its bit in apply_item's `named`, so the table may not outgrow the bits of
// an unsigned.
constexpr std::array<Part, 5> parts{{
    {"label", &FormColors::label_foreground, &FormColors::label_background},
    {"field", &FormColors::field_foreground, &FormColors::field_background},
    {"read_only", &FormColors::read_only_foreground, &FormColors::read_only_background},
    {"placeholder", &FormColors::dim_foreground, nullptr},
    {"message", &FormColors::message_foreground, &FormColors::message_background},
}};

// One PART=FOREGROUND[:BACKGROUND].
std::string apply_item(std::string_view item, FormColors& colors, unsigned& named) {
  const std::size_t equals = item.find('=');
  if (equals == std::string_view::npos) {
    return "\"" + shown_on_one_line(item) + "\" is not PART=COLOUR[:COLOUR]";
  }
  const std::string_view part_name = item.substr(0, equals);
  const std::string_view value = item.substr(equals + 1);
  const std::size_t colon = value.find(':');
  // Without a colon the position is npos, and substr then takes the whole value.
  const std::string_view foreground_name = value.substr(0, colon);
  const std::optional<int> foreground = color_named(foreground_name);
  if (!foreground) return not_a_color(foreground_name);
  // A background left out becomes the terminal's default, not the one `colors` held: "label=red"
  // also resets the label's background.
  int background = color::terminal_default;
  if (colon != std::string_view::npos) {
    // Only the first colon splits: "red:blue:green" asks for a background named "blue:green",
    // which is refused.
    const std::string_view background_name = value.substr(colon + 1);
    const std::optional<int> named_background = color_named(background_name);
    if (!named_background) return not_a_color(background_name);
    background = *named_background;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    if (part.name != part_name) continue;
    // For "field=red,field=blue" the index is 1 and the bit 2: the first item sets it, the second
    // finds it set.
    const unsigned bit = 1U << i;
    if ((named & bit) != 0) return "the " + std::string(part_name) + " is given twice";
    named |= bit;
    if (part.background == nullptr && colon != std::string_view::npos) {
      return "the placeholder takes a foreground alone (it is on the field's)";
    }
    colors.*part.foreground = *foreground;
    if (part.background != nullptr) colors.*part.background = background;
    // Colours given to the fields stand for them: no underline (NO_COLOR's).
    if (part.foreground == &FormColors::field_foreground) colors.field_style = text_style::plain;
    return {};
  }
  return "\"" + shown_on_one_line(part_name) +
         "\" is not a part: label, field, read_only, placeholder or message";
}

}  // namespace

// With no colours to set them apart, the fields are marked by an underline.
FormColors plain_form_colors() {
  FormColors plain;
  plain.field_foreground = color::terminal_default;
  plain.field_background = color::terminal_default;
  plain.field_style = text_style::underline;
  plain.dim_foreground = color::terminal_default;
  return plain;
}

// NO_COLOR set to an empty string counts as not set.
bool no_color_asked(const std::optional<std::string>& no_color) {
  return no_color && !no_color->empty();
}

bool no_color_asked() {
  // getenv gives null for an unset variable, and a std::string may not be built from null.
  const char* value = std::getenv("NO_COLOR");
  return no_color_asked(value ? std::optional<std::string>(value) : std::nullopt);
}

std::string apply_color_list(std::string_view list, FormColors& colors) {
  if (list.empty()) return {};
  // The items go into a copy, so an error in a later one leaves the caller's colours as they were.
  FormColors changed = colors;
  unsigned named = 0;
  std::string_view rest = list;
  bool more = true;
  while (more) {
    // Looked up before next_item eats the comma: "label=red," gets a second round with an empty
    // item and is refused.
    more = rest.find(',') != std::string_view::npos;
    const std::string_view item = next_item(rest);
    if (item.empty()) return "an empty item in \"" + shown_on_one_line(list) + "\"";
    if (std::string error = apply_item(item, changed, named); !error.empty()) return error;
  }
  colors = changed;
  return {};
}

ChosenColors choose_form_colors(const std::optional<std::string>& list,
                                const std::optional<std::string>& no_color) {
  ChosenColors chosen{no_color_asked(no_color) ? plain_form_colors() : FormColors{}, {}};
  // The list goes over the plain set too, so colours named in it hold even under NO_COLOR. On an
  // error the base colours stay beside the message.
  if (list) chosen.error = apply_color_list(*list, chosen.colors);
  return chosen;
}

ChosenColors choose_form_colors(const std::optional<std::string>& list) {
  const char* value = std::getenv("NO_COLOR");
  return choose_form_colors(list, value ? std::optional<std::string>(value) : std::nullopt);
}

}  // namespace fieldentry
