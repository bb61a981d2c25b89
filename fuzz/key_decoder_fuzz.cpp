// Fuzz target: arbitrary terminal bytes through fieldentry::KeyDecoder.
//
// Input: byte 0 is the escape delay in ms; the rest is a list of chunks,
// each a control byte and then up to 16 bytes pushed together. The control
// byte also gives the pause before the chunk and how keys are read after it.
// The schedule is replayed three ways that must give the same keys: as
// given, one byte per push at the same times, and reading nothing until the
// end (a pause longer than the delay must cut a sequence whether or not
// anyone was reading).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "console/key_decoder.h"
#include "console/terminfo.h"

namespace {

using fieldentry::KeyPress;

#define FUZZ_CHECK(condition) ((condition) ? void() : fail(#condition, __LINE__))

[[noreturn]] void fail(const char* what, int line) {
  std::fprintf(stderr, "key_decoder_fuzz.cpp:%d: invariant violated: %s\n", line, what);
  std::abort();
}

constexpr unsigned char esc = 0x1B;

// As the terminal console builds it: terminfo entries (here those of xterm,
// the Linux console and rxvt, duplicates included) ahead of the common ones,
// plus an entry without ESC, which the decoder must ignore.
const fieldentry::KeyTable& key_table() {
  using namespace fieldentry;
  static const KeyTable table = [] {
    KeyTable t = {
        {"\x1bOP", extended(scan::f1)},      {"\x1bOQ", extended(scan::f2)},
        {"\x1b[1~", extended(scan::home)},   {"\x1b[4~", extended(scan::end)},
        {"\x1b[[A", extended(scan::f1)},     {"\x1b[[E", extended(scan::f5)},
        {"\x1b[11~", extended(scan::f1)},    {"\x1b[7~", extended(scan::home)},
        {"\x1bOH", extended(scan::home)},    {"\x1bOF", extended(scan::end)},
        {"\x1b[2~", extended(scan::insert)}, {"\x1b[3~", extended(scan::del)},
        {"\x1bOM", ordinary(key::enter)},    {"\x7f", extended(scan::del)},
    };
    for (KeySequence& entry : common_key_sequences()) t.push_back(std::move(entry));
    return t;
  }();
  return table;
}

const std::set<int>& table_scan_codes() {
  static const std::set<int> codes = [] {
    std::set<int> c;
    for (const fieldentry::KeySequence& entry : key_table()) {
      if (entry.key.extended) c.insert(entry.key.code);
    }
    return c;
  }();
  return codes;
}

// How keys are read after a push: not at all; with next() at the time of the
// push; with next_complete(); or with next() just before the deadline and
// then at it, the time moving on to the deadline.
enum class Read { none, now, complete, wait_out };

struct Chunk {
  std::string_view bytes;
  std::int64_t gap_ms;  // before the push
  Read read;            // after the push
};

// Control byte: bits 0-3 the length less one, bits 4-5 the gap (none, just
// short of the delay, the delay, well past it), bits 6-7 the Read.
std::vector<Chunk> parse_chunks(std::string_view input, int delay) {
  const std::int64_t gaps[] = {0, std::max(delay - 1, 0), delay, 3 * delay + 1};
  std::vector<Chunk> chunks;
  std::size_t at = 0;
  while (at < input.size()) {
    const auto control = static_cast<unsigned char>(input[at++]);
    const std::size_t length = std::min<std::size_t>(1 + (control & 0x0F), input.size() - at);
    if (length == 0) break;
    chunks.push_back(
        {input.substr(at, length), gaps[(control >> 4) & 3], static_cast<Read>(control >> 6)});
    at += length;
  }
  return chunks;
}

enum class Style { as_given, byte_by_byte, read_at_end };

// Runs the schedule and checks what holds at every step; returns the keys.
class Run {
 public:
  Run(int delay, Style style) : decoder_(key_table(), delay), delay_(delay), style_(style) {}

  std::vector<KeyPress> play(const std::vector<Chunk>& chunks) {
    for (const Chunk& chunk : chunks) {
      now_ += chunk.gap_ms;
      const Read read = style_ == Style::read_at_end ? Read::none : chunk.read;
      if (style_ == Style::byte_by_byte) {
        for (std::size_t i = 0; i < chunk.bytes.size(); ++i) {
          push(chunk.bytes.substr(i, 1));
          read_after_push(read);
        }
      } else {
        push(chunk.bytes);
        read_after_push(read);
      }
      if (chunk.read == Read::wait_out) {
        if (style_ == Style::read_at_end) {
          now_ += delay_;  // the time passes, unobserved
        } else {
          wait_out();
        }
      }
    }
    // At the deadline everything still buffered is resolved.
    read_all([&] { return decoder_.next(last_push_ + delay_); });
    FUZZ_CHECK(decoder_.empty());
    FUZZ_CHECK(!decoder_.deadline());
    FUZZ_CHECK(!decoder_.next(last_push_ + std::int64_t{100} * delay_ + 1000));
    FUZZ_CHECK(!decoder_.next_complete());
    return keys_;
  }

 private:
  void push(std::string_view bytes) {
    decoder_.push(bytes, now_);
    pushed_ += bytes.size();
    last_push_ = now_;
    FUZZ_CHECK(!decoder_.empty());
  }

  void read_after_push(Read read) {
    if (read == Read::complete) {
      read_all([&] { return decoder_.next_complete(); });
    } else if (read != Read::none) {
      read_all([&] { return decoder_.next(now_); });
    }
  }

  // Just before the deadline nothing incomplete is resolved; at it, all is.
  void wait_out() {
    if (delay_ > 0) {
      read_all([&] { return decoder_.next(now_ + delay_ - 1); });
      if (!decoder_.empty()) FUZZ_CHECK(decoder_.deadline() == last_push_ + delay_);
    }
    now_ += delay_;
    read_all([&] { return decoder_.next(now_); });
    FUZZ_CHECK(decoder_.empty());
  }

  template <class Next>
  void read_all(Next next) {
    while (const std::optional<KeyPress> key = next()) {
      if (key->extended) {
        FUZZ_CHECK(key->code == fieldentry::scan::unknown || table_scan_codes().count(key->code));
      } else {
        FUZZ_CHECK(key->code >= 1 && key->code <= 255);
      }
      keys_.push_back(*key);
      FUZZ_CHECK(keys_.size() <= pushed_);
    }
    // Reading stops only at an incomplete sequence, whose deadline follows
    // the last byte; an empty decoder has none.
    const std::optional<std::int64_t> deadline = decoder_.deadline();
    FUZZ_CHECK(decoder_.empty() == !deadline);
    if (deadline) FUZZ_CHECK(*deadline == last_push_ + delay_);
  }

  fieldentry::KeyDecoder decoder_;
  int delay_;
  Style style_;
  std::int64_t now_ = 1'000'000;
  std::int64_t last_push_ = 0;
  std::size_t pushed_ = 0;
  std::vector<KeyPress> keys_;
};

// What can be said of the keys from the bytes alone.
void check_against_bytes(const std::vector<Chunk>& chunks, const std::vector<KeyPress>& keys) {
  std::size_t escapes = 0;
  std::size_t high = 0;
  std::vector<KeyPress> one_per_byte;
  for (const Chunk& chunk : chunks) {
    for (const char c : chunk.bytes) {
      const auto b = static_cast<unsigned char>(c);
      escapes += b == esc;
      high += b >= 0x80;
      using namespace fieldentry;
      one_per_byte.push_back(b == 0x7F || b == 0x08 ? ordinary(key::backspace)
                             : b == 0x00            ? extended(scan::unknown)
                                                    : ordinary(b));
    }
  }
  // An ordinary Esc or 8-bit key stands for one such byte.
  const auto ordinary_escapes = std::count(keys.begin(), keys.end(), fieldentry::ordinary(esc));
  const auto ordinary_high = std::count_if(
      keys.begin(), keys.end(), [](const KeyPress& k) { return !k.extended && k.code >= 0x80; });
  FUZZ_CHECK(static_cast<std::size_t>(ordinary_escapes) <= escapes);
  FUZZ_CHECK(static_cast<std::size_t>(ordinary_high) <= high);
  if (escapes == 0) {
    // Only sequences starting with ESC are looked up.
    FUZZ_CHECK(std::none_of(keys.begin(), keys.end(), [](const KeyPress& k) {
      return k.extended && k.code != fieldentry::scan::unknown;
    }));
    // Plain 7-bit bytes are one key each.
    if (high == 0) FUZZ_CHECK(keys == one_per_byte);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int delay = data[0];
  const std::vector<Chunk> chunks =
      parse_chunks(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), delay);

  const std::vector<KeyPress> keys = Run(delay, Style::as_given).play(chunks);
  check_against_bytes(chunks, keys);
  FUZZ_CHECK(Run(delay, Style::read_at_end).play(chunks) == keys);
  // With no delay every push ends what is pending, so splitting changes keys.
  if (delay > 0) FUZZ_CHECK(Run(delay, Style::byte_by_byte).play(chunks) == keys);
  return 0;
}
