// Each kind of field made from its options: the checks its options and
// initial text must pass (FieldOptionsInvalid, FieldTextInvalid), what it
// sets in the setup (its limit, its look, whether its first key
// replaces), and its editing. make_kind chooses among them, in one place.
#pragma once

#include <fieldentry/field_input.h>

#include <memory>

#include "input/kinds/kind_editing.h"

namespace fieldentry {

struct FieldSetup;

// The kind FieldOptions::kind names, `setup` completed for it. The setup's
// place, rules, look and text are filled in already.
std::unique_ptr<KindEditing> make_kind(const FieldOptions& options, FieldSetup& setup);

std::unique_ptr<KindEditing> make_text_kind(const Text& text, const FieldOptions& options,
                                            FieldSetup& setup);
std::unique_ptr<KindEditing> make_picture_kind(const Picture& picture, const FieldOptions& options,
                                               FieldSetup& setup);
std::unique_ptr<KindEditing> make_yes_no_kind(const YesNo& yes_no, const FieldOptions& options,
                                              FieldSetup& setup);
std::unique_ptr<KindEditing> make_choice_kind(const Choices& choices, const FieldOptions& options,
                                              FieldSetup& setup);
std::unique_ptr<KindEditing> make_stepped_kind(const SteppedNumber& stepped,
                                               const FieldOptions& options, FieldSetup& setup);

// The classic call's text: its numeric mode judged key by key on the text
// before the key, as numeric_key_allowed does.
std::unique_ptr<KindEditing> make_classic_text_kind(int numeric);

}  // namespace fieldentry
