// Turns the bytes a terminal sends into PC key presses. Pure: the caller
// reads the terminal, owns the clock and passes the time in.
#pragma once

#include <fieldentry/console.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fieldentry {

// A byte sequence the terminal sends and the key it stands for.
struct KeySequence {
  std::string bytes;
  KeyPress key;
};
using KeyTable = std::vector<KeySequence>;

// Escape sequences are split by their syntax (CSI, SS3, Alt+key) and then
// looked up in the table, so a sequence nobody listed still comes out as one
// unknown key instead of a burst of typed characters.
class KeyDecoder {
 public:
  // `table`: known multi-byte sequences (earlier entries win on duplicates);
  // `escape_delay_ms`: how long an incomplete sequence waits for its next byte.
  KeyDecoder(const KeyTable& table, int escape_delay_ms);

  // Bytes read from the terminal at time now_ms (any monotonic ms clock).
  void push(std::string_view bytes, std::int64_t now_ms);
  // The oldest complete key, or nothing. An incomplete sequence whose last
  // byte arrived escape_delay_ms or more before now_ms is resolved here.
  std::optional<KeyPress> next(std::int64_t now_ms);
  // The oldest key if it is complete whatever the time: nothing when the
  // bytes so far could still grow into a longer sequence.
  std::optional<KeyPress> next_complete();
  // The time at which next() will resolve the pending incomplete sequence,
  // or nothing when no incomplete sequence is pending.
  std::optional<std::int64_t> deadline() const;
  // True when no bytes at all are buffered.
  bool empty() const;

 private:
  // Buffered bytes from some offset up to the next pause in typing, and
  // whether such a pause (rather than the end of the buffer) ends them.
  struct Stretch {
    std::string_view bytes;
    bool paused;
  };

  Stretch stretch_from(std::size_t at) const;
  void discard_consumed();

  KeyTable table_;
  int delay_ms_;
  std::string buffer_;
  std::size_t start_ = 0;  // first byte not yet decoded
  // Buffer offsets where bytes arrived delay_ms_ or more after the previous
  // ones: nothing pending before such a point may be continued past it.
  std::vector<std::size_t> pauses_;
  std::int64_t last_byte_ms_ = 0;
};

}  // namespace fieldentry
