// Forms on the in-memory console: where each key goes, checks, conditions,
// reactions, cancel and resize.
#include <fieldentry/form.h>
#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace fieldentry {
namespace {

// Row 10 lies below the rows these forms put their fields on, so a message can be read back there
// without touching a field. Forms built without three_fields() or intake() leave message_row at
// its default.
constexpr int message_row = 10;

// Puts the field at column 20 and leaves the label's own position unset, so the form places the
// label to the left with one blank between: "Name" takes columns 15 to 18 and "Quantity" 11 to 18.
// The expected screen texts below rest on this. The label also serves as the name that value() and
// set_value() look up.
FormField text_field(std::string label, int row, int width, std::string initial = "") {
  FormField f;
  f.label = std::move(label);
  f.field.row = row;
  f.field.column = 20;
  f.field.width = width;
  f.field.text = std::move(initial);
  return f;
}

// Name "abc", Quantity "12" (whole numbers), Note "" (placeholder).
FormOptions three_fields() {
  FormOptions options;
  options.fields.push_back(text_field("Name", 2, 10, "abc"));
  FormField quantity = text_field("Quantity", 3, 6, "12");
  // The kind carries the number format, and with it the test for an incomplete number on leaving.
  // The filter on the next line judges characters as they are typed, which is why an "x" beeps
  // here.
  quantity.field.kind = Text{.numeric = whole_number};
  quantity.field.rules.filter = numeric_filter(whole_number);
  options.fields.push_back(quantity);
  FormField note = text_field("Note", 4, 12);
  // A placeholder is shown in the empty field but is not its value: value(2) stays "" while the
  // screen reads "optional".
  note.field.look.placeholder = "optional";
  options.fields.push_back(note);
  options.message_row = message_row;
  return options;
}

// Drives a form key by key without run(), so a test can look at the form and the screen between
// keys. The form is constructed with the console, so console must stay declared first: members are
// built in that order and destroyed in reverse.
struct FormHarness {
  MemoryConsole console;
  Form form;

  // Options are taken by value, so a test that passes a named FormOptions keeps its own copy and
  // may change it for a second harness.
  explicit FormHarness(FormOptions options) : form(console, std::move(options)) {}

  // Sounds the pending beep after each key, so that console.beeps() is up to date as soon as
  // press() returns and the tests can count refusals key by key.
  void press(KeyPress key) {
    form.handle_key(key);
    form.sound_pending_beep();
  }
  void press_all(const std::vector<KeyPress>& keys) {
    for (const KeyPress key : keys) press(key);
  }
  // Control characters count as keys too, so "a\tb" types a, moves on with Tab and types b. The
  // cast keeps a char above 127 from turning into a negative code where char is signed.
  void type(std::string_view text) {
    for (const char c : text) press(ordinary(static_cast<unsigned char>(c)));
  }
  std::string row(int r) const { return console.screen().row_text(r); }
  // Screen columns count from 1 and string positions from 0, hence the minus one: column 20 starts
  // at position 19. This takes one byte per cell, which holds for the plain ASCII the tests draw.
  std::string cells(int r, int column, int width) const {
    return row(r).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(width));
  }
};

const KeyPress tab = ordinary(key::tab);
const KeyPress enter = ordinary(key::enter);
const KeyPress esc = ordinary(key::escape);
const KeyPress shift_tab = extended(scan::shift_tab);
const KeyPress up = extended(scan::up);
const KeyPress down = extended(scan::down);
const KeyPress page_up = extended(scan::page_up);
const KeyPress page_down = extended(scan::page_down);
const KeyPress left = extended(scan::left);
const KeyPress insert = extended(scan::insert);

// One case of the table below. The cursor index counts from 1 and may stand one past the text: 4
// for "abc", 1 for an empty field.
struct Navigation {
  const char* what;
  std::vector<KeyPress> keys;
  std::string typed;  // typed after the keys
  int field;          // the field the user is in after them
  int cursor;         // its cursor index
  std::string text;
  int beeps;
};

TEST(Form, EachKeyGoesWhereItShould) {
  // Tab and Shift-Tab go round at the ends, while Up, Down and Page Up are refused there with a
  // beep and leave the field as it was. Coming back to a field puts the cursor after its text,
  // wherever it stood before.
  const Navigation cases[] = {
      {"the first field, cursor after its text", {}, "", 0, 4, "abc", 0},
      {"Tab goes to the next", {tab}, "", 1, 3, "12", 0},
      {"Down goes to the next", {down}, "", 1, 3, "12", 0},
      {"Enter goes to the next", {enter}, "", 1, 3, "12", 0},
      {"twice to the third, empty", {tab, tab}, "", 2, 1, "", 0},
      {"Tab goes round to the first", {tab, tab, tab}, "", 0, 4, "abc", 0},
      {"Shift-Tab goes round to the last", {shift_tab}, "", 2, 1, "", 0},
      {"Shift-Tab goes back", {tab, shift_tab}, "", 0, 4, "abc", 0},
      {"Up goes back", {tab, tab, up}, "", 1, 3, "12", 0},
      {"Up in the first is refused", {up}, "", 0, 4, "abc", 1},
      {"Down in the last is refused", {page_down, down}, "", 2, 1, "", 1},
      {"Page Down goes to the last", {page_down}, "", 2, 1, "", 0},
      {"Page Up goes to the first", {page_down, page_up}, "", 0, 4, "abc", 0},
      {"Page Up in the first is refused", {page_up}, "", 0, 4, "abc", 1},
      {"typing on coming back adds to the text", {tab}, "3", 1, 4, "123", 0},
      {"the cursor goes to the end again", {tab, left, left, tab, shift_tab}, "", 1, 3, "12", 0},
      {"a key the field refuses beeps there", {tab}, "x", 1, 3, "12", 1},
  };
  for (const Navigation& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh form for each case, so neither the position nor the beep count carries over from the
    // one before.
    FormHarness h(three_fields());
    h.press_all(c.keys);
    h.type(c.typed);
    EXPECT_FALSE(h.form.done());
    EXPECT_EQ(h.form.current(), c.field);
    EXPECT_EQ(h.form.cursor_index(), c.cursor);
    EXPECT_EQ(h.form.value(c.field), c.text);
    EXPECT_EQ(h.console.beeps(), c.beeps);
    const int field_column = 20;
    // The fields of three_fields() stand on rows 2, 3 and 4, so field 1 is on row 3. With the
    // cursor index at 3 after "12", the column is 20 + 3 - 1 = 22.
    EXPECT_EQ(h.console.cursor().row, c.field + 2);
    EXPECT_EQ(h.console.cursor().column, field_column + c.cursor - 1);
    EXPECT_TRUE(h.console.cursor().visible);
  }
}

TEST(Form, DrawsLabelsBeforeTheirFieldsAndEachFieldInItsColours) {
  FormOptions options = three_fields();
  // Makes the Note read-only, so that its cells can be told from those of the two editable fields
  // by colour.
  options.fields[2].read_only = true;
  // Labels and read-only fields in colours of their own, not the terminal's.
  options.colors.label_foreground = color::light_gray;
  options.colors.label_background = color::black;
  options.colors.read_only_foreground = color::light_cyan;
  options.colors.read_only_background = color::black;
  FormHarness h(options);
  // Columns 15 to 29: the label, the blank before the field, then "abc" padded to the field's full
  // width of ten.
  EXPECT_EQ(h.cells(2, 15, 15), "Name abc       ");
  EXPECT_EQ(h.cells(3, 11, 11), "Quantity 12");
  const Cell& name = h.console.screen().cell(2, 20);
  EXPECT_EQ(name.foreground, color::white);
  EXPECT_EQ(name.background, color::blue);
  EXPECT_EQ(h.console.screen().cell(2, 15).foreground, color::light_gray);
  // Column 30 is inside the Note, which covers 20 to 31, but past the eight characters of its
  // placeholder. So the colours have to reach the blank part of the field as well.
  EXPECT_EQ(h.console.screen().cell(4, 30).background, color::black);
  EXPECT_EQ(h.console.screen().cell(4, 30).foreground, color::light_cyan);
}

// A form starts out overwriting. The insert mode belongs to the form, not to one field, and the
// block cursor shows it.
TEST(Form, InsertModeHoldsFromFieldToField) {
  FormHarness h(three_fields());
  h.press(insert);
  h.press(tab);
  EXPECT_TRUE(h.form.insert_mode());
  EXPECT_EQ(h.console.cursor().first_line, cursor_shape::block.first_line);
  // Two steps left take the cursor from index 3 to 1, in front of "12". Inserting gives "912";
  // overwriting would have given "92".
  h.press_all({left, left});
  h.type("9");
  EXPECT_EQ(h.form.value(1), "912");
}

TEST(Form, EnterInTheLastFieldOrASubmitKeySubmits) {
  {
    FormHarness h(three_fields());
    h.press_all({tab, tab});
    h.type("hi");
    h.press(enter);
    EXPECT_TRUE(h.form.done());
    EXPECT_TRUE(h.form.submitted());
    // key_code() tells the program which key ended the form: the character code for an ordinary
    // key, the scan code for an extended one such as F10 below.
    EXPECT_EQ(h.form.key_code(), key::enter);
    EXPECT_EQ(h.form.values(), (std::vector<std::string>{"abc", "12", "hi"}));
  }
  {
    FormOptions options = three_fields();
    // A submit key works from whichever field the user is in: here F10 is pressed in the first,
    // where Enter would merely go on to the next.
    options.submit_keys = {scan::f10};
    FormHarness h(options);
    h.type("d");
    h.press(extended(scan::f10));
    EXPECT_TRUE(h.form.submitted());
    EXPECT_EQ(h.form.key_code(), scan::f10);
    EXPECT_EQ(h.form.value("Name"), "abcd");
  }
}

// Changes all three fields before Esc, so that the ones already left must be put back along with
// the current one.
TEST(Form, EscGivesBackEveryInitialValueOnTheScreenToo) {
  FormHarness h(three_fields());
  h.type("de");
  h.press(tab);
  h.type("3");
  h.press(tab);
  h.type("note");
  h.press(esc);
  EXPECT_TRUE(h.form.done());
  EXPECT_FALSE(h.form.submitted());
  EXPECT_EQ(h.form.key_code(), key::escape);
  EXPECT_EQ(h.form.values(), (std::vector<std::string>{"abc", "12", ""}));
  EXPECT_EQ(h.cells(2, 20, 10), "abc       ");
  EXPECT_EQ(h.cells(3, 20, 6), "12    ");
  // With the Note empty again, its placeholder is back on the screen.
  EXPECT_EQ(h.cells(4, 20, 8), "optional");
}

TEST(Form, RunReturnsTheResultAndLeavesTheConsoleAsItFoundIt) {
  MemoryConsole console;
  console.set_colors(color::green, color::black);
  // Queues the whole session before run() starts: x goes after "abc", two Tabs lead to the Note, z
  // is typed there and Enter in the last field submits.
  console.type("x\t\tz\r");
  Form form(console, three_fields());
  const FormResult result = form.run();
  EXPECT_TRUE(result.submitted);
  EXPECT_EQ(result.values, (std::vector<std::string>{"abcx", "12", "z"}));
  // The cursor was hidden and the foreground green before the form was made, and run() has to put
  // both back when it returns.
  EXPECT_FALSE(console.cursor().visible);
  EXPECT_EQ(console.foreground(), color::green);
}

// A quantity that must be above zero.
FormOptions with_quantity_check() {
  FormOptions options = three_fields();
  // A check returns the message to show, or nullopt to accept the text.
  options.fields[1].field.rules.check = [](std::string_view text) -> std::optional<std::string> {
    // The empty text has to be tested first, because std::stoi throws std::invalid_argument when
    // it finds no number.
    if (text.empty() || std::stoi(std::string(text)) <= 0) return "must be above zero";
    return std::nullopt;
  };
  // "0" passes the numeric filter but not the check, so the form starts with a value that can be
  // shown yet not left forwards.
  options.fields[1].field.text = "0";
  return options;
}

TEST(Form, ARefusedLeavingCheckKeepsTheFieldWithItsMessage) {
  FormHarness h(with_quantity_check());
  h.press(tab);
  // Each of the four keys that go forwards asks the check again and is refused with one beep of
  // its own, which makes the four counted below.
  for (const KeyPress forward : {tab, down, enter, page_down}) {
    h.press(forward);
    EXPECT_EQ(h.form.current(), 1);
  }
  EXPECT_EQ(h.console.beeps(), 4);
  EXPECT_EQ(h.cells(message_row, 1, 18), "must be above zero");
  EXPECT_EQ(h.console.cursor().column, 21);  // after "0", where it was
  // The next accepted edit clears the message. The text is now "05", which std::stoi reads as 5,
  // so the Tab that follows gets through.
  h.type("5");
  EXPECT_EQ(h.cells(message_row, 1, 18), std::string(18, ' '));
  h.press(tab);
  EXPECT_EQ(h.form.current(), 2);
  EXPECT_EQ(h.form.value(1), "05");
}

// Going back with Up leaves the refused "0" in place without a beep, so a user can correct an
// earlier field first.
TEST(Form, LeavingBackwardsIsNotChecked) {
  FormHarness h(with_quantity_check());
  h.press_all({tab, up});
  EXPECT_EQ(h.form.current(), 0);
  EXPECT_EQ(h.console.beeps(), 0);
}

TEST(Form, SubmittingChecksEveryFieldAndGoesToTheOneRefused) {
  FormHarness h(with_quantity_check());
  // Page Down jumps from the first field to the last. The check belongs to the quantity, and the
  // user was not in it, so the bad value is first noticed on submitting.
  h.press(page_down);  // past the quantity without leaving it
  h.press(enter);
  EXPECT_FALSE(h.form.done());
  EXPECT_EQ(h.form.current(), 1);
  EXPECT_EQ(h.console.beeps(), 1);
  EXPECT_EQ(h.cells(message_row, 1, 18), "must be above zero");
}

TEST(Form, ARefusedWholeFormCheckGoesToTheFieldItNames) {
  FormOptions options = three_fields();
  // The whole-form check reads the values through a const Form and answers with the name of the
  // field to go to and the message to show there.
  options.check = [](const Form& form) -> std::optional<FormRefusal> {
    if (form.value("Note").empty()) return FormRefusal{"Note", "a note, please"};
    return std::nullopt;
  };
  FormHarness h(options);
  h.press(extended(scan::f10));  // not a submit key here: the field refuses it
  EXPECT_EQ(h.console.beeps(), 1);
  // To the Note and back to the quantity: the Note may be left empty, because the whole-form check
  // is asked on submitting and not on leaving a field.
  h.press_all({tab, tab, up});
  h.press_all({enter, enter});  // to the note and submit
  EXPECT_FALSE(h.form.done());
  EXPECT_EQ(h.form.current(), 2);
  // One beep from the refused F10 and one from the refused submit; the moves between them are
  // silent.
  EXPECT_EQ(h.console.beeps(), 2);
  EXPECT_EQ(h.cells(message_row, 1, 14), "a note, please");
  h.type("ok");
  h.press(enter);
  EXPECT_TRUE(h.form.submitted());
}

TEST(Form, ReadOnlyAndSkippedFieldsArePassedOver) {
  FormOptions options;
  options.fields.push_back(text_field("Kind", 2, 1, "p"));
  FormField company = text_field("Company", 3, 10);
  // The condition is asked again on moving, so the company becomes reachable as soon as the kind
  // reads "b".
  company.skip_when = [](const Form& form) { return form.value("Kind") != "b"; };
  options.fields.push_back(company);
  FormField total = text_field("Total", 4, 8, "0");
  total.read_only = true;
  options.fields.push_back(total);
  options.fields.push_back(text_field("Note", 5, 8));
  FormHarness h(options);

  h.press(tab);
  EXPECT_EQ(h.form.current(), 3);  // company skipped, total read-only
  h.press(up);
  EXPECT_EQ(h.form.current(), 0);
  h.press(insert);
  h.type("b");  // insert mode, and the one-cell field is full
  EXPECT_EQ(h.console.beeps(), 1);
  h.press(insert);
  // With insert mode off again, the cursor steps back from index 2 onto the "p", and the "b"
  // replaces it. The field is one cell wide, so overwriting is how its text can change here.
  h.press(left);
  h.type("b");
  h.press(tab);
  EXPECT_EQ(h.form.current(), 1);
  // From the company, now entered, Tab still passes over the read-only total and lands on the
  // note.
  h.press(tab);
  EXPECT_EQ(h.form.current(), 3);
}

TEST(Form, ConditionsAreAskedFromTheStart) {
  FormOptions options = three_fields();
  // The condition already holds for the initial values, so the form must not open in its first
  // field but in the one after it.
  options.fields[0].skip_when = [](const Form& form) { return form.value("Quantity") == "12"; };
  FormHarness h(options);
  EXPECT_EQ(h.form.current(), 1);
  h.press(shift_tab);  // round past the first, still skipped
  EXPECT_EQ(h.form.current(), 2);
}

// Quantity and a read-only Total six cells wide after it.
FormOptions with_total(std::string initial_total = "0") {
  FormOptions options;
  options.fields.push_back(text_field("Quantity", 2, 4));
  FormField total = text_field("Total", 3, 6, std::move(initial_total));
  total.read_only = true;
  options.fields.push_back(total);
  // The total in colours of its own, not the terminal's.
  options.colors.read_only_foreground = color::light_cyan;
  options.colors.read_only_background = color::black;
  return options;
}

// A read-only field is for showing, so it takes text that typing could not produce. Too wide a
// text is cut on the screen with ">" in the last cell, and its value stays whole; control
// characters become "?" in the value as well.
TEST(FormReadOnly, ShowsAnyValueItIsGivenFromItsStart) {
  struct Case {
    const char* name;
    std::string text;
    std::string cells;
    std::string value;
  };
  // In six cells "1,234,567.00" shows its first five characters and the mark, "1,234>", while
  // value() still gives the twelve characters.
  const std::vector<Case> cases = {
      {"as wide as the field", "123456", "123456", "123456"},
      {"wider", "1,234,567.00", "1,234>", "1,234,567.00"},
      {"control characters", "a\tb\x1b", "a?b?  ", "a?b?"},
      {"nothing", "", "      ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Given at the start...
    FormHarness start(with_total(c.text));
    EXPECT_EQ(start.cells(3, 20, 6), c.cells);
    EXPECT_EQ(start.form.value("Total"), c.value);
    // ...or set, while the user types elsewhere.
    FormHarness later(with_total());
    later.type("12");
    EXPECT_NO_THROW(later.form.set_value("Total", c.text));
    EXPECT_EQ(later.cells(3, 20, 6), c.cells);
    EXPECT_EQ(later.form.value("Total"), c.value);
    // Column 25 is the last of the total's six cells, so this holds for the padding as well as for
    // the text.
    EXPECT_EQ(later.console.screen().cell(3, 25).background, color::black) << "its own colours";
    EXPECT_EQ(later.console.cursor().row, 2) << "the cursor back where the user types";
    // Quantity holds "12", so its cursor index is 3 and the column 20 + 3 - 1 = 22. Drawing the
    // total must not leave the cursor or the entry colours behind on row 3.
    EXPECT_EQ(later.console.cursor().column, 22);
    EXPECT_TRUE(later.console.cursor().visible);
    EXPECT_EQ(later.console.background(), color::blue);
    later.type("3");
    EXPECT_EQ(later.form.value("Quantity"), "123");
  }
}

TEST(FormReadOnly, AReactionMaySetATotalWiderThanItsField) {
  FormOptions options = with_total();
  // Runs inside the handling of the key that changed the quantity. It sets the field "Total" from
  // the new text, so a long result must be accepted there without an exception.
  options.on_change = [](Form& form, int) {
    form.set_value("Total", form.value("Quantity") + " x 1,000,000.00");
  };
  MemoryConsole console;
  // The quantity is the one field the user can enter, so Enter in it counts as Enter in the last
  // field and submits.
  console.type("7\r");
  Form form(console, options);
  const FormResult result = form.run();
  EXPECT_TRUE(result.submitted);
  EXPECT_EQ(result.values, (std::vector<std::string>{"7", "7 x 1,000,000.00"}));
  // Position 19 is column 20. "7 x 1,000,000.00" keeps five characters and the mark, while the
  // result above has the full text.
  EXPECT_EQ(console.screen().row_text(3).substr(19, 6), "7 x 1>");
}

TEST(Form, SetValueTakesOnlyWhatTheFieldCouldHold) {
  // Seven digits do not fit the six cells of an editable field, so the text is refused with an
  // exception, not cut. A name that no field has gives std::out_of_range, and the old value stays
  // after both.
  FormHarness h(three_fields());
  EXPECT_THROW(h.form.set_value("Quantity", "1234567"), FieldTextInvalid);
  EXPECT_THROW(h.form.set_value("Total", "1"), std::out_of_range);
  EXPECT_EQ(h.form.value(1), "12");
  // Also while the field is off a smaller screen; it shows once it fits.
  h.console.resize(2, 80);
  // A resize reaches the form as an event in the key queue, so it must be polled and handed over
  // before the form draws for the new size. With two rows left, the quantity on row 3 is off the
  // screen.
  h.press(*h.console.poll_key());
  h.form.set_value("Quantity", "77");
  h.console.resize(25, 80);
  h.press(*h.console.poll_key());
  EXPECT_EQ(h.cells(3, 20, 6), "77    ");
  // The user is still in the Name on row 2; setting another field's value does not move the cursor
  // there.
  EXPECT_EQ(h.console.cursor().row, 2);
}

TEST(Form, AReactionKeepsATotalUpToDate) {
  FormOptions options;
  FormField quantity = text_field("Quantity", 2, 4);
  quantity.field.rules.filter = numeric_filter(whole_number);
  options.fields.push_back(quantity);
  FormField price = text_field("Price", 3, 6, "2");
  price.field.rules.filter = numeric_filter(whole_number);
  options.fields.push_back(price);
  FormField total = text_field("Total", 4, 8, "0");
  total.read_only = true;
  options.fields.push_back(total);
  std::vector<int> told;
  // The reaction gets the index of the field that changed. The test keeps these in a vector
  // captured by reference, which therefore has to outlive the form.
  options.on_change = [&told](Form& form, int field) {
    told.push_back(field);
    const auto number = [&](const char* name) {
      const std::string& text = form.value(name);
      // The quantity starts empty, and std::stoi throws on an empty text, so an empty field counts
      // as 0.
      return text.empty() ? 0 : std::stoi(text);
    };
    form.set_value("Total", std::to_string(number("Quantity") * number("Price")));
  };
  FormHarness h(options);
  h.type("3");
  EXPECT_EQ(h.form.value("Total"), "6");
  EXPECT_EQ(h.cells(4, 20, 8), "6       ");
  h.type("x");  // refused: nothing changed, nobody told
  h.press(left);
  // One entry, for the typed "3". The total set from inside the reaction did not call the reaction
  // again, and neither did the refused key or the cursor move.
  EXPECT_EQ(told, (std::vector<int>{0}));
  // The cursor is back in the field the user is in.
  EXPECT_EQ(h.console.cursor().row, 2);
  EXPECT_EQ(h.console.cursor().column, 20);
  h.press(tab);
  // On entering the price the cursor stands after its "2", so the text becomes "25" and the total
  // 3 * 25 = 75.
  h.type("5");
  EXPECT_EQ(h.cells(4, 20, 8), "75      ");
  h.press(esc);
  // Esc puts the read-only total back to its initial "0" along with the fields the user typed in.
  EXPECT_EQ(h.form.value("Total"), "0");
}

TEST(Form, AClickOnAFieldGoesThere) {
  FormOptions options = with_quantity_check();
  FormField read_only = text_field("Total", 5, 6, "0");
  read_only.read_only = true;
  options.fields.push_back(read_only);
  FormHarness h(options);
  // A click arrives through the key queue too: it is queued, polled and handed to the form like a
  // key press.
  const auto click = [&](int row, int column) {
    h.console.click(row, column);
    h.press(*h.console.poll_key());
  };
  click(3, 25);  // the quantity's last cell
  EXPECT_EQ(h.form.current(), 1);
  EXPECT_EQ(h.form.cursor_index(), 2);  // after its text, as on any coming back
  click(5, 20);                         // read-only
  click(3, 11);                         // a label
  click(12, 1);                         // nothing at all
  EXPECT_EQ(h.form.current(), 1);
  EXPECT_EQ(h.console.beeps(), 0);
  // A click follows the rule of the keys: going forwards asks the check of the field being left,
  // going backwards does not. A click that leads to no field the user can enter is ignored without
  // a beep.
  click(4, 20);  // forwards from the quantity "0": checked and refused
  EXPECT_EQ(h.form.current(), 1);
  EXPECT_EQ(h.console.beeps(), 1);
  EXPECT_EQ(h.cells(message_row, 1, 18), "must be above zero");
  click(2, 29);  // backwards: not checked
  EXPECT_EQ(h.form.current(), 0);
}

TEST(Form, DrawsItselfAgainAfterAResize) {
  FormHarness h(three_fields());
  h.press(tab);
  // Three rows still hold the Name and the quantity, so typing goes on in the quantity while part
  // of the form cannot be drawn.
  h.console.resize(3, 40);  // the third field and the message row are gone
  h.press(*h.console.poll_key());
  h.type("4");
  EXPECT_EQ(h.form.value(1), "124");
  h.console.resize(25, 80);
  h.press(*h.console.poll_key());
  // Once the screen is large enough, the labels, the text typed in between and the placeholder
  // must all be there again, with the cursor after "124" at column 20 + 4 - 1 = 23.
  EXPECT_EQ(h.cells(2, 15, 8), "Name abc");
  EXPECT_EQ(h.cells(3, 11, 12), "Quantity 124");
  EXPECT_EQ(h.cells(4, 15, 13), "Note optional");
  EXPECT_EQ(h.console.cursor().row, 3);
  EXPECT_EQ(h.console.cursor().column, 23);
  h.press(tab);
  EXPECT_EQ(h.form.current(), 2);
}

// Neither field has a label or a name, and the form still accepts both: the refusal of a name
// given twice does not apply to fields without one. They are reached by index.
TEST(Form, AFieldMayHaveNoLabel) {
  FormOptions options;
  options.fields.resize(2);  // at column 1, rows 1 and 2
  options.fields[1].field.row = 2;
  FormHarness h(options);
  h.type("a\tb");
  EXPECT_EQ(h.form.values(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(h.cells(1, 1, 2), "a ");
}

TEST(Form, ABadFormIsRefusedBeforeAnythingIsDrawn) {
  // One way to spoil a good form. spoil is a plain function pointer, so its lambdas cannot capture
  // anything; a null message means that the wording is not compared.
  struct Bad {
    const char* what;
    void (*spoil)(FormOptions&);
    const char* message;
  };
  // Each case breaks one thing in three_fields(). For the label off the screen, the field moves to
  // column 4, and "Name" with its blank needs five columns before it: 4 - 1 - 4 = -1, the column
  // the message gives.
  const Bad cases[] = {
      {"no fields", [](FormOptions& o) { o.fields.clear(); }, "a form needs at least one field"},
      {"fields that overlap", [](FormOptions& o) { o.fields[1].field.row = 2; },
       "the field \"Name\" and the field \"Quantity\" overlap"},
      {"a label over a field",
       [](FormOptions& o) {
         // Places the label by hand at row 2, column 25, inside the Name field, which covers
         // columns 20 to 29 of that row.
         o.fields[1].label_row = 2;
         o.fields[1].label_column = 25;
       },
       "the field \"Name\" and the label \"Quantity\" overlap"},
      {"a name given twice", [](FormOptions& o) { o.fields[2].name = "Name"; },
       "two fields are named \"Name\""},
      {"a label off the screen", [](FormOptions& o) { o.fields[0].field.column = 4; },
       "the label \"Name\" at row 2, column -1 does not fit the 80x25 screen (columns x rows)"},
      {"a field off the screen", [](FormOptions& o) { o.fields[2].field.row = 26; },
       "the field \"Note\": a field at row 26, column 20, width 12 does not fit the 80x25 screen "
       "(columns x rows)"},
      {"an initial text the field cannot take",
       [](FormOptions& o) { o.fields[0].field.text = "\t"; }, nullptr},
      {"a start field no field has", [](FormOptions& o) { o.start_field = "Price"; },
       "start_field: no field is named \"Price\""},
      {"a read-only start field",
       [](FormOptions& o) {
         o.fields[1].read_only = true;
         o.start_field = "Quantity";
       },
       "start_field: the field \"Quantity\" is read-only and is never entered"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    FormOptions options = three_fields();
    c.spoil(options);
    MemoryConsole console;
    try {
      Form form(console, options);
      // Reached if the constructor accepts the bad form. An exception of a type other than
      // std::logic_error is not caught here and fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (const std::logic_error& error) {
      if (c.message) {
        EXPECT_EQ(std::string(error.what()), c.message);
      }
    }
    // Row 2 is where the Name would stand. It must still be blank, so the options have to be
    // checked before the first cell is drawn.
    EXPECT_EQ(console.screen().row_text(2), std::string(80, ' '));
  }
}

// A date that moves on once filled, a size from a list, a required name.
FormOptions intake() {
  FormOptions options;
  FormField date = text_field("Date", 2, 10);
  // The picture supplies the dashes: the user types eight digits, and "20261224" becomes
  // "2026-12-24", which fills the ten cells.
  date.field.kind = Picture{"9999-99-99"};
  date.autoskip = true;
  options.fields.push_back(date);
  FormField size = text_field("Size", 3, 8);
  size.field.kind = Choices{{"small", "medium", "large"}};
  options.fields.push_back(size);
  FormField name = text_field("Name", 4, 10);
  name.field.rules.required = true;
  options.fields.push_back(name);
  options.message_row = message_row;
  return options;
}

// Autoskip acts on the key that completes the picture: after seven digits the user is still in the
// date, and the eighth moves on without a Tab.
TEST(FormKinds, AFilledAutoskipFieldMovesOnAndARequiredOneStopsTheSubmit) {
  FormHarness h(intake());
  h.type("2026122");
  EXPECT_EQ(h.form.current(), 0);
  h.type("4");
  EXPECT_EQ(h.form.current(), 1) << "filled: on to the next field";
  EXPECT_EQ(h.form.value(0), "2026-12-24");
  h.press(enter);  // Size to Name
  h.press(enter);  // submitting with Name empty
  EXPECT_FALSE(h.form.done());
  EXPECT_EQ(h.form.current(), 2);
  EXPECT_EQ(h.row(message_row).substr(0, 8), "required");
  h.type("Ada");
  h.press(enter);
  EXPECT_TRUE(h.form.done());
  EXPECT_TRUE(h.form.submitted());
}

// While the list is open, its keys must reach the field before the form gives them a meaning of
// its own, or Down would change fields, Enter would go on and Esc would cancel.
TEST(FormKinds, TheChoiceListTakesItsKeysBeforeTheForm) {
  FormHarness h(intake());
  h.press(tab);
  ASSERT_EQ(h.form.current(), 1);
  h.press(extended(scan::f4));
  // One step down from the first choice, "small", gives "medium".
  h.press(down);   // in the list, not to the next field
  h.press(enter);  // takes "medium", submits nothing
  EXPECT_EQ(h.form.current(), 1);
  EXPECT_FALSE(h.form.done());
  EXPECT_EQ(h.form.value(1), "medium");
  h.press(extended(scan::alt_down));
  h.press(esc);  // closes the list, does not cancel the form
  EXPECT_FALSE(h.form.done());
  // The open list covers the rows under its field. Closing it has to draw the form there again,
  // here the empty Name on row 4.
  EXPECT_EQ(h.cells(4, 20, 10), "          ") << "the list is gone from the next row";
  EXPECT_EQ(h.console.beeps(), 0);
}

// A type of the tests' own, so that catching it shows the callback's exception came through run()
// or the constructor unchanged and was not replaced by one of the library's.
struct ProgramError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// three_fields() with one of the program's callbacks throwing while `failing`.
struct Failing {
  const char* name;
  // Receives the flag by reference and installs a callback that captures it, so the test can
  // switch the failure on after the form is made. The flag has to outlive the form.
  void (*make_fail)(FormOptions& options, const bool& failing);
  std::string typed;                // the last key makes the callback throw
  std::vector<std::string> values;  // after the throw
  int current;                      // the field the user is in then
};

// The expected values show on which side of the edit a callback runs: on_change throws after it,
// so the "d" stays, while the filter throws before it, so the text is still "abc".
const std::vector<Failing>& failing_callbacks() {
  static const std::vector<Failing> cases = {
      {"on_change, after the edit",
       [](FormOptions& o, const bool& failing) {
         o.on_change = [&failing](Form&, int) {
           if (failing) throw ProgramError("on_change failed");
         };
       },
       "d",
       {"abcd", "12", ""},
       0},
      {"a field's filter, before the edit",
       [](FormOptions& o, const bool& failing) {
         // The filter answers for each character whether the field takes it. Throwing here means
         // that no decision was made, so nothing may be inserted.
         o.fields[0].field.rules.filter = [&failing](char32_t, std::string_view, int) -> bool {
           if (failing) throw ProgramError("the filter failed");
           return true;
         };
       },
       "d",
       {"abc", "12", ""},
       0},
      {"a field's check",
       [](FormOptions& o, const bool& failing) {
         o.fields[0].field.rules.check =
             [&failing](std::string_view) -> std::optional<std::string> {
           if (failing) throw ProgramError("the check failed");
           return std::nullopt;
         };
       },
       "\t",
       {"abc", "12", ""},
       0},
      {"skip_when",
       [](FormOptions& o, const bool& failing) {
         // The condition sits on the second field and is asked when Tab looks for the field to go
         // to, so a throw must leave the user in the first.
         o.fields[1].skip_when = [&failing](const Form&) -> bool {
           if (failing) throw ProgramError("skip_when failed");
           return false;
         };
       },
       "\t",
       {"abc", "12", ""},
       0},
      {"the form's check",
       [](FormOptions& o, const bool& failing) {
         // Two Enters lead to the Note, z is typed and the third Enter submits, which is when this
         // check is asked. The z is kept and the user stays in the Note.
         o.check = [&failing](const Form&) -> std::optional<FormRefusal> {
           if (failing) throw ProgramError("the form's check failed");
           return std::nullopt;
         };
       },
       "\r\rz\r",
       {"abc", "12", "z"},
       2},
  };
  return cases;
}

TEST(FormCallbacks, AThrowLeavesRunAsItIsTheConsoleAsFoundAndTheValuesKept) {
  for (const Failing& c : failing_callbacks()) {
    SCOPED_TRACE(c.name);
    bool failing = false;
    FormOptions options = three_fields();
    c.make_fail(options, failing);
    options.submit_keys = {scan::f10};
    MemoryConsole console;
    console.set_colors(color::green, color::magenta);
    console.type(c.typed.substr(0, c.typed.size() - 1));
    Form form(console, options);
    // Up to the last key, as the user typed; with it, the throw.
    try {
      // The queue runs dry before the last key, and the memory console reports that with
      // KeyScriptExhausted. The form keeps its state, so the next run() goes on where this one
      // stopped.
      form.run();
      ADD_FAILURE() << "no key left";
    } catch (const KeyScriptExhausted&) {
    }
    // Switched on just before the last key, so that the callbacks asked during construction and
    // for the earlier keys do not fail.
    failing = true;
    console.type(c.typed.substr(c.typed.size() - 1));
    EXPECT_THROW(form.run(), ProgramError);
    EXPECT_FALSE(console.cursor().visible);
    EXPECT_EQ(console.cursor().first_line, cursor_shape::bar.first_line);
    // The colours expected are those set before the form was made, although the first run() had
    // already stopped in the middle of entry.
    EXPECT_EQ(console.foreground(), color::green);
    EXPECT_EQ(console.background(), color::magenta);
    EXPECT_EQ(form.values(), c.values);
    EXPECT_EQ(form.current(), c.current);
    // A throw other than on Esc does not end the form, which is why run() can be called again.
    EXPECT_FALSE(form.done());

    // run() again goes on in that field, the cursor back on it.
    failing = false;
    // Nothing is queued, so run() stops at once with the form on the screen. Unlike a throwing
    // callback, running out of keys leaves the cursor visible and the entry colours set.
    EXPECT_THROW(form.run(), KeyScriptExhausted);
    EXPECT_TRUE(console.cursor().visible);
    EXPECT_EQ(console.cursor().row, 2 + c.current);
    EXPECT_EQ(console.background(), color::blue);
    // The "!" goes after the text of the current field, giving "abcd!" or "z!". A new case must
    // end in a field that takes it: the numeric filter of the quantity would refuse it.
    console.type("!");
    console.press(extended(scan::f10));
    const FormResult result = form.run();
    EXPECT_TRUE(result.submitted);
    std::vector<std::string> values = c.values;
    values[static_cast<std::size_t>(c.current)] += "!";
    EXPECT_EQ(result.values, values);
  }
}

TEST(FormCallbacks, AnEscWhoseReactionThrowsHasCancelledTheForm) {
  bool failing = false;
  FormOptions options = three_fields();
  options.on_change = [&failing](Form&, int) {
    if (failing) throw ProgramError("on_change failed");
  };
  MemoryConsole console;
  // Typing "d" first gives Esc a changed value to put back, and so a change for the reaction to be
  // told about.
  console.type("d");
  Form form(console, options);
  EXPECT_THROW(form.run(), KeyScriptExhausted);
  failing = true;
  console.type("\x1b");
  EXPECT_THROW(form.run(), ProgramError);
  // The cancel is complete before the exception gets out: the form is done and the initial values
  // are back.
  EXPECT_TRUE(form.done());
  EXPECT_FALSE(form.submitted());
  EXPECT_EQ(form.values(), (std::vector<std::string>{"abc", "12", ""}));
  // The form is already done, so run() returns the cancelled result without reading a key; with
  // the queue empty, reading one would throw KeyScriptExhausted.
  const FormResult result = form.run();
  EXPECT_FALSE(result.submitted);
  EXPECT_EQ(result.key_code, key::escape);
}

TEST(FormCallbacks, AConditionThatThrowsAtTheStartLeavesTheConsoleAsFound) {
  FormOptions options = three_fields();
  // The constructor asks the conditions to find the field to start in, so this throws before a
  // form exists. The return type has to be written out, because a lambda whose body just throws
  // would otherwise return void.
  options.fields[0].skip_when = [](const Form&) -> bool { throw ProgramError("skip_when failed"); };
  MemoryConsole console;
  console.set_colors(color::green, color::magenta);
  EXPECT_THROW(Form(console, options), ProgramError);
  EXPECT_FALSE(console.cursor().visible);
  EXPECT_EQ(console.foreground(), color::green);
  EXPECT_EQ(console.background(), color::magenta);
}

TEST(FormKinds, AnIncompleteNumberNeitherLeavesItsFieldNorIsSubmitted) {
  FormOptions options = three_fields();
  // A lone minus sign is accepted as an initial text, since it may be the start of a number. It is
  // refused when the user leaves the field forwards or submits.
  options.fields[1].field.text = "-";
  FormHarness h(options);
  h.press_all({tab, tab});
  EXPECT_EQ(h.form.current(), 1);
  EXPECT_EQ(h.console.beeps(), 1);
  EXPECT_EQ(h.row(message_row).substr(0, 27), "Please give a whole number.");
  // The way round avoids leaving the quantity forwards, so that the submit itself has to find the
  // incomplete number.
  h.press_all({shift_tab, page_down, enter});  // back unchecked, on from the name, submit
  EXPECT_FALSE(h.form.done());
  EXPECT_EQ(h.form.current(), 1) << "the submit goes to the incomplete number";
  EXPECT_EQ(h.console.beeps(), 2);

  // std::get throws std::bad_variant_access if the kind is not Text, as it is here. Changing these
  // options does not touch the first harness, which has its own copy.
  std::get<Text>(options.fields[1].field.kind).accept_incomplete_number = true;
  FormHarness taking(options);
  taking.press_all({tab, tab});
  EXPECT_EQ(taking.form.current(), 2);
  EXPECT_EQ(taking.console.beeps(), 0);
}

TEST(FormStart, StartsInTheFieldNamedAndGoToMovesThereUnchecked) {
  FormOptions options = with_quantity_check();  // "0" is refused on leaving
  options.start_field = "Quantity";
  FormHarness h(options);
  EXPECT_EQ(h.form.current(), 1);
  EXPECT_EQ(h.form.cursor_index(), 2) << "after its text";
  EXPECT_EQ(h.console.cursor().row, 3);
  EXPECT_EQ(h.console.cursor().column, 21);
  EXPECT_TRUE(h.console.cursor().visible);

  h.press(insert);
  // go_to() takes a field's name or, as further down, its index. A move by the program leaves the
  // refused "0" behind without a message or a beep.
  h.form.go_to("Note");
  EXPECT_EQ(h.form.current(), 2) << "the quantity's check is not asked";
  EXPECT_EQ(h.console.beeps(), 0);
  EXPECT_TRUE(h.form.insert_mode()) << "the mode goes along";
  h.type("n");
  h.form.go_to(0);
  // Goes after "abc", because go_to() puts the cursor at the end of the text just as a key would.
  h.type("!");
  EXPECT_EQ(h.form.values(), (std::vector<std::string>{"abc!", "0", "n"}));
  EXPECT_EQ(h.console.cursor().row, 2);
}

TEST(FormStart, ASkippedFieldGivesWayToTheNextAndAReadOnlyOneIsRefused) {
  struct Case {
    const char* start;
    int skipped;  // -1: none
    int current;
  };
  // With the quantity skipped, a start there goes on to the Note, field 2. With the Note skipped,
  // there is no field after it, so the start goes round to the Name, field 0.
  const Case cases[] = {
      {"Name", -1, 0}, {"Note", -1, 2}, {"Quantity", 1, 2}, {"Note", 2, 0},  // round, as Tab goes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " skipping " + std::to_string(c.skipped));
    FormOptions options = three_fields();
    if (c.skipped >= 0) {
      options.fields[static_cast<std::size_t>(c.skipped)].skip_when = [](const Form&) {
        return true;
      };
    }
    options.start_field = c.start;
    FormHarness started(options);
    EXPECT_EQ(started.form.current(), c.current);
    // Cleared so that the second form opens in its usual first field and it is go_to() that makes
    // the move. Both ways must end in the same field.
    options.start_field.clear();
    FormHarness moved(options);
    moved.form.go_to(c.start);
    EXPECT_EQ(moved.form.current(), c.current);
  }

  FormOptions options = three_fields();
  options.fields[1].read_only = true;
  FormHarness h(options);
  h.form.go_to(2);
  // A read-only field exists but cannot be entered, hence std::invalid_argument; an index or a
  // name that no field has gives std::out_of_range. After each, the user is still in the Note with
  // the cursor showing.
  EXPECT_THROW(h.form.go_to("Quantity"), std::invalid_argument);
  EXPECT_THROW(h.form.go_to(3), std::out_of_range);
  EXPECT_THROW(h.form.go_to("Price"), std::out_of_range);
  EXPECT_EQ(h.form.current(), 2);
  EXPECT_TRUE(h.console.cursor().visible);
}

}  // namespace
}  // namespace fieldentry
