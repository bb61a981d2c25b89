/*
 * Plays a scripted sequence of keys back to whoever polls. The scripting calls append to keys_,
 * and a resize, paste or click also appends its data to a queue of its own; poll_key takes an
 * event and its data off together. The pairing rests on order alone, so an event has to be queued
 * along with its data for later ones to match.
 */
#include <fieldentry/memory_console.h>
#include <fieldentry/text.h>
#include <utf8proc.h>

#include <algorithm>
#include <string>
#include <utility>

namespace fieldentry {

std::optional<KeyPress> MemoryConsole::poll_key() {
  if (keys_.empty()) return std::nullopt;
  KeyPress key = keys_.front();
  keys_.pop_front();
  // The screen takes its new size only now, when the event is read, not when the resize was
  // scripted; an event queued without a size leaves the screen alone.
  if (key == resize_event && !sizes_.empty()) {
    screen_.resize(sizes_.front().first, sizes_.front().second);
    sizes_.pop_front();
  }
  // Each key read drops the previous paste, so take_paste has to come before the next poll.
  last_paste_ = {};
  if (key == paste_event && !pastes_.empty()) {
    last_paste_ = std::move(pastes_.front());
    pastes_.pop_front();
  }
  last_click_ = {};
  if (key == click_event && !clicks_.empty()) {
    last_click_ = clicks_.front();
    clicks_.pop_front();
  }
  return key;
}

void MemoryConsole::wait_for_key() {
  if (keys_.empty()) throw KeyScriptExhausted();
}

bool MemoryConsole::wait_for_key(std::chrono::steady_clock::time_point /*deadline*/) {
  return !keys_.empty();
}

PastedText MemoryConsole::take_paste() { return std::exchange(last_paste_, {}); }

namespace {

KeyPress byte_key(unsigned char byte) { return ordinary(byte == 0x7F ? key::backspace : byte); }

}  // namespace

void MemoryConsole::type(std::string_view text) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (!utf8_ || byte < 0x80) {
      keys_.push_back(byte_key(byte));
      ++at;
      continue;
    }
    utf8proc_int32_t code_point = 0;
    const utf8proc_ssize_t length =
        utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &code_point);
    // An invalid byte gives one unknown key and is stepped over alone, so decoding resumes at the
    // byte after it.
    if (length <= 0) {
      keys_.push_back(extended(scan::unknown));
      ++at;
    } else {
      keys_.push_back(ordinary(code_point));
      at += static_cast<std::size_t>(length);
    }
  }
}

void MemoryConsole::paste(std::string_view raw, std::size_t piece_bytes) {
  const std::string text = paste_as_text(raw);
  // A piece of 0 bytes would leave end equal to at, and the loop would never advance.
  piece_bytes = std::max<std::size_t>(piece_bytes, 1);
  bool first = true;
  // The test on first lets an empty paste still queue one event.
  for (std::size_t at = 0; at < text.size() || first;) {
    std::size_t end = std::min(at + piece_bytes, text.size());
    // Pieces hold whole code points.
    while (end > at + 1 && end < text.size() &&
           (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
      --end;
    }
    pastes_.push_back({text.substr(at, end - at), first});
    keys_.push_back(paste_event);
    first = false;
    at = end;
  }
}

void MemoryConsole::resize(int rows, int columns) {
  // A size without cells fails here, where the test asks for it.
  if (rows < 1 || columns < 1) throw std::invalid_argument("a resize to no cells");
  sizes_.emplace_back(rows, columns);
  keys_.push_back(resize_event);
}

void MemoryConsole::click(int row, int column) {
  if (row < 1 || column < 1) {
    throw std::invalid_argument("a click at row " + std::to_string(row) + ", column " +
                                std::to_string(column) + ": both count from 1");
  }
  clicks_.push_back({row, column});
  keys_.push_back(click_event);
}

}  // namespace fieldentry
