// The undo steps' store: differences, joined runs, and its bounds.
#include "input/undo_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace fieldentry;

// Checks that a text difference can be applied and undone, and that the store of undo steps joins,
// drops and replays them as it should. The tests build steps from a kind, a position and the
// removed and inserted text, leaving the rest zero or empty, then watch the step count, the byte
// count and what undo and redo return.
UndoSteps::Step step(EditKind kind, std::size_t at, std::string removed, std::string inserted) {
  return {kind, {at, std::move(removed), std::move(inserted)}, 0, 0, {}, {}};
}

TEST(UndoSteps, ADifferenceTakesBackAndMakesAgain) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "abc"},    {"abc", ""},    {"hello world", "hello big world"},
      {"aaaa", "aa"}, {"abc", "abc"}, {"abXc", "abYYc"},
  };
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(before + " -> " + after);
    const TextChange change = text_difference(before, after);
    EXPECT_EQ(apply_change(before, change), after);
    EXPECT_EQ(undo_change(after, change), before);
    // The change may not simply hold both texts. In "aaaa" to "aa" the common start and end must
    // not claim the same letters twice.
    EXPECT_LE(change.removed.size() + change.inserted.size(),
              std::max(before.size(), after.size()));
  }
}

TEST(UndoSteps, RunsJoinOnlyWhereTheyContinue) {
  UndoSteps h;
  h.record(step(EditKind::typing, 0, "", "a"));
  h.record(step(EditKind::typing, 1, "", "b"));
  h.record(step(EditKind::typing, 5, "", "c"));  // elsewhere
  EXPECT_EQ(h.steps(), 2U);
  h.record(step(EditKind::erasing, 5, "c", ""));  // another kind
  // Erasing at 4 continues the erasure at 5 backwards, so the two become one step at 4 that
  // removed "xc".
  h.record(step(EditKind::erasing, 4, "x", ""));
  EXPECT_EQ(h.steps(), 3U);
  const UndoSteps::Step* last = h.undo();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->change.at, 4U);
  EXPECT_EQ(last->change.removed, "xc");
  h.redo();
  // Position 3 would continue the run that starts at 4; after the seal it counts as a fourth step.
  h.seal();
  h.record(step(EditKind::erasing, 3, "y", ""));
  EXPECT_EQ(h.steps(), 4U);
  // `other` never joins.
  h.record(step(EditKind::other, 0, "", "a"));
  h.record(step(EditKind::other, 1, "", "b"));
  EXPECT_EQ(h.steps(), 6U);
}

TEST(UndoSteps, KeepsAtMostItsStepsAndBytes) {
  UndoSteps h;
  for (int i = 0; i < 150; ++i) h.record(step(EditKind::other, 0, "", "a"));
  EXPECT_EQ(h.steps(), UndoSteps::max_steps);
  // Each step holds one byte, so equal counts show that dropped steps give their bytes back.
  EXPECT_EQ(h.bytes(), UndoSteps::max_steps);

  // A megabyte costs its own size once.
  h.clear();
  const std::string megabyte(std::size_t{1} << 20, 'x');
  h.record(step(EditKind::pasting, 0, "", megabyte));
  EXPECT_EQ(h.bytes(), megabyte.size());
  for (int i = 0; i < 5; ++i) h.record(step(EditKind::other, 0, "", megabyte));
  EXPECT_LE(h.bytes(), UndoSteps::max_bytes);
  // Six steps of a megabyte went in, and two had to go to meet the bound.
  EXPECT_EQ(h.steps(), 4U);

  // A step larger than the bound is not kept, nor are the steps before it.
  h.record(step(EditKind::other, 0, "", std::string(UndoSteps::max_bytes + 1, 'y')));
  EXPECT_EQ(h.steps(), 0U);
  EXPECT_EQ(h.bytes(), 0U);
  EXPECT_EQ(h.undo(), nullptr);
}

TEST(UndoSteps, UndoneStepsGoWithTheNextRecord) {
  UndoSteps h;
  h.record(step(EditKind::other, 0, "", "a"));
  h.record(step(EditKind::other, 1, "", "b"));
  ASSERT_NE(h.undo(), nullptr);
  // Recording "c" discards the undone "b" along with its byte, leaving "a" and "c".
  h.record(step(EditKind::other, 1, "", "c"));
  EXPECT_EQ(h.redo(), nullptr);
  EXPECT_EQ(h.steps(), 2U);
  EXPECT_EQ(h.bytes(), 2U);
}

}  // namespace
