// Turns the bytes a terminal sends into PC key presses and pasted text.
// Pure: the caller reads the terminal, owns the clock and passes the time in.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/text.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fieldentry {

// A byte sequence the terminal sends and the key it stands for.
struct KeySequence {
  std::string bytes;
  KeyPress key;
};
using KeyTable = std::vector<KeySequence>;

inline constexpr int default_paste_timeout_ms = 1000;
inline constexpr std::size_t default_paste_piece_bytes = std::size_t{64} * 1024;
// The longest escape sequence there is: far past any key or mouse report a
// terminal sends (a few dozen bytes), and short enough that bytes which
// never end one cost time in proportion to their number.
inline constexpr std::size_t longest_sequence_bytes = 512;

struct KeyDecoderOptions {
  // The terminal's text is UTF-8: a character is one key with its code
  // point, and a byte that is not UTF-8 is an unknown key. Otherwise every
  // byte is a key of its own.
  bool utf8 = true;
  // What a terminal in bracketed-paste mode sends before and after a paste;
  // both start with ESC. Empty: the terminal brackets no pastes, and such
  // bytes are keys like any others.
  std::string paste_start = {};
  std::string paste_end = {};
  // A paste whose end never comes ends once no byte has come for this long,
  // so that a lost end marker does not swallow the user's typing.
  int paste_timeout_ms = default_paste_timeout_ms;
  // A paste comes out in pieces of at most this much text (at least 4).
  std::size_t paste_piece_bytes = default_paste_piece_bytes;
};

// Escape sequences are split by their syntax (CSI, SS3, Alt+key) and then
// looked up in the table, so a sequence nobody listed still comes out as one
// unknown key instead of a burst of typed characters. An ESC before a whole
// CSI or SS3 sequence is Alt with that key (rxvt sends Alt+Up as
// ESC ESC [ A): one key, looked up whole; ESC ESC with nothing after it is
// two Esc keys. A sequence still unfinished at longest_sequence_bytes ends
// there, its bytes one unknown key, and the bytes after it are read afresh.
//
// Mouse reports are keys like any others (one unknown key each) until the
// console asks for clicks (report_clicks). Then they are never keys: the
// press of a button (the left, middle or right one, modifiers or not) in an
// SGR report (ESC [ < b ; x ; y M) or in X10's (ESC [ M and three bytes)
// comes out as click_event, whose cell take_click hands over; a release,
// motion, the wheel, a report that makes no sense and focus reports
// (ESC [ I, ESC [ O) come out as nothing at all, silently, whatever their
// length (up to longest_sequence_bytes, as for any sequence). Reports are
// no keys: an ESC before one is the Esc key.
//
// The bytes between a paste's start and end markers are never keys: they
// come out as paste_event, one for each piece, whose text take_paste hands
// over (see PastedText in console.h): a piece whenever the text reaches
// paste_piece_bytes, and one at the end (one with empty text for an empty
// paste). A start marker inside a paste is dropped. Only a piece of text and
// the bytes of one push are ever held, however long the paste.
class KeyDecoder {
 public:
  // `table`: known multi-byte sequences (earlier entries win on duplicates);
  // `escape_delay_ms`: how long an incomplete sequence waits for its next byte.
  KeyDecoder(const KeyTable& table, int escape_delay_ms, KeyDecoderOptions options = {});

  // Bytes read from the terminal at time now_ms (any monotonic ms clock).
  // `took_all`: the read took everything the terminal had sent. When it
  // did not (a busy program, a full buffer), what follows was already
  // there: it continues these bytes however late it is read, and the wait
  // for the rest of a sequence starts only once note_quiet says so.
  void push(std::string_view bytes, std::int64_t now_ms, bool took_all = true);
  // The terminal was found with nothing more to read at now_ms.
  void note_quiet(std::int64_t now_ms);
  // The oldest complete key, or nothing. An incomplete sequence whose last
  // byte arrived escape_delay_ms or more before now_ms is resolved here, and
  // a paste whose last byte arrived paste_timeout_ms or more before ends.
  std::optional<KeyPress> next(std::int64_t now_ms);
  // The oldest key if it is complete whatever the time: nothing when the
  // bytes so far could still grow into a longer sequence.
  std::optional<KeyPress> next_complete();
  // The text of the paste_event next() or next_complete() has just
  // returned; empty otherwise. The text is gone after the next call.
  PastedText take_paste();
  // Mouse reports from now on are clicks and nothing (on), or keys (off).
  void report_clicks(bool on) { clicks_ = on; }
  // The cell of the click_event next() or next_complete() has just
  // returned; row 0 otherwise. Gone after the next call.
  MouseClick take_click() { return std::exchange(click_, {}); }
  // The time at which next() will resolve the pending incomplete sequence
  // or end the paste under way, or nothing when neither is pending.
  std::optional<std::int64_t> deadline() const;
  // True when no bytes at all are buffered and no paste is under way.
  bool empty() const;
  // Memory held for bytes and pasted text, in bytes.
  std::size_t held_bytes() const;

 private:
  // Buffered bytes from some offset up to the next pause in typing, and
  // whether such a pause (rather than the end of the buffer) ends them.
  struct Stretch {
    std::string_view bytes;
    bool paused;
  };
  // What comes next in a paste's bytes.
  struct PasteStep {
    enum Kind {
      text,            // bytes with no ESC
      escape,          // an ESC that starts no marker
      start_marker,    // dropped
      end_marker,      // the end of the paste
      partial_marker,  // the start of a marker, up to the last byte
      pause,           // the paste's bytes are over: nothing came for too long
      more,            // every byte is read: more may come
    };
    Kind kind;
    std::size_t length;
  };

  // `now_ms`: the time, or a value below any (next_complete) when only the
  // pauses seen count. A KeyPress that is no key stands for none.
  KeyPress take_next(std::int64_t now_ms);
  KeyPress next_key(std::int64_t now_ms);
  void start_paste();
  KeyPress next_in_paste(std::int64_t now_ms);
  std::optional<KeyPress> continue_paste(std::int64_t now_ms);
  std::optional<KeyPress> end_paste();
  KeyPress send_piece(std::size_t length);
  void feed_paste(std::size_t length);
  bool paste_timed_out(std::int64_t now_ms) const;
  PasteStep paste_step(std::size_t at) const;
  Stretch stretch_from(std::size_t at) const;
  void discard_consumed();

  KeyTable table_;
  int delay_ms_;
  KeyDecoderOptions options_;
  bool clicks_ = false;
  MouseClick click_;  // of the click_event just returned
  std::string buffer_;
  std::size_t start_ = 0;  // first byte not yet decoded
  // Buffer offsets where bytes arrived delay_ms_ or more after the previous
  // ones: nothing pending before such a point may be continued past it.
  std::vector<std::size_t> pauses_;
  // The same for paste_timeout_ms: a paste under way ends there.
  std::vector<std::size_t> paste_pauses_;
  // Since when the terminal is known to have sent nothing more; unknown
  // (a read that did not take everything) until quiet_known_.
  std::int64_t last_byte_ms_ = 0;
  bool quiet_known_ = true;

  bool in_paste_ = false;
  bool piece_sent_ = false;  // of the paste under way
  PasteFilter filter_;
  std::string paste_text_;    // filtered, not yet sent
  PastedText ready_;          // the piece of the paste_event just returned
  bool piece_ready_ = false;  // ready_ holds a piece not yet taken
};

}  // namespace fieldentry
