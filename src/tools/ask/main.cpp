// fieldentry-ask: one field for shell scripts, as in
//   name=$(fieldentry-ask --label 'Name: ' --width 20 --initial José)
#include <fieldentry/field_history.h>
#include <fieldentry/terminal_console.h>
#include <fieldentry/text.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/arguments.h"
#include "tools/ask/ask_options.h"
#include "tools/ask/prompt.h"
#include "tools/field_kinds.h"
#include "tools/hang_up.h"

namespace {

using namespace fieldentry;

// One line, whatever the message quotes from the command line.
int fail(const std::string& message) {
  std::fprintf(stderr, "fieldentry-ask: %s\n", fieldentry::shown_on_one_line(message).c_str());
  return ask::status_failed;
}

// The whole of a --suggest file, or of standard input for "-" (the keys
// come from the terminal, so standard input is free).
std::string read_suggestions(const std::string& path) {
  std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot read the suggestions in " + path);
  std::string contents;
  char buffer[8192];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) contents.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  if (file != stdin) std::fclose(file);
  if (failed) throw std::runtime_error("cannot read the suggestions in " + path);
  return contents;
}

}  // namespace

int main(int argc, char** argv) {
  const bool hang_up_ignored = tools::hang_up_ignored_at_start();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const ask::ParsedArguments parsed = ask::parse_arguments(arguments);
  if (!parsed.options) return fail(parsed.error + " (see --help)");
  ask::AskOptions options = *parsed.options;
  if (options.help) {
    std::fputs(ask::usage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("fieldentry-ask %s\n", FIELDENTRY_VERSION);
    return 0;
  }

  // What the field's own check refuses of the initial text is found before
  // the terminal is touched.
  try {
    tools::check_initial_text(options.field, locale_is_utf8());
  } catch (const std::exception& e) {
    return fail(e.what());
  }

  // The history and the suggestions are read before the terminal is
  // touched, so that a file that cannot be read costs nothing on screen.
  FieldHistory history(options.history_size);
  std::vector<std::string> suggestions;
  // Recall and suggestions are a field of text's; the other kinds go
  // without them.
  Text* text = std::get_if<Text>(&options.field.kind);
  try {
    if (options.history_file) {
      history.load(*options.history_file);
      if (text) text->history = &history;
    }
    if (options.suggest_file)
      suggestions = ask::suggestions_of(read_suggestions(*options.suggest_file));
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (options.suggest_file && text) {
    text->suggest = [&suggestions](std::string_view typed) {
      std::vector<std::string> found;
      for (const std::string& suggestion : suggestions) {
        if (suggestion.starts_with(typed)) found.push_back(suggestion);
      }
      return found;
    };
  }

  TerminalOptions terminal;
  terminal.device = TerminalOptions::Device::controlling_terminal;
  terminal.find_cursor = true;
  // A terminal that does not say where its cursor is still gets the prompt,
  // on a fresh line at the bottom.
  terminal.without_cursor_report = TerminalOptions::WithoutCursorReport::bottom_line;
  // A choice's list opens below the prompt: room for it is made first.
  if (const Choices* choices = std::get_if<Choices>(&options.field.kind)) {
    terminal.fresh_rows = 1 + std::min(choice_list_rows, static_cast<int>(choices->list.size()));
  }
  // So does the list of the suggestions Tab shows.
  if (!suggestions.empty()) {
    terminal.fresh_rows = 1 + std::min(choice_list_rows, static_cast<int>(suggestions.size()));
  }
  std::string error;
  std::unique_ptr<Console> console = open_terminal(1, 1, terminal, error);
  if (!console) return fail(error);
  FieldResult result;
  try {
    result = ask::run_prompt(*console, options);
  } catch (const std::exception& e) {
    console.reset();
    return fail(e.what());
  }
  const bool hung_up = console->hung_up();
  // The terminal is itself again, the cursor on the line below the prompt.
  console.reset();
  if (hung_up) return tools::end_after_hang_up(hang_up_ignored);

  const ask::Ending ending = ask::ending_for_key(result.key_code);
  // Only an answer given with Enter is kept.
  if (options.history_file && result.key_code == key::enter) {
    try {
      append_history(*options.history_file, result.text, options.history_size);
    } catch (const std::exception& e) {
      // The answer still goes out; only its keeping failed.
      std::fprintf(stderr, "fieldentry-ask: %s\n", shown_on_one_line(e.what()).c_str());
    }
  }
  if (ending.status != ask::status_cancelled) {
    std::fwrite(result.text.data(), 1, result.text.size(), stdout);
    std::fputc('\n', stdout);
  }
  if (ending.status > ask::status_failed) std::fprintf(stderr, "%s\n", ending.name.c_str());
  return std::fflush(stdout) == 0 ? ending.status : fail("cannot write the text");
}
