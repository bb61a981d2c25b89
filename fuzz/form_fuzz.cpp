// Fuzz target: keys, pastes, clicks and resizes through fieldentry::Form on the
// in-memory console.
//
// The first bytes shape the form: four fields, each read-only or not,
// numeric or not (a whole number counted with Up and Down at times), masked
// or not, checked or not, skipped while the first field is empty or not; a
// reaction that sets the last field to the length of the others, wider than
// it at times; submit keys; the field it starts in; the screen's size. The
// rest are keys (see next_key). After each key, the invariants of any form:
// the user is in a field that can be entered, or in none; the cursor stands
// in that field; each field shows its value; one beep at most; a submitted
// form's values pass its checks and its counted numbers' bounds, a
// cancelled form's are the initial ones.
#include <fieldentry/form.h>
#include <fieldentry/memory_console.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

constexpr int field_count = 4;
constexpr int field_column = 12;

std::optional<std::string> not_ending_in_x(std::string_view text) {
  if (!text.empty() && text.back() == 'x') return "no x at the end";
  return std::nullopt;
}

// A whole number counted in steps of 1 to 4: open, within -5..50, from 0
// up, or 7 alone.
fieldentry::SteppedNumber stepped_kind(int b) {
  fieldentry::SteppedNumber stepped{.step = 1 + ((b >> 3) & 3)};
  switch ((b >> 5) & 3) {
    case 1:
      stepped.lowest = -5;
      stepped.highest = 50;
      break;
    case 2:
      stepped.lowest = 0;
      break;
    case 3:
      stepped.lowest = 7;
      stepped.highest = 7;
      break;
    default:
      break;
  }
  return stepped;
}

// What a counted number may be left with: nothing, or a whole number
// within its bounds.
bool within_bounds(const fieldentry::SteppedNumber& stepped, std::string_view value) {
  if (value.empty()) return true;
  long long number = 0;
  const char* const end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, number);
  if (error != std::errc() || stop != end) return false;
  return (!stepped.lowest || number >= *stepped.lowest) &&
         (!stepped.highest || number <= *stepped.highest);
}

std::optional<fieldentry::FormRefusal> not_all_empty(const fieldentry::Form& form) {
  for (const std::string& value : form.values()) {
    if (!value.empty()) return std::nullopt;
  }
  return fieldentry::FormRefusal{"f2", "say something"};
}

fieldentry::FormOptions read_form(Reader& in) {
  using namespace fieldentry;
  FormOptions options;
  for (int i = 0; i < field_count; ++i) {
    const int b = in.next();
    FormField f;
    f.name = "f" + std::to_string(i);
    f.label = f.name;
    f.field.row = 2 + i;
    f.field.column = field_column;
    f.field.width = 1 + (b & 7);
    Text text;
    text.max_length = (b & 0x80) != 0 ? f.field.width + 4 : 0;
    f.read_only = (b & 0x08) != 0;
    if ((b & 0x10) != 0) {
      text.numeric = (b & 0x40) != 0 ? whole_number : 2;
      f.field.rules.filter = numeric_filter(text.numeric);
    }
    if ((b & 0x20) != 0) f.field.rules.check = not_ending_in_x;
    if ((b & 0x40) != 0 && (b & 0x10) == 0) text.mask = "*";
    if (i > 0 && (b & 0x80) != 0 && (b & 0x08) == 0) {
      f.skip_when = [](const Form& form) { return form.value(0).empty(); };
    }
    const int second = in.next();
    const int initial = second % 4;
    f.field.text = std::string(static_cast<std::size_t>(initial), text.numeric ? '1' : 'a');
    if (static_cast<int>(f.field.text.size()) > f.field.width) f.field.text.clear();
    if (text.numeric == whole_number && (second & 4) != 0) {
      // A whole number counted with Up and Down instead, held in its cells
      // (max_length is the Text kind's).
      f.field.kind = stepped_kind(second);
    } else {
      f.field.kind = std::move(text);
    }
    options.fields.push_back(f);
  }
  const int b = in.next();
  if ((b & 1) != 0) options.submit_keys = {scan::f10, key::tab};
  if ((b & 2) != 0) options.check = not_all_empty;
  if ((b & 4) != 0) {
    FormField& last = options.fields[field_count - 1];
    last.read_only = true;
    last.field.width = 4;
    if (Text* text = std::get_if<Text>(&last.field.kind)) text->max_length = 0;
    options.on_change = [](Form& form, int field) {
      if (field == field_count - 1) return;
      std::size_t total = 0;
      for (int i = 0; i + 1 < field_count; ++i) total += form.value(i).size();
      // Up to five cells in four: a read-only field shows any value.
      form.set_value(field_count - 1, std::to_string(total * 1001));
    };
  }
  options.message_row = (b & 8) != 0 ? 8 : 0;
  if ((b & 0x10) != 0) {
    // Starting in the last field that is not read-only.
    for (int i = field_count - 1; i >= 0; --i) {
      if (options.fields[static_cast<std::size_t>(i)].read_only) continue;
      options.start_field = options.fields[static_cast<std::size_t>(i)].name;
      break;
    }
  }
  return options;
}

KeyPress next_key(Reader& in, fieldentry::MemoryConsole& console) {
  using namespace fieldentry;
  const int b = in.next();
  const int high = b >> 4;
  switch (b & 0x0F) {
    case 0:
      return ordinary(key::tab);
    case 1:
      return extended(high < 8 ? scan::shift_tab : scan::up);
    case 2:
      return extended(high < 8 ? scan::down : scan::page_down);
    case 3:
      return extended(high < 8 ? scan::page_up : scan::f10);
    case 4:
      return ordinary(high < 12 ? key::enter : key::escape);
    case 5:
      return extended(high < 8 ? scan::left : scan::right);
    case 6:
      return extended(high < 8 ? scan::insert : scan::del);
    case 7:
      return ordinary(key::backspace);
    case 8:
    case 9:
      return ordinary('0' + high % 10);
    case 10:
      if (high >= 12) {
        console.click(1 + in.next() % 12, 1 + in.next() % 40);
        return *console.poll_key();
      }
      return ordinary(high < 8 ? 'x' : '.');
    case 11:
      return ordinary(32 + in.next() % 95);
    case 12:
      return extended(in.next() % 141);
    case 13: {
      console.paste(std::string(static_cast<std::size_t>(high), high < 8 ? '7' : 'x'));
      return *console.poll_key();
    }
    case 14: {
      console.resize(1 + in.next() % 12, 1 + in.next() % 40);
      return *console.poll_key();
    }
    default:
      return ordinary(1 + in.next() % 127);
  }
}

bool fits(const fieldentry::Console& console, const fieldentry::FieldOptions& f) {
  return f.row <= console.rows() && f.column + f.width - 1 <= console.columns();
}

// A field that neither scrolls nor masks nor shows a placeholder has its
// value in its first cells and blanks after it.
void check_shows_values(const fieldentry::MemoryConsole& console, const fieldentry::Form& form) {
  for (int i = 0; i < form.size(); ++i) {
    const fieldentry::FieldOptions& f = form.field(i).field;
    const fieldentry::Text* text = std::get_if<fieldentry::Text>(&f.kind);
    const std::string& value = form.value(i);
    if (!fits(console, f) || (text && text->mask) || value.empty()) continue;
    if (static_cast<int>(value.size()) > f.width || (text && text->max_length > f.width)) continue;
    std::string shown = value;
    shown.resize(static_cast<std::size_t>(f.width), ' ');
    FUZZ_CHECK(console.screen().row_text(f.row).substr(field_column - 1, shown.size()) == shown);
  }
}

void check_invariants(const fieldentry::MemoryConsole& console, const fieldentry::Form& form) {
  const int current = form.current();
  FUZZ_CHECK(current >= -1 && current < form.size());
  if (current < 0 || form.done()) return;
  const fieldentry::FormField& field = form.field(current);
  FUZZ_CHECK(!field.read_only);
  if (!fits(console, field.field)) return;
  FUZZ_CHECK(console.cursor().row == field.field.row);
  FUZZ_CHECK(console.cursor().column >= field_column);
  FUZZ_CHECK(console.cursor().column <= field_column + field.field.width);
  FUZZ_CHECK(console.cursor().visible);
  check_shows_values(console, form);
}

void check_ending(const fieldentry::Form& form, const fieldentry::FormOptions& options) {
  if (!form.submitted()) {
    for (int i = 0; i < form.size(); ++i) {
      FUZZ_CHECK(form.value(i) == options.fields[static_cast<std::size_t>(i)].field.text ||
                 (options.on_change && i == form.size() - 1));
    }
    return;
  }
  if (options.check) FUZZ_CHECK(!options.check(form));
  for (int i = 0; i < form.size(); ++i) {
    const fieldentry::FormField& f = form.field(i);
    const bool skipped = f.read_only || (f.skip_when && f.skip_when(form));
    if (skipped) continue;
    if (f.field.rules.check) FUZZ_CHECK(!f.field.rules.check(form.value(i)));
    if (const auto* stepped = std::get_if<fieldentry::SteppedNumber>(&f.field.kind)) {
      FUZZ_CHECK(within_bounds(*stepped, form.value(i)));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  const fieldentry::FormOptions options = read_form(in);
  fieldentry::MemoryConsole console(10, 40);
  fieldentry::Form form(console, options);
  check_invariants(console, form);
  for (int keys = 0; keys < 2000 && !in.at_end() && !form.done(); ++keys) {
    const int beeps = console.beeps();
    form.handle_key(next_key(in, console));
    form.sound_pending_beep();
    FUZZ_CHECK(console.beeps() - beeps <= 1);
    check_invariants(console, form);
  }
  if (form.done()) check_ending(form, options);
  form.finish();
  FUZZ_CHECK(!console.cursor().visible);
  return 0;
}
