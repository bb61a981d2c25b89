#include "console/key_decoder.h"

#include <algorithm>

namespace fieldentry {

namespace {

constexpr unsigned char esc = 0x1B;

// How far a multi-byte sequence reaches in the bytes buffered so far.
enum class Reach {
  complete,  // all of it is there
  broken,    // a byte that cannot continue it ends it early
  partial,   // it runs to the end of the buffer and may go on
};

struct Extent {
  Reach reach;
  std::size_t length;  // bytes belonging to the sequence
};

struct Unit {
  std::size_t length;
  KeyPress key;
};

unsigned char byte_at(std::string_view bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

bool is_parameter(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool is_intermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool is_final(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

Extent partial(std::string_view bytes) { return {Reach::partial, bytes.size()}; }

// Ends at the byte at `i`: included when it is a final byte, otherwise it
// breaks the sequence off before it.
Extent end_at(std::string_view bytes, std::size_t i) {
  if (i == bytes.size()) return partial(bytes);
  if (is_final(byte_at(bytes, i))) return {Reach::complete, i + 1};
  return {Reach::broken, i};
}

// `bytes` starts with ESC [.
Extent csi_extent(std::string_view bytes) {
  constexpr std::size_t body = 2;
  if (bytes.size() == body) return partial(bytes);
  const unsigned char first = byte_at(bytes, body);
  if (first == '[') {  // Linux console F1-F5: ESC [ [ A..E
    if (bytes.size() == body + 1) return partial(bytes);
    return end_at(bytes, body + 1);
  }
  if (first == 'M') {  // X10 mouse report: three raw bytes follow
    constexpr std::size_t length = body + 4;
    return bytes.size() >= length ? Extent{Reach::complete, length} : partial(bytes);
  }
  std::size_t i = body;
  while (i < bytes.size() && is_parameter(byte_at(bytes, i))) ++i;
  // rxvt ends modified keys with '$' (ESC [ 2 $), which is an intermediate byte elsewhere.
  if (i < bytes.size() && bytes[i] == '$') return {Reach::complete, i + 1};
  // Parameter bytes after intermediates are malformed; they stay inside the
  // sequence so that they never come out as typed characters.
  while (i < bytes.size() &&
         (is_intermediate(byte_at(bytes, i)) || is_parameter(byte_at(bytes, i)))) {
    ++i;
  }
  return end_at(bytes, i);
}

// `bytes` starts with ESC O; parameters carry modifiers, as in ESC O 2 P.
Extent ss3_extent(std::string_view bytes) {
  std::size_t i = 2;
  while (i < bytes.size() && is_parameter(byte_at(bytes, i))) ++i;
  return end_at(bytes, i);
}

// Continuation bytes a lead byte announces; 0 when it cannot start a character.
std::size_t utf8_continuations(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

struct ByteRange {
  unsigned char low;
  unsigned char high;
};

// Narrower for the leads that could otherwise encode overlong forms,
// surrogates or code points past U+10FFFF.
ByteRange second_byte_range(unsigned char lead) {
  switch (lead) {
    case 0xE0:
      return {0xA0, 0xBF};
    case 0xED:
      return {0x80, 0x9F};
    case 0xF0:
      return {0x90, 0xBF};
    case 0xF4:
      return {0x80, 0x8F};
    default:
      return {0x80, 0xBF};
  }
}

// The UTF-8 character at the start of `bytes`; broken means the first byte
// starts no character and stands alone.
Extent utf8_extent(std::string_view bytes) {
  const unsigned char lead = byte_at(bytes, 0);
  const std::size_t count = utf8_continuations(lead);
  if (count == 0) return {Reach::broken, 1};
  ByteRange range = second_byte_range(lead);
  for (std::size_t i = 1; i <= count; ++i) {
    if (i == bytes.size()) return partial(bytes);
    const unsigned char b = byte_at(bytes, i);
    if (b < range.low || b > range.high) return {Reach::broken, 1};
    range = {0x80, 0xBF};
  }
  return {Reach::complete, count + 1};
}

// `bytes` starts with ESC and another byte that is not ESC.
Extent escape_extent(std::string_view bytes) {
  const unsigned char second = byte_at(bytes, 1);
  if (second == '[') return csi_extent(bytes);
  if (second == 'O') return ss3_extent(bytes);
  if (second >= 0x80) {  // Alt with a multi-byte character is one key too
    const Extent character = utf8_extent(bytes.substr(1));
    if (character.reach == Reach::complete) return {Reach::complete, 1 + character.length};
    if (character.reach == Reach::partial) return partial(bytes);
  }
  return {Reach::complete, 2};  // Alt+key
}

// `table` is sorted by bytes, one entry for each.
KeyPress look_up(const KeyTable& table, std::string_view bytes) {
  const auto found = std::lower_bound(
      table.begin(), table.end(), bytes,
      [](const KeySequence& entry, std::string_view wanted) { return entry.bytes < wanted; });
  return found == table.end() || found->bytes != bytes ? extended(scan::unknown) : found->key;
}

std::optional<Unit> decode_escape(std::string_view bytes, bool timed_out, const KeyTable& table) {
  if (bytes.size() == 1) {
    if (!timed_out) return std::nullopt;
    return Unit{1, ordinary(key::escape)};
  }
  if (byte_at(bytes, 1) == esc) return Unit{1, ordinary(key::escape)};
  const Extent extent = escape_extent(bytes);
  if (extent.reach == Reach::partial && !timed_out) return std::nullopt;
  if (extent.reach == Reach::complete) {
    return Unit{extent.length, look_up(table, bytes.substr(0, extent.length))};
  }
  return Unit{extent.length, extended(scan::unknown)};
}

std::optional<Unit> decode_utf8(std::string_view bytes, bool timed_out) {
  const Extent extent = utf8_extent(bytes);
  if (extent.reach == Reach::complete) return Unit{extent.length, extended(scan::unknown)};
  if (extent.reach == Reach::partial && !timed_out) return std::nullopt;
  // Not a character: the byte counts as typed (xterm sends Alt+a as 0xE1).
  return Unit{1, ordinary(byte_at(bytes, 0))};
}

KeyPress single_byte_key(unsigned char b) {
  if (b == 0x7F || b == 0x08) return ordinary(key::backspace);
  if (b == 0x00) return extended(scan::unknown);
  return ordinary(b);
}

// The key at the start of `bytes` (not empty), or nothing while it may still
// go on; `timed_out` says no further byte will continue it.
std::optional<Unit> decode_unit(std::string_view bytes, bool timed_out, const KeyTable& table) {
  const unsigned char first = byte_at(bytes, 0);
  if (first == esc) return decode_escape(bytes, timed_out, table);
  if (first >= 0x80) return decode_utf8(bytes, timed_out);
  return Unit{1, single_byte_key(first)};
}

}  // namespace

KeyDecoder::KeyDecoder(const KeyTable& table, int escape_delay_ms) : delay_ms_(escape_delay_ms) {
  for (const KeySequence& entry : table) {
    // Only escape sequences are looked up: a lone ESC is the Esc key and any
    // other byte stands for itself whatever terminfo says.
    if (entry.bytes.starts_with(static_cast<char>(esc))) table_.push_back(entry);
  }
  // Sorted for a look-up that reads a few entries rather than all of them;
  // of equal sequences the first given stays.
  const auto by_bytes = [](const KeySequence& a, const KeySequence& b) {
    return a.bytes < b.bytes;
  };
  std::stable_sort(table_.begin(), table_.end(), by_bytes);
  const auto same = [](const KeySequence& a, const KeySequence& b) { return a.bytes == b.bytes; };
  table_.erase(std::unique(table_.begin(), table_.end(), same), table_.end());
}

void KeyDecoder::push(std::string_view bytes, std::int64_t now_ms) {
  if (bytes.empty()) return;
  discard_consumed();
  // Whatever is pending has waited its full delay, even if nobody has called
  // next() since: these bytes must not continue it.
  if (!empty() && now_ms - last_byte_ms_ >= delay_ms_) pauses_.push_back(buffer_.size());
  buffer_.append(bytes);
  last_byte_ms_ = now_ms;
}

std::optional<KeyPress> KeyDecoder::next(std::int64_t now_ms) {
  if (empty()) return std::nullopt;
  const Stretch stretch = stretch_from(start_);
  const bool timed_out = stretch.paused || now_ms - last_byte_ms_ >= delay_ms_;
  const std::optional<Unit> unit = decode_unit(stretch.bytes, timed_out, table_);
  if (!unit) return std::nullopt;
  start_ += unit->length;
  return unit->key;
}

std::optional<KeyPress> KeyDecoder::next_complete() {
  if (empty()) return std::nullopt;
  const Stretch stretch = stretch_from(start_);
  const std::optional<Unit> unit = decode_unit(stretch.bytes, stretch.paused, table_);
  if (!unit) return std::nullopt;
  start_ += unit->length;
  return unit->key;
}

std::optional<std::int64_t> KeyDecoder::deadline() const {
  // Only the last key can be incomplete; the ones before it are skipped.
  for (std::size_t at = start_; at < buffer_.size();) {
    const Stretch stretch = stretch_from(at);
    const std::optional<Unit> unit = decode_unit(stretch.bytes, stretch.paused, table_);
    if (!unit) return last_byte_ms_ + delay_ms_;
    at += unit->length;
  }
  return std::nullopt;
}

bool KeyDecoder::empty() const { return start_ == buffer_.size(); }

KeyDecoder::Stretch KeyDecoder::stretch_from(std::size_t at) const {
  const auto pause = std::upper_bound(pauses_.begin(), pauses_.end(), at);
  const bool paused = pause != pauses_.end();
  const std::size_t limit = paused ? *pause : buffer_.size();
  return {std::string_view(buffer_).substr(at, limit - at), paused};
}

void KeyDecoder::discard_consumed() {
  pauses_.erase(pauses_.begin(), std::upper_bound(pauses_.begin(), pauses_.end(), start_));
  if (empty()) {
    buffer_.clear();
    start_ = 0;
    return;
  }
  // Decoded bytes are dropped only once they are most of the buffer, so that
  // a long burst is not moved again for every key.
  constexpr std::size_t keep_below = 4096;
  if (start_ < keep_below || start_ < buffer_.size() / 2) return;
  buffer_.erase(0, start_);
  for (std::size_t& pause : pauses_) pause -= start_;
  start_ = 0;
}

}  // namespace fieldentry
