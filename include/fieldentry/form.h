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
// Checks: a field's own rules (required, a complete number in a numeric
// mode unless FieldOptions::accept_incomplete_number) and then its check
// (FieldOptions::check) run when the user leaves it forwards (Tab, Down,
// Enter, Page Down, a click on a later field) and when the form is
// submitted; a refusal keeps the user in the field, the cursor where it
// was, with one beep and the message on the form's message line until the
// next key that is not refused. Submitting checks the field the user is
// in, then every other field that can be entered, then the whole form
// (FormOptions::check); a refusal goes to the field it concerns, with its
// message.
//
// The program's own callbacks (a field's filter and check, skip_when,
// on_change, FormOptions::check) may throw: the exception leaves
// Form::run as it is, once the form is finished as on any return (the
// cursor hidden, the thin-bar shape, the colours found). The form keeps
// the values as they stood: what the user typed up to the key, that key's
// edit too when on_change threw after it (a filter's throw undoes its key).
// run() again goes on in the field the user was in, unless the form was
// done: an Esc whose on_change threw has cancelled it. A skip_when that
// throws from the constructor leaves the console as the form found it.
//
// Starting elsewhere: FormOptions::start_field names the field the user
// starts in, and go_to moves there at any time, unchecked, as going back
// is. A read-only field is never entered: naming one is an error. A field
// whose skip_when says so at that moment gives way to the next that can be
// entered, going round as Tab does (none: nothing moves).
//
// The form draws itself again after the screen changes size (a field that
// no longer fits is left out until it fits again) and, on a terminal, the
// console draws it again on the return from Ctrl-Z.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/field_input.h>
#include <fieldentry/form_colors.h>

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
  // Where the field stands, its width, its kind, rules, look and keys;
  // `text` is the initial value. The keys that end a field and the
  // message's place are the form's: keys.report_keys, keys.report_home_end,
  // rules.checked_keys and `message` are not used. A look.dim_foreground of
  // -1 takes the form's colours' dim_foreground.
  FieldOptions field = {};
  // Shown, never entered; a program may set its value. It shows any value
  // (see Form::set_value), as FieldRole::display does: `text` and
  // max_length do not bound it.
  bool read_only = false;
  FormCondition skip_when = {};
  // Filling the field (every position of its picture, or as many cells as
  // it is wide) moves on to the next field, as Tab does.
  bool autoskip = false;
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
  // The name of the field the user starts in (see the top of this file);
  // empty for the first that can be entered.
  std::string start_field = {};
  // A field entered with Tab or Shift-Tab has its whole text selected, shown
  // in reverse video: typing or a paste replaces it, Backspace or Delete
  // removes it, a moving key lets it go. Where a field's first_key_replaces
  // also applies, the two agree: the first character typed replaces the
  // text. Fields without a selection (editing_keys off, a picture, choices,
  // yes/no) are entered as ever.
  bool select_on_enter = false;
};

struct FormResult {
  bool submitted = false;
  // The key that submitted or cancelled the form; scan::hangup, not
  // submitted, when the terminal went away.
  int key_code = 0;
  // In the fields' order; after a cancel, the initial values; after a
  // hang-up, the values as they stood (no check ran), for the program to
  // save.
  std::vector<std::string> values = {};
};

// A form on a console, one key at a time. Form::run is: until done(): sound
// the pending beep, wait for a key, handle_key(key); then finish().
// From an event loop of the program's own, as a FieldEditor is driven
// (field_input.h): a program that draws elsewhere between keys puts the
// console's cursor and colours back as it found them.
class Form {
 public:
  // Draws the labels and the fields, and puts the cursor after the text of
  // the start field, or of the first field that can be entered. Throws
  // before drawing anything: FieldOffScreen for a field or a label not on
  // the screen, FieldOptionsInvalid for a form without fields, fields or
  // labels that overlap, names given twice, a start_field no field has or
  // one that is read-only, and what field_input would throw for a field
  // (FieldTextInvalid for a text it cannot take).
  Form(Console& console, FormOptions options);
  Form(Form&&) noexcept;
  Form& operator=(Form&&) = delete;
  ~Form();

  // The key loop; a program's callback that throws comes through it, the
  // form finished (see the top of this file).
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
  // Gives the field this value and draws it again, in the field's colours,
  // the console's colours and cursor left as they were for the field the
  // user is in. No reaction is told (on_change is not called), nothing is
  // checked, and the initial value Esc gives back stays as it was.
  // - A read-only field takes any text: drawn from its first character,
  //   a '>' in its last cell where there is more (in fields of four cells
  //   or more; cut at the last cell otherwise); each character it cannot
  //   show (a control character, a byte that is not UTF-8; on a console
  //   whose text is not UTF-8, anything but ASCII 32-126) is '?', and its
  //   value() is the text as shown. With a picture, choices or yes_no it
  //   holds only what they take, as an editable field does.
  // - An editable field takes a text it could hold (characters it can
  //   show, within max_length, in its cells unless it scrolls; what its
  //   picture, choices or yes_no take; otherwise FieldTextInvalid, nothing
  //   changed). The numeric rules are not asked: the check on leaving is.
  //   In the field the user is in, the cursor goes after the text.
  // By name: std::out_of_range for a name no field has.
  void set_value(int index, const std::string& text);
  // Puts text in at the cursor of the field the user is in, as a paste the
  // user made goes in (FieldEditor::insert_text): through the field's rules,
  // one undo step, on_change told when the value changed, and a filled
  // autoskip field moves on. A barcode scanner's code, a pick from a list
  // of the program's own. Returns whether all of it went in; false, with a
  // beep pending, where no field is entered.
  bool insert_text(std::string_view text);
  void set_value(std::string_view name, const std::string& text);
  // The user to that field, the cursor after its text, without checking
  // the field left (see the top of this file): std::out_of_range for an
  // index or a name no field has, std::invalid_argument for a read-only
  // field.
  void go_to(int index);
  void go_to(std::string_view name);

 private:
  class State;
  std::unique_ptr<State> state_;
};

}  // namespace fieldentry
