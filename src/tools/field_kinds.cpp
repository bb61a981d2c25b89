/*
 * Collects the options that say what a field takes and builds the field's kind and rules from
 * them. set_kind, read_kind_option and set_kind_flag only record into a KindOptions, judging each
 * value by itself at most. apply_kind then refuses options that do not go together, makes the
 * kind, and joins its check with the pattern's into the single check a field holds. may_refuse and
 * check_initial_text read that finished field, so they belong after apply_kind.
 */
#include "tools/field_kinds.h"

#include <fieldentry/field_patterns.h>
#include <fieldentry/field_ranges.h>
#include <fieldentry/memory_console.h>
#include <fieldentry/text.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <variant>

#include "tools/arguments.h"

namespace fieldentry::tools {
namespace {

// The numeric mode goes with the kind, so that choosing a kind by name also replaces the mode an
// earlier choice left.
struct KindName {
  std::string_view name;
  Kind kind;
  int numeric;
};

// Read both ways: set_kind goes from name to kind, name_of from kind to name. Decimals have no
// row, since their name is the number itself.
constexpr std::array<KindName, 8> named_kinds = {{
    {"text", Kind::text, any_text},
    {"whole", Kind::whole, whole_number},
    {"mask", Kind::mask, any_text},
    {"date", Kind::date, any_text},
    {"time", Kind::time, any_text},
    {"ipv4", Kind::ipv4, any_text},
    {"yesno", Kind::yesno, any_text},
    {"choice", Kind::choice, any_text},
}};

// Each name here needs its branch in read_kind_option, where the last branch takes whatever is
// left as the message.
constexpr std::array<std::string_view, 7> valued_options = {
    "--picture", "--range", "--step", "--pattern", "--choices", "--date-format", "--message"};

std::string_view name_of(const KindOptions& kind) {
  if (kind.kind == Kind::decimals) return "decimal";
  for (const KindName& named : named_kinds) {
    if (named.kind == kind.kind) return named.name;
  }
  return "text";
}

bool is_number(Kind kind) { return kind == Kind::whole || kind == Kind::decimals; }
bool is_calendar(Kind kind) { return kind == Kind::date || kind == Kind::time; }
// The kinds that are a field of text, where a mask and a limit go.
bool is_text(const KindOptions& kind) {
  switch (kind.kind) {
    case Kind::text:
      // With a picture, kind_check makes a Picture instead of a Text, which leaves no place for a
      // mask or a limit.
      return !kind.picture;
    case Kind::whole:
      // Likewise a step makes the whole number a SteppedNumber.
      return !kind.step;
    case Kind::decimals:
    case Kind::mask:
    case Kind::ipv4:
      return true;
    default:
      return false;
  }
}

// Throws unless the options given are ones the kind takes.
void check_fit(const KindOptions& kind) {
  // Words every refusal alike, as in "--step does not go with a date field".
  const auto refuse_unless = [&](bool fits, std::string_view option) {
    if (!fits) {
      throw FieldOptionsInvalid(std::string(option) + " does not go with a " +
                                std::string(name_of(kind)) + " field");
    }
  };
  if (kind.picture) refuse_unless(kind.kind == Kind::text, "--picture");
  if (kind.partial) refuse_unless(kind.kind == Kind::text && kind.picture, "--partial");
  if (kind.step) refuse_unless(kind.kind == Kind::whole, "--step");
  if (kind.mask) refuse_unless(is_text(kind), "--mask");
  // 0 stands for no limit given, so only a limit that was set is held against the kind.
  if (kind.max_length != 0) refuse_unless(is_text(kind), "--max-length");
  if (kind.range) refuse_unless(is_number(kind.kind) || is_calendar(kind.kind), "--range");
  if (kind.pattern) {
    refuse_unless(kind.kind != Kind::yesno && kind.kind != Kind::choice, "--pattern");
  }
  if (kind.choices) refuse_unless(kind.kind == Kind::choice, "--choices");
  if (kind.date_format) refuse_unless(is_calendar(kind.kind), "--date-format");
  // kind_check dereferences the choices without a test and relies on this.
  if (kind.kind == Kind::choice && !kind.choices) {
    throw FieldOptionsInvalid("a choice field needs --choices");
  }
}

// A list the tool refuses in its own words, before the field sees it (the
// field narrows to it and refuses what matches none).
void check_choices(const std::vector<std::string>& choices) {
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].empty()) throw FieldOptionsInvalid("--choices: a choice is empty");
    // Searches only the entries after this one, so each pair is compared once.
    if (std::find(choices.begin() + static_cast<std::ptrdiff_t>(i) + 1, choices.end(),
                  choices[i]) != choices.end()) {
      throw FieldOptionsInvalid("--choices: \"" + shown_on_one_line(choices[i]) + "\" comes twice");
    }
  }
}

// A --range side as a stepped number's bound: a whole number that fits.
std::optional<long long> step_bound(const std::optional<std::string>& side) {
  if (!side) return std::nullopt;
  long long value = 0;
  const char* end = side->data() + side->size();
  const auto [stop, failure] = std::from_chars(side->data(), end, value);
  // Text left over or a number too large for long long is refused: "10x" stops at the x, and "1.5"
  // at the point.
  if (failure != std::errc() || stop != end) {
    throw FieldOptionsInvalid("--range: " + shown_on_one_line(*side) +
                              " is not a whole number a stepped field can count to");
  }
  return value;
}

// A field of text: the numeric mode, the mask and the limit.
Text text_of(const KindOptions& kind) {
  // Shared by the kinds that stay a field of text, so that the mask and the limit reach each of
  // them.
  return {.numeric = kind.numeric, .max_length = kind.max_length, .mask = kind.mask};
}

// The field itself refuses an incomplete number, in rule_message's words.
TextCheck number_check(const KindOptions& kind, FieldOptions& field) {
  if (kind.step) {
    // Without --range both sides are empty, and the stepped number gets no bounds.
    const auto range =
        kind.range.value_or(std::pair<std::optional<std::string>, std::optional<std::string>>{});
    field.kind = SteppedNumber{*kind.step, step_bound(range.first), step_bound(range.second)};
    // The bounds are the field's own rule.
    return {};
  }
  field.kind = text_of(kind);
  // An empty check means there is nothing to add; first_refusal drops it.
  if (!kind.range) return {};
  return range_check(kind.numeric, kind.range->first, kind.range->second, kind.message);
}

TextCheck calendar_check(const KindOptions& kind, FieldOptions& field) {
  const std::optional<std::string> earliest = kind.range ? kind.range->first : std::nullopt;
  const std::optional<std::string> latest = kind.range ? kind.range->second : std::nullopt;
  if (kind.kind == Kind::date) {
    // The same format makes the picture and the check, so the positions typed into and the reading
    // of them agree. The check is made without a range too.
    const std::string format = kind.date_format.value_or(std::string(default_date_format));
    field.kind = Picture{date_picture(format)};
    return date_check(format, earliest, latest, kind.message);
  }
  const std::string format = kind.date_format.value_or(std::string(default_time_format));
  field.kind = Picture{time_picture(format)};
  return time_check(format, earliest, latest, kind.message);
}

// The kind's own check, with the kind it makes of the field.
TextCheck kind_check(const KindOptions& kind, FieldOptions& field) {
  switch (kind.kind) {
    case Kind::whole:
    case Kind::decimals:
      return number_check(kind, field);
    case Kind::mask: {
      Text text = text_of(kind);
      // Replaces whatever --mask gave: "--kind mask --mask x" still shows *.
      text.mask = "*";
      field.kind = std::move(text);
      return {};
    }
    case Kind::date:
    case Kind::time:
      return calendar_check(kind, field);
    case Kind::ipv4:
      field.kind = text_of(kind);
      // The filter is set on the field directly, because only the check is returned; apply_kind
      // sets the other rules later and leaves the filter alone.
      field.rules.filter = ipv4_filter();
      return ipv4_check(kind.message);
    case Kind::yesno:
      field.kind = YesNo{"YN"};
      return {};
    case Kind::choice:
      // Goes first, so that a bad list is reported in this tool's words.
      check_choices(*kind.choices);
      field.kind = Choices{*kind.choices};
      return {};
    case Kind::text:
      break;
  }
  // Only Kind::text gets here, as the other cases return. check_fit has already refused a mask or
  // a limit beside a picture, so none is lost by not passing it on.
  if (kind.picture) {
    field.kind = Picture{*kind.picture, "_", kind.partial};
  } else {
    field.kind = text_of(kind);
  }
  return {};
}

}  // namespace

// Tries the names first, then a number of decimals: "2" gives Kind::decimals with numeric 2. An
// unknown name returns false and changes nothing.
bool set_kind(std::string_view name, KindOptions& kind) {
  for (const KindName& named : named_kinds) {
    if (named.name == name) {
      kind.kind = named.kind;
      kind.numeric = named.numeric;
      return true;
    }
  }
  const std::optional<int> decimals = whole_number_in(name, 1, most_kind_decimals);
  if (!decimals) return false;
  kind.kind = Kind::decimals;
  kind.numeric = *decimals;
  return true;
}

std::string kind_names() {
  return "text, whole, mask, date, time, ipv4, yesno, choice or a number of decimals from 1 to " +
         std::to_string(most_kind_decimals);
}

// Set into the middle of a tool's own help, so it keeps the same columns and ends with a newline.
std::string kind_options_help() {
  return R"(  --picture TEMPLATE  for text: positions 9 (a digit), A (a letter), N
                      (either), X (anything), ! (anything, upper case);
                      any other character is drawn as it is
  --partial           for --picture: a picture filled in part may be
                      left (by default every position must be filled)
  --range MIN..MAX    for whole, decimals, date and time; a side may be empty
  --step N            for whole: Up and Down add and take away N, within
                      --range; the value must be within it
  --pattern REGEX     the whole value must match (PCRE2)
  --choices A,B,C     for choice; \, is a comma, \\ a backslash
  --date-format FMT   for date (YYYY, MM and DD; default YYYY-MM-DD) and
                      time (HH:MM or HH:MM:SS; default HH:MM)
  --required          an empty value is refused
  --first-key-replaces  the first key typed replaces the value
  --message TEXT      said when the field's rules refuse the value
)";
}

// Expects the bare name, with any "=value" already taken off, as ArgumentReader::take_option does.
bool is_valued_kind_option(std::string_view option) {
  return std::find(valued_options.begin(), valued_options.end(), option) != valued_options.end();
}

bool is_kind_flag(std::string_view option) {
  return option == "--required" || option == "--first-key-replaces" || option == "--partial";
}

// Call it only for names is_valued_kind_option accepts, as any other would overwrite the message.
// Returns an empty string when the value is taken, or else the error to show.
std::string read_kind_option(std::string_view option, const std::string& value, KindOptions& kind) {
  if (option == "--picture") {
    kind.picture = value;
  } else if (option == "--range") {
    kind.range = parse_range(value);
    if (!kind.range) return "--range needs MIN..MAX (either side may be empty)";
  } else if (option == "--step") {
    const std::optional<int> step = whole_number_in(value, 1, 1000000000);
    if (!step) return "--step needs a whole number from 1 to 1000000000";
    kind.step = *step;
  } else if (option == "--pattern") {
    // Stored as it is; pattern_check sees it only in apply_kind, together with the final message.
    kind.pattern = value;
  } else if (option == "--choices") {
    kind.choices = parse_choices(value);
    if (!kind.choices) return "in --choices, \\ must be followed by , or \\";
  } else if (option == "--date-format") {
    kind.date_format = value;
  } else {
    kind.message = value;
  }
  return {};
}

// Call it only for names is_kind_flag accepts: the last branch does not look at the name.
void set_kind_flag(std::string_view option, KindOptions& kind) {
  if (option == "--required") {
    kind.required = true;
  } else if (option == "--partial") {
    kind.partial = true;
  } else {
    kind.first_key_replaces = true;
  }
}

std::optional<std::vector<std::string>> parse_choices(std::string_view text) {
  // Starts with one entry, so back() always has something to add to and n separating commas give n
  // + 1 choices. Empty text gives one empty choice, which check_choices refuses later.
  std::vector<std::string> choices(1);
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == ',') {
      choices.emplace_back();
      continue;
    }
    if (c == '\\') {
      // The test for the end comes first, so that the character after a final backslash is never
      // read.
      if (at + 1 == text.size() || (text[at + 1] != ',' && text[at + 1] != '\\')) {
        return std::nullopt;
      }
      // Steps over the backslash, so that the character after it is added below as it stands:
      // "a\,b,c" gives "a,b" and "c".
      ++at;
    }
    choices.back() += text[at];
  }
  return choices;
}

TextCheck first_refusal(std::vector<TextCheck> checks) {
  // Kinds without a check and a missing pattern arrive as empty functions, which cannot be called.
  std::erase_if(checks, [](const TextCheck& check) { return !check; });
  // Stays empty instead of becoming a check that passes everything, because may_refuse and
  // check_initial_text test whether there is one.
  if (checks.empty()) return {};
  if (checks.size() == 1) return checks.front();
  // The list moves into the function, which outlives this call as part of the field's rules.
  return [checks = std::move(checks)](std::string_view text) -> std::optional<std::string> {
    for (const TextCheck& check : checks) {
      if (std::optional<std::string> refusal = check(text)) return refusal;
    }
    return std::nullopt;
  };
}

void apply_kind(const KindOptions& kind, FieldOptions& field) {
  // Comes before the field is changed, and kind_check counts on what it has established.
  check_fit(kind);
  TextCheck own = kind_check(kind, field);
  TextCheck pattern = kind.pattern ? pattern_check(*kind.pattern, kind.message) : TextCheck();
  // The kind's own check stands first, so its reason is the one given when the pattern refuses the
  // text as well.
  field.rules.check = first_refusal({std::move(own), std::move(pattern)});
  field.rules.required = kind.required;
  // Only ever turned on, so a setting the caller made beforehand stays.
  if (kind.first_key_replaces) field.keys.first_key_replaces = true;
  field.rules.rule_message = kind.message;
}

bool may_refuse(const FieldOptions& field) {
  if (field.rules.check || field.rules.required) return true;
  if (const Text* text = std::get_if<Text>(&field.kind)) {
    // A numeric field can refuse an unfinished number without any check in its rules, so it needs
    // room for a message too.
    return text->numeric != any_text && !text->accept_incomplete_number;
  }
  // Every other kind has a rule of its own that may refuse, or refuses a
  // character with a message.
  return true;
}

void check_initial_text(const FieldOptions& field, bool utf8) {
  // A console in memory, just as wide as the field, lets the real editor judge the text without
  // touching the terminal.
  MemoryConsole console(1, field.width);
  console.set_text_is_utf8(utf8);
  FieldOptions trial = field;
  // The field's own place, and that of its message, may lie outside this small console.
  trial.row = 1;
  trial.column = 1;
  trial.message = {};
  // Made before the test for empty text, so whatever its constructor throws reaches the caller
  // even when there is no initial value.
  const FieldEditor editor(console, trial);
  // An empty start is not held against the rules; otherwise --required would refuse each field
  // that begins empty.
  if (field.text.empty()) return;
  std::optional<std::string> refusal = editor.rule_refusal();
  // The check gets the text as the editor holds it, not as it was given, and only when the field's
  // built-in rule had no objection.
  if (!refusal && field.rules.check) refusal = field.rules.check(editor.work_text());
  if (refusal) {
    throw FieldTextInvalid("the initial value \"" + shown_on_one_line(field.text) +
                           "\" is refused: " + *refusal);
  }
}

}  // namespace fieldentry::tools
