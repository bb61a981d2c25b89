#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/terminfo.h"
#include "support/visible_bytes.h"

namespace fieldentry {

void PrintTo(const KeyPress& key, std::ostream* out) {
  *out << (key.extended ? "extended(" : "ordinary(") << key.code << ")";
}

namespace {

using namespace std::string_literals;

constexpr int delay = 50;

const KeyPress unknown = extended(scan::unknown);
const KeyPress esc_key = ordinary(key::escape);

KeyPress typed(char c) { return ordinary(static_cast<unsigned char>(c)); }

using test_support::visible;

std::vector<KeyPress> drain(KeyDecoder& decoder, std::int64_t now_ms) {
  std::vector<KeyPress> keys;
  while (const std::optional<KeyPress> key = decoder.next(now_ms)) keys.push_back(*key);
  return keys;
}

struct Case {
  std::string bytes;
  std::vector<KeyPress> keys;
};

// Each case arrives in one push and must decode without waiting for a timeout.
void expect_immediate(const std::vector<Case>& cases, const KeyTable& table) {
  for (const Case& c : cases) {
    SCOPED_TRACE(visible(c.bytes));
    KeyDecoder decoder(table, delay);
    decoder.push(c.bytes, 1000);
    EXPECT_EQ(drain(decoder, 1000), c.keys);
    EXPECT_TRUE(decoder.empty());
    EXPECT_EQ(decoder.deadline(), std::nullopt);
  }
}

TEST(KeyDecoderTest, SingleBytes) {
  expect_immediate(
      {
          {"\x7f", {ordinary(key::backspace)}},
          {"\x08", {ordinary(key::backspace)}},
          {"\r", {ordinary(key::enter)}},
          {"\t", {ordinary(key::tab)}},
          {"\x01", {ordinary(1)}},
          {"\n", {ordinary(10)}},
          {"\x1f", {ordinary(0x1f)}},
          {"\x00"s, {unknown}},
          {" ", {typed(' ')}},
          {"~", {typed('~')}},
          {"aZ9", {typed('a'), typed('Z'), typed('9')}},
      },
      common_key_sequences());
}

TEST(KeyDecoderTest, CommonSequences) {
  expect_immediate(
      {
          {"\x1b[A", {extended(scan::up)}},
          {"\x1b[B", {extended(scan::down)}},
          {"\x1b[C", {extended(scan::right)}},
          {"\x1b[D", {extended(scan::left)}},
          {"\x1bOA", {extended(scan::up)}},
          {"\x1bOD", {extended(scan::left)}},
          {"\x1b[H", {extended(scan::home)}},
          {"\x1bOF", {extended(scan::end)}},
          {"\x1b[1~", {extended(scan::home)}},
          {"\x1b[7~", {extended(scan::home)}},
          {"\x1b[4~", {extended(scan::end)}},
          {"\x1b[8~", {extended(scan::end)}},
          {"\x1b[2~", {extended(scan::insert)}},
          {"\x1b[3~", {extended(scan::del)}},
          {"\x1b[5~", {extended(scan::page_up)}},
          {"\x1b[6~", {extended(scan::page_down)}},
          {"\x1bOP", {extended(scan::f1)}},
          {"\x1bOS", {extended(scan::f4)}},
          {"\x1b[11~", {extended(scan::f1)}},
          {"\x1b[14~", {extended(scan::f4)}},
          {"\x1b[15~", {extended(scan::f5)}},
          {"\x1b[17~", {extended(scan::f6)}},
          {"\x1b[21~", {extended(scan::f10)}},
          {"\x1b[[A", {extended(scan::f1)}},
          {"\x1b[[E", {extended(scan::f5)}},
          {"\x1bOM", {ordinary(key::enter)}},
          // Modified keys and F11/F12 have no PC code here.
          {"\x1b[1;5C", {unknown}},
          {"\x1b[15;2~", {unknown}},
          {"\x1bO2P", {unknown}},
          {"\x1b[23~", {unknown}},
          {"\x1b[24~", {unknown}},
      },
      common_key_sequences());
}

TEST(KeyDecoderTest, EveryCommonEntryIsOneWholeSequence) {
  const KeyTable table = common_key_sequences();
  for (const KeySequence& entry : table) {
    SCOPED_TRACE(visible(entry.bytes));
    KeyDecoder decoder(table, delay);
    decoder.push(entry.bytes + "x", 0);
    EXPECT_EQ(drain(decoder, 0), (std::vector<KeyPress>{entry.key, typed('x')}));
  }
}

// None of these is in the table: each is one unknown key, and the byte after
// it is neither swallowed nor part of it.
TEST(KeyDecoderTest, UnlistedSequencesAreOneUnknownKey) {
  const std::vector<std::string> sequences = {
      "\x1b[1;5C",         // plain CSI with parameters
      "\x1b[?25;1 q",      // private parameters and an intermediate byte
      "\x1b[1 2~",         // parameter after an intermediate: malformed, still one key
      "\x1b[2$",           // rxvt Shift+Insert
      "\x1b[3^",           // rxvt Ctrl+Delete
      "\x1b[3@",           // rxvt Ctrl+Shift+Delete
      "\x1b[M !\"",        // X10 mouse report
      "\x1b[M\x1b\xff\r",  // X10 mouse report with arbitrary bytes
      "\x1b[<0;10;5M",     // SGR mouse press
      "\x1b[<0;10;5m",     // SGR mouse release
      "\x1b[1M",           // 'M' after parameters is a plain final byte
      "\x1b[[Z",           // Linux console form with an unlisted letter
      "\x1bO2P",           // SS3 with a modifier
      "\x1bOx",            // keypad in application mode
  };
  std::vector<Case> cases;
  for (const std::string& sequence : sequences) {
    cases.push_back({sequence + "x", {unknown, typed('x')}});
  }
  expect_immediate(cases, common_key_sequences());
}

TEST(KeyDecoderTest, TableDecidesTheKey) {
  const KeyTable table = {
      // Earlier entries win over later duplicates.
      {"\x1b[A", extended(scan::f5)},
      {"\x1b[A", extended(scan::up)},
      // VT52 arrows are Alt+key by syntax.
      {"\x1b\x41", extended(scan::up)},
      {"\x1b[2$", extended(scan::insert)},
      {"\x1b[3^", extended(scan::del)},
      {"\x1b[[Z", extended(scan::f9)},
      {"\x1b[M !\"", extended(scan::f8)},
      // Single bytes are never looked up.
      {"\x7f", extended(scan::del)},
      {"\x1b", extended(scan::f2)},
  };
  expect_immediate(
      {
          {"\x1b[A", {extended(scan::f5)}},
          {"\x1b\x41", {extended(scan::up)}},
          {"\x1b[2$", {extended(scan::insert)}},
          {"\x1b[3^", {extended(scan::del)}},
          {"\x1b[[Z", {extended(scan::f9)}},
          {"\x1b[M !\"", {extended(scan::f8)}},
          {"\x7f", {ordinary(key::backspace)}},
          {"\x1b\x1b[B", {esc_key, unknown}},
      },
      table);
}

TEST(KeyDecoderTest, AltKeysAndDoubleEscape) {
  expect_immediate(
      {
          {"\x1bx", {unknown}},
          {"\x1b\r", {unknown}},
          {"\x1b\x7f", {unknown}},
          {"\x1b\x1b[A", {esc_key, extended(scan::up)}},
          {"\x1b\x1b\x1bx", {esc_key, esc_key, unknown}},
          {"\x1b\xc3\xa9x", {unknown, typed('x')}},
          {"\x1b\xc3x", {unknown, typed('x')}},
          {"\x1b\xa9x", {unknown, typed('x')}},
      },
      common_key_sequences());
}

TEST(KeyDecoderTest, ByteThatCannotContinueEndsTheSequence) {
  expect_immediate(
      {
          {"\x1b[1\r", {unknown, ordinary(key::enter)}},
          {"\x1b[1;\x1b[A", {unknown, extended(scan::up)}},
          {"\x1b[\x7f", {unknown, ordinary(key::backspace)}},
          {"\x1b[2\xc3\xa9", {unknown, unknown}},
          {"\x1b[[\x01", {unknown, ordinary(1)}},
          {"\x1bO\t", {unknown, ordinary(key::tab)}},
          {"\x1bO5\x00"s, {unknown, unknown}},
      },
      common_key_sequences());
}

TEST(KeyDecoderTest, Utf8) {
  expect_immediate(
      {
          {"\xc3\xa9", {unknown}},
          {"\xe2\x82\xac", {unknown}},
          {"\xf0\x9f\x98\x80", {unknown}},
          {"a\xc3\xa9z", {typed('a'), unknown, typed('z')}},
          {"\xc3Z", {ordinary(0xc3), typed('Z')}},
          {"\xe2\x82Z", {ordinary(0xe2), ordinary(0x82), typed('Z')}},
          {"\xe1\xe1z", {ordinary(0xe1), ordinary(0xe1), typed('z')}},
          {"\x80", {ordinary(0x80)}},
          {"\xbf\xbf", {ordinary(0xbf), ordinary(0xbf)}},
          {"\xc0\x80", {ordinary(0xc0), ordinary(0x80)}},
          {"\xc1\xbf", {ordinary(0xc1), ordinary(0xbf)}},
          {"\xf5", {ordinary(0xf5)}},
          {"\xff", {ordinary(0xff)}},
          // Overlong, surrogate and past U+10FFFF: not characters.
          {"\xe0\x80\x80", {ordinary(0xe0), ordinary(0x80), ordinary(0x80)}},
          {"\xed\xa0\x80", {ordinary(0xed), ordinary(0xa0), ordinary(0x80)}},
          {"\xf4\x90\x80\x80", {ordinary(0xf4), ordinary(0x90), ordinary(0x80), ordinary(0x80)}},
          {"\xf4\x8f\xbf\xbf", {unknown}},
          {"\xc3\x1b[A", {ordinary(0xc3), extended(scan::up)}},
      },
      common_key_sequences());
}

// Incomplete at the end of a push: nothing before the delay, then resolved.
TEST(KeyDecoderTest, IncompleteSequenceResolvesWhenTheDelayRunsOut) {
  const std::vector<std::pair<Case, std::vector<KeyPress>>> cases = {
      {{"\x1b", {}}, {esc_key}},
      {{"a\x1b", {typed('a')}}, {esc_key}},
      {{"\x1b\x1b", {esc_key}}, {esc_key}},
      {{"\x1b[", {}}, {unknown}},
      {{"\x1b[1;", {}}, {unknown}},
      {{"\x1b[[", {}}, {unknown}},
      {{"\x1b[M !", {}}, {unknown}},
      {{"\x1bO", {}}, {unknown}},
      {{"\x1bO2", {}}, {unknown}},
      {{"\x1b\xe2\x82", {}}, {unknown}},
      {{"\xe1", {}}, {ordinary(0xe1)}},
      {{"\xe2\x82", {}}, {ordinary(0xe2), ordinary(0x82)}},
      {{"\xf0\x9f\x98", {}}, {ordinary(0xf0), ordinary(0x9f), ordinary(0x98)}},
  };
  const std::int64_t pushed_at = 1000;
  for (const auto& [early, late] : cases) {
    SCOPED_TRACE(visible(early.bytes));
    KeyDecoder decoder(common_key_sequences(), delay);
    decoder.push(early.bytes, pushed_at);
    EXPECT_EQ(drain(decoder, pushed_at + delay - 1), early.keys);
    EXPECT_FALSE(decoder.empty());
    EXPECT_EQ(decoder.deadline(), pushed_at + delay);
    EXPECT_EQ(drain(decoder, pushed_at + delay), late);
    EXPECT_TRUE(decoder.empty());
    EXPECT_EQ(decoder.deadline(), std::nullopt);
  }
}

struct Arrival {
  std::int64_t at_ms;
  std::string bytes;
};

struct TimedCase {
  std::vector<Arrival> arrivals;
  std::vector<KeyPress> keys;
};

std::string describe(const std::vector<Arrival>& arrivals) {
  std::string out;
  for (const Arrival& a : arrivals) out += std::to_string(a.at_ms) + ":" + visible(a.bytes) + " ";
  return out;
}

// Decodes with and without reading keys between pushes; both must agree.
void expect_timed(const std::vector<TimedCase>& cases) {
  for (const TimedCase& c : cases) {
    for (const bool read_between : {false, true}) {
      SCOPED_TRACE(describe(c.arrivals) + (read_between ? "read between" : "read at end"));
      KeyDecoder decoder(common_key_sequences(), delay);
      std::vector<KeyPress> keys;
      for (const Arrival& a : c.arrivals) {
        decoder.push(a.bytes, a.at_ms);
        if (read_between) {
          for (const KeyPress& k : drain(decoder, a.at_ms)) keys.push_back(k);
        }
      }
      for (const KeyPress& k : drain(decoder, c.arrivals.back().at_ms + delay)) keys.push_back(k);
      EXPECT_EQ(keys, c.keys);
      EXPECT_TRUE(decoder.empty());
    }
  }
}

TEST(KeyDecoderTest, PauseInTypingEndsThePendingSequence) {
  expect_timed({
      {{{0, "\x1b"}, {delay, "x"}}, {esc_key, typed('x')}},
      {{{0, "\x1b"}, {delay - 1, "x"}}, {unknown}},
      {{{0, "\x1b"}, {delay, "[A"}}, {esc_key, typed('['), typed('A')}},
      {{{0, "\x1b"}, {delay, "\x1b"}, {2 * delay, "x"}}, {esc_key, esc_key, typed('x')}},
      {{{0, "\x1b"}, {delay, "\x1b"}, {2 * delay - 1, "x"}}, {esc_key, unknown}},
      {{{0, "\x1b[1;"}, {delay, "5C"}}, {unknown, typed('5'), typed('C')}},
      {{{0, "\xc3"}, {delay, "\xa9"}}, {ordinary(0xc3), ordinary(0xa9)}},
      {{{0, "\xc3"}, {delay - 1, "\xa9"}}, {unknown}},
      // Each piece within the delay of the previous one, though not of the first.
      {{{0, "\x1b"}, {30, "[1"}, {60, "5~"}}, {extended(scan::f5)}},
  });
}

TEST(KeyDecoderTest, SplitArrivalDecodesLikeOnePush) {
  const std::vector<Case> pieces = {
      {"a", {typed('a')}},
      {"\x1b[15~", {extended(scan::f5)}},
      {"\xe2\x82\xac", {unknown}},
      {"\x1bOP", {extended(scan::f1)}},
      {"\x1b[M !\"", {unknown}},
      {"\x1b[<0;10;5M", {unknown}},
      {"\x1b[[B", {extended(scan::f2)}},
      {"\x1b[2$", {unknown}},
      {"\xc3Z", {ordinary(0xc3), typed('Z')}},
      {"\x1bx", {unknown}},
      {"\x7f", {ordinary(key::backspace)}},
      {"\x1b[1;5C", {unknown}},
      {"\x1b\x1b[A", {esc_key, extended(scan::up)}},
      {"z", {typed('z')}},
      {"\x1b", {esc_key}},
  };
  std::string input;
  std::vector<KeyPress> keys;
  for (const Case& piece : pieces) {
    input += piece.bytes;
    keys.insert(keys.end(), piece.keys.begin(), piece.keys.end());
  }
  std::vector<TimedCase> cases;
  for (std::size_t split = 1; split < input.size(); ++split) {
    cases.push_back({{{0, input.substr(0, split)}, {delay - 1, input.substr(split)}}, keys});
  }
  TimedCase byte_by_byte;
  for (std::size_t i = 0; i < input.size(); ++i) {
    byte_by_byte.arrivals.push_back({static_cast<std::int64_t>(i), input.substr(i, 1)});
  }
  byte_by_byte.keys = keys;
  cases.push_back(byte_by_byte);
  expect_timed(cases);
}

TEST(KeyDecoderTest, DeadlineFollowsTheLastByte) {
  const std::vector<std::pair<std::vector<Arrival>, std::optional<std::int64_t>>> cases = {
      {{}, std::nullopt},
      {{{5, "ab"}}, std::nullopt},
      {{{5, "\x1b[A"}}, std::nullopt},
      {{{5, "ab\x1b"}}, 5 + delay},
      {{{5, "\xe2"}}, 5 + delay},
      {{{0, "\x1b"}, {30, "[1"}}, 30 + delay},
      {{{0, "\x1b"}, {60, "x"}}, std::nullopt},
      {{{0, "\x1b"}, {60, "\x1b"}}, 60 + delay},
  };
  for (const auto& [arrivals, deadline] : cases) {
    SCOPED_TRACE(describe(arrivals));
    KeyDecoder decoder(common_key_sequences(), delay);
    for (const Arrival& a : arrivals) decoder.push(a.bytes, a.at_ms);
    EXPECT_EQ(decoder.deadline(), deadline);
    EXPECT_EQ(decoder.empty(), arrivals.empty());
    if (deadline) {
      drain(decoder, *deadline - 1);
      EXPECT_EQ(decoder.deadline(), deadline);
      EXPECT_FALSE(decoder.empty());
      EXPECT_EQ(drain(decoder, *deadline).size(), 1u);
    } else {
      drain(decoder, 0);
    }
    EXPECT_TRUE(decoder.empty());
    EXPECT_EQ(decoder.deadline(), std::nullopt);
  }
}

TEST(KeyDecoderTest, LongBurstDecodesKeyByKeyInOrder) {
  const std::string pattern = "a\x1b[A\xc3\xa9\r\x1b[1;5C9";
  const std::vector<KeyPress> pattern_keys = {
      typed('a'), extended(scan::up), unknown, ordinary(key::enter), unknown, typed('9')};
  std::string burst;
  std::vector<KeyPress> expected;
  for (int i = 0; i < 2000; ++i) {
    burst += pattern;
    expected.insert(expected.end(), pattern_keys.begin(), pattern_keys.end());
  }
  KeyDecoder decoder(common_key_sequences(), delay);
  decoder.push(burst, 0);
  // Half of it read, then more arrives while the rest is still buffered.
  std::vector<KeyPress> keys;
  for (std::size_t i = 0; i < expected.size() / 2; ++i) keys.push_back(*decoder.next(0));
  decoder.push(burst, 1);
  const std::vector<KeyPress> one_burst = expected;
  expected.insert(expected.end(), one_burst.begin(), one_burst.end());
  for (const KeyPress& k : drain(decoder, 1)) keys.push_back(k);
  EXPECT_EQ(keys, expected);
  EXPECT_TRUE(decoder.empty());
}

// Read bytes are dropped from the buffer while a pause is still ahead of them.
TEST(KeyDecoderTest, PauseKeptWhenReadBytesAreDropped) {
  const std::string burst(10000, 'a');
  KeyDecoder decoder(common_key_sequences(), delay);
  decoder.push(burst + "\x1b", 0);
  decoder.push("x", delay);
  for (std::size_t i = 0; i < burst.size(); ++i) ASSERT_EQ(decoder.next(delay), typed('a'));
  decoder.push("y", delay + 1);
  EXPECT_EQ(drain(decoder, delay + 1), (std::vector<KeyPress>{esc_key, typed('x'), typed('y')}));
  EXPECT_TRUE(decoder.empty());
}

TEST(KeyDecoderTest, NothingBufferedNothingReturned) {
  KeyDecoder decoder(common_key_sequences(), delay);
  EXPECT_TRUE(decoder.empty());
  EXPECT_EQ(decoder.next(1000), std::nullopt);
  decoder.push("", 0);
  EXPECT_TRUE(decoder.empty());
  EXPECT_EQ(decoder.deadline(), std::nullopt);
}

}  // namespace
}  // namespace fieldentry

namespace fieldentry {
namespace {

// next_complete() never cuts a sequence short, however late it is asked:
// the caller reads what has arrived before it lets time decide.
TEST(KeyDecoderTest, NextCompleteLeavesIncompleteSequencesToTime) {
  KeyDecoder decoder(common_key_sequences(), 25);
  decoder.push("a\x1b[1", 1000);
  EXPECT_EQ(decoder.next_complete(), ordinary('a'));
  EXPECT_EQ(decoder.next_complete(), std::nullopt);
  EXPECT_EQ(decoder.next_complete(), std::nullopt) << "asked again, still waiting";
  decoder.push("5~", 1010);
  EXPECT_EQ(decoder.next_complete(), extended(scan::f5));
  decoder.push("\x1b", 1020);
  EXPECT_EQ(decoder.next_complete(), std::nullopt);
  EXPECT_EQ(decoder.next(1045), ordinary(key::escape));
}

}  // namespace
}  // namespace fieldentry
