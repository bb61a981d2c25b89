// Fuzz target: arbitrary terminal bytes through fieldentry::KeyDecoder.
//
// Input: byte 0 is the escape delay in ms; the rest is a list of chunks,
// each a control byte and then up to 16 bytes pushed together. The control
// byte also gives the pause before the chunk and how keys are read after it.
// The schedule is replayed three ways that must give the same keys and
// pasted text: as given, one byte per push at the same times, and reading
// nothing until the end (a pause longer than the delay must cut a sequence,
// and one longer than the paste time-out a paste, whether or not anyone was
// reading). Each input runs on UTF-8 and without, with bracketed paste and
// without, and with pastes and clicks; a paste there has a time-out of twice
// the delay and pieces of a few bytes, so that both are reached.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "terminal/unix/key_decoder.h"
#include "terminal/unix/terminfo.h"

namespace {

using fieldentry::KeyPress;
using fieldentry::PastedText;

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

// How the decoder is set up for a run.
struct Mode {
  bool utf8;
  bool pastes;
  bool clicks;
};

const std::string paste_start = "\x1b[200~";
const std::string paste_end = "\x1b[201~";
constexpr std::size_t piece_bytes = 6;

// A key, a paste_event with its piece of text, or a click_event with its
// cell.
struct Event {
  KeyPress key;
  PastedText text;
  fieldentry::MouseClick cell = {};
  bool operator==(const Event& other) const {
    return key == other.key && text.text == other.text.text &&
           text.starts_paste == other.text.starts_paste && cell == other.cell;
  }
};

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Bytes a UTF-8 lead byte announces by its bit pattern; 1 for any other.
std::size_t announced(unsigned char lead) {
  return lead >= 0xF0 && lead <= 0xF7   ? 4
         : lead >= 0xE0 && lead <= 0xEF ? 3
         : lead >= 0xC0 && lead <= 0xDF ? 2
                                        : 1;
}

// Whether the cut between two pieces of a paste falls inside a character:
// the first ends with the start of one that the second goes on with.
bool splits_a_character(const std::string& before, const std::string& after) {
  for (std::size_t back = 1; back <= std::min<std::size_t>(4, before.size()); ++back) {
    const auto lead = static_cast<unsigned char>(before[before.size() - back]);
    if (is_continuation(lead)) continue;
    const std::size_t missing = announced(lead) > back ? announced(lead) - back : 0;
    if (missing == 0 || after.size() < missing) return false;
    return std::all_of(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(missing),
                       [](char c) { return is_continuation(static_cast<unsigned char>(c)); });
  }
  return false;
}

// Runs the schedule and checks what holds at every step; returns the keys.
class Run {
 public:
  Run(int delay, Mode mode, Style style)
      : decoder_(key_table(), delay, options(delay, mode)),
        delay_(delay),
        paste_timeout_(2 * delay + 1),
        mode_(mode),
        style_(style) {
    decoder_.report_clicks(mode.clicks);
  }

  std::vector<Event> play(const std::vector<Chunk>& chunks) {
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
          now_ += paste_timeout_;  // the time passes, unobserved
        } else {
          wait_out();
        }
      }
    }
    // Once both times have run out everything still buffered is resolved.
    read_all([&] { return decoder_.next(last_push_ + paste_timeout_); });
    FUZZ_CHECK(decoder_.empty());
    FUZZ_CHECK(!decoder_.deadline());
    FUZZ_CHECK(!decoder_.next(last_push_ + std::int64_t{100} * paste_timeout_ + 1000));
    FUZZ_CHECK(!decoder_.next_complete());
    return events_;
  }

 private:
  static fieldentry::KeyDecoderOptions options(int delay, Mode mode) {
    fieldentry::KeyDecoderOptions o;
    o.utf8 = mode.utf8;
    if (mode.pastes) {
      o.paste_start = paste_start;
      o.paste_end = paste_end;
    }
    o.paste_timeout_ms = 2 * delay + 1;
    o.paste_piece_bytes = piece_bytes;
    return o;
  }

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

  // Just before the deadline nothing incomplete is resolved; at it, it is.
  void wait_out() {
    if (const std::optional<std::int64_t> deadline = decoder_.deadline(); deadline) {
      read_all([&] { return decoder_.next(*deadline - 1); });
      if (!decoder_.empty()) FUZZ_CHECK(decoder_.deadline() == deadline);
    }
    now_ += paste_timeout_;
    read_all([&] { return decoder_.next(now_); });
    FUZZ_CHECK(decoder_.empty());
  }

  template <class Next>
  void read_all(Next next) {
    while (const std::optional<KeyPress> key = next()) {
      using namespace fieldentry;
      Event event{*key, {}};
      if (*key == paste_event) {
        FUZZ_CHECK(mode_.pastes);
        event.text = decoder_.take_paste();
        check_piece(event.text);
      } else if (*key == click_event) {
        // A press on a cell of the screen, as far as any report can say.
        FUZZ_CHECK(mode_.clicks);
        event.cell = decoder_.take_click();
        FUZZ_CHECK(event.cell.row >= 1 && event.cell.row <= 99999);
        FUZZ_CHECK(event.cell.column >= 1 && event.cell.column <= 99999);
      } else if (key->extended) {
        FUZZ_CHECK(key->code == scan::unknown || table_scan_codes().count(key->code));
      } else if (mode_.utf8) {
        FUZZ_CHECK(key->code >= 1 && key->code <= 0x10FFFF);
        FUZZ_CHECK(key->code < 0xD800 || key->code > 0xDFFF);
      } else {
        FUZZ_CHECK(key->code >= 1 && key->code <= 255);
      }
      FUZZ_CHECK(decoder_.take_paste().text.empty());
      FUZZ_CHECK(decoder_.take_click().row == 0);
      events_.push_back(std::move(event));
      FUZZ_CHECK(events_.size() <= pushed_);
    }
    // Reading stops only at an incomplete sequence or a paste under way,
    // whose deadline follows the last byte; an empty decoder has none.
    const std::optional<std::int64_t> deadline = decoder_.deadline();
    FUZZ_CHECK(decoder_.empty() == !deadline);
    if (deadline) {
      FUZZ_CHECK(*deadline == last_push_ + delay_ || *deadline == last_push_ + paste_timeout_);
    }
    // Pasted text costs no room of its own beyond a piece: the decoder
    // holds at most twice what it was given (a string's growth) and the
    // few bytes every string has.
    FUZZ_CHECK(decoder_.held_bytes() <= 2 * pushed_ + 64);
  }

  // Pasted text is text: no control character, no escape sequence.
  void check_piece(const PastedText& piece) {
    FUZZ_CHECK(piece.text.size() <= piece_bytes);
    FUZZ_CHECK(std::none_of(piece.text.begin(), piece.text.end(), [](char c) {
      const auto b = static_cast<unsigned char>(c);
      return b < 0x20 || b == 0x7F;
    }));
    // A piece that goes on with a paste follows one cut at the piece size
    // (on UTF-8, up to three bytes before it, at a character's start).
    if (!piece.starts_paste) {
      FUZZ_CHECK(!piece.text.empty());
      if (mode_.utf8) {
        FUZZ_CHECK(last_piece_.size() + 3 >= piece_bytes);
        FUZZ_CHECK(!splits_a_character(last_piece_, piece.text));
      } else {
        FUZZ_CHECK(last_piece_.size() == piece_bytes);
      }
    }
    last_piece_ = piece.text;
  }

  fieldentry::KeyDecoder decoder_;
  int delay_;
  int paste_timeout_;
  Mode mode_;
  Style style_;
  std::int64_t now_ = 1'000'000;
  std::int64_t last_push_ = 0;
  std::size_t pushed_ = 0;
  std::vector<Event> events_;
  std::string last_piece_;  // the paste's piece before
};

std::vector<KeyPress> keys_of(const std::vector<Event>& events) {
  std::vector<KeyPress> keys;
  for (const Event& event : events) keys.push_back(event.key);
  return keys;
}

// What can be said of the keys from the bytes alone.
void check_against_bytes(const std::vector<Chunk>& chunks, const std::vector<KeyPress>& keys,
                         Mode mode) {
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
  // An ordinary Esc or character above ASCII stands for one such byte or
  // more.
  const auto ordinary_escapes = std::count(keys.begin(), keys.end(), fieldentry::ordinary(esc));
  const auto ordinary_high = std::count_if(
      keys.begin(), keys.end(), [](const KeyPress& k) { return !k.extended && k.code >= 0x80; });
  FUZZ_CHECK(static_cast<std::size_t>(ordinary_escapes) <= escapes);
  FUZZ_CHECK(static_cast<std::size_t>(ordinary_high) <= high);
  if (escapes == 0) {
    // Only sequences starting with ESC are looked up, and pastes start so.
    FUZZ_CHECK(std::none_of(keys.begin(), keys.end(), [](const KeyPress& k) {
      return k.extended && k.code != fieldentry::scan::unknown;
    }));
    // Plain 7-bit bytes are one key each, and so is every byte without UTF-8.
    if (high == 0 || !mode.utf8) FUZZ_CHECK(keys == one_per_byte);
  }
}

std::string all_bytes(const std::vector<Chunk>& chunks) {
  std::string all;
  for (const Chunk& chunk : chunks) all += chunk.bytes;
  return all;
}

bool contains_paste_start(const std::vector<Chunk>& chunks) {
  return all_bytes(chunks).find(paste_start) != std::string::npos;
}

// Whether the bytes hold the start of a mouse or focus report.
bool contains_mouse_report(const std::vector<Chunk>& chunks) {
  const std::string all = all_bytes(chunks);
  for (const char* start : {"\x1b[<", "\x1b[M", "\x1b[I", "\x1b[O"}) {
    if (all.find(start) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int delay = data[0];
  const std::vector<Chunk> chunks =
      parse_chunks(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), delay);

  for (const bool utf8 : {true, false}) {
    std::vector<Event> without_pastes;
    std::vector<Event> without_clicks;
    for (const Mode mode :
         {Mode{utf8, false, false}, Mode{utf8, true, false}, Mode{utf8, true, true}}) {
      const std::vector<Event> events = Run(delay, mode, Style::as_given).play(chunks);
      check_against_bytes(chunks, keys_of(events), mode);
      FUZZ_CHECK(Run(delay, mode, Style::read_at_end).play(chunks) == events);
      // With no delay every push ends what is pending, so splitting changes keys.
      if (delay > 0) FUZZ_CHECK(Run(delay, mode, Style::byte_by_byte).play(chunks) == events);
      // Bracketed paste changes nothing until a paste starts, and clicks
      // nothing until a mouse report does.
      if (!mode.pastes) without_pastes = events;
      if (mode.pastes && !mode.clicks) {
        without_clicks = events;
        if (!contains_paste_start(chunks)) FUZZ_CHECK(events == without_pastes);
      }
      if (mode.clicks && !contains_mouse_report(chunks)) FUZZ_CHECK(events == without_clicks);
    }
  }
  return 0;
}
