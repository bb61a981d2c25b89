/*
 * Finds the choices that a typed text begins, ignoring case, and builds a list only when its
 * choices are non-empty and distinct under that same comparison. The prefix test in matched_bytes
 * serves the duplicate check and both lookups, so they agree on what counts as equal.
 */
#include "input/field_choices.h"

#include <fieldentry/text.h>

#include "console/characters.h"

namespace fieldentry {
namespace {

// How many bytes of `choice` `typed` matches, code point by code point in
// upper case; nothing when it is not the start of it.
std::optional<std::size_t> matched_bytes(std::string_view choice, std::string_view typed) {
  // Each text has its own offset because characters equal in upper case can differ in byte length;
  // the result counts bytes of the choice, not of the typed text.
  std::size_t at = 0;
  for (std::size_t k = 0; k < typed.size();) {
    if (at >= choice.size()) return std::nullopt;
    const DecodedCodePoint t = decode_code_point(typed, k);
    const DecodedCodePoint c = decode_code_point(choice, at);
    const bool same = t.valid && c.valid ? upper_case(t.code_point) == upper_case(c.code_point)
                                         : typed.substr(k, t.length) == choice.substr(at, c.length);
    if (!same) return std::nullopt;
    k += t.length;
    at += c.length;
  }
  return at;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  const std::optional<std::size_t> matched = matched_bytes(a, b);
  // A prefix alone is not enough: "yes" against "ye" matches 2 bytes of 3, so the two may stand in
  // one list.
  return matched && *matched == a.size();
}

}  // namespace

std::optional<FieldChoices> FieldChoices::make(std::vector<std::string> choices,
                                               std::string& error) {
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].empty()) {
      error = "a choice is empty";
      return std::nullopt;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (same_ignoring_case(choices[i], choices[j])) {
        error = "the choice \"" + shown_on_one_line(choices[i]) + "\" comes twice";
        return std::nullopt;
      }
    }
  }
  FieldChoices list;
  list.choices_ = std::move(choices);
  return list;
}

FieldChoices::Match FieldChoices::first_match(std::string_view typed) const {
  for (int i = 0; i < size(); ++i) {
    if (const std::optional<std::size_t> matched = matched_bytes(choice(i), typed)) {
      return {i, *matched};
    }
  }
  return {};
}

std::vector<int> FieldChoices::matches(std::string_view typed) const {
  std::vector<int> found;
  for (int i = 0; i < size(); ++i) {
    // Tests that a result exists, not its value: an empty typed text matches 0 bytes and so finds
    // the whole list.
    if (matched_bytes(choice(i), typed)) found.push_back(i);
  }
  return found;
}

}  // namespace fieldentry
