// The capabilities of a named terminfo entry, read once per test program.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include "terminal/unix/terminfo.h"

namespace test_support {

inline const fieldentry::TerminalCapabilities& capabilities_of(const std::string& terminal) {
  static std::map<std::string, fieldentry::TerminalCapabilities> loaded;
  auto found = loaded.find(terminal);
  if (found == loaded.end()) {
    if (!fieldentry::terminfo::setup_named(terminal.c_str())) {
      throw std::runtime_error("no terminfo entry for " + terminal);
    }
    found = loaded.emplace(terminal, fieldentry::load_capabilities(terminal)).first;
  }
  return found->second;
}

}  // namespace test_support
