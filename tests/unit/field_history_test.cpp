// History and suggestions in a field on the in-memory console: Up and Down
// recall, the suggestion dimmed after the text, Tab's completion and list.
#include <fieldentry/field_history.h>
#include <fieldentry/field_input.h>
#include <fieldentry/form.h>
#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using namespace fieldentry;

// The field covers columns 5 to 16 of row 3, counted from 1. The twelve-cell width is built into
// the expected cell strings, which are padded to it, and into the point where a long suggestion is
// cut.
constexpr int row = 3;
constexpr int column = 5;
constexpr int width = 12;

// Adds the answers in the order given, so the last one is the newest. The tests keep the result in
// a named local because the field options hold only its address, and it must outlive every field
// made from them.
FieldHistory history_of(const std::vector<std::string>& answers) {
  FieldHistory history;
  for (const std::string& answer : answers) history.add(answer);
  return history;
}

// A text field on its own 12 by 40 console. The constructor places it, and a test that needs
// another length limit or console style changes that member afterwards and builds the editor anew.
struct Field {
  MemoryConsole console{12, 40};
  FieldOptions options;
  std::unique_ptr<FieldEditor> editor;

  explicit Field(FieldOptions given) : options(std::move(given)) {
    options.row = row;
    options.column = column;
    options.width = width;
    // Replaces whatever limit the test gave, so a limit has to be set after construction. std::get
    // throws when the kind is not Text, so this fixture serves text fields only.
    std::get<Text>(options.kind).max_length = unlimited_length;
    console.set_colors(color::white, color::blue);
    // Built last, once the position and the colours are in place: the tests expect typed text in
    // the white set just above.
    editor = std::make_unique<FieldEditor>(console, options);
  }
  // A key press as the key loop gives it: the beep sounded after.
  void press(KeyPress key) {
    editor->handle_key(key);
    editor->sound_pending_beep();
  }
  // Plays a string in the short key notation, one full press per character, so a refused key in
  // the middle counts its own beep. The capitals U, D, L, R, E, T and B cannot be typed this way,
  // which is why the typed texts are in lower case.
  void press(const std::string& keys) {
    for (const char c : keys) {
      switch (c) {
        case 'U':
          press(extended(scan::up));
          break;
        case 'D':
          press(extended(scan::down));
          break;
        case 'L':
          press(extended(scan::left));
          break;
        case 'R':
          press(extended(scan::right));
          break;
        case 'E':
          press(extended(scan::end));
          break;
        case 'T':
          press(ordinary(key::tab));
          break;
        case 'B':
          press(ordinary(key::backspace));
          break;
        default:
          // The cast keeps a byte above 127 from turning into a negative key code where char is
          // signed.
          press(ordinary(static_cast<unsigned char>(c)));
          break;
      }
    }
  }
  // The characters over the field's columns in the given row, a dim suggestion included. Columns
  // count from 1 and the string from 0, hence the minus one. Another row shows the part of a list
  // below the field.
  std::string cells(int at_row = row) const {
    return console.screen().row_text(at_row).substr(column - 1, width);
  }
  // Takes a console column, not an offset into the field: cell(column) is the first cell of the
  // field.
  const Cell& cell(int at_column) const { return console.screen().cell(row, at_column); }
};

// Keys in a short notation: U Up, D Down, L Left, R Right, E End, T Tab,
// B Backspace, anything else typed.
struct KeysCase {
  const char* name;
  const char* keys;
  // The field's own text after the keys; a suggestion shown after it is not part of it.
  const char* text;
  int beeps;
};

TEST(FieldHistoryList, AddKeepsOneLineAnswersNewestLastWithinTheLimit) {
  // With a limit of three, the fourth answer kept pushes out the oldest: one, two, one becomes
  // two, one, three.
  FieldHistory history(3);
  EXPECT_TRUE(history.add("one"));
  EXPECT_FALSE(history.add("one"));  // the newest again
  EXPECT_FALSE(history.add(""));
  EXPECT_FALSE(history.add("two\nlines"));
  EXPECT_TRUE(history.add("two"));
  EXPECT_TRUE(history.add("one"));  // a repeat of an older one is kept
  EXPECT_TRUE(history.add("three"));
  EXPECT_EQ(history.answers(), (std::vector<std::string>{"two", "one", "three"}));
  // Matches come newest first, the reverse of the order in answers().
  EXPECT_EQ(history.starting_with("t"), (std::vector<std::string>{"three", "two"}));
  EXPECT_EQ(history.newest_starting_with("tw"), "two");
  // An answer equal to the text does not count here, since it would leave nothing to suggest.
  EXPECT_EQ(history.newest_starting_with("two"), "");
}

TEST(FieldHistoryRecall, UpAndDownWalkTheAnswersThatStartWithTheTypedText) {
  // The repeats matter. For "al" the walk is alps, alpine, alpha: the older alpine equals the one
  // shown and is passed over, and beta and gamma are skipped because the prefix stays the typed
  // "al", not the recalled answer.
  const FieldHistory history =
      history_of({"alpha", "beta", "alpine", "gamma", "alpine", "alps", "beta"});
  const std::vector<KeysCase> cases = {
      {"Up recalls the newest", "U", "beta", 0},
      {"Up again goes older, skipping what is shown", "UU", "alps", 0},
      {"the prefix chooses", "alU", "alps", 0},
      {"older with the same prefix", "alUU", "alpine", 0},
      {"the same answer twice in a row is passed over", "alUUU", "alpha", 0},
      {"nothing older: refused, the text kept", "alUUUU", "alpha", 1},
      {"Down walks back", "alUUD", "alps", 0},
      {"Down past the newest returns what was typed", "alUUDD", "al", 0},
      {"Down with nothing newer is refused", "alD", "al", 1},
      {"Down at the typed text again is refused", "alUDD", "al", 1},
      {"no answer starts with it", "zU", "z", 1},
      {"editing starts a new walk from the new text", "UBBBBgU", "gamma", 0},
  };
  // In the last case four Backspaces empty the recalled beta and "g" is typed. Up then finds
  // gamma; had the first walk gone on with its empty prefix, it would have found alps.
  for (const KeysCase& c : cases) {
    SCOPED_TRACE(c.name);
    FieldOptions options;
    std::get<Text>(options.kind).history = &history;
    Field field(options);
    field.press(c.keys);
    EXPECT_EQ(field.editor->work_text(), c.text);
    EXPECT_EQ(field.console.beeps(), c.beeps);
    // Only as many cells as the text has are compared, because a dim suggestion may follow it.
    EXPECT_EQ(field.cells().substr(0, std::string(c.text).size()), c.text);
  }
}

// Three fields are made from one options object as its switches change. Each takes a copy, so a
// later change does not reach an earlier field. Up is first refused, then ends the field as a
// reported key, then recalls.
TEST(FieldHistoryRecall, WithoutEditingKeysUpAndDownAreAsBefore) {
  const FieldHistory history = history_of({"alpha"});
  FieldOptions options;
  std::get<Text>(options.kind).history = &history;
  options.keys.editing_keys = false;
  Field refused(options);
  refused.press("U");
  EXPECT_EQ(refused.editor->work_text(), "");
  EXPECT_EQ(refused.console.beeps(), 1);

  options.keys.report_keys = true;
  Field reported(options);
  reported.press("U");
  EXPECT_TRUE(reported.editor->done());
  EXPECT_EQ(reported.editor->key_code(), scan::up);

  // With editing keys and a history, Up is the field's even where it is
  // reported otherwise.
  options.keys.editing_keys = true;
  Field kept(options);
  kept.press("U");
  EXPECT_FALSE(kept.editor->done());
  EXPECT_EQ(kept.editor->work_text(), "alpha");
}

TEST(FieldHistoryRecall, AnAnswerTooLongForTheFieldIsPassedOverWithABeep) {
  const FieldHistory history = history_of({"much too long for it"});
  FieldOptions options;
  std::get<Text>(options.kind).history = &history;
  Field field(options);
  // The fixture's field scrolls without limit: limit this one.
  std::get<Text>(field.options.kind).max_length = 5;
  // The editor was made with the unlimited length, so a new one is needed for the limit of 5 to
  // count. The only answer has 20 characters and cannot fit.
  field.editor = std::make_unique<FieldEditor>(field.console, field.options);
  field.press("U");
  EXPECT_EQ(field.editor->work_text(), "");
  EXPECT_EQ(field.console.beeps(), 1);
}

// Setting either one is enough for the refusal, even though this history is empty and the function
// suggests nothing. The history is cleared before the second check so that only the function can
// cause that throw.
TEST(FieldHistoryOptions, AMaskedFieldTakesNeitherHistoryNorSuggestions) {
  const FieldHistory history;
  MemoryConsole console;
  FieldOptions options;
  std::get<Text>(options.kind).mask = "*";
  std::get<Text>(options.kind).history = &history;
  EXPECT_THROW(check_field_options(console, options), FieldOptionsInvalid);
  std::get<Text>(options.kind).history = nullptr;
  std::get<Text>(options.kind).suggest = [](std::string_view) {
    return std::vector<std::string>{};
  };
  EXPECT_THROW(check_field_options(console, options), FieldOptionsInvalid);
}

TEST(FieldSuggestion, TheRestIsShownDimAtTheEndOfTheTextAndTakenWithRightOrEnd) {
  const FieldHistory history = history_of({"lisbon", "london", "lima"});
  FieldOptions options;
  std::get<Text>(options.kind).history = &history;
  // Both keys must do the same, so each gets a fresh field and the same steps.
  for (const char* take : {"R", "E"}) {
    SCOPED_TRACE(take);
    Field field(options);
    field.press("l");
    // The newest that starts with the text.
    EXPECT_EQ(field.cells(), "lima        ");
    EXPECT_EQ(field.cell(column).foreground, color::white);
    // The dim part starts right after the one typed character, while the text itself stays "l"
    // until the suggestion is taken.
    EXPECT_EQ(field.cell(column + 1).foreground, color::dark_gray);
    EXPECT_EQ(field.cell(column + 3).foreground, color::dark_gray);
    EXPECT_EQ(field.editor->work_text(), "l");
    field.press("o");
    EXPECT_EQ(field.cells(), "london      ");
    // Away from the end of the text it goes.
    field.press("L");
    EXPECT_EQ(field.cells(), "lo          ");
    // Off the end of the text, Right only moves the cursor. It brings the suggestion back but does
    // not take it; the next key, pressed at the end, does.
    field.press("R");
    EXPECT_EQ(field.cells(), "london      ");
    EXPECT_EQ(field.editor->work_text(), "lo");
    field.press(take);
    EXPECT_EQ(field.editor->work_text(), "london");
    EXPECT_EQ(field.cell(column + 5).foreground, color::white);
    // The cursor ends one cell past the six characters of london, and the cells that were dim are
    // now drawn in the field's colour.
    EXPECT_EQ(field.console.cursor_column(), column + 6);
    EXPECT_EQ(field.console.beeps(), 0);
    // Enter leaves the text alone, nothing dim after it.
    field.press(ordinary(key::enter));
    EXPECT_EQ(field.editor->work_text(), "london");
  }
}

TEST(FieldSuggestion, WithoutColoursItIsToldApartByTheUnderlineSwitched) {
  const FieldHistory history = history_of({"lisbon"});
  FieldOptions options;
  std::get<Text>(options.kind).history = &history;
  options.look.dim_foreground = color::white;  // the field's own: no colour to dim with
  Field field(options);
  field.console.set_text_style(text_style::underline);
  // Built again so that the field starts with the underline just set. With "li" typed, the first
  // two cells are underlined and the four of "sbon" are plain, until Right makes them part of the
  // text.
  field.editor = std::make_unique<FieldEditor>(field.console, field.options);
  field.press("li");
  EXPECT_EQ(field.cells(), "lisbon      ");
  EXPECT_EQ(field.cell(column + 1).style, text_style::underline);
  EXPECT_EQ(field.cell(column + 2).style, text_style::plain);
  EXPECT_EQ(field.cell(column + 5).style, text_style::plain);
  field.press("R");
  EXPECT_EQ(field.cell(column + 5).style, text_style::underline);
}

TEST(FieldSuggestion, ItGoesWhenTheFieldEndsAndNothingMatches) {
  const FieldHistory history = history_of({"paris"});
  FieldOptions options;
  std::get<Text>(options.kind).history = &history;
  Field field(options);
  field.press("pa");
  EXPECT_EQ(field.cells(), "paris       ");
  field.press("x");
  EXPECT_EQ(field.cells(), "pax         ");
  field.press("B");
  EXPECT_EQ(field.cells(), "paris       ");
  field.press(ordinary(key::escape));
  // Leaving with Escape wipes the suggested "ris", so the screen does not show text the field
  // never held.
  EXPECT_EQ(field.cells(), "pa          ");
  // Right at the end with no suggestion is refused as before.
  Field plain(options);
  plain.press("q");
  plain.press("R");
  EXPECT_EQ(plain.console.beeps(), 1);
}

TEST(FieldSuggestion, ProgramSuggestionsComeAfterTheHistoryAndAreCutToTheField) {
  const FieldHistory history = history_of({"cherry"});
  FieldOptions options;
  std::get<Text>(options.kind).history = &history;
  std::get<Text>(options.kind).suggest = [](std::string_view text) {
    // Both cherimoya and cherry start with "ch", but the history's cherry is shown first. At
    // "cheri" the history no longer matches and the function's answer takes over.
    std::vector<std::string> all = {"cherimoya and more of it", "banana", "cherry", "chestnut"};
    std::vector<std::string> found;
    for (const std::string& s : all) {
      if (s.starts_with(text)) found.push_back(s);
    }
    return found;
  };
  Field field(options);
  field.press("ch");
  EXPECT_EQ(field.cells(), "cherry      ");
  field.press("eri");
  // As much as fits the field's cells.
  EXPECT_EQ(field.cells(), "cherimoya an");
  field.press("E");
  // The cut is for display only: twelve cells show "cherimoya an", yet End takes all 24
  // characters.
  EXPECT_EQ(field.editor->work_text(), "cherimoya and more of it");
}

TEST(FieldCompletion, TabCompletesTheLongestCommonStartThenListsTheCandidates) {
  const std::vector<std::string> words = {"install", "instance", "inspect", "uninstall"};
  FieldOptions options;
  // Returns every word whatever was typed, so the field itself must drop those that do not start
  // with the text. That is why "x" is refused and uninstall does not spoil the common start
  // "insta".
  std::get<Text>(options.kind).suggest = [&](std::string_view) { return words; };
  const std::vector<KeysCase> cases = {
      {"the common start", "instT", "insta", 0},
      {"nothing more to complete: the list, the text kept", "insT", "ins", 0},
      {"a single candidate whole",
       "insp"
       "T",
       "inspect", 0},
      {"nothing starts with it", "xT", "x", 1},
      {"from the empty text", "T", "", 0},
  };
  // The empty text matches all four words, which share no first letter, so Tab has nothing to add
  // and is not refused either.
  for (const KeysCase& c : cases) {
    SCOPED_TRACE(c.name);
    Field field(options);
    field.press(c.keys);
    EXPECT_EQ(field.editor->work_text(), c.text);
    EXPECT_EQ(field.console.beeps(), c.beeps);
  }
}

TEST(FieldCompletion, TheListIsDrawnBelowAndItsCellsDrawnBackOnTheNextKey) {
  const std::vector<std::string> words = {"install", "instance", "inspect"};
  FieldOptions options;
  std::get<Text>(options.kind).suggest = [&](std::string_view) { return words; };
  Field field(options);
  // Something of the program's own under where the list goes.
  field.console.set_colors(color::yellow, color::black);
  field.console.move_cursor(row + 1, 1);
  field.console.write_text("below the field: keep me");
  // Back to the field's colours before the editor is built again, or it would start in the yellow
  // meant for the text below.
  field.console.set_colors(color::white, color::blue);
  const std::string before_row = field.console.screen().row_text(row + 1);
  // The row's string holds characters only; this cell also carries the colours, so drawing back
  // the letters alone would not be enough.
  const Cell before_cell = field.console.screen().cell(row + 1, column + 2);
  field.editor = std::make_unique<FieldEditor>(field.console, field.options);

  field.press("insT");
  EXPECT_EQ(field.editor->work_text(), "ins");
  EXPECT_EQ(field.cells(row + 1), "install     ");
  EXPECT_EQ(field.cells(row + 2), "instance    ");
  EXPECT_EQ(field.cells(row + 3), "inspect     ");
  EXPECT_EQ(field.console.cursor_row(), row);
  EXPECT_EQ(field.console.cursor_column(), column + 3);
  // One key does two things here: it puts the list away and is still typed into the field.
  field.press("t");
  EXPECT_EQ(field.editor->work_text(), "inst");
  EXPECT_EQ(field.console.screen().row_text(row + 1), before_row);
  EXPECT_EQ(field.console.screen().cell(row + 1, column + 2), before_cell);
  EXPECT_EQ(field.cells(row + 2), std::string(width, ' '));
  // Tab again after a list puts it away.
  field.press("TT");
  EXPECT_EQ(field.cells(row + 1), "install     ");
  field.press("T");
  EXPECT_EQ(field.console.screen().row_text(row + 1), before_row);
  EXPECT_EQ(field.console.beeps(), 0);
}

TEST(FieldCompletion, WhereTabIsReportedItCompletesOnlyWhenThereIsSomethingToComplete) {
  const std::vector<std::string> words = {"install", "instance"};
  FieldOptions options;
  options.keys.report_keys = true;
  std::get<Text>(options.kind).suggest = [&](std::string_view) { return words; };
  Field field(options);
  field.press("iT");
  EXPECT_FALSE(field.editor->done());
  EXPECT_EQ(field.editor->work_text(), "insta");
  // Both words go on differently after "insta", so Tab adds nothing. Where it would otherwise open
  // the list, it now ends the field and is reported.
  field.press("T");
  EXPECT_TRUE(field.editor->done());
  EXPECT_EQ(field.editor->key_code(), key::tab);
}

TEST(FieldHistoryForm, AFieldWithAHistoryKeepsUpAndDownTheOthersMove) {
  const FieldHistory history = history_of({"Lisbon"});
  MemoryConsole console(10, 40);
  FormOptions form;
  FieldOptions city;
  city.row = 2;
  city.column = 10;
  city.width = 10;
  std::get<Text>(city.kind).history = &history;
  // A copy of the city field one row lower, with the history taken out, so the history is what
  // makes Up behave differently in the two.
  FieldOptions code = city;
  code.row = 3;
  std::get<Text>(code.kind).history = nullptr;
  FormField first;
  first.label = "City";
  first.field = city;
  FormField second;
  second.label = "Code";
  second.field = code;
  form.fields = {first, second};
  Form running(console, form);
  running.handle_key(extended(scan::up));
  EXPECT_EQ(running.value(0), "Lisbon");
  EXPECT_EQ(running.current(), 0);
  running.handle_key(extended(scan::down));  // back to what was typed
  running.handle_key(extended(scan::down));  // refused: nothing newer
  // A refused Down must not fall through to the form as a move to the next field.
  EXPECT_EQ(running.current(), 0);
  running.handle_key(ordinary(key::tab));
  EXPECT_EQ(running.current(), 1);
  // Without a history, Up belongs to the form and goes back to the first field.
  running.handle_key(extended(scan::up));
  EXPECT_EQ(running.current(), 0);
}

}  // namespace
