// open_terminal: the checks every backend shares, then the platform's own
// console (terminfo on Unix, the Windows console on Windows).
#include "terminal/open_terminal.h"

#include <fieldentry/terminal_console.h>

#include <memory>
#include <string>

namespace fieldentry {
namespace {

// The options' own mistakes, whatever the platform.
bool options_are_valid(const TerminalOptions& options, std::string& error) {
  // The limit itself passes: 10000 is accepted, 10001 refused. The first failed check returns, so
  // error names one mistake even when several options are wrong.
  if (options.escape_delay_ms > longest_escape_delay_ms) {
    error = "an escape delay of " + std::to_string(options.escape_delay_ms) +
            " ms is too long (at most " + std::to_string(longest_escape_delay_ms) + ")";
    return false;
  }
  if (options.fresh_rows < 0) {
    error = "fresh_rows is " + std::to_string(options.fresh_rows) + "; it cannot be below 0";
    return false;
  }
  // Zero passes whether or not find_cursor is set; 3 with find_cursor off is refused. Negative
  // values have already returned above.
  if (options.fresh_rows > 0 && !options.find_cursor) {
    error = "fresh_rows needs find_cursor: the free lines are below the terminal's cursor";
    return false;
  }
  // With find_cursor off, fail is the one value that gets through.
  if (options.without_cursor_report != TerminalOptions::WithoutCursorReport::fail &&
      !options.find_cursor) {
    error = "without_cursor_report needs find_cursor: without it nothing is asked";
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Console> open_terminal(int min_rows, int min_columns, std::string& error) {
  return open_terminal(min_rows, min_columns, TerminalOptions{}, error);
}

std::unique_ptr<Console> open_terminal(int min_rows, int min_columns,
                                       const TerminalOptions& options, std::string& error) {
  // A refusal returns before a backend is called, with the reason already in error. The minimum
  // sizes are handed on unchecked.
  if (!options_are_valid(options, error)) return nullptr;
#ifdef _WIN32
  // The header declares just one backend per platform, so the preprocessor must choose; a run-time
  // if would not compile.
  return open_windows_console(min_rows, min_columns, options, error);
#else
  return open_terminfo_console(min_rows, min_columns, options, error);
#endif
}

}  // namespace fieldentry
