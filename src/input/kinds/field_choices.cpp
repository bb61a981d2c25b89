#include "input/kinds/field_choices.h"

#include <fieldentry/text.h>

#include <unordered_set>

#include "console/characters.h"

namespace fieldentry {
namespace {

// How many bytes of `choice` `typed` matches, code point by code point in
// upper case; nothing when it is not the start of it.
std::optional<std::size_t> matched_bytes(std::string_view choice, std::string_view typed) {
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

// The choice as matched_bytes compares it: code point by code point in
// upper case, bytes that are not UTF-8 as they are. Two choices the same
// in any case have the same key.
std::string upper_key(std::string_view choice) {
  std::string key;
  key.reserve(choice.size());
  for (std::size_t at = 0; at < choice.size();) {
    const DecodedCodePoint c = decode_code_point(choice, at);
    if (c.valid) {
      key += encode_utf8(upper_case(c.code_point));
    } else {
      // Apart from any code point's bytes: a byte that is not UTF-8 stands
      // for itself alone.
      key += '\xFF';
      key.append(choice.substr(at, c.length));
    }
    at += c.length;
  }
  return key;
}

}  // namespace

std::optional<FieldChoices> FieldChoices::make(std::vector<std::string> choices,
                                               std::string& error) {
  // A set of keys rather than every pair: a list may be long.
  std::unordered_set<std::string> seen;
  seen.reserve(choices.size());
  for (const std::string& choice : choices) {
    if (choice.empty()) {
      error = "a choice is empty";
      return std::nullopt;
    }
    if (!seen.insert(upper_key(choice)).second) {
      error = "the choice \"" + shown_on_one_line(choice) + "\" comes twice";
      return std::nullopt;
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
    if (matched_bytes(choice(i), typed)) found.push_back(i);
  }
  return found;
}

}  // namespace fieldentry
