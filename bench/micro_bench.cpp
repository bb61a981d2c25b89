// Micro-benchmarks of the pieces under examp, with no terminal in the way:
// keys through the field routine on the in-memory console, terminal bytes
// through the key decoder, the number layout of the reports, and Decimal's
// arithmetic on money.
#include <benchmark/benchmark.h>
#include <fieldentry/console.h>
#include <fieldentry/field_input.h>
#include <fieldentry/field_patterns.h>
#include <fieldentry/memory_console.h>
#include <fieldentry/numbers.h>
#include <fieldentry/text.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "terminal/unix/key_decoder.h"
#include "terminal/unix/terminfo.h"

namespace {

using fieldentry::KeyPress;

constexpr int field_row = 2;
constexpr int field_column = 5;
constexpr int field_width = 10;

void add_text(std::vector<KeyPress>& keys, std::string_view text) {
  for (unsigned char c : text) keys.push_back(fieldentry::ordinary(c));
}

void add_key(std::vector<KeyPress>& keys, KeyPress key, int times = 1) {
  for (int i = 0; i < times; ++i) keys.push_back(key);
}

// The edits pty_bench types, without the final Enter: the field ends empty,
// in overwrite mode, and nothing is refused.
std::vector<KeyPress> edit_keys() {
  const KeyPress left = fieldentry::extended(fieldentry::scan::left);
  const KeyPress right = fieldentry::extended(fieldentry::scan::right);
  const KeyPress insert = fieldentry::extended(fieldentry::scan::insert);
  const KeyPress del = fieldentry::extended(fieldentry::scan::del);
  const KeyPress backspace = fieldentry::ordinary(fieldentry::key::backspace);
  std::vector<KeyPress> keys;
  add_text(keys, "123456789");
  add_key(keys, left, 9);
  add_text(keys, "abcdefghi");
  add_key(keys, left, 9);
  add_key(keys, right, 9);
  add_key(keys, left, 9);
  add_key(keys, insert);
  for (int i = 0; i < 10; ++i) {
    add_text(keys, "x");
    add_key(keys, left);
    add_key(keys, del);
  }
  for (int i = 0; i < 10; ++i) {
    add_key(keys, right);
    add_key(keys, backspace);
    add_text(keys, "a");
    add_key(keys, left);
  }
  add_key(keys, insert);
  add_key(keys, right, 9);
  add_key(keys, backspace, 9);
  return keys;
}

// FieldEditor driven directly: the editing and drawing cost alone.
void BM_FieldEditorKeys(benchmark::State& state) {
  const std::vector<KeyPress> keys = edit_keys();
  fieldentry::MemoryConsole screen;
  for (auto _ : state) {
    fieldentry::FieldEditor editor(screen, field_row, field_column, field_width, 0, false, "");
    for (const KeyPress& key : keys) {
      editor.handle_key(key);
      editor.sound_pending_beep();
    }
    editor.finish();
    benchmark::DoNotOptimize(editor.work_text().data());
  }
  if (screen.beeps() != 0) state.SkipWithError("the edit script was refused somewhere");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
  state.SetLabel("keys");
}
BENCHMARK(BM_FieldEditorKeys);

// A struct-call field opened, given the keys and finished, once an iteration.
void run_struct_field(benchmark::State& state, fieldentry::MemoryConsole& screen,
                      const fieldentry::FieldOptions& options, const std::vector<KeyPress>& keys) {
  for (auto _ : state) {
    fieldentry::FieldEditor editor(screen, options);
    for (const KeyPress& key : keys) {
      editor.handle_key(key);
      editor.sound_pending_beep();
    }
    editor.finish();
    benchmark::DoNotOptimize(editor.work_text().data());
  }
}

// The same script on the struct call's field, with its editing keys (every
// change recorded as an undo step) on and off: the recording's cost a key.
void time_struct_field_keys(benchmark::State& state, bool editing_keys) {
  const std::vector<KeyPress> keys = edit_keys();
  fieldentry::MemoryConsole screen;
  const fieldentry::FieldOptions options{.row = field_row,
                                         .column = field_column,
                                         .width = field_width,
                                         .keys = {.editing_keys = editing_keys}};
  run_struct_field(state, screen, options, keys);
  if (screen.beeps() != 0) state.SkipWithError("the edit script was refused somewhere");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
  state.SetLabel("keys");
}

void BM_FieldEditorKeysUndoRecorded(benchmark::State& state) {
  time_struct_field_keys(state, true);
}
BENCHMARK(BM_FieldEditorKeysUndoRecorded);

void BM_FieldEditorKeysEditingKeysOff(benchmark::State& state) {
  time_struct_field_keys(state, false);
}
BENCHMARK(BM_FieldEditorKeysEditingKeysOff);

// Typing alone, a sentence of words into a field that scrolls, where the
// runs of typing join into a step a word: recording on and off.
void time_typing(benchmark::State& state, bool editing_keys) {
  std::vector<KeyPress> keys;
  for (int i = 0; i < 8; ++i) add_text(keys, "the quick brown fox jumps ");
  fieldentry::MemoryConsole screen;
  const fieldentry::FieldOptions options{
      .row = field_row,
      .column = field_column,
      .width = 40,
      .kind = fieldentry::Text{.max_length = fieldentry::unlimited_length},
      .keys = {.editing_keys = editing_keys}};
  run_struct_field(state, screen, options, keys);
  if (screen.beeps() != 0) state.SkipWithError("the typing was refused somewhere");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
  state.SetLabel("keys");
}

void BM_FieldTypingUndoRecorded(benchmark::State& state) { time_typing(state, true); }
BENCHMARK(BM_FieldTypingUndoRecorded);

void BM_FieldTypingEditingKeysOff(benchmark::State& state) { time_typing(state, false); }
BENCHMARK(BM_FieldTypingEditingKeysOff);

// field_input as a caller uses it: `keys`, ending in Enter, on a field with
// `numeric` decimals, which must come out as `expected`. Queuing the keys on
// the console is inside the timing; it is a deque push per key.
void time_field_input(benchmark::State& state, const std::vector<KeyPress>& keys, int row,
                      std::int16_t numeric, const std::string& expected) {
  fieldentry::MemoryConsole screen;
  std::string text;
  for (auto _ : state) {
    for (const KeyPress& key : keys) screen.press(key);
    std::int16_t key_code = 0;
    text.clear();
    fieldentry::field_input(screen, static_cast<std::int16_t>(row), field_column, field_width,
                            numeric, key_code, text);
    benchmark::DoNotOptimize(text.data());
  }
  if (screen.beeps() != 0 || text != expected) state.SkipWithError("the edit script went wrong");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
  state.SetLabel("keys");
}

// The same edits as above, then Enter.
void BM_FieldInputKeys(benchmark::State& state) {
  std::vector<KeyPress> keys = edit_keys();
  keys.push_back(fieldentry::ordinary(fieldentry::key::enter));
  time_field_input(state, keys, field_row, 0, "");
}
BENCHMARK(BM_FieldInputKeys);

// A decimal field (two decimals): every typed key goes through the numeric rules.
void BM_FieldInputDecimalKeys(benchmark::State& state) {
  const KeyPress backspace = fieldentry::ordinary(fieldentry::key::backspace);
  std::vector<KeyPress> keys;
  for (int i = 0; i < 10; ++i) {
    add_text(keys, "-1234.56");
    add_key(keys, backspace, 8);
  }
  add_text(keys, "1234567.89");
  keys.push_back(fieldentry::ordinary(fieldentry::key::enter));
  time_field_input(state, keys, 10, 2, "1234567.89");
}
BENCHMARK(BM_FieldInputDecimalKeys);

// A mebibyte pasted into a 60-wide field of at most 10,000 characters, in
// the console's pieces of 64 KiB: the first 10,000 characters go in, the
// rest is refused. Making the paste's pieces is outside the timing.
void BM_FieldPasteMebibyte(benchmark::State& state) {
  std::string raw;
  while (raw.size() < (1 << 20)) raw += "Gr\xC3\xBC\xC3\x9F Gott, \xE4\xB8\xAD\xE6\x96\x87\n";
  std::string text;
  for (auto _ : state) {
    state.PauseTiming();
    fieldentry::MemoryConsole screen;
    screen.paste(raw);
    screen.press(fieldentry::ordinary(fieldentry::key::enter));
    state.ResumeTiming();
    text = fieldentry::field_input(screen, {.row = field_row,
                                            .column = field_column,
                                            .width = 60,
                                            .kind = fieldentry::Text{.max_length = 10000}})
               .text;
    benchmark::DoNotOptimize(text.data());
  }
  if (fieldentry::text_width(text) == 0) state.SkipWithError("nothing was pasted");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(raw.size()));
}
BENCHMARK(BM_FieldPasteMebibyte)->Unit(benchmark::kMillisecond);

// Typing and deleting in the middle of a text of 10,000 characters, wide
// ones and letters with marks among them: each key costs what it changes,
// the text after the cursor left where it lies.
void BM_FieldLongTextMiddleKeys(benchmark::State& state) {
  std::string initial;
  for (int i = 0; i < 2500; ++i)
    initial +=
        "ab\xE4\xB8\xAD"
        "e\xCC\x81";
  fieldentry::MemoryConsole screen;
  fieldentry::FieldEditor editor(
      screen,
      fieldentry::FieldOptions{.row = field_row,
                               .column = field_column,
                               .width = 60,
                               .kind = fieldentry::Text{.max_length = fieldentry::unlimited_length},
                               .text = initial});
  for (int i = 0; i < 5000; ++i) editor.handle_key(fieldentry::extended(fieldentry::scan::right));
  editor.handle_key(fieldentry::extended(fieldentry::scan::insert));
  const KeyPress typed = fieldentry::ordinary(0xFC);  // u with diaeresis
  const KeyPress backspace = fieldentry::ordinary(fieldentry::key::backspace);
  for (auto _ : state) {
    editor.handle_key(typed);
    editor.handle_key(backspace);
  }
  if (editor.beep_pending() || editor.work_text() != initial) {
    state.SkipWithError("the edits went wrong");
  }
  state.SetItemsProcessed(state.iterations() * 2);
  state.SetLabel("keys");
}
BENCHMARK(BM_FieldLongTextMiddleKeys);

// Plain characters with every known escape sequence among them, as one read.
struct DecoderStream {
  std::string bytes;
  std::size_t keys = 0;
};

DecoderStream mixed_stream() {
  DecoderStream stream;
  const fieldentry::KeyTable table = fieldentry::common_key_sequences();
  while (stream.bytes.size() < 4096) {
    for (const auto& entry : table) {
      stream.bytes += "text";
      stream.bytes += entry.bytes;
      stream.keys += 5;
    }
  }
  stream.bytes += "end";  // a plain ending: nothing is left waiting for more bytes
  stream.keys += 3;
  return stream;
}

void BM_KeyDecoderBulk(benchmark::State& state) {
  const DecoderStream stream = mixed_stream();
  fieldentry::KeyDecoder decoder(fieldentry::common_key_sequences(), 25);
  std::size_t decoded = 0;
  for (auto _ : state) {
    decoder.push(stream.bytes, 0);
    while (auto key = decoder.next(0)) {
      benchmark::DoNotOptimize(*key);
      ++decoded;
    }
  }
  if (decoded != stream.keys * state.iterations()) state.SkipWithError("keys were lost or split");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.bytes.size()));
  state.counters["keys/s"] =
      benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KeyDecoderBulk);

// One key per read, as a person types: the per-read overhead shows here.
void BM_KeyDecoderKeyByKey(benchmark::State& state) {
  std::vector<std::string> reads;
  for (const auto& entry : fieldentry::common_key_sequences()) {
    reads.emplace_back("a");
    reads.push_back(entry.bytes);
  }
  std::size_t bytes = 0;
  for (const auto& r : reads) bytes += r.size();
  fieldentry::KeyDecoder decoder(fieldentry::common_key_sequences(), 25);
  std::int64_t now = 0;
  std::size_t decoded = 0;
  for (auto _ : state) {
    for (const auto& r : reads) {
      now += 100;  // well apart, as typed keys are
      decoder.push(r, now);
      while (auto key = decoder.next(now)) {
        benchmark::DoNotOptimize(*key);
        ++decoded;
      }
    }
  }
  if (decoded != reads.size() * state.iterations()) state.SkipWithError("keys were lost or split");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.counters["keys/s"] =
      benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KeyDecoderKeyByKey);

void BM_FormatPicture(benchmark::State& state) {
  for (auto _ : state) {
    std::string shown =
        fieldentry::format_picture("#,###,###.##", fieldentry::text_value("1234567.89"));
    benchmark::DoNotOptimize(shown.data());
  }
  if (fieldentry::format_picture("#,###,###.##", fieldentry::text_value("1234567.89")) !=
      "1,234,567.89") {
    state.SkipWithError("unexpected layout");
  }
}
BENCHMARK(BM_FormatPicture);

// An order line's money: a running total of prices, and quantity x price.
void BM_DecimalSum(benchmark::State& state) {
  const fieldentry::Decimal price(123456, 2);
  const fieldentry::Decimal total(9876543210, 2);
  for (auto _ : state) {
    fieldentry::Decimal sum = total + price;
    benchmark::DoNotOptimize(sum.digits().data());
  }
  if (total + price != fieldentry::Decimal(9876666666, 2)) state.SkipWithError("wrong sum");
}
BENCHMARK(BM_DecimalSum);

void BM_DecimalProduct(benchmark::State& state) {
  const fieldentry::Decimal quantity(1200);
  const fieldentry::Decimal price(349999, 2);
  for (auto _ : state) {
    fieldentry::Decimal product = quantity * price;
    benchmark::DoNotOptimize(product.digits().data());
  }
  if (quantity * price != fieldentry::Decimal(419998800, 2)) state.SkipWithError("wrong product");
}
BENCHMARK(BM_DecimalProduct);

// A pattern that backtracks without end on its text: the check gives up at
// its match limit and refuses. The figure is what such a refusal costs.
void BM_PatternCheckRunaway(benchmark::State& state) {
  const fieldentry::TextCheck check = fieldentry::pattern_check("^(a+)+$");
  const std::string text = std::string(10'000, 'a') + "!";
  std::optional<std::string> refusal;
  for (auto _ : state) {
    refusal = check(text);
    benchmark::DoNotOptimize(refusal);
  }
  if (!refusal) state.SkipWithError("the runaway text was taken");
}
BENCHMARK(BM_PatternCheckRunaway)->Unit(benchmark::kMillisecond);

// A mebibyte of text, letters, wide characters and marks, against a simple
// pattern: the whole text matched.
void BM_PatternCheckMebibyte(benchmark::State& state) {
  const fieldentry::TextCheck check = fieldentry::pattern_check("[^\\x01]*");
  std::string text;
  while (text.size() < (1 << 20)) text += "Gr\xC3\xBC\xC3\x9F Gott, \xE4\xB8\xAD\xE6\x96\x87 ";
  std::optional<std::string> refusal;
  for (auto _ : state) {
    refusal = check(text);
    benchmark::DoNotOptimize(refusal);
  }
  if (refusal) state.SkipWithError(refusal->c_str());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_PatternCheckMebibyte)->Unit(benchmark::kMillisecond);

}  // namespace

// A choice list of 10,000 choices opened and closed again (F4, Esc) in a
// field that holds one of them, so that the list has them all: only the
// rows shown are drawn.
void BM_ChoiceListOpenTenThousand(benchmark::State& state) {
  std::vector<std::string> choices;
  for (int i = 1; i <= 10000; ++i) choices.push_back("supplier " + std::to_string(i));
  fieldentry::MemoryConsole screen;
  fieldentry::FieldEditor editor(screen, {.row = field_row,
                                          .column = field_column,
                                          .width = 16,
                                          .kind = fieldentry::Choices{choices},
                                          .text = "supplier 5000"});
  const KeyPress open = fieldentry::extended(fieldentry::scan::f4);
  const KeyPress close = fieldentry::ordinary(fieldentry::key::escape);
  for (auto _ : state) {
    editor.handle_key(open);
    editor.handle_key(close);
  }
  if (editor.done() || editor.beep_pending())
    state.SkipWithError("the list did not open and close");
}
BENCHMARK(BM_ChoiceListOpenTenThousand)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
