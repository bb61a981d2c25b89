// The real examp on a pseudo-terminal, with what the tests look for.
#pragma once

#include <gtest/gtest.h>
#include <vterm.h>

#include <string>
#include <vector>

#include "e2e/examp_expected.h"
#include "e2e/pty_terminal.h"

namespace e2e {

inline constexpr int block_cursor = VTERM_PROP_CURSORSHAPE_BLOCK;
inline constexpr int underline_cursor = VTERM_PROP_CURSORSHAPE_UNDERLINE;

class ExampSession {
 public:
  explicit ExampSession(int rows = 25, int cols = 80, const std::string& term = "xterm-256color",
                        const std::vector<std::string>& extra_env = {})
      : terminal(rows, cols) {
    terminal.start({EXAMP_PATH}, term, extra_env);
  }
  // examp started by another program, e.g. a shell.
  ExampSession(const std::vector<std::string>& argv, int rows, int cols, const std::string& term,
               const std::vector<std::string>& extra_env = {})
      : terminal(rows, cols) {
    terminal.start(argv, term, extra_env);
  }

  // Waits until field n (1-3) is drawn and waits for a key with the cursor
  // on its first cell.
  ::testing::AssertionResult wait_for_field(int n) {
    const FieldPlace& f = fields[n - 1];
    const bool ready = terminal.wait_until([&] {
      const Cursor c = terminal.cursor();
      return c.visible && c.row == f.row && c.column == 5 &&
             terminal.cell(f.row, 5).bg == expected_field_background;
    });
    if (!ready || !terminal.wait_idle()) {
      return ::testing::AssertionFailure() << "field " << n << " never waited for a key:\n"
                                           << terminal.screen_text();
    }
    return ::testing::AssertionSuccess();
  }

  // Waits until the program waits for a key with the cursor visible on this
  // column of field n.
  ::testing::AssertionResult wait_idle_in_field(int n, int column) {
    const FieldPlace& f = fields[n - 1];
    const bool there = terminal.wait_until([&] {
      const Cursor c = terminal.cursor();
      return c.visible && c.row == f.row && c.column == column;
    });
    if (!there || !terminal.wait_idle()) {
      return ::testing::AssertionFailure()
             << "not waiting in field " << n << " at column " << column << ":\n"
             << terminal.screen_text();
    }
    return ::testing::AssertionSuccess();
  }

  // Sends keys and waits until they are all handled.
  void type(std::string_view keys) {
    terminal.send(keys);
    ASSERT_TRUE(terminal.wait_idle()) << terminal.screen_text();
  }

  // The characters of a field's cells.
  std::string field_text(int n) const {
    const FieldPlace& f = fields[n - 1];
    return terminal.text(f.row, 5, f.width);
  }

  PtyTerminal terminal;
  int expected_field_background = ansi_red;
};

}  // namespace e2e
