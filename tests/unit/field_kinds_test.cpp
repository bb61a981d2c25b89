// The kinds of field in a day's work: a choice list that reaches every
// choice, a picture empty or complete, numbers judged by the text a key
// makes, a stepped number, dimmed text without colour, text the program
// puts in.
#include <fieldentry/field_input.h>
#include <fieldentry/form.h>
#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;
using test::field_column;
using test::field_row;
using test::OptionsField;

KeyPress up() { return extended(scan::up); }
KeyPress down() { return extended(scan::down); }
KeyPress f4() { return extended(scan::f4); }
KeyPress enter() { return ordinary(key::enter); }
KeyPress undo() { return ordinary(key::ctrl_underscore); }

// Numbering starts at 1, so the number in a name is also its place in the list, and a test can
// read from the name how far the keys have moved.
std::vector<std::string> suppliers(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back("supplier " + std::to_string(i));
  return names;
}

// The text of the list's row `offset` below the field, trailing blanks cut.
std::string list_row(const OptionsField& field, int offset) {
  std::string row = field.console.screen().row_text(field_row + offset);
  row = row.substr(field_column - 1);
  // On a blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so the whole string is
  // erased. A row without a choice therefore compares equal to "".
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// ---- Choices ----------------------------------------------------------

TEST(ChoiceList, HoldingAWholeChoiceListsEveryChoiceWithThatOneMarked) {
  // Typed text narrows the list, but a field holding a whole choice must still offer the others.
  // Narrowed by "single", the list would have one row and Down could not reach "double".
  OptionsField field(
      {.width = 8, .kind = Choices{{"single", "double", "suite"}}, .text = "single"});
  field.press(f4());
  EXPECT_EQ(list_row(field, 1), "single");
  EXPECT_EQ(list_row(field, 2), "double");
  EXPECT_EQ(list_row(field, 3), "suite");
  // The held choice is the chosen line: its colours swapped.
  EXPECT_EQ(field.console.screen().cell(field_row + 1, field_column).foreground, color::red);
  EXPECT_EQ(field.console.screen().cell(field_row + 2, field_column).foreground, color::cyan);
  field.press(down());
  field.press(enter());
  EXPECT_EQ(field.text(), "double");
}

TEST(ChoiceList, AChoiceCarriedOverOrReEnteredInAFormListsThemAll) {
  MemoryConsole console;
  FormOptions options;
  FormField room;
  // The list opens on the rows right below the field, so from row 2 the three choices stand in
  // rows 3, 4 and 5. The second field sits in row 12, clear of them.
  room.field = {.row = 2, .column = 10, .width = 8, .kind = Choices{{"single", "double", "suite"}}};
  FormField note;
  note.field = {.row = 12, .column = 10, .width = 8};
  options.fields = {room, note};
  Form form(console, options);
  form.set_value(0, "suite");  // carried over from the last record
  form.handle_key(f4());
  EXPECT_EQ(console.screen().row_text(4).substr(9, 6), "double");
  form.handle_key(ordinary(key::escape));
  // Chosen, left and entered again.
  form.handle_key(ordinary(key::tab));
  // Tab and Shift+Tab leave the field and come back to it. The value "suite" must still count as a
  // whole choice after that, so the list again starts with "single" and shows all three.
  form.handle_key(extended(scan::shift_tab));
  ASSERT_EQ(form.current(), 0);
  form.handle_key(f4());
  EXPECT_EQ(console.screen().row_text(3).substr(9, 6), "single");
  EXPECT_EQ(console.screen().row_text(5).substr(9, 5), "suite");
}

TEST(ChoiceList, WhatWasTypedNarrowsTheList) {
  OptionsField field({.width = 8, .kind = Choices{{"single", "double", "suite"}}});
  // "single" and "suite" begin with the typed letter and "double" does not, so two rows are filled
  // and the third is blank.
  field.type("s");
  field.press(f4());
  EXPECT_EQ(list_row(field, 1), "single");
  EXPECT_EQ(list_row(field, 2), "suite");
  EXPECT_EQ(list_row(field, 3), "");
}

TEST(ChoiceList, ScrollsToEveryChoiceWithMarksWhereMoreLie) {
  OptionsField field({.width = 14, .kind = Choices{suppliers(30)}});
  field.press(f4());
  EXPECT_EQ(list_row(field, 1), "supplier 1");
  EXPECT_EQ(list_row(field, 8).back(), 'v');  // more below
  // The list opens on the first choice, so 29 presses reach the thirtieth without a refusal. The
  // list has scrolled by then: the last choice stands in the bottom row, and the mark has moved
  // from there to the top row. One more press has nowhere to go and beeps.
  field.press(down(), 29);
  EXPECT_EQ(field.beeps(), 0);
  EXPECT_EQ(list_row(field, 8).substr(0, 11), "supplier 30");
  EXPECT_EQ(list_row(field, 1).back(), '^');  // more above
  field.press(down());
  EXPECT_EQ(field.beeps(), 1);  // the last choice
  field.press(enter());
  EXPECT_EQ(field.text(), "supplier 30");
}

TEST(ChoiceList, PageKeysHomeAndEndMoveThroughTheList) {
  struct Case {
    const char* name;
    std::vector<KeyPress> keys;
    const char* taken;
  };
  // A page is 8 choices, the rows the list shows. Page Down therefore goes from 1 to 9 and then
  // 17, and Page Up from the end goes from 30 to 22.
  const std::vector<Case> cases = {
      {"Page Down: a list's rows", {extended(scan::page_down)}, "supplier 9"},
      {"Page Down twice", {extended(scan::page_down), extended(scan::page_down)}, "supplier 17"},
      {"End", {extended(scan::end)}, "supplier 30"},
      {"End, Page Up", {extended(scan::end), extended(scan::page_up)}, "supplier 22"},
      {"End, Home", {extended(scan::end), extended(scan::home)}, "supplier 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptionsField field({.width = 14, .kind = Choices{suppliers(30)}});
    field.press(f4());
    for (KeyPress key : c.keys) field.press(key);
    field.press(enter());
    EXPECT_EQ(field.text(), c.taken);
    EXPECT_EQ(field.beeps(), 0);
  }
}

TEST(ChoiceList, TenThousandChoicesDrawOnlyTheRowsShown) {
  // Returns how many bytes the console receives for opening the list alone; what drawing the field
  // wrote is cleared first. If the cost grew with the number of choices, the 10000 entries would
  // go far beyond the 64 bytes of slack.
  const auto bytes_to_open = [](int count) {
    OptionsField field({.width = 16, .kind = Choices{suppliers(count)}});
    field.console.writes.clear();
    field.press(f4());
    return field.console.written().size();
  };
  const std::size_t few = bytes_to_open(choice_list_rows);
  const std::size_t many = bytes_to_open(10000);
  // The marks and longer names cost a little more; the list does not.
  EXPECT_LT(many, few + 64);
}

TEST(ChoiceList, TheListGivesBackWhatItCovered) {
  OptionsField field({.width = 8, .kind = Choices{{"single", "double"}}});
  // This text goes straight to the console and not through the editor, so closing the list has to
  // restore cells that the field itself did not draw.
  field.console.move_cursor(field_row + 1, field_column);
  field.console.write_text("beneath");
  field.press(f4());
  EXPECT_NE(list_row(field, 1), "beneath");
  field.press(ordinary(key::escape));
  EXPECT_EQ(list_row(field, 1), "beneath");
  // Escape closed the list and nothing more. With no list open, the same key would have ended the
  // field.
  EXPECT_FALSE(field.editor.done());
}

// ---- Pictures -----------------------------------------------------------

struct PictureLeaving {
  const char* name;
  Picture picture;
  bool required;
  const char* typed;
  const char* refusal;  // nullptr: the field is left
  // Compared just when the field is left; where a refusal is expected, this entry is not looked
  // at.
  const char* value;
};

TEST(PictureField, IsEmptyOrCompleteOnLeaving) {
  const std::vector<PictureLeaving> cases = {
      {"empty", {"PO-999999"}, false, "", nullptr, ""},
      {"empty, required", {"PO-999999"}, true, "", "required", ""},
      {"half filled", {"PO-999999"}, false, "12", "fill in every position", ""},
      {"complete", {"PO-999999"}, true, "123456", nullptr, "PO-123456"},
      {"half filled, partial",
       {.picture = "PO-999999", .partial = true},
       false,
       "12",
       nullptr,
       "PO-12    "},
      {"a date", {"9999-99-99"}, false, "", nullptr, ""},
  };
  for (const PictureLeaving& c : cases) {
    SCOPED_TRACE(c.name);
    // Width 10 holds the longest picture here, the date. Only the open positions are typed, and
    // the picture supplies the rest: "123456" comes out as "PO-123456", while "12" with partial
    // allowed keeps four blanks for the positions not filled.
    OptionsField field({.width = 10,
                        .kind = c.picture,
                        .rules = {.required = c.required},
                        .message = {.row = 5, .column = 1}});
    field.type(c.typed);
    field.press(enter());
    if (c.refusal) {
      EXPECT_FALSE(field.editor.done());
      // The comparison covers just the length of the expected text, so the message on the screen
      // may go on after it.
      EXPECT_EQ(field.console.screen().row_text(5).substr(0, std::string(c.refusal).size()),
                c.refusal);
    } else {
      EXPECT_TRUE(field.editor.done());
      EXPECT_EQ(field.text(), c.value);
    }
  }
}

TEST(PictureField, EmptiedAgainItIsTheEmptyString) {
  OptionsField field({.width = 10, .kind = Picture{"99:99"}, .text = "12:30"});
  EXPECT_EQ(field.text(), "12:30");
  field.press(ordinary(key::ctrl_k));
  // With no position filled the value is "", although the cells still show the picture's colon and
  // its open positions. A caller can therefore test for an empty field without knowing the
  // picture.
  EXPECT_EQ(field.text(), "");
  EXPECT_EQ(field.cells().substr(0, 5), "__:__");
}

// ---- Numbers ------------------------------------------------------------

TEST(NumericField, TheStructCallJudgesTheTextAKeyMakes) {
  // What counts is the text after the key, not the key alone. "1" over the first digit of "0.00"
  // gives "1.00", still two decimals, and is taken. "9" after "0.25" would give "0.259" and is
  // refused, as is "-" over the 2 of "12", which would give "1-".
  struct Case {
    const char* name;
    int numeric;
    const char* text;
    int rights;  // moves before typing
    const char* typed;
    const char* result;
    int beeps;
  };
  const std::vector<Case> cases = {
      {"a digit over a digit before the point", 2, "0.00", 0, "1", "1.00", 0},
      {"digits over the decimals", 2, "0.00", 2, "25", "0.25", 0},
      {"a third decimal is refused", 2, "0.25", 4, "9", "0.25", 1},
      {"a second point is refused", 2, "1.5", 3, ".", "1.5", 1},
      {"a minus inside is refused", whole_number, "12", 1, "-", "12", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptionsField field({.width = 8, .kind = Text{.numeric = c.numeric}, .text = c.text});
    field.press(extended(scan::right), c.rights);
    field.type(c.typed);
    EXPECT_EQ(field.text(), c.result);
    EXPECT_EQ(field.beeps(), c.beeps);
  }
}

// The same key on the same text is taken by the struct call, where it gives "1.00". The two calls
// differ on purpose in these tests, so a change to the number rules has to keep both behaviours.
TEST(NumericField, TheClassicCallKeepsItsRuleByKey) {
  // Holding two decimals, every character but a point is refused.
  test::FieldHarness field(8, 2, "0.00");
  field.type("1");
  EXPECT_EQ(field.text(), "0.00");
  EXPECT_EQ(field.beeps(), 1);
}

TEST(NumericField, AFormJudgesTheTextAKeyMakesToo) {
  MemoryConsole console;
  FormOptions options;
  FormField amount;
  amount.label = "Amount";
  amount.field = {.row = 2, .column = 10, .width = 8, .kind = Text{.numeric = 2}, .text = "0.00"};
  options.fields.push_back(amount);
  Form form(console, options);
  // Home puts the cursor on the first digit, so that the 7 replaces the 0 before the point and
  // makes "7.00".
  form.handle_key(extended(scan::home));
  form.handle_key(ordinary('7'));
  EXPECT_EQ(form.value(0), "7.00");
  EXPECT_FALSE(form.beep_pending());
}

// ---- Stepped numbers ----------------------------------------------------

TEST(SteppedField, UpAndDownCountWithinTheBounds) {
  OptionsField field(
      {.width = 5, .kind = SteppedNumber{.step = 5, .lowest = 0, .highest = 12}, .text = "3"});
  // The values go 3, 8, 12: the second step would reach 13 and stops at the bound without a beep.
  // Only a press that cannot change the number at all is refused.
  field.press(up());
  EXPECT_EQ(field.text(), "8");
  field.press(up());
  EXPECT_EQ(field.text(), "12");  // the bound, not past it
  field.press(up());
  EXPECT_EQ(field.text(), "12");
  EXPECT_EQ(field.beeps(), 1);
  // Down gives 7, 2 and then 0, since the last step would pass the lower bound. The beep count
  // stays at 1 because each press changed the number.
  field.press(down(), 3);
  EXPECT_EQ(field.text(), "0");
  EXPECT_EQ(field.beeps(), 1);
}

// The first press on an empty field puts in the starting number without stepping from it, and the
// second press is the first real step. With a lowest of 10, zero is out of bounds, so Up gives 10
// and then 11.
TEST(SteppedField, AnEmptyFieldStartsFromZeroOrTheNearestBound) {
  struct Case {
    const char* name;
    SteppedNumber kind;
    KeyPress key;
    const char* first;
    const char* second;
  };
  const std::vector<Case> cases = {
      {"open, Up", {.step = 2}, up(), "0", "2"},
      {"open, Down", {.step = 2}, down(), "0", "-2"},
      {"from 10", {.step = 1, .lowest = 10}, up(), "10", "11"},
      {"below 0", {.step = 1, .highest = -5}, down(), "-5", "-6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptionsField field({.width = 5, .kind = c.kind});
    field.press(c.key);
    EXPECT_EQ(field.text(), c.first);
    field.press(c.key);
    EXPECT_EQ(field.text(), c.second);
  }
}

TEST(SteppedField, EachPressIsOneUndoStep) {
  OptionsField field({.width = 5, .kind = SteppedNumber{.step = 10}, .text = "1"});
  // The presses make 11, 21 and 31. One undo returns to 21 and two more to 1, so quick repeats of
  // the key must not be merged into a single step.
  field.press(up(), 3);
  EXPECT_EQ(field.text(), "31");
  field.press(undo());
  EXPECT_EQ(field.text(), "21");
  field.press(undo(), 2);
  EXPECT_EQ(field.text(), "1");
}

TEST(SteppedField, LeavingNeedsANumberWithinTheBounds) {
  // Typing may go out of bounds, and the check comes on leaving: 11 is refused with the bounds in
  // the message, while 7 passes and gives no refusal. A lone minus is no number, so it gets a
  // message of its own.
  const SteppedNumber kind{.step = 1, .lowest = 1, .highest = 10};
  EXPECT_EQ(test::refusal_on_leaving({.width = 5, .kind = kind}, "11"), "from 1 to 10");
  EXPECT_EQ(test::refusal_on_leaving({.width = 5, .kind = kind}, "7"), std::nullopt);
  EXPECT_EQ(test::refusal_on_leaving({.width = 5, .kind = kind}, "-"),
            "Please give a whole number.");
}

TEST(SteppedField, KeepsUpAndDownFromReportKeysAndAForm) {
  // Reporting would let Up end an ordinary field. A stepped field uses the key for counting
  // instead, so from empty two presses give 0 and then 1 and the field stays open.
  OptionsField field({.width = 5, .kind = SteppedNumber{}, .keys = {.report_keys = true}});
  field.press(up(), 2);
  EXPECT_FALSE(field.editor.done());
  EXPECT_EQ(field.text(), "1");

  MemoryConsole console;
  FormOptions options;
  FormField first;
  first.field = {.row = 2, .column = 10, .width = 5};
  FormField count;
  count.field = {.row = 3, .column = 10, .width = 5, .kind = SteppedNumber{}};
  options.fields = {first, count};
  Form form(console, options);
  form.handle_key(ordinary(key::tab));
  ASSERT_EQ(form.current(), 1);
  form.handle_key(up());
  EXPECT_EQ(form.current(), 1);
  EXPECT_EQ(form.value(1), "0");
}

// A step of 0 could not change the number, a lowest of 5 above a highest of 1 admits no number,
// and "x" gives nothing to count from.
TEST(SteppedField, BadOptionsAreRefused) {
  test::expect_each_refused({
      {"a step of 0", {.kind = SteppedNumber{.step = 0}}, "step"},
      {"bounds crossed", {.kind = SteppedNumber{.step = 1, .lowest = 5, .highest = 1}}, "lowest"},
      {"an initial text not a number", {.kind = SteppedNumber{}, .text = "x"}, "initial text"},
  });
}

// ---- Dimmed text without colour -----------------------------------------

TEST(DimmedText, WithoutColourTheUnderlineTellsItApart) {
  // As NO_COLOR draws a form: the field underlined in the terminal's own
  // colours, the dimmed text in the field's own foreground.
  MemoryConsole console;
  console.set_colors(color::terminal_default, color::terminal_default);
  console.set_text_style(text_style::underline);
  FieldEditor editor(console, {.row = 2,
                               .column = 1,
                               .width = 8,
                               .kind = Choices{{"medium", "large"}},
                               .look = {.dim_foreground = color::terminal_default}});
  // After "m" the editor shows the rest of "medium" dimmed, so the first cell holds typed text and
  // the second holds text that is merely offered.
  editor.handle_key(ordinary('m'));
  const Cell& typed = console.screen().cell(2, 1);
  const Cell& rest = console.screen().cell(2, 2);
  EXPECT_EQ(typed.text, "m");
  EXPECT_EQ(rest.text, "e");
  EXPECT_EQ(typed.foreground, rest.foreground);
  // Both cells have the same foreground, which leaves the underline to tell them apart. The check
  // asks that the two differ, not which of them is underlined.
  EXPECT_NE(typed.style & text_style::underline, rest.style & text_style::underline);
}

TEST(DimmedText, APlaceholderWithoutColourIsNotUnderlined) {
  MemoryConsole console;
  console.set_colors(color::terminal_default, color::terminal_default);
  console.set_text_style(text_style::underline);
  FieldEditor editor(console,
                     {.row = 2,
                      .column = 1,
                      .width = 8,
                      .look = {.placeholder = "name", .dim_foreground = color::terminal_default}});
  EXPECT_EQ(console.screen().cell(2, 1).text, "n");
  EXPECT_EQ(console.screen().cell(2, 1).style & text_style::underline, 0);
  // Past the placeholder the field is underlined as ever.
  EXPECT_NE(console.screen().cell(2, 6).style & text_style::underline, 0);
}

// ---- A form's colours ---------------------------------------------------

TEST(FormColorsChosen, TheDefaultsAreTheTerminalsOwnButForTheFields) {
  MemoryConsole console;
  FormOptions options;
  FormField name;
  name.label = "Name";
  name.field = {.row = 2, .column = 10, .width = 8};
  FormField shown = name;
  shown.label = "Id";
  shown.field.row = 3;
  shown.field.text = "A-1";
  shown.read_only = true;
  options.fields = {name, shown};
  Form form(console, options);
  // The label ends one blank before its field: with the field in column 10, the four letters of
  // "Name" take columns 5 to 8.
  const Cell& label = console.screen().cell(2, 5);
  const Cell& read_only = console.screen().cell(3, 10);
  const Cell& field = console.screen().cell(2, 10);
  EXPECT_EQ(label.text, "N");
  EXPECT_EQ(label.foreground, color::terminal_default);
  EXPECT_EQ(label.background, color::terminal_default);
  EXPECT_EQ(read_only.text, "A");
  EXPECT_EQ(read_only.background, color::terminal_default);
  EXPECT_EQ(field.background, color::blue);
}

TEST(FormColorsChosen, NoColorAndAListAsTheToolsChoose) {
  // The first argument is the colour list and the second the value of NO_COLOR. An empty value
  // counts as not set, so it gives the same default colours as no value at all.
  EXPECT_EQ(choose_form_colors(std::nullopt, std::nullopt).colors, FormColors{});
  EXPECT_EQ(choose_form_colors(std::nullopt, "").colors, FormColors{});  // set but empty
  EXPECT_EQ(choose_form_colors(std::nullopt, "1").colors, plain_form_colors());

  // A list wins for the parts it names; the others stay without colour.
  const ChosenColors listed = choose_form_colors("label=yellow:blue", "1");
  EXPECT_EQ(listed.error, "");
  EXPECT_EQ(listed.colors.label_foreground, color::yellow);
  EXPECT_EQ(listed.colors.label_background, color::blue);
  EXPECT_EQ(listed.colors.field_foreground, plain_form_colors().field_foreground);

  // An unknown colour name makes the whole list fail: the error names the word, and the colours
  // returned are the defaults.
  const ChosenColors bad = choose_form_colors("label=mauve", std::nullopt);
  EXPECT_NE(bad.error.find("mauve"), std::string::npos);
  EXPECT_EQ(bad.colors, FormColors{});
}

// ---- insert_text --------------------------------------------------------

TEST(InsertText, GoesInAtTheCursorAsOneUndoStep) {
  OptionsField field({.width = 12, .text = "ab"});
  field.press(extended(scan::right));
  // The cursor is on "b", so "X" replaces it and "Y" and "Z" extend the text, leaving the cursor
  // on cell 4. A single undo takes back all three characters, and Ctrl+^ then puts them in again.
  EXPECT_TRUE(field.editor.insert_text("XYZ"));
  EXPECT_EQ(field.text(), "aXYZ");  // overwriting, as a paste in overwrite mode
  EXPECT_EQ(field.cursor_cell(), 4);
  field.press(undo());
  EXPECT_EQ(field.text(), "ab");
  field.press(ordinary(key::ctrl_caret));
  EXPECT_EQ(field.text(), "aXYZ");
}

TEST(InsertText, GoesThroughTheKindsRules) {
  OptionsField date({.width = 10, .kind = Picture{"9999-99-99"}});
  // The hyphens in the text match those fixed in the picture, so nothing is refused and the result
  // is true.
  EXPECT_TRUE(date.editor.insert_text("2026-12-24"));
  EXPECT_EQ(date.text(), "2026-12-24");

  OptionsField number({.width = 8, .kind = Text{.numeric = whole_number}});
  // False means that something was left out, not that nothing went in: the digits on both sides of
  // "ab" are kept.
  EXPECT_FALSE(number.editor.insert_text("12ab3"));
  EXPECT_EQ(number.text(), "123") << "what is refused is left out, as from a paste";
  // A refusal is only noted until this call sounds it, and the two refused letters together make
  // one beep.
  number.editor.sound_pending_beep();
  EXPECT_EQ(number.beeps(), 1);
}

TEST(InsertText, AFormPutsItInTheFieldTheUserIsIn) {
  MemoryConsole console;
  FormOptions options;
  FormField code;
  code.field = {.row = 2, .column = 10, .width = 12};
  // The same field is used twice, and the next line moves the second copy to row 3 so that the two
  // do not share their cells.
  options.fields = {code, code};
  options.fields[1].field.row = 3;
  Form form(console, options);
  form.handle_key(ordinary(key::tab));
  // A code longer than the field: what fits goes in, and it says so.
  EXPECT_FALSE(form.insert_text("4006381333931"));
  EXPECT_EQ(form.value(0), "");
  EXPECT_EQ(form.value(1), "400638133393");
}

}  // namespace
