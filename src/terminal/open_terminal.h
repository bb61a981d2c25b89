// The console backends open_terminal chooses between: one is built for each
// platform, and open_terminal.cpp is the one place that picks it.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/terminal_console.h>

#include <memory>
#include <string>

namespace fieldentry {

// The longest escape delay TerminalOptions may ask for, in milliseconds.
inline constexpr int longest_escape_delay_ms = 10000;

// Each backend opens its console from options open_terminal has already
// checked; on failure null, a one-line reason, and the console untouched.
#ifdef _WIN32
std::unique_ptr<Console> open_windows_console(int min_rows, int min_columns,
                                              const TerminalOptions& options, std::string& error);
#else
std::unique_ptr<Console> open_terminfo_console(int min_rows, int min_columns,
                                               const TerminalOptions& options, std::string& error);
#endif

}  // namespace fieldentry
