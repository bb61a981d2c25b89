// A program's filter or check that throws: the exception comes through as
// it is, field_input finishes the field on its way out, and the key it came
// from changes nothing, so a FieldEditor can go on.
#include <fieldentry/field_input.h>
#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;
using test::OptionsField;

// Two callbacks that throw are run through field_input on a scripted console and through the
// editor that OptionsField holds. The first test looks at what the exception leaves on the
// console: cursor, colours and unread keys. The second compares text, cells and cursor with their
// state before the throwing key, then types once more. The exception has a type of its own, so
// that no other error can pass for the program's.
struct ProgramError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Accepted characters can stand before the 'x', so a paste such as "cdxe" shows that "cd" does not
// stay behind either.
bool no_x(char32_t c, std::string_view, int) {
  if (c == 'x') throw ProgramError("the filter failed");
  return true;
}

std::optional<std::string> failing_check(std::string_view) {
  throw ProgramError("the check failed");
}

TEST(FieldCallbacks, AThrowLeavesFieldInputAsItIsWithTheFieldFinished) {
  struct Case {
    const char* name;
    FieldOptions options;
    std::string typed;
    const char* what;
  };
  const std::vector<Case> cases = {
      {"a filter", {.width = 8, .rules = {.filter = no_x}}, "abx", "the filter failed"},
      {"a check", {.width = 8, .rules = {.check = failing_check}}, "ab\r", "the check failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConsole console;
    console.set_colors(color::green, color::magenta);
    console.press(extended(scan::insert));  // the block cursor, to see the shape come back
    console.type(c.typed);
    try {
      field_input(console, c.options);
      // Without this, a field_input that returned normally would go on to the checks below
      // unnoticed.
      ADD_FAILURE() << "nothing thrown";
    } catch (const ProgramError& error) {
      EXPECT_STREQ(error.what(), c.what);
    }
    EXPECT_FALSE(console.cursor().visible);
    EXPECT_EQ(console.cursor().first_line, cursor_shape::bar.first_line);
    EXPECT_EQ(console.cursor().last_line, cursor_shape::bar.last_line);
    EXPECT_EQ(console.foreground(), color::green);
    EXPECT_EQ(console.background(), color::magenta);
    // The throwing key is the last of each script, so zero left means that it was taken.
    EXPECT_EQ(console.keys_left(), 0);
  }
}

TEST(FieldCallbacks, TheKeyWhoseFilterThrewChangesNothing) {
  struct Case {
    const char* name;
    FieldOptions options;
    std::string typed;  // before the key that throws
    std::vector<KeyPress> keys;
    std::string pasted;  // the throwing key, when not empty; else "x" typed
    std::string text;
    // Not the same as the text in a picture: "12 -   " is shown as "12_-___", an open position as
    // '_'.
    std::string cells;
    // Counted from 0: "abc" leaves the cursor at 3, and two Lefts bring it to 1.
    int cursor_cell;
  };
  const KeyPress left = extended(scan::left);
  const std::vector<Case> cases = {
      {"typed at the end",
       {.width = 6, .rules = {.filter = no_x}},
       "ab",
       {},
       "",
       "ab",
       "ab    ",
       2},
      {"typed over a character",
       {.width = 6, .rules = {.filter = no_x}},
       "abc",
       {left, left},
       "",
       "abc",
       "abc   ",
       1},
      {"a paste", {.width = 6, .rules = {.filter = no_x}}, "ab", {}, "cdxe", "ab", "ab    ", 2},
      {"a paste that scrolls",
       {.width = 4, .kind = Text{.max_length = unlimited_length}, .rules = {.filter = no_x}},
       "ab",
       {},
       "cdefxg",
       "ab",
       "ab  ",
       2},
      {"a paste into a picture",
       {.width = 7, .kind = Picture{"XXX-XXX"}, .rules = {.filter = no_x}},
       "12",
       {},
       "34x",
       "12 -   ",
       "12_-___",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptionsField field(c.options);
    field.type(c.typed);
    for (const KeyPress key : c.keys) field.press(key);
    if (c.pasted.empty()) {
      EXPECT_THROW(field.type("x"), ProgramError);
    } else {
      EXPECT_THROW(field.paste(c.pasted), ProgramError);
    }
    EXPECT_EQ(field.text(), c.text);
    EXPECT_EQ(field.cells(), c.cells);
    EXPECT_EQ(field.cursor_cell(), c.cursor_cell);
    // A throw is not a refusal, so it does not beep.
    EXPECT_EQ(field.beeps(), 0);
    // The field goes on from there.
    field.type("5");
    // Any difference will do, as where the "5" lands depends on the case.
    EXPECT_FALSE(field.text() == c.text) << "a key after the throw still edits";
  }
}

}  // namespace
