#include "input/paste_feeder.h"

#include <fieldentry/text.h>

#include "console/characters.h"

namespace fieldentry {
namespace {

bool is_c1_control(char32_t code_point) { return code_point >= 0x80 && code_point < 0xA0; }

// The bytes of the last code point of UTF-8 text.
std::string_view last_code_point(std::string_view text) {
  std::size_t start = text.size();
  while (start > 0 && text.size() - start < 4) {
    --start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
  }
  return text.substr(start);
}

}  // namespace

void PasteFeeder::start() {
  beeped_ = false;
  carry_.clear();
  carry_dropped_ = false;
}

bool PasteFeeder::first_refusal() {
  if (beeped_) return false;
  beeped_ = true;
  return true;
}

PasteFeeder::Fed PasteFeeder::feed(std::string_view text, PasteTarget& target) {
  Fed fed;
  if (!utf8_) {
    for (std::size_t at = 0; at < text.size(); ++at) {
      // A byte the console cannot show here is dropped.
      if (!is_printable_ascii(static_cast<unsigned char>(text[at]))) continue;
      const std::string_view byte = text.substr(at, 1);
      if (target.full_for(byte)) {
        fed.refused = true;
        break;
      }
      offer_code_points(byte, target, fed);
    }
    return fed;
  }
  std::size_t at = continue_carry(text, target, fed);
  while (at < text.size()) {
    const std::string_view first = text.substr(at, decode_code_point(text, at).length);
    if (target.full_for(first)) {
      // Each character of the piece from here on would be a new one, and
      // what the next piece goes on with of its last one goes with it.
      fed.refused = true;
      carry_.assign(last_code_point(text));
      carry_dropped_ = true;
      break;
    }
    const std::size_t size = grapheme_size(text, at);
    const std::string_view character = text.substr(at, size);
    const bool invalid = size == 1 && static_cast<unsigned char>(character[0]) >= 0x80;
    const bool kept = !invalid && offer_code_points(character, target, fed);
    if (character.size() <= longest_character) {
      carry_.assign(character);
      carry_dropped_ = !kept;
    } else {
      carry_.clear();
    }
    at += size;
  }
  return fed;
}

// The code points at the start of a piece that go on the last character of
// the piece before: they go where it went. Returns their length.
std::size_t PasteFeeder::continue_carry(std::string_view text, PasteTarget& target, Fed& fed) {
  if (carry_.empty() || text.empty()) return 0;
  seam_.assign(carry_).append(text.substr(0, longest_character));
  const std::size_t size = grapheme_size(seam_, 0);
  if (size <= carry_.size()) return 0;
  const std::size_t continued = size - carry_.size();
  if (!carry_dropped_) carry_dropped_ = !offer_code_points(text.substr(0, continued), target, fed);
  carry_.append(text.substr(0, continued));
  if (carry_.size() > longest_character) carry_.clear();
  return continued;
}

// Offers the code points of one pasted character in turn; the rest of the
// character goes with the first that does not go in. Returns whether all did.
bool PasteFeeder::offer_code_points(std::string_view code_points, PasteTarget& target, Fed& fed) {
  for (std::size_t at = 0; at < code_points.size();) {
    char32_t code_point = static_cast<unsigned char>(code_points[at]);
    std::size_t length = 1;
    if (utf8_) {
      const DecodedCodePoint decoded = decode_code_point(code_points, at);
      code_point = decoded.code_point;
      length = decoded.length;
    }
    const std::string_view bytes = code_points.substr(at, length);
    at += length;
    if (utf8_ && is_c1_control(code_point)) return false;
    const Offer result = target.offer(code_point, bytes);
    if (result == Offer::taken) {
      fed.taken = true;
      continue;
    }
    if (result == Offer::refused) fed.refused = true;
    return false;
  }
  return true;
}

}  // namespace fieldentry
