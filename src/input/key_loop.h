// The key loop of a field and of a form: until it is done, the beep of a
// refused key sounds, the next key is awaited (wait_for_key blocks; the loop
// never spins) and handled; then it finishes. It finishes too when a
// program's callback throws out of handle_key, and the exception goes on
// as it is.
#pragma once

#include <fieldentry/console.h>

#include <optional>

namespace fieldentry {

template <typename Keyed>
void run_key_loop(Console& console, Keyed& keyed) {
  while (!keyed.done()) {
    keyed.sound_pending_beep();
    std::optional<KeyPress> key;
    while (!(key = console.poll_key())) console.wait_for_key();
    // The program's callbacks run here. What the console itself throws
    // leaves the field as it stands (a test's key script running out).
    try {
      keyed.handle_key(*key);
    } catch (...) {
      keyed.finish();
      throw;
    }
  }
  keyed.finish();
}

}  // namespace fieldentry
