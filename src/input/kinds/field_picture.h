// A field's picture: a template of positions and literals. A position takes
// one character of a kind: '9' a digit, 'A' a letter, 'N' a letter or a
// digit, 'X' any character, '!' any character, kept in upper case. Any other
// character of the template, and one after '\', is a literal: drawn from the
// start, never typed over, moved or deleted.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fieldentry {

class FieldPicture {
 public:
  enum class Takes { literal, digit, letter, letter_or_digit, any, upper };

  struct Slot {
    Takes takes = Takes::literal;
    std::string literal;  // a literal's character
  };

  // The picture a template describes; nothing, with `error` set, for a
  // template that is empty, ends in a lone '\', has no position, or a
  // character that is not one cell (`utf8`: the template is UTF-8).
  static std::optional<FieldPicture> parse(std::string_view pattern, bool utf8, std::string& error);

  // The template it was made from.
  const std::string& source() const { return source_; }
  int size() const { return static_cast<int>(slots_.size()); }
  const Slot& slot(int i) const { return slots_[static_cast<std::size_t>(i)]; }
  bool is_position(int i) const { return i >= 0 && i < size() && !is_literal(i); }
  bool is_literal(int i) const { return slot(i).takes == Takes::literal; }

  // The first position at or after i, or size() when there is none.
  int position_from(int i) const;
  // The last position at or before i, or -1 when there is none.
  int position_before_or_at(int i) const;
  int first_position() const { return position_from(0); }

  // Whether position i takes the code point, and the code point as kept
  // there ('!' keeps ASCII letters in upper case).
  bool takes(int i, char32_t code_point) const;
  static char32_t as_kept(const Slot& slot, char32_t code_point);

 private:
  std::string source_;
  std::vector<Slot> slots_;
};

// Characters given one by one filling a picture's positions in order, as a
// paste fills them: a literal of the picture passed over may come in the
// text too ("2026-12-24" and "20261224" both fill "9999-99-99"), and is then
// skipped.
class PictureFiller {
 public:
  // Filling from position on; the literals just before it may be skipped.
  PictureFiller(const FieldPicture& picture, int position);

  enum class Step { skipped, fits, refused };
  // What becomes of the next character (its bytes and first code point):
  // skipped as a literal just passed over, fits the position (position()),
  // or refused (no position left, or not of its kind).
  Step next(std::string_view character, char32_t code_point);
  int position() const { return position_; }
  // The character went in at position(): on to the next position.
  void filled();

 private:
  const FieldPicture* picture_;
  int position_;
  // The literals passed over since the last position filled.
  int literals_from_ = 0;
  int literals_to_ = 0;
};

}  // namespace fieldentry
