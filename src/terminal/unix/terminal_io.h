// The I/O half of the terminal console: the terminal's file descriptors, its
// modes, the signal handlers and the emergency restore, reading and waiting.
// It knows nothing of what is drawn: the screen half prepares the bytes a
// handler writes, and the console glues the two together.
#pragma once

#include <fieldentry/terminal_console.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/unix/byte_sink.h"

namespace fieldentry {

// What a signal handler writes to give the terminal back, prepared in
// advance: a handler may only write bytes and set modes.
struct RestoreBytes {
  std::string reset;        // attributes, cursor and keypad back to the terminal's own
  std::string shape_reset;  // the terminal's own cursor shape
  // The cursor to column 1 of the row below the last one written.
  std::string leave_at;
  std::string paste_off;   // bracketed paste off, where it was switched on
  std::string clicks_off;  // mouse reports off, while they are on
  std::string keys_off;    // the keyboard protocol off, while it is on
  // In place of leave_at when the program is suspended (Ctrl-Z): what was
  // drawn in place blanked and the cursor left where the shell goes on.
  // Empty: leave_at.
  std::string suspend_at;
};

// What signals have asked of the console since it last looked.
struct SignalEvents {
  bool resized = false;    // the terminal may have a new size
  bool resumed = false;    // back from a suspension or the program's own handler
  bool suspended = false;  // with resumed: the program was suspended (Ctrl-Z)
  bool any() const { return resized || resumed; }
};

class TerminalIo final : public ByteSink {
 public:
  // Finds the terminal the options name and checks it, changing nothing. On
  // failure returns null and a one-line reason.
  static std::unique_ptr<TerminalIo> open(const TerminalOptions& options, std::string& error);
  // Once started: the terminal's modes and the program's signal handlers
  // back as they were. A descriptor it opened itself is closed.
  ~TerminalIo();
  TerminalIo(const TerminalIo&) = delete;
  TerminalIo& operator=(const TerminalIo&) = delete;

  int output_fd() const { return output_fd_; }
  // The terminal's size as the kernel has it; false when it does not know.
  bool size(int& rows, int& columns) const;

  // Takes the terminal over: the signal handlers, then the console's modes
  // (keys byte by byte, no echo, output as written). With signal_keys_read,
  // the terminal's signal keys (Ctrl-C, Ctrl-\, Ctrl-Z as stty has them)
  // come as bytes, for the console to raise as signals when typed and to
  // take as text inside a paste.
  void start(bool ctrl_c_as_key, bool signal_keys_read, RestoreBytes restore);
  // The signal the terminal's driver would send for a byte typed (SIGINT,
  // SIGQUIT, SIGTSTP), or 0; always 0 unless signal keys are read.
  int signal_for_key(char byte) const;
  // From now on the signal keys come as keys whatever the modes say (a
  // terminal speaking the kitty keyboard protocol sends Ctrl-C as a
  // sequence, never the byte its driver would act on): signal_for_key
  // answers for them as it does with signal_keys_read.
  void read_signal_keys() { signal_keys_read_ = true; }
  // Sends it as the terminal's driver does: to the terminal's foreground
  // process group.
  void send_signal(int signal_number) const;
  // New bytes for the handlers, after a resize or a write on a lower row;
  // the old ones stay valid for a handler already reading them.
  void prepare_restore(RestoreBytes restore);
  void note_shape_changed();
  // The terminal has gone away (a read or a write said so, or SIGHUP came
  // while it answered nothing), or SIGHUP came with no handler of the
  // program's own: the terminal is given back as far as it can be, and
  // nothing more is read or written.
  bool hung_up() const;
  // hung_up(), on the console's thread; the first time, it also ends the
  // wake-up a handler may have left to end a blocking read.
  bool take_hang_up();

  // Everything written, however many write(2) calls it takes; nothing once
  // the terminal has hung up.
  void write(std::string_view bytes) override;

  // Takes the events signals left (and ends the wake-up that came with them).
  SignalEvents take_signal_events();
  // Input is waiting to be read.
  bool input_waiting() const;
  // One read(2). With nothing waiting it blocks until input comes or a
  // signal the console acts on arrives, whenever it arrives: then it returns
  // 0. It returns 0 too once the terminal has hung up (the end of input or
  // a failed read makes it so).
  std::size_t read(char* buffer, std::size_t capacity);
  // Waits at most timeout_ms (below 0: without limit) for input; returns
  // early, false, for a signal the console acts on.
  bool wait_readable(int timeout_ms);
  // For a program's own event loop: a descriptor readable while input is
  // waiting or a signal has left an event (the handlers' wake-up pipe and
  // the terminal, in one epoll set); -1 before start.
  int wait_handle() const { return wait_fd_; }
  // A read or a write says the terminal has gone away: it is given back
  // as far as it can be, and the console has hung up.
  void terminal_gone();

 private:
  TerminalIo(int input_fd, int output_fd, bool owns_fd);
  bool events_waiting() const;
  // The wake-up pipe and the epoll set over it and the terminal.
  void open_wait_handle();
  void close_wait_handle();

  int input_fd_;
  int output_fd_;
  bool owns_fd_;
  bool started_ = false;
  bool signal_keys_read_ = false;
  bool hang_up_taken_ = false;
  int wake_pipe_[2] = {-1, -1};
  int wait_fd_ = -1;
  // Tables a handler may still be reading; freed once none is.
  std::vector<std::unique_ptr<const RestoreBytes>> retired_;
};

}  // namespace fieldentry
