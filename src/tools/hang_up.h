// How examp and the tools end once their terminal has gone away, as they
// always have: SIGHUP as the program's disposition has it (the default
// ends the process by it), else status 129; on Windows the status of a
// process its console's closing ends. Called once the console is closed.
#pragma once

#include <csignal>

namespace fieldentry::tools {

inline int end_after_hang_up() {
#ifdef _WIN32
  return static_cast<int>(0xC000013AU);  // STATUS_CONTROL_C_EXIT
#else
  std::raise(SIGHUP);
  return 128 + SIGHUP;
#endif
}

}  // namespace fieldentry::tools
