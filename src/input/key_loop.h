// The key loop of a field and of a form: until it is done, the beep of a
// refused key sounds, the next key is awaited (wait_for_key blocks; the loop
// never spins) and handled; then it finishes.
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
    keyed.handle_key(*key);
  }
  keyed.finish();
}

}  // namespace fieldentry
