#include "terminal/unix/key_decoder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "console/characters.h"
#include "terminal/unix/exact_keys.h"
#include "terminal/unix/sequence_number.h"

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

// A key and its bytes; paste_event for the start of a paste.
struct Unit {
  std::size_t length;
  KeyPress key;
};

// The key of bytes that make none: a mouse report that is no click.
constexpr KeyPress swallowed = extended(-2);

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
Extent escape_extent(std::string_view bytes, bool utf8) {
  const unsigned char second = byte_at(bytes, 1);
  if (second == '[') return csi_extent(bytes);
  if (second == 'O') return ss3_extent(bytes);
  if (second >= 0x80 && utf8) {  // Alt with a multi-byte character is one key too
    const Extent character = utf8_extent(bytes.substr(1));
    if (character.reach == Reach::complete) return {Reach::complete, 1 + character.length};
    if (character.reach == Reach::partial) return partial(bytes);
  }
  return {Reach::complete, 2};  // Alt+key
}

// escape_extent within the first `most` bytes: a sequence still unfinished
// there is broken off, so that no sequence waits or is scanned past them.
Extent bounded_extent(std::string_view bytes, bool utf8, std::size_t most) {
  const Extent extent = escape_extent(bytes.substr(0, most), utf8);
  if (extent.reach == Reach::partial && extent.length == most) return {Reach::broken, most};
  return extent;
}

// A mouse report's button value: the button (3 for none, which is a
// release in X10's reports), then Shift, Alt and Ctrl held; any higher bit
// is motion, the wheel or a button past the third.
constexpr int button_bits = 3;
constexpr int modifier_bits = 4 | 8 | 16;

bool is_press(int buttons) {
  return (buttons & ~(button_bits | modifier_bits)) == 0 && (buttons & button_bits) != 3;
}

// A number in a mouse report: at most five digits (no terminal is that large).
std::optional<int> report_number(std::string_view digits) { return sequence_number(digits, 5); }

// ESC [ < b ; x ; y and M for a press, m for a release.
std::optional<MouseClick> sgr_press(std::string_view report) {
  if (report.back() != 'M') return std::nullopt;
  std::string_view rest = report.substr(3, report.size() - 4);
  int values[3] = {};
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? rest.find(';') : rest.size();
    if (end == std::string_view::npos) return std::nullopt;
    const std::optional<int> value = report_number(rest.substr(0, end));
    if (!value) return std::nullopt;
    values[i] = *value;
    rest.remove_prefix(i < 2 ? end + 1 : end);
  }
  const auto [buttons, column, row] = values;
  if (!is_press(buttons) || column < 1 || row < 1) return std::nullopt;
  return MouseClick{row, column};
}

// ESC [ M and three bytes: the button value, the column and the row, each
// plus 32.
std::optional<MouseClick> x10_press(std::string_view report) {
  constexpr int offset = 32;
  const int buttons = byte_at(report, 3) - offset;
  const int column = byte_at(report, 4) - offset;
  const int row = byte_at(report, 5) - offset;
  if (buttons < 0 || !is_press(buttons) || column < 1 || row < 1) return std::nullopt;
  return MouseClick{row, column};
}

// The cell of a whole mouse report that is a button press.
std::optional<MouseClick> pressed_cell(std::string_view report) {
  constexpr std::size_t x10_length = 6;
  if (report.size() == x10_length && report[2] == 'M') return x10_press(report);
  if (report.size() > 3 && report[2] == '<') return sgr_press(report);
  return std::nullopt;
}

// Whether a sequence, whole or cut off, is a mouse report (SGR's or X10's)
// or a focus report, which a terminal sends along with them when asked.
bool is_mouse_report(std::string_view sequence) {
  if (sequence.size() < 3 || sequence[1] != '[') return false;
  const char kind = sequence[2];
  if (kind == '<' || kind == 'M') return true;
  return sequence.size() == 3 && (kind == 'I' || kind == 'O');
}

// `table` is sorted by bytes, one entry for each.
KeyPress look_up(const KeyTable& table, std::string_view bytes) {
  const auto found = std::lower_bound(
      table.begin(), table.end(), bytes,
      [](const KeySequence& entry, std::string_view wanted) { return entry.bytes < wanted; });
  return found == table.end() || found->bytes != bytes ? extended(scan::unknown) : found->key;
}

// What decides the keys besides the bytes.
struct Grammar {
  const KeyTable& table;
  bool utf8;
  std::string_view paste_start;  // empty: no pastes
  bool clicks;                   // mouse reports are clicks or nothing
};

// The key of a whole sequence or one broken off, within `extent`.
Unit sequence_unit(std::string_view bytes, Extent extent, const Grammar& grammar) {
  const std::string_view sequence = bytes.substr(0, extent.length);
  if (grammar.clicks && is_mouse_report(sequence)) {
    const bool click = extent.reach == Reach::complete && pressed_cell(sequence);
    return Unit{extent.length, click ? click_event : swallowed};
  }
  if (extent.reach != Reach::complete) return Unit{extent.length, extended(scan::unknown)};
  const KeyPress listed = look_up(grammar.table, sequence);
  if (listed != extended(scan::unknown) || byte_at(sequence, 1) != '[') {
    return Unit{extent.length, listed};
  }
  // Answers to the console's questions about the keyboard, even late ones.
  if (is_keyboard_answer(sequence)) return Unit{extent.length, swallowed};
  return Unit{extent.length, exact_key(sequence).value_or(listed)};
}

// `bytes` starts with ESC ESC. Alt sends ESC before a key's own sequence;
// the first ESC is the Esc key before anything else (another ESC, Alt+key,
// a paste, a report, a sequence cut short), so that nothing nests.
std::optional<Unit> decode_double_escape(std::string_view bytes, bool timed_out,
                                         const Grammar& grammar) {
  const Unit esc_key{1, ordinary(key::escape)};
  if (bytes.size() == 2) {
    if (!timed_out) return std::nullopt;
    return esc_key;
  }
  const std::string_view inner = bytes.substr(1);
  if (inner[1] != '[' && inner[1] != 'O') return esc_key;
  if (!grammar.paste_start.empty()) {
    if (inner.starts_with(grammar.paste_start)) return esc_key;
    if (grammar.paste_start.starts_with(inner) && !timed_out) return std::nullopt;
  }
  constexpr std::size_t most = longest_sequence_bytes - 1;
  const Extent extent = bounded_extent(inner, grammar.utf8, most);
  if (extent.reach == Reach::partial && !timed_out) return std::nullopt;
  // Cut off by the bound it is still one key, as it would be without Alt.
  const bool too_long = extent.reach == Reach::broken && extent.length == most;
  if (extent.reach != Reach::complete && !too_long) return esc_key;
  const Unit unit = sequence_unit(inner, extent, grammar);
  if (unit.key == click_event || unit.key == swallowed) return esc_key;  // reports are no keys
  const std::size_t length = 1 + extent.length;
  return Unit{length,
              too_long ? extended(scan::unknown) : look_up(grammar.table, bytes.substr(0, length))};
}

std::optional<Unit> decode_escape(std::string_view bytes, bool timed_out, const Grammar& grammar) {
  if (!grammar.paste_start.empty()) {
    if (bytes.starts_with(grammar.paste_start)) {
      return Unit{grammar.paste_start.size(), paste_event};
    }
    if (grammar.paste_start.starts_with(bytes) && !timed_out) return std::nullopt;
  }
  if (bytes.size() == 1) {
    if (!timed_out) return std::nullopt;
    return Unit{1, ordinary(key::escape)};
  }
  if (byte_at(bytes, 1) == esc) return decode_double_escape(bytes, timed_out, grammar);
  const Extent extent = bounded_extent(bytes, grammar.utf8, longest_sequence_bytes);
  if (extent.reach == Reach::partial && !timed_out) return std::nullopt;
  return sequence_unit(bytes, extent, grammar);
}

std::optional<Unit> decode_utf8(std::string_view bytes, bool timed_out) {
  const Extent extent = utf8_extent(bytes);
  if (extent.reach == Reach::complete) {
    const auto code_point = static_cast<int>(decode_code_point(bytes, 0).code_point);
    return Unit{extent.length, ordinary(code_point)};
  }
  if (extent.reach == Reach::partial && !timed_out) return std::nullopt;
  // Not a character: each byte is a key nobody can type.
  return Unit{1, extended(scan::unknown)};
}

KeyPress single_byte_key(unsigned char b) {
  if (b == 0x7F || b == 0x08) return ordinary(key::backspace);
  if (b == 0x00) return extended(scan::unknown);
  return ordinary(b);
}

// The key at the start of `bytes` (not empty), or nothing while it may still
// go on; `timed_out` says no further byte will continue it.
std::optional<Unit> decode_unit(std::string_view bytes, bool timed_out, const Grammar& grammar) {
  const unsigned char first = byte_at(bytes, 0);
  if (first == esc) return decode_escape(bytes, timed_out, grammar);
  if (first >= 0x80 && grammar.utf8) return decode_utf8(bytes, timed_out);
  return Unit{1, single_byte_key(first)};
}

// Bytes of a UTF-8 character a lead byte announces, by its bit pattern
// alone; 1 for a byte that starts none.
std::size_t announced_length(unsigned char lead) {
  if (lead >= 0xC0 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  return 1;
}

// Where `text` may be cut without splitting a character at its end: before
// a last character whose continuation bytes have not all come.
std::size_t whole_characters(std::string_view text) {
  constexpr std::size_t longest = 4;
  for (std::size_t back = 1; back <= std::min(longest, text.size()); ++back) {
    const std::size_t at = text.size() - back;
    if ((byte_at(text, at) & 0xC0) == 0x80) continue;
    return announced_length(byte_at(text, at)) > back ? at : text.size();
  }
  return text.size();
}

// What take_next returns when there is no key.
constexpr KeyPress no_key = extended(-1);
// The time take_next is given when only pauses already seen count.
constexpr std::int64_t no_time = std::numeric_limits<std::int64_t>::min();

bool valid_marker(std::string_view marker) {
  return marker.size() >= 2 && byte_at(marker, 0) == esc;
}

}  // namespace

KeyDecoder::KeyDecoder(const KeyTable& table, int escape_delay_ms, KeyDecoderOptions options)
    : delay_ms_(escape_delay_ms), options_(std::move(options)) {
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
  // Markers are found by their ESC; without both there are no pastes.
  if (!valid_marker(options_.paste_start) || !valid_marker(options_.paste_end)) {
    options_.paste_start.clear();
    options_.paste_end.clear();
  }
  // Room for a character of four bytes, so that every piece holds one.
  options_.paste_piece_bytes = std::max<std::size_t>(options_.paste_piece_bytes, 4);
}

void KeyDecoder::push(std::string_view bytes, std::int64_t now_ms, bool took_all) {
  if (bytes.empty()) return;
  discard_consumed();
  // Whatever is pending has waited its full delay, even if nobody has called
  // next() since: these bytes must not continue it. Unless the terminal was
  // never seen quiet since: then they were waiting all along.
  if (!empty() && quiet_known_) {
    const std::int64_t gap = now_ms - last_byte_ms_;
    if (gap >= delay_ms_) pauses_.push_back(buffer_.size());
    if (gap >= options_.paste_timeout_ms && !options_.paste_start.empty()) {
      paste_pauses_.push_back(buffer_.size());
    }
  }
  buffer_.append(bytes);
  last_byte_ms_ = now_ms;
  quiet_known_ = took_all;
}

void KeyDecoder::note_quiet(std::int64_t now_ms) {
  if (quiet_known_) return;
  quiet_known_ = true;
  last_byte_ms_ = now_ms;
}

std::optional<KeyPress> KeyDecoder::next(std::int64_t now_ms) {
  const KeyPress key = take_next(now_ms);
  if (key == no_key) return std::nullopt;
  return key;
}

std::optional<KeyPress> KeyDecoder::next_complete() {
  const KeyPress key = take_next(no_time);
  if (key == no_key) return std::nullopt;
  return key;
}

PastedText KeyDecoder::take_paste() {
  if (!piece_ready_) return {};
  piece_ready_ = false;
  PastedText taken = std::move(ready_);
  ready_ = {};
  return taken;
}

// `now_ms`: the time, or no_time when only pauses already seen may end
// what is pending. Returns no_key for none: a plain value comes back in
// registers, which keeps the path of a typed key short.
KeyPress KeyDecoder::take_next(std::int64_t now_ms) {
  click_ = {};
  if (!piece_ready_ && !in_paste_) {
    const KeyPress key = next_key(now_ms);
    if (key != paste_event) return key;
    start_paste();
  }
  return next_in_paste(now_ms);
}

// The key the next bytes make, or paste_event for the start of a paste.
KeyPress KeyDecoder::next_key(std::int64_t now_ms) {
  for (;;) {
    if (start_ == buffer_.size()) return no_key;
    // Most bytes are keys of their own, whatever the time.
    const auto first = static_cast<unsigned char>(buffer_[start_]);
    if (first != esc && (first < 0x80 || !options_.utf8)) {
      ++start_;
      return single_byte_key(first);
    }
    const Stretch stretch = stretch_from(start_);
    const bool timed_out = stretch.paused || (now_ms != no_time && quiet_known_ &&
                                              now_ms - last_byte_ms_ >= delay_ms_);
    const Grammar grammar{table_, options_.utf8, options_.paste_start, clicks_};
    const std::optional<Unit> unit = decode_unit(stretch.bytes, timed_out, grammar);
    if (!unit) return no_key;
    start_ += unit->length;
    if (unit->key == swallowed) continue;
    if (unit->key == click_event) {
      click_ = pressed_cell(stretch.bytes.substr(0, unit->length)).value_or(MouseClick{});
    }
    return unit->key;
  }
}

void KeyDecoder::start_paste() {
  in_paste_ = true;
  piece_sent_ = false;
  filter_ = PasteFilter();
  paste_text_.clear();
}

// A paste under way, a piece not taken, or a paste just started.
KeyPress KeyDecoder::next_in_paste(std::int64_t now_ms) {
  if (piece_ready_) {  // not taken: gone now
    piece_ready_ = false;
    ready_ = {};
  }
  for (;;) {
    if (in_paste_) {
      if (const std::optional<KeyPress> piece = continue_paste(now_ms)) return *piece;
      if (in_paste_) return no_key;
    }
    const KeyPress key = next_key(now_ms);
    if (key != paste_event) return key;
    start_paste();
  }
}

// Takes the paste's bytes in as far as they go: a piece once it is full or
// the paste is over, nothing while it waits for more.
std::optional<KeyPress> KeyDecoder::continue_paste(std::int64_t now_ms) {
  for (;;) {
    if (paste_text_.size() >= options_.paste_piece_bytes) {
      return send_piece(options_.utf8 ? whole_characters(paste_text_) : paste_text_.size());
    }
    const PasteStep step = paste_step(start_);
    switch (step.kind) {
      case PasteStep::text:
      case PasteStep::escape:
        feed_paste(step.length);
        break;
      case PasteStep::start_marker:
        start_ += step.length;
        break;
      case PasteStep::end_marker:
        start_ += step.length;
        return end_paste();
      case PasteStep::partial_marker:
        // A marker cut off by the end of the paste is pasted bytes.
        if (!paste_timed_out(now_ms)) return std::nullopt;
        feed_paste(step.length);
        break;
      case PasteStep::pause:
        return end_paste();
      case PasteStep::more:
        if (!paste_timed_out(now_ms)) return std::nullopt;
        return end_paste();
    }
  }
}

std::optional<KeyPress> KeyDecoder::end_paste() {
  in_paste_ = false;
  std::optional<KeyPress> piece;
  // An empty paste still says it happened.
  if (!paste_text_.empty() || !piece_sent_) piece = send_piece(paste_text_.size());
  std::string().swap(paste_text_);  // the room a long paste took is given back
  return piece;
}

KeyPress KeyDecoder::send_piece(std::size_t length) {
  ready_.text.assign(paste_text_, 0, length);
  ready_.starts_paste = !piece_sent_;
  paste_text_.erase(0, length);
  piece_sent_ = true;
  piece_ready_ = true;
  return paste_event;
}

void KeyDecoder::feed_paste(std::size_t length) {
  // The text never outgrows a piece: no more bytes go in than there is room
  // for (the filter makes no more bytes than it is given), whatever step
  // they belong to; the rest waits for the next piece. Its room doubles, as
  // a string's would, but goes to a whole piece rather than past it.
  length = std::min(length, options_.paste_piece_bytes - paste_text_.size());
  const std::size_t needed = paste_text_.size() + length;
  if (needed > paste_text_.capacity()) {
    const std::size_t doubled = std::max(needed, 2 * paste_text_.capacity());
    paste_text_.reserve(2 * doubled > options_.paste_piece_bytes ? options_.paste_piece_bytes
                                                                 : doubled);
  }
  filter_.feed(std::string_view(buffer_).substr(start_, length), paste_text_);
  start_ += length;
}

bool KeyDecoder::paste_timed_out(std::int64_t now_ms) const {
  return now_ms != no_time && quiet_known_ && now_ms - last_byte_ms_ >= options_.paste_timeout_ms;
}

KeyDecoder::PasteStep KeyDecoder::paste_step(std::size_t at) const {
  // A paste's bytes end where nothing came for the paste's time-out.
  const auto pause = std::lower_bound(paste_pauses_.begin(), paste_pauses_.end(), at);
  const bool paused = pause != paste_pauses_.end();
  const std::size_t limit = paused ? *pause : buffer_.size();
  if (at == limit) return {paused ? PasteStep::pause : PasteStep::more, 0};
  const std::string_view bytes = std::string_view(buffer_).substr(at, limit - at);
  if (byte_at(bytes, 0) != esc) {
    const void* found = std::memchr(bytes.data(), esc, bytes.size());
    const std::size_t length =
        found == nullptr ? bytes.size()
                         : static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    return {PasteStep::text, length};
  }
  const std::string_view start = options_.paste_start;
  const std::string_view end = options_.paste_end;
  if (bytes.starts_with(end)) return {PasteStep::end_marker, end.size()};
  if (bytes.starts_with(start)) return {PasteStep::start_marker, start.size()};
  if (!paused && (end.starts_with(bytes) || start.starts_with(bytes))) {
    return {PasteStep::partial_marker, bytes.size()};
  }
  return {PasteStep::escape, 1};
}

std::optional<std::int64_t> KeyDecoder::deadline() const {
  const Grammar grammar{table_, options_.utf8, options_.paste_start, clicks_};
  bool pasting = in_paste_;
  // Only the last key or paste can be incomplete; the ones before it are
  // skipped.
  for (std::size_t at = start_;;) {
    if (pasting) {
      const PasteStep step = paste_step(at);
      if (step.kind == PasteStep::partial_marker || step.kind == PasteStep::more) {
        // Not yet seen quiet: the terminal must be looked at first.
        return quiet_known_ ? last_byte_ms_ + options_.paste_timeout_ms : last_byte_ms_;
      }
      at += step.length;
      pasting = step.kind != PasteStep::end_marker && step.kind != PasteStep::pause;
      continue;
    }
    if (at == buffer_.size()) return std::nullopt;
    const Stretch stretch = stretch_from(at);
    const std::optional<Unit> unit = decode_unit(stretch.bytes, stretch.paused, grammar);
    if (!unit) return quiet_known_ ? last_byte_ms_ + delay_ms_ : last_byte_ms_;
    at += unit->length;
    pasting = unit->key == paste_event;
  }
}

bool KeyDecoder::empty() const { return start_ == buffer_.size() && !in_paste_; }

std::size_t KeyDecoder::held_bytes() const {
  return buffer_.capacity() + paste_text_.capacity() + ready_.text.capacity();
}

KeyDecoder::Stretch KeyDecoder::stretch_from(std::size_t at) const {
  const auto pause = std::upper_bound(pauses_.begin(), pauses_.end(), at);
  const bool paused = pause != pauses_.end();
  const std::size_t limit = paused ? *pause : buffer_.size();
  return {std::string_view(buffer_).substr(at, limit - at), paused};
}

void KeyDecoder::discard_consumed() {
  pauses_.erase(pauses_.begin(), std::upper_bound(pauses_.begin(), pauses_.end(), start_));
  // A paste's pause right at the next byte still ends the paste there.
  paste_pauses_.erase(paste_pauses_.begin(),
                      std::lower_bound(paste_pauses_.begin(), paste_pauses_.end(), start_));
  // Decoded bytes are dropped once all are decoded, or once they are most
  // of the buffer, so that a long burst is not moved again for every key.
  constexpr std::size_t keep_below = 4096;
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
    pauses_.clear();
    // A pause right at the next byte still ends a paste there.
    for (std::size_t& pause : paste_pauses_) pause = 0;
    return;
  }
  if (start_ < keep_below || start_ < buffer_.size() / 2) return;
  buffer_.erase(0, start_);
  for (std::size_t& pause : pauses_) pause -= start_;
  for (std::size_t& pause : paste_pauses_) pause -= start_;
  start_ = 0;
}

}  // namespace fieldentry
