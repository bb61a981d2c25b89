// Long random key sequences: after every key the field's invariants hold.
#include <fieldentry/text.h>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;

// One draw from 0 to 99 picks the kind of key, against cumulative limits: 35% editing keys, 30%
// digits, dot and minus, 20% ASCII from space to tilde, 8% ordinary codes up to 255 and 7%
// extended codes up to 140. The common keys keep the text growing and shrinking between the odd
// ones.
KeyPress random_key(std::mt19937& random) {
  static const std::vector<KeyPress> editing = {
      extended(scan::left),   extended(scan::right),    extended(scan::del),
      extended(scan::insert), ordinary(key::backspace),
  };
  static const std::string numberish = "0123456789.-";
  const int pick = std::uniform_int_distribution<int>(0, 99)(random);
  if (pick < 35) return editing[random() % editing.size()];
  if (pick < 65) return ordinary(numberish[random() % numberish.size()]);
  // 126 is offered here although printable() stops at 125, so the field has to keep the tilde out
  // of its text.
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
  // The edges are among these: a field one cell wide, one that ends in column 80 (71 + 10 - 1),
  // and one that fills columns 1 to 80.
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
        // Must come before the comparison of cells: setup.width - text.size() is unsigned there
        // and would wrap to a huge count for a longer text. ASSERT_LE leaves the test first.
        ASSERT_LE(static_cast<int>(text.size()), setup.width);
        ASSERT_TRUE(printable(text));
        ASSERT_GE(index, 1);
        // The index counts from 1, and one past the last character is where typing appends: with
        // "12" it may be 1, 2 or 3.
        ASSERT_LE(index, static_cast<int>(text.size()) + 1);
        ASSERT_EQ(field.cells(setup.column), text + std::string(setup.width - text.size(), ' '))
            << "after key " << key.code << (key.extended ? " (extended)" : "");
        if (refused) {
          ASSERT_EQ(text, text_before)
              << "step " << step << " key " << key.code << (key.extended ? "x" : "");
          ASSERT_EQ(field.column(), column_before);
          ASSERT_EQ(field.editor.insert_mode(), insert_before);
        }
      }
    }
  }
}

// ---- the options call ----

const std::vector<std::string> text_pieces = {
    "a",
    "b",
    " ",
    "~",
    "1",
    ".",
    "-",
    "\xC3\xA9",
    "e\xCC\x81",
    "\xE4\xB8\xAD",
    "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
    "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB",
    "<",
    ">",
    "*",
};
const std::vector<char32_t> typed_code_points = {
    'a',    'z',     ' ',     '~',    '0',     '5',     '.',   '-',  '*',  '<',  0xE9, 0x301,
    0x4E2D, 0x1F1E9, 0x1F1EA, 0x200D, 0x1F469, 0x1F4BB, 0x378, 0x01, 0x7F, 0x85, 0xFF, 0x110000,
};
const std::vector<std::string> pasted_pieces = {
    "ab",  "\r\n", "\t",   "\x1b[A",           "\xff",  "\xCC\x81", "\xE4\xB8\xAD",
    "123", ".5",   "\x01", "\xF0\x9F\x87\xA9", "x y z",
};

// The result refers into `from`, so the vector must outlive it, and it must not be empty, since a
// remainder by zero is undefined.
template <typename T>
const T& pick(std::mt19937& random, const std::vector<T>& from) {
  return from[random() % from.size()];
}

std::string random_text(std::mt19937& random, const std::vector<std::string>& pieces, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += pick(random, pieces);
  return text;
}

FieldOptions random_options(std::mt19937& random) {
  FieldOptions o;
  o.row = 3;
  o.width = 1 + static_cast<int>(random() % 16);
  // The field ends in column 80 at the latest: width 16 allows columns 1 to 65, and 65 + 16 - 1 is
  // 80.
  o.column = 1 + static_cast<int>(random() % static_cast<unsigned>(80 - o.width + 1));
  Text text;
  // 0 stands twice, so a third of the draws leave the limit to the width and the starting text. 40
  // is longer than the widest field here, 16 cells, so such a field scrolls.
  const int limits[] = {0, 0, unlimited_length, 3, 12, 40};
  text.max_length = limits[random() % 6];
  const int modes[] = {any_text, any_text, whole_number, 2};
  text.numeric = modes[random() % 4];
  o.keys.report_keys = random() % 2 == 0;
  switch (random() % 4) {
    case 0:
      text.mask = "*";
      break;
    case 1:
      text.mask = "";
      break;
    default:
      break;
  }
  o.kind = text;
  if (random() % 3 == 0) o.look.placeholder = "hint \xE4\xB8\xAD";
  // Up to 7 pieces, picked without regard to the limit or the numeric mode, so the editor may
  // refuse these options when it is built.
  o.text = random_text(random, text_pieces, static_cast<int>(random() % 8));
  return o;
}

// Puts a random key, paste or resize on the console's key script.
void queue_random_input(std::mt19937& random, MemoryConsole& console, const FieldOptions& o) {
  static const std::vector<KeyPress> moves = {
      extended(scan::left),
      extended(scan::right),
      extended(scan::home),
      extended(scan::end),
      extended(scan::ctrl_left),
      extended(scan::ctrl_right),
      extended(scan::insert),
      extended(scan::del),
      ordinary(key::backspace),
      extended(scan::up),
      extended(scan::unknown),
      // The selection's keys.
      extended(scan::shift_left),
      extended(scan::shift_right),
      extended(scan::shift_home),
      extended(scan::shift_end),
      extended(scan::shift_ctrl_left),
      extended(scan::alt_w),
  };
  const int kind = static_cast<int>(random() % 100);
  if (kind < 40) return console.press(pick(random, moves));
  if (kind < 85) return console.press(ordinary(static_cast<int>(pick(random, typed_code_points))));
  if (kind < 97) {
    return console.paste(random_text(random, pasted_pieces, static_cast<int>(random() % 6)),
                         1 + random() % 8);
  }
  // Off the screen, or back.
  console.resize(random() % 2 == 0 ? o.row - 1 : 25, 80);
}

int characters_in(std::string_view text, bool utf8) {
  int count = 0;
  // Without UTF-8 a character is one byte; with it, grapheme_size tells how many bytes the next
  // one takes, which must be at least 1 or the loop would not end.
  for (std::size_t at = 0; at < text.size(); at += utf8 ? grapheme_size(text, at) : 1) ++count;
  return count;
}

bool shows_as_text(std::string_view text, bool utf8) {
  if (utf8) return is_valid_utf8(text) && is_showable_text(text);
  for (unsigned char c : text) {
    if (c < 32 || c > 126) return false;
  }
  return true;
}

struct Snapshot {
  std::vector<std::string> cells;
  int column;
};

// The text styles of a field's cells (a selection shows reversed).
std::vector<int> styles_of(const MemoryConsole& console, int row, int column, int width) {
  std::vector<int> styles;
  for (int c = column; c < column + width; ++c)
    styles.push_back(console.screen().cell(row, c).style);
  return styles;
}

// After every key: the text is one the field may hold, the cursor stands
// in the field on a character's first cell, a mask keeps the text off the
// screen, and what the field drew key by key is what it draws in one go
// (a resize to the same size makes it draw everything again).
TEST(FieldProperties, OptionsCallHoldsAfterEveryKeyOfLongRandomSequences) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    const bool utf8 = seed % 5 != 0;
    const FieldOptions o = random_options(random);
    const Text& kind = std::get<Text>(o.kind);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " width " << o.width << " max_length "
                                    << kind.max_length << " numeric " << kind.numeric
                                    << (kind.mask ? " masked" : "") << (utf8 ? "" : " not UTF-8"));
    MemoryConsole console;
    console.set_text_is_utf8(utf8);
    // The optional lets the editor be built inside the try and used after it. Declared after the
    // console, it is destroyed before it.
    std::optional<FieldEditor> editor;
    try {
      editor.emplace(console, o);
    } catch (const FieldTextInvalid&) {
      continue;  // the option tests cover these
    }
    const int count_start = characters_in(o.text, utf8);
    // A max_length of 0 means the field's width, or the starting text's length if that is longer:
    // width 5 gives 5 for 3 characters and 7 for 7.
    const int limit = kind.max_length == 0 ? std::max(o.width, count_start) : kind.max_length;
    // The text can outgrow the field in characters or, where characters take more than one cell,
    // in width alone.
    const bool scrolls =
        limit == unlimited_length || limit > o.width || text_width(o.text) > o.width;
    for (int step = 0; step < 600 && !editor->done(); ++step) {
      queue_random_input(random, console, o);
      std::optional<KeyPress> next;
      // One input can be several keys, as a paste is, so the script is emptied before the next
      // one. done() is asked first, so no key is polled for a closed field.
      while (!editor->done() && (next = console.poll_key())) {
        const KeyPress key = *next;
        const std::string text_before = editor->work_text();
        const int index_before = editor->index();
        editor->handle_key(key);
        const bool refused = editor->beep_pending();
        editor->sound_pending_beep();
        if (editor->done()) break;
        const bool on_screen = console.rows() >= o.row;
        const std::string& text = editor->work_text();
        ASSERT_TRUE(shows_as_text(text, utf8));
        const int count = characters_in(text, utf8);
        if (limit != unlimited_length) {
          ASSERT_LE(count, limit);
        }
        ASSERT_GE(editor->index(), 1);
        ASSERT_LE(editor->index(), count + 1);
        // A paste may beep and still change the text, by taking its beginning and refusing the
        // rest, so it is left out.
        if (refused && key != paste_event) {
          ASSERT_EQ(text, text_before);
          ASSERT_EQ(editor->index(), index_before);
        }
        if (!on_screen) continue;
        const int cursor = console.cursor_column();
        ASSERT_EQ(console.cursor_row(), o.row);
        ASSERT_GE(cursor, o.column);
        // A field that does not scroll may have its cursor just past its last cell: column 10 and
        // width 5 allow 10 to 15, but 10 to 14 if it scrolls.
        ASSERT_LE(cursor, o.column + o.width - (scrolls ? 1 : 0));
        // Past the last column there is no cell to ask about: a field in columns 76 to 80 can have
        // its cursor at 81.
        if (cursor <= console.columns()) {
          ASSERT_FALSE(console.screen().is_continuation(o.row, cursor));
        }
        const std::vector<std::string> cells = test::cells_of(console, o.row, o.column, o.width);
        // An empty text is left out, since random_options may have given the field a placeholder,
        // whose letters would fail here.
        if (kind.mask && !text.empty()) {
          for (const std::string& cell : cells) {
            ASSERT_TRUE(cell == " " || cell == "<" || cell == ">" || cell == *kind.mask) << cell;
          }
          // With an empty mask even a moving cursor would tell how much was typed, so it stays in
          // the first column.
          if (kind.mask->empty()) {
            ASSERT_EQ(cursor, o.column);
          }
        }
        if (console.keys_left() > 0) continue;  // the rest of a paste
        // Drawn in one go, the field looks the same.
        const Snapshot before{cells, cursor};
        const std::vector<int> styles = styles_of(console, o.row, o.column, o.width);
        // The resize puts its event on the key script, and the next line polls it and has the
        // editor draw everything. That is why waiting keys were ruled out above: one of them could
        // be polled instead.
        console.resize(console.rows(), console.columns());
        editor->handle_key(*console.poll_key());
        ASSERT_EQ(test::cells_of(console, o.row, o.column, o.width), before.cells)
            << "after key " << key.code << (key.extended ? " (extended)" : "");
        ASSERT_EQ(styles_of(console, o.row, o.column, o.width), styles)
            << "after key " << key.code << (key.extended ? " (extended)" : "");
        ASSERT_EQ(console.cursor_column(), before.column);
        // Nothing is written outside the field.
        const std::string row = console.screen().row_text(o.row);
        ASSERT_EQ(row.substr(0, static_cast<std::size_t>(o.column - 1)),
                  std::string(static_cast<std::size_t>(o.column - 1), ' '));
      }
    }
  }
}

}  // namespace
