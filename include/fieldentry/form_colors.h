// The colours a form draws in, and where a program takes them from: the
// defaults, the NO_COLOR convention (https://no-color.org), and a list of
// parts and colours a user gives, as both tools take them (--colors LIST,
// FIELDENTRY_COLORS).
//
// LIST is PART=FOREGROUND[:BACKGROUND] items separated by commas, each PART
// once: label (a tool's title's too), field, read_only, placeholder (a
// foreground alone, on the field's background: what is shown dimmed) and
// message. A colour is one of console.h's sixteen names (black, blue, ...,
// light_gray, dark_gray, ..., white) or "default", the terminal's own; a
// background left out is the terminal's own.
#pragma once

#include <fieldentry/console.h>

#include <optional>
#include <string>
#include <string_view>

namespace fieldentry {

struct FormColors {
  int label_foreground = color::terminal_default;
  int label_background = color::terminal_default;
  int field_foreground = color::white;
  int field_background = color::blue;
  int read_only_foreground = color::terminal_default;
  int read_only_background = color::terminal_default;
  int message_foreground = color::terminal_default;
  int message_background = color::terminal_default;
  // The editable fields' text style (text_style), for a screen without
  // colours; labels, read-only fields and messages are plain.
  int field_style = text_style::plain;
  // What the editable fields show dimmed (FieldLook::dim_foreground) where
  // a field says nothing of its own: -1 for dark grey.
  int dim_foreground = -1;

  friend bool operator==(const FormColors&, const FormColors&) = default;
};

// Without colour, for NO_COLOR: every part in the terminal's own colours,
// the editable fields underlined (a terminal without underline shows them
// in reverse video), and what is dimmed told apart by the underline (off
// there).
FormColors plain_form_colors();

// Whether NO_COLOR asks for no colour: set and not empty. From the value
// given, or from this process's environment.
bool no_color_asked(const std::optional<std::string>& no_color);
bool no_color_asked();

// The parts LIST names, set in `colors`; the reason it cannot be used, in
// one line (the list quoted safely), or nothing, `colors` unchanged then.
// An empty LIST names none.
std::string apply_color_list(std::string_view list, FormColors& colors);

// The colours to draw in as both tools choose them: FormColors{}, or
// plain_form_colors() where NO_COLOR asks, and then the list, when there is
// one, for the parts it names. The error says why the list cannot be used
// (the colours are then those before it).
struct ChosenColors {
  FormColors colors;
  std::string error;
};
ChosenColors choose_form_colors(const std::optional<std::string>& list,
                                const std::optional<std::string>& no_color);
// The same, NO_COLOR from this process's environment.
ChosenColors choose_form_colors(const std::optional<std::string>& list);

}  // namespace fieldentry
