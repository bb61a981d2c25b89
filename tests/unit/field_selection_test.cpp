// The selection: Shift with the moving keys, its reverse cells, what
// replaces and removes it, what lets it go, copying it, and a form's
// select_on_enter.
#include <fieldentry/form.h>

#include <string>
#include <variant>
#include <vector>

#include "unit/field_harness.h"

namespace {

using namespace fieldentry;
using test::OptionsField;

// Checks the selection in a single field and then in a form. A selection runs from an anchor, the
// place where the cursor stood when the first Shift key was pressed, to the cursor; the tests see
// it as cells with the reverse style. Most tests build options with plain(), press End because the
// cursor starts on the first cell, select with press_all() and compare the result of
// reverse_cells() with a string of 'r' and '.'. The form tests send keys to a Form over a console
// in memory and read the same style bit from the screen with form_reversed().
const KeyPress shift_left = extended(scan::shift_left);
const KeyPress shift_right = extended(scan::shift_right);
const KeyPress shift_home = extended(scan::shift_home);
const KeyPress shift_end = extended(scan::shift_end);
const KeyPress shift_word_left = extended(scan::shift_ctrl_left);
const KeyPress shift_word_right = extended(scan::shift_ctrl_right);
const KeyPress left = extended(scan::left);
const KeyPress right = extended(scan::right);
const KeyPress home = extended(scan::home);
const KeyPress end = extended(scan::end);
const KeyPress word_left = extended(scan::ctrl_left);
const KeyPress del = extended(scan::del);
const KeyPress backspace = ordinary(key::backspace);
const KeyPress copy = extended(scan::alt_w);

// One letter per cell of the field: 'r' reversed, '.' not.
std::string reverse_cells(const OptionsField& f) {
  std::string cells;
  // Only the reverse bit is tested, so other style bits in the cell do not matter.
  for (int i = 0; i < f.options.width; ++i) {
    cells += (f.cell(i).style & text_style::reverse) != 0 ? 'r' : '.';
  }
  return cells;
}

void press_all(OptionsField& f, const std::vector<KeyPress>& keys) {
  for (const KeyPress key : keys) f.press(key);
}

// The kind is left at its default, which is Text. Tests that need a mask or a longer limit rely on
// this when they call std::get<Text>, which throws for another kind.
FieldOptions plain(std::string text, int width = 16) {
  FieldOptions o;
  o.width = width;
  o.text = std::move(text);
  return o;
}

TEST(Selection, ShiftKeysSelectFromTheAnchorShownReversed) {
  struct Case {
    const char* name;
    std::vector<KeyPress> keys;
    const char* reversed;
    int cursor_cell;
  };
  // "one two three": o n e _ t w o _ t h r e e, in a field of 16.
  const Case cases[] = {
      {"three to the left", {shift_left, shift_left, shift_left}, "..........rrr...", 10},
      {"a word to the left", {shift_word_left}, "........rrrrr...", 8},
      {"to the start", {shift_home}, "rrrrrrrrrrrrr...", 0},
      {"from the start rightwards", {home, shift_right, shift_right}, "rr..............", 2},
      {"two words rightwards", {home, shift_word_right, shift_word_right}, "rrrrrrrr........", 8},
      {"to the end", {home, right, shift_end}, ".rrrrrrrrrrrr...", 13},
      {"back past the anchor",
       {home, right, right, right, right, shift_right, shift_right, shift_left, shift_left,
        shift_left, shift_left},
       "..rr............",
       2},
      {"back to the anchor: nothing", {shift_left, shift_right}, "................", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptionsField f(plain("one two three"));
    f.press(end);  // the cursor starts on the first cell
    press_all(f, c.keys);
    EXPECT_EQ(reverse_cells(f), c.reversed);
    EXPECT_EQ(f.cursor_cell(), c.cursor_cell);
    EXPECT_EQ(f.cells(), "one two three   ") << "the text as it was";
    EXPECT_EQ(f.beeps(), 0);
  }
}

TEST(Selection, ExtendingItWritesOnlyTheCellThatChanges) {
  OptionsField f(plain("one two three"));
  f.press(end);
  press_all(f, {shift_left, shift_left, shift_left});
  // The cursor is at 10 here. What was written on the way is dropped, so the next key's writes
  // stand alone.
  f.console.writes.clear();
  f.press(shift_left);
  // The step from 10 to 9 adds only the 'h' of "three", which is written again in reverse. The
  // step back writes the same letter in the normal style.
  EXPECT_EQ(f.console.writes, std::vector<std::string>{"h"});
  f.console.writes.clear();
  f.press(shift_right);
  EXPECT_EQ(f.console.writes, std::vector<std::string>{"h"}) << "and back";
  EXPECT_EQ(reverse_cells(f), "..........rrr...");
}

TEST(Selection, AtTheEndOfTheTextTheKeyIsRefusedAndTheSelectionStays) {
  OptionsField f(plain("abc"));
  f.press(end);
  f.press(shift_left);
  // This returns to the anchor at 3, so nothing is selected but the cursor is at the end; the next
  // Shift+Right has nowhere to go and beeps.
  f.press(shift_right);
  f.press(shift_right);
  EXPECT_EQ(f.beeps(), 1) << "nothing past the end";
  f.press(shift_home);
  f.press(shift_home);
  EXPECT_EQ(f.beeps(), 2);
  // The second Shift+Home is refused at the start, and the selection from the anchor to the start
  // is kept.
  EXPECT_EQ(reverse_cells(f).substr(0, 4), "rrr.");
}

TEST(Selection, InAScrollingFieldTheMarkersAreNeverReversed) {
  FieldOptions o = plain("abcdefghijklmnop", 8);
  // The limit is raised above the width of 8 so that the sixteen letters scroll instead of having
  // to fit.
  std::get<Text>(o.kind).max_length = 40;
  OptionsField f(o);
  f.press(end);
  f.press(shift_home);
  EXPECT_EQ(f.cells(), "abcdefg>");
  // All sixteen letters are selected, yet the last cell stays normal because it shows the marker
  // and not a letter.
  EXPECT_EQ(reverse_cells(f), "rrrrrrr.");
  f.press(shift_end);
  EXPECT_EQ(f.cells().front(), '<');
  EXPECT_EQ(reverse_cells(f), "........") << "back to the anchor at the end";
}

TEST(Selection, TypingPastingAndDeletingReplaceOrRemoveIt) {
  struct Case {
    const char* name;
    std::vector<KeyPress> keys;  // after selecting "world" from the end
    std::string pasted;
    std::string text;
    int cursor_cell;
  };
  // Shift with a word move left from the end selects cells 6 to 10. Backspace and Delete remove
  // just that, so the space before it stays and the cursor stands at 6. The first typed character
  // replaces the selection and the next one follows it: 't' gives "hello t", 'o' gives "hello to".
  const Case cases[] = {
      {"typing", {ordinary('t'), ordinary('o')}, "", "hello to", 8},
      {"a paste", {}, "you all", "hello you all", 13},
      {"Backspace", {backspace}, "", "hello ", 6},
      {"Delete", {del}, "", "hello ", 6},
      {"Backspace then typing", {backspace, ordinary('x')}, "", "hello x", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptionsField f(plain("hello world"));
    f.press(end);
    f.press(shift_word_left);
    press_all(f, c.keys);
    // The paste comes after the keys, and only in the case that has a text for it.
    if (!c.pasted.empty()) f.paste(c.pasted);
    EXPECT_EQ(f.text(), c.text);
    EXPECT_EQ(f.cursor_cell(), c.cursor_cell);
    EXPECT_EQ(reverse_cells(f), std::string(16, '.'));
    EXPECT_EQ(f.beeps(), 0);
  }
}

TEST(Selection, InOverwriteModeWhatIsTypedTakesTheSelectionsPlaceAlone) {
  OptionsField f(plain("hello world"));
  f.press(end);
  // The case means something only in overwrite mode, so the test stops here if the field does not
  // start in it.
  ASSERT_FALSE(f.editor.insert_mode());
  press_all(f, {home, shift_right, shift_right});
  f.type("J");
  // The 'J' takes the place of "he" and does not also overwrite the 'l' that follows. The 'e'
  // typed next has no selection to replace, so it overwrites that 'l'.
  EXPECT_EQ(f.text(), "Jllo world") << "the character after the selection stays";
  f.type("e");
  EXPECT_EQ(f.text(), "Jelo world") << "and overwriting goes on after";
}

TEST(Selection, ARefusedCharacterLeavesTheSelectionAsItWas) {
  FieldOptions o = plain("hello world");
  // Turns down 'x' and nothing else, so one field can show both a refused character and an
  // accepted one.
  o.rules.filter = [](char32_t c, std::string_view, int) { return c != 'x'; };
  OptionsField f(o);
  f.press(shift_word_right);  // from the start: the anchor before the cursor
  f.type("x");
  EXPECT_EQ(f.beeps(), 1);
  EXPECT_EQ(f.text(), "hello world");
  EXPECT_EQ(f.cursor_cell(), 6);
  EXPECT_EQ(reverse_cells(f), "rrrrrr..........");
  // Drawn again whole (a resize), it is still there.
  f.console.resize(f.console.rows(), f.console.columns());
  f.run();
  EXPECT_EQ(reverse_cells(f), "rrrrrr..........");
  // The accepted character replaces "hello " with its space, which shows that the refusal kept the
  // selection itself and not only its reversed cells.
  f.type("y");
  EXPECT_EQ(f.text(), "yworld");
}

TEST(Selection, MovingKeysWithoutShiftLetItGo) {
  struct Case {
    const char* name;
    std::vector<KeyPress> select;
    KeyPress key;
    int cursor_cell;
  };
  // "hello world"; a selection of "lo w" made either way.
  const std::vector<KeyPress> rightwards = {home,        right,       right,       right,
                                            shift_right, shift_right, shift_right, shift_right};
  // Counts from the end at 11: four steps left reach 7 and four more with Shift reach 3, so the
  // cursor ends on the left side. It relies on the End pressed before the keys.
  const std::vector<KeyPress> leftwards = {left,       left,       left,       left,
                                           shift_left, shift_left, shift_left, shift_left};
  // Left and Right go to the edge of the selection whichever side the cursor is on: Left gives 3
  // and not the 6 that one step from 7 would give. The other keys move as they do without a
  // selection, so a word left from 7 goes to 6, the start of "world".
  const Case cases[] = {
      {"Left to its start, made rightwards", rightwards, left, 3},
      {"Right to its end, made rightwards", rightwards, right, 7},
      {"Left to its start, made leftwards", leftwards, left, 3},
      {"Right to its end, made leftwards", leftwards, right, 7},
      {"Home", leftwards, home, 0},
      {"End", rightwards, end, 11},
      {"a word left, from the cursor", rightwards, word_left, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptionsField f(plain("hello world"));
    f.press(end);
    press_all(f, c.select);
    // Both ways must give the same four cells before the key is pressed; otherwise the cursor
    // checks below would say nothing.
    ASSERT_EQ(reverse_cells(f), "...rrrr.........");
    f.press(c.key);
    EXPECT_EQ(f.cursor_cell(), c.cursor_cell);
    EXPECT_EQ(reverse_cells(f), std::string(16, '.'));
    EXPECT_EQ(f.text(), "hello world");
    EXPECT_EQ(f.beeps(), 0);
  }
}

TEST(Selection, LeavingTheFieldShowsItUnselected) {
  OptionsField f(plain("hello"));
  f.press(end);
  f.press(shift_home);
  f.press(ordinary(key::enter));
  ASSERT_TRUE(f.editor.done());
  EXPECT_EQ(reverse_cells(f), std::string(16, '.'));
  EXPECT_EQ(f.text(), "hello");
}

TEST(Selection, AltWCopiesTheSelectionOrTheWholeText) {
  OptionsField f(plain("na\xC3\xAFve \xE4\xB8\xAD"));  // naïve 中
  f.press(end);
  f.press(copy);
  EXPECT_EQ(f.console.clipboard(), "na\xC3\xAFve \xE4\xB8\xAD") << "nothing selected: all of it";
  // Two steps left take the wide character and then the space, which makes three cells: 5, 6 and
  // 7.
  press_all(f, {shift_left, shift_left});
  f.press(copy);
  EXPECT_EQ(f.console.clipboard(), " \xE4\xB8\xAD");
  EXPECT_EQ(f.console.copies(), 2);
  EXPECT_EQ(reverse_cells(f).substr(0, 9), ".....rrr.") << "the selection stays, both cells of 中";
  EXPECT_EQ(f.beeps(), 0);
}

TEST(Selection, CopyingIsRefusedWithNothingToCopyOrNoClipboard) {
  // With no text there is no selection and no whole text to fall back on, so the key beeps and
  // nothing reaches the clipboard.
  OptionsField empty(plain(""));
  empty.press(copy);
  EXPECT_EQ(empty.beeps(), 1);
  EXPECT_EQ(empty.console.copies(), 0);
  OptionsField without(plain("abc"));
  without.press(end);
  // There is text to copy here, so the beep comes from the missing clipboard alone.
  without.console.set_has_clipboard(false);
  without.press(copy);
  EXPECT_EQ(without.beeps(), 1);
}

TEST(Selection, AMaskedFieldShowsTheMaskReversedAndNeverCopies) {
  FieldOptions o = plain("secret", 10);
  std::get<Text>(o.kind).mask = "*";
  OptionsField f(o);
  f.press(end);
  press_all(f, {shift_left, shift_left});
  EXPECT_EQ(f.cells(), "******    ");
  EXPECT_EQ(reverse_cells(f), "....rr....");
  f.press(copy);
  EXPECT_EQ(f.beeps(), 1);
  EXPECT_EQ(f.console.copies(), 0);
  // Looks through what was written to the console, since the text must not appear even for a
  // moment before the mask covers it.
  EXPECT_EQ(f.console.written().find("secret"), std::string::npos);
  f.type("X");
  // Selecting and replacing work on the real text under the mask: the last two letters give way to
  // the 'X'.
  EXPECT_EQ(f.text(), "secrX");
}

// The classic call, editing_keys off, and the fields without a selection:
// each selecting key beeps once and changes nothing.
TEST(Selection, WithoutSelectionEveryNewKeyIsRefusedWithOneBeep) {
  const std::vector<KeyPress> selecting = {shift_left, shift_right,     shift_home,
                                           shift_end,  shift_word_left, shift_word_right};
  {
    SCOPED_TRACE("the classic call");
    test::FieldHarness h(10, 0, "abc def");
    std::vector<KeyPress> keys = selecting;
    keys.push_back(copy);
    for (const KeyPress key : keys) {
      // The beeps add up over the loop, so each key is compared with the count just before it.
      const int before = h.beeps();
      const int column = h.column();
      h.press(key);
      EXPECT_EQ(h.beeps(), before + 1) << key.code;
      EXPECT_EQ(h.column(), column);
    }
    EXPECT_EQ(h.text(), "abc def");
    EXPECT_EQ(h.console.copies(), 0);
  }
  FieldOptions off = plain("abc def", 10);
  off.keys.editing_keys = false;
  FieldOptions picture = plain("12", 10);
  picture.kind = Picture{"99-99"};
  FieldOptions choices = plain("red", 10);
  choices.kind = Choices{{"red", "green"}};
  FieldOptions yes_no = plain("Y", 10);
  yes_no.kind = YesNo{"YN"};
  const std::pair<const char*, FieldOptions> fields[] = {
      {"editing keys off", off}, {"a picture", picture}, {"choices", choices}, {"yes/no", yes_no}};
  for (const auto& field : fields) {
    SCOPED_TRACE(field.first);
    OptionsField f(field.second);
    // The field's own first text and cells are the measure, because a kind may show its text in
    // another form than the options give it.
    const std::string text = f.text();
    const std::string cells = f.cells();
    for (const KeyPress key : selecting) {
      const int before = f.beeps();
      f.press(key);
      EXPECT_EQ(f.beeps(), before + 1) << key.code;
    }
    EXPECT_EQ(f.text(), text);
    EXPECT_EQ(f.cells(), cells);
    EXPECT_EQ(reverse_cells(f), std::string(10, '.'));
  }
  OptionsField f(off);
  f.press(end);
  f.press(copy);
  // The count covers both keys: End still moves without a beep when editing keys are off, and only
  // the copy is refused.
  EXPECT_EQ(f.beeps(), 1) << "no copy with editing keys off";
  EXPECT_EQ(f.console.copies(), 0);
}

// ---- a form's select_on_enter ----

FormField form_field(const char* name, int row, std::string text) {
  FormField f;
  f.label = name;
  f.field.row = row;
  // form_reversed() reads columns 10 to 17, so this column and the width of 8 must change together
  // with it.
  f.field.column = 10;
  f.field.width = 8;
  f.field.text = std::move(text);
  return f;
}

FormOptions two_fields(bool select_on_enter) {
  // The order gives the index used with value(): 0 is Name on row 1, and 1 is City on row 2.
  FormOptions options;
  options.fields.push_back(form_field("Name", 1, "Ann"));
  options.fields.push_back(form_field("City", 2, "Oslo"));
  options.select_on_enter = select_on_enter;
  return options;
}

// Reads the screen and not the form, so it can also check a field the cursor has left.
std::string form_reversed(const MemoryConsole& console, int row) {
  std::string cells;
  for (int c = 10; c < 18; ++c) {
    cells += (console.screen().cell(row, c).style & text_style::reverse) != 0 ? 'r' : '.';
  }
  return cells;
}

TEST(SelectOnEnter, TabAndShiftTabSelectTheTextTypingReplacesIt) {
  MemoryConsole console;
  Form form(console, two_fields(true));
  EXPECT_EQ(form_reversed(console, 1), "........") << "not the field the form starts in";
  form.handle_key(ordinary(key::tab));
  EXPECT_EQ(form_reversed(console, 2), "rrrr....");
  form.handle_key(extended(scan::shift_tab));
  EXPECT_EQ(form_reversed(console, 2), "........") << "left unselected";
  EXPECT_EQ(form_reversed(console, 1), "rrr.....");
  // "Ann" is selected by now, so 'B' replaces it and 'o' is added after it.
  form.handle_key(ordinary('B'));
  form.handle_key(ordinary('o'));
  form.handle_key(ordinary(key::tab));
  // Tab has selected "Oslo" again, so one Backspace empties the field.
  form.handle_key(backspace);
  EXPECT_EQ(form.value(0), "Bo");
  EXPECT_EQ(form.value(1), "");
  EXPECT_EQ(console.beeps(), 0);
}

TEST(SelectOnEnter, OnlyTabAndShiftTabSelect) {
  MemoryConsole console;
  Form form(console, two_fields(true));
  form.handle_key(extended(scan::down));
  EXPECT_EQ(form_reversed(console, 2), "........");
  form.handle_key(ordinary('x'));
  // Down enters the field with nothing selected and the cursor after the text, so the letter is
  // added at the end.
  EXPECT_EQ(form.value(1), "Oslox");
}

TEST(SelectOnEnter, OffTabLeavesTheTextToTypeAfter) {
  MemoryConsole console;
  Form form(console, two_fields(false));
  form.handle_key(ordinary(key::tab));
  EXPECT_EQ(form_reversed(console, 2), "........");
  form.handle_key(ordinary('x'));
  EXPECT_EQ(form.value(1), "Oslox");
}

TEST(SelectOnEnter, WithFirstKeyReplacesTheTwoAgree) {
  MemoryConsole console;
  FormOptions options = two_fields(true);
  options.fields[1].field.keys.first_key_replaces = true;
  Form form(console, options);
  form.handle_key(ordinary(key::tab));
  EXPECT_EQ(form_reversed(console, 2), "rrrr....");
  form.handle_key(ordinary('P'));
  // The first key replaces the text once; both settings act on the same key and leave just the
  // typed letter.
  EXPECT_EQ(form.value(1), "P");
  EXPECT_EQ(form_reversed(console, 2), "........");
}

}  // namespace
