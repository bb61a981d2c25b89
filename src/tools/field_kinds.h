// The kinds of field both tools offer, and the options that shape them: a
// kind's name and its options, read from the command line, and the
// FieldOptions they make.
//
// Kinds: text (any text), whole (a whole number), 1-9 (a number with at
// most that many decimals), mask (any text, shown as *), date, time, ipv4,
// yesno and choice. Options: --picture and --partial (text), --range
// (whole, decimals, date, time), --step (whole), --pattern (all but yesno
// and choice), --choices (choice), --date-format (date, time), --required,
// --first-key-replaces and --message (all); fieldentry-ask's --mask and
// --max-length (the kinds of text: text without --picture, whole without
// --step, decimals, mask, ipv4).
#pragma once

#include <fieldentry/field_input.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fieldentry::tools {

enum class Kind { text, whole, decimals, mask, date, time, ipv4, yesno, choice };

inline constexpr int most_kind_decimals = 9;

struct KindOptions {
  Kind kind = Kind::text;
  // any_text, whole_number or the decimals, as FieldOptions::numeric.
  int numeric = any_text;
  std::optional<std::string> picture;
  // --range as parse_range reads it.
  std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>> range;
  std::optional<std::string> pattern;
  std::optional<std::vector<std::string>> choices;
  std::optional<std::string> date_format;
  // --step N: Up and Down count a whole number in steps of N.
  std::optional<long long> step;
  // A picture filled in part may be left.
  bool partial = false;
  // fieldentry-ask's --mask and --max-length.
  std::optional<std::string> mask;
  int max_length = 0;
  bool required = false;
  bool first_key_replaces = false;
  std::string message;
};

// Sets the kind from its name; false for a name that is none.
bool set_kind(std::string_view name, KindOptions& kind);
// What set_kind takes, for messages.
std::string kind_names();

// The lines of --help on the kind options.
std::string kind_options_help();

// Whether `option` is one of the kind options taking a value (--picture,
// --range, --step, --pattern, --choices, --date-format, --message) or a
// flag (--required, --first-key-replaces, --partial).
bool is_valued_kind_option(std::string_view option);
bool is_kind_flag(std::string_view option);
// Reads a valued option's value into `kind` (or sets a flag); returns why
// the value is wrong, or nothing when it is good.
std::string read_kind_option(std::string_view option, const std::string& value, KindOptions& kind);
void set_kind_flag(std::string_view option, KindOptions& kind);

// 'A,B,C' with "\," for a comma and "\\" for a backslash; nothing when a
// backslash is followed by anything else.
std::optional<std::vector<std::string>> parse_choices(std::string_view text);

// A check that is the checks in order, the first refusal winning; empty
// checks are left out.
TextCheck first_refusal(std::vector<TextCheck> checks);

// Sets in `field` what the kind and its options make: its kind, filter,
// check, required, first key replacing and rule message. Throws
// FieldOptionsInvalid for an option the kind does not take, or one it
// cannot (a range with no numbers in it, a pattern that does not compile,
// an empty or repeated choice, a date format that is none).
void apply_kind(const KindOptions& kind, FieldOptions& field);

// Whether the field's own rules or its check may refuse its value, so that
// a message has somewhere to go.
bool may_refuse(const FieldOptions& field);

// Throws FieldTextInvalid when the field's own rules (a complete number)
// or its check refuse its initial text (an empty one is not checked), or when the field could not
// take it, as field_input would: the field tried on a console of its own size.
void check_initial_text(const FieldOptions& field, bool utf8);

}  // namespace fieldentry::tools
