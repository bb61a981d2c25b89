// A field that only shows a value (FieldRole::display, a form's read-only
// field): any text, from its first character, '>' where more is hidden,
// '?' for what cannot be shown; every key but a resize refused.
#include <fieldentry/field_input.h>
#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;

// A field in the display role is put on a console of its own, and the cells it draws are compared
// with the text it holds. Text comes in with the options or later by replace_text, and both ways
// must give the same result. Keys are then sent to see them refused, and the last test shows which
// kinds of field still throw for text that does not fit them.
constexpr int row = 2;
constexpr int column = 5;

const std::string zhong = "\xE4\xB8\xAD";  // 中, two cells

// The console is declared before the editor because members are built in that order and the editor
// is built on it.
struct Shown {
  MemoryConsole console;
  FieldEditor editor;

  // Whether text is UTF-8 is set before the editor exists, as the editor draws its text while it
  // is being built.
  Shown(FieldOptions options, bool utf8 = true)
      : console(prepared(utf8)), editor(console, placed(std::move(options)), FieldRole::display) {}

  std::string cells(int width) const {
    return test::joined(test::cells_of(console, row, column, width));
  }

 private:
  static MemoryConsole prepared(bool utf8) {
    MemoryConsole c;
    c.set_text_is_utf8(utf8);
    return c;
  }
  // Puts every field at the place cells() reads, whatever row and column the options had.
  static FieldOptions placed(FieldOptions o) {
    o.row = row;
    o.column = column;
    return o;
  }
};

// In 6 cells "abcdefghij" gives up the last one to the marker: "abcde>". In 4 cells the marker
// leaves one cell after "ab", too few for the wide character, so it stays blank: "ab >". Three
// cells are too narrow for a marker, and the text is just cut.
TEST(FieldDisplay, ShowsAnyTextFromItsStartWithAMarkerWhereMoreIsHidden) {
  struct Case {
    const char* name;
    int width;
    std::string text;
    bool utf8;
    std::string cells;
    // What the editor holds: the full text, but with '?' already in place of what cannot be shown.
    std::string value;
  };
  const std::vector<Case> cases = {
      {"as wide as the field", 6, "abcdef", true, "abcdef", "abcdef"},
      {"wider", 6, "abcdefghij", true, "abcde>", "abcdefghij"},
      {"wider than a field too narrow for markers", 3, "abcdef", true, "abc", "abcdef"},
      {"a wide character across the marker", 4, "ab" + zhong + "c", true, "ab >",
       "ab" + zhong + "c"},
      {"a wide character in one cell", 1, zhong, true, " ", zhong},
      {"control characters", 8, "a\tb\x01", true, "a?b?    ", "a?b?"},
      {"bytes that are not UTF-8", 6,
       "a\xFF"
       "b",
       true, "a?b   ", "a?b"},
      {"beyond ASCII where the text is not UTF-8", 6, "\xC3\xA9t\xC3\xA9", false, "??t?? ",
       "??t??"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Given at the start...
    Shown start({.width = c.width, .text = c.text}, c.utf8);
    EXPECT_EQ(start.cells(c.width), c.cells);
    EXPECT_EQ(start.editor.work_text(), c.value);
    EXPECT_FALSE(start.console.cursor().visible);
    // ...or later, over a text that filled the field.
    Shown later({.width = c.width, .text = std::string(12, 'z')}, c.utf8);
    // The twelve 'z' are more than the widest case has cells, so one left over would be seen.
    later.editor.replace_text(c.text);
    EXPECT_EQ(later.cells(c.width), c.cells);
    EXPECT_EQ(later.editor.work_text(), c.value);
    EXPECT_FALSE(later.console.cursor().visible);
  }
}

TEST(FieldDisplay, RefusesEveryKeyButAResize) {
  Shown shown({.width = 6, .text = "abcdefgh"});
  shown.console.paste("xyz");
  for (const KeyPress key : {ordinary('x'), ordinary(key::backspace), extended(scan::left),
                             extended(scan::home), paste_event}) {
    shown.editor.handle_key(key);
    // Called after each key, so that five refusals count as five beeps.
    shown.editor.sound_pending_beep();
  }
  EXPECT_EQ(shown.console.beeps(), 5);
  EXPECT_EQ(shown.editor.work_text(), "abcdefgh");
  EXPECT_EQ(shown.cells(6), "abcde>");
  EXPECT_FALSE(shown.editor.done());

  shown.console.resize(25, 80);
  shown.editor.handle_key(resize_event);
  EXPECT_EQ(shown.console.beeps(), 5);
  EXPECT_EQ(shown.cells(6), "abcde>");
}

TEST(FieldDisplay, APictureOrChoicesHoldOnlyWhatTheyTake) {
  Shown date({.width = 10, .kind = Picture{"9999-99-99"}});
  date.editor.replace_text("20261224");
  EXPECT_EQ(date.cells(10), "2026-12-24");
  // A refused text leaves the value before it in place.
  EXPECT_THROW(date.editor.replace_text("Christmas"), FieldTextInvalid);
  EXPECT_EQ(date.editor.work_text(), "2026-12-24");

  Shown size({.width = 6, .kind = Choices{{"small", "large"}}});
  EXPECT_THROW(size.editor.replace_text("medium"), FieldTextInvalid);
  EXPECT_THROW(
      check_field_options(size.console, {.width = 6, .kind = Choices{{"small"}}, .text = "huge"},
                          FieldRole::display),
      FieldTextInvalid);
  // A plain text field takes the same text that an entered one refuses.
  const FieldOptions long_text{.width = 3, .kind = Text{.max_length = 3}, .text = "abcdef"};
  // The role decides: six characters against a limit of 3 are refused for entry and accepted for
  // display.
  EXPECT_THROW(check_field_options(size.console, long_text), FieldTextInvalid);
  EXPECT_NO_THROW(check_field_options(size.console, long_text, FieldRole::display));
}

}  // namespace
