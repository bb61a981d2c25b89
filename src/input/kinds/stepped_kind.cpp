// A whole number that Up and Down count in steps within its bounds; typed
// as a whole number is, and checked against the bounds on leaving.
#include <fieldentry/field_ranges.h>

#include <algorithm>
#include <charconv>
#include <limits>

#include "input/field_setup.h"
#include "input/kinds/kinds.h"
#include "input/numeric_parts.h"

namespace fieldentry {
namespace {

using Number = long long;

class SteppedKind final : public KindEditing {
 public:
  // A bound that isn't given becomes the end of long long's range, so stepped() can clamp without
  // asking whether there is one.
  SteppedKind(const SteppedNumber& stepped, TextCheck bounds)
      : KindEditing({.judges_text = true, .takes_keys = true}),
        step_(stepped.step),
        lowest_(stepped.lowest.value_or(std::numeric_limits<Number>::min())),
        highest_(stepped.highest.value_or(std::numeric_limits<Number>::max())),
        bounds_(std::move(bounds)) {}

  std::optional<std::string> refusal() const override { return bounds_(value()); }
  void check_text(std::string_view text) const override { check_text_fits(host().setup(), text); }
  bool allows(const ProposedText& proposed) const override {
    if (proposed.typed == 0) return true;
    // A code point of 0x80 or more is turned away first; what is left must make a whole number of
    // the two parts together.
    return proposed.typed < 0x80 &&
           numeric_text_allowed(whole_number, proposed.before, proposed.after);
  }

  bool key(KeyPress key) override {
    if (!keeps(key)) return false;
    // keeps() let only Up and Down through, so a key that isn't Up is Down here.
    count(key == extended(scan::up));
    return true;
  }
  bool keeps(KeyPress key) const override {
    return key == extended(scan::up) || key == extended(scan::down);
  }

 private:
  // The number a step up or down makes, within the bounds; an empty field
  // counts from 0, or the bound nearest it.
  std::optional<Number> stepped(bool up) const {
    const std::string& text = value();
    // The step isn't added to an empty field: with bounds 5 to 10 either key gives 5, with none it
    // gives 0.
    if (text.empty()) return std::clamp<Number>(0, lowest_, highest_);
    Number number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // A lone minus sign, or digits past long long's range, has no number to step from; count()
    // then refuses the key.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // A typed number may lie outside the bounds until the field is left, and a step brings it back
    // in: with highest 10, Down by 1 from 50 gives 10, not 49.
    return std::clamp(saturated_add(number, up ? step_ : -step_), lowest_, highest_);
  }

  static Number saturated_add(Number a, Number b) {
    constexpr Number most = std::numeric_limits<Number>::max();
    constexpr Number least = std::numeric_limits<Number>::min();
    // Compares before adding, since signed overflow is undefined; with b above 0, most - b can't
    // itself overflow.
    if (b > 0 && a > most - b) return most;
    if (b < 0 && a < least - b) return least;
    return a + b;
  }

  void count(bool up) {
    const std::optional<Number> next = stepped(up);
    if (!next || !host().fits_screen()) return host().refuse();
    const std::string text = std::to_string(*next);
    // At a bound the step changes nothing, so the key is refused. The texts are compared, not the
    // numbers: Up on "010" at highest 10 still rewrites it as "10".
    if (text == value()) return host().refuse();
    try {
      check_text(text);
    } catch (const FieldTextInvalid&) {
      return host().refuse();  // wider than the field
    }
    host().replace_with(text);
  }

  Number step_;
  Number lowest_;
  Number highest_;
  TextCheck bounds_;
};

}  // namespace

std::unique_ptr<KindEditing> make_stepped_kind(const SteppedNumber& stepped,
                                               const FieldOptions& options, FieldSetup& setup) {
  // A step of 0 would go nowhere and a negative one would swap Up and Down; from 1 up, -step_
  // always fits the type too.
  if (stepped.step < 1) {
    throw FieldOptionsInvalid("a stepped number's step is at least 1, not " +
                              std::to_string(stepped.step));
  }
  // std::clamp in stepped() is undefined when its low end is above its high end.
  if (stepped.lowest && stepped.highest && *stepped.lowest > *stepped.highest) {
    throw FieldOptionsInvalid("a stepped number's lowest " + std::to_string(*stepped.lowest) +
                              " is above its highest " + std::to_string(*stepped.highest));
  }
  const auto bound = [](const std::optional<Number>& value) -> std::optional<std::string> {
    if (!value) return std::nullopt;
    return std::to_string(*value);
  };
  TextCheck bounds = range_check(whole_number, bound(stepped.lowest), bound(stepped.highest));
  const bool utf8 = setup.utf8();
  check_showable(options.text, utf8, "the initial text");
  if (!numeric_text_allowed(whole_number, options.text, {})) {
    throw FieldTextInvalid("the initial text of a stepped number is not a whole number");
  }
  const TextMeasure measure = measure_text(options.text, utf8);
  // An initial text longer than the field raises the limit to its own length: six digits in a
  // width of 4 give 6, and the field scrolls.
  setup.max_length = std::max(options.width, measure.count);
  setup.look.scrolls = measure.cells > options.width;
  setup.look.markers = setup.look.scrolls && options.width >= 4;
  check_text_fits(setup, options.text, "the initial text");
  return std::make_unique<SteppedKind>(stepped, std::move(bounds));
}

}  // namespace fieldentry
