// Ready-made checks and filters for FieldOptions: a text matching a pattern,
// and an IPv4 address.
#pragma once

#include <fieldentry/field_input.h>

#include <string>
#include <string_view>

namespace fieldentry {

// A check that the whole text matches `pattern`, a PCRE2 (Perl-style)
// regular expression in UTF-8 mode, anchored at both ends: "[0-9]+" refuses
// "12a". An empty text is checked like any other ("^$|[0-9]+" lets it
// through). A text that is not valid UTF-8 is refused. A refused text gets
// `message`, or when it is empty "does not match " and the pattern (on one
// line, control characters as '?').
// Matching is bounded: a pattern that backtracks without end on a text (as
// "(a+)+$" on many a's and a '!') is given up after a fixed amount of work
// and the text refused with "the text took too long to check"; it never
// hangs and never accepts.
// The pattern is compiled here, once: one that does not compile throws
// FieldOptionsInvalid with PCRE2's reason and the offset in the pattern.
TextCheck pattern_check(std::string_view pattern, std::string message = {});

// A check that the text is an IPv4 address in dotted decimal: four numbers
// 0-255 with a dot between each two, nothing else (no spaces, no leading
// zeros: "010" is refused, "0" is not). A refused text gets `message`, or
// when it is empty "an IPv4 address: four numbers 0-255 with dots between"
// (with ", no leading zeros" when that is the fault).
TextCheck ipv4_check(std::string message = {});
// The keys an IPv4 address is typed with: digits, and a dot while the text
// has fewer than three (so never a fifth number). Give it with ipv4_check,
// which checks the numbers on leaving.
CharacterFilter ipv4_filter();

}  // namespace fieldentry
