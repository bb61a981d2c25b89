// field_input's two calls and FieldEditor's face; the field itself is in
// field_editor.cpp.
#include <fieldentry/field_input.h>

#include <memory>

#include "input/field_editor.h"
#include "input/field_setup.h"
#include "input/key_loop.h"
#include "input/kinds/kinds.h"

namespace fieldentry {
namespace {

// The kind comes from `numeric` alone; position, width, `report_keys` and the starting text go
// into the setup.
FieldSetup classic_field(const Console& console, int row, int column, int width, int numeric,
                         bool report_keys, const std::string& text) {
  FieldSetup setup = classic_setup(console, row, column, width, report_keys, text);
  setup.kind = make_classic_text_kind(numeric);
  return setup;
}

// The options checked, the field's kind made from them.
FieldSetup options_field(const Console& console, const FieldOptions& options, FieldRole role) {
  FieldSetup setup = options_setup(console, options, role);
  setup.kind = make_kind(options, setup);
  // Set after the two calls above, so a value the caller gave wins over what the setup holds by
  // then; left unset, the setup's own value stays.
  if (options.keys.first_key_replaces) setup.first_key_replaces = *options.keys.first_key_replaces;
  return setup;
}

}  // namespace

// Builds the whole setup, kind included, and drops it. With nothing returned, a refusal can reach
// the caller only as an exception, and no field is opened.
void check_field_options(const Console& console, const FieldOptions& options, FieldRole role) {
  options_field(console, options, role);
}

FieldEditor::FieldEditor(Console& console, int row, int column, int width, int numeric,
                         bool report_keys, const std::string& text)
    : field_(std::make_unique<Field>(
          console, classic_field(console, row, column, width, numeric, report_keys, text))) {}

FieldEditor::FieldEditor(Console& console, const FieldOptions& field)
    : FieldEditor(console, field, FieldRole::entry) {}

FieldEditor::FieldEditor(Console& console, const FieldOptions& field, FieldRole role)
    : field_(std::make_unique<Field>(console, options_field(console, field, role))) {}

// Defaulted here, where `Field` is a complete type, as the `unique_ptr` needs to destroy it. A
// moved-from editor holds a null `field_`, and the calls below don't check for that.
FieldEditor::FieldEditor(FieldEditor&&) noexcept = default;
FieldEditor::~FieldEditor() = default;

void FieldEditor::handle_key(KeyPress key) { field_->handle_key(key); }
void FieldEditor::sound_pending_beep() { field_->sound_pending_beep(); }
void FieldEditor::finish() { field_->finish(); }
void FieldEditor::leave() { field_->leave(); }
void FieldEditor::enter(bool insert) { field_->enter(insert); }
void FieldEditor::select_all() { field_->select_all(); }
void FieldEditor::resume() { field_->resume(); }
bool FieldEditor::insert_text(std::string_view text) { return field_->insert_text(text); }
void FieldEditor::replace_text(const std::string& text) { field_->replace_text(text); }
void FieldEditor::refuse(const std::string& message) { field_->refuse_with(message); }
std::optional<std::string> FieldEditor::rule_refusal() const { return field_->rule_refusal(); }
bool FieldEditor::done() const { return field_->done(); }
bool FieldEditor::empty() const { return field_->empty(); }
bool FieldEditor::full() const { return field_->full(); }
bool FieldEditor::takes_every_key() const { return field_->takes_every_key(); }
bool FieldEditor::keeps_key(KeyPress key) const { return field_->keeps_key(key); }
bool FieldEditor::beep_pending() const { return field_->beep_pending(); }
bool FieldEditor::insert_mode() const { return field_->insert_mode(); }
int FieldEditor::key_code() const { return field_->key_code(); }
// A reference into the field's kind, not a copy: it must not outlive the editor.
const std::string& FieldEditor::work_text() const { return field_->text(); }
// Counts from 1: with the cursor before the first character (0 characters to its left) this gives
// 1.
int FieldEditor::index() const { return field_->index(); }

FieldResult field_input(Console& console, const FieldOptions& field) {
  FieldEditor editor(console, field);
  run_key_loop(console, editor);
  // The text is copied into the result before `editor` is destroyed.
  return {editor.work_text(), editor.key_code()};
}

void field_input(Console& console, std::int16_t row, std::int16_t column, std::int16_t width,
                 std::int16_t numeric, std::int16_t& key_code, std::string& text) {
  // `key_code` carries a request in and the ending key out. It has to be read before it is zeroed
  // below: 5 on entry gives true, 0 gives false.
  const bool report_keys = key_code != 0;
  FieldEditor editor(console, row, column, width, numeric, report_keys, text);
  // If the key loop throws, the caller is left with 0 here and with `text` untouched, since that
  // is assigned only at the end.
  key_code = 0;
  run_key_loop(console, editor);
  key_code = static_cast<std::int16_t>(editor.key_code());
  text = editor.work_text();
}

}  // namespace fieldentry
