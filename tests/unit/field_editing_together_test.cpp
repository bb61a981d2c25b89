// The editing keys together: what the selection, a recall from the history
// and a taken suggestion change is one undo step each, as any edit is, and
// an undo puts the text and the cursor back.
#include <fieldentry/field_history.h>
#include <fieldentry/field_input.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;

const KeyPress undo = ordinary(key::ctrl_underscore);
const KeyPress redo = ordinary(key::ctrl_caret);

struct Case {
  const char* name;
  std::string typed;
  std::vector<KeyPress> keys;
  std::string changed;  // the text after the keys
};

TEST(FieldEditingTogether, EachChangeOfTheTextIsOneUndoStep) {
  FieldHistory history;
  history.add("server-one");
  const std::vector<Case> cases = {
      {"typing over a selection", "hello", {extended(scan::shift_home), ordinary('x')}, "x"},
      {"Backspace on a selection",
       "hello",
       {extended(scan::shift_left), extended(scan::shift_left), ordinary(key::backspace)},
       "hel"},
      {"a recall with Up", "se", {extended(scan::up)}, "server-one"},
      {"a suggestion taken with End", "serv", {extended(scan::end)}, "server-one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldOptions options;
    options.width = 20;
    options.kind = Text{.history = &history};
    test::OptionsField f(options);
    f.type(c.typed);
    // A move ends the run of typing, so the keys' change is a step of its own.
    f.press(extended(scan::left));
    f.press(extended(scan::right));
    for (const KeyPress& key : c.keys) f.press(key);
    ASSERT_EQ(f.editor.work_text(), c.changed);
    f.press(undo);
    EXPECT_EQ(f.editor.work_text(), c.typed);
    f.press(redo);
    EXPECT_EQ(f.editor.work_text(), c.changed);
    EXPECT_EQ(f.console.beeps(), 0);
  }
}

}  // namespace
