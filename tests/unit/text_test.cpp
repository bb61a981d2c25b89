/*
 * Checks text handling from single bytes up to whole screens. The first tests cut texts into
 * characters and measure their cells, check validity and encoding, read the locale variables and
 * clean pastes. The later ones repeat the same rules one level up, in ScreenModel's cells and in
 * the keys and paste pieces that MemoryConsole hands out. Most tests are tables of input and
 * expected result, run in one loop that prints the failing input.
 */
#include <fieldentry/memory_console.h>
#include <fieldentry/screen_model.h>
#include <fieldentry/text.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace fieldentry;

// The characters of a text as the segmentation cuts it.
std::vector<std::string> characters_of(std::string_view text) {
  std::vector<std::string> characters;
  for (std::size_t at = 0; at < text.size();) {
    // Each step moves on by the size returned, so grapheme_size has to give at least 1 even for
    // broken bytes, or this loop would not end.
    const std::size_t size = grapheme_size(text, at);
    characters.emplace_back(text.substr(at, size));
    at += size;
  }
  return characters;
}

struct Segmentation {
  const char* text;
  std::vector<std::string> characters;
  std::vector<int> widths;
};

TEST(Text, CharactersAreWhatPeopleSeeAndTakeTheirCells) {
  // A literal is split after a hex escape where the next letter is itself a hex digit: "\xFFb"
  // would be read as one escape. Width is counted apart from the cut: the joined emoji is one
  // character but takes 4 cells, and a stray byte or lone mark is a character of width 0.
  const std::vector<Segmentation> cases = {
      {"abc", {"a", "b", "c"}, {1, 1, 1}},
      {"Jos\xC3\xA9", {"J", "o", "s", "\xC3\xA9"}, {1, 1, 1, 1}},
      {"\xE4\xB8\xAD\xE6\x96\x87", {"\xE4\xB8\xAD", "\xE6\x96\x87"}, {2, 2}},
      {"e\xCC\x81x", {"e\xCC\x81", "x"}, {1, 1}},  // e + U+0301
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"}, {2}},  // DE flag
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB",  // woman, ZWJ, laptop
       {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"},
       {4}},
      {"a\xFF"
       "b",
       {"a", "\xFF", "b"},
       {1, 0, 1}},              // not UTF-8
      {"\xC3", {"\xC3"}, {0}},  // cut short
      {"\xCC\x81"
       "a",
       {"\xCC\x81", "a"},
       {0, 1}},  // a mark with nothing before it
      {"a\tb\r\n", {"a", "\t", "b", "\r\n"}, {1, 0, 1, 0}},
  };
  for (const Segmentation& c : cases) {
    const std::vector<std::string> characters = characters_of(c.text);
    EXPECT_EQ(characters, c.characters) << c.text;
    std::vector<int> widths;
    for (const std::string& character : characters) widths.push_back(grapheme_width(character));
    EXPECT_EQ(widths, c.widths) << c.text;
  }
}

TEST(Text, ValidityShowabilityAndWidthOfWholeTexts) {
  EXPECT_TRUE(is_valid_utf8("M\xC3\xBCller"));
  EXPECT_FALSE(is_valid_utf8("M\xFCller"));     // Latin-1
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // a surrogate
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // overlong
  EXPECT_TRUE(is_showable_text("M\xC3\xBCller \xE4\xB8\xAD"));
  EXPECT_FALSE(is_showable_text("a\tb"));
  EXPECT_FALSE(is_showable_text("\xCC\x81"));
  // 1 cell for the letter, 2 for the ideograph and 1 for the '?' make 4, although grapheme_width
  // gives a control character 0.
  EXPECT_EQ(text_width("a\xE4\xB8\xAD\x01"), 4);  // the control shows as '?'
  EXPECT_EQ(encode_utf8(U'\u00E9'), "\xC3\xA9");
  EXPECT_EQ(encode_utf8(U'\U0001F600'), "\xF0\x9F\x98\x80");
  // Surrogates and values past U+10FFFF have no UTF-8 form, so the result is empty.
  EXPECT_EQ(encode_utf8(0xD800), "");
  EXPECT_EQ(encode_utf8(0x110000), "");
}

TEST(Text, TheLocaleIsTheFirstOfLcAllLcCtypeAndLangThatIsSet) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  };
  // An empty variable counts as not set, so "" passes the choice on to LC_CTYPE. A set one decides
  // even against the rest: LC_ALL "C" beats a UTF-8 LANG.
  const std::vector<Case> cases = {
      {nullptr, nullptr, "en_US.UTF-8", true},  {nullptr, nullptr, "de_DE.utf8", true},
      {nullptr, nullptr, "C.UTF-8@euro", true}, {"C", nullptr, "en_US.UTF-8", false},
      {"", "ja_JP.UTF-8", "C", true},           {nullptr, "", "", false},
      {nullptr, nullptr, "POSIX", false},       {nullptr, nullptr, "de_DE.ISO-8859-1", false},
      {nullptr, nullptr, "UTF-8", false},  // a codeset needs its dot
  };
  for (const Case& c : cases) {
    EXPECT_EQ(locale_is_utf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

TEST(Text, APasteBecomesTextWithoutKeys) {
  struct Case {
    std::string raw;
    std::string text;
  };
  // A line break of any kind, CR LF included, becomes one space, as does a tab. Other control
  // characters vanish, and an escape sequence goes as a whole, its final letter too.
  const std::vector<Case> cases = {
      {"abc\ndef", "abc def"},
      {"abc\r\ndef\rghi", "abc def ghi"},
      {"a\tb\x01\x7F"
       "c",
       "a bc"},
      {"a\x1B[1;5Db", "ab"},  // a key's sequence
      {"a\x1B[200~b", "ab"},  // a start marker inside
      {"a\x1BOPb", "ab"},     // SS3 F1
      {"a\x1B"
       "b",
       "a"},                   // Alt+b
      {"a\x1B[12\n3", "a 3"},  // a line break cuts a sequence off
      {"Jos\xC3\xA9 \xE4\xB8\xAD", "Jos\xC3\xA9 \xE4\xB8\xAD"},
  };
  for (const Case& c : cases) EXPECT_EQ(paste_as_text(c.raw), c.text) << c.raw;
}

TEST(Text, APasteFilterCarriesItsStateAcrossPieces) {
  const std::string raw = "one\r\ntwo\x1B[1;5Cthree\r\nfour";
  // The cut goes through every position, both ends included, so it also falls between CR and LF,
  // where a filter without memory would give two spaces, and inside the escape sequence, where it
  // would let "5C" through.
  for (std::size_t split = 0; split <= raw.size(); ++split) {
    PasteFilter filter;
    std::string text;
    filter.feed(raw.substr(0, split), text);
    filter.feed(raw.substr(split), text);
    EXPECT_EQ(text, "one twothree four") << split;
  }
}

TEST(ScreenModelText, WideCharactersTakeTwoCellsAndNeverHalfOfOne) {
  ScreenModel screen(2, 6);
  // write_text returns the cells it filled, 1 + 2 + 1, not bytes or characters.
  EXPECT_EQ(screen.write_text("a\xE4\xB8\xAD"
                              "b"),
            4);
  EXPECT_EQ(screen.cell(1, 2).text, "\xE4\xB8\xAD");
  EXPECT_TRUE(screen.is_continuation(1, 3));
  EXPECT_EQ(screen.row_text(1),
            "a\xE4\xB8\xAD"
            "b  ");
  // Over the second half: the first half goes blank too.
  screen.move_cursor(1, 3);
  // The ideograph covers columns 2 and 3. Writing into column 3 would leave half of it, so column
  // 2 turns into a space.
  screen.write_text("x");
  EXPECT_EQ(screen.row_text(1), "a xb  ");
  // A wide character that would straddle the last column is not written.
  screen.move_cursor(1, 6);
  EXPECT_EQ(screen.write_text("\xE4\xB8\xAD"), 0);
  EXPECT_EQ(screen.cursor().column, 6);
  // What cannot be shown is a '?' in one cell.
  screen.move_cursor(2, 1);
  // The control, the bad byte and the mark with no base give one '?' each, and e with its accent
  // shares the fourth cell.
  EXPECT_EQ(screen.write_text("\x01\xFF\xCC\x81"
                              "e\xCC\x81"),
            4);
  EXPECT_EQ(screen.row_text(2), "???e\xCC\x81  ");
}

TEST(MemoryConsoleText, TypedTextIsDecodedAsATerminalSendsIt) {
  MemoryConsole console;
  console.type("J\xC3\xA9\xE4\xB8\xAD\xFF\x7F");
  const std::vector<KeyPress> utf8 = {ordinary('J'), ordinary(0xE9), ordinary(0x4E2D),
                                      extended(scan::unknown), ordinary(key::backspace)};
  for (const KeyPress& expected : utf8) EXPECT_EQ(console.poll_key(), expected);
  // Without UTF-8 each byte is a key of its own, so the two bytes of one letter come as two keys.
  console.set_text_is_utf8(false);
  console.type("\xC3\xA9");
  EXPECT_EQ(console.poll_key(), ordinary(0xC3));
  EXPECT_EQ(console.poll_key(), ordinary(0xA9));
  EXPECT_FALSE(console.poll_key());
}

TEST(MemoryConsoleText, APasteComesInPiecesOfWholeCodePoints) {
  MemoryConsole console;
  // Pieces hold at most 4 bytes. "ab\n" has 3 and the next ideograph would make 6, so the cut
  // comes before it; the two ideographs are parted for the same reason.
  console.paste("ab\n\xE4\xB8\xAD\xE6\x96\x87", 4);
  console.type("x");
  std::vector<std::string> pieces;
  std::vector<bool> starts;
  for (int i = 0; i < 3; ++i) {
    // Each piece is announced by its own paste_event and has to be fetched before the next poll.
    EXPECT_EQ(console.poll_key(), paste_event);
    const PastedText piece = console.take_paste();
    pieces.push_back(piece.text);
    starts.push_back(piece.starts_paste);
  }
  EXPECT_EQ(pieces, (std::vector<std::string>{"ab ", "\xE4\xB8\xAD", "\xE6\x96\x87"}));
  EXPECT_EQ(starts, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(console.poll_key(), ordinary('x'));
  EXPECT_EQ(console.take_paste().text, "");
}

}  // namespace
