// examp.exe and the Windows test helpers under Wine on a pseudo-terminal,
// with what the tests look for. WINDOWS_BIN_DIR is the Windows build's
// folder of programs, WINE_TEMPLATE_DIR where the warmed prefix is kept.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "e2e/examp_expected.h"
#include "e2e/wine_session.h"

namespace e2e {

inline std::string windows_program(const std::string& name) {
  return std::string(WINDOWS_BIN_DIR) + "/" + name + ".exe";
}

// One prefix for every session of this test process.
inline WinePrefix& test_prefix() { return process_prefix(WINE_TEMPLATE_DIR); }

class WineExamp {
 public:
  explicit WineExamp(int rows = 25, int cols = 80, const std::vector<std::string>& extra_env = {})
      : session(test_prefix(), {windows_program("examp")}, rows, cols, extra_env) {}

  // Waits until field n (1-3) is drawn, cyan on red, and the program waits
  // for a key with the cursor on its first cell.
  ::testing::AssertionResult wait_for_field(int n) {
    const FieldPlace& f = fields[n - 1];
    const bool ready = terminal.wait_until(
        [&] {
          const Cursor c = terminal.cursor();
          return c.visible && c.row == f.row && c.column == 5 &&
                 terminal.cell(f.row, 5).bg == ansi_red &&
                 terminal.cell(f.row, 4 + f.width).bg == ansi_red;
        },
        wine_timeout);
    if (!ready || !session.wait_idle()) {
      return ::testing::AssertionFailure() << "field " << n << " never waited for a key:\n"
                                           << terminal.screen_text();
    }
    return ::testing::AssertionSuccess();
  }

  // Sends keys and waits until they are all handled.
  void type(std::string_view keys) {
    session.send(keys);
    ASSERT_TRUE(session.wait_idle()) << terminal.screen_text();
  }

  // The characters of a field's cells.
  std::string field_text(int n) const {
    const FieldPlace& f = fields[n - 1];
    return terminal.text(f.row, 5, f.width);
  }

  WineSession session;
  PtyTerminal& terminal = session.terminal;
};

}  // namespace e2e
