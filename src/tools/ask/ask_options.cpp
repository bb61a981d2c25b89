/*
 * Turns the argument list into an AskOptions or an error message, and holds the tool's other
 * conversions: suggestion contents into a list, and the key that ended the prompt into an exit
 * status. parse_arguments walks the arguments once and offers each to the shared kind options,
 * then to the table of valued options, then to the flags; the first error ends the parse. During
 * the walk the kind's options only collect in ask.kind. tools::apply_kind turns them into the
 * field after the last argument, and the checks that need the finished field follow it.
 */
#include "tools/ask/ask_options.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "tools/arguments.h"

namespace fieldentry::ask {
namespace {

// The help text in usage() writes this number out, so the two must change together.
constexpr int default_width = 20;
constexpr int widest = 1000;
constexpr int most_decimals = 18;
constexpr int longest = 1 << 24;

using tools::ArgumentReader;
using tools::whole_number_in;

// For example, "--width needs a whole number from 1 to 1000"; main puts the program's name before
// it and "(see --help)" after it.
std::string needs_number(const std::string& option, int low, int high) {
  return option + " needs a whole number from " + std::to_string(low) + " to " +
         std::to_string(high);
}

// An option that takes a value: it applies the value to the options and
// returns an error message, or nothing when the value is good.
struct ValuedOption {
  std::string_view name;
  // A plain function pointer, so that the named functions and the lambdas without captures both
  // fit and the table can be constexpr. The option's name is passed in for use in the error
  // message.
  std::string (*apply)(const std::string& option, const std::string& value, AskOptions& ask);
};

std::string apply_width(const std::string& option, const std::string& value, AskOptions& ask) {
  const auto width = whole_number_in(value, 1, widest);
  if (!width) return needs_number(option, 1, widest);
  ask.field.width = *width;
  return {};
}

std::string apply_max_length(const std::string& option, const std::string& value, AskOptions& ask) {
  const auto length = whole_number_in(value, 0, longest);
  if (!length) return needs_number(option, 0, longest) + " (0 for no limit)";
  // In the kind options 0 means that no limit was given, and fit_to_line may then choose one. The
  // user's 0 is therefore stored as unlimited_length, which keeps "no limit" apart from "not
  // said".
  ask.kind.max_length = *length == 0 ? unlimited_length : *length;
  return {};
}

std::string apply_numeric(const std::string& option, const std::string& value, AskOptions& ask) {
  const auto numeric = whole_number_in(value, -1, most_decimals);
  if (!numeric) return needs_number(option, -1, most_decimals);
  ask.kind.numeric = *numeric;
  // The kind has to follow the number, because apply_kind branches on the kind. --numeric 2 gives
  // decimals with numeric 2, and it replaces the kind of an earlier --kind, as a later --kind
  // replaces this one.
  ask.kind.kind = *numeric == any_text       ? tools::Kind::text
                  : *numeric == whole_number ? tools::Kind::whole
                                             : tools::Kind::decimals;
  return {};
}

std::string apply_kind_name(const std::string& option, const std::string& value, AskOptions& ask) {
  // set_kind leaves the options as they were when it does not know the name.
  if (!tools::set_kind(value, ask.kind)) return option + " must be " + tools::kind_names();
  return {};
}

std::string apply_history_size(const std::string& option, const std::string& value,
                               AskOptions& ask) {
  constexpr int most = 1000000;
  const auto size = whole_number_in(value, 1, most);
  if (!size) return needs_number(option, 1, most);
  ask.history_size = static_cast<std::size_t>(*size);
  return {};
}

// Names are compared whole, so --history and --history-size cannot be taken for each other, and
// the order of the rows has no effect.
constexpr ValuedOption valued_options[] = {
    {"--history",
     [](const std::string&, const std::string& value, AskOptions& ask) {
       ask.history_file = value;
       return std::string();
     }},
    {"--history-size", apply_history_size},
    {"--suggest",
     [](const std::string&, const std::string& value, AskOptions& ask) {
       ask.suggest_file = value;
       return std::string();
     }},
    {"--width", apply_width},
    {"--max-length", apply_max_length},
    {"--numeric", apply_numeric},
    {"--kind", apply_kind_name},
    {"--initial",
     [](const std::string&, const std::string& value, AskOptions& ask) {
       ask.field.text = value;
       return std::string();
     }},
    {"--mask",
     [](const std::string&, const std::string& value, AskOptions& ask) {
       // An empty value still fills the optional, so a mask that shows nothing differs from no
       // mask at all.
       ask.kind.mask = value;
       return std::string();
     }},
    {"--placeholder",
     [](const std::string&, const std::string& value, AskOptions& ask) {
       ask.field.look.placeholder = value;
       return std::string();
     }},
    {"--label",
     [](const std::string&, const std::string& value, AskOptions& ask) {
       ask.label = value;
       return std::string();
     }},
    {"--colors",
     [](const std::string&, const std::string& value, AskOptions& ask) {
       // Kept as typed; parse_arguments has the colours chosen from it once all the arguments are
       // read.
       ask.colors_option = value;
       return std::string();
     }},
};

// The pointer is into the constant table, so it stays valid; nullptr means the option is not one
// of these.
const ValuedOption* valued_option(const std::string& name) {
  for (const ValuedOption& option : valued_options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

}  // namespace

ParsedArguments parse_arguments(const std::vector<std::string>& arguments) {
  AskOptions ask;
  ask.field.width = default_width;
  ArgumentReader reader(arguments);
  while (!reader.done()) {
    const std::string option = reader.take_option();
    if (tools::is_valued_kind_option(option)) {
      // The value is what follows '=', or else the whole next argument, even one that begins with
      // dashes: "--message --help" makes "--help" the message.
      const std::optional<std::string> value = reader.take_value();
      if (!value) return {std::nullopt, option + " needs a value"};
      if (std::string error = tools::read_kind_option(option, *value, ask.kind); !error.empty()) {
        return {std::nullopt, error};
      }
      continue;
    }
    if (const ValuedOption* valued = valued_option(option)) {
      const std::optional<std::string> value = reader.take_value();
      if (!value) return {std::nullopt, option + " needs a value"};
      if (std::string error = valued->apply(option, *value, ask); !error.empty()) {
        return {std::nullopt, error};
      }
      continue;
    }
    // Options that take a value have all gone round the loop by now. Without this test the text
    // after '=' would be dropped unnoticed, since the next take_option resets it; "--help=yes"
    // ends here.
    if (reader.has_inline_value()) return {std::nullopt, option + " takes no value"};
    if (tools::is_kind_flag(option)) {
      tools::set_kind_flag(option, ask.kind);
    } else if (option == "--help" || option == "-h") {
      ask.help = true;
    } else if (option == "--version") {
      ask.version = true;
    } else if (option == "--report-keys") {
      ask.field.keys.report_keys = true;
    } else if (option == "--report-home-end") {
      ask.field.keys.report_home_end = true;
    } else if (option.starts_with("-")) {
      // Comes after the known flags, since they begin with a dash too; a lone "-" is also refused
      // here.
      return {std::nullopt, "unknown option " + option};
    } else {
      return {std::nullopt, "unexpected argument \"" + option + "\""};
    }
  }
  try {
    // Waits for the last argument because whether options go together depends on all of them:
    // "--step 5 --kind whole" is as good as the other order.
    tools::apply_kind(ask.kind, ask.field);
  } catch (const FieldOptionsInvalid& e) {
    return {std::nullopt, e.what()};
  }
  // Answers typed under a mask are not to be kept, nor shown back.
  const Text* text = std::get_if<Text>(&ask.field.kind);
  // Looks at the finished field, not at ask.kind.mask, because --kind mask gets its mask only in
  // apply_kind. When both files are given, the message names --history.
  if (text && text->mask && (ask.history_file || ask.suggest_file)) {
    return {std::nullopt, std::string(ask.history_file ? "--history" : "--suggest") +
                              " cannot go with a masked field (--mask, --kind mask)"};
  }
  // --help and --version draw nothing, so a --colors value that cannot be used does not stop them.
  if (!ask.help && !ask.version) {
    ChosenColors chosen = tools::choose_colors(ask.colors_option);
    if (!chosen.error.empty()) return {std::nullopt, chosen.error};
    ask.colors = chosen.colors;
  }
  return {ask, {}};
}

// The defaults and exit statuses are written out here and must follow the constants and
// ending_for_key. The shared parts are joined in between, so each piece has to end with a newline.
std::string usage() {
  return R"(Usage: fieldentry-ask [OPTION]...
Asks for one line of text in a field drawn where the terminal's cursor is,
on the terminal (/dev/tty), and prints the text and a newline on standard
output.

  --label TEXT        drawn before the field
  --width N           the field's width in cells (default 20; fewer where
                      the line has fewer left)
  --max-length N      the most characters the text may hold; beyond the
                      width it scrolls; 0 for no limit (default: the width)
  --numeric N         0 any text (default), -1 a whole number, N a number
                      with at most N decimals
  --kind KIND         what the field takes: text (the default), whole, 1-9
                      (a number with at most that many decimals), mask
                      (shown as *), date, time, ipv4, yesno (Y or N),
                      choice (one of --choices)
)" + tools::kind_options_help() +
         R"(  --initial TEXT      the text the field starts with
  --mask CHAR         show CHAR for each character typed; '' shows nothing
  --placeholder TEXT  shown dimmed while the field is empty
  --history FILE      Up and Down recall earlier answers from FILE (created
                      readable by its owner only); the answer is added on
                      Enter, unless it is the last one already
  --history-size N    the most answers FILE keeps (default 500)
  --suggest FILE      suggestions, one a line ('-': standard input): the
                      first that starts with the text shows dimmed after it
                      (Right or End takes it), Tab completes and lists them;
                      the history's answers are suggested too
  --report-keys       Tab, Shift-Tab, F1-F10, Up, Down, Page Up and Page
                      Down end the field too
  --report-home-end   Home and End end the field instead of moving
)" + tools::colors_help() +
         R"(  --help              print this help and exit
  --version           print the version and exit

Exit status: 0 Enter, 1 Esc, 2 bad options or no terminal; with
--report-keys: 3 Tab, 4 Up, 5 Down, 6 Page Up, 7 Page Down, 8 Home, 9 End,
10 Shift-Tab, 11-20 F1-F10, the key's name also on standard error. The text is printed
for every key but Esc.
)";
}

// Keeps the order of first appearance, which the prompt's suggestions follow. "a\r\nb\na" gives a
// and b.
std::vector<std::string> suggestions_of(std::string_view contents) {
  std::vector<std::string> found;
  while (!contents.empty()) {
    // A last line without a newline makes find return npos, which is cut to the size.
    const std::size_t end = std::min(contents.find('\n'), contents.size());
    std::string_view line = contents.substr(0, end);
    // On that last line end + 1 would be one past the end, and remove_prefix must not go beyond
    // the size: for "ab", 3 is cut to 2.
    contents.remove_prefix(std::min(end + 1, contents.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The carriage return is already gone, so the same line with either line ending counts as one.
    // Each line is compared with all those kept, so time grows with the square of a long list.
    if (storable_answer(line) && std::find(found.begin(), found.end(), line) == found.end()) {
      found.emplace_back(line);
    }
  }
  return found;
}

// Scripts depend on these numbers, and usage() lists them. main also tests them: it prints no text
// for status_cancelled, and prints the name for statuses above status_failed.
Ending ending_for_key(int key_code) {
  switch (key_code) {
    case key::enter:
      return {status_entered, "Enter"};
    case key::escape:
      return {status_cancelled, "Esc"};
    case key::tab:
      return {3, "Tab"};
    case scan::up:
      return {4, "Up"};
    case scan::down:
      return {5, "Down"};
    case scan::page_up:
      return {6, "PageUp"};
    case scan::page_down:
      return {7, "PageDown"};
    case scan::home:
      return {8, "Home"};
    case scan::end:
      return {9, "End"};
    case scan::shift_tab:
      return {10, "Shift-Tab"};
    default:
      break;
  }
  if (key_code >= scan::f1 && key_code <= scan::f10) {
    // Relies on the codes from f1 to f10 being consecutive: F1 gives number 1 and status 11, F10
    // gives 10 and status 20.
    const int number = key_code - scan::f1 + 1;
    return {10 + number, "F" + std::to_string(number)};
  }
  return {status_failed, "key " + std::to_string(key_code)};
}

}  // namespace fieldentry::ask
