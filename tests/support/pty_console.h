// What the tests of the terminal console on an in-process pseudo-terminal
// share: options that open it on the pty's slave end, and a comparison of
// terminal modes that ignores the fields the kernel fills in itself.
#pragma once

#include <fieldentry/terminal_console.h>
#include <termios.h>

#include <cstring>

#include "support/pty_pair.h"

namespace test_support {

inline fieldentry::TerminalOptions on_pty(const PtyPair& pty) {
  fieldentry::TerminalOptions options;
  options.device = fieldentry::TerminalOptions::Device::descriptors;
  options.input_fd = pty.slave();
  options.output_fd = pty.slave();
  return options;
}

inline bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace test_support
