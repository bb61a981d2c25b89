#include "console/terminal_session.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/terminal_console.h"

namespace fieldentry {
namespace {

constexpr int input_fd = STDIN_FILENO;
constexpr int output_fd = STDOUT_FILENO;
constexpr int default_escape_delay_ms = 25;
// Rows the handlers have a prepared cursor move for; the cursor is left
// lower down than this only on terminals taller than this.
constexpr int emergency_rows = 512;

// What a signal handler needs to put the terminal back, prepared in advance:
// handlers may only write bytes and set terminal modes.
struct EmergencyRestore {
  termios saved_modes{};
  termios program_modes{};
  char reset[256] = {};
  std::size_t reset_length = 0;
  char reset_shape[64] = {};
  std::size_t reset_shape_length = 0;
  // The bytes that put the cursor on column 1 of row r (index r).
  char leave_at[emergency_rows + 2][48] = {};
  std::size_t leave_at_length[emergency_rows + 2] = {};
  volatile std::sig_atomic_t prepared_rows = 0;
  volatile std::sig_atomic_t prompt_row = 1;
  volatile std::sig_atomic_t shape_changed = 0;
  volatile std::sig_atomic_t gone = 0;
  volatile std::sig_atomic_t resumed = 0;
  volatile std::sig_atomic_t resized = 0;
};

EmergencyRestore emergency;
// The terminal's modes and the signal handlers are the process's: one
// terminal console at a time.
bool session_open = false;

// Signals that end the program: asked for (Ctrl-C, kill, hang-up) or a crash.
// Either way the terminal is put back before the default action runs.
constexpr int terminating_signals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGSEGV,
                                       SIGBUS, SIGFPE,  SIGILL,  SIGABRT};
struct sigaction previous_actions[NSIG];

void write_all(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(output_fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Async-signal-safe: only write(2) and tcsetattr(3).
void restore_terminal_from_handler() {
  if (emergency.gone == 0) {
    write_all(emergency.reset, emergency.reset_length);
    if (emergency.shape_changed != 0) {
      write_all(emergency.reset_shape, emergency.reset_shape_length);
    }
    const int row = std::clamp(static_cast<int>(emergency.prompt_row), 1,
                               static_cast<int>(emergency.prepared_rows));
    write_all(emergency.leave_at[row], emergency.leave_at_length[row]);
  }
  ::tcsetattr(input_fd, TCSANOW, &emergency.saved_modes);
}

void on_terminating_signal(int signal_number) {
  const int saved_errno = errno;
  if (signal_number == SIGHUP) emergency.gone = 1;
  restore_terminal_from_handler();
  // Delivered with its default action once we return; a crash re-runs the
  // faulting instruction and meets the default action that way too.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
  errno = saved_errno;
}

void on_suspend(int) {
  const int saved_errno = errno;
  restore_terminal_from_handler();
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  std::raise(SIGTSTP);  // stops here until the shell continues us
  struct sigaction action {};
  action.sa_handler = on_suspend;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTSTP, &action, nullptr);
  ::tcsetattr(input_fd, TCSANOW, &emergency.program_modes);
  emergency.resumed = 1;
  errno = saved_errno;
}

void on_resize(int) { emergency.resized = 1; }

void install_handler(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, &previous_actions[signal_number]);
}

void install_handlers() {
  for (int signal_number : terminating_signals) {
    install_handler(signal_number, on_terminating_signal);
  }
  install_handler(SIGTSTP, on_suspend);
  install_handler(SIGWINCH, on_resize);
}

void restore_handlers() {
  for (int signal_number : terminating_signals) {
    ::sigaction(signal_number, &previous_actions[signal_number], nullptr);
  }
  ::sigaction(SIGTSTP, &previous_actions[SIGTSTP], nullptr);
  ::sigaction(SIGWINCH, &previous_actions[SIGWINCH], nullptr);
}

void copy_bytes(const std::string& bytes, char* to, std::size_t capacity, std::size_t& length) {
  length = std::min(bytes.size(), capacity);
  std::memcpy(to, bytes.data(), length);
}

// Keys arrive byte by byte, with Ctrl-C, Ctrl-Z and Ctrl-\ still signals.
// Output goes out as written: the program sends its own CR LF, and the
// terminal driver need not look at every byte.
termios program_modes_from(const termios& saved) {
  termios modes = saved;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  modes.c_lflag |= ISIG;
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

std::int64_t now_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Text from the environment goes into a message: no control bytes.
std::string printable(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
  }
  return shown;
}

bool terminal_size(int& rows, int& columns) {
  winsize size{};
  if (::ioctl(output_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
    return true;
  }
  rows = terminfo::number("lines");
  columns = terminfo::number("cols");
  return rows > 0 && columns > 0;
}

// The terminal's key strings as terminfo lists them, then the common ones.
KeyTable key_table() {
  struct Named {
    const char* capability;
    KeyPress key;
  };
  static constexpr Named keys[] = {
      {"kf1", extended(scan::f1)},       {"kf2", extended(scan::f2)},
      {"kf3", extended(scan::f3)},       {"kf4", extended(scan::f4)},
      {"kf5", extended(scan::f5)},       {"kf6", extended(scan::f6)},
      {"kf7", extended(scan::f7)},       {"kf8", extended(scan::f8)},
      {"kf9", extended(scan::f9)},       {"kf10", extended(scan::f10)},
      {"khome", extended(scan::home)},   {"kend", extended(scan::end)},
      {"kcuu1", extended(scan::up)},     {"kcud1", extended(scan::down)},
      {"kcub1", extended(scan::left)},   {"kcuf1", extended(scan::right)},
      {"kpp", extended(scan::page_up)},  {"knp", extended(scan::page_down)},
      {"kich1", extended(scan::insert)}, {"kdch1", extended(scan::del)},
      {"kent", ordinary(key::enter)},
  };
  KeyTable table;
  for (const Named& named : keys) {
    std::string bytes = terminfo::string(named.capability);
    // Single bytes (Backspace as ^H, say) are the decoder's own business.
    if (bytes.size() < 2) continue;
    table.push_back({std::move(bytes), named.key});
  }
  for (KeySequence& common : common_key_sequences()) table.push_back(std::move(common));
  return table;
}

}  // namespace

int escape_delay_from_environment() {
  const char* value = std::getenv("ESCDELAY");
  if (value == nullptr || *value == '\0') return default_escape_delay_ms;
  char* end = nullptr;
  const long delay = std::strtol(value, &end, 10);
  if (*end != '\0' || delay < 0 || delay > 10000) return default_escape_delay_ms;
  return static_cast<int>(delay);
}

std::unique_ptr<TerminalSession> TerminalSession::open(int needed_rows, int needed_columns,
                                                       std::string& error) {
  if (session_open) {
    error = "the terminal is already open";
    return nullptr;
  }
  if (::isatty(input_fd) == 0 || ::isatty(output_fd) == 0) {
    error = "standard input and output must be a terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "TERM is not set: cannot tell what the terminal is";
    return nullptr;
  }
  int status = 0;
  if (!terminfo::setup(output_fd, status)) {
    error = status == -1 ? "no terminfo database found"
                         : "terminal type '" + printable(term) + "' is not known to terminfo";
    return nullptr;
  }
  TerminalCapabilities caps = load_capabilities();
  if (caps.cursor_address.empty()) {
    error = "terminal type '" + printable(term) + "' cannot move the cursor";
    return nullptr;
  }
  int rows = 0;
  int columns = 0;
  if (!terminal_size(rows, columns)) {
    error = "cannot tell the size of the terminal";
    return nullptr;
  }
  if (rows < needed_rows || columns < needed_columns) {
    error = "the terminal is " + std::to_string(columns) + "x" + std::to_string(rows) +
            "; at least " + std::to_string(needed_columns) + "x" + std::to_string(needed_rows) +
            " (columns x rows) is needed";
    return nullptr;
  }
  std::unique_ptr<TerminalSession> console(
      new TerminalSession(std::move(caps), rows, columns, escape_delay_from_environment()));
  console->start();
  return console;
}

TerminalSession::TerminalSession(TerminalCapabilities caps, int rows, int columns,
                                 int escape_delay_ms)
    : caps_(std::move(caps)),
      output_(caps_, &model_),
      decoder_(key_table(), escape_delay_ms),
      model_(rows, columns),
      terminal_rows_(rows),
      terminal_columns_(columns) {
  output_.set_columns(columns);
}

void TerminalSession::start() {
  session_open = true;
  ::tcgetattr(input_fd, &emergency.saved_modes);
  emergency.program_modes = program_modes_from(emergency.saved_modes);
  emergency.gone = 0;
  emergency.prompt_row = 1;

  TerminalOutput prepared(caps_);
  prepared.reset_modes();
  prepared.keypad(false);
  copy_bytes(prepared.take(), emergency.reset, sizeof emergency.reset, emergency.reset_length);
  copy_bytes(prepared.shape_reset(), emergency.reset_shape, sizeof emergency.reset_shape,
             emergency.reset_shape_length);
  emergency.prepared_rows = std::min(terminal_rows_, emergency_rows) + 1;
  for (int row = 1; row <= emergency.prepared_rows; ++row) {
    prepared.leave_at_row(row, terminal_rows_);
    copy_bytes(prepared.take(), emergency.leave_at[row], sizeof emergency.leave_at[row],
               emergency.leave_at_length[row]);
    prepared.forget_state();
  }

  install_handlers();
  ::tcsetattr(input_fd, TCSANOW, &emergency.program_modes);
  output_.keypad(true);
  // The terminal's own cursor may be a block, which a field shows only in
  // insert mode: start from the shape the console says it has.
  set_cursor_shape(model_.cursor().first_line, model_.cursor().last_line);
}

TerminalSession::~TerminalSession() {
  if (emergency.gone == 0) {
    output_.reset_modes();
    output_.keypad(false);
    output_.leave_at_row(lowest_written_row_ + 1, terminal_rows_);
    flush();
  }
  ::tcsetattr(input_fd, TCSADRAIN, &emergency.saved_modes);
  restore_handlers();
  session_open = false;
}

void TerminalSession::clear_screen() {
  model_.clear();
  output_.clear(model_.foreground(), model_.background(), model_.rows(), model_.columns(),
                terminal_rows_, terminal_columns_);
}

void TerminalSession::move_cursor(int row, int column) {
  model_.move_cursor(row, column);
  output_.move(model_.cursor().row, model_.cursor().column);
}

void TerminalSession::move_to_column(int column) {
  model_.move_to_column(column);
  output_.move(model_.cursor().row, model_.cursor().column);
}

void TerminalSession::set_cursor_visible(bool visible) {
  model_.set_cursor_visible(visible);
  output_.set_visible(visible);
}

void TerminalSession::set_cursor_shape(int first_line, int last_line) {
  model_.set_cursor_shape(first_line, last_line);
  output_.set_shape(first_line, last_line);
  if (output_.shape_changed()) emergency.shape_changed = 1;
}

void TerminalSession::set_colors(int foreground, int background) {
  model_.set_colors(foreground, background);
}

void TerminalSession::write_text(std::string_view text) {
  const int row = model_.cursor().row;
  const int column = model_.cursor().column;
  // What fits before the end of the row, as the model takes it.
  const auto room = static_cast<std::size_t>(model_.columns() + 1 - column);
  const std::string_view fitting = text.substr(0, std::min(text.size(), room));
  if (fitting.empty()) return;
  // The output first, while the model still holds the cells the text
  // replaces: comparing them is how it finds a text moved by one cell, which
  // the terminal can shift itself.
  output_.move(row, column);
  output_.write_over(fitting, model_.foreground(), model_.background());
  model_.write_text(fitting);
  track_written_row(row);
}

void TerminalSession::end_line() {
  model_.end_line();
  output_.move(model_.cursor().row, model_.cursor().column);
}

void TerminalSession::beep() { output_.bell(); }

std::optional<KeyPress> TerminalSession::poll_key() {
  after_signal();
  // Keys already complete need no read. An incomplete sequence is only
  // judged after reading what has arrived since: a late read must not cut a
  // sequence whose rest is already waiting.
  if (auto key = decoder_.next_complete()) return key;
  // The read that brought the last keys took all there was: asking the
  // terminal again at once would cost a system call per key for nothing.
  // Only once, so that a caller that polls without waiting sees every key.
  if (input_drained_ && decoder_.empty()) {
    input_drained_ = false;
    return std::nullopt;
  }
  if (input_waiting()) read_input();
  return decoder_.next(now_ms());
}

void TerminalSession::wait_for_key() {
  after_signal();
  flush();
  const auto deadline = decoder_.deadline();
  if (!deadline) {
    // Nothing pending: a blocking read waits for the next keys and takes
    // them in the same call.
    read_input();
    return;
  }
  const auto timeout = std::clamp<std::int64_t>(*deadline - now_ms(), 0, INT_MAX);
  pollfd input{input_fd, POLLIN, 0};
  if (::poll(&input, 1, static_cast<int>(timeout)) > 0) read_input();
}

bool TerminalSession::input_waiting() {
  pollfd input{input_fd, POLLIN, 0};
  return ::poll(&input, 1, 0) > 0;
}

// One read(2), which blocks when nothing is waiting. A hang-up shows as end
// of input or EIO; a signal (EINTR) just returns to the caller's loop.
void TerminalSession::read_input() {
  char bytes[4096];
  const ssize_t count = ::read(input_fd, bytes, sizeof bytes);
  if (count > 0) {
    decoder_.push(std::string_view(bytes, static_cast<std::size_t>(count)), now_ms());
    input_drained_ = static_cast<std::size_t>(count) < sizeof bytes;
  } else if (count == 0 || errno == EIO) {
    terminal_gone();
  }
}

void TerminalSession::flush() {
  const std::string_view bytes = output_.finish_write();
  const char* next = bytes.data();
  std::size_t left = emergency.gone != 0 ? 0 : bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(output_fd, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) terminal_gone();
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  output_.sent();
}

void TerminalSession::track_written_row(int row) {
  if (row <= lowest_written_row_) return;
  lowest_written_row_ = row;
  emergency.prompt_row = row + 1;
}

// After a suspension or a resize the terminal's screen is not what we drew:
// draw it again from the model.
void TerminalSession::after_signal() {
  if (emergency.resumed == 0 && emergency.resized == 0) return;
  emergency.resumed = 0;
  emergency.resized = 0;
  int rows = 0;
  int columns = 0;
  if (terminal_size(rows, columns)) {
    terminal_rows_ = rows;
    terminal_columns_ = columns;
    model_.resize(rows, columns);
    output_.set_columns(columns);
  }
  repaint();
}

void TerminalSession::repaint() {
  output_.forget_state();
  output_.keypad(true);
  const Cell& corner = model_.cell(1, 1);
  output_.clear(corner.foreground, corner.background, 0, 0, terminal_rows_, terminal_columns_);
  const int rows = std::min(model_.rows(), terminal_rows_);
  const int columns = std::min(model_.columns(), terminal_columns_);
  for (int row = 1; row <= rows; ++row) {
    const int last = row == terminal_rows_ && columns == terminal_columns_ ? columns - 1 : columns;
    int column = 1;
    while (column <= last) {
      const Cell& first = model_.cell(row, column);
      std::string run;
      int next = column;
      while (next <= last && model_.cell(row, next).foreground == first.foreground &&
             model_.cell(row, next).background == first.background) {
        run += model_.cell(row, next).ch;
        ++next;
      }
      output_.move(row, column);
      output_.put(run, first.foreground, first.background);
      column = next;
    }
  }
  const CursorState& cursor = model_.cursor();
  if (emergency.shape_changed != 0) output_.set_shape(cursor.first_line, cursor.last_line);
  output_.set_visible(cursor.visible);
  output_.move(cursor.row, cursor.column);
  flush();
}

void TerminalSession::terminal_gone() {
  emergency.gone = 1;
  ::tcsetattr(input_fd, TCSANOW, &emergency.saved_modes);
  std::signal(SIGHUP, SIG_DFL);
  std::raise(SIGHUP);
  std::_Exit(128 + SIGHUP);
}

}  // namespace fieldentry
