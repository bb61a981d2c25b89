// A field of text: any text the console can show, or a number in one of
// the numeric modes, masked or not, with the earlier answers and the
// suggestions it may have. Its editing is the editor's own; the kind adds
// the numeric rules and the suggestions.
#include <fieldentry/field_history.h>

#include <utility>

#include "input/field_setup.h"
#include "input/field_suggestions.h"
#include "input/kinds/kinds.h"
#include "input/numeric_parts.h"

namespace fieldentry {
namespace {

// How a numeric mode judges a key: by the text it makes (the struct call,
// a form), or by the text before it (the classic call).
enum class NumberRule { by_text, by_key };

class TextKind final : public KindEditing {
 public:
  TextKind(int numeric, NumberRule rule, bool incomplete_leaves)
      : KindEditing({.judges_text = numeric != any_text}),
        numeric_(numeric),
        rule_(rule),
        incomplete_leaves_(incomplete_leaves) {}

  void suggest_from(const FieldHistory* history, Suggestions suggest) {
    take_keys();
    suggestions_.emplace(history, std::move(suggest), [this](const std::string& text) {
      try {
        check_text(text);
        return true;
      } catch (const FieldTextInvalid&) {
        return false;
      }
    });
  }

  std::optional<std::string> refusal() const override {
    if (numeric_ == any_text || incomplete_leaves_) return std::nullopt;
    return complete_number(numeric_)(value());
  }

  std::string held(std::string_view text) const override {
    const FieldSetup& setup = host().setup();
    return setup.display ? safe_text(text, setup.utf8()) : std::string(text);
  }
  void check_text(std::string_view text) const override { check_text_fits(host().setup(), text); }

  bool allows(const ProposedText& proposed) const override {
    if (numeric_ == any_text || proposed.typed == 0) return true;
    if (proposed.typed >= 0x80) return false;
    if (rule_ == NumberRule::by_key) {
      return numeric_key_allowed(numeric_, static_cast<char>(proposed.typed), proposed.was_before,
                                 proposed.was_after, proposed.index == 0);
    }
    return numeric_text_allowed(numeric_, proposed.before, proposed.after);
  }

  bool key(KeyPress key) override {
    if (!suggestions_) return false;
    if (key == extended(scan::up) || key == extended(scan::down)) {
      if (!suggestions_->has_history()) return false;
      suggestions_->recall(host(), key == extended(scan::up));
      return true;
    }
    if (key == extended(scan::right) || key == extended(scan::end)) {
      return suggestions_->take_suggestion(host());
    }
    if (key == ordinary(key::tab)) {
      suggestions_->complete(host());
      return true;
    }
    return false;
  }

  bool keeps(KeyPress key) const override {
    if (!suggestions_) return false;
    if (key == ordinary(key::tab)) return suggestions_->keeps_tab(host());
    return suggestions_->has_history() &&
           (key == extended(scan::up) || key == extended(scan::down));
  }

  // Tab again puts the list away; any other key puts it away and goes on.
  bool list_key(KeyPress key) override {
    if (!suggestions_ || !suggestions_->list_open()) return false;
    suggestions_->close_list(host());
    return key == ordinary(key::tab);
  }

  void shown(bool all) override {
    if (suggestions_) suggestions_->show(host(), all);
  }

  void left() override {
    if (!suggestions_) return;
    if (suggestions_->list_open()) suggestions_->close_list(host());
    suggestions_->show(host(), false);
  }

 private:
  int numeric_;
  NumberRule rule_;
  bool incomplete_leaves_;
  std::optional<FieldSuggestions> suggestions_;
};

// A shown field's text is not bound by the limit (`bounded` false), but
// the limit must still be one.
void check_max_length(const Text& text, int characters, bool bounded) {
  if (text.max_length < unlimited_length) {
    throw FieldOptionsInvalid("max_length " + std::to_string(text.max_length) +
                              ": give the most characters, 0 for the width, or unlimited_length");
  }
  if (bounded && text.max_length > 0 && characters > text.max_length) {
    throw FieldTextInvalid("the initial text has " + std::to_string(characters) +
                           " characters, more than max_length " + std::to_string(text.max_length));
  }
}

MaskKind mask_kind(const std::optional<std::string>& mask, bool utf8) {
  if (!mask) return MaskKind::none;
  if (mask->empty()) return MaskKind::hidden;
  if (!one_cell_character(*mask, utf8)) {
    throw FieldTextInvalid(
        "the mask must be one character one cell wide (or empty, to show "
        "nothing), not " +
        std::to_string(mask->size()) + " bytes");
  }
  return MaskKind::character;
}

}  // namespace

std::unique_ptr<KindEditing> make_text_kind(const Text& text, const FieldOptions& options,
                                            FieldSetup& setup) {
  const bool utf8 = setup.utf8();
  // A shown field holds text of any length, made safe to show.
  if (setup.display) {
    setup.text = safe_text(options.text, utf8);
  } else {
    check_showable(options.text, utf8, "the initial text");
  }
  const TextMeasure measure = measure_text(setup.text, utf8);
  check_max_length(text, measure.count, !setup.display);
  ViewLook& look = setup.look;
  look.mask = mask_kind(text.mask, utf8);
  if (look.mask == MaskKind::character) look.mask_text = *text.mask;
  if (look.mask != MaskKind::none && (text.history || text.suggest)) {
    throw FieldOptionsInvalid("a masked field takes neither a history nor suggestions");
  }
  setup.max_length = setup.display          ? unlimited_length
                     : text.max_length == 0 ? std::max(options.width, measure.count)
                                            : text.max_length;
  look.scrolls = setup.max_length == unlimited_length || setup.max_length > options.width ||
                 look.shown_cells(measure.count, measure.cells) > options.width;
  look.markers = look.scrolls && options.width >= 4;
  look.from_start = setup.display;
  if (!setup.display) check_text_fits(setup, setup.text, "the initial text");
  auto kind =
      std::make_unique<TextKind>(text.numeric, NumberRule::by_text, text.accept_incomplete_number);
  if (setup.editing_keys && !setup.display && (text.history || text.suggest)) {
    kind->suggest_from(text.history, text.suggest);
  }
  return kind;
}

std::unique_ptr<KindEditing> make_classic_text_kind(int numeric) {
  return std::make_unique<TextKind>(numeric, NumberRule::by_key, true);
}

}  // namespace fieldentry
