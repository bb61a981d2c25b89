// Long random key sequences: after every key the field's invariants hold.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;

KeyPress random_key(std::mt19937& random) {
  static const std::vector<KeyPress> editing = {
      extended(scan::left),   extended(scan::right),    extended(scan::del),
      extended(scan::insert), ordinary(key::backspace),
  };
  static const std::string numberish = "0123456789.-";
  const int pick = std::uniform_int_distribution<int>(0, 99)(random);
  if (pick < 35) return editing[random() % editing.size()];
  if (pick < 65) return ordinary(numberish[random() % numberish.size()]);
  if (pick < 85) return ordinary(std::uniform_int_distribution<int>(32, 126)(random));
  if (pick < 93) return ordinary(std::uniform_int_distribution<int>(1, 255)(random));
  return extended(std::uniform_int_distribution<int>(0, 140)(random));
}

bool printable(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 32 || c > 125) return false;
  }
  return true;
}

struct FieldSetup {
  int column;
  int width;
  std::int16_t numeric;
  bool report_keys;
};

TEST(FieldProperties, HoldAfterEveryKeyOfLongRandomSequences) {
  const FieldSetup setups[] = {
      {5, 10, 0, false}, {5, 6, -1, true},  {5, 10, 2, false}, {5, 1, 0, false},
      {5, 8, -4, false}, {71, 10, 0, true}, {1, 80, 3, false},
  };
  for (const FieldSetup& setup : setups) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(testing::Message() << "column " << setup.column << " width " << setup.width
                                      << " numeric " << setup.numeric << " seed " << seed);
      std::mt19937 random(seed);
      test::FieldHarness field(setup.width, setup.numeric, "", setup.report_keys, setup.column);
      for (int step = 0; step < 2000 && !field.editor.done(); ++step) {
        const std::string text_before = field.text();
        const int column_before = field.column();
        const bool insert_before = field.editor.insert_mode();
        const KeyPress key = random_key(random);
        field.editor.handle_key(key);
        const bool refused = field.editor.beep_pending();
        field.editor.sound_pending_beep();

        const std::string& text = field.text();
        const int index = field.editor.index();
        ASSERT_LE(static_cast<int>(text.size()), setup.width);
        ASSERT_TRUE(printable(text));
        ASSERT_GE(index, 1);
        ASSERT_LE(index, static_cast<int>(text.size()) + 1);
        ASSERT_EQ(field.cells(setup.column), text + std::string(setup.width - text.size(), ' '))
            << "after key " << key.code << (key.extended ? " (extended)" : "");
        if (refused) {
          ASSERT_EQ(text, text_before);
          ASSERT_EQ(field.column(), column_before);
          ASSERT_EQ(field.editor.insert_mode(), insert_before);
        }
      }
    }
  }
}

}  // namespace
