#include "console/memory_console.h"

namespace console {

std::optional<KeyPress> MemoryConsole::poll_key() {
  if (keys_.empty()) return std::nullopt;
  KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

void MemoryConsole::wait_for_key() {
  if (keys_.empty()) throw KeyScriptExhausted();
}

void MemoryConsole::type(std::string_view text) {
  for (unsigned char c : text) keys_.push_back(ordinary(c));
}

}  // namespace console
