/*
 * Runs a set of labelled fields on a console as one form. Construction checks the options, then
 * draws the labels and opens an editor per field, and only after that is the first field entered.
 * From then on keys come in through handle_key, which either moves between fields, submits,
 * cancels, or hands the key to the editor of the current field. The outcome ends up in done,
 * submitted and key_code, and finish gives the console back its colours and text style. Form
 * itself only forwards to State, which keeps a pointer back to its owner for the program's
 * callbacks.
 */
#include <fieldentry/form.h>
#include <fieldentry/text.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "console/characters.h"
#include "input/key_loop.h"

namespace fieldentry {
namespace {

// A row's run of cells, for telling what overlaps.
struct Span {
  int row = 0;
  int first = 0;
  int end = 0;  // one past the last cell

  // Both spans are half-open, so touching is not overlapping: a field at column 5 with width 10
  // ends at 15, and a label starting at 15 is clear of it. An empty span strictly inside another
  // does count as overlapping, so callers leave empty ones out.
  bool overlaps(const Span& other) const {
    return row == other.row && first < other.end && other.first < end;
  }
};

// The key code a key has among the keys that end a field (FieldResult), or
// 0 for one that only edits.
int ending_code(KeyPress key) {
  // Extended keys all come back with their own code, Left and Right included; those reach the
  // editor through the default branch of handle_key.
  if (key.extended) return key.code;
  const bool ends = key.code == key::tab || key.code == key::enter || key.code == key::escape;
  return ends ? key.code : 0;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// The form's data and logic, held behind a pointer so that it stays at one address when the Form
// is moved. Apart from the time before enter_first_field, current_ is the one field the user is
// in, or -1 when no field could be entered.
class Form::State {
 public:
  State(Form& owner, Console& console, FormOptions options);
  void enter_first_field();

  void handle_key(KeyPress key);
  void sound_pending_beep();
  void finish();
  // After finish() on a way out that was not the end (a program's callback
  // threw), the cursor back in the field the user is in.
  void resume_after_finish();
  void go_to(int index);

  // Passed to skip_when, check and on_change. The Form's move constructor must keep it pointing at
  // the live Form.
  Form* owner = nullptr;
  Console& console;
  FormOptions options;

  // These three are set together by submit, cancel and hang_up; submitted is true for the first
  // alone, and key_code tells the other two apart.
  bool done = false;
  bool submitted = false;
  int key_code = 0;
  bool beep_pending() const {
    return beep_pending_ || (current_ >= 0 && editor(current_).beep_pending());
  }
  // While a field is current its editor holds the mode; insert_ only carries it from the field
  // being left to the next one.
  bool insert_mode() const { return current_ >= 0 ? editor(current_).insert_mode() : insert_; }
  int current() const { return current_; }
  int cursor_index() const { return current_ >= 0 ? editor(current_).index() : 0; }
  int size() const { return static_cast<int>(entries_.size()); }
  int index_of(std::string_view name) const;
  const FormField& field(int index) const { return entry(index).spec; }
  // Refers to the editor's own text, so a caller that needs the old value after an edit must copy
  // it first.
  const std::string& value(int index) const { return editor(index).work_text(); }
  void set_value(int index, const std::string& text);
  bool insert_text(std::string_view text);

 private:
  struct Entry {
    FormField spec;
    // What the field's editor is made from: the spec's field without the
    // keys and the check the form handles itself.
    FieldOptions editor_options;
    // The spec's name, or its label when the name is empty; used for lookups and in error
    // messages.
    std::string name;
    // What cancel puts back.
    std::string initial;
    Span label;
    // Empty until open_editor runs in the constructor. The editor() accessors dereference it
    // unchecked, so nothing may call them before that.
    std::optional<FieldEditor> editor;
  };

  // Decides whether go checks the field being left: forward does, backward does not. It is not
  // always the direction on the screen.
  enum class Direction { backward, forward };

  const Entry& entry(int index) const;
  // A negative index turns into a huge unsigned one, so at() throws std::out_of_range for it as
  // well.
  Entry& entry(int index) { return entries_.at(static_cast<std::size_t>(index)); }
  const FieldEditor& editor(int index) const { return *entry(index).editor; }
  FieldEditor& editor(int index) { return *entry(index).editor; }

  void prepare_entries(const Console& screen);
  void check_overlaps() const;
  void check_names() const;
  void draw_labels();
  void draw_label(const Entry& e);
  void use_colors_of(int index);
  void open_editor(int index, const std::string& text);

  bool can_enter(int index) const;
  int next_after(int from, bool wrap) const;
  int previous_before(int from, bool wrap) const;
  int first_to_enter() const { return next_after(-1, false); }
  int last_to_enter() const { return previous_before(size(), false); }

  void move_key(int code);
  void go(int target, Direction direction, bool tabbed = false);
  std::optional<std::string> refusal_of(int index) const;
  bool passes_check(int index);
  void submit(int code);
  void cancel();
  void hang_up();
  void click(MouseClick at);
  void edit(KeyPress key);
  void edited(int index);
  void redraw_after_resize();
  void refuse() { beep_pending_ = true; }
  FieldRole role_of(const Entry& e) const {
    return e.spec.read_only ? FieldRole::display : FieldRole::entry;
  }
  int start_index() const;
  // The field itself, or the next that can be entered, going round.
  int enterable_from(int index) const { return can_enter(index) ? index : next_after(index, true); }

  std::vector<Entry> entries_;
  // The console's colours and style when the form was made, for finish to put back.
  int colors_found_foreground_;
  int colors_found_background_;
  int style_found_;
  int current_ = -1;
  bool insert_ = false;
  // A refusal by the form itself, such as Up on the first field, kept until sound_pending_beep.
  // Refusals inside a field are kept by its editor.
  bool beep_pending_ = false;
  // Lets resume_after_finish tell an interrupted run from a first one.
  bool finished_ = false;
};

Form::State::State(Form& owner_form, Console& screen, FormOptions form_options)
    : owner(&owner_form),
      console(screen),
      options(std::move(form_options)),
      colors_found_foreground_(screen.foreground()),
      colors_found_background_(screen.background()),
      style_found_(screen.text_style()) {
  // All the checks come before draw_labels, so options they refuse leave the screen untouched.
  prepare_entries(screen);
  check_overlaps();
  check_names();
  // The result is dropped: the call is here only to throw on a bad start_field, and
  // enter_first_field works the index out again.
  start_index();
  draw_labels();
  for (int i = 0; i < size(); ++i) {
    open_editor(i, entry(i).initial);
    // No field is current yet, so each editor is left as soon as it is made.
    editor(i).leave();
    // A read-only field's value is what it shows.
    if (entry(i).spec.read_only) entry(i).initial = editor(i).work_text();
  }
}

// The field options.start_field names, checked before anything is drawn;
// -1 for the first field that can be entered.
int Form::State::start_index() const {
  const std::string& name = options.start_field;
  if (name.empty()) return -1;
  const int index = index_of(name);
  if (index < 0) throw FieldOptionsInvalid("start_field: no field is named " + quoted(name));
  if (entry(index).spec.read_only) {
    throw FieldOptionsInvalid("start_field: the field " + quoted(name) +
                              " is read-only and is never entered");
  }
  return index;
}

// Once the form exists: the fields' conditions may ask it for values.
void Form::State::enter_first_field() {
  const int start = start_index();
  // A start field that its skip_when rules out gives way to the next one that can be entered,
  // going round if need be.
  current_ = start < 0 ? first_to_enter() : enterable_from(start);
  // With no field to enter the form still runs: Enter submits, Escape cancels and other keys beep,
  // unless they are among the submit keys.
  if (current_ < 0) return;
  use_colors_of(current_);
  editor(current_).enter(insert_);
}

const Form::State::Entry& Form::State::entry(int index) const {
  if (index < 0 || index >= size()) {
    throw std::out_of_range("the form has no field " + std::to_string(index));
  }
  return entries_[static_cast<std::size_t>(index)];
}

namespace {

// Before anything is drawn: a colour the console would refuse halfway.
void check_form_colors(const FormColors& colors) {
  const std::pair<int, const char*> all[] = {{colors.label_foreground, "label_foreground"},
                                             {colors.label_background, "label_background"},
                                             {colors.field_foreground, "field_foreground"},
                                             {colors.field_background, "field_background"},
                                             {colors.read_only_foreground, "read_only_foreground"},
                                             {colors.read_only_background, "read_only_background"},
                                             {colors.message_foreground, "message_foreground"},
                                             {colors.message_background, "message_background"}};
  for (const auto& [value, name] : all) {
    if (!is_console_color(value)) {
      throw FieldOptionsInvalid(std::string("the form's ") + name + " " + std::to_string(value) +
                                " is not a colour: 0-15, or 16 for the terminal's own");
    }
  }
  // Unlike the other colours this one may be -1, so it is checked apart from the table.
  if (colors.dim_foreground != -1 && !is_console_color(colors.dim_foreground)) {
    throw FieldOptionsInvalid("the form's dim_foreground " + std::to_string(colors.dim_foreground) +
                              " is not a colour: 0-15, 16 for the terminal's own, or -1");
  }
  // Any bit outside the known styles is refused: 3 is underline and reverse together and passes,
  // while 4 is no style.
  if ((colors.field_style & ~text_style::all) != 0) {
    throw FieldOptionsInvalid("the form's field_style " + std::to_string(colors.field_style) +
                              " is not a text style: underline 1, reverse 2, or both");
  }
}

}  // namespace

// Each field as its editor will have it, checked as field_input checks it,
// and its label's place.
void Form::State::prepare_entries(const Console& screen) {
  if (options.fields.empty()) throw FieldOptionsInvalid("a form needs at least one field");
  check_form_colors(options.colors);
  const bool utf8 = screen.text_is_utf8();
  for (const FormField& spec : options.fields) {
    Entry e;
    e.spec = spec;
    e.name = spec.name.empty() ? spec.label : spec.name;
    e.initial = spec.field.text;
    FieldOptions& field = e.editor_options;
    field = spec.field;
    // The form decides itself what Tab, Enter, the arrows and the function keys do, so the editor
    // must not report them as ending the field.
    field.keys.report_keys = false;
    field.keys.report_home_end = false;
    // The check is still in e.spec, from where refusal_of runs it when the field is left forwards
    // or the form is submitted.
    field.rules.check = {};
    field.rules.checked_keys = {};
    // All fields share the form's one message place, whatever their own options say.
    field.message = {options.message_row, options.message_column, options.colors.message_foreground,
                     options.colors.message_background};
    // The field's own dim colour wins; -1 takes the form's, which may be -1 too.
    if (field.look.dim_foreground == -1) field.look.dim_foreground = options.colors.dim_foreground;
    const std::string which = "the field " + quoted(e.name) + ": ";
    // Each error is thrown again as the same type, with the field's name in front, so callers can
    // still catch by type.
    try {
      check_field_options(screen, field, role_of(e));
    } catch (const FieldOffScreen& error) {
      throw FieldOffScreen(which + error.what());
    } catch (const FieldTextInvalid& error) {
      throw FieldTextInvalid(which + error.what());
    } catch (const FieldOptionsInvalid& error) {
      throw FieldOptionsInvalid(which + error.what());
    }
    const bool showable = utf8 ? is_showable_text(spec.label) : is_printable_ascii(spec.label);
    if (!showable) {
      throw FieldTextInvalid("the label " + quoted(spec.label) +
                             " has characters that cannot be shown");
    }
    // Width in screen cells. Without UTF-8 the label has just been found to be printable ASCII,
    // where a byte is a cell.
    const int width = utf8 ? text_width(spec.label) : static_cast<int>(spec.label.size());
    e.label.row = spec.label_row != 0 ? spec.label_row : field.row;
    // By default the label ends one blank cell before the field: for a field at column 20 and a
    // label 5 wide, first is 20 - 5 - 1 = 14, the label fills 14 to 18 and 19 stays blank. A field
    // too close to the left edge gives a column below 1, which is refused below.
    e.label.first = spec.label_column != 0 ? spec.label_column : field.column - width - 1;
    e.label.end = e.label.first + width;
    // A field without a label has nothing to place.
    if (width > 0 && (e.label.row < 1 || e.label.row > screen.rows() || e.label.first < 1 ||
                      e.label.end - 1 > screen.columns())) {
      throw FieldOffScreen("the label " + quoted(spec.label) + " at row " +
                           std::to_string(e.label.row) + ", column " +
                           std::to_string(e.label.first) + " does not fit the " +
                           size_text(screen.columns(), screen.rows()) + " screen (columns x rows)");
    }
    entries_.push_back(std::move(e));
  }
}

void Form::State::check_overlaps() const {
  std::vector<std::pair<Span, std::string>> taken;
  for (const Entry& e : entries_) {
    const FieldOptions& f = e.editor_options;
    taken.push_back({{f.row, f.column, f.column + f.width}, "the field " + quoted(e.name)});
    // An empty label takes no cells, but its empty span could still test as overlapping.
    if (e.label.end > e.label.first) {
      taken.push_back({e.label, "the label " + quoted(e.spec.label)});
    }
  }
  for (std::size_t i = 0; i < taken.size(); ++i) {
    for (std::size_t j = i + 1; j < taken.size(); ++j) {
      if (taken[i].first.overlaps(taken[j].first)) {
        throw FieldOptionsInvalid(taken[i].second + " and " + taken[j].second + " overlap");
      }
    }
  }
}

void Form::State::check_names() const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::string& name = entries_[i].name;
    // Several fields may go without a name. As the label stands in for a missing name, two unnamed
    // fields with the same label do clash.
    if (name.empty()) continue;
    for (std::size_t j = i + 1; j < entries_.size(); ++j) {
      if (entries_[j].name == name) {
        throw FieldOptionsInvalid("two fields are named " + quoted(name));
      }
    }
  }
}

void Form::State::draw_labels() {
  for (const Entry& e : entries_) draw_label(e);
}

void Form::State::draw_label(const Entry& e) {
  if (e.label.end == e.label.first) return;
  // The label was checked against the screen at construction, but redraw_after_resize may find a
  // smaller one.
  if (e.label.row > console.rows() || e.label.first > console.columns()) return;
  // The label's colours stay set afterwards, so use_colors_of must be called before an editor
  // draws again.
  console.set_colors(options.colors.label_foreground, options.colors.label_background);
  console.set_text_style(text_style::plain);
  console.move_cursor(e.label.row, e.label.first);
  console.write_text(e.spec.label);
}

// A field draws in the console's colours.
void Form::State::use_colors_of(int index) {
  // The console has one current pair of colours and one style, which labels and other fields
  // change. Every switch to another editor therefore starts with this call.
  const FormColors& colors = options.colors;
  if (entry(index).spec.read_only) {
    console.set_colors(colors.read_only_foreground, colors.read_only_background);
    console.set_text_style(text_style::plain);
  } else {
    console.set_colors(colors.field_foreground, colors.field_background);
    console.set_text_style(colors.field_style);
  }
}

void Form::State::open_editor(int index, const std::string& text) {
  Entry& e = entry(index);
  FieldOptions field = e.editor_options;
  // Only the copy gets the text; editor_options keeps the text of the spec.
  field.text = text;
  use_colors_of(index);
  e.editor.emplace(console, field, role_of(e));
}

int Form::State::index_of(std::string_view name) const {
  for (int i = 0; i < size(); ++i) {
    if (entries_[static_cast<std::size_t>(i)].name == name) return i;
  }
  return -1;
}

// A change by the program: neither the field's check nor on_change runs.
void Form::State::set_value(int index, const std::string& text) {
  use_colors_of(index);
  if (index == current_) {
    editor(index).replace_text(text);
    return;
  }
  try {
    editor(index).replace_text(text);
  } catch (const FieldTextInvalid&) {
    // The refused text belonged to another field, so the current one needs its colours back before
    // the error goes on to the caller.
    if (current_ >= 0) use_colors_of(current_);
    throw;
  }
  editor(index).leave();
  if (current_ >= 0) {
    use_colors_of(current_);
    // Drawing the other field moved the cursor away; this brings it back to where the user is
    // typing.
    editor(current_).resume();
  }
}

// ---- where the keys go ----

bool Form::State::can_enter(int index) const {
  // The condition is asked afresh on each call, so a change of one field's value can open or close
  // another.
  const FormField& spec = entry(index).spec;
  return !spec.read_only && !(spec.skip_when && spec.skip_when(*owner));
}

// Looks after from, then, when wrapping, from the start up to but not including from. With 4
// fields and from 2 it tries 3, 0, 1. The field itself is never returned, and -1 as from starts at
// the first field.
int Form::State::next_after(int from, bool wrap) const {
  for (int i = from + 1; i < size(); ++i) {
    if (can_enter(i)) return i;
  }
  if (!wrap) return -1;
  for (int i = 0; i < from; ++i) {
    if (can_enter(i)) return i;
  }
  return -1;
}

// The mirror of next_after: with 4 fields and from 1 it tries 0, 3, 2, and size() as from starts
// at the last field.
int Form::State::previous_before(int from, bool wrap) const {
  for (int i = from - 1; i >= 0; --i) {
    if (can_enter(i)) return i;
  }
  if (!wrap) return -1;
  for (int i = size() - 1; i > from; --i) {
    if (can_enter(i)) return i;
  }
  return -1;
}

// The order of the tests is the priority: events first, then keys the current editor claims, then
// Escape, the submit keys, and last the moves between fields.
void Form::State::handle_key(KeyPress key) {
  if (key == hangup_event) return hang_up();
  if (key == resize_event) return redraw_after_resize();
  if (key == click_event) return click(console.take_click());
  // A field with its choice list open takes the keys that would move on.
  if (current_ >= 0 && editor(current_).takes_every_key()) return edit(key);
  // A field with a history keeps Up and Down, one with suggestions a Tab
  // that completes.
  if (current_ >= 0 && editor(current_).keeps_key(key)) return edit(key);
  const int code = ending_code(key);
  // Escape with an open choice list has already gone to the editor above. Here it cancels before
  // submit_keys is looked at, so listing it there has no effect.
  if (code == key::escape) return cancel();
  const auto& submit_keys = options.submit_keys;
  // A code of 0 stands for keys that only edit, so it can never match a submit key.
  if (code != 0 && std::find(submit_keys.begin(), submit_keys.end(), code) != submit_keys.end()) {
    return submit(code);
  }
  if (current_ < 0) return code == key::enter ? submit(code) : refuse();
  switch (code) {
    case key::enter:
    case key::tab:
    case scan::shift_tab:
    case scan::down:
    case scan::up:
    case scan::page_down:
    case scan::page_up:
      return move_key(code);
    default:
      return edit(key);
  }
}

// The keys differ at the ends. In the last of three fields that can all be entered, Enter submits,
// Tab goes round to the first and Down beeps.
void Form::State::move_key(int code) {
  int target = -1;
  Direction direction = Direction::forward;
  switch (code) {
    case key::enter:
      target = next_after(current_, false);
      if (target < 0) return submit(code);
      break;
    case key::tab:
      target = next_after(current_, true);
      break;
    case scan::down:
      target = next_after(current_, false);
      break;
    case scan::page_down:
      target = last_to_enter();
      break;
    case scan::shift_tab:
      target = previous_before(current_, true);
      // Stays backward even when it goes round from the first field to the last, so Shift-Tab
      // never has to pass a check.
      direction = Direction::backward;
      break;
    case scan::up:
      target = previous_before(current_, false);
      direction = Direction::backward;
      break;
    case scan::page_up:
      target = first_to_enter();
      direction = Direction::backward;
      break;
    default:
      break;
  }
  // Nowhere to go, as with Tab in a form with one field, or already there, as with Page Down in
  // the last field.
  if (target < 0 || target == current_) return refuse();
  go(target, direction, code == key::tab || code == scan::shift_tab);
}

// Leaving forwards the field must pass its check first.
void Form::State::go(int target, Direction direction, bool tabbed) {
  if (current_ >= 0) {
    // When the check fails, passes_check has already shown the refusal and the user stays in the
    // field.
    if (direction == Direction::forward && !passes_check(current_)) return;
    // Read before current_ changes, so that insert mode follows the user into the next field.
    insert_ = editor(current_).insert_mode();
    editor(current_).leave();
  }
  current_ = target;
  use_colors_of(current_);
  editor(current_).enter(insert_);
  // Tabbed into, the text is selected: typing replaces it.
  if (tabbed && options.select_on_enter) editor(current_).select_all();
}

// Why the field's value cannot be submitted: its own rules' refusal (empty
// where it is required, an incomplete number), or its check's.
std::optional<std::string> Form::State::refusal_of(int index) const {
  const TextCheck& check = entry(index).spec.field.rules.check;
  // The field's own rules come first, so the program's check only sees values that meet them.
  if (std::optional<std::string> refusal = editor(index).rule_refusal()) return refusal;
  if (!check) return std::nullopt;
  return check(value(index));
}

bool Form::State::passes_check(int index) {
  const std::optional<std::string> message = refusal_of(index);
  if (!message) return true;
  // The refusal is shown by the editor of this field, so callers pass the current one.
  editor(index).refuse(*message);
  return false;
}

// Checks in three steps: the current field, so that a refusal there does not move the user; then
// the others in order; then the form as a whole. The first refusal ends it with done still false.
void Form::State::submit(int code) {
  if (current_ >= 0 && !passes_check(current_)) return;
  for (int i = 0; i < size(); ++i) {
    // Read-only and skipped fields are passed over, so a value in a field the user cannot reach
    // cannot block the form.
    if (i == current_ || !can_enter(i)) continue;
    if (const std::optional<std::string> message = refusal_of(i)) {
      // Backward, because the current field has already passed its check above.
      go(i, Direction::backward);
      editor(i).refuse(*message);
      return;
    }
  }
  if (options.check) {
    // By now each field that can be entered has passed on its own, so this check can compare
    // values with each other.
    if (const std::optional<FormRefusal> refusal = options.check(*owner)) {
      const int named = index_of(refusal->field);
      // If the named field is unknown or cannot be entered, the message is shown at the current
      // field instead.
      if (named >= 0 && named != current_ && can_enter(named)) go(named, Direction::backward);
      if (current_ >= 0) {
        editor(current_).refuse(refusal->message);
      } else {
        // With no current field there is no editor to show the message, so only the beep is left.
        refuse();
      }
      return;
    }
  }
  done = true;
  submitted = true;
  key_code = code;
}

// Every field back to its initial value, on the screen too; the program
// hears of each field the user had changed.
void Form::State::cancel() {
  if (current_ >= 0) editor(current_).leave();
  // Collected first and reported at the end, so that the first on_change call already finds all
  // fields restored.
  std::vector<int> changed;
  for (int i = 0; i < size(); ++i) {
    // Compares values, not who changed them: a field changed through set_value is put back and
    // reported too.
    if (value(i) == entry(i).initial) continue;
    use_colors_of(i);
    editor(i).replace_text(entry(i).initial);
    editor(i).leave();
    if (!entry(i).spec.read_only) changed.push_back(i);
  }
  // Cancelled before the program hears of it, should its reaction throw.
  done = true;
  submitted = false;
  key_code = key::escape;
  if (options.on_change) {
    for (const int i : changed) options.on_change(*owner, i);
  }
}

// The terminal is gone: the values as they stand, for the program to save;
// no check runs and nothing is drawn.
void Form::State::hang_up() {
  if (current_ >= 0) editor(current_).handle_key(hangup_event);
  done = true;
  submitted = false;
  key_code = scan::hangup;
}

void Form::State::click(MouseClick at) {
  for (int i = 0; i < size(); ++i) {
    const FieldOptions& f = entry(i).editor_options;
    // The hit area is the field's cells alone: column 5 with width 10 takes clicks on 5 to 14, and
    // a click on a label does nothing. Fields do not overlap, so the first match is the only one.
    if (at.row != f.row || at.column < f.column || at.column >= f.column + f.width) continue;
    if (i == current_ || !can_enter(i)) return;
    // A click on a later field must pass the current field's check like any forward move; one on
    // an earlier field need not.
    return go(i, current_ >= 0 && i < current_ ? Direction::backward : Direction::forward);
  }
}

void Form::State::edit(KeyPress key) {
  FieldEditor& field = editor(current_);
  // A copy, as the editor changes its text in place. Comparing afterwards keeps keys that only
  // move the cursor from reaching on_change.
  const std::string before = field.work_text();
  field.handle_key(key);
  if (field.work_text() != before) edited(current_);
}

bool Form::State::insert_text(std::string_view text) {
  if (current_ < 0) {
    refuse();
    return false;
  }
  FieldEditor& field = editor(current_);
  const std::string before = field.work_text();
  const bool all_in = field.insert_text(text);
  // One on_change call for the whole insertion, also when only part of the text went in.
  if (field.work_text() != before) edited(current_);
  return all_in;
}

// The user changed the field's value: the program hears of it, and a
// filled autoskip field moves on as Tab would, but never round.
void Form::State::edited(int index) {
  if (options.on_change) options.on_change(*owner, index);
  // on_change may have moved the user with go_to, so the field is moved on from only if it is
  // still the current one.
  if (current_ == index && entry(index).spec.autoskip && editor(index).full()) {
    const int next = next_after(index, false);
    // A forward move, so a full field that fails its check keeps the user. The next field's text
    // is not selected, unlike after Tab.
    if (next >= 0) go(next, Direction::forward);
  }
}

// Each field draws itself again where it fits; the one the user is in
// last, so that the cursor ends there.
void Form::State::redraw_after_resize() {
  draw_labels();
  for (int i = 0; i < size(); ++i) {
    if (i == current_) continue;
    use_colors_of(i);
    editor(i).handle_key(resize_event);
    // Every editor but the current one is left again after drawing, as in the constructor.
    editor(i).leave();
  }
  if (current_ >= 0) {
    use_colors_of(current_);
    editor(current_).handle_key(resize_event);
  } else {
    console.set_cursor_visible(false);
  }
}

void Form::State::sound_pending_beep() {
  if (beep_pending_) {
    console.beep();
    beep_pending_ = false;
  }
  if (current_ >= 0) editor(current_).sound_pending_beep();
}

void Form::State::finish() {
  finished_ = true;
  // The terminal is gone, so nothing more is sent to it.
  if (key_code == scan::hangup) return;
  if (current_ >= 0) {
    editor(current_).finish();
  } else {
    console.set_cursor_visible(false);
    console.set_cursor_shape(cursor_shape::bar);
  }
  console.set_colors(colors_found_foreground_, colors_found_background_);
  console.set_text_style(style_found_);
}

void Form::State::resume_after_finish() {
  // Does nothing on a first run or once the form is done; only a run that was broken off has
  // something to bring back.
  if (!finished_ || done) return;
  finished_ = false;
  if (current_ < 0) return;
  use_colors_of(current_);
  // finish may have changed the cursor's shape, so it is set again from the editor's mode: a block
  // for insert, a bar otherwise.
  console.set_cursor_shape(editor(current_).insert_mode() ? cursor_shape::block
                                                          : cursor_shape::bar);
  editor(current_).resume();
}

// The program's move: nothing is checked, as going back is not.
void Form::State::go_to(int index) {
  if (entry(index).spec.read_only) {
    throw std::invalid_argument("the field " + quoted(entry(index).name) +
                                " is read-only and cannot be gone to");
  }
  // Asking for a field that is skipped at the moment goes to the next one that can be entered. An
  // index out of range has already thrown in entry().
  const int target = enterable_from(index);
  if (target < 0 || target == current_) return;
  go(target, Direction::backward);
}

// ---- Form ----

Form::Form(Console& console, FormOptions options)
    : state_(std::make_unique<State>(*this, console, std::move(options))) {
  try {
    state_->enter_first_field();
  } catch (...) {
    // A condition of the program's threw: the console as the form found it.
    state_->finish();
    throw;
  }
}

Form::Form(Form&& other) noexcept : state_(std::move(other.state_)) {
  // The callbacks would otherwise be given the Form that was moved from. That one is left without
  // state, so it must not be used for anything that needs it.
  if (state_) state_->owner = this;
}

// Defaulted here, where State is a complete type, which unique_ptr needs to delete it.
Form::~Form() = default;

FormResult Form::run() {
  // Makes it possible to call run again after a callback's exception ended the previous call.
  state_->resume_after_finish();
  run_key_loop(state_->console, *this);
  return {submitted(), key_code(), values()};
}

void Form::handle_key(KeyPress key) { state_->handle_key(key); }
void Form::sound_pending_beep() { state_->sound_pending_beep(); }
void Form::finish() { state_->finish(); }
bool Form::done() const { return state_->done; }
bool Form::submitted() const { return state_->submitted; }
int Form::key_code() const { return state_->key_code; }
bool Form::beep_pending() const { return state_->beep_pending(); }
bool Form::insert_mode() const { return state_->insert_mode(); }
int Form::size() const { return state_->size(); }
int Form::current() const { return state_->current(); }
int Form::cursor_index() const { return state_->cursor_index(); }
int Form::index_of(std::string_view name) const { return state_->index_of(name); }
const FormField& Form::field(int index) const { return state_->field(index); }
const std::string& Form::value(int index) const { return state_->value(index); }

const std::string& Form::value(std::string_view name) const {
  const int index = index_of(name);
  if (index < 0)
    throw std::out_of_range("the form has no field named \"" + std::string(name) + "\"");
  return value(index);
}

std::vector<std::string> Form::values() const {
  std::vector<std::string> all;
  all.reserve(static_cast<std::size_t>(size()));
  // In field order, with read-only and skipped fields included, so positions match the indexes
  // used elsewhere.
  for (int i = 0; i < size(); ++i) all.push_back(value(i));
  return all;
}

void Form::set_value(int index, const std::string& text) { state_->set_value(index, text); }
bool Form::insert_text(std::string_view text) { return state_->insert_text(text); }
void Form::go_to(int index) { state_->go_to(index); }

void Form::go_to(std::string_view name) {
  const int index = index_of(name);
  if (index < 0)
    throw std::out_of_range("the form has no field named \"" + std::string(name) + "\"");
  go_to(index);
}

void Form::set_value(std::string_view name, const std::string& text) {
  const int index = index_of(name);
  if (index < 0)
    throw std::out_of_range("the form has no field named \"" + std::string(name) + "\"");
  set_value(index, text);
}

}  // namespace fieldentry
