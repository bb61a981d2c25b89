/*
 * Puts the Console interface over a TerminalSession that it owns, forwarding each operation to it.
 * Opening comes first and either yields a console with a live session or none at all; after that
 * the object keeps no screen or key state of its own here, so size, cursor and keys are whatever
 * the session reports.
 */
#include "console/terminal_console.h"

#include "console/terminal_session.h"

namespace fieldentry {

// Takes over the session, which must not be null: the forwarding methods use it without checking.
TerminalConsole::TerminalConsole(std::unique_ptr<TerminalSession> session)
    : session_(std::move(session)) {}

std::unique_ptr<TerminalConsole> TerminalConsole::open(int needed_rows, int needed_columns,
                                                       std::string& error) {
  std::unique_ptr<TerminalSession> session =
      TerminalSession::open(needed_rows, needed_columns, error);
  // No console is built around a failed session; the caller gets null, and error is the same
  // string the session's open was given.
  if (!session) return nullptr;
  return std::unique_ptr<TerminalConsole>(new TerminalConsole(std::move(session)));
}

// Defined here, where terminal_session.h is included, because unique_ptr needs the complete type
// to delete the session.
TerminalConsole::~TerminalConsole() = default;

int TerminalConsole::rows() const { return session_->rows(); }
int TerminalConsole::columns() const { return session_->columns(); }
void TerminalConsole::clear_screen() { session_->clear_screen(); }
void TerminalConsole::move_cursor(int row, int column) { session_->move_cursor(row, column); }
void TerminalConsole::move_to_column(int column) { session_->move_to_column(column); }
void TerminalConsole::set_cursor_visible(bool visible) { session_->set_cursor_visible(visible); }
void TerminalConsole::set_cursor_shape(int first_line, int last_line) {
  session_->set_cursor_shape(first_line, last_line);
}
void TerminalConsole::set_colors(int foreground, int background) {
  session_->set_colors(foreground, background);
}
void TerminalConsole::write_text(std::string_view text) { session_->write_text(text); }
void TerminalConsole::end_line() { session_->end_line(); }
int TerminalConsole::cursor_column() const { return session_->cursor_column(); }
std::optional<KeyPress> TerminalConsole::poll_key() { return session_->poll_key(); }
void TerminalConsole::wait_for_key() { session_->wait_for_key(); }
void TerminalConsole::beep() { session_->beep(); }

std::unique_ptr<Console> open_terminal(int min_rows, int min_columns, std::string& error) {
  // The pointer converts to the Console base, so callers depend on the interface alone; null
  // passes through unchanged.
  return TerminalConsole::open(min_rows, min_columns, error);
}

std::unique_ptr<Console> open_terminal(int min_rows, int min_columns, const TerminalOptions&,
                                       std::string& error) {
  return TerminalConsole::open(min_rows, min_columns, error);
}

}  // namespace fieldentry
