#include <fieldentry/console.h>

#include <thread>

namespace fieldentry {

// A console that knows no better cannot tell when its keys come: it keeps
// the deadline, never spins, and lets the caller poll.
bool Console::wait_for_key(std::chrono::steady_clock::time_point deadline) {
  // Some sleeps (MinGW's) end a little before the time they were given.
  while (std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_until(deadline);
  return true;
}

}  // namespace fieldentry
