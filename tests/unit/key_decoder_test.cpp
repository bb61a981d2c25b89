#include "terminal/unix/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/visible_bytes.h"
#include "terminal/unix/exact_keys.h"
#include "terminal/unix/terminfo.h"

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
          {"\x1b[Z", {extended(scan::shift_tab)}},
          // Modified keys other than Ctrl+Left/Right and F11/F12 have no PC
          // code here.
          {"\x1b[1;5A", {unknown}},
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

// ESC before any CSI or SS3 key a terminal lists is Alt with it: one key,
// refused, and never the Esc key that ends a field.
// Alt+Down is a key of its own (a choice field's list); Alt with any other
// listed sequence is one unknown key.
TEST(KeyDecoderTest, AltWithEveryListedSequenceIsOneKey) {
  for (const char* term : {"rxvt-unicode-256color", "xterm-256color", "linux"}) {
    SCOPED_TRACE(term);
    ASSERT_TRUE(terminfo::setup_named(term));
    const KeyTable table = terminal_key_table();
    for (const KeySequence& entry : table) {
      if (entry.bytes.size() < 3 || (entry.bytes[1] != '[' && entry.bytes[1] != 'O')) continue;
      SCOPED_TRACE(visible(entry.bytes));
      KeyDecoder decoder(table, delay);
      decoder.push("\x1b" + entry.bytes + "x", 0);
      const KeyPress with_alt =
          entry.key == extended(scan::down) ? extended(scan::alt_down) : unknown;
      EXPECT_EQ(drain(decoder, 0), (std::vector<KeyPress>{with_alt, typed('x')}));
    }
  }
}

// None of these is in the table: each is one unknown key, and the byte after
// it is neither swallowed nor part of it.
TEST(KeyDecoderTest, UnlistedSequencesAreOneUnknownKey) {
  const std::vector<std::string> sequences = {
      "\x1b[1;5A",         // plain CSI with parameters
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
      // Alt with a key is looked up whole.
      {"\x1b\x1b[C", extended(scan::f7)},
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
          {"\x1b\x1b[B", {unknown}},
          {"\x1b\x1b[C", {extended(scan::f7)}},
      },
      table);
}

TEST(KeyDecoderTest, AltKeysAndDoubleEscape) {
  expect_immediate(
      {
          {"\x1bx", {unknown}},
          {"\x1b\r", {unknown}},
          {"\x1b\x7f", {unknown}},
          // Alt with a cursor or editing key, as rxvt sends it.
          {"\x1b\x1b[A", {unknown}},
          {"\x1b\x1b[D", {unknown}},
          {"\x1b\x1b[3~", {unknown}},
          {"\x1b\x1bOA", {unknown}},
          {"\x1b\x1b[[A", {unknown}},
          {"\x1b\x1b[1;5Cx", {unknown, typed('x')}},
          // Alt is one ESC; nothing else is Alt with what follows.
          {"\x1b\x1b\x1b[A", {esc_key, unknown}},
          {"\x1b\x1b\x1bx", {esc_key, esc_key, unknown}},
          {"\x1b\x1bx", {esc_key, unknown}},
          {"\x1b\x1b[1\r", {esc_key, unknown, ordinary(key::enter)}},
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
          {"\x1b[2\xc3\xa9", {unknown, ordinary(0xe9)}},
          {"\x1b[[\x01", {unknown, ordinary(1)}},
          {"\x1bO\t", {unknown, ordinary(key::tab)}},
          {"\x1bO5\x00"s, {unknown, unknown}},
      },
      common_key_sequences());
}

KeyDecoderOptions bytes_mode() { return {.utf8 = false}; }

struct ModeCase {
  std::string input;
  std::vector<KeyPress> on_utf8;       // on a terminal whose text is UTF-8
  std::vector<KeyPress> without_utf8;  // on one whose text is not
};

std::vector<KeyPress> byte_keys(std::string_view bytes) {
  std::vector<KeyPress> keys;
  for (const char c : bytes) keys.push_back(typed(c));
  return keys;
}

// Characters are keys with their code points on UTF-8; elsewhere each byte
// is a key. Neither waits for anything here.
TEST(KeyDecoderTest, CharactersInBothModes) {
  const std::vector<std::pair<std::string, std::vector<KeyPress>>> utf8_cases = {
      {"\xc3\xa9", {ordinary(0xe9)}},                                      // é
      {"\xc3\xbc", {ordinary(0xfc)}},                                      // ü
      {"\xe4\xb8\xad\xe6\x96\x87", {ordinary(0x4e2d), ordinary(0x6587)}},  // 中文
      {"\xe2\x82\xac", {ordinary(0x20ac)}},                                // €
      {"\xf0\x9f\x98\x80", {ordinary(0x1f600)}},                           // an emoji
      {"\xf4\x8f\xbf\xbf", {ordinary(0x10ffff)}},                          // the last code point
      // A flag is two regional indicators: two keys, joined by the field.
      {"\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa", {ordinary(0x1f1e9), ordinary(0x1f1ea)}},
      // e and a combining acute accent.
      {"e\xcc\x81", {typed('e'), ordinary(0x301)}},
      {"a\xc3\xa9z", {typed('a'), ordinary(0xe9), typed('z')}},
      // Not characters: each byte is an unknown key.
      {"\xc3Z", {unknown, typed('Z')}},
      {"\xe2\x82Z", {unknown, unknown, typed('Z')}},
      {"\xe1\xe1z", {unknown, unknown, typed('z')}},
      {"\x80", {unknown}},
      {"\xbf\xbf", {unknown, unknown}},
      {"\xc0\x80", {unknown, unknown}},
      {"\xc1\xbf", {unknown, unknown}},
      {"\xf5", {unknown}},
      {"\xff", {unknown}},
      // Overlong, surrogate and past U+10FFFF.
      {"\xe0\x80\x80", {unknown, unknown, unknown}},
      {"\xed\xa0\x80", {unknown, unknown, unknown}},
      {"\xf4\x90\x80\x80", {unknown, unknown, unknown, unknown}},
      {"\xc3\x1b[A", {unknown, extended(scan::up)}},
      // Alt with a character, or with a byte, is one key.
      {"\x1b\xc3\xa9x", {unknown, typed('x')}},
      {"\x1b\xe9x", {unknown, typed('x')}},
  };
  std::vector<ModeCase> cases;
  for (const auto& [bytes, keys] : utf8_cases) {
    std::vector<KeyPress> each_byte = byte_keys(bytes);
    // Without UTF-8 only Esc and the byte after it make a key.
    if (bytes.starts_with('\x1b')) {
      each_byte.erase(each_byte.begin(), each_byte.begin() + 2);
      each_byte.insert(each_byte.begin(), unknown);
    } else if (const std::size_t at = bytes.find("\x1b[A"); at != std::string::npos) {
      each_byte.resize(at);
      each_byte.push_back(extended(scan::up));
    }
    cases.push_back({bytes, keys, each_byte});
  }
  for (const ModeCase& c : cases) {
    for (const bool utf8 : {true, false}) {
      SCOPED_TRACE(visible(c.input) + (utf8 ? " on UTF-8" : " without UTF-8"));
      KeyDecoder decoder(common_key_sequences(), delay, {.utf8 = utf8});
      decoder.push(c.input, 1000);
      EXPECT_EQ(drain(decoder, 1000), utf8 ? c.on_utf8 : c.without_utf8);
      EXPECT_TRUE(decoder.empty());
      EXPECT_EQ(decoder.deadline(), std::nullopt);
    }
  }
}

// What would be the start of a character on UTF-8 is a whole key at once.
TEST(KeyDecoderTest, WithoutUtf8NoByteWaitsForMore) {
  const std::vector<Case> cases = {
      {"\xe2\x82", {ordinary(0xe2), ordinary(0x82)}},
      {"\xf0\x9f\x98", {ordinary(0xf0), ordinary(0x9f), ordinary(0x98)}},
      {"a\xc3", {typed('a'), ordinary(0xc3)}},
      {"\x1b\xc3", {unknown}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(visible(c.bytes));
    KeyDecoder decoder(common_key_sequences(), delay, bytes_mode());
    decoder.push(c.bytes, 1000);
    EXPECT_EQ(decoder.deadline(), std::nullopt);
    EXPECT_EQ(drain(decoder, 1000), c.keys);
    EXPECT_TRUE(decoder.empty());
  }
}

TEST(KeyDecoderTest, CtrlLeftCtrlRightAndAltDown) {
  const KeyPress ctrl_left = extended(scan::ctrl_left);
  const KeyPress ctrl_right = extended(scan::ctrl_right);
  expect_immediate(
      {
          {"\x1b[1;5D", {ctrl_left}},  // xterm and the terminals that copy it
          {"\x1b[1;5C", {ctrl_right}},
          {"\x1bOd", {ctrl_left}},  // rxvt
          {"\x1bOc", {ctrl_right}},
          {"\x1b[5D", {ctrl_left}},  // older xterm modes, Terminal.app
          {"\x1b[5C", {ctrl_right}},
          {"\x1bO5D", {ctrl_left}},
          {"\x1bO5C", {ctrl_right}},
          // Alt+Down, which opens a choice field's list.
          {"\x1b[1;3B", {extended(scan::alt_down)}},
          {"\x1b\x1b[B", {extended(scan::alt_down)}},
          {"\x1b\x1bOB", {extended(scan::alt_down)}},
          // Other modified arrows stay unknown.
          {"\x1b[1;5A", {unknown}},
          {"\x1b[1;5B", {unknown}},
          {"\x1b[1;3C", {unknown}},
          {"\x1bOa", {unknown}},
      },
      common_key_sequences());
  // And as terminfo lists them (kLFT5, kRIT5), ahead of the common ones.
  for (const char* term : {"xterm-256color", "rxvt-unicode-256color", "vte-256color"}) {
    SCOPED_TRACE(term);
    ASSERT_TRUE(terminfo::setup_named(term));
    const std::string left = terminfo::string("kLFT5");
    const std::string right = terminfo::string("kRIT5");
    ASSERT_FALSE(left.empty());
    KeyDecoder decoder(terminal_key_table(), delay);
    decoder.push(left + right, 0);
    EXPECT_EQ(drain(decoder, 0), (std::vector<KeyPress>{ctrl_left, ctrl_right}));
  }
}

// The editing keys as legacy terminals send them: Alt as ESC before a
// letter (either case), Shift with the moving keys as xterm and rxvt send
// them. ESC with any other letter is one refused key, never Esc and then
// the letter.
TEST(KeyDecoderTest, AltLettersAndShiftedMovingKeys) {
  const KeyPress shift_left = extended(scan::shift_left);
  const KeyPress shift_right = extended(scan::shift_right);
  const KeyPress shift_home = extended(scan::shift_home);
  const KeyPress shift_end = extended(scan::shift_end);
  expect_immediate(
      {
          {"\x1b"
           "b",
           {extended(scan::alt_b)}},
          {"\x1b"
           "B",
           {extended(scan::alt_b)}},
          {"\x1b"
           "d",
           {extended(scan::alt_d)}},
          {"\x1b"
           "f",
           {extended(scan::alt_f)}},
          {"\x1b"
           "F",
           {extended(scan::alt_f)}},
          {"\x1bw", {extended(scan::alt_w)}},
          {"\x1bW", {extended(scan::alt_w)}},
          {"\x1b"
           "ex",
           {unknown, typed('x')}},
          {"\x1b"
           "b"
           "b",
           {extended(scan::alt_b), typed('b')}},
          {"\x1b[1;2D", {shift_left}},
          {"\x1b[1;2C", {shift_right}},
          {"\x1b[1;2H", {shift_home}},
          {"\x1b[1;2F", {shift_end}},
          {"\x1b[1;6D", {extended(scan::shift_ctrl_left)}},
          {"\x1b[1;6C", {extended(scan::shift_ctrl_right)}},
          {"\x1b[d", {shift_left}},  // rxvt
          {"\x1b[c", {shift_right}},
          {"\x1b[7$", {shift_home}},
          {"\x1b[8$", {shift_end}},
          // Shift with the other moving keys has no code.
          {"\x1b[1;2A", {unknown}},
          {"\x1b[1;4D", {unknown}},
      },
      common_key_sequences());
  // A lone ESC and the letter after the delay are Esc and the letter.
  KeyDecoder decoder(common_key_sequences(), delay);
  decoder.push("\x1b", 0);
  decoder.push("b", delay);
  EXPECT_EQ(drain(decoder, delay), (std::vector<KeyPress>{esc_key, typed('b')}));
}

// The same keys as terminfo lists them (kLFT, kRIT, kHOM, kEND, kLFT6,
// kRIT6), for terminals whose entries have them.
TEST(KeyDecoderTest, ShiftedMovingKeysAsTerminfoListsThem) {
  const std::pair<const char*, KeyPress> names[] = {
      {"kLFT", extended(scan::shift_left)},       {"kRIT", extended(scan::shift_right)},
      {"kHOM", extended(scan::shift_home)},       {"kEND", extended(scan::shift_end)},
      {"kLFT6", extended(scan::shift_ctrl_left)}, {"kRIT6", extended(scan::shift_ctrl_right)},
  };
  for (const char* term : {"xterm-256color", "rxvt-unicode-256color", "vte-256color"}) {
    SCOPED_TRACE(term);
    ASSERT_TRUE(terminfo::setup_named(term));
    const KeyTable table = terminal_key_table();
    int listed = 0;
    for (const auto& [name, key] : names) {
      const std::string bytes = terminfo::string(name);
      if (bytes.size() < 2) continue;
      ++listed;
      SCOPED_TRACE(name);
      KeyDecoder decoder(table, delay);
      decoder.push(bytes + "x", 0);
      EXPECT_EQ(drain(decoder, 0), (std::vector<KeyPress>{key, typed('x')})) << visible(bytes);
    }
    EXPECT_GE(listed, 4);
  }
}

// Keys under the kitty keyboard protocol (disambiguate) and xterm's
// modifyOtherKeys: each is the legacy key it stands for, whole at once.
// Ctrl-I, Ctrl-M and Ctrl-[ are told from Tab, Enter and Esc and refused;
// so is every combination the PC has no code for.
TEST(KeyDecoderExactKeysTest, ExactSequencesAreTheirLegacyKeys) {
  const KeyPress enter = ordinary(key::enter);
  expect_immediate(
      {
          {"\x1b[27u", {esc_key}},
          {"\x1b[27;1u", {esc_key}},
          {"\x1b[27;65u", {esc_key}},   // with Caps Lock on
          {"\x1b[27;129u", {esc_key}},  // with Num Lock on
          {"\x1b[27;5u", {unknown}},
          {"\x1b[13u", {enter}},
          {"\x1b[13;2u", {enter}},  // Shift-Enter
          {"\x1b[13;5u", {unknown}},
          {"\x1b[57414u", {enter}},  // the keypad's Enter
          {"\x1b[9u", {ordinary(key::tab)}},
          {"\x1b[9;2u", {extended(scan::shift_tab)}},
          {"\x1b[127u", {ordinary(key::backspace)}},
          {"\x1b[127;5u", {unknown}},
          {"\x1b[105;5u", {unknown}},  // Ctrl-I
          {"\x1b[109;5u", {unknown}},  // Ctrl-M
          {"\x1b[91;5u", {unknown}},   // Ctrl-[
          {"\x1b[97;5u", {ordinary(key::ctrl_a)}},
          {"\x1b[101;5u", {ordinary(key::ctrl_e)}},
          {"\x1b[107;5u", {ordinary(key::ctrl_k)}},
          {"\x1b[117;5u", {ordinary(key::ctrl_u)}},
          {"\x1b[119;5u", {ordinary(key::ctrl_w)}},
          {"\x1b[121;5u", {ordinary(key::ctrl_y)}},
          {"\x1b[104;5u", {ordinary(key::backspace)}},  // Ctrl-H, as its byte is
          {"\x1b[99;5u", {ordinary(key::ctrl_c)}},      // raised as SIGINT by the console
          {"\x1b[122;5u", {ordinary(key::ctrl_z)}},
          {"\x1b[92;5u", {ordinary(28)}},  // Ctrl-\: SIGQUIT
          {"\x1b[97;6u", {ordinary(key::ctrl_a)}},
          {"\x1b[47;5u", {ordinary(key::ctrl_underscore)}},  // Ctrl-/
          {"\x1b[95;5u", {ordinary(key::ctrl_underscore)}},
          {"\x1b[54;5u", {ordinary(key::ctrl_caret)}},       // Ctrl-6, the redo key
          {"\x1b[45;6u", {ordinary(key::ctrl_underscore)}},  // Ctrl-Shift-minus
          {"\x1b[32;5u", {unknown}},                         // Ctrl-Space
          {"\x1b[98;3u", {extended(scan::alt_b)}},
          {"\x1b[100;3u", {extended(scan::alt_d)}},
          {"\x1b[102;3u", {extended(scan::alt_f)}},
          {"\x1b[119;3u", {extended(scan::alt_w)}},
          {"\x1b[98;4u", {extended(scan::alt_b)}},  // Alt-Shift-b
          {"\x1b[120;3u", {unknown}},
          {"\x1b[97;7u", {unknown}},  // Ctrl-Alt-a
          {"\x1b[97;9u", {unknown}},  // Super-a
          {"\x1b[97u", {typed('a')}},
          {"\x1b[57417;2u", {extended(scan::shift_left)}},  // the keypad's Left
          {"\x1b[57418;5u", {extended(scan::ctrl_right)}},
          {"\x1b[57423u", {extended(scan::home)}},
          {"\x1b[57426u", {extended(scan::del)}},
          {"\x1b[57441u", {unknown}},  // Left Shift alone
          // modifyOtherKeys.
          {"\x1b[27;5;105~", {unknown}},
          {"\x1b[27;5;97~", {ordinary(key::ctrl_a)}},
          {"\x1b[27;3;98~", {extended(scan::alt_b)}},
          {"\x1b[27;2;13~", {enter}},
          {"\x1b[27;5;13~", {unknown}},
          // Not these encodings: as before.
          {"\x1b[3;5~", {unknown}},
          {"\x1b[27~", {unknown}},
          {"\x1b[;5u", {unknown}},
          {"\x1b[99999999;5u", {unknown}},
          {"\x1b[1;2;3;4u", {unknown}},
          {"\x1b[97;0u", {unknown}},
          {"\x1b[97;5ux", {ordinary(key::ctrl_a), typed('x')}},
      },
      common_key_sequences());
}

// The terminal's answers to the console's questions (the protocol's flags,
// the device attributes) are never keys, however late they come.
TEST(KeyDecoderExactKeysTest, AnswersAreNoKeys) {
  expect_immediate(
      {
          {"\x1b[?1u", {}},
          {"\x1b[?0u"
           "x",
           {typed('x')}},
          {"a\x1b[?62;22c"
           "b",
           {typed('a'), typed('b')}},
          {"\x1b[?1;2c\x1b[27u", {esc_key}},
          {"\x1b[?1x", {unknown}},
      },
      common_key_sequences());
}

TEST(KeyDecoderExactKeysTest, AnswersAreTakenOutOfWhatArrived) {
  struct AnswerCase {
    std::string bytes;
    std::string kept;
    bool spoke;
  };
  const AnswerCase cases[] = {
      {"\x1b[?1u\x1b[12;1R\x1b[?62;22c", "\x1b[12;1R", true},
      {"\x1b[12;1R\x1b[?62;c", "\x1b[12;1R", false},
      {"a\x1b[?0ub", "ab", true},
      {"\x1b[?25h\x1b[?", "\x1b[?25h\x1b[?", false},
      {"\x1b[?1u\x1b[?1u", "", true},
      {"", "", false},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(visible(c.bytes));
    std::string bytes = c.bytes;
    EXPECT_EQ(remove_keyboard_answers(bytes), c.spoke);
    EXPECT_EQ(visible(bytes), visible(c.kept));
  }
}

// Shift-Tab as each terminal's entry lists it (kcbt: CSI Z, or ESC Tab on
// the Linux console), and as CSI Z whatever the entry says.
TEST(KeyDecoderTest, ShiftTabAsTerminfoListsItAndAsCsiZ) {
  const KeyPress shift_tab = extended(scan::shift_tab);
  for (const char* term : {"xterm-256color", "vte-256color", "tmux-256color", "screen-256color",
                           "linux", "rxvt-unicode-256color", "vt100"}) {
    SCOPED_TRACE(term);
    ASSERT_TRUE(terminfo::setup_named(term));
    const std::string back_tab = terminfo::string("kcbt");
    KeyDecoder decoder(terminal_key_table(), delay);
    decoder.push(back_tab + "\x1b[Z\t", 0);
    std::vector<KeyPress> expected = {shift_tab, ordinary(key::tab)};
    if (!back_tab.empty()) expected.insert(expected.begin(), shift_tab);
    EXPECT_EQ(drain(decoder, 0), expected) << visible(back_tab);
  }
}

// Incomplete at the end of a push: nothing before the delay, then resolved.
// A read that did not take everything (a busy program reads late): what the
// next read brings was already there, and continues the sequence however
// late it comes; the wait for the rest starts when the terminal is found
// quiet. After a read that took everything, a late rest is a new key.
TEST(KeyDecoderTest, TheDelayRunsFromWhenTheTerminalWasSeenQuiet) {
  const KeyPress left = extended(scan::left);
  struct ReadCase {
    const char* name;
    bool took_all;
    std::vector<KeyPress> keys;
  };
  const ReadCase cases[] = {
      {"the rest was waiting", false, {left}},
      {"the rest came after a pause", true, {esc_key, typed('['), typed('D')}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(common_key_sequences(), delay);
    decoder.push("\x1b", 0, c.took_all);
    decoder.push("[D", 10 * delay);
    EXPECT_EQ(drain(decoder, 10 * delay), c.keys);
  }
  // Seen quiet late: the delay runs from then.
  KeyDecoder decoder(common_key_sequences(), delay);
  decoder.push("\x1b", 0, false);
  EXPECT_EQ(drain(decoder, 5 * delay), std::vector<KeyPress>{});
  decoder.note_quiet(5 * delay);
  EXPECT_EQ(decoder.deadline(), 6 * delay);
  EXPECT_EQ(drain(decoder, 6 * delay - 1), std::vector<KeyPress>{});
  EXPECT_EQ(drain(decoder, 6 * delay), std::vector<KeyPress>{esc_key});
}

TEST(KeyDecoderTest, IncompleteSequenceResolvesWhenTheDelayRunsOut) {
  const std::vector<std::pair<Case, std::vector<KeyPress>>> cases = {
      {{"\x1b", {}}, {esc_key}},
      {{"a\x1b", {typed('a')}}, {esc_key}},
      // The second ESC might start a key with Alt: both wait.
      {{"\x1b\x1b", {}}, {esc_key, esc_key}},
      {{"\x1b\x1b[", {}}, {esc_key, unknown}},
      {{"\x1b\x1b[1;3", {}}, {esc_key, unknown}},
      {{"\x1b[", {}}, {unknown}},
      {{"\x1b[1;", {}}, {unknown}},
      {{"\x1b[[", {}}, {unknown}},
      {{"\x1b[M !", {}}, {unknown}},
      {{"\x1bO", {}}, {unknown}},
      {{"\x1bO2", {}}, {unknown}},
      {{"\x1b\xe2\x82", {}}, {unknown}},
      // A character cut short: each byte is a key nobody can type.
      {{"\xe1", {}}, {unknown}},
      {{"\xe2\x82", {}}, {unknown, unknown}},
      {{"\xf0\x9f\x98", {}}, {unknown, unknown, unknown}},
      {{"a\xc3", {typed('a')}}, {unknown}},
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
      {{{0, "\xc3"}, {delay, "\xa9"}}, {unknown, unknown}},
      {{{0, "\xc3"}, {delay - 1, "\xa9"}}, {ordinary(0xe9)}},
      // Each piece within the delay of the previous one, though not of the first.
      {{{0, "\x1b"}, {30, "[1"}, {60, "5~"}}, {extended(scan::f5)}},
  });
}

TEST(KeyDecoderTest, SplitArrivalDecodesLikeOnePush) {
  const std::vector<Case> pieces = {
      {"a", {typed('a')}},
      {"\x1b[15~", {extended(scan::f5)}},
      {"\xe2\x82\xac", {ordinary(0x20ac)}},
      {"\x1bOP", {extended(scan::f1)}},
      {"\x1b[M !\"", {unknown}},
      {"\x1b[<0;10;5M", {unknown}},
      {"\x1b[[B", {extended(scan::f2)}},
      {"\x1b[2$", {unknown}},
      {"\xc3Z", {unknown, typed('Z')}},
      {"\x1bx", {unknown}},
      {"\x7f", {ordinary(key::backspace)}},
      {"\x1b[1;5C", {extended(scan::ctrl_right)}},
      {"\x1b\x1b[A", {unknown}},
      {"\x1b\x1b[3~", {unknown}},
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
      typed('a'),           extended(scan::up),         ordinary(0xe9),
      ordinary(key::enter), extended(scan::ctrl_right), typed('9')};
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

std::vector<KeyPress> typed_keys(std::string_view bytes) {
  std::vector<KeyPress> keys;
  for (const char c : bytes) keys.push_back(typed(c));
  return keys;
}

// A sequence is at most longest_sequence_bytes long: one that has not ended
// there is one unknown key, waits for nothing, and what follows is typed.
TEST(KeyDecoderTest, ASequenceEndsAtItsLongestLength) {
  constexpr std::size_t longest = longest_sequence_bytes;
  const auto ones = [](std::size_t n) { return std::string(n, '1'); };
  struct BoundCase {
    const char* name;
    std::string sequence;  // of `longest` bytes, or shorter and whole
    std::string after;     // typed
  };
  const BoundCase cases[] = {
      {"whole at the longest", "\x1b[" + ones(longest - 3) + "A", "x"},
      {"one byte too long", "\x1b[" + ones(longest - 2), "Ax"},
      {"far too long", "\x1b[" + ones(longest - 2), ones(3 * longest) + "A"},
      {"SS3", "\x1bO" + ones(longest - 2), "1P"},
      {"with Alt", "\x1b\x1b[" + ones(longest - 3), "1A"},
      {"a mouse report", "\x1b[<" + ones(longest - 3), "1;1;1M"},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<KeyPress> keys = typed_keys(c.after);
    keys.insert(keys.begin(), unknown);
    const std::string input = c.sequence + c.after;
    std::vector<TimedCase> splits = {{{{0, input}}, keys}};
    for (const std::size_t split : {std::size_t{1}, longest - 1, longest, longest + 1}) {
      splits.push_back({{{0, input.substr(0, split)}, {delay - 1, input.substr(split)}}, keys});
    }
    expect_timed(splits);
  }
  KeyDecoder clicking(common_key_sequences(), delay);
  clicking.report_clicks(true);
  clicking.push("\x1b[<" + ones(longest - 3) + "1;1;1M", 0);
  EXPECT_EQ(drain(clicking, 0), typed_keys("1;1;1M")) << "a report cut off is dropped";
  // The longest length less one byte may still end; at it nothing waits.
  for (const std::size_t length : {longest - 1, longest}) {
    SCOPED_TRACE(length);
    KeyDecoder decoder(common_key_sequences(), delay);
    decoder.push("\x1b[" + ones(length - 2), 0);
    const bool waits = length < longest;
    EXPECT_EQ(drain(decoder, 0), waits ? std::vector<KeyPress>{} : std::vector<KeyPress>{unknown});
    EXPECT_EQ(decoder.deadline(), waits ? std::optional<std::int64_t>(delay) : std::nullopt);
  }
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

// ---- bracketed paste ----

namespace fieldentry {
namespace {

const std::string paste_start = "\x1b[200~";
const std::string paste_end = "\x1b[201~";
constexpr int paste_timeout = 1000;

KeyDecoderOptions with_pastes(bool utf8 = true, std::size_t piece_bytes = 64 * 1024) {
  return {.utf8 = utf8,
          .paste_start = paste_start,
          .paste_end = paste_end,
          .paste_timeout_ms = paste_timeout,
          .paste_piece_bytes = piece_bytes};
}

std::string pasted(std::string_view raw) { return paste_start + std::string(raw) + paste_end; }

// A key, or a piece of pasted text for a paste_event.
struct Event {
  KeyPress key;
  std::string text = {};
  bool starts_paste = false;

  friend bool operator==(const Event&, const Event&) = default;
};

void PrintTo(const Event& event, std::ostream* out) {
  PrintTo(event.key, out);
  if (event.key == paste_event) {
    *out << (event.starts_paste ? " first piece " : " piece ") << visible(event.text);
  }
}

Event key_event(KeyPress key) { return {key}; }
Event piece(std::string text, bool first = true) { return {paste_event, std::move(text), first}; }

std::vector<Event> drain_events(KeyDecoder& decoder, std::int64_t now_ms) {
  std::vector<Event> events;
  while (const std::optional<KeyPress> key = decoder.next(now_ms)) {
    Event event{*key};
    if (*key == paste_event) {
      PastedText text = decoder.take_paste();
      event.text = std::move(text.text);
      event.starts_paste = text.starts_paste;
      EXPECT_EQ(decoder.take_paste().text, "") << "handed over once";
    }
    events.push_back(std::move(event));
  }
  return events;
}

// A paste between keys: the keys stay keys, and nothing inside the markers
// is one.
TEST(KeyDecoderPasteTest, WhatIsPastedIsTextNeverKeys) {
  const Event a = key_event(typed('a'));
  const Event z = key_event(typed('z'));
  struct PasteCase {
    const char* name;
    std::string raw;
    std::string text;
  };
  const PasteCase cases[] = {
      {"plain", "hello", "hello"},
      {"CR", "one\rtwo", "one two"},
      {"LF", "one\ntwo", "one two"},
      {"CR LF", "one\r\ntwo", "one two"},
      {"two line breaks", "one\n\ntwo\r\n", "one  two "},
      {"tab", "a\tb", "a b"},
      {"Esc", "ab\x1b", "ab"},
      {"Esc and a letter", "a\x1bxb", "ab"},
      {"CSI sequence", "a\x1b[1;5Cb\x1b[A", "ab"},
      {"SS3 sequence", "\x1bOPf1", "f1"},
      {"control characters and DEL", "\x01\x03x\x7f\x08y\x1a", "xy"},
      {"nested start marker", "ab" + paste_start + "cd", "abcd"},
      {"marker-like sequence", "ab\x1b[202~cd", "abcd"},
      {"UTF-8", "\xc3\xa9\xe4\xb8\xad \xf0\x9f\x87\xa9\xf0\x9f\x87\xaa",
       "\xc3\xa9\xe4\xb8\xad \xf0\x9f\x87\xa9\xf0\x9f\x87\xaa"},
      {"bytes that are not UTF-8", "\xff\xc3", "\xff\xc3"},
      {"empty", "", ""},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(common_key_sequences(), delay, with_pastes());
    decoder.push("a" + pasted(c.raw) + "z", 1000);
    EXPECT_EQ(drain_events(decoder, 1000), (std::vector<Event>{a, piece(c.text), z}));
    EXPECT_TRUE(decoder.empty());
    EXPECT_EQ(decoder.deadline(), std::nullopt);
  }
}

// Where the terminal has no bracketed paste, its markers mean nothing.
TEST(KeyDecoderPasteTest, WithoutMarkersAPasteIsKeys) {
  KeyDecoder decoder(common_key_sequences(), delay);
  decoder.push(pasted("a\r"), 0);
  EXPECT_EQ(drain(decoder, 0),
            (std::vector<KeyPress>{unknown, typed('a'), ordinary(key::enter), unknown}));
}

TEST(KeyDecoderPasteTest, AMissingEndMarkerEndsThePasteAfterAPause) {
  KeyDecoder decoder(common_key_sequences(), delay, with_pastes());
  decoder.push(paste_start + "abc\r", 0);
  decoder.push("def", paste_timeout - 1);  // not yet a pause: still pasted
  EXPECT_EQ(drain_events(decoder, 2 * paste_timeout - 2), std::vector<Event>{});
  EXPECT_FALSE(decoder.empty());
  EXPECT_EQ(decoder.deadline(), 2 * paste_timeout - 1);
  EXPECT_EQ(drain_events(decoder, 2 * paste_timeout - 1), std::vector<Event>{piece("abc def")});
  EXPECT_TRUE(decoder.empty());
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  decoder.push("x\r", 3 * paste_timeout);
  EXPECT_EQ(drain(decoder, 3 * paste_timeout),
            (std::vector<KeyPress>{typed('x'), ordinary(key::enter)}));
}

// The pause is in the bytes: whether anyone read in between or not, what
// comes after it is typed.
TEST(KeyDecoderPasteTest, BytesAfterThePauseAreKeysEvenIfNobodyReadInBetween) {
  for (const bool read_between : {false, true}) {
    SCOPED_TRACE(read_between ? "read between" : "read at the end");
    KeyDecoder decoder(common_key_sequences(), delay, with_pastes());
    std::vector<Event> events;
    decoder.push("k" + paste_start + "ab\x1b[20", 0);
    if (read_between) events = drain_events(decoder, 0);
    decoder.push("1~\r", paste_timeout);
    for (Event& e : drain_events(decoder, paste_timeout)) events.push_back(std::move(e));
    EXPECT_EQ(events, (std::vector<Event>{key_event(typed('k')), piece("ab"), key_event(typed('1')),
                                          key_event(typed('~')), key_event(ordinary(key::enter))}));
    EXPECT_TRUE(decoder.empty());
  }
}

// The markers are recognised wherever the reads split them, even across
// gaps longer than the escape delay inside the paste.
TEST(KeyDecoderPasteTest, MarkersSplitAcrossReadsAreRecognised) {
  const std::string input = "k" + pasted("one\r\ntwo\x1b[A") + "z";
  const std::vector<Event> expected = {key_event(typed('k')), piece("one two"),
                                       key_event(typed('z'))};
  for (std::size_t split = 1; split < input.size(); ++split) {
    SCOPED_TRACE(split);
    KeyDecoder decoder(common_key_sequences(), delay, with_pastes());
    decoder.push(input.substr(0, split), 0);
    std::vector<Event> events = drain_events(decoder, 0);
    // Inside the paste the escape delay does not count; before it, it does.
    const std::int64_t later = split > 1 + paste_start.size() ? paste_timeout - 1 : delay - 1;
    decoder.push(input.substr(split), later);
    for (Event& e : drain_events(decoder, later)) events.push_back(std::move(e));
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(decoder.empty());
  }
  KeyDecoder decoder(common_key_sequences(), delay, with_pastes());
  std::vector<Event> events;
  for (std::size_t i = 0; i < input.size(); ++i) {
    decoder.push(input.substr(i, 1), static_cast<std::int64_t>(i));
    for (Event& e : drain_events(decoder, static_cast<std::int64_t>(i))) {
      events.push_back(std::move(e));
    }
  }
  EXPECT_EQ(events, expected) << "byte by byte";
}

// As the console reads: 4 KiB at a time, the keys taken between reads.
struct LongPaste {
  std::vector<PastedText> pieces;
  std::size_t most_held = 0;
  std::vector<KeyPress> keys_after;
};

constexpr std::size_t read_size = 4096;

LongPaste paste_in_reads(std::string_view bytes, bool utf8) {
  KeyDecoder decoder(common_key_sequences(), delay, with_pastes(utf8));
  LongPaste result;
  std::int64_t now = 0;
  const auto take = [&] {
    while (const std::optional<KeyPress> key = decoder.next(now)) {
      if (*key == paste_event) {
        result.pieces.push_back(decoder.take_paste());
      } else {
        result.keys_after.push_back(*key);
      }
    }
    result.most_held = std::max(result.most_held, decoder.held_bytes());
  };
  for (std::size_t at = 0; at < bytes.size(); at += read_size) {
    decoder.push(bytes.substr(at, read_size), now);
    take();
  }
  now += paste_timeout;
  take();
  EXPECT_TRUE(decoder.empty());
  return result;
}

// A MiB pasted, with and without its end marker: pieces of 64 KiB at most,
// each of whole characters, and no more memory than a piece and a read.
TEST(KeyDecoderPasteTest, AMebibytePasteComesInBoundedPieces) {
  const std::string line = "abc \xe4\xb8\xad\xe6\x96\x87 \xc3\xa9\r\n";  // 15 bytes, 13 of text
  std::string raw;
  while (raw.size() < (1 << 20)) raw += line;
  const std::string text = paste_as_text(raw);
  constexpr std::size_t piece_limit = 64 * 1024;
  for (const bool with_end : {true, false}) {
    SCOPED_TRACE(with_end ? "with its end marker" : "without an end marker");
    const LongPaste result =
        paste_in_reads(paste_start + raw + (with_end ? paste_end + "x" : ""), true);
    std::string joined;
    for (std::size_t i = 0; i < result.pieces.size(); ++i) {
      const PastedText& p = result.pieces[i];
      EXPECT_EQ(p.starts_paste, i == 0);
      EXPECT_LE(p.text.size(), piece_limit);
      EXPECT_GE(p.text.size(), piece_limit - 3) << "all but the last are full";
      EXPECT_TRUE(is_valid_utf8(p.text)) << "piece " << i;
      joined += p.text;
      if (i + 2 == result.pieces.size()) break;
    }
    joined += result.pieces.back().text;
    EXPECT_EQ(result.pieces.size(), text.size() / piece_limit + 1);
    EXPECT_TRUE(joined == text) << "the text, whole and in order";
    EXPECT_LE(result.most_held, piece_limit + 3 * read_size);
    EXPECT_EQ(result.keys_after,
              with_end ? std::vector<KeyPress>{typed('x')} : std::vector<KeyPress>{});
  }
}

// A marker cut off at the end of a paste is pasted bytes, which may be
// text (after ESC O the filter takes its ESC for the key): never more of
// them than a piece has room for.
TEST(KeyDecoderPasteTest, ACutOffMarkerNeverOverfillsAPiece) {
  for (const std::string& marker : {paste_start, paste_end}) {
    for (std::size_t cut = 1; cut < marker.size(); ++cut) {
      for (const char* before : {"a", "ab", "abc"}) {
        const std::string raw = before + ("\x1bO" + marker.substr(0, cut));
        for (const std::size_t piece_bytes : {4, 5, 6}) {
          SCOPED_TRACE(visible(raw) + " in pieces of " + std::to_string(piece_bytes));
          KeyDecoder decoder(common_key_sequences(), delay, with_pastes(true, piece_bytes));
          decoder.push(paste_start + raw, 0);
          std::string joined;
          for (const Event& e : drain_events(decoder, paste_timeout)) {
            EXPECT_EQ(e.key, paste_event);
            EXPECT_LE(e.text.size(), piece_bytes);
            EXPECT_EQ(e.starts_paste, joined.empty());
            joined += e.text;
          }
          EXPECT_EQ(joined, paste_as_text(raw));
          EXPECT_TRUE(decoder.empty());
        }
      }
    }
  }
}

// Alt is for keys: an ESC before a paste is the Esc key.
TEST(KeyDecoderPasteTest, EscBeforeAPasteIsTheEscKey) {
  KeyDecoder decoder(common_key_sequences(), delay, with_pastes());
  decoder.push("\x1b" + pasted("ab") + "\x1b\x1b[200", 0);
  std::vector<Event> events = drain_events(decoder, 0);
  decoder.push("~cd" + paste_end, 1);
  for (Event& e : drain_events(decoder, 1)) events.push_back(std::move(e));
  EXPECT_EQ(events,
            (std::vector<Event>{key_event(esc_key), piece("ab"), key_event(esc_key), piece("cd")}));
  EXPECT_TRUE(decoder.empty());
}

// Without UTF-8 the bytes go through as they are, and pieces are cut
// anywhere.
TEST(KeyDecoderPasteTest, WithoutUtf8PiecesAreCutAtTheirSize) {
  KeyDecoder decoder(common_key_sequences(), delay, with_pastes(false, 4));
  decoder.push(pasted("ab\xe9\xe4\xb8\xad\r\n"), 0);
  EXPECT_EQ(drain_events(decoder, 0),
            (std::vector<Event>{piece("ab\xe9\xe4"), piece("\xb8\xad ", false)}));
}

// On UTF-8 a piece never ends inside a character.
TEST(KeyDecoderPasteTest, PiecesHoldWholeCharacters) {
  KeyDecoder decoder(common_key_sequences(), delay, with_pastes(true, 4));
  decoder.push(pasted("ab\xe4\xb8\xad"
                      "c\xf0\x9f\x98\x80\xc3\xa9"),
               0);
  EXPECT_EQ(drain_events(decoder, 0),
            (std::vector<Event>{piece("ab"),
                                piece("\xe4\xb8\xad"
                                      "c",
                                      false),
                                piece("\xf0\x9f\x98\x80", false), piece("\xc3\xa9", false)}));
}

}  // namespace
}  // namespace fieldentry

// ---- mouse clicks ----

namespace fieldentry {

void PrintTo(const MouseClick& click, std::ostream* out) {
  *out << "click(" << click.row << "," << click.column << ")";
}

namespace {

// A key, with the cell take_click gave right after it.
struct Clicked {
  KeyPress key;
  MouseClick cell = {};

  friend bool operator==(const Clicked&, const Clicked&) = default;
};

void PrintTo(const Clicked& got, std::ostream* out) {
  PrintTo(got.key, out);
  if (got.cell.row != 0) PrintTo(got.cell, out);
}

Clicked click_at(int row, int column) { return {click_event, {row, column}}; }
Clicked plain(KeyPress key) { return {key}; }

std::vector<Clicked> drain_clicks(KeyDecoder& decoder, std::int64_t now_ms) {
  std::vector<Clicked> got;
  while (const std::optional<KeyPress> key = decoder.next(now_ms)) {
    got.push_back({*key, decoder.take_click()});
    EXPECT_EQ(decoder.take_click(), MouseClick{}) << "handed over once";
  }
  return got;
}

KeyDecoder clicking_decoder(bool clicks) {
  KeyDecoder decoder(common_key_sequences(), delay);
  decoder.report_clicks(clicks);
  return decoder;
}

// Each report is followed by a typed x, which must come through as it is:
// a report is taken whole, never in part. Without clicks asked for, each
// is one unknown key, as before.
TEST(KeyDecoderClickTest, APressIsAClickAndEveryOtherReportIsNothing) {
  struct ReportCase {
    const char* name;
    std::string bytes;
    std::optional<MouseClick> click;  // nothing: swallowed
  };
  const ReportCase cases[] = {
      {"left button", "\x1b[<0;10;5M", MouseClick{5, 10}},
      {"middle button", "\x1b[<1;1;1M", MouseClick{1, 1}},
      {"right button", "\x1b[<2;80;25M", MouseClick{25, 80}},
      {"with Shift", "\x1b[<4;3;2M", MouseClick{2, 3}},
      {"with Alt", "\x1b[<8;3;2M", MouseClick{2, 3}},
      {"with Ctrl", "\x1b[<16;3;2M", MouseClick{2, 3}},
      {"far out", "\x1b[<0;99999;99999M", MouseClick{99999, 99999}},
      {"leading zeros", "\x1b[<00;010;05M", MouseClick{5, 10}},
      {"release", "\x1b[<0;10;5m", std::nullopt},
      {"drag", "\x1b[<32;10;5M", std::nullopt},
      {"motion without a button", "\x1b[<35;10;5M", std::nullopt},
      {"no button", "\x1b[<3;10;5M", std::nullopt},
      {"wheel up", "\x1b[<64;10;5M", std::nullopt},
      {"wheel down", "\x1b[<65;10;5M", std::nullopt},
      {"button 8", "\x1b[<128;10;5M", std::nullopt},
      {"two numbers", "\x1b[<0;10M", std::nullopt},
      {"four numbers", "\x1b[<0;10;5;7M", std::nullopt},
      {"an empty number", "\x1b[<;10;5M", std::nullopt},
      {"column 0", "\x1b[<0;0;5M", std::nullopt},
      {"row 0", "\x1b[<0;10;0M", std::nullopt},
      {"six digits", "\x1b[<0;123456;5M", std::nullopt},
      {"a colon", "\x1b[<0;1:2;5M", std::nullopt},
      {"no numbers", "\x1b[<M", std::nullopt},
      {"another final byte", "\x1b[<0;10;5u", std::nullopt},
      {"over-long", "\x1b[<" + std::string(300, '1') + ";1;1M", std::nullopt},
      {"over-long in parameters", "\x1b[<0" + std::string(300, ';') + "M", std::nullopt},
      {"X10 press", "\x1b[M !\"", MouseClick{2, 1}},
      {"X10 right button far out", "\x1b[M\"\xff\xff", MouseClick{223, 223}},
      {"X10 release", "\x1b[M#!!", std::nullopt},
      {"X10 wheel", "\x1b[M`!!", std::nullopt},
      {"X10 drag", "\x1b[M@!!", std::nullopt},
      {"X10 below 32", "\x1b[M\x1f!!", std::nullopt},
      {"X10 column 0", "\x1b[M  !", std::nullopt},
      {"X10 with control bytes", "\x1b[M\x1b\r\x7f", std::nullopt},
      {"focus in", "\x1b[I", std::nullopt},
      {"focus out", "\x1b[O", std::nullopt},
  };
  const Clicked x = plain(typed('x'));
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder clicking = clicking_decoder(true);
    clicking.push(c.bytes + "x", 1000);
    std::vector<Clicked> expected = {x};
    if (c.click) expected.insert(expected.begin(), click_at(c.click->row, c.click->column));
    EXPECT_EQ(drain_clicks(clicking, 1000), expected);
    EXPECT_TRUE(clicking.empty());
    EXPECT_EQ(clicking.deadline(), std::nullopt);

    KeyDecoder not_clicking = clicking_decoder(false);
    not_clicking.push(c.bytes + "x", 1000);
    EXPECT_EQ(drain_clicks(not_clicking, 1000), (std::vector<Clicked>{plain(unknown), x}));
  }
}

// Sequences that only look like mouse reports stay what they were.
TEST(KeyDecoderClickTest, OtherSequencesAreUntouchedByClicks) {
  KeyDecoder decoder = clicking_decoder(true);
  decoder.push("\x1b[1M\x1b[M\x1b[A\x1b[Z\x1bM\x1b[<", 0);
  // ESC [ M takes the next three bytes, whatever they are: here ESC [ A.
  EXPECT_EQ(
      drain_clicks(decoder, delay),
      (std::vector<Clicked>{plain(unknown), plain(extended(scan::shift_tab)), plain(unknown)}));
  EXPECT_TRUE(decoder.empty());
}

TEST(KeyDecoderClickTest, ClicksAmongKeysAndPastes) {
  KeyDecoder decoder(common_key_sequences(), delay, with_pastes());
  decoder.report_clicks(true);
  decoder.push("a\x1b[<0;3;4M\x1b[<0;3;4m\x1b[200~\x1b[<0;1;1Mp\x1b[201~\x1b[<2;7;8M\x1b[A", 0);
  std::vector<Clicked> got;
  while (const std::optional<KeyPress> key = decoder.next(0)) {
    got.push_back({*key, decoder.take_click()});
    if (*key == paste_event) {
      EXPECT_EQ(decoder.take_paste().text, "p") << "a report in a paste is dropped, no click";
    }
  }
  EXPECT_EQ(got, (std::vector<Clicked>{plain(typed('a')), click_at(4, 3), plain(paste_event),
                                       click_at(8, 7), plain(extended(scan::up))}));
}

// Read in pieces within the escape delay, a report is the same click; cut
// off by a pause, its bytes so far are dropped without a beep.
TEST(KeyDecoderClickTest, AReportSplitAcrossReads) {
  const std::string report = "\x1b[<0;12;34M";
  for (std::size_t split = 1; split < report.size(); ++split) {
    SCOPED_TRACE(split);
    for (const bool read_between : {false, true}) {
      KeyDecoder decoder = clicking_decoder(true);
      decoder.push(report.substr(0, split), 0);
      std::vector<Clicked> got;
      if (read_between) got = drain_clicks(decoder, delay - 1);
      decoder.push(report.substr(split) + "x", delay - 1);
      for (const Clicked& c : drain_clicks(decoder, delay - 1)) got.push_back(c);
      EXPECT_EQ(got, (std::vector<Clicked>{click_at(34, 12), plain(typed('x'))}));
      EXPECT_TRUE(decoder.empty());
    }
  }
  KeyDecoder decoder = clicking_decoder(true);
  decoder.push("\x1b[<0;12", 0);
  EXPECT_EQ(decoder.deadline(), delay);
  EXPECT_EQ(drain_clicks(decoder, delay - 1), std::vector<Clicked>{});
  EXPECT_EQ(drain_clicks(decoder, delay), std::vector<Clicked>{}) << "dropped, no unknown key";
  EXPECT_TRUE(decoder.empty());
  decoder.push("\x1b[M !", 2 * delay);
  EXPECT_EQ(drain_clicks(decoder, 3 * delay), std::vector<Clicked>{}) << "X10, cut off";
  EXPECT_TRUE(decoder.empty());
}

// Reports are no keys, so an ESC before one is the Esc key; with reports
// as keys, it is Alt with one.
TEST(KeyDecoderClickTest, EscBeforeAReport) {
  for (const bool clicks : {true, false}) {
    SCOPED_TRACE(clicks ? "clicks" : "no clicks");
    KeyDecoder decoder = clicking_decoder(clicks);
    decoder.push("\x1b\x1b[<0;3;4M\x1b\x1b[<0;3;4m\x1b\x1b[I", 0);
    EXPECT_EQ(drain_clicks(decoder, 0),
              clicks ? (std::vector<Clicked>{plain(esc_key), click_at(4, 3), plain(esc_key),
                                             plain(esc_key)})
                     : (std::vector<Clicked>{plain(unknown), plain(unknown), plain(unknown)}));
    EXPECT_TRUE(decoder.empty());
  }
}

TEST(KeyDecoderClickTest, SwitchedOffReportsAreKeysAgain) {
  KeyDecoder decoder = clicking_decoder(true);
  decoder.push("\x1b[<0;1;2M", 0);
  EXPECT_EQ(drain_clicks(decoder, 0), (std::vector<Clicked>{click_at(2, 1)}));
  decoder.report_clicks(false);
  decoder.push("\x1b[<0;1;2M", 1);
  EXPECT_EQ(drain_clicks(decoder, 1), (std::vector<Clicked>{plain(unknown)}));
  EXPECT_EQ(decoder.take_click(), MouseClick{});
}

}  // namespace
}  // namespace fieldentry
