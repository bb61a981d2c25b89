// The kinds of field: what a field takes, each kind with the options it
// alone has. FieldOptions::kind holds one of them, so that a field is one
// kind and nothing else:
//
//   .kind = fieldentry::Text{.numeric = 2}            // a number, 2 decimals
//   .kind = fieldentry::Picture{"PO-999999"}          // a template to fill
//   .kind = fieldentry::YesNo{"JN"}                   // one of two characters
//   .kind = fieldentry::Choices{{"small", "large"}}   // one of a list
//   .kind = fieldentry::SteppedNumber{.step = 5}      // Up and Down count
//
// What every kind shares (place, rules, keys, look) is in FieldOptions
// (field_input.h).
#pragma once

#include <fieldentry/numeric_rules.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fieldentry {

class FieldHistory;

// Suggestions for the text as it stands: whole texts that start with it,
// the likeliest first (those that do not start with it are passed over).
using Suggestions = std::function<std::vector<std::string>(std::string_view text)>;

inline constexpr int unlimited_length = -1;

// Any text the console can show, or, in a numeric mode, a number.
struct Text {
  // any_text; whole_number; or n > 0, at most n characters after the
  // point. A key is taken when the text it makes is a number of the mode
  // as far as it goes (an optional minus sign first, digits, and where the
  // mode has decimals one point with at most n digits after it): a digit
  // typed over a digit or put before the point is taken whatever the text
  // holds. Leaving with one of the rules' checked_keys needs a complete
  // number (complete_number(numeric): "-", "." and "-." are refused, an
  // empty text is not), with complete_number's message or rule_message,
  // after `required` and before `check`.
  int numeric = any_text;
  // Lets an incomplete number ("-", ".") leave a numeric field, as the
  // classic call does.
  bool accept_incomplete_number = false;
  // The most characters the text may hold: 0 for the width (or the initial
  // text's length, when that is longer), unlimited_length for no limit;
  // below unlimited_length is an error. Beyond the width the text scrolls.
  int max_length = 0;
  // Unset, the text is shown. One character one cell wide: shown in place of
  // each character of the text, which never reaches the screen. Empty:
  // nothing is shown at all, not even the cursor's movement (only the
  // placeholder, while the text is empty). Anything else is an error.
  std::optional<std::string> mask = std::nullopt;
  // Earlier answers (field_history.h), with the editing keys, in a field
  // that is not masked (a mask with a history or suggestions is an error):
  // Up recalls the next older one that starts with the text as it stood at
  // the first Up, Down the next newer one and, past the newest, that text
  // again; each replaces the text at once. An answer the field cannot hold
  // is passed over. With nothing more to recall they are refused. Up and
  // Down are then the field's, never reported keys (in a Form they no
  // longer move from it). The program keeps the history alive while the
  // field is open; the field only reads it.
  const FieldHistory* history = nullptr;
  // With the editing keys, as `history`: the first suggestion that is
  // longer than the text (the newest answer of the history that is, before
  // it) shows dimmed after the text while the cursor is at its end, and
  // Right or End there takes it. Tab completes the longest start the
  // candidates (the history's answers, then these) share; with nothing more
  // to complete, a second Tab lists them on the rows below the field (at
  // most choice_list_rows) until the next key. Where Tab is a reported key
  // (report_keys, a Form) it completes when there is something to complete
  // and is reported otherwise; no list.
  Suggestions suggest = {};
};

// A template of positions and literals. A position takes one character:
// '9' a digit, 'A' a letter, 'N' a letter or a digit, 'X' any character,
// '!' any character, kept in upper case; every other character (and one
// after '\') is a literal, drawn from the start and never typed over,
// moved or deleted. The cursor stands on positions only; typing fills the
// one under it and moves to the next, Backspace and Delete empty one. A
// paste fills the positions in order, the picture's literals in it
// skipped. Every character is one cell wide; the picture must fit the
// width.
//
// The text is empty while no position is filled; otherwise the picture as
// shown, literals in it, a space for each position not filled
// (picture_positions takes the positions alone). The initial text may be
// that, or the positions' characters alone. Leaving with a checked key
// needs every position filled ("fill in every position", or rule_message)
// unless `partial`; an empty one is left unless `required`.
struct Picture {
  std::string picture;
  // What a position not filled shows: one character one cell wide.
  std::string blank = "_";
  // A picture filled in part may be left.
  bool partial = false;
};

// One of two characters one cell wide, yes first, or nothing. Typing either
// (in either case) makes it the text, Space switches (an empty field to
// yes), nothing else goes in.
struct YesNo {
  std::string pair = "YN";
};

// One of a list, or nothing. Typing narrows: the first choice that starts
// with what was typed (in any case) shows, its untyped rest dimmed, and is
// the text, in the list's own spelling; a character that would match no
// choice is refused. F4 or Alt-Down opens the list below the field (above
// it where there is no row below): every choice, the one the field holds
// marked, when it holds a whole choice; the choices that start with what
// was typed otherwise. Up and Down move in it, Page Up and Page Down by
// its rows, Home and End to its ends, and it scrolls, with '^' and 'v' at
// its right edge where more choices lie above or below; Enter takes one,
// Esc closes it. Each choice is showable text that fits the width; none is
// empty or comes twice (in any case). There may be any number of them.
// The list takes at most choice_list_rows rows, and opens above the field
// only where there is no row below: a program drawing amid the shell's
// lines leaves room below (fresh_rows).
struct Choices {
  std::vector<std::string> list;
};

// A whole number that Up and Down count in steps: Up adds `step`, Down
// takes it away, within [lowest, highest] (either side unset is open); an
// empty field's first press gives 0, or the bound nearest it. Each press is one
// undo step; a press that would change nothing is refused. Otherwise the
// field is a Text of whole_number, as wide as its cells. Leaving with a
// checked key needs a whole number within the bounds ("from 1 to 10", or
// rule_message). Up and Down are the field's, never reported keys; in a
// Form they no longer move from it. `step` is at least 1, and lowest no
// more than highest.
struct SteppedNumber {
  long long step = 1;
  std::optional<long long> lowest = std::nullopt;
  std::optional<long long> highest = std::nullopt;
};

using FieldKind = std::variant<Text, Picture, YesNo, Choices, SteppedNumber>;

}  // namespace fieldentry
