// How examp and the tools end once their terminal has gone away, as they
// always have: SIGHUP as the program's disposition has it (the default
// ends the process by it), else status 129; on Windows the status of a
// process its console's closing ends. Called once the console is closed.
#pragma once

#include <csignal>

namespace fieldentry::tools {

// Whether SIGHUP was ignored when the program started (nohup): asked at
// the start of main, before a console is open.
inline bool hang_up_ignored_at_start() {
#ifdef _WIN32
  return false;
#else
  struct sigaction action {};
  ::sigaction(SIGHUP, nullptr, &action);
  return action.sa_handler == SIG_IGN;
#endif
}

// A closed console leaves SIGHUP ignored after a hang-up (terminal_console.h),
// so its default action is put back first where the program started with it.
inline int end_after_hang_up(bool ignored_at_start) {
#ifdef _WIN32
  static_cast<void>(ignored_at_start);
  return static_cast<int>(0xC000013AU);  // STATUS_CONTROL_C_EXIT
#else
  if (!ignored_at_start) std::signal(SIGHUP, SIG_DFL);
  std::raise(SIGHUP);
  return 128 + SIGHUP;
#endif
}

}  // namespace fieldentry::tools
