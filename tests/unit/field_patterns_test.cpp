// The ready-made checks: a whole text against a pattern, an IPv4 address,
// and the IPv4 keys.
#include <fieldentry/field_patterns.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "field_harness.h"

namespace {

using namespace fieldentry;

// A text and whether the check has to accept it.
struct Case {
  std::string text;
  bool taken;
};

// A check answers with a message when it refuses and with nothing when it accepts, so "taken" is
// compared with the absence of a value. The text is printed in quotes to make blanks and the empty
// string visible on a failure.
void expect_cases(const TextCheck& check, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::optional<std::string> refusal = check(c.text);
    EXPECT_EQ(!refusal.has_value(), c.taken) << '"' << c.text << '"';
  }
}

TEST(PatternCheck, TheWholeTextMustMatch) {
  struct Pattern {
    std::string pattern;
    std::vector<Case> cases;
  };
  // Two patterns show why matching from the start and then comparing lengths is not enough. For
  // "a|ab" the first alternative stops after the "a" of "ab", and the second has to be tried
  // before the text is refused. (*ACCEPT) ends the match after "a", so "ab" has a letter left over
  // and is refused.
  const std::vector<Pattern> patterns = {
      {"[0-9]+", {{"12", true}, {"12a", false}, {"a12", false}, {"", false}, {"1 2", false}}},
      {"a|ab", {{"a", true}, {"ab", true}, {"abc", false}, {"b", false}}},
      {"^$|[A-Z]{2}-[0-9]{3}",
       {{"", true}, {"AB-123", true}, {"AB-1234", false}, {"ab-123", false}}},
      {"(?i)yes|no", {{"YES", true}, {"No", true}, {"yesno", false}, {"maybe", false}}},
      {"a(*ACCEPT)b", {{"a", true}, {"ab", false}}},
  };
  for (const Pattern& p : patterns) {
    SCOPED_TRACE(p.pattern);
    expect_cases(pattern_check(p.pattern), p.cases);
  }
}

TEST(PatternCheck, MatchesCharactersNotBytes) {
  // Two characters of two and three bytes: one each for the dot.
  expect_cases(pattern_check("..", "two"), {{"é中", true}, {"ée", true}, {"é", false}});
  // The range goes by code point: é lies between à and ü, while z comes before à. Compared as
  // bytes, the range would mean something else.
  expect_cases(pattern_check("[à-ü]+"), {{"éüà", true}, {"éz", false}});
  expect_cases(pattern_check("\\p{Lu}\\p{Ll}*"), {{"Ωμέγα", true}, {"ωμέγα", false}});
}

TEST(PatternCheck, TextThatIsNotUtf8IsRefused) {
  // With (?s) the dot takes line breaks too, so this pattern accepts any valid text. A refusal
  // below can therefore come from the encoding alone.
  const TextCheck check = pattern_check("(?s).*");
  EXPECT_EQ(check("ok é"), std::nullopt);
  // In order: a byte that UTF-8 does not use, sequences of two and of three bytes cut short, an
  // encoded surrogate, and a slash written in two bytes instead of one.
  for (const std::string text : {"\xff", "a\xc3", "\xe4\xb8", "\xed\xa0\x80", "ab\xc0\xafz"}) {
    EXPECT_EQ(check(text), "does not match (?s).*") << testing::PrintToString(text);
  }
}

TEST(PatternCheck, TheMessageIsTheCallersOrNamesThePatternOnOneLine) {
  EXPECT_EQ(pattern_check("[0-9]+", "digits only")("x"), "digits only");
  EXPECT_EQ(pattern_check("[0-9]+")("x"), "does not match [0-9]+");
  // The line break and the escape character in the pattern each become a question mark, so the
  // message stays on one line and sends no control codes to the screen.
  EXPECT_EQ(pattern_check("a\nb|\x1b[0-9]")("x"), "does not match a?b|?[0-9]");
}

TEST(PatternCheck, APatternThatDoesNotCompileThrowsWithReasonAndOffset) {
  struct Bad {
    std::string pattern;
    std::string message;
  };
  // The messages are compared whole, including the wording of the regular expression library. The
  // offset counts from 0 and marks where compiling stopped: 4 for "[0-9" is its end. A pattern
  // that is not UTF-8 itself is refused the same way, with the bad byte shown as a question mark.
  const std::vector<Bad> bad = {
      {"[0-9",
       "the pattern [0-9 does not compile: missing terminating ] for character class "
       "at offset 4"},
      {"(ab", "the pattern (ab does not compile: missing closing parenthesis at offset 3"},
      {"a**",
       "the pattern a** does not compile: quantifier does not follow a repeatable item "
       "at offset 2"},
      {"\\C",
       "the pattern \\C does not compile: using \\C is disabled by the application at "
       "offset 2"},
      {"\xff",
       "the pattern ? does not compile: UTF-8 error: illegal byte (0xfe or 0xff) at "
       "offset 0"},
  };
  for (const Bad& b : bad) {
    try {
      pattern_check(b.pattern);
      ADD_FAILURE() << b.pattern << " compiled";
    } catch (const FieldOptionsInvalid& e) {
      EXPECT_EQ(e.what(), b.message);
    }
  }
}

TEST(PatternCheck, ARunawayPatternIsRefusedNotWaitedFor) {
  // Nested repeats can split a run of letters in a number of ways that doubles with each letter.
  // The plain run matches at the first try, but the "!" at the end makes the match fail, and each
  // split would be tried without a limit on the work.
  const TextCheck check = pattern_check("^(a+)+$");
  EXPECT_EQ(check(std::string(10'000, 'a')), std::nullopt);
  EXPECT_EQ(check(std::string(10'000, 'a') + "!"), "the text took too long to check");
  // A limit of the pattern's own does not raise the check's.
  EXPECT_EQ(pattern_check("(*LIMIT_MATCH=4000000000)(a+)+")(std::string(10'000, 'a') + "!"),
            "the text took too long to check");
}

TEST(Ipv4Check, FourNumbersWithDotsBetween) {
  const TextCheck check = ipv4_check();
  // A single zero is a number, but "0001" and "1234" have too many digits, and blanks around or
  // inside the address are not skipped.
  expect_cases(check, {{"0.0.0.0", true},
                       {"192.168.1.10", true},
                       {"255.255.255.255", true},
                       {"10.0.255.9", true},
                       {"256.1.1.1", false},
                       {"1.1.1.300", false},
                       {"1.1.1", false},
                       {"1.1.1.1.1", false},
                       {"1..1.1", false},
                       {".1.1.1", false},
                       {"1.1.1.1.", false},
                       {"1.1.1.1234", false},
                       {"1.1.1.0001", false},
                       {" 1.1.1.1", false},
                       {"1.1.1.1 ", false},
                       {"1.1 .1.1", false},
                       {"1.1.1.x", false},
                       {"+1.1.1.1", false},
                       {"", false}});
}

TEST(Ipv4Check, ItsMessages) {
  const std::string wanted = "an IPv4 address: four numbers 0-255 with dots between";
  EXPECT_EQ(ipv4_check()("1.2.3"), wanted);
  EXPECT_EQ(ipv4_check()("1.02.3.4"), wanted + ", no leading zeros");
  // Three numbers and a leading zero at once: the count is reported, and the hint about zeros is
  // kept for addresses that have four numbers.
  EXPECT_EQ(ipv4_check()("01.2.3"), wanted) << "the shape first";
  // A message from the caller replaces the text about zeros too.
  EXPECT_EQ(ipv4_check("where?")("1.02.3.4"), "where?");
}

TEST(Ipv4Filter, DigitsAndAtMostThreeDots) {
  struct Key {
    char32_t character;
    std::string text;
    bool taken;
  };
  const CharacterFilter filter = ipv4_filter();
  const std::vector<Key> keys = {
      {U'7', "", true},         {U'0', "1.2.3.", true}, {U'.', "1", true},
      {U'.', "1.2.3", true},    {U'.', "1.2", true},    {U' ', "1", false},
      {U'-', "", false},        {U'a', "1.2", false},   {U'٣', "1", false},
      {U'.', "1.2.3.4", false}, {U',', "1", false},     {U'9', "255.255.255.25", true},
  };
  for (const Key& k : keys) {
    // The last argument is the position, here the end of the text, as if the character were typed
    // there.
    EXPECT_EQ(filter(k.character, k.text, static_cast<int>(k.text.size())), k.taken)
        << "U+" << std::hex << static_cast<unsigned>(k.character) << " after \"" << k.text << '"';
  }
}

TEST(PatternCheck, RefusesEnterInARealFieldThenTakesTheText) {
  test::WriteRecorder console;
  // No filter is set, so the "a" gets into the field and is refused at Enter by the check. All
  // keys are queued before the call, because the call returns after the second Enter.
  console.type("12a");
  console.press(ordinary(key::enter));  // refused: the message is shown
  console.press(ordinary(key::backspace));
  console.type("3");
  console.press(ordinary(key::enter));
  const FieldResult result =
      field_input(console, {.width = 15,
                            .rules = {.check = pattern_check("[0-9]+", "digits only")},
                            .message = {.row = 5}});
  EXPECT_EQ(result.text, "123");
  EXPECT_EQ(result.key_code, key::enter);
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_NE(console.written().find("digits only"), std::string::npos);
  // Eleven cells, the length of "digits only".
  EXPECT_EQ(console.screen().row_text(5).substr(0, 11), std::string(11, ' '))
      << "the message blanked at the end";
}

}  // namespace
