// The key script the per-key benchmarks type into examp's first field: from
// empty through every class of key and back to empty in overwrite mode, so
// that it can run again in the same session, with the field's text and
// cursor to check along the way.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

struct Key {
  std::string bytes;
  int key_class;
};

// After `keys_sent` keys the field must read `text`, with the cursor on `column`.
struct Check {
  std::size_t keys_sent;
  std::string text;
  int column;
};

struct Script {
  std::vector<Key> keys;
  std::vector<Check> checks;
};

// What the terminal sends for each key the script types.
struct KeyBytes {
  std::string left;
  std::string right;
  std::string insert;
  std::string del;
  std::string backspace;
};

// The class each key is counted in; `untallied` for keys that only bring
// the field back to a known state. A benchmark that does not count the
// Insert toggle or the emptying of the field gives those `untallied`.
struct KeyClasses {
  int append;
  int overwrite;
  int insert_front;
  int left;
  int right;
  int backspace_inside;
  int del;
  int insert_toggle;
  int right_to_end;  // the moves to the end before the field is emptied
  int backspace_end;
  int untallied;
};

// `extra_toggles` more Insert toggles (an even number, so the mode stays)
// before the field is emptied.
inline Script key_cycle(int repeats, int field_column, const KeyBytes& bytes,
                        const KeyClasses& classes, int extra_toggles = 0) {
  Script s;
  auto add = [&](const std::string& key, int key_class, int times = 1) {
    for (int i = 0; i < times; ++i) s.keys.push_back({key, key_class});
  };
  auto check = [&](const std::string& text, int column) {
    s.checks.push_back({s.keys.size(), text, column});
  };
  const std::string digits = "123456789";
  const std::string letters = "abcdefghi";
  const int end_column = field_column + static_cast<int>(digits.size());

  for (char c : digits) add(std::string(1, c), classes.append);
  check(digits, end_column);
  add(bytes.left, classes.left, 9);
  check(digits, field_column);
  for (char c : letters) add(std::string(1, c), classes.overwrite);
  check(letters, end_column);
  add(bytes.left, classes.left, 9);
  add(bytes.right, classes.right, 9);
  add(bytes.left, classes.left, 9);
  check(letters, field_column);
  add(bytes.insert, classes.insert_toggle);
  for (int i = 0; i < repeats; ++i) {
    add("x", classes.insert_front);
    add(bytes.left, classes.left);
    add(bytes.del, classes.del);
  }
  check(letters, field_column);
  for (int i = 0; i < repeats; ++i) {
    add(bytes.right, classes.right);
    add(bytes.backspace, classes.backspace_inside);
    add(std::string(1, letters[0]), classes.untallied);  // into an 8-character text
    add(bytes.left, classes.left);
  }
  check(letters, field_column);
  add(bytes.insert, classes.insert_toggle);
  add(bytes.insert, classes.insert_toggle, extra_toggles);
  add(bytes.right, classes.right_to_end, 9);
  add(bytes.backspace, classes.backspace_end, 9);
  check("", field_column);
  return s;
}

}  // namespace bench
