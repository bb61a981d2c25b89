/*
 * Turns a request for a field into the setup it runs on, and refuses what cannot work with an
 * exception that says why. The classic builder cuts and blanks the text to fit; the options
 * builder checks the place, the message and the placeholder but takes the text as given, and
 * check_text_fits() is a separate call on the finished setup. Both test the field's place first,
 * because later steps rely on it. Text is split into graphemes on a UTF-8 console and into single
 * bytes otherwise, and the measuring and checking build on that split.
 */
#include "input/field_setup.h"

#include <fieldentry/text.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "console/characters.h"

namespace fieldentry {
namespace {

// Printable ASCII without the tilde, 126, which the classic field does not take.
bool is_classic_printable(unsigned char c) { return is_printable_ascii(c) && c <= 125; }

// At most `width` characters, those outside 32-125 as blanks.
std::string fit_text(const std::string& text, int width) {
  // Needs a width that is not negative, which would turn into a huge count and cut nothing;
  // classic_setup() has checked it by then.
  std::string fitted = text.substr(0, static_cast<std::size_t>(width));
  for (char& c : fitted) {
    if (!is_classic_printable(static_cast<unsigned char>(c))) c = ' ';
  }
  return fitted;
}

std::string hex_byte(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", byte);
  return text;
}

enum class Unshowable { none, not_ascii, not_utf8, not_alone };

// `at` counts bytes from zero and `byte` is the first byte of the character found; both mean
// something only when `kind` is not none.
struct Finding {
  Unshowable kind = Unshowable::none;
  std::size_t at = 0;
  unsigned char byte = 0;
};

// The first character of `text` that cannot be shown as one line of the
// console.
Finding first_unshowable(std::string_view text, bool utf8) {
  for (const std::string_view character : characters_of(text, utf8)) {
    // The pieces are views into `text`, so the difference of the pointers is the byte offset.
    const auto at = static_cast<std::size_t>(character.data() - text.data());
    const auto first = static_cast<unsigned char>(character[0]);
    if (!utf8 && !is_printable_ascii(first)) return {Unshowable::not_ascii, at, first};
    // A lone byte from 0x80 up is never a whole UTF-8 character. Testing this before the width
    // reports it as bad encoding, whatever width it is given.
    if (utf8 && character.size() == 1 && first >= 0x80) return {Unshowable::not_utf8, at, first};
    if (cells_of(character, utf8) == 0) return {Unshowable::not_alone, at, first};
  }
  return {};
}

// Why `what` cannot be shown as one line of the console, or nothing.
std::optional<std::string> unshowable(std::string_view text, bool utf8, const std::string& what) {
  const Finding finding = first_unshowable(text, utf8);
  const std::string at = " at byte " + std::to_string(finding.at + 1);
  switch (finding.kind) {
    case Unshowable::none:
      return std::nullopt;
    case Unshowable::not_ascii:
      return what + " has " + hex_byte(finding.byte) + at +
             ", but the console's text is not UTF-8: only ASCII 32-126 shows";
    case Unshowable::not_utf8:
      return what + " is not valid UTF-8: " + hex_byte(finding.byte) + at;
    case Unshowable::not_alone:
      break;
  }
  return what + " has a character that cannot be shown" + at +
         " (a control character, or a mark with nothing before it)";
}

FieldCells placeholder_cells(std::string_view placeholder, bool utf8, int width) {
  check_showable(placeholder, utf8, "the placeholder");
  FieldCells cells;
  for (const std::string_view character : characters_of(placeholder, utf8)) {
    const int cells_of_character = cells_of(character, utf8);
    // A wide character that would cross the edge is left out whole, with all that follows: in a
    // width of 5, two two-cell characters take 4 cells and a third is dropped.
    if (cells.size() + cells_of_character > width) break;
    cells.add(character, true);
    // Empty entries for the further cells keep one entry per screen cell, so cells.size() stays
    // the width used so far.
    for (int k = 1; k < cells_of_character; ++k) cells.add({}, true);
  }
  return cells;
}

void check_color(int color, const char* name) {
  if (color != -1 && !is_console_color(color)) {
    throw FieldOptionsInvalid(std::string(name) + " " + std::to_string(color) +
                              " is not a colour: 0-15, 16 for the terminal's own, or -1 for "
                              "the field's");
  }
}

// Relies on check_field_fits() having passed: options.row is then at least 1, so a message row of
// 0 never matches it, and column plus width cannot overflow.
void check_message_place(const Console& console, const FieldOptions& options) {
  const std::string screen = size_text(console.columns(), console.rows()) + " screen";
  const MessagePlace& message = options.message;
  if (message.row < 0 || message.row > console.rows()) {
    throw FieldOptionsInvalid("message.row " + std::to_string(message.row) + " is off the " +
                              screen + " (0: no message)");
  }
  // Row 0 turns the message off, so its column does not matter then; the colours below are checked
  // even so.
  if (message.row != 0 && (message.column < 1 || message.column > console.columns())) {
    throw FieldOptionsInvalid("message.column " + std::to_string(message.column) + " is off the " +
                              screen);
  }
  // Only the message's first cell is tested. For a field at column 10 of width 5, starts at 10 to
  // 14 are refused; a start at 9 passes, and FieldMessage cuts that message before the field.
  if (message.row == options.row && message.column >= options.column &&
      message.column < options.column + options.width) {
    throw FieldOptionsInvalid("the message at row " + std::to_string(message.row) + ", column " +
                              std::to_string(message.column) + " would stand in the field");
  }
  check_color(message.foreground, "message.foreground");
  check_color(message.background, "message.background");
  check_color(options.look.dim_foreground, "look.dim_foreground");
}

}  // namespace

// The views point into the caller's text, which must outlive them.
std::vector<std::string_view> characters_of(std::string_view text, bool utf8) {
  std::vector<std::string_view> characters;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t size = utf8 ? grapheme_size(text, at) : 1;
    characters.push_back(text.substr(at, size));
    at += size;
  }
  return characters;
}

int cells_of(std::string_view character, bool utf8) { return utf8 ? grapheme_width(character) : 1; }

// How much of the start of `text` goes into `cells` cells. It stops at the first character that
// does not fit, even if a narrower one follows: with 3 cells and characters 2, 2 and 1 wide, only
// the first is taken.
Fitting fitting(std::string_view text, int cells, bool utf8) {
  Fitting fit;
  while (fit.bytes < text.size()) {
    const ShownCharacter next = utf8 ? shown_character(text, fit.bytes) : ShownCharacter{1, {}, 1};
    if (fit.cells + next.cells > cells) break;
    fit.cells += next.cells;
    fit.bytes += next.size;
  }
  return fit;
}

bool one_cell_character(std::string_view text, bool utf8) {
  if (text.empty()) return false;
  const bool one = utf8 ? grapheme_size(text, 0) == text.size() : text.size() == 1;
  return one && !unshowable(text, utf8, {}) && cells_of(text, utf8) == 1;
}

void check_showable(std::string_view text, bool utf8, const std::string& what) {
  if (auto reason = unshowable(text, utf8, what)) throw FieldTextInvalid(*reason);
}

// Unlike check_showable() this substitutes what cannot be shown instead of throwing. A substitute
// may differ in length, so byte offsets into the original need not hold for the result.
std::string safe_text(std::string_view text, bool utf8) {
  if (first_unshowable(text, utf8).kind == Unshowable::none) return std::string(text);
  std::string safe;
  safe.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (!utf8) {
      const auto byte = static_cast<unsigned char>(text[at++]);
      safe += is_printable_ascii(byte) ? static_cast<char>(byte) : '?';
      continue;
    }
    const ShownCharacter character = shown_character(text, at);
    safe += character.shown;
    at += character.size;
  }
  return safe;
}

TextMeasure measure_text(std::string_view text, bool utf8) {
  TextMeasure measure;
  for (const std::string_view character : characters_of(text, utf8)) {
    const int c = cells_of(character, utf8);
    ++measure.count;
    measure.cells += c;
    measure.widest = std::max(measure.widest, c);
  }
  return measure;
}

void check_text_fits(const FieldSetup& setup, std::string_view text, const std::string& what) {
  if (setup.typed == Typed::classic_ascii) {
    const bool fits = static_cast<int>(text.size()) <= setup.look.width &&
                      std::all_of(text.begin(), text.end(), [](char c) {
                        return is_classic_printable(static_cast<unsigned char>(c));
                      });
    if (!fits) throw FieldTextInvalid("the text does not fit this field (32-125, the width)");
    return;
  }
  const bool utf8 = setup.utf8();
  check_showable(text, utf8, what);
  // A shown field holds text of any length: it is cut where it is drawn.
  if (setup.display) return;
  const TextMeasure measure = measure_text(text, utf8);
  // Characters count here, not cells: five two-cell characters pass a limit of 5 though they take
  // 10 cells.
  if (setup.max_length != unlimited_length && measure.count > setup.max_length) {
    throw FieldTextInvalid(what + " has " + std::to_string(measure.count) +
                           " characters; this field holds at most " +
                           std::to_string(setup.max_length));
  }
  const ViewLook& look = setup.look;
  const int shown = look.shown_cells(measure.count, measure.cells);
  if (!look.scrolls && shown > look.width) {
    throw FieldTextInvalid(what + " takes " + std::to_string(shown) + " cells; this field has " +
                           std::to_string(look.width));
  }
  // Scrolling cannot help a character wider than the view can show. Masked text is exempt, as its
  // own characters are not what is drawn.
  if (look.mask == MaskKind::none && look.scrolls && measure.widest > look.widest_shown()) {
    throw FieldTextInvalid(what + " has a character " + std::to_string(measure.widest) +
                           " cells wide; this field shows at most " +
                           std::to_string(look.widest_shown()));
  }
}

FieldSetup classic_setup(const Console& console, int row, int column, int width, bool report_keys,
                         const std::string& text) {
  check_field_fits(console, row, column, width);
  FieldSetup setup;
  setup.row = row;
  setup.column = column;
  setup.typed = Typed::classic_ascii;
  setup.console_utf8 = console.text_is_utf8();
  setup.max_length = width;
  // The classic keys: Home and End end the field with the other reported
  // keys or are refused; no word moves; no Shift-Tab.
  setup.report_keys = report_keys;
  setup.report_home_end = report_keys;
  setup.home_end_move = false;
  setup.word_moves = false;
  setup.shift_tab_known = false;
  setup.look.width = width;
  setup.text = fit_text(text, width);
  return setup;
}

// Length limit, mask and scrolling are not set here and stay as FieldSetup starts them. The text
// is copied unchecked, since those settings decide whether it fits.
FieldSetup options_setup(const Console& console, const FieldOptions& options, FieldRole role) {
  check_field_fits(console, options.row, options.column, options.width);
  check_message_place(console, options);
  const bool utf8 = console.text_is_utf8();

  FieldSetup setup;
  setup.row = options.row;
  setup.column = options.column;
  setup.typed = utf8 ? Typed::showable : Typed::ascii;
  setup.console_utf8 = utf8;
  setup.report_keys = options.keys.report_keys;
  setup.report_home_end = options.keys.report_home_end;
  setup.editing_keys = options.keys.editing_keys;
  setup.start_after_text = options.keys.start_after_text;
  setup.filter = options.rules.filter;
  setup.check = options.rules.check;
  setup.checked_keys = options.rules.checked_keys;
  setup.required = options.rules.required;
  setup.rule_message = options.rules.rule_message;
  setup.message = options.message;
  setup.look.width = options.width;
  // -1 is settled here, so the setup holds an actual colour number afterwards.
  setup.look.dim_foreground =
      options.look.dim_foreground == -1 ? color::dark_gray : options.look.dim_foreground;
  setup.look.placeholder = placeholder_cells(options.look.placeholder, utf8, options.width);
  setup.display = role == FieldRole::display;
  setup.text = options.text;
  return setup;
}

bool field_fits(int rows, int columns, int row, int column, int width) {
  // The column is tested before it is used in the subtraction, and subtracting rather than adding
  // the width keeps a huge width from overflowing. On 80 columns a field at column 71 may be up to
  // 10 wide.
  return row >= 1 && row <= rows && column >= 1 && column <= columns && width >= 1 &&
         width <= columns - column + 1;
}

void check_field_fits(const Console& console, int row, int column, int width) {
  if (field_fits(console.rows(), console.columns(), row, column, width)) return;
  throw FieldOffScreen("a field at row " + std::to_string(row) + ", column " +
                       std::to_string(column) + ", width " + std::to_string(width) +
                       " does not fit the " + size_text(console.columns(), console.rows()) +
                       " screen (columns x rows)");
}

}  // namespace fieldentry
