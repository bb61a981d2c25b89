#include <fieldentry/memory_console.h>

namespace fieldentry {

std::optional<KeyPress> MemoryConsole::poll_key() {
  if (keys_.empty()) return std::nullopt;
  KeyPress key = keys_.front();
  keys_.pop_front();
  if (key == resize_event && !sizes_.empty()) {
    screen_.resize(sizes_.front().first, sizes_.front().second);
    sizes_.pop_front();
  }
  return key;
}

void MemoryConsole::wait_for_key() {
  if (keys_.empty()) throw KeyScriptExhausted();
}

void MemoryConsole::type(std::string_view text) {
  for (unsigned char c : text) keys_.push_back(ordinary(c));
}

void MemoryConsole::resize(int rows, int columns) {
  // A size without cells fails here, where the test asks for it.
  if (rows < 1 || columns < 1) throw std::invalid_argument("a resize to no cells");
  sizes_.emplace_back(rows, columns);
  keys_.push_back(resize_event);
}

}  // namespace fieldentry
