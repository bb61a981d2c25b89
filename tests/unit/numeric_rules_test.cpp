/*
 * Checks one set of numeric entry rules from three sides: the decision for a single key, that
 * decision as a field applies it during typing, and the judgement of a finished text. rule_cases
 * is run through numeric_key_allowed and again through numeric_filter, so a new row binds both.
 * The key rules let through texts that are not numbers, such as "--5", and complete_number turns
 * those down.
 */
#include <fieldentry/field_input.h>
#include <fieldentry/numeric_rules.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "field_harness.h"

namespace {

using fieldentry::numeric_key_allowed;

// work_text is what stands in the field before the key. at_first_cell is independent of it: "12"
// with true means the cursor has gone back to the start.
struct RuleCase {
  std::int16_t numeric;
  char c;
  const char* work_text;
  bool at_first_cell;
  bool allowed;
};

// The decimal limit looks at the text, not at the cursor: with numeric 2 and "12.34", a '1' at the
// first cell is refused although it would land before the point. A minus depends on the cursor, so
// in that mode "-5" takes a second one at the first cell.
const RuleCase rule_cases[] = {
    // Two decimals.
    {2, '.', "", true, true},
    {2, '.', "1.", false, false},
    {2, '5', "", false, true},
    {2, 'a', "1.5", false, false},
    {2, '7', "1.5", false, true},
    {2, '7', "1.57", false, false},
    {2, '.', "1.57", false, false},
    {2, '1', "12.34", true, false},
    {2, '-', "", true, true},
    {2, '-', "12", false, false},
    {2, '-', "-5", true, true},
    {2, ' ', "", true, false},
    {2, ' ', "12", false, false},
    {2, '+', "", true, false},
    {2, 'e', "1", false, false},
    {1, '5', "1.", false, true},
    {1, '5', "1.5", false, false},
    // Whole numbers.
    {-1, '.', "12", false, false},
    {-1, '.', "", true, false},
    {-1, '5', "12", false, true},
    {-1, '-', "12", true, true},
    {-1, '-', "12", false, false},
    {-1, '5', "1.2", false, false},
    {-1, '-', "1.2", true, false},
    // Any other negative value: one point, then nothing.
    {-3, '5', "", false, true},
    {-3, '.', "", true, true},
    {-3, '5', "1.", false, false},
    {-3, '.', "1.", false, false},
    {-32768, '.', "7", false, true},
    {-32768, '7', "7.", false, false},
    // Many decimals.
    {32767, '9', "1.2345678", false, true},
};

TEST(NumericRules, DecideEachCharacterByModeTextAndCursor) {
  for (const RuleCase& c : rule_cases) {
    SCOPED_TRACE(testing::Message() << "numeric " << c.numeric << ", '" << c.c << "' on \""
                                    << c.work_text << "\"" << (c.at_first_cell ? " at first" : ""));
    EXPECT_EQ(numeric_key_allowed(c.numeric, c.c, c.work_text, c.at_first_cell), c.allowed);
  }
}

TEST(NumericRules, EveryPrintableButDigitsPointAndMinusIsRefusedInEveryMode) {
  // One mode of each kind. Empty text and the first cell rule out refusals caused by position or
  // earlier input.
  for (std::int16_t numeric : {std::int16_t{-1}, std::int16_t{2}, std::int16_t{-5}}) {
    for (int code = 32; code <= 125; ++code) {
      const char c = static_cast<char>(code);
      if ((c >= '0' && c <= '9') || c == '.' || c == '-') continue;
      EXPECT_FALSE(numeric_key_allowed(numeric, c, "", true)) << numeric << " '" << c << "'";
    }
  }
}

// The rules as the field applies them, through typing.
struct TypedCase {
  const char* name;
  std::int16_t numeric;
  std::string text;
  bool insert_mode;
  int cursor_index;
  std::string typed;
  std::string expected_text;
  int expected_beeps;
};

// Each key is judged against the text before it, not the result: '.' in front of "125" leaves
// three decimals under a limit of 2 and is taken, and the next digit is refused. In the last row
// '4' and '.' go in, then '5', '6' and '.' each beep, which makes 3.
const TypedCase typed_cases[] = {
    {"two decimals then nothing", 2, "", false, 1, "1.579", "1.57", 1},
    {"decimal limit holds before the point", 2, "12.34", true, 1, "5", "12.34", 1},
    {"decimal limit holds when overwriting", 2, "12.34", false, 4, "9", "12.34", 1},
    {"a point in front of digits", 2, "125", true, 1, ".", ".125", 0},
    {"after that no digit", 2, ".125", true, 5, "1", ".125", 1},
    {"minus only on the first cell", 2, "", false, 1, "-1-", "-1", 1},
    {"second minus in insert mode", -1, "-5", true, 1, "-", "--5", 0},
    {"minus overwrites the first character", -1, "75", false, 1, "-", "-5", 0},
    {"whole numbers refuse the point", -1, "", false, 1, "12.3", "123", 1},
    {"other negative: one point then nothing", -2, "", false, 1, "4.56.", "4.", 3},
};

TEST(NumericRules, ApplyKeyByKeyInTheField) {
  for (const TypedCase& c : typed_cases) {
    SCOPED_TRACE(c.name);
    test::FieldHarness field(10, c.numeric, c.text);
    // The field starts out overwriting, so one Insert press switches it.
    if (c.insert_mode) field.press(fieldentry::extended(fieldentry::scan::insert));
    field.right(c.cursor_index - 1);
    field.type(c.typed);
    EXPECT_EQ(field.text(), c.expected_text);
    EXPECT_EQ(field.beeps(), c.expected_beeps);
  }
}

// The rules as a filter: index 0 is the first cell.
TEST(NumericFilter, IsTheRulesForAnyCharacter) {
  using fieldentry::numeric_filter;
  for (const RuleCase& c : rule_cases) {
    SCOPED_TRACE(testing::Message()
                 << "numeric " << c.numeric << ", '" << c.c << "' on \"" << c.work_text << "\"");
    // The table only tells the first cell from the rest, so 1 stands for any later index.
    EXPECT_EQ(numeric_filter(c.numeric)(static_cast<unsigned char>(c.c), c.work_text,
                                        c.at_first_cell ? 0 : 1),
              c.allowed);
  }
  EXPECT_FALSE(numeric_filter(2)(U'\u0661', "", 0)) << "an Arabic-Indic digit is not a digit here";
  // 0x135 has the low byte of '5', so a filter that narrowed the character to a byte would take
  // it.
  EXPECT_FALSE(numeric_filter(-1)(0x100 + '5', "", 0));
  EXPECT_TRUE(numeric_filter(fieldentry::any_text)(U'\u4E2D', "x", 1));
  EXPECT_TRUE(numeric_filter(fieldentry::any_text)('\x01', "", 0));
}

TEST(CompleteNumber, AcceptsWhatIsANumberOfTheMode) {
  struct Case {
    int numeric;
    const char* text;
    bool accepted;
  };
  // A point needs a digit on at least one side: "5." and ".5" pass, "." and "-." do not.
  const Case cases[] = {
      {2, "", true},         {2, "-5", true},
      {2, "3.25", true},     {2, "0.5", true},
      {2, ".5", true},       {2, "5.", true},
      {2, "-5-", false},     {2, "-", false},
      {2, ".", false},       {2, "-.", false},
      {2, "1.234", false},   {2, "1.2.3", false},
      {2, "--5", false},     {2, "5a", false},
      {2, " 5", false},      {-1, "-12", true},
      {-1, "12", true},      {-1, "1.0", false},
      {-1, "-", false},      {-1, "", true},
      {-3, "7.", true},      {-3, "7", true},
      {-3, "7.5", false},    {0, "-5-", true},
      {0, "anything", true}, {32767, "1.2345678", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.numeric << " \"" << c.text << "\"");
    // No value means the text is accepted; a refusal carries its message.
    const std::optional<std::string> refusal = fieldentry::complete_number(c.numeric)(c.text);
    EXPECT_EQ(!refusal.has_value(), c.accepted);
    if (refusal) {
      EXPECT_FALSE(refusal->empty());
    }
  }
  EXPECT_EQ(fieldentry::complete_number(2)("1.234"),
            std::optional<std::string>("Please give a number with at most 2 decimals."));
  EXPECT_EQ(fieldentry::complete_number(-1)("-"),
            std::optional<std::string>("Please give a whole number."));
}

}  // namespace
