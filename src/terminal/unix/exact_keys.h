// Keys that terminals with an exact keyboard encoding send: the kitty
// keyboard protocol's CSI code ; modifiers u, and xterm's modifyOtherKeys
// CSI 27 ; modifiers ; code ~ (and the same as CSI u, xterm's
// formatOtherKeys). Pure: the key decoder asks, the console switches the
// protocol on and off.
#pragma once

#include <fieldentry/console.h>

#include <optional>
#include <string>
#include <string_view>

namespace fieldentry {

// The kitty keyboard protocol: the question whether the terminal speaks it,
// its first level (disambiguate: Esc, Alt and Ctrl keys as CSI u, Tab,
// Enter and Backspace as before) pushed on, and popped off again.
inline constexpr std::string_view keyboard_protocol_query = "\x1b[?u";
inline constexpr std::string_view keyboard_protocol_on = "\x1b[>1u";
inline constexpr std::string_view keyboard_protocol_off = "\x1b[<u";
// Primary device attributes: every terminal answers it, so its answer after
// the protocol's question says that no answer to that one is coming.
inline constexpr std::string_view device_attributes_query = "\x1b[c";

// The key of a whole CSI sequence in one of those encodings: the legacy
// key it is the exact form of (Esc, Enter, Ctrl-A as 1, Alt-B as
// scan::alt_b, Ctrl-C as 3 for the console to raise SIGINT), or
// scan::unknown for a combination the PC keyboard has no code for (Ctrl-I,
// Ctrl-M and Ctrl-[ told from Tab, Enter and Esc, Ctrl-Enter). Nothing when
// `sequence` is neither encoding.
std::optional<KeyPress> exact_key(std::string_view sequence);

// A terminal's answer to keyboard_protocol_query (CSI ? flags u) or to
// device_attributes_query (CSI ? ... c): never a key.
bool is_keyboard_answer(std::string_view sequence);

// Takes every such answer out of `bytes` (keys typed meanwhile stay);
// true when one was the protocol's.
bool remove_keyboard_answers(std::string& bytes);

}  // namespace fieldentry
