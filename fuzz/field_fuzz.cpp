// Fuzz target: key presses and pastes through fieldentry::FieldEditor on the
// in-memory console, each input twice: through the classic call's field and
// through the options call's.
//
// Classic: column, width, numeric mode, row and report_keys, the initial
// text (a length byte, then the bytes), then key presses (see next_key).
// Each key is handled as the field's key loop does it, and then the text,
// the cursor, the beep and the field's cells are checked against what the
// key must do; a paste against what any paste must leave.
//
// Options: the same bytes read again as options (see read_options), an
// initial text, then keys, typed code points, pastes and resizes (see
// queue_input). After each, the invariants of any field: the text is one
// it may hold, the cursor stands in the field on a character's first cell,
// a mask keeps the text out of everything written, the cells show a part
// of the text around the cursor, and drawing the field whole shows what it
// drew key by key.
//
// Then the same bytes again for a field of each other kind: a picture, a
// choice field and a stepped number, each with invariants of its own (see
// fuzz_picture, fuzz_choices and fuzz_stepped).
#include <fieldentry/field_input.h>
#include <fieldentry/memory_console.h>
#include <fieldentry/text.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "fuzz_support.h"

namespace {

using fieldentry::KeyPress;

using fuzz::Reader;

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

// Editing keys and number characters come often; any key at all now and
// then; a paste (of `pasted`) seldom.
KeyPress next_key(Reader& in, std::string& pasted) {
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
    default: {
      const int code = in.next() % 141;
      if (code != 140) return extended(code);
      pasted = in.take(static_cast<std::size_t>(in.next() % 32));
      return paste_event;
    }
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

// A paste never ends the field, never beeps more than once, and leaves a
// text the field may hold.
void paste_into_classic(fieldentry::MemoryConsole& console, fieldentry::FieldEditor& editor,
                        const Setup& s, std::string_view raw, std::size_t piece_bytes) {
  console.paste(raw, piece_bytes);
  int beeps = 0;
  while (const std::optional<KeyPress> key = console.poll_key()) {
    editor.handle_key(*key);
    beeps += editor.beep_pending() ? 1 : 0;
    editor.sound_pending_beep();
    FUZZ_CHECK(!editor.done());
    check_field(console, editor, s);
  }
  FUZZ_CHECK(beeps <= 1);
}

}  // namespace

void fuzz_classic(const std::uint8_t* data, std::size_t size) {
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
    return;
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
    std::string pasted;
    const KeyPress key = next_key(in, pasted);
    if (key == fieldentry::paste_event) {
      paste_into_classic(console, editor, s, pasted, 1 + static_cast<std::size_t>(in.next() % 8));
      continue;
    }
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
}

// ---- the options call ----

namespace {

using fieldentry::FieldOptions;

// The options call's fields here are all of the Text kind.
const fieldentry::Text& text_kind(const FieldOptions& o) {
  return std::get<fieldentry::Text>(o.kind);
}

// What the options call is given, and what follows from it.
struct OptionsSetup {
  FieldOptions options;
  bool utf8;
  int limit;  // characters, or unlimited_length
  bool scrolls;
  bool markers;
};

// Records what is written, to see that a mask keeps the text out of it.
class RecordingConsole : public fieldentry::MemoryConsole {
 public:
  void write_text(std::string_view text) override {
    fieldentry::MemoryConsole::write_text(text);
    written += text;
  }
  std::string written;
};

// The placeholder and the check's message use only characters a masked
// field may write anyway, so that anything else written is a leak.
const std::string placeholder = "~~<";
const std::string check_message = "!";

std::vector<std::string> characters_of(std::string_view text, bool utf8) {
  std::vector<std::string> characters;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t size = utf8 ? fieldentry::grapheme_size(text, at) : 1;
    characters.emplace_back(text.substr(at, size));
    at += size;
  }
  return characters;
}

int cells_of(std::string_view character, bool utf8) {
  return utf8 ? fieldentry::grapheme_width(character) : 1;
}

bool holds_only_showable(std::string_view text, bool utf8) {
  if (utf8) return fieldentry::is_valid_utf8(text) && fieldentry::is_showable_text(text);
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 32 && byte <= 126;
  });
}

OptionsSetup read_options(Reader& in) {
  OptionsSetup s{};
  FieldOptions& o = s.options;
  fieldentry::Text text;
  o.width = 1 + in.next() % 24;
  o.column = 1 + in.next() % (fieldentry::default_columns - o.width + 1);
  o.row = 1 + in.next() % fieldentry::default_rows;
  const int flags = in.next();
  o.keys.report_keys = (flags & 1) != 0;
  o.keys.report_home_end = (flags & 2) != 0;
  s.utf8 = (flags & 4) == 0;
  switch ((flags >> 3) & 3) {
    case 1:
      text.mask = "*";
      break;
    case 2:
      text.mask = "";
      break;
    case 3:
      text.mask = s.utf8 ? "\xE2\x80\xA2" : "#";
      break;
    default:
      break;
  }
  if ((flags & 0x20) != 0) o.look.placeholder = placeholder;
  if ((flags & 0x40) != 0) {
    o.rules.filter = [](char32_t c, std::string_view, int) { return c != 'q'; };
  }
  if ((flags & 0x80) != 0) {
    o.rules.check = [](std::string_view checked) -> std::optional<std::string> {
      if (checked.find('!') == std::string_view::npos) return std::nullopt;
      return check_message;
    };
    o.message.row = 1 + (o.row % fieldentry::default_rows);
    o.message.column = o.column;
    // A numeric field's own refusal says the same, so that what a masked
    // field writes stays within the characters it may write.
    o.rules.rule_message = check_message;
  }
  const int length = in.next() % 46;
  text.max_length = length == 0 ? 0 : length == 1 ? fieldentry::unlimited_length : length - 1;
  text.numeric = numeric_mode(in.next());
  o.kind = std::move(text);
  o.text = in.take(static_cast<std::size_t>(in.next() % 24));
  return s;
}

// The limit and the scrolling that follow from valid options.
void complete_setup(OptionsSetup& s) {
  const FieldOptions& o = s.options;
  const fieldentry::Text& text = text_kind(o);
  const std::vector<std::string> characters = characters_of(o.text, s.utf8);
  const int count = static_cast<int>(characters.size());
  s.limit = text.max_length == 0 ? std::max(o.width, count) : text.max_length;
  int shown = 0;
  for (const std::string& c : characters) shown += cells_of(c, s.utf8);
  if (text.mask) shown = text.mask->empty() ? 0 : count;
  s.scrolls = s.limit == fieldentry::unlimited_length || s.limit > o.width || shown > o.width;
  s.markers = s.scrolls && o.width >= 4;
}

// Whether valid options could not take this initial text.
bool initial_text_is_refused(const OptionsSetup& s) {
  const FieldOptions& o = s.options;
  const fieldentry::Text& text = text_kind(o);
  if (!holds_only_showable(o.text, s.utf8)) return true;
  const std::vector<std::string> characters = characters_of(o.text, s.utf8);
  if (text.max_length > 0 && static_cast<int>(characters.size()) > text.max_length) return true;
  if (text.mask || !s.scrolls) return false;
  const int widest = s.markers ? o.width - 2 : o.width;
  return std::any_of(characters.begin(), characters.end(),
                     [&](const std::string& c) { return cells_of(c, s.utf8) > widest; });
}

// Code points worth typing: letters and marks that join them, wide ones,
// flags' halves, ZWJ and emoji, and some that cannot be shown.
constexpr char32_t interesting_code_points[] = {
    'a',     ' ',     '~',    '!',   'q',   '0',    '7',    '.',     '-',     '<',
    '*',     0xE9,    0xFC,   0x301, 0x308, 0x4E2D, 0x6587, 0x1F1E9, 0x1F1EA, 0x200D,
    0x1F469, 0x1F4BB, 0xFE0F, 0x378, 0x85,  0x7F,   0x01,   0x0600,  0x1100,  0x1161,
};

// Puts the next key, paste or resize on the console's key script.
void queue_input(Reader& in, fieldentry::MemoryConsole& console) {
  using namespace fieldentry;
  const int b = in.next();
  const int high = b >> 4;
  switch (b & 0x0F) {
    case 0:
      return console.press(extended(high < 8 ? scan::left : scan::right));
    case 1:
      return console.press(extended(high < 8 ? scan::home : scan::end));
    case 2:
      return console.press(extended(high < 8 ? scan::ctrl_left : scan::ctrl_right));
    case 3:
      return console.press(extended(high < 8 ? scan::del : scan::insert));
    case 4:
      return console.press(ordinary(key::backspace));
    case 5:
    case 6:
    case 7:
      return console.press(
          ordinary(static_cast<int>(interesting_code_points[static_cast<std::size_t>(in.next()) %
                                                            std::size(interesting_code_points)])));
    case 8:
      return console.press(ordinary(32 + in.next() % 224));
    case 9: {
      const int code = (in.next() << 16 | in.next() << 8 | in.next()) % 0x110100;
      return console.press(ordinary(code));
    }
    case 10:
    case 11: {
      const std::string raw = in.take(static_cast<std::size_t>(in.next() % 40));
      return console.paste(raw, 1 + static_cast<std::size_t>(in.next() % 9));
    }
    case 12:
      // Off the screen and back again.
      return console.resize(high < 8 ? 25 : 1 + high % 4, high % 2 == 0 ? 80 : 20 + high);
    case 13: {
      constexpr int endings[] = {key::enter, key::tab, key::escape};
      if (high < 12) return console.press(ordinary(endings[high % 3]));
      return console.press(extended(high % 2 == 0 ? scan::f1 : scan::page_down));
    }
    case 14: {
      // The editing keys: the line editor's, undo and redo.
      constexpr int editing[] = {key::ctrl_a, key::ctrl_b, key::ctrl_d,          key::ctrl_e,
                                 key::ctrl_f, key::ctrl_k, key::ctrl_t,          key::ctrl_u,
                                 key::ctrl_w, key::ctrl_y, key::ctrl_underscore, key::ctrl_caret};
      if (high < 12) return console.press(ordinary(editing[high]));
      constexpr int alt[] = {scan::alt_b, scan::alt_d, scan::alt_f, scan::alt_b};
      return console.press(extended(alt[high - 12]));
    }
    default:
      return console.press(extended(in.next() % 141));
  }
}

// The cells a field shows its text in from character `first` on, as the
// field must lay them out: a '<' first when text is hidden before, a '>'
// last when what follows does not fit, the characters that fit whole in
// between. Returns the cell of the cursor, or -1 when it is not shown.
int reference_cells(const OptionsSetup& s, const std::vector<std::string>& characters,
                    std::size_t first, std::size_t cursor, std::vector<std::string>& cells) {
  const FieldOptions& o = s.options;
  const std::optional<std::string>& mask = text_kind(o).mask;
  const bool masked = mask.has_value();
  const auto shown = [&](std::size_t i) { return masked ? 1 : cells_of(characters[i], s.utf8); };
  cells.assign(static_cast<std::size_t>(o.width), " ");
  const bool left = s.markers && first > 0;
  int x = left ? 1 : 0;
  int rest = 0;
  for (std::size_t i = first; i < characters.size(); ++i) rest += shown(i);
  const bool right = s.markers && x + rest > o.width;
  const int limit = right ? o.width - 1 : o.width;
  if (left) cells.front() = "<";
  if (right) cells.back() = ">";
  int cursor_cell = -1;
  std::size_t i = first;
  for (; i < characters.size(); ++i) {
    const int w = shown(i);
    if (x + w > limit) break;
    if (i == cursor) cursor_cell = x;
    cells[static_cast<std::size_t>(x)] = masked ? *mask : characters[i];
    for (int k = 1; k < w; ++k) cells[static_cast<std::size_t>(x + k)].clear();
    x += w;
  }
  if (cursor == characters.size() && i == characters.size()) cursor_cell = x;
  return cursor_cell;
}

std::vector<std::string> field_cells(const fieldentry::MemoryConsole& console,
                                     const FieldOptions& o) {
  std::vector<std::string> cells;
  for (int c = o.column; c < o.column + o.width; ++c) {
    cells.push_back(console.screen().cell(o.row, c).text);
  }
  return cells;
}

// The field's cells show its text from some character on, with the cursor
// on its character; the placeholder (or nothing) when the text is empty.
void check_layout(const fieldentry::MemoryConsole& console, const OptionsSetup& s,
                  const fieldentry::FieldEditor& editor) {
  const FieldOptions& o = s.options;
  const std::optional<std::string>& mask = text_kind(o).mask;
  const std::vector<std::string> shown = field_cells(console, o);
  const std::vector<std::string> characters = characters_of(editor.work_text(), s.utf8);
  const int cursor_cell = console.cursor_column() - o.column;
  if (mask && mask->empty()) {
    FUZZ_CHECK(cursor_cell == 0);
    if (!characters.empty()) {
      FUZZ_CHECK(std::all_of(shown.begin(), shown.end(), [](auto& c) { return c == " "; }));
    }
    return;
  }
  if (characters.empty()) {
    FUZZ_CHECK(cursor_cell == 0);
    return;
  }
  if (characters.size() > 300) return;  // a long text costs too much here
  const auto cursor = static_cast<std::size_t>(editor.index() - 1);
  std::vector<std::string> expected;
  for (std::size_t first = 0; first <= cursor; ++first) {
    if (reference_cells(s, characters, first, cursor, expected) == cursor_cell &&
        expected == shown) {
      return;
    }
    if (!s.scrolls) break;
  }
  fuzz::fail("the field's cells are no part of its text around the cursor", __FILE__, __LINE__);
}

void check_options_field(RecordingConsole& console, const OptionsSetup& s,
                         const fieldentry::FieldEditor& editor) {
  const FieldOptions& o = s.options;
  const std::optional<std::string>& mask = text_kind(o).mask;
  const std::string& text = editor.work_text();
  FUZZ_CHECK(holds_only_showable(text, s.utf8));
  const int count = static_cast<int>(characters_of(text, s.utf8).size());
  if (s.limit != fieldentry::unlimited_length) FUZZ_CHECK(count <= s.limit);
  FUZZ_CHECK(editor.index() >= 1 && editor.index() <= count + 1);
  if (mask) {
    const std::string allowed = *mask + " <>" + placeholder + check_message;
    for (const std::string& c : characters_of(console.written, s.utf8)) {
      FUZZ_CHECK(allowed.find(c) != std::string::npos);
    }
  }
  console.written.clear();
  if (console.rows() < o.row || console.columns() < o.column + o.width - 1) return;
  const int cursor = console.cursor_column();
  FUZZ_CHECK(console.cursor_row() == o.row);
  FUZZ_CHECK(cursor >= o.column && cursor <= o.column + o.width - (s.scrolls ? 1 : 0));
  if (cursor <= console.columns()) FUZZ_CHECK(!console.screen().is_continuation(o.row, cursor));
  check_layout(console, s, editor);
}

void fuzz_options(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  OptionsSetup s = read_options(in);
  complete_setup(s);
  RecordingConsole console;
  console.set_text_is_utf8(s.utf8);
  console.set_colors(fieldentry::color::white, fieldentry::color::blue);
  std::optional<fieldentry::FieldEditor> editor;
  try {
    editor.emplace(console, s.options);
  } catch (const fieldentry::FieldTextInvalid&) {
    FUZZ_CHECK(initial_text_is_refused(s));
    FUZZ_CHECK(console.written.empty());
    return;
  }
  FUZZ_CHECK(!initial_text_is_refused(s));
  FUZZ_CHECK(editor->work_text() == s.options.text);
  check_options_field(console, s, *editor);

  while (!in.at_end() && !editor->done()) {
    queue_input(in, console);
    int paste_beeps = 0;
    while (!editor->done()) {
      const std::optional<KeyPress> key = console.poll_key();
      if (!key) break;
      const std::string text_before = editor->work_text();
      const int index_before = editor->index();
      editor->handle_key(*key);
      const bool refused = editor->beep_pending();
      editor->sound_pending_beep();
      if (*key == fieldentry::paste_event) {
        paste_beeps += refused ? 1 : 0;
        FUZZ_CHECK(paste_beeps <= 1);
        FUZZ_CHECK(!editor->done());
      } else if (refused && *key != fieldentry::ordinary(fieldentry::key::ctrl_y)) {
        // A yank goes in as a paste does: what fits, with one beep for the rest.
        FUZZ_CHECK(editor->work_text() == text_before && editor->index() == index_before);
        FUZZ_CHECK(!editor->done());
      }
      if (editor->done()) {
        const int code = editor->key_code();
        FUZZ_CHECK(code == key->code);
        if (s.options.rules.check && code == fieldentry::key::enter) {
          FUZZ_CHECK(editor->work_text().find('!') == std::string::npos);
        }
        break;
      }
      check_options_field(console, s, *editor);
    }
    // Drawn whole, the field shows what it drew key by key.
    const FieldOptions& o = s.options;
    if (editor->done() || console.rows() < o.row || console.columns() < o.column + o.width - 1) {
      continue;
    }
    const std::vector<std::string> cells = field_cells(console, o);
    const int cursor = console.cursor_column();
    console.resize(console.rows(), console.columns());
    editor->handle_key(*console.poll_key());
    FUZZ_CHECK(field_cells(console, o) == cells);
    FUZZ_CHECK(console.cursor_column() == cursor);
    check_options_field(console, s, *editor);
  }
  if (editor->done()) {
    editor->finish();
    FUZZ_CHECK(!console.cursor().visible);
    FUZZ_CHECK(console.foreground() == fieldentry::color::white &&
               console.background() == fieldentry::color::blue);
  }
}

// A picture as its text shows it once a position is filled, none filled:
// its literals, a space for each position (a '\' makes the character after
// it a literal).
std::string unfilled(std::string_view picture) {
  std::string shown;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const char c = picture[i];
    if (c == '\\' && i + 1 < picture.size()) {
      shown += picture[++i];
    } else {
      shown += std::string_view("9ANX!").find(c) == std::string_view::npos ? c : ' ';
    }
  }
  return shown;
}

// A field with a picture: whatever comes, the literals stand where the
// picture has them (the text is empty while no position is filled), each
// position holds a space or a character of its kind, the cursor never
// stands on a literal, and a refused key changes nothing.
void fuzz_picture(const std::uint8_t* data, std::size_t size) {
  static const char* const pictures[] = {"9999-99-99", "(999) 999-9999", "!!-NN", "X.A\\9"};
  Reader in(data, size);
  const std::string_view picture = pictures[in.next() % 4];
  fieldentry::MemoryConsole console;
  console.set_text_is_utf8((in.next() & 1) == 0);
  const FieldOptions options{
      .row = 2, .column = 3, .width = 16, .kind = fieldentry::Picture{std::string(picture)}};
  fieldentry::FieldEditor editor(console, options);
  FUZZ_CHECK(editor.work_text().empty());
  const std::vector<std::string> literals = characters_of(unfilled(picture), true);
  while (!in.at_end() && !editor.done()) {
    queue_input(in, console);
    while (!editor.done()) {
      const std::optional<KeyPress> key = console.poll_key();
      if (!key) break;
      const std::string before = editor.work_text();
      const int cursor_before = console.cursor_column();
      editor.handle_key(*key);
      const bool refused = editor.beep_pending();
      editor.sound_pending_beep();
      // A yank goes in as a paste does: what fits, with one beep for the rest.
      const bool pasted =
          *key == fieldentry::paste_event || *key == fieldentry::ordinary(fieldentry::key::ctrl_y);
      if (refused && !pasted) {
        FUZZ_CHECK(editor.work_text() == before && console.cursor_column() == cursor_before);
      }
      const std::vector<std::string> now = characters_of(editor.work_text(), true);
      FUZZ_CHECK(now.empty() || now.size() == literals.size());
      // While the field is on the screen, the screen shows its literals.
      const bool shown =
          console.rows() >= options.row && console.columns() >= options.column + options.width - 1;
      for (std::size_t i = 0; i < literals.size(); ++i) {
        if (literals[i] == " ") continue;
        const int cell = options.column + static_cast<int>(i);
        if (!now.empty()) FUZZ_CHECK(now[i] == literals[i]);
        if (!shown) continue;
        FUZZ_CHECK(console.screen().cell(options.row, cell).text == literals[i]);
        if (!editor.done()) FUZZ_CHECK(console.cursor_column() != cell);
      }
    }
  }
}

// A choice field: whatever comes, its text is one of the choices or empty,
// and a list opened over text below it leaves that text as it was.
void fuzz_choices(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> choices = {"small", "Medium",
                                                   "m\xC3\xA9"
                                                   "dium",
                                                   "large", "\xE4\xB8\xAD\xE6\x96\x87"};
  Reader in(data, size);
  fieldentry::MemoryConsole console;
  console.set_text_is_utf8((in.next() & 1) == 0);
  console.move_cursor(3, 1);
  console.write_text("below the field");
  const std::string below = console.screen().row_text(3);
  const FieldOptions options{
      .row = 2, .column = 3, .width = 8, .kind = fieldentry::Choices{choices}};
  std::optional<fieldentry::FieldEditor> editor;
  try {
    editor.emplace(console, options);
  } catch (const fieldentry::FieldOptionsInvalid&) {
    FUZZ_CHECK(!console.text_is_utf8());  // the wide choices cannot show there
    return;
  }
  // A screen too small for the whole list cuts it off; the cells it had
  // drawn past the edge cannot be drawn back (the console keeps them for
  // when the screen grows again).
  bool list_cut_off = false;
  while (!in.at_end() && !editor->done()) {
    queue_input(in, console);
    while (!editor->done()) {
      const std::optional<KeyPress> key = console.poll_key();
      if (!key) break;
      editor->handle_key(*key);
      editor->sound_pending_beep();
      list_cut_off = list_cut_off || console.rows() < 2 + static_cast<int>(choices.size()) ||
                     console.columns() < options.column + options.width - 1;
      const std::string& text = editor->work_text();
      FUZZ_CHECK(text.empty() || std::find(choices.begin(), choices.end(), text) != choices.end());
    }
  }
  // Closed by Esc, whatever the list covered is back.
  editor->handle_key(fieldentry::ordinary(fieldentry::key::escape));
  if (!list_cut_off && console.rows() >= 3 && console.columns() == 80) {
    FUZZ_CHECK(console.screen().row_text(3) == below);
  }
}

// A whole number with Up and Down counting its steps within its bounds,
// from the shape and bounds bytes (see fuzz_stepped).
fieldentry::SteppedNumber stepped_number(int shape, int bounds) {
  constexpr long long steps[] = {1, 7, 250, std::numeric_limits<long long>::max()};
  constexpr long long lowest[] = {0, -5, 0, std::numeric_limits<long long>::min()};
  constexpr long long highest[] = {0, 50, 9999, std::numeric_limits<long long>::max()};
  fieldentry::SteppedNumber stepped{.step = steps[(shape >> 5) & 3]};
  // The first of each is open.
  if ((bounds & 3) != 0) stepped.lowest = lowest[bounds & 3];
  if (((bounds >> 2) & 3) != 0) stepped.highest = highest[(bounds >> 2) & 3];
  return stepped;
}

// The text a step up or down must make: from 0 (or the bound nearest it)
// in an empty field, nothing where the text is not a whole number.
std::optional<std::string> stepped_text(const fieldentry::SteppedNumber& stepped,
                                        const std::string& text, bool up) {
  const long long least = stepped.lowest.value_or(std::numeric_limits<long long>::min());
  const long long most = stepped.highest.value_or(std::numeric_limits<long long>::max());
  if (text.empty()) return std::to_string(std::clamp(0LL, least, most));
  long long number = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  if (error != std::errc() || stop != end) return std::nullopt;
  // Past the ends of long long the step stops there.
  const long long step = stepped.step;
  long long next = 0;
  if (up) {
    next = number > std::numeric_limits<long long>::max() - step
               ? std::numeric_limits<long long>::max()
               : number + step;
  } else {
    next = number < std::numeric_limits<long long>::min() + step
               ? std::numeric_limits<long long>::min()
               : number - step;
  }
  return std::to_string(std::clamp(next, least, most));
}

// Whole numbers as far as they go: a minus sign first or not, then digits.
bool whole_number_so_far(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return std::all_of(text.begin(), text.end(), [](char c) { return digit(c); });
}

bool within_bounds(const fieldentry::SteppedNumber& stepped, const std::string& text) {
  long long number = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  if (text.empty() || error != std::errc() || stop != end) return false;
  return (!stepped.lowest || number >= *stepped.lowest) &&
         (!stepped.highest || number <= *stepped.highest);
}

// A stepped number: whatever comes, the text is a whole number as far as it
// goes, in the field's cells (or the initial text's length); Up and Down
// never end the field, reported keys or not, and make exactly the step's
// number, within the bounds, or are refused where that number is none, the
// same, too long or the field off the screen; a refused key changes
// nothing; Enter leaves with an empty text or a number within the bounds,
// and with nothing else.
//
// Bytes: the shape (width, report_keys, UTF-8, step), the bounds (lowest,
// highest, the initial text), then input: Up or Down, or what queue_input
// makes of the bytes after it.
void fuzz_stepped(const std::uint8_t* data, std::size_t size) {
  static const char* const initials[] = {"",  "0",  "7",        "-3",  "42",
                                         "-", "-0", "99999999", "100", "0012"};
  Reader in(data, size);
  const int shape = in.next();
  const int bounds = in.next();
  const fieldentry::SteppedNumber stepped = stepped_number(shape, bounds);
  const std::string initial = initials[static_cast<std::size_t>(bounds >> 4) % std::size(initials)];
  const FieldOptions options{.row = 2,
                             .column = 3,
                             .width = 1 + shape % 8,
                             .kind = stepped,
                             .text = initial,
                             .keys = {.report_keys = (shape & 0x08) != 0}};
  fieldentry::MemoryConsole console;
  console.set_text_is_utf8((shape & 0x10) == 0);
  fieldentry::FieldEditor editor(console, options);
  const int longest = std::max(options.width, static_cast<int>(initial.size()));
  FUZZ_CHECK(editor.work_text() == initial);
  const KeyPress up = fieldentry::extended(fieldentry::scan::up);
  const KeyPress down = fieldentry::extended(fieldentry::scan::down);
  while (!in.at_end() && !editor.done()) {
    const int b = in.next();
    if (b < 0x60) {
      console.press((b & 1) == 0 ? up : down);
    } else {
      queue_input(in, console);
    }
    while (!editor.done()) {
      const std::optional<KeyPress> key = console.poll_key();
      if (!key) break;
      const std::string before = editor.work_text();
      const int index_before = editor.index();
      const bool shown =
          console.rows() >= options.row && console.columns() >= options.column + options.width - 1;
      editor.handle_key(*key);
      const bool refused = editor.beep_pending();
      editor.sound_pending_beep();
      const std::string& text = editor.work_text();
      FUZZ_CHECK(whole_number_so_far(text));
      FUZZ_CHECK(static_cast<int>(text.size()) <= longest);
      // A yank goes in as a paste does: what fits, with one beep for the rest.
      const bool pasted =
          *key == fieldentry::paste_event || *key == fieldentry::ordinary(fieldentry::key::ctrl_y);
      if (refused && !pasted) {
        FUZZ_CHECK(text == before && editor.index() == index_before && !editor.done());
      }
      if (*key == up || *key == down) {
        FUZZ_CHECK(!editor.done());
        const std::optional<std::string> next = stepped_text(stepped, before, *key == up);
        if (!refused) FUZZ_CHECK(next && text == *next);
        if (next && *next != before && static_cast<int>(next->size()) <= longest && shown) {
          FUZZ_CHECK(!refused);
        }
      }
      if (*key == fieldentry::ordinary(fieldentry::key::enter)) {
        FUZZ_CHECK(editor.done() == (before.empty() || within_bounds(stepped, before)));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_classic(data, size);
  fuzz_options(data, size);
  fuzz_picture(data, size);
  fuzz_choices(data, size);
  fuzz_stepped(data, size);
  return 0;
}
