/*
 * Turns a template into a row of slots and fits characters into them. The template is checked
 * once, while it is parsed, so the lookups can take each slot to be one character and one cell. A
 * caller filling a picture gives each character to next(), stores it when it fits, then calls
 * filled() to go on to the next position. The last function goes the other way and takes the
 * literals out of a filled text.
 */
#include "input/kinds/field_picture.h"

#include <fieldentry/field_input.h>
#include <fieldentry/text.h>

#include "console/characters.h"

namespace fieldentry {
namespace {

FieldPicture::Takes takes_of(char c) {
  switch (c) {
    case '9':
      return FieldPicture::Takes::digit;
    case 'A':
      return FieldPicture::Takes::letter;
    case 'N':
      return FieldPicture::Takes::letter_or_digit;
    case 'X':
      return FieldPicture::Takes::any;
    case '!':
      return FieldPicture::Takes::upper;
    default:
      return FieldPicture::Takes::literal;
  }
}

bool is_digit(char32_t code_point) { return code_point >= '0' && code_point <= '9'; }

}  // namespace

std::optional<FieldPicture> FieldPicture::parse(std::string_view pattern, bool utf8,
                                                std::string& error) {
  FieldPicture picture;
  picture.source_.assign(pattern);
  bool any_position = false;
  for (std::size_t at = 0; at < pattern.size();) {
    bool escaped = false;
    if (pattern[at] == '\\') {
      if (at + 1 == pattern.size()) {
        error = "the picture ends in a lone \\";
        return std::nullopt;
      }
      escaped = true;
      ++at;
    }
    const std::size_t size = utf8 ? grapheme_size(pattern, at) : 1;
    const std::string_view character = pattern.substr(at, size);
    const bool one_cell = utf8 ? grapheme_width(character) == 1
                               : is_printable_ascii(static_cast<unsigned char>(character[0]));
    if (!one_cell) {
      error =
          "the picture has a character that is not one cell wide at byte " + std::to_string(at + 1);
      return std::nullopt;
    }
    Slot slot;
    // Only a single unescaped byte can name a kind: "\9" is a literal 9, and an A with a combining
    // accent is a longer grapheme, so a literal too.
    slot.takes = escaped || size != 1 ? Takes::literal : takes_of(character[0]);
    if (slot.takes == Takes::literal) slot.literal.assign(character);
    any_position = any_position || slot.takes != Takes::literal;
    picture.slots_.push_back(std::move(slot));
    at += size;
  }
  if (!any_position) {
    error = "the picture has no position to fill (9, A, N, X or !)";
    return std::nullopt;
  }
  return picture;
}

// i must not be negative, as is_literal reads the slot unchecked; an i at or past the end comes
// back as it is.
int FieldPicture::position_from(int i) const {
  while (i < size() && is_literal(i)) ++i;
  return i;
}

int FieldPicture::position_before_or_at(int i) const {
  while (i >= 0 && is_literal(i)) --i;
  return i;
}

bool FieldPicture::takes(int i, char32_t code_point) const {
  switch (slot(i).takes) {
    case Takes::literal:
      return false;
    case Takes::digit:
      return is_digit(code_point);
    case Takes::letter:
      return is_letter(code_point);
    case Takes::letter_or_digit:
      return is_letter(code_point) || is_digit(code_point);
    case Takes::any:
    case Takes::upper:
      return true;
  }
  return false;
}

char32_t FieldPicture::as_kept(const Slot& slot, char32_t code_point) {
  return slot.takes == Takes::upper ? upper_case(code_point) : code_point;
}

PictureFiller::PictureFiller(const FieldPicture& picture, int position)
    : picture_(&picture), position_(picture.position_from(position)) {
  // In "(99) 99", filling from 0 starts at position 1 with the literals 0 to 1 open, so a leading
  // "(" may be skipped. The picture is held by pointer and must outlive the filler.
  literals_to_ = position_;
  literals_from_ = position_;
  while (literals_from_ > 0 && picture.is_literal(literals_from_ - 1)) --literals_from_;
}

PictureFiller::Step PictureFiller::next(std::string_view character, char32_t code_point) {
  // Literals go first: in "9-X" a '-' after the digit is skipped, not put in the X.
  if (literals_from_ < literals_to_ && picture_->slot(literals_from_).literal == character) {
    ++literals_from_;
    return Step::skipped;
  }
  literals_from_ = literals_to_;
  if (position_ >= picture_->size() || !picture_->takes(position_, code_point)) {
    return Step::refused;
  }
  return Step::fits;
}

void PictureFiller::filled() {
  // Set before position_ moves, since it needs the old one: in "99-99", filling position 1 opens
  // literals 2 to 3 and goes on to position 3.
  literals_from_ = position_ + 1;
  position_ = picture_->position_from(position_ + 1);
  literals_to_ = position_;
}

std::string picture_positions(std::string_view text, std::string_view picture) {
  std::string error;
  const std::optional<FieldPicture> parsed = FieldPicture::parse(picture, true, error);
  if (!parsed) return std::string(text);
  std::string positions;
  int i = 0;
  for (std::size_t at = 0; at < text.size(); ++i) {
    const std::size_t size = grapheme_size(text, at);
    const std::string_view character = text.substr(at, size);
    at += size;
    if (i >= parsed->size()) return std::string(text);
    if (!parsed->is_literal(i)) {
      positions += character;
    } else if (character != parsed->slot(i).literal) {
      return std::string(text);
    }
  }
  // "12-34" in "99-99" gives "1234"; a text too short for the picture comes back whole.
  return i == parsed->size() ? positions : std::string(text);
}

}  // namespace fieldentry
