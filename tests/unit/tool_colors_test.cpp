// The tools' colour specs, the variables that choose them, and how they draw.
#include "tools/tool_colors.h"

#include <fieldentry/field_input.h>
#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "tools/ask/ask_options.h"
#include "tools/ask/prompt.h"

namespace {

using namespace fieldentry;

// Checks how a colour list turns into a FormColors, which of the three settings decides the
// colours, and which cells reach the screen as a result. The parsing and choice tests run tables
// of cases, and SCOPED_TRACE names the failing case. The drawing tests put keys into a
// MemoryConsole or a FieldEditor and then read single cells back. Each test builds its own colours
// and console, so none depends on the order they run in.
constexpr int own = color::terminal_default;
// What dim_foreground holds for the dark grey a field dims in by default.
constexpr int dark_gray_dim = -1;

// One part's colours, as the cases spell them.
struct Part {
  // With these defaults a case can write {} for terminal default on both sides in plain style, or
  // give two colours and leave the style out.
  int foreground = own;
  int background = own;
  int style = text_style::plain;

  friend bool operator==(const Part&, const Part&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Part;
// without it a failed comparison would print the raw bytes.
void PrintTo(const Part& part, std::ostream* out) {
  *out << "{" << part.foreground << ", " << part.background << ", style " << part.style << "}";
}

// The style is left at plain, so comparing labels checks their two colours alone.
Part label_of(const FormColors& colors) {
  return {colors.label_foreground, colors.label_background};
}

Part field_of(const FormColors& colors) {
  return {colors.field_foreground, colors.field_background, colors.field_style};
}

Part message_of(const FormColors& colors) {
  return {colors.message_foreground, colors.message_background};
}

TEST(ToolColorSpec, NamesThePartsItChangesAndLeavesTheRest) {
  struct Case {
    const char* list;
    FormColors expected;
  };
  // The parts a case leaves out keep their usual colours.
  const FormColors usual;
  // A part given one colour gets the terminal default as its background: "field=default" expects
  // own for both field members, not the usual background. The first case pins the empty list as
  // valid and without effect.
  const Case cases[] = {
      {"", usual},
      {"label=yellow:black", {.label_foreground = color::yellow, .label_background = color::black}},
      {"field=black:light_gray,placeholder=brown,message=light_red",
       {.field_foreground = color::black,
        .field_background = color::light_gray,
        .message_foreground = color::light_red,
        .message_background = own,
        .dim_foreground = color::brown}},
      {"message=default:blue,field=default",
       {.field_foreground = own,
        .field_background = own,
        .message_foreground = own,
        .message_background = color::blue}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    FormColors colors;
    // An empty string is the sign of success, so this must hold before the colours mean anything.
    EXPECT_EQ(apply_color_list(c.list, colors), "");
    EXPECT_EQ(colors, c.expected);
  }
}

TEST(ToolColorSpec, ABadSpecSaysWhyInOneLineAndChangesNothing) {
  struct Case {
    const char* list;
    const char* said;
  };
  // Each text need only occur somewhere in the error. A control character comes back as a question
  // mark, and the two bytes C2 9B, being one character, give a single one.
  const Case cases[] = {
      {"label", "\"label\" is not PART=COLOUR[:COLOUR]"},
      {"label=purple", "\"purple\" is not a colour name"},
      {"label=white:", "\"\" is not a colour"},
      {"title=white", "\"title\" is not a part: label, field, read_only, placeholder or message"},
      {"label=white,label=red", "the label is given twice"},
      {"label=white,", "an empty item in \"label=white,\""},
      {"placeholder=white:blue", "the placeholder takes a foreground alone"},
      {"label=\x1b[2J", "\"?[2J\" is not a colour"},
      {"label=ros\xC3\xA9\xC2\x9B", "\"ros\xC3\xA9?\" is not a colour"},  // UTF-8 as it is, C1 not
      {"field=White", "\"White\" is not a colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    FormColors colors;
    // The label starts with colours other than the usual ones, so that a reset to the defaults
    // would show as well as a half-applied list. In "label=white,label=red" the first item is good
    // by itself, yet cyan on red must survive.
    colors.label_foreground = color::cyan;
    colors.label_background = color::red;
    const FormColors before = colors;
    const std::string error = apply_color_list(c.list, colors);
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(error.find('\x1b'), std::string::npos);
    EXPECT_EQ(colors, before);
  }
}

// --colors wins over FIELDENTRY_COLORS; either wins over NO_COLOR for the
// parts it names; NO_COLOR empty is as if not set.
TEST(ToolColorChoice, TheOptionTheVariableAndNoColor) {
  using std::nullopt;
  using Setting = std::optional<std::string>;
  const Part underlined{own, own, text_style::underline};
  struct Case {
    const char* name;
    Setting option, variable, no_color;
    Part label, field;
    int placeholder;
  };
  // The option replaces the variable whole, without merging: with "field=black:cyan" over
  // "label=red" the label is expected to be default, not red. NO_COLOR instead changes the base
  // that a list is laid over: "placeholder=brown" with NO_COLOR keeps the underlined field and
  // changes just the placeholder. Naming the field's colours there also drops the underline, while
  // the unnamed placeholder stays own.
  const Case cases[] = {
      {"nothing set", nullopt, nullopt, nullopt, {}, {color::white, color::blue}, dark_gray_dim},
      {"the variable",
       nullopt,
       "label=red",
       nullopt,
       {color::red, own},
       {color::white, color::blue},
       dark_gray_dim},
      {"the option over the variable",
       "field=black:cyan",
       "label=red",
       nullopt,
       {},
       {color::black, color::cyan},
       dark_gray_dim},
      {"NO_COLOR", nullopt, nullopt, "1", {}, underlined, own},
      {"NO_COLOR empty", nullopt, nullopt, "", {}, {color::white, color::blue}, dark_gray_dim},
      {"the option over NO_COLOR",
       "label=green",
       nullopt,
       "1",
       {color::green, own},
       underlined,
       own},
      {"a field coloured under NO_COLOR",
       "field=white:blue",
       nullopt,
       "yes",
       {},
       {color::white, color::blue},
       own},
      {"the variable over NO_COLOR",
       nullopt,
       "placeholder=brown",
       "1",
       {},
       underlined,
       color::brown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChosenColors chosen = tools::choose_colors(c.option, c.variable, c.no_color);
    EXPECT_EQ(chosen.error, "");
    EXPECT_EQ(label_of(chosen.colors), c.label);
    EXPECT_EQ(field_of(chosen.colors), c.field);
    EXPECT_EQ(chosen.colors.dim_foreground, c.placeholder);
    EXPECT_EQ(message_of(chosen.colors), (Part{}));
  }
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // error begins with the name of the setting at fault.
  EXPECT_EQ(tools::choose_colors("label=pink", "label=red", nullopt).error.rfind("--colors: ", 0),
            0U);
  EXPECT_EQ(
      tools::choose_colors(nullopt, "label=pink", nullopt).error.rfind("FIELDENTRY_COLORS: ", 0),
      0U);
  EXPECT_EQ(tools::choose_colors("label=red", "label=pink", nullopt).error, "")
      << "a bad variable the option overrides is never read";
}

// The prompt draws each part in its colours, the field in its style, and
// the placeholder on the field's background.
TEST(ToolColorDrawing, ThePromptDrawsEachPartInItsColours) {
  MemoryConsole console(3, 40);
  // Enter is queued beforehand because run_prompt is a single call that leaves no chance to type
  // once it has begun.
  console.type("\r");
  ask::AskOptions options =
      *ask::parse_arguments({"--label", "Hi ", "--width", "6", "--placeholder", "name"}).options;
  // Label, field and placeholder get three different foregrounds, so a part drawn in another's
  // colour cannot pass unnoticed.
  options.colors.label_foreground = color::yellow;
  options.colors.label_background = own;
  options.colors.field_foreground = own;
  options.colors.field_background = own;
  options.colors.field_style = text_style::underline;
  options.colors.dim_foreground = color::cyan;
  ask::run_prompt(console, options);
  const ScreenModel& screen = console.screen();
  // "Hi " fills columns 1 to 3, so the field of width 6 covers 4 to 9 and column 10 lies just
  // outside. The extra parentheses keep the macro from splitting the braces at their commas.
  EXPECT_EQ(screen.cell(1, 1), (Cell{"H", color::yellow, own, text_style::plain}));
  EXPECT_EQ(screen.cell(1, 4), (Cell{"n", color::cyan, own, text_style::underline}));
  // "name" ends at column 7, so this is an empty cell of the field: it keeps the underline but not
  // the placeholder's cyan.
  EXPECT_EQ(screen.cell(1, 9), (Cell{" ", own, own, text_style::underline}));
  EXPECT_EQ(screen.cell(1, 10), Cell{}) << "nothing after the field";
}

// Without colours the chosen line of a choice list cannot be told by
// swapped colours: it is in reverse video, and the cells come back as they
// were when the list closes.
TEST(ToolColorDrawing, TheChosenLineOfAListWithoutColoursIsInReverseVideo) {
  MemoryConsole console(6, 20);
  // With both colours at the default, swapping them would change nothing visible. They and the
  // underline are set before the editor is built, as the look it starts from.
  console.set_colors(own, own);
  console.set_text_style(text_style::underline);
  FieldOptions options;
  options.row = 1;
  options.column = 1;
  options.width = 6;
  options.kind = Choices{{"small", "large"}};
  FieldEditor editor(console, options);
  editor.handle_key(extended(scan::f4));
  const ScreenModel& screen = console.screen();
  // Reverse is added to the field's underline rather than replacing it.
  EXPECT_EQ(screen.cell(2, 1), (Cell{"s", own, own, text_style::underline | text_style::reverse}));
  EXPECT_EQ(screen.cell(3, 1), (Cell{"l", own, own, text_style::underline}));
  editor.handle_key(ordinary(key::escape));
  EXPECT_EQ(screen.cell(2, 1), Cell{});
  // Column 6 lies past the five letters of "large", so this covers the row's end as well as its
  // text.
  EXPECT_EQ(screen.cell(3, 6), Cell{});
  EXPECT_EQ(console.text_style(), text_style::underline) << "the field's style again";
}

}  // namespace
