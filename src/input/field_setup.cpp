/*
 * Turns a caller's description of a field into a FieldSetup, and throws a message that names the
 * fault when the place, options or text do not work. options_setup() sends the options through
 * setup_of(), which settles what the kinds of field share and then branches to a picture, yes/no,
 * choice or plain text field. classic_setup() is the lenient way in: it refuses a bad place but
 * cuts and blanks the text to fit. The same measuring helpers later judge replacement text against
 * a finished setup, so both stages count characters and cells alike.
 */
#include "input/field_setup.h"

#include <fieldentry/text.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "console/characters.h"

namespace fieldentry {
namespace {

// Leaves out '~' (126), which the general ASCII test lets through.
bool is_classic_printable(unsigned char c) { return is_printable_ascii(c) && c <= 125; }

// At most `width` characters, those outside 32-125 as blanks.
std::string fit_text(const std::string& text, int width) {
  // The width has passed check_field_fits() by now, so it is at least 1 and the cast cannot wrap
  // to a huge length. With width 6, "Jones~Lee" is cut to "Jones~" and then becomes "Jones ".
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

// Characters as the field counts them: grapheme clusters on a UTF-8
// console, bytes otherwise.
struct Segment {
  std::size_t start;
  std::size_t size;
};

std::vector<Segment> segments(std::string_view text, bool utf8) {
  std::vector<Segment> result;
  for (std::size_t at = 0; at < text.size();) {
    // The loop ends only if each size is at least 1. Sizes are in bytes, so start and size can go
    // straight to substr().
    const std::size_t size = utf8 ? grapheme_size(text, at) : 1;
    result.push_back({at, size});
    at += size;
  }
  return result;
}

int cells_of(std::string_view character, bool utf8) { return utf8 ? grapheme_width(character) : 1; }

enum class Unshowable { none, not_ascii, not_utf8, not_alone };

struct Finding {
  // `at` counts bytes from 0. `byte` is the first byte of the character found, and the messages
  // print it just for not_ascii and not_utf8.
  Unshowable kind = Unshowable::none;
  std::size_t at = 0;
  unsigned char byte = 0;
};

// The first character of `text` that cannot be shown as one line of the
// console.
Finding first_unshowable(std::string_view text, bool utf8) {
  for (const Segment& s : segments(text, utf8)) {
    const auto first = static_cast<unsigned char>(text[s.start]);
    if (!utf8 && !is_printable_ascii(first)) return {Unshowable::not_ascii, s.start, first};
    // In valid UTF-8 a byte of 0x80 or more is never a character by itself, so a one-byte segment
    // like that means malformed text. This test comes before the width test so that the message
    // can name the bad byte.
    if (utf8 && s.size == 1 && first >= 0x80) return {Unshowable::not_utf8, s.start, first};
    // Without UTF-8 each byte counts one cell, so this can hold just on a UTF-8 console.
    if (cells_of(text.substr(s.start, s.size), utf8) == 0) {
      return {Unshowable::not_alone, s.start, first};
    }
  }
  return {};
}

// Why `what` cannot be shown as one line of the console, or nothing.
std::optional<std::string> unshowable(std::string_view text, bool utf8, const std::string& what) {
  const Finding finding = first_unshowable(text, utf8);
  // Messages count bytes from 1: a finding at offset 0 reads "byte 1".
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

// The throwing form of unshowable(), for callers with nothing to add to the reason.
void check_showable(std::string_view text, bool utf8, const std::string& what) {
  if (auto reason = unshowable(text, utf8, what)) throw FieldTextInvalid(*reason);
}

// The text with '?' for each character that cannot be shown, as the
// screen draws it.
std::string safe_text(std::string_view text, bool utf8) {
  // Text that shows as it is comes back unchanged, so the loop below runs only when something has
  // to be replaced.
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
    // Advances by the bytes read from the source, not by the length of what was added, since the
    // replacement may be shorter than the character it stands for.
    at += character.size;
  }
  return safe;
}

// No mask and an empty mask differ: the first shows the text, the second shows nothing. For a
// longer mask the first character must span the whole string, so "**" is refused as 2 bytes.
MaskKind mask_kind(const std::optional<std::string>& mask, bool utf8) {
  if (!mask) return MaskKind::none;
  if (mask->empty()) return MaskKind::hidden;
  const bool one_character = utf8 ? grapheme_size(*mask, 0) == mask->size() : mask->size() == 1;
  if (!one_character || unshowable(*mask, utf8, "the mask") || cells_of(*mask, utf8) != 1) {
    throw FieldTextInvalid(
        "the mask must be one character one cell wide (or empty, to show "
        "nothing), not " +
        std::to_string(mask->size()) + " bytes");
  }
  return MaskKind::character;
}

FieldCells placeholder_cells(std::string_view placeholder, bool utf8, int width) {
  // The whole placeholder is checked, even the part that the width then cuts off.
  check_showable(placeholder, utf8, "the placeholder");
  FieldCells cells;
  for (const Segment& s : segments(placeholder, utf8)) {
    const std::string_view character = placeholder.substr(s.start, s.size);
    const int cells_of_character = cells_of(character, utf8);
    // A wide character is dropped whole rather than split at the edge. In a width of 5, three
    // characters of two cells each give 2, then 4; the third would make 6, so the row stops at 4
    // cells.
    if (cells.size() + cells_of_character > width) break;
    cells.add(character, true);
    // Empty entries stand for the further cells of a wide character, which keeps cells.size()
    // equal to the columns used.
    for (int k = 1; k < cells_of_character; ++k) cells.add({}, true);
  }
  return cells;
}

// -1 passes here as "use the field's"; the code that reads the colour has to resolve it.
void check_color(int color, const char* name) {
  if (color != -1 && !is_console_color(color)) {
    throw FieldOptionsInvalid(std::string(name) + " " + std::to_string(color) +
                              " is not a colour: 0-15, 16 for the terminal's own, or -1 for "
                              "the field's");
  }
}

void check_message_place(const Console& console, const FieldOptions& options) {
  const std::string screen = size_text(console.columns(), console.rows()) + " screen";
  if (options.message_row < 0 || options.message_row > console.rows()) {
    throw FieldOptionsInvalid("message_row " + std::to_string(options.message_row) +
                              " is off the " + screen + " (0: no message)");
  }
  // Row 0 turns the message off, so its column is not checked then.
  if (options.message_row != 0 &&
      (options.message_column < 1 || options.message_column > console.columns())) {
    throw FieldOptionsInvalid("message_column " + std::to_string(options.message_column) +
                              " is off the " + screen);
  }
  // The field covers columns column to column + width - 1: at column 10 with width 5, a message
  // starting at 14 is refused and one at 15 is accepted. A message_row of 0 cannot match, because
  // setup_of() has already made sure that the field's row is at least 1.
  if (options.message_row == options.row && options.message_column >= options.column &&
      options.message_column < options.column + options.width) {
    throw FieldOptionsInvalid("the message at row " + std::to_string(options.message_row) +
                              ", column " + std::to_string(options.message_column) +
                              " would stand in the field");
  }
  check_color(options.message_foreground, "message_foreground");
  check_color(options.message_background, "message_background");
  check_color(options.dim_foreground, "dim_foreground");
}

// A text's characters, their cells and the widest one's.
struct TextMeasure {
  int count = 0;
  int cells = 0;
  int widest = 0;
};

// Characters and cells are counted apart because max_length limits the first and the width the
// second. One narrow and one double-width character give count 2, cells 3, widest 2.
TextMeasure measure_text(const std::vector<Segment>& characters, std::string_view text, bool utf8) {
  TextMeasure measure;
  measure.count = static_cast<int>(characters.size());
  for (const Segment& s : characters) {
    const int c = cells_of(text.substr(s.start, s.size), utf8);
    measure.cells += c;
    measure.widest = std::max(measure.widest, c);
  }
  return measure;
}

// The cells the text takes as the field shows it.
int cells_shown(const TextMeasure& measure, const FieldLook& look) {
  return look.shown_cells(measure.count, measure.cells);
}

// Matters just for a scrolling field that shows its own characters. Without scrolling the whole
// text has to fit the width, which covers its widest character too.
void check_widest(const TextMeasure& measure, const FieldLook& look, const std::string& what) {
  if (look.mask == MaskKind::none && look.scrolls && measure.widest > look.widest_shown()) {
    throw FieldTextInvalid(what + " has a character " + std::to_string(measure.widest) +
                           " cells wide; this field shows at most " +
                           std::to_string(look.widest_shown()));
  }
}

int max_length_for(const FieldOptions& options, int characters) {
  // 0 is allowed and differs from unlimited_length, so unlimited_length is negative, and any
  // number below it is refused.
  if (options.max_length < unlimited_length) {
    throw FieldOptionsInvalid("max_length " + std::to_string(options.max_length) +
                              ": give the most characters, 0 for the width, or unlimited_length");
  }
  if (options.max_length > 0 && characters > options.max_length) {
    throw FieldTextInvalid("the initial text has " + std::to_string(characters) +
                           " characters, more than max_length " +
                           std::to_string(options.max_length));
  }
  // With no limit given, a longer initial text raises the limit instead of being refused: width 10
  // and 14 characters give 14, which then makes the field scroll. unlimited_length is returned as
  // it is, so callers must test for it before they compare lengths.
  if (options.max_length == 0) return std::max(options.width, characters);
  return options.max_length;
}

// A field with a picture: as wide as its picture, never scrolling, its
// positions filled from the initial text.
FieldSetup with_picture(FieldSetup setup, const FieldOptions& options, bool utf8) {
  if (options.mask) throw FieldOptionsInvalid("a field with a picture cannot have a mask");
  if (options.numeric != any_text) {
    throw FieldOptionsInvalid(
        "a field with a picture takes no numeric mode: its positions say what they take");
  }
  std::string error;
  std::optional<FieldPicture> picture = FieldPicture::parse(*options.picture, utf8, error);
  if (!picture) throw FieldOptionsInvalid(error);
  // The picture has to fit as a whole because this kind of field does not scroll. A wider field is
  // fine.
  if (picture->size() > options.width) {
    throw FieldOptionsInvalid("the picture takes " + std::to_string(picture->size()) +
                              " cells; the field has " + std::to_string(options.width));
  }
  const bool one_character =
      utf8 ? grapheme_size(options.picture_blank, 0) == options.picture_blank.size()
           : options.picture_blank.size() == 1;
  // The blank fills one position of the picture, so anything but a single one-cell character would
  // shift the positions after it.
  if (options.picture_blank.empty() || !one_character ||
      unshowable(options.picture_blank, utf8, "the picture's blank") ||
      cells_of(options.picture_blank, utf8) != 1) {
    throw FieldTextInvalid("the picture's blank must be one character one cell wide");
  }
  setup.picture = std::move(picture);
  setup.picture_blank = options.picture_blank;
  setup.max_length = setup.picture->size();
  setup.look.width = options.width;
  setup.look.placeholder = placeholder_cells(options.placeholder, utf8, options.width);
  // picture_text() reads setup.picture and setup.picture_blank, so both have to be set before this
  // call. It throws when the initial text does not fit the picture.
  PictureText text = picture_text(setup, options.text);
  setup.text = std::move(text.shown);
  setup.picture_filled = std::move(text.filled);
  return setup;
}

// A yes/no field: one of its two characters, or nothing.
FieldSetup yes_no_field(FieldSetup setup, const FieldOptions& options, bool utf8) {
  const std::vector<Segment> two = segments(options.yes_no, utf8);
  const auto character = [&](std::size_t k) {
    return std::string(options.yes_no.substr(two[k].start, two[k].size));
  };
  // The count has to be tested first: character(0) and character(1) index into `two`, and && stops
  // before them when there are not exactly two.
  const bool fits = two.size() == 2 && !unshowable(options.yes_no, utf8, "yes_no") &&
                    cells_of(character(0), utf8) == 1 && cells_of(character(1), utf8) == 1 &&
                    character(0) != character(1);
  if (!fits) {
    throw FieldTextInvalid("yes_no must be two different characters one cell wide, not \"" +
                           shown_on_one_line(options.yes_no) + "\"");
  }
  if (options.mask || options.numeric != any_text) {
    throw FieldOptionsInvalid("a yes/no field takes neither a mask nor a numeric mode");
  }
  setup.yes = character(0);
  setup.no = character(1);
  // The comparison is exact, so an initial "y" is refused in a field whose characters are "Y" and
  // "N".
  if (!options.text.empty() && options.text != setup.yes && options.text != setup.no) {
    throw FieldTextInvalid("the initial text of a yes/no field is \"" + setup.yes + "\", \"" +
                           setup.no + "\" or empty, not \"" + shown_on_one_line(options.text) +
                           "\"");
  }
  setup.max_length = 1;
  setup.look.width = options.width;
  setup.look.placeholder = placeholder_cells(options.placeholder, utf8, options.width);
  setup.text = options.text;
  return setup;
}

// A choice field: as long as its longest choice, never scrolling, its
// text one of the choices or empty.
FieldSetup choice_field(FieldSetup setup, const FieldOptions& options, bool utf8) {
  if (options.mask || options.numeric != any_text) {
    throw FieldOptionsInvalid("a choice field takes neither a mask nor a numeric mode");
  }
  std::string error;
  std::optional<FieldChoices> choices = FieldChoices::make(options.choices, error);
  if (!choices) throw FieldOptionsInvalid(error);
  int longest = 0;
  for (const std::string& choice : options.choices) {
    check_showable(choice, utf8, "the choice \"" + shown_on_one_line(choice) + "\"");
    const TextMeasure measure = measure_text(segments(choice, utf8), choice, utf8);
    // Each choice has to fit, not just the one shown first, as the user may move to any of them
    // and the field does not scroll.
    if (measure.cells > options.width) {
      throw FieldOptionsInvalid("the choice \"" + shown_on_one_line(choice) + "\" takes " +
                                std::to_string(measure.cells) + " cells; the field has " +
                                std::to_string(options.width));
    }
    // Counted in characters, since it becomes max_length; the cells were checked against the width
    // above.
    longest = std::max(longest, measure.count);
  }
  // Finding a match is not enough: it must reach the end of the choice. A match whose typed_end is
  // 2 on a choice of three bytes is only its beginning and is refused as initial text.
  const FieldChoices::Match match = choices->first_match(options.text);
  if (!options.text.empty() &&
      (!match.found() || match.typed_end != choices->choice(match.index).size())) {
    throw FieldTextInvalid("the initial text \"" + shown_on_one_line(options.text) +
                           "\" is not one of the choices");
  }
  // Takes the list's own spelling rather than the caller's, and must come before the list is moved
  // into the setup on the next line. For an empty text the match is not looked at.
  setup.text = options.text.empty() ? std::string() : choices->choice(match.index);
  setup.choices = std::move(choices);
  setup.max_length = longest;
  setup.look.width = options.width;
  setup.look.placeholder = placeholder_cells(options.placeholder, utf8, options.width);
  return setup;
}

}  // namespace

// Refuses only a place off the screen; text that is too long or has other characters is altered by
// fit_text() instead of throwing.
FieldSetup classic_setup(const Console& console, int row, int column, int width, int numeric,
                         bool report_keys, const std::string& text) {
  check_field_fits(console, row, column, width);
  FieldSetup setup;
  setup.row = row;
  setup.column = column;
  setup.typed = Typed::classic_ascii;
  setup.console_utf8 = console.text_is_utf8();
  setup.max_length = width;
  setup.numeric = numeric;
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

namespace {

// `holds_any_text`: a shown field that holds text of any length, already
// made safe.
FieldSetup setup_of(const Console& console, const FieldOptions& options, bool holds_any_text) {
  // Goes first because the later steps rely on a width of at least 1 and a row on the screen.
  check_field_fits(console, options.row, options.column, options.width);
  const bool utf8 = console.text_is_utf8();
  // Done before the kinds part ways, so each of them starts from text that can be shown.
  check_showable(options.text, utf8, "the initial text");
  check_message_place(console, options);

  FieldSetup setup;
  setup.row = options.row;
  setup.column = options.column;
  // Later functions get only the setup and read Typed::showable as "the text is UTF-8", so this
  // must agree with the console.
  setup.typed = utf8 ? Typed::showable : Typed::ascii;
  setup.console_utf8 = utf8;
  setup.numeric = options.numeric;
  setup.report_keys = options.report_keys;
  setup.report_home_end = options.report_home_end;
  setup.editing_keys = options.editing_keys;
  setup.filter = options.filter;
  // number_rule stays unset for plain text and where the caller accepts an unfinished number.
  if (options.numeric != any_text && !options.accept_incomplete_number) {
    setup.number_rule = complete_number(options.numeric);
  }
  setup.check = options.check;
  setup.checked_keys = options.checked_keys;
  setup.message = {options.message_row, options.message_column, options.message_foreground,
                   options.message_background};
  setup.text = options.text;

  setup.required = options.required;
  setup.rule_message = options.rule_message;
  setup.look.dim_foreground =
      options.dim_foreground == -1 ? color::dark_gray : options.dim_foreground;
  // A choice field replaces its text on the first key unless the caller says otherwise; other
  // fields have to ask for it.
  setup.first_key_replaces = options.first_key_replaces.value_or(!options.choices.empty());
  // The first of picture, yes_no and choices that is set decides the kind. These returns come
  // before max_length, history and suggest are read, so those options have no effect on the three
  // kinds.
  if (options.picture) return with_picture(std::move(setup), options, utf8);
  if (!options.yes_no.empty()) return yes_no_field(std::move(setup), options, utf8);
  if (!options.choices.empty()) return choice_field(std::move(setup), options, utf8);

  const std::vector<Segment> characters = segments(options.text, utf8);
  const int count = static_cast<int>(characters.size());
  setup.max_length = max_length_for(options, count);

  FieldLook& look = setup.look;
  look.width = options.width;
  // The mask has to be in the look before cells_shown() and check_widest() are asked below, as a
  // masked field does not draw the text's own characters.
  look.mask = mask_kind(options.mask, utf8);
  if (look.mask == MaskKind::character) look.mask_text = *options.mask;
  look.placeholder = placeholder_cells(options.placeholder, utf8, options.width);
  if (look.mask != MaskKind::none && (options.history || options.suggest)) {
    throw FieldOptionsInvalid("a masked field takes neither a history nor suggestions");
  }
  // Without the editing keys, or in a shown field of any text, history and suggest stay unset even
  // when the caller gave them.
  if (options.editing_keys && !holds_any_text) {
    setup.history = options.history;
    setup.suggest = options.suggest;
  }

  const TextMeasure measure = measure_text(characters, options.text, utf8);
  // Comparing max_length with the width is not enough, as one counts characters and the other
  // cells. With width 6, max_length 0 and four double-width characters the limit is 6, which is
  // not above the width, yet the text takes 8 cells and has to scroll.
  look.scrolls = setup.max_length == unlimited_length || setup.max_length > options.width ||
                 cells_shown(measure, look) > options.width;
  look.markers = look.scrolls && options.width >= 4;
  // Returns ahead of check_widest(), so a shown field is not refused for a character that is too
  // wide.
  if (holds_any_text) {
    look.from_start = true;
    return setup;
  }
  check_widest(measure, look, "the initial text");
  return setup;
}

}  // namespace

// Both roles go through setup_of(); what differs is whether the text is made to fit first or
// refused when it does not.
FieldSetup options_setup(const Console& console, const FieldOptions& options, FieldRole role) {
  // A shown field of a kind of its own holds what that kind takes.
  const bool shows_any_text = role == FieldRole::display && !options.picture &&
                              options.yes_no.empty() && options.choices.empty();
  FieldSetup setup;
  if (shows_any_text) {
    // Works on a copy because the caller's options are const. With the text cleaned and the limit
    // lifted, neither check_showable() nor max_length_for() has a reason to throw over it.
    FieldOptions shown = options;
    shown.text = safe_text(options.text, console.text_is_utf8());
    shown.max_length = unlimited_length;
    setup = setup_of(console, shown, true);
  } else {
    setup = setup_of(console, options, false);
  }
  // Set last, since setup_of() is not told the role; code that runs inside it cannot rely on
  // display.
  setup.display = role == FieldRole::display;
  return setup;
}

// Splits the fields as options_setup() does: a shown field of plain text gets its characters
// replaced by '?' where needed, and the rest get the text untouched. The two conditions have to
// change together.
std::string held_text(const FieldSetup& setup, std::string_view text) {
  if (!setup.display || setup.picture || setup.choices || !setup.yes.empty()) {
    return std::string(text);
  }
  return safe_text(text, setup.typed == Typed::showable);
}

// Throws if the field cannot hold the text and changes nothing, so a caller can run it before
// touching the field.
void check_replacement_text(const FieldSetup& setup, std::string_view text) {
  // An empty text is allowed and skips the lookup. Unlike the kinds below, a choice field does not
  // return here, so its text also goes through the general tests.
  if (setup.choices && !text.empty()) {
    const FieldChoices::Match match = setup.choices->first_match(text);
    if (!match.found() || match.typed_end != setup.choices->choice(match.index).size()) {
      throw FieldTextInvalid("\"" + shown_on_one_line(text) + "\" is not one of the choices");
    }
  }
  if (!setup.yes.empty()) {
    if (!text.empty() && text != setup.yes && text != setup.no) {
      throw FieldTextInvalid("a yes/no field holds \"" + setup.yes + "\", \"" + setup.no +
                             "\" or nothing");
    }
    return;
  }
  if (setup.picture) {
    // Called just for its exception; the filled positions are thrown away.
    picture_text(setup, text);
    return;
  }
  if (setup.typed == Typed::classic_ascii) {
    // In a classic field a byte is a character and a cell, so the byte count can be compared with
    // the width directly.
    const bool fits = static_cast<int>(text.size()) <= setup.look.width &&
                      std::all_of(text.begin(), text.end(), [](char c) {
                        return is_classic_printable(static_cast<unsigned char>(c));
                      });
    if (!fits) throw FieldTextInvalid("the text does not fit this field (32-125, the width)");
    return;
  }
  const bool utf8 = setup.typed == Typed::showable;
  check_showable(text, utf8, "the text");
  // A shown field holds text of any length: it is cut where it is drawn.
  if (setup.display) return;
  const TextMeasure measure = measure_text(segments(text, utf8), text, utf8);
  // The test for unlimited_length has to come first: it is negative, so any text would count as
  // too long.
  if (setup.max_length != unlimited_length && measure.count > setup.max_length) {
    throw FieldTextInvalid("the text has " + std::to_string(measure.count) +
                           " characters; this field holds at most " +
                           std::to_string(setup.max_length));
  }
  const FieldLook& look = setup.look;
  // Whether the field scrolls was settled at setup and is not changed for new text. A field of
  // width 10 and max_length 10 accepts six characters by count, but six double-width ones take 12
  // cells and are refused here.
  if (!look.scrolls && cells_shown(measure, look) > look.width) {
    throw FieldTextInvalid("the text takes " + std::to_string(cells_shown(measure, look)) +
                           " cells; this field has " + std::to_string(look.width));
  }
  check_widest(measure, look, "the text");
}

PictureText picture_text(const FieldSetup& setup, std::string_view text) {
  const FieldPicture& picture = *setup.picture;
  const bool utf8 = setup.typed == Typed::showable;
  check_showable(text, utf8, "the text");
  PictureText result;
  const std::vector<Segment> characters = segments(text, utf8);
  const auto character = [&](std::size_t k) {
    return text.substr(characters[k].start, characters[k].size);
  };
  // The picture as shown, a space for each position not filled...
  bool as_shown = static_cast<int>(characters.size()) == picture.size();
  // One literal that differs is enough to give up this reading. In a picture of five positions
  // with '-' at index 2, "12-45" is read as shown, while "1245" has four characters and goes to
  // the filler.
  for (int i = 0; as_shown && i < picture.size(); ++i) {
    if (picture.is_literal(i))
      as_shown = character(static_cast<std::size_t>(i)) == picture.slot(i).literal;
  }
  result.filled.assign(static_cast<std::size_t>(picture.size()), false);
  std::vector<std::string> kept(static_cast<std::size_t>(picture.size()));
  const auto keep = [&](int i, std::string_view c) {
    // Only the first code point of a character is tested against the position. Decoding works
    // without UTF-8 too, because check_showable() has already limited such text to ASCII.
    const char32_t code_point = decode_code_point(c, 0).code_point;
    if (cells_of(c, utf8) != 1 || !picture.takes(i, code_point)) return false;
    const char32_t as_kept = FieldPicture::as_kept(picture.slot(i), code_point);
    // If the position keeps the code point as it is, the original bytes are stored, with any marks
    // that follow it. If it changes the code point, only the changed one is encoded and stored.
    kept[static_cast<std::size_t>(i)] =
        as_kept == code_point ? std::string(c) : encode_utf8(as_kept);
    result.filled[static_cast<std::size_t>(i)] = true;
    return true;
  };
  bool taken = true;
  if (as_shown) {
    // Once the text is taken as shown, a character that does not fit ends the attempt; the filler
    // is not tried after it.
    for (int i = 0; taken && i < picture.size(); ++i) {
      const std::string_view c = character(static_cast<std::size_t>(i));
      // A space leaves its position unfilled, so "12- 5" fills indexes 0, 1 and 4.
      if (picture.is_literal(i) || c == " ") continue;
      taken = keep(i, c);
    }
  } else {
    // ...or the positions' characters, as a paste fills them.
    PictureFiller filler(picture, 0);
    for (std::size_t k = 0; taken && k < characters.size(); ++k) {
      const std::string_view c = character(k);
      const PictureFiller::Step step = filler.next(c, decode_code_point(c, 0).code_point);
      // A skipped character uses up no position and is not an error.
      if (step == PictureFiller::Step::skipped) continue;
      taken = step == PictureFiller::Step::fits && keep(filler.position(), c);
      // The filler is told only after keep() has stored the character, so its position and
      // result.filled stay in step.
      if (taken) filler.filled();
    }
  }
  if (!taken) {
    throw FieldTextInvalid("the text \"" + shown_on_one_line(text) +
                           "\" does not fit the picture \"" + shown_on_one_line(picture.source()) +
                           "\"");
  }
  // Literals are shown but stay false in result.filled. With '_' as the blank, "12- 5" comes out
  // as "12-_5".
  for (int i = 0; i < picture.size(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    result.shown += picture.is_literal(i) ? picture.slot(i).literal
                    : result.filled[k]    ? kept[k]
                                          : setup.picture_blank;
  }
  return result;
}

// Rows and columns count from 1. On 80 columns a field at column 71 may be up to 80 - 71 + 1 = 10
// wide. The column is checked before the subtraction, and subtracting avoids the overflow that
// column + width could cause for a huge width.
bool field_fits(int rows, int columns, int row, int column, int width) {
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

// Builds the whole setup and drops it, so the check throws exactly where options_setup() would and
// needs no rules of its own.
void check_field_options(const Console& console, const FieldOptions& options, FieldRole role) {
  options_setup(console, options, role);
}

}  // namespace fieldentry
