// The one place a field's kind is chosen.
#include <variant>

#include "input/field_setup.h"
#include "input/kinds/kinds.h"

namespace fieldentry {
namespace {

// A visitor of lambdas, one a kind: a kind left out does not compile.
template <typename... Ways>
struct Each : Ways... {
  using Ways::operator()...;
};
template <typename... Ways>
Each(Ways...) -> Each<Ways...>;

}  // namespace

std::unique_ptr<KindEditing> make_kind(const FieldOptions& options, FieldSetup& setup) {
  return std::visit(
      Each{
          [&](const Text& text) { return make_text_kind(text, options, setup); },
          [&](const Picture& picture) { return make_picture_kind(picture, options, setup); },
          [&](const YesNo& yes_no) { return make_yes_no_kind(yes_no, options, setup); },
          [&](const Choices& choices) { return make_choice_kind(choices, options, setup); },
          [&](const SteppedNumber& stepped) { return make_stepped_kind(stepped, options, setup); },
      },
      options.kind);
}

}  // namespace fieldentry
