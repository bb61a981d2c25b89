// Fuzz target: key presses through fieldentry::FieldEditor on the in-memory console.
//
// Input: column, width, numeric mode, row and report_keys, the initial text
// (a length byte, then the bytes), then key presses (see next_key). Each key
// is handled as the field's key loop does it, and then the text, the cursor,
// the beep and the field's cells are checked against what the key must do.
#include <fieldentry/field_input.h>
#include <fieldentry/memory_console.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using fieldentry::KeyPress;

#define FUZZ_CHECK(condition) ((condition) ? void() : fail(#condition, __LINE__))

[[noreturn]] void fail(const char* what, int line) {
  std::fprintf(stderr, "field_fuzz.cpp:%d: invariant violated: %s\n", line, what);
  std::abort();
}

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool at_end() const { return at_ == size_; }
  // Past the end every byte reads as 0.
  int next() { return at_ < size_ ? data_[at_++] : 0; }
  std::string take(std::size_t n) {
    n = std::min(n, size_ - at_);
    std::string bytes(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return bytes;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

int numeric_mode(int b) {
  const int pick = b / 5;
  switch (b % 5) {
    case 0:
      return fieldentry::any_text;
    case 1:
      return fieldentry::whole_number;
    case 2:
      return 1 + pick % 4;
    case 3:
      return -2 - pick % 3;
    default: {
      constexpr int extremes[] = {INT16_MAX, INT16_MIN, 100, 9};
      return extremes[pick % 4];
    }
  }
}

// Editing keys and number characters come often; any key at all now and then.
KeyPress next_key(Reader& in) {
  using namespace fieldentry;
  const int b = in.next();
  const int high = b >> 4;
  switch (b & 0x0F) {
    case 0:
    case 1:
      return extended(scan::left);
    case 2:
    case 3:
      return extended(scan::right);
    case 4:
      return extended(scan::insert);
    case 5:
      return extended(scan::del);
    case 6:
    case 7:
      return ordinary(key::backspace);
    case 8:
    case 9:
    case 10:
      return ordinary('0' + high % 10);
    case 11:
      return ordinary(high < 8 ? '-' : '.');
    case 12:
    case 13:
      return ordinary(32 + in.next() % 94);
    case 14:
      return ordinary(1 + in.next() % 255);
    default:
      return extended(in.next() % 141);
  }
}

bool printable(int c) { return c >= 32 && c <= 125; }
bool digit(int c) { return c >= '0' && c <= '9'; }

bool reportable(const KeyPress& key) {
  using namespace fieldentry;
  if (!key.extended) return key.code == key::tab;
  const int c = key.code;
  return (c >= scan::f1 && c <= scan::f10) || c == scan::home || c == scan::end || c == scan::up ||
         c == scan::down || c == scan::page_up || c == scan::page_down;
}

bool terminates(const KeyPress& key, bool report_keys) {
  if (!key.extended &&
      (key.code == fieldentry::key::enter || key.code == fieldentry::key::escape)) {
    return true;
  }
  return report_keys && reportable(key);
}

// Characters after the first decimal point; 0 without one.
int decimals(const std::string& text) {
  const auto point = text.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

struct Setup {
  int row;
  int column;
  int width;  // as cut at column 80
  int numeric;
  bool report_keys;
};

struct State {
  std::string text;
  int index;
  bool insert;
};

enum class Verdict { refuse, accept, either };

// Whether typed character c must, may or must not be taken in a numeric mode,
// the field having room for it.
Verdict numeric_verdict(const Setup& s, const State& before, int c) {
  const bool has_point = before.text.find('.') != std::string::npos;
  if (c == '-') return before.index == 1 ? Verdict::either : Verdict::refuse;
  if (!digit(c) && c != '.') return Verdict::refuse;
  if (s.numeric == fieldentry::whole_number) {
    if (c == '.') return Verdict::refuse;
    return has_point ? Verdict::either : Verdict::accept;
  }
  if (s.numeric < 0) return Verdict::either;
  if (c == '.') return has_point ? Verdict::either : Verdict::accept;
  return !has_point || decimals(before.text) < s.numeric ? Verdict::accept : Verdict::either;
}

struct Expectation {
  Verdict verdict;
  State after;  // when taken
  bool done = false;
};

Expectation expect(const Setup& s, const State& before, const KeyPress& key) {
  using namespace fieldentry;
  const int length = static_cast<int>(before.text.size());
  const int i = before.index;
  State after = before;
  const auto when = [](bool allowed) { return allowed ? Verdict::accept : Verdict::refuse; };
  if (terminates(key, s.report_keys)) return {Verdict::accept, after, true};
  if (key.extended) {
    switch (key.code) {
      case scan::left:
        after.index = i - 1;
        return {when(i > 1), after};
      case scan::right:
        after.index = i + 1;
        return {when(i <= length), after};
      case scan::del:
        if (i <= length) after.text.erase(static_cast<std::size_t>(i - 1), 1);
        return {when(i <= length), after};
      case scan::insert:
        after.insert = !before.insert;
        return {Verdict::accept, after};
      default:
        return {Verdict::refuse, after};
    }
  }
  if (key.code == key::backspace) {
    if (i > 1) after.text.erase(static_cast<std::size_t>(i - 2), 1);
    after.index = i - 1;
    return {when(i > 1), after};
  }
  if (!printable(key.code)) return {Verdict::refuse, after};
  const char c = static_cast<char>(key.code);
  if (i > length) {
    after.text += c;
  } else if (!before.insert) {
    after.text[static_cast<std::size_t>(i - 1)] = c;
  } else {
    after.text.insert(static_cast<std::size_t>(i - 1), 1, c);
  }
  after.index = i + 1;
  const bool fits = i <= s.width && !(before.insert && i <= length && length >= s.width);
  if (!fits) return {Verdict::refuse, after};
  if (s.numeric == fieldentry::any_text) return {Verdict::accept, after};
  return {numeric_verdict(s, before, key.code), after};
}

// A typed character the numeric rules let through left a number-like text.
void check_numeric_result(const Setup& s, const State& before, const State& after, int c) {
  if (s.numeric == fieldentry::any_text) return;
  if (c == '.') {
    const auto points = [](const std::string& t) { return std::count(t.begin(), t.end(), '.'); };
    FUZZ_CHECK(points(after.text) <= std::max<std::ptrdiff_t>(1, points(before.text)));
  } else {
    FUZZ_CHECK(decimals(after.text) <= std::max(s.numeric, decimals(before.text)));
  }
}

// The field's cells show the text padded with blanks; nothing else is drawn.
void check_screen(const fieldentry::MemoryConsole& console, const Setup& s, const std::string& text,
                  bool whole_screen) {
  const std::string blank(static_cast<std::size_t>(console.columns()), ' ');
  for (int r = 1; r <= console.rows(); ++r) {
    if (r != s.row && !whole_screen) continue;
    std::string expected = blank;
    if (r == s.row) {
      expected.replace(static_cast<std::size_t>(s.column - 1), text.size(), text);
    }
    FUZZ_CHECK(console.screen().row_text(r) == expected);
  }
}

void check_field(const fieldentry::MemoryConsole& console, const fieldentry::FieldEditor& editor,
                 const Setup& s) {
  const std::string& text = editor.work_text();
  const int length = static_cast<int>(text.size());
  FUZZ_CHECK(length <= s.width);
  FUZZ_CHECK(std::all_of(text.begin(), text.end(),
                         [](char c) { return printable(static_cast<unsigned char>(c)); }));
  FUZZ_CHECK(editor.index() >= 1 && editor.index() <= length + 1);
  FUZZ_CHECK(console.cursor().row == s.row);
  check_screen(console, s, text, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  const int column = 1 + in.next() % fieldentry::default_columns;
  const int width = in.next() % (fieldentry::default_columns + 2);
  const int numeric = numeric_mode(in.next());
  const int flags = in.next();
  const bool report_keys = (flags & 1) != 0;
  const int row = 1 + (flags >> 1) % fieldentry::default_rows;
  const std::string initial = in.take(static_cast<std::size_t>(in.next() % 100));

  const Setup s{row, column, width, numeric, report_keys};
  fieldentry::MemoryConsole console;
  if (width < 1 || column + width - 1 > console.columns()) {
    // A field off the screen is an error, with nothing drawn.
    bool thrown = false;
    try {
      fieldentry::FieldEditor editor(console, row, column, width, numeric, report_keys, initial);
    } catch (const fieldentry::FieldOffScreen&) {
      thrown = true;
    }
    FUZZ_CHECK(thrown);
    check_screen(console, s, "", true);
    return 0;
  }
  fieldentry::FieldEditor editor(console, row, column, width, numeric, report_keys, initial);

  std::string fitted = initial.substr(0, static_cast<std::size_t>(s.width));
  for (char& c : fitted) {
    if (!printable(static_cast<unsigned char>(c))) c = ' ';
  }
  FUZZ_CHECK(editor.work_text() == fitted);
  FUZZ_CHECK(editor.index() == 1);
  FUZZ_CHECK(!editor.insert_mode() && !editor.done() && !editor.beep_pending());
  FUZZ_CHECK(console.cursor().visible);
  check_screen(console, s, fitted, true);

  bool insert_toggled = false;
  while (!in.at_end() && !editor.done()) {
    const KeyPress key = next_key(in);
    const State before{editor.work_text(), editor.index(), editor.insert_mode()};
    const fieldentry::CursorState cursor_before = console.cursor();
    const std::string row_before = console.screen().row_text(row);
    const int beeps_before = console.beeps();
    const Expectation expected = expect(s, before, key);

    editor.handle_key(key);
    const bool refused = editor.beep_pending();
    editor.sound_pending_beep();

    FUZZ_CHECK(!editor.beep_pending());
    FUZZ_CHECK(console.beeps() == beeps_before + (refused ? 1 : 0));
    check_field(console, editor, s);
    const State after{editor.work_text(), editor.index(), editor.insert_mode()};
    if (expected.verdict != Verdict::either) {
      FUZZ_CHECK(refused == (expected.verdict == Verdict::refuse));
    }
    if (refused) {
      FUZZ_CHECK(after.text == before.text && after.index == before.index &&
                 after.insert == before.insert);
      const fieldentry::CursorState& c = console.cursor();
      FUZZ_CHECK(c.row == cursor_before.row && c.column == cursor_before.column &&
                 c.visible == cursor_before.visible && c.first_line == cursor_before.first_line &&
                 c.last_line == cursor_before.last_line);
      FUZZ_CHECK(console.screen().row_text(row) == row_before);
      FUZZ_CHECK(!editor.done());
      continue;
    }
    FUZZ_CHECK(after.text == expected.after.text);
    FUZZ_CHECK(after.index == expected.after.index);
    FUZZ_CHECK(after.insert == expected.after.insert);
    FUZZ_CHECK(editor.done() == expected.done);
    if (editor.done()) {
      FUZZ_CHECK(editor.key_code() != 0);
      FUZZ_CHECK(editor.key_code() == key.code);
      break;
    }
    if (!key.extended) check_numeric_result(s, before, after, key.code);
    // While editing the cursor shows, as a block in insert mode and a thin
    // bar in overwrite mode once Insert has been used.
    const fieldentry::CursorState& c = console.cursor();
    FUZZ_CHECK(c.visible);
    insert_toggled = insert_toggled || after.insert != before.insert;
    if (insert_toggled) {
      FUZZ_CHECK(c.first_line == (after.insert ? 0 : 7) && c.last_line == 7);
    }
  }

  const std::string text = editor.work_text();
  if (editor.done()) {
    editor.finish();
    FUZZ_CHECK(!console.cursor().visible);
    FUZZ_CHECK(console.cursor().first_line == 7 && console.cursor().last_line == 7);
    FUZZ_CHECK(editor.work_text() == text);
  }
  check_screen(console, s, text, true);
  return 0;
}
