// A paste fed into a field in the pieces the console hands over. Each
// character goes in as if typed, through the field's own rules; a character
// cut between two pieces goes on where its start went; one beep serves the
// whole paste. The feeder knows nothing of the field but the two calls of
// PasteTarget.
#pragma once

#include <string>
#include <string_view>

namespace fieldentry {

// What became of one code point offered to the field.
enum class Offer { taken, refused, dropped };

class PasteTarget {
 public:
  // Whether the field has no room for a code point starting a new character.
  virtual bool full_for(std::string_view code_point) const = 0;
  // The code point in at the cursor, as if typed.
  virtual Offer offer(char32_t code_point, std::string_view bytes) = 0;

 protected:
  ~PasteTarget() = default;
};

// A character (a letter with its marks) takes no more code points past
// this many bytes: a paste of marks alone cannot grow one without end.
inline constexpr std::size_t longest_character = 128;

class PasteFeeder {
 public:
  // `utf8`: the pasted text is UTF-8; otherwise each byte is a character.
  explicit PasteFeeder(bool utf8) : utf8_(utf8) {}

  // A new paste begins: nothing carried over, no beep given yet.
  void start();

  struct Fed {
    bool taken = false;    // something went in
    bool refused = false;  // something was refused or did not fit
  };
  Fed feed(std::string_view piece, PasteTarget& target);

  // Whether this refusal is the paste's first, the one that beeps.
  bool first_refusal();

 private:
  std::size_t continue_carry(std::string_view text, PasteTarget& target, Fed& fed);
  bool offer_code_points(std::string_view code_points, PasteTarget& target, Fed& fed);

  bool utf8_;
  bool beeped_ = false;
  // The last character of the last piece, which the next piece may go on,
  // and whether it was dropped.
  std::string carry_;
  bool carry_dropped_ = false;
  std::string seam_;
};

}  // namespace fieldentry
