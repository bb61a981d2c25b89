// A field beside a clock that ticks every second, in an event loop of the
// program's own (run_clock_field): it waits on the console's descriptor
// with poll() until the next second or the console's own deadline (the
// escape delay of a lone Esc), whichever is first, and never wakes in
// between. Enter prints the text; Esc ends with status 1.
#include <fieldentry/terminal_console.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#endif

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

#include "clock_field.h"

namespace {

using std::chrono::steady_clock;

// From the same clock as next_second: time() may run a few milliseconds
// behind it, and a wake-up just past the turn would find the old second.
TimeOfDay local_time() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return {local.tm_hour, local.tm_min, local.tm_sec};
}

// Just past the turn of the next second of the wall clock, as a steady
// time: a wake-up a little early would only find the old second.
steady_clock::time_point next_second() {
  using namespace std::chrono;
  const auto into_second = system_clock::now().time_since_epoch() % seconds(1);
  return steady_clock::now() + (seconds(1) - into_second) + milliseconds(2);
}

// Waits until the console's handle has input or the deadline comes.
void wait_on(std::intptr_t handle, steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
  if (left.count() <= 0) return;
  const auto timeout = std::min<long long>(left.count(), INT_MAX);
#ifdef _WIN32
  WaitForSingleObject(reinterpret_cast<HANDLE>(handle), static_cast<DWORD>(timeout));
#else
  pollfd input{static_cast<int>(handle), POLLIN, 0};
  ::poll(&input, 1, static_cast<int>(timeout));
#endif
}

}  // namespace

int main() {
  std::string error;
  auto terminal = fieldentry::open_terminal(clock_field_rows, clock_field_columns, error);
  if (!terminal) {
    std::fprintf(stderr, "clock_field: %s\n", error.c_str());
    return 2;
  }
  const std::intptr_t handle = terminal->wait_handle();
  const std::optional<std::string> text =
      run_clock_field(*terminal, {local_time, next_second},
                      [handle](steady_clock::time_point deadline) { wait_on(handle, deadline); });
  terminal.reset();
  if (!text) return 1;
  std::printf("%s\n", text->c_str());
  return 0;
}
