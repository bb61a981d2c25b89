// A terminal that goes away, as a field and a form see it: hangup_event
// ends them at once with what the user had typed, no check run and nothing
// drawn, so that the program can save it.
#include <fieldentry/field_input.h>
#include <fieldentry/form.h>
#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace fieldentry {
namespace {

// Every cell and the cursor: what a hang-up must leave as it was.
struct ScreenState {
  std::vector<std::string> rows;
  CursorState cursor;

  explicit ScreenState(const MemoryConsole& console) : cursor(console.cursor()) {
    for (int row = 1; row <= console.rows(); ++row) rows.push_back(console.screen().row_text(row));
  }
  bool operator==(const ScreenState& other) const {
    return rows == other.rows && cursor.row == other.cursor.row &&
           cursor.column == other.cursor.column && cursor.visible == other.cursor.visible &&
           cursor.first_line == other.cursor.first_line &&
           cursor.last_line == other.cursor.last_line;
  }
};

// A check that refuses everything and counts its calls.
struct CountingCheck {
  int calls = 0;
  TextCheck check() {
    return [this](std::string_view) -> std::optional<std::string> {
      ++calls;
      return "never";
    };
  }
};

TEST(HangUp, TheClassicCallEndsWithTheTextAsTyped) {
  MemoryConsole console;
  console.type("12");
  console.press(extended(scan::left));
  console.type("3");
  console.press(hangup_event);
  console.type("45\r");  // never reached: the field has ended
  std::int16_t key_code = 1;
  std::string text = "9";
  field_input(console, 3, 5, 8, whole_number, key_code, text);
  EXPECT_EQ(key_code, scan::hangup);
  EXPECT_EQ(text, "13") << "1 over the 9, 2 after it, 3 over the 2";
  EXPECT_EQ(console.keys_left(), 3);
}

// Whatever would have refused Enter, and a list left open, make no
// difference: the field ends as it stands, and finish() draws nothing.
TEST(HangUp, AFieldEndsWithoutItsChecksAndDrawsNothingMore) {
  struct Case {
    const char* name;
    FieldOptions options;
    std::vector<KeyPress> keys;
    std::string text;
  };
  CountingCheck check;
  FieldOptions checked{.row = 2, .column = 5, .width = 10};
  checked.rules.check = check.check();
  FieldOptions required{.row = 2, .column = 5, .width = 10};
  required.rules.required = true;
  FieldOptions choice{.row = 2, .column = 5, .width = 10};
  choice.kind = Choices{{"small", "medium", "mild"}};
  FieldOptions picture{.row = 2, .column = 5, .width = 10};
  picture.kind = Picture{"99-99"};
  const Case cases[] = {
      {"a check that refuses everything", checked, {ordinary('a'), ordinary('b')}, "ab"},
      {"a required field left empty", required, {}, ""},
      {"a choice with its list open",
       choice,
       {ordinary('m'), extended(scan::f4), extended(scan::down)},
       "medium"},  // the list's mark on "mild" is not taken
      {"a picture half filled", picture, {ordinary('1'), ordinary('2'), ordinary('3')}, "12-3 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConsole console;
    FieldEditor editor(console, c.options);
    for (const KeyPress key : c.keys) {
      editor.handle_key(key);
      editor.sound_pending_beep();
    }
    const ScreenState before(console);
    const int beeps = console.beeps();
    editor.handle_key(hangup_event);
    editor.sound_pending_beep();
    editor.finish();
    EXPECT_TRUE(editor.done());
    EXPECT_EQ(editor.key_code(), scan::hangup);
    EXPECT_EQ(editor.work_text(), c.text);
    EXPECT_TRUE(ScreenState(console) == before);
    EXPECT_EQ(console.beeps(), beeps);
  }
  EXPECT_EQ(check.calls, 0);
}

FormField text_field(std::string label, int row, std::string initial = "") {
  FormField f;
  f.label = std::move(label);
  f.field.row = row;
  f.field.column = 20;
  f.field.width = 10;
  f.field.text = std::move(initial);
  return f;
}

// Unlike Esc, which puts every initial value back, a hang-up keeps what
// the user typed in every field, unchecked and not submitted.
TEST(HangUp, AFormEndsNotSubmittedWithTheValuesAsTheyStand) {
  CountingCheck field_check;
  int form_checks = 0;
  int changes = 0;
  FormOptions options;
  options.fields.push_back(text_field("Name", 2, "Ada"));
  FormField quantity = text_field("Quantity", 3, "1");
  quantity.field.rules.check = field_check.check();
  options.fields.push_back(quantity);
  FormField size = text_field("Size", 4);
  size.field.kind = Choices{{"small", "medium", "large"}};
  options.fields.push_back(size);
  options.check = [&](const Form&) -> std::optional<FormRefusal> {
    ++form_checks;
    return FormRefusal{"Name", "never"};
  };
  options.on_change = [&](Form&, int) { ++changes; };
  options.message_row = 10;

  MemoryConsole console;
  Form form(console, options);
  for (const char c : std::string(" L.")) form.handle_key(ordinary(static_cast<unsigned char>(c)));
  form.handle_key(extended(scan::down));
  form.handle_key(ordinary('2'));
  form.handle_key(extended(scan::page_down));
  ASSERT_EQ(form.current(), 1) << "the refusing check keeps the user in Quantity";
  const int checks_before = field_check.calls;
  changes = 0;
  const ScreenState before(console);
  form.handle_key(hangup_event);
  form.finish();
  EXPECT_TRUE(form.done());
  EXPECT_FALSE(form.submitted());
  EXPECT_EQ(form.key_code(), scan::hangup);
  EXPECT_EQ(form.values(), (std::vector<std::string>{"Ada L.", "12", ""}));
  EXPECT_EQ(field_check.calls, checks_before);
  EXPECT_EQ(form_checks, 0);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(ScreenState(console) == before);
}

TEST(HangUp, FormRunReturnsWhatWasTypedWhenTheTerminalGoes) {
  FormOptions options;
  options.fields.push_back(text_field("Name", 2));
  FormField size = text_field("Size", 3);
  size.field.kind = Choices{{"small", "medium", "large"}};
  options.fields.push_back(size);
  MemoryConsole console;
  console.type("Bo\tl");
  console.press(extended(scan::f4));  // the list open when the terminal goes
  console.press(hangup_event);
  const FormResult result = Form(console, options).run();
  EXPECT_FALSE(result.submitted);
  EXPECT_EQ(result.key_code, scan::hangup);
  EXPECT_EQ(result.values, (std::vector<std::string>{"Bo", "large"}));
}

}  // namespace
}  // namespace fieldentry
