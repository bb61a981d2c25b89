// Forms: several fields on one console, each with its label, moved between
// with the keyboard (and the mouse, where the console reports clicks), and
// checked before they are accepted.
//
// Keys:
// - Tab, Down and Enter go to the next field, Shift-Tab and Up to the one
//   before, Page Up and Page Down to the first and the last. Tab and
//   Shift-Tab go round from the last field to the first and back; the
//   others are refused with a beep where there is nowhere to go.
// - Enter on the last field, or any of the form's submit_keys in any field,
//   submits the form; Esc cancels it, and every field has its initial value
//   again (on the screen too).
// - A click on a field goes to it.
// - Every other key goes to the field the user is in, which handles it as
//   field_input does (FieldEditor).
// Fields passed over: read-only ones, and those whose skip_when says so
// when the cursor comes to them. The keys go to the next field that can be
// entered in their direction.
//
// Coming back to a field keeps its text and puts the cursor after it. The
// Insert key's mode is the form's: a field is entered in the mode the
// field before was left in (overwrite at first), so with the cursor at the
// end typing adds to the text in either mode.
//
// Checks: a field's check (FieldOptions::check) runs when the user leaves
// it forwards (Tab, Down, Enter, Page Down, a click on a later field) and
// when the form is submitted; a refusal keeps the user in the field, the
// cursor where it was, with one beep and the message on the form's message
// line until the next key that is not refused. Submitting checks the field
// the user is in, then every other field that can be entered, then the
// whole form (FormOptions::check); a refusal goes to the field it concerns,
// with its message.
//
// The form draws itself again after the screen changes size (a field that
// no longer fits is left out until it fits again) and, on a terminal, the
// console draws it again on the return from Ctrl-Z.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/field_input.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fieldentry {

class Form;

// Whether a field is passed over, asked when the cursor would come to it.
using FormCondition = std::function<bool(const Form& form)>;
// Told after a key or a paste changed the value of the field with this
// index; it may set other fields' values (a total, say).
using FormReaction = std::function<void(Form& form, int field)>;

// The whole form's refusal: the message, and the name of the field to go to
// (the field the user is in when no field that can be entered has it).
struct FormRefusal {
  std::string field;
  std::string message;
};
using FormCheck = std::function<std::optional<FormRefusal>(const Form& form)>;

struct FormField {
  // How the program names the field (Form::value, FormRefusal); empty, the
  // label is the name. Names that are not empty are each a field's own.
  std::string name = {};
  // Drawn in the form's label colours at (label_row, label_column): 0 for
  // the field's row, and for a column that ends the label one cell before
  // the field.
  std::string label = {};
  int label_row = 0;
  int label_column = 0;
  // Where the field stands, its width, its limit, mode, mask, placeholder,
  // filter and check; `text` is the initial value. The keys that end a
  // field and the message's place are the form's: report_keys,
  // report_home_end, checked_keys and the message options are not used.
  FieldOptions field = {};
  // Shown, never entered; a program may set its value.
  bool read_only = false;
  FormCondition skip_when = {};
  // Filling the field (every position of its picture, or as many cells as
  // it is wide) moves on to the next field, as Tab does.
  bool autoskip = false;
};

struct FormColors {
  int label_foreground = color::light_gray;
  int label_background = color::black;
  int field_foreground = color::white;
  int field_background = color::blue;
  int read_only_foreground = color::light_cyan;
  int read_only_background = color::black;
  int message_foreground = color::yellow;
  int message_background = color::black;
  // The editable fields' text style (text_style), for a screen without
  // colours; labels, read-only fields and messages are plain.
  int field_style = text_style::plain;
};

struct FormOptions {
  std::vector<FormField> fields = {};
  // Key codes (as in FieldResult: Tab 9, Enter 13, the scan code of an
  // extended key) that submit the form from any field.
  std::vector<int> submit_keys = {};
  FormCheck check = {};
  FormReaction on_change = {};
  // Where refusals' messages are shown, cut at the screen's edge: 0 for
  // nowhere (the beep alone), or a row of the screen.
  int message_row = 0;
  int message_column = 1;
  FormColors colors = {};
};

struct FormResult {
  bool submitted = false;
  // The key that submitted or cancelled the form.
  int key_code = 0;
  // In the fields' order; after a cancel, the initial values.
  std::vector<std::string> values = {};
};

// A form on a console, one key at a time. Form::run is: until done(): sound
// the pending beep, wait for a key, handle_key(key); then finish().
class Form {
 public:
  // Draws the labels and the fields, and puts the cursor after the text of
  // the first field that can be entered. Throws before drawing anything:
  // FieldOffScreen for a field or a label not on the screen,
  // FieldTextInvalid for a form without fields, fields or labels that
  // overlap, names given twice, and what field_input would throw for a
  // field.
  Form(Console& console, FormOptions options);
  Form(Form&&) noexcept;
  Form& operator=(Form&&) = delete;
  ~Form();

  FormResult run();

  // Any key press, resize_event, paste_event and click_event included.
  void handle_key(KeyPress key);
  void sound_pending_beep();
  // Hides the cursor, sets the thin-bar shape and the colours the form found.
  void finish();

  bool done() const;
  bool submitted() const;
  int key_code() const;
  bool beep_pending() const;
  bool insert_mode() const;

  int size() const;
  // The field the user is in, from 0; -1 when no field can be entered.
  int current() const;
  // Position of the cursor in the current field's text: 1 is the first
  // character; 0 when there is no current field.
  int cursor_index() const;
  // The field with that name, or -1.
  int index_of(std::string_view name) const;
  const FormField& field(int index) const;

  // The value as it stands. By name: std::out_of_range for a name no field has.
  const std::string& value(int index) const;
  const std::string& value(std::string_view name) const;
  std::vector<std::string> values() const;
  // Draws the field again with this value, one it could hold (otherwise
  // FieldTextInvalid, nothing changed: see FieldEditor::replace_text); the
  // cursor goes after it when it is the current field. No reaction is told.
  void set_value(int index, const std::string& text);
  void set_value(std::string_view name, const std::string& text);

 private:
  class State;
  std::unique_ptr<State> state_;
};

}  // namespace fieldentry
