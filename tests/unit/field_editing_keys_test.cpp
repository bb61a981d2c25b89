// The editing keys of the struct call: the line editor's moves and cuts,
// yank and transpose, and undo and redo; refused, one beep each, by the
// classic call and with editing_keys off.
#include <fieldentry/field_input.h>
#include <fieldentry/form.h>
#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;

using Field = test::OptionsField;

const KeyPress ctrl_a = ordinary(key::ctrl_a);
const KeyPress ctrl_b = ordinary(key::ctrl_b);
const KeyPress ctrl_d = ordinary(key::ctrl_d);
const KeyPress ctrl_e = ordinary(key::ctrl_e);
const KeyPress ctrl_f = ordinary(key::ctrl_f);
const KeyPress ctrl_k = ordinary(key::ctrl_k);
const KeyPress ctrl_t = ordinary(key::ctrl_t);
const KeyPress ctrl_u = ordinary(key::ctrl_u);
const KeyPress ctrl_w = ordinary(key::ctrl_w);
const KeyPress ctrl_y = ordinary(key::ctrl_y);
const KeyPress alt_b = extended(scan::alt_b);
const KeyPress alt_d = extended(scan::alt_d);
const KeyPress alt_f = extended(scan::alt_f);
const KeyPress undo = ordinary(key::ctrl_underscore);
const KeyPress redo = ordinary(key::ctrl_caret);
const KeyPress backspace = ordinary(key::backspace);
const KeyPress left = extended(scan::left);

struct KeyCase {
  const char* name;
  std::vector<KeyPress> keys;
  std::string text;
  int cursor;  // characters before it
  int beeps;
};

void press_all(Field& f, const std::vector<KeyPress>& keys) {
  for (const KeyPress& key : keys) f.press(key);
}

int cursor_of(const Field& f) { return f.editor.index() - 1; }

// On "hello big world", the cursor on the first character.
TEST(FieldEditingKeys, ReadlineKeysMoveCutYankAndSwap) {
  const std::vector<KeyCase> cases = {
      {"Ctrl-E, Ctrl-A", {ctrl_e, ctrl_a}, "hello big world", 0, 0},
      {"Ctrl-A at the start does nothing", {ctrl_a}, "hello big world", 0, 1},
      {"Ctrl-E at the end does nothing", {ctrl_e, ctrl_e}, "hello big world", 15, 1},
      {"Ctrl-F, Ctrl-F, Ctrl-B", {ctrl_f, ctrl_f, ctrl_b}, "hello big world", 1, 0},
      {"Ctrl-B at the start", {ctrl_b}, "hello big world", 0, 1},
      {"Ctrl-F at the end", {ctrl_e, ctrl_f}, "hello big world", 15, 1},
      {"Alt-F, Alt-F", {alt_f, alt_f}, "hello big world", 10, 0},
      {"Ctrl-E, Alt-B", {ctrl_e, alt_b}, "hello big world", 10, 0},
      {"Ctrl-D deletes under the cursor", {ctrl_d}, "ello big world", 0, 0},
      {"Ctrl-D with nothing under it", {ctrl_e, ctrl_d}, "hello big world", 15, 1},
      {"Ctrl-K cuts to the end", {alt_f, ctrl_k}, "hello ", 6, 0},
      {"Ctrl-K at the end", {ctrl_e, ctrl_k}, "hello big world", 15, 1},
      {"Ctrl-U cuts to the start", {alt_f, ctrl_u}, "big world", 0, 0},
      {"Ctrl-U at the start", {ctrl_u}, "hello big world", 0, 1},
      {"Ctrl-W cuts the word before", {ctrl_e, ctrl_w}, "hello big ", 10, 0},
      {"Ctrl-W goes back over spaces first", {alt_f, alt_f, ctrl_w}, "hello world", 6, 0},
      {"Alt-D cuts to the end of the next word",
       {ctrl_f, ctrl_f, ctrl_f, ctrl_f, ctrl_f, alt_d},
       "hello world",
       5,
       0},
      {"Ctrl-T at the end swaps the last two", {ctrl_e, ctrl_t}, "hello big wordl", 15, 0},
      {"Ctrl-T inside swaps around the cursor", {ctrl_f, ctrl_t}, "ehllo big world", 2, 0},
      {"Ctrl-T at the start", {ctrl_t}, "hello big world", 0, 1},
      {"Ctrl-Y with nothing cut", {ctrl_y}, "hello big world", 0, 1},
      // As a paste does, over the text in overwrite mode.
      {"Ctrl-Y puts the cut back at the cursor",
       {ctrl_e, ctrl_w, ctrl_a, ctrl_y},
       "world big ",
       5,
       0},
      {"Ctrl-Y in insert mode",
       {ctrl_e, ctrl_w, ctrl_a, extended(scan::insert), ctrl_y},
       "worldhello big ",
       5,
       0},
      {"Ctrl-Y twice", {ctrl_e, ctrl_w, ctrl_y, ctrl_y}, "hello big worldworld", 20, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Field f({.width = 30, .text = "hello big world"});
    press_all(f, c.keys);
    EXPECT_EQ(f.text(), c.text);
    EXPECT_EQ(cursor_of(f), c.cursor);
    EXPECT_EQ(f.beeps(), c.beeps);
  }
}

// Cuts in a row yank back as one text, in the order it stood; a key between
// them starts the cut text again.
TEST(FieldEditingKeys, CutsInARowJoin) {
  const std::vector<KeyCase> cases = {
      {"two Ctrl-W", {ctrl_e, ctrl_w, ctrl_w, ctrl_y}, "hello big world", 15, 0},
      {"Ctrl-K then Ctrl-U", {alt_f, ctrl_k, ctrl_u, ctrl_y}, "hello big world", 15, 0},
      {"Alt-D twice", {alt_d, alt_d, ctrl_e, ctrl_y}, " worldhello big", 15, 0},
      {"Ctrl-U then Ctrl-K", {alt_f, ctrl_u, ctrl_k, ctrl_y}, "hello big world", 15, 0},
      {"a move between", {ctrl_e, ctrl_w, ctrl_b, ctrl_w, ctrl_y}, "hello big", 9, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Field f({.width = 30, .text = "hello big world"});
    press_all(f, c.keys);
    EXPECT_EQ(f.text(), c.text);
    EXPECT_EQ(cursor_of(f), c.cursor);
    EXPECT_EQ(f.beeps(), c.beeps);
  }
}

// Words would show where the spaces are: under a mask the word keys act on
// the whole text.
TEST(FieldEditingKeys, UnderAMaskTheWordKeysTakeTheWholeText) {
  const std::vector<KeyCase> cases = {
      {"Alt-B", {ctrl_e, alt_b}, "pass word", 0, 0},
      {"Alt-F", {alt_f}, "pass word", 9, 0},
      {"Ctrl-W", {ctrl_e, ctrl_w}, "", 0, 0},
      {"Alt-D", {ctrl_f, alt_d}, "p", 1, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Field f({.width = 20, .kind = Text{.mask = "*"}, .text = "pass word"});
    press_all(f, c.keys);
    EXPECT_EQ(f.text(), c.text);
    EXPECT_EQ(cursor_of(f), c.cursor);
    EXPECT_EQ(f.beeps(), c.beeps);
    EXPECT_EQ(f.cells().find_first_not_of("* "), std::string::npos);
  }
}

// A yank goes in as a paste does: through the field's rules, what does not
// fit dropped with one beep.
TEST(FieldEditingKeys, YankFollowsTheFieldsRules) {
  Field limited({.width = 10, .kind = Text{.max_length = 5}, .text = "abc"});
  press_all(limited, {ctrl_e, ctrl_u});
  limited.type("xy");
  limited.press(ctrl_y);
  EXPECT_EQ(limited.text(), "xyabc");
  EXPECT_EQ(limited.beeps(), 0);
  limited.press(ctrl_y);
  EXPECT_EQ(limited.text(), "xyabc");
  EXPECT_EQ(limited.beeps(), 1);

  // A swap the numeric rules refuse changes nothing.
  Field number({.width = 10, .kind = Text{.numeric = whole_number}, .text = "-5"});
  press_all(number, {ctrl_e, ctrl_t});
  EXPECT_EQ(number.text(), "-5");
  EXPECT_EQ(number.beeps(), 1);

  // What would start no choice stays.
  Field choice({.width = 10, .kind = Choices{{"apple", "banana"}}});
  choice.type("ap");
  press_all(choice, {ctrl_b, ctrl_u});
  EXPECT_EQ(choice.beeps(), 1);
  choice.press(ctrl_e);
  choice.press(ctrl_w);
  EXPECT_EQ(choice.text(), "");
  choice.press(ctrl_y);
  EXPECT_EQ(choice.text(), "apple");
}

// In a picture a cut empties positions and leaves the literals; the cut
// characters fill positions again when yanked.
TEST(FieldEditingKeys, PictureCutsEmptyPositions) {
  const std::vector<KeyCase> cases = {
      {"Ctrl-E, Ctrl-A", {ctrl_e, ctrl_a}, "2026-12-24", 0, 0},
      {"Ctrl-K from the month", {alt_f, ctrl_k}, "2026-  -  ", 5, 0},
      {"Ctrl-K, Ctrl-Y", {alt_f, ctrl_k, ctrl_y}, "2026-12-24", 10, 0},
      {"Ctrl-W at the end", {ctrl_e, ctrl_w}, "2026-12-  ", 8, 0},
      {"Ctrl-U from the month", {alt_f, ctrl_u}, "    -12-24", 0, 0},
      {"Alt-D on the month", {alt_f, alt_d}, "2026-  -24", 5, 0},
      {"Ctrl-D", {ctrl_d}, " 026-12-24", 0, 0},
      {"Ctrl-K on empty positions", {alt_f, ctrl_k, ctrl_k}, "2026-  -  ", 5, 1},
      {"Ctrl-T", {ctrl_e, ctrl_t}, "2026-12-24", 10, 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Field f({.width = 12, .kind = Picture{"9999-99-99"}, .text = "2026-12-24"});
    press_all(f, c.keys);
    EXPECT_EQ(f.text(), c.text);
    EXPECT_EQ(f.cursor_cell(), c.cursor);
    EXPECT_EQ(f.beeps(), c.beeps);
  }
}

TEST(FieldEditingKeys, AYesNoFieldRefusesTheLineKeysButUndoes) {
  Field f({.width = 3, .kind = YesNo{"YN"}});
  f.type("y");
  for (const KeyPress key :
       {ctrl_a, ctrl_e, ctrl_k, ctrl_u, ctrl_w, ctrl_y, ctrl_t, ctrl_d, alt_b, alt_d, alt_f}) {
    f.press(key);
  }
  EXPECT_EQ(f.text(), "Y");
  EXPECT_EQ(f.beeps(), 11);
  f.type(" ");
  EXPECT_EQ(f.text(), "N");
  f.press(undo);
  EXPECT_EQ(f.text(), "Y");
  f.press(undo);
  EXPECT_EQ(f.text(), "");
  EXPECT_EQ(f.beeps(), 11);
}

// The steps: a run of typing up to a space, a run of Backspaces, a cut, a
// paste; the cursor comes back with the text.
TEST(FieldEditingKeys, UndoTakesBackOneStepAtATime) {
  struct UndoCase {
    const char* name;
    std::string typed;
    std::vector<KeyPress> keys;
    std::vector<std::string> undone;  // the text after each undo, in turn
  };
  const std::vector<UndoCase> cases = {
      {"typing up to a space", "hello big world", {}, {"hello big ", "hello ", ""}},
      {"a move ends the run", "ab", {left, ordinary('c')}, {"ab", ""}},
      {"Backspaces in a row", "abcdef", {backspace, backspace, backspace}, {"abcdef", ""}},
      {"Ctrl-D in a row", "abcd", {ctrl_a, ctrl_d, ctrl_d}, {"abcd", ""}},
      {"a cut", "ab cd", {ctrl_w, ordinary('x')}, {"ab ", "ab cd", "ab ", ""}},
      {"a yank and a swap", "ab", {ctrl_u, ctrl_y, ctrl_t}, {"ab", "", "ab", ""}},
  };
  for (const UndoCase& c : cases) {
    SCOPED_TRACE(c.name);
    Field f({.width = 30, .keys = {.editing_keys = true}});
    f.type(c.typed);
    press_all(f, c.keys);
    for (const std::string& text : c.undone) {
      f.press(undo);
      EXPECT_EQ(f.text(), text);
    }
    EXPECT_EQ(f.beeps(), 0);
    f.press(undo);
    EXPECT_EQ(f.beeps(), 1);
  }
}

TEST(FieldEditingKeys, RedoMakesTheStepsAgainUntilANewEdit) {
  Field f({.width = 30});
  f.type("hello world");
  press_all(f, {undo, undo});
  EXPECT_EQ(f.text(), "");
  f.press(redo);
  EXPECT_EQ(f.text(), "hello ");
  EXPECT_EQ(cursor_of(f), 6);
  f.press(redo);
  EXPECT_EQ(f.text(), "hello world");
  f.press(redo);
  EXPECT_EQ(f.beeps(), 1);
  // A new edit after an undo: what was undone cannot be made again.
  f.press(undo);
  f.type("there");
  f.press(redo);
  EXPECT_EQ(f.text(), "hello there");
  EXPECT_EQ(f.beeps(), 2);
  // Ctrl-Z undoes as Ctrl-_ does.
  f.press(ordinary(key::ctrl_z));
  EXPECT_EQ(f.text(), "hello ");
}

TEST(FieldEditingKeys, TheCursorComesBackWithTheText) {
  Field f({.width = 30, .text = "abc def"});
  press_all(f, {ctrl_e, ctrl_w, ctrl_a});
  f.press(undo);
  EXPECT_EQ(f.text(), "abc def");
  EXPECT_EQ(cursor_of(f), 7);
  // Overwriting: the characters typed over come back.
  Field over({.width = 30, .text = "abcd"});
  over.type("xy");
  EXPECT_EQ(over.text(), "xycd");
  over.press(undo);
  EXPECT_EQ(over.text(), "abcd");
  EXPECT_EQ(cursor_of(over), 0);
  EXPECT_EQ(over.cells().substr(0, 4), "abcd");
}

TEST(FieldEditingKeys, APasteIsOneStepWhateverItsPieces) {
  Field f({.width = 30});
  f.type("> ");
  f.paste("hello big world", 3);
  EXPECT_EQ(f.text(), "> hello big world");
  f.press(undo);
  EXPECT_EQ(f.text(), "> ");
  f.press(redo);
  EXPECT_EQ(f.text(), "> hello big world");
}

TEST(FieldEditingKeys, PictureEditsUndo) {
  Field f({.width = 12, .kind = Picture{"9999-99-99"}});
  f.type("2026");
  f.press(backspace);
  EXPECT_EQ(f.text(), "202 -  -  ");
  f.press(undo);
  EXPECT_EQ(f.text(), "2026-  -  ");
  f.press(undo);
  EXPECT_EQ(f.text(), "") << "no position filled";
  EXPECT_EQ(f.cells(), "____-__-__  ");
  f.press(redo);
  EXPECT_EQ(f.text(), "2026-  -  ");
  EXPECT_EQ(f.cursor_cell(), 5);
}

TEST(FieldEditingKeys, TheProgramsTextForgetsTheSteps) {
  Field f({.width = 30});
  f.type("ab");
  f.editor.replace_text("zz");
  f.press(undo);
  EXPECT_EQ(f.text(), "zz");
  EXPECT_EQ(f.beeps(), 1);
}

TEST(FieldEditingKeys, AChoiceTakenFromTheListIsOneStep) {
  Field f({.width = 10, .kind = Choices{{"apple", "apricot", "banana"}}});
  f.type("ap");
  f.press(extended(scan::f4));
  f.press(extended(scan::down));
  f.press(ordinary(key::enter));
  EXPECT_EQ(f.text(), "apricot");
  f.press(undo);
  EXPECT_EQ(f.cells().substr(0, 2), "ap");
  f.press(undo);
  EXPECT_EQ(f.text(), "");
}

// A mark joins the character before it: the step still takes back just
// the bytes typed, and the character is whole again.
TEST(FieldEditingKeys, UndoTakesBackAMarkJoinedToTheCharacterBefore) {
  Field f({.width = 10, .text = "ab"});
  f.press(extended(scan::right));
  f.press(extended(scan::insert));
  f.type("\xCC\x81");  // a combining acute, onto the a
  EXPECT_EQ(f.text(),
            "a\xCC\x81"
            "b");
  f.press(undo);
  EXPECT_EQ(f.text(), "ab");
  EXPECT_EQ(cursor_of(f), 1);
  EXPECT_EQ(f.cell_list()[0], "a");
  f.press(redo);
  EXPECT_EQ(f.text(),
            "a\xCC\x81"
            "b");
  EXPECT_EQ(f.cell_list()[0], "a\xCC\x81");
}

// Each field of a form keeps its own steps and its own cut.
TEST(FieldEditingKeys, InAFormEachFieldHasItsOwnSteps) {
  MemoryConsole console;
  FormOptions options;
  for (int row : {2, 3}) {
    FormField field;
    field.label = "Field " + std::to_string(row);
    field.field.row = row;
    field.field.column = 10;
    field.field.width = 10;
    field.field.text = "ab";
    options.fields.push_back(field);
  }
  Form form(console, options);
  const auto press = [&](KeyPress key) {
    form.handle_key(key);
    form.sound_pending_beep();
  };
  press(ordinary('x'));
  press(ordinary(key::tab));
  press(ctrl_u);
  press(ordinary('y'));
  press(undo);
  EXPECT_EQ(form.value(1), "");
  press(ordinary(key::tab));  // round to the first
  press(undo);
  EXPECT_EQ(form.value(0), "ab");
  press(undo);  // nothing more there
  EXPECT_EQ(console.beeps(), 1);
  press(ctrl_y);  // the second field's cut is its own
  EXPECT_EQ(console.beeps(), 2);
  EXPECT_EQ(form.value(1), "");
}

TEST(FieldEditingKeys, AMegabytePasteUndoesAndRedoes) {
  Field f({.width = 30, .kind = Text{.max_length = unlimited_length}});
  const std::string big(std::size_t{1} << 20, 'x');
  f.paste(big);
  ASSERT_EQ(f.text().size(), big.size());
  f.press(undo);
  EXPECT_EQ(f.text(), "");
  f.press(redo);
  EXPECT_EQ(f.text().size(), big.size());
  EXPECT_EQ(f.beeps(), 0);
}

// Every new key, refused with one beep and nothing changed, by the classic
// call and with editing_keys off.
TEST(FieldEditingKeys, TheClassicCallAndTheSwitchOffRefuseEveryNewKey) {
  const std::vector<KeyPress> keys = {
      ctrl_a, ctrl_b, ctrl_d, ctrl_e, ctrl_f, ctrl_k, ctrl_t, ctrl_u,
      ctrl_w, ctrl_y, alt_b,  alt_d,  alt_f,  undo,   redo,   ordinary(key::ctrl_z)};
  for (const KeyPress key : keys) {
    SCOPED_TRACE(key.code);
    test::FieldHarness classic(20, any_text, "hello big world");
    classic.right(6);
    classic.type("x");
    const std::string classic_text = classic.text();
    const int classic_column = classic.column();
    classic.press(key);
    EXPECT_EQ(classic.text(), classic_text);
    EXPECT_EQ(classic.column(), classic_column);
    EXPECT_EQ(classic.beeps(), 1);

    Field off({.width = 20, .text = "hello big world", .keys = {.editing_keys = false}});
    off.press(extended(scan::right), 6);
    off.type("x");
    const std::string off_text = off.text();
    const int off_cursor = off.cursor_cell();
    off.press(key);
    EXPECT_EQ(off.text(), off_text);
    EXPECT_EQ(off.cursor_cell(), off_cursor);
    EXPECT_EQ(off.beeps(), 1);
  }
}

}  // namespace
