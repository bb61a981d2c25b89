// End-to-end test harness: runs a real program on a pseudo-terminal and reads
// what it draws through libvterm, so tests can look at the screen the way a
// user would see it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

inline constexpr std::chrono::milliseconds default_timeout = std::chrono::seconds(10);

// An empty cell reads " "; the right half of a wide character reads "".
// Colours: palette index 0-255 as the program selected it, -1 for the
// default colour, -2 for a direct RGB colour that is not in the palette.
struct Cell {
  std::string text;  // UTF-8
  int fg = -1;
  int bg = -1;
  bool reverse = false;
  bool bold = false;
  bool underline = false;
};

struct Cursor {
  int row = 1;  // 1-based
  int column = 1;
  bool visible = true;
  int shape = 1;  // VTERM_PROP_CURSORSHAPE_BLOCK / _UNDERLINE / _BAR_LEFT
  bool blink = true;
};

class PtyTerminal {
 public:
  PtyTerminal(int rows, int cols);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Runs argv on the slave as its controlling terminal. The environment is the
  // current one with TERM=term (no TERM at all when term is empty), without
  // LINES and COLUMNS, plus extra_env ("NAME=value", replacing NAME).
  // Throws std::runtime_error when the program cannot be started.
  void start(const std::vector<std::string>& argv, const std::string& term,
             const std::vector<std::string>& extra_env = {});
  // Puts the terminal in raw mode (cfmakeraw), for a program that reads it
  // as it is and never sets its modes itself. Call before start.
  void set_raw_modes();
  // A terminal that answers none of the program's questions (the cursor's
  // place, its attributes), as some never do; libvterm's answers are dropped.
  void stop_answering() { answering_ = false; }
  // A terminal that speaks the kitty keyboard protocol, as libvterm does
  // not: the question whether it does (CSI ? u) gets its answer (no flags
  // set, CSI ? 0 u) ahead of libvterm's answers to what followed it.
  void answer_keyboard_protocol() { keyboard_protocol_ = true; }
  // Processes outside the child's own tree that do part of its work (a
  // server it hands its output to, say). wait_idle waits for them too: the
  // function appends what it saw of them to the snapshot and returns false
  // while one of them is busy.
  void watch_also(std::function<bool(std::string& snapshot)> snapshot);

  // What the user types; the child's output is read meanwhile so neither side blocks.
  void send(std::string_view bytes);

  // Reads output until pred() holds. False on time-out, or once the child has
  // exited (and all its output is read) and pred() still fails.
  bool wait_until(const std::function<bool()>& pred,
                  std::chrono::milliseconds timeout = default_timeout);
  // Waits until `text` stands on the screen starting at row/column.
  bool wait_for_text(int row, int column, std::string_view text,
                     std::chrono::milliseconds timeout = default_timeout);
  // Waits until the cursor shows at row/column and the child waits idle
  // there (see wait_idle): a program ready for a key at that place.
  bool wait_for_cursor(int row, int column, std::chrono::milliseconds timeout = default_timeout);
  // Waits until the child (and every process below it) is blocked with
  // nothing left to do: all output read, all typed input delivered and
  // consumed, and the tasks seen sleeping, unchanged, several times in a row.
  // False on time-out or when the child has exited. A child sleeping for
  // another reason (sleep(1), a timer) looks idle too.
  bool wait_idle(std::chrono::milliseconds timeout = default_timeout);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  std::string row_text(int row) const;  // 1-based; one cell after another
  std::string text(int row, int column, int length) const;
  std::string screen_text() const;  // all rows joined with '\n', for failure messages
  Cell cell(int row, int column) const;
  Cursor cursor() const;
  int bells() const { return bells_; }
  bool alternate_screen_used() const { return alternate_screen_used_; }
  const std::string& output() const { return output_; }
  // When the last read that returned bytes from the child ended (steady clock);
  // the epoch until the first such read.
  std::chrono::steady_clock::time_point last_output_time() const { return last_output_time_; }

  // Exit status, or 128+signal when killed by a signal; nullopt on time-out.
  // Once reaped, later calls return the same status at once.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = default_timeout);
  pid_t pid() const { return pid_; }
  // utime+stime of the child in clock ticks; -1 once it has been reaped.
  long cpu_ticks() const;

  termios modes_at_start() const { return modes_at_start_; }
  termios modes_now() const;

  // Sets the pty window size (the kernel sends SIGWINCH) and the screen size.
  void resize(int rows, int cols);
  // Closes the terminal, as when its window is closed: the child's side is
  // hung up. Nothing can be sent or read afterwards.
  void hang_up();
  // Puts bytes on the emulated screen as if someone else had written them
  // (to check that a program draws its screen again).
  void show_on_screen(std::string_view bytes);

  // libvterm callbacks; public only so the C callback table can reach them.
  void on_bell() { ++bells_; }
  void on_termprop(int prop, int value);
  void on_vterm_output(const char* bytes, size_t length);

 private:
  bool read_available();
  void write_to_master(std::string_view bytes, bool read_while_blocked);
  void answer_queries();
  bool child_exited() const;
  bool input_pending() const;
  void wait_for_event(std::chrono::steady_clock::time_point deadline) const;
  void kill_child();

  int rows_;
  int cols_;
  int master_fd_ = -1;
  int slave_fd_ = -1;  // kept open so the input queue can be looked at
  int pid_fd_ = -1;    // readable once the child has exited, when the kernel has pidfd_open
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  termios modes_at_start_{};
  std::string output_;
  std::chrono::steady_clock::time_point last_output_time_{};
  std::string replies_;  // libvterm's answers to the child's queries, not yet sent
  bool answering_ = true;
  bool keyboard_protocol_ = false;
  std::size_t protocol_scanned_ = 0;  // output_ looked at for CSI ? u
  int bells_ = 0;
  bool alternate_screen_used_ = false;
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  bool cursor_blink_ = true;
  std::function<bool(std::string&)> watched_;
};

bool same_modes(const termios& a, const termios& b);

// Appends one line per task (thread) of `pid` alone, its children not
// included: the task, its state, and with `with_switches` its context
// switch counts. False when a task is neither asleep nor a zombie, or the
// process is gone.
bool snapshot_tasks(pid_t pid, bool with_switches, std::string& snapshot);

// Key strings as xterm sends them; `app` selects application cursor key mode.
namespace xterm {
std::string up(bool app);
std::string down(bool app);
std::string right(bool app);
std::string left(bool app);
std::string home(bool app);
std::string end(bool app);
std::string f(int n);  // F1-F12
inline constexpr std::string_view insert = "\x1b[2~";
inline constexpr std::string_view del = "\x1b[3~";
inline constexpr std::string_view page_up = "\x1b[5~";
inline constexpr std::string_view page_down = "\x1b[6~";
inline constexpr std::string_view enter = "\r";
inline constexpr std::string_view esc = "\x1b";
inline constexpr std::string_view tab = "\t";
inline constexpr std::string_view backspace = "\x7f";
}  // namespace xterm

}  // namespace e2e
