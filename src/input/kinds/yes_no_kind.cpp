// A yes/no field: one of two characters, or nothing. Typing either (in
// either case) makes it the text, Space switches, nothing else goes in; the
// line editor's keys have nothing to move over, cut or swap.
#include <fieldentry/text.h>

#include "console/characters.h"
#include "input/field_setup.h"
#include "input/kinds/kinds.h"

namespace fieldentry {
namespace {

class YesNoKind final : public KindEditing {
 public:
  YesNoKind(std::string yes, std::string no)
      : KindEditing({.does_verbs = true, .takes_keys = true}),
        yes_(std::move(yes)),
        no_(std::move(no)) {}

  void check_text(std::string_view text) const override {
    if (!text.empty() && text != yes_ && text != no_) {
      throw FieldTextInvalid("a yes/no field holds \"" + yes_ + "\", \"" + no_ + "\" or nothing");
    }
  }

  bool key(KeyPress key) override {
    if (key.extended) return false;
    type(static_cast<char32_t>(key.code));
    return true;
  }

  // Never emptied, and none of the line editor's keys: the moves too would
  // go nowhere in one character.
  bool verb(VerbKey verb) override {
    if (!verb.line_editor && verb.verb != Verb::delete_under) return false;
    host().refuse();
    return true;
  }

  // The paste's first character, as typed.
  std::optional<bool> paste(std::string_view text) override {
    if (text.empty()) return false;
    const DecodedCodePoint first = decode_code_point(text, 0);
    type(first.valid ? first.code_point : 0);
    return false;
  }

  bool selects() const override { return false; }

 private:
  void type(char32_t code_point) {
    if (code_point == ' ') return set(value() == yes_ ? no_ : yes_);
    const std::string typed = encode_utf8(code_point);
    const auto same = [&](const std::string& choice) {
      return typed == choice ||
             encode_utf8(upper_case(code_point)) ==
                 encode_utf8(upper_case(decode_code_point(choice, 0).code_point));
    };
    if (same(yes_)) return set(yes_);
    if (same(no_)) return set(no_);
    host().refuse();
  }

  void set(const std::string& value) {
    if (value != this->value()) host().retype(value);
  }

  std::string yes_;
  std::string no_;
};

}  // namespace

std::unique_ptr<KindEditing> make_yes_no_kind(const YesNo& yes_no, const FieldOptions& options,
                                              FieldSetup& setup) {
  const bool utf8 = setup.utf8();
  const std::vector<std::string_view> two = characters_of(yes_no.pair, utf8);
  const bool fits = two.size() == 2 && one_cell_character(two[0], utf8) &&
                    one_cell_character(two[1], utf8) && two[0] != two[1];
  if (!fits) {
    throw FieldTextInvalid(
        "the yes/no pair must be two different characters one cell wide, not \"" +
        shown_on_one_line(yes_no.pair) + "\"");
  }
  std::string yes(two[0]);
  std::string no(two[1]);
  if (!options.text.empty() && options.text != yes && options.text != no) {
    throw FieldTextInvalid("the initial text of a yes/no field is \"" + yes + "\", \"" + no +
                           "\" or empty, not \"" + shown_on_one_line(options.text) + "\"");
  }
  setup.max_length = 1;
  return std::make_unique<YesNoKind>(std::move(yes), std::move(no));
}

}  // namespace fieldentry
