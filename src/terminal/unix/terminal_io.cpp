#include "terminal/unix/terminal_io.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace fieldentry {
namespace {

// What the handlers share with the console. The terminal's modes and the
// signal handlers are the process's: one terminal console at a time.
struct SignalState {
  int input_fd = -1;
  int output_fd = -1;
  termios saved_modes{};
  termios console_modes{};
  // The console's modes with a read that returns at once: set by a handler
  // so that a blocking read, entered just after the console last looked at
  // the events, does not sleep through them.
  termios wake_modes{};
  pthread_t console_thread{};
  std::atomic<const RestoreBytes*> restore{nullptr};
  std::atomic<int> handlers_reading{0};
  std::atomic<bool> shape_changed{false};
  std::atomic<bool> gone{false};
  // The terminal has hung up, or SIGHUP came with no handler of the
  // program's own: the console is done with the terminal.
  std::atomic<bool> hung_up{false};
  // A hang-up's wake-up, which the console's thread ends once it has seen
  // the hang-up; set before hung_up.
  std::atomic<bool> hang_up_wakes{false};
  std::atomic<bool> in_console_modes{false};
  std::atomic<bool> resized{false};
  std::atomic<bool> resumed{false};
  std::atomic<bool> suspended{false};
  std::atomic<bool> woken{false};
  // The write end of the wake-up pipe, and whether a handler has written to
  // it since the console last emptied it.
  std::atomic<int> wake_pipe{-1};
  std::atomic<bool> wake_pipe_written{false};
  // The terminal's device, for the handlers' own non-blocking writes.
  char output_path[256] = {};
  // The dispositions the program had; sigaction fills them in.
  struct sigaction previous[NSIG];
  bool installed[NSIG] = {};
};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<const RestoreBytes*>::is_always_lock_free,
              "signal handlers need lock-free atomics");

SignalState state;
bool console_open = false;

// Asked for (Ctrl-C, kill, hang-up) and crashes: the terminal is given back
// before the program's own disposition acts.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

bool is_crash(int signal_number) {
  return std::find(std::begin(crash_signals), std::end(crash_signals), signal_number) !=
         std::end(crash_signals);
}

// The signals after which the console has something to do, blocked while a
// wait is set up.
sigset_t waking_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : ending_signals) sigaddset(&set, signal_number);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGWINCH);
  return set;
}

bool is_program_handler(const struct sigaction& action) {
  if ((action.sa_flags & SA_SIGINFO) != 0) return action.sa_sigaction != nullptr;
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// ---- in signal handlers: async-signal-safe calls only ----

std::int64_t monotonic_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes from a handler never block: a terminal that does not read its
// output (stopped by Ctrl-S, say) must not keep the program from ending.
// They go through a description of the terminal's own, non-blocking, and
// wait for room at most restore_write_ms in all.
constexpr int restore_write_ms = 100;

struct RestoreWriter {
  int fd = -1;
  bool owned = false;
  std::int64_t give_up_ms = 0;
};

RestoreWriter open_restore_writer() {
  RestoreWriter writer{state.output_fd, false, monotonic_ms() + restore_write_ms};
  if (state.output_path[0] != '\0') {
    const int fd = ::open(state.output_path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) writer = {fd, true, writer.give_up_ms};
  }
  return writer;
}

void write_all(const RestoreWriter& writer, const std::string& bytes) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(writer.fd, next, left);
    if (written > 0) {
      next += written;
      left -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written == 0 || errno != EAGAIN) return;
    const std::int64_t wait = writer.give_up_ms - monotonic_ms();
    pollfd output{writer.fd, POLLOUT, 0};
    if (wait <= 0 || ::poll(&output, 1, static_cast<int>(wait)) <= 0) return;
  }
}

void write_restore_bytes(bool suspending) {
  // Counted while reading, so that the table is not freed under us.
  state.handlers_reading.fetch_add(1);
  if (const RestoreBytes* bytes = state.restore.load()) {
    const RestoreWriter writer = open_restore_writer();
    write_all(writer, bytes->reset);
    if (state.shape_changed.load()) write_all(writer, bytes->shape_reset);
    write_all(writer,
              suspending && !bytes->suspend_at.empty() ? bytes->suspend_at : bytes->leave_at);
    write_all(writer, bytes->paste_off);
    write_all(writer, bytes->clicks_off);
    write_all(writer, bytes->keys_off);
    if (writer.owned) ::close(writer.fd);
  }
  state.handlers_reading.fetch_sub(1);
}

void give_terminal_back(bool suspending) {
  if (!state.in_console_modes.exchange(false)) return;
  if (!state.gone.load()) write_restore_bytes(suspending);
  ::tcsetattr(state.input_fd, TCSANOW, &state.saved_modes);
}

// A program waiting in an event loop of its own waits on the wake-up
// pipe too: a signal that comes just before its poll would otherwise go
// unseen until the next key. Written before it is noted, so that the
// console never empties the pipe without also taking the events.
void write_wake_pipe() {
  const int fd = state.wake_pipe.load();
  if (fd < 0) return;
  const char byte = 0;
  // A full pipe is readable already.
  if (::write(fd, &byte, 1) < 0) return;
  state.wake_pipe_written.store(true);
}

// Makes the console act on what a handler recorded. On the console's thread
// a blocking read is interrupted by the signal itself, and one not yet
// entered is made to return at once; on any other thread, the console's
// thread is sent a SIGWINCH of its own.
void wake_console() {
  write_wake_pipe();
  if (pthread_equal(pthread_self(), state.console_thread) == 0) {
    pthread_kill(state.console_thread, SIGWINCH);
    return;
  }
  // While the program has the terminal, whoever gives it back wakes us;
  // after a hang-up nobody will.
  if (!state.in_console_modes.load() && !state.hang_up_wakes.load()) return;
  ::tcsetattr(state.input_fd, TCSANOW, &state.wake_modes);
  state.woken.store(true);
}

void take_terminal_again(bool after_suspension) {
  if (state.gone.load() || state.hung_up.load()) return;
  ::tcsetattr(state.input_fd, TCSANOW, &state.console_modes);
  state.in_console_modes.store(true);
  if (after_suspension) state.suspended.store(true);
  state.resumed.store(true);
  wake_console();
}

// The program's handler, run as the kernel would have run it: with the mask
// it asked for added to the one the signal interrupted.
void run_program_handler(int signal_number, siginfo_t* info, void* context) {
  const struct sigaction action = state.previous[signal_number];
  if ((action.sa_flags & SA_RESETHAND) != 0) {
    state.previous[signal_number].sa_flags = 0;
    state.previous[signal_number].sa_handler = SIG_DFL;
  }
  sigset_t mask = static_cast<ucontext_t*>(context)->uc_sigmask;
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&action.sa_mask, s) == 1) sigaddset(&mask, s);
  }
  if ((action.sa_flags & SA_NODEFER) == 0) sigaddset(&mask, signal_number);
  sigset_t ours;
  pthread_sigmask(SIG_SETMASK, &mask, &ours);
  if ((action.sa_flags & SA_SIGINFO) != 0) {
    action.sa_sigaction(signal_number, info, context);
  } else {
    action.sa_handler(signal_number);
  }
  pthread_sigmask(SIG_SETMASK, &ours, nullptr);
}

void set_default(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
}

void install_handler(int signal_number);

// The default action of SIGTSTP: stop here until the shell continues us.
void stop_until_continued() {
  set_default(SIGTSTP);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
  std::raise(SIGTSTP);
  pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
  install_handler(SIGTSTP);
}

// Lets the disposition the program had act; true when the program goes on.
bool pass_on(int signal_number, siginfo_t* info, void* context) {
  if (is_program_handler(state.previous[signal_number])) {
    run_program_handler(signal_number, info, context);
    return true;
  }
  // Only crash signals get here while ignored: one sent by a program is
  // ignored, a real fault cannot be.
  const bool sent = info == nullptr || info->si_code <= 0;
  if (state.previous[signal_number].sa_handler == SIG_IGN && sent) return true;
  if (signal_number == SIGTSTP) {
    stop_until_continued();
    return true;
  }
  // Blocked while we run: the default action ends the program once we
  // return (a fault meets it again when its instruction is run again).
  set_default(signal_number);
  std::raise(signal_number);
  return false;
}

// A hung-up terminal answers nothing; one that is still there answers.
bool terminal_answers() {
  termios modes{};
  return ::tcgetattr(state.input_fd, &modes) == 0;
}

// The console is done with the terminal; its thread is woken to say so.
void report_hang_up() {
  state.hang_up_wakes.store(true);
  state.hung_up.store(true);
  wake_console();
}

// A hang-up is the program's to act on: with no handler of its own it is
// reported (poll_key's hangup_event), never the end of the program.
void on_hang_up(siginfo_t* info, void* context) {
  // Not a byte more to a terminal that is gone; one still there (a hang-up
  // sent by kill) is given back as for any other signal.
  if (!terminal_answers()) state.gone.store(true);
  give_terminal_back(false);
  if (is_program_handler(state.previous[SIGHUP])) {
    run_program_handler(SIGHUP, info, context);
    // A program that takes SIGHUP for something else still has its terminal.
    if (terminal_answers()) {
      state.gone.store(false);
      take_terminal_again(false);
      return;
    }
  }
  report_hang_up();
}

void on_terminal_signal(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  if (signal_number == SIGHUP) {
    on_hang_up(info, context);
    errno = saved_errno;
    return;
  }
  give_terminal_back(signal_number == SIGTSTP);
  const bool goes_on = pass_on(signal_number, info, context);
  // After abort() the program ends whatever its handler does.
  if (goes_on && signal_number != SIGABRT) take_terminal_again(signal_number == SIGTSTP);
  errno = saved_errno;
}

void on_resize(int, siginfo_t*, void*) {
  const int saved_errno = errno;
  state.resized.store(true);
  wake_console();
  errno = saved_errno;
}

// ---- installing and removing the handlers ----

void install_handler(int signal_number) {
  const struct sigaction& previous = state.previous[signal_number];
  struct sigaction action {};
  action.sa_sigaction = signal_number == SIGWINCH ? on_resize : on_terminal_signal;
  // Nothing here relies on interrupted calls failing, and the program's
  // other calls should see what they saw before: restarted unless its own
  // handler asked otherwise, on its own stack if it had one.
  int flags = SA_SIGINFO | SA_RESTART;
  if (is_program_handler(previous) && (previous.sa_flags & SA_RESTART) == 0) flags &= ~SA_RESTART;
  flags |= previous.sa_flags & SA_ONSTACK;
  action.sa_flags = flags;
  action.sa_mask = waking_signals();
  ::sigaction(signal_number, &action, nullptr);
}

void take_over(int signal_number) {
  ::sigaction(signal_number, nullptr, &state.previous[signal_number]);
  // An ignored signal stays ignored; a crash cannot be, and a resize is the
  // console's own business, so those are handled.
  const bool ignored = (state.previous[signal_number].sa_flags & SA_SIGINFO) == 0 &&
                       state.previous[signal_number].sa_handler == SIG_IGN;
  if (ignored && !is_crash(signal_number) && signal_number != SIGWINCH) return;
  install_handler(signal_number);
  state.installed[signal_number] = true;
}

void install_handlers() {
  for (int signal_number : ending_signals) take_over(signal_number);
  for (int signal_number : crash_signals) take_over(signal_number);
  take_over(SIGTSTP);
  take_over(SIGWINCH);
}

bool is_ours(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 &&
         (action.sa_sigaction == on_terminal_signal || action.sa_sigaction == on_resize);
}

// The program's handlers back, unless it has put others in ours' place.
// After a hang-up, SIGHUP's default action is not put back: the kernel's
// and the shell's SIGHUPs for the same hang-up may still be on their way,
// and would end a program that is saving what the user typed. They are
// ignored instead; a handler of the program's own is put back as it was.
void restore_handlers() {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (!state.installed[signal_number]) continue;
    struct sigaction current {};
    ::sigaction(signal_number, nullptr, &current);
    if (is_ours(current)) {
      struct sigaction back = state.previous[signal_number];
      if (signal_number == SIGHUP && state.hung_up.load() && back.sa_handler == SIG_DFL &&
          (back.sa_flags & SA_SIGINFO) == 0) {
        back.sa_handler = SIG_IGN;
      }
      ::sigaction(signal_number, &back, nullptr);
    }
    state.installed[signal_number] = false;
  }
}

// Keys arrive byte by byte, with Ctrl-C (unless it is to be a key), Ctrl-Z
// and Ctrl-\ still signals. Output goes out as written: the program sends
// its own CR LF, and the terminal driver need not look at every byte.
termios console_modes_from(const termios& saved, bool ctrl_c_as_key, bool signal_keys_read) {
  termios modes = saved;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  if (signal_keys_read) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  } else {
    modes.c_lflag |= ISIG;
  }
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  if (ctrl_c_as_key) modes.c_cc[VINTR] = _POSIX_VDISABLE;
  return modes;
}

std::string describe_errno() { return std::strerror(errno); }

bool same_terminal(int a, int b) {
  struct stat first {};
  struct stat second {};
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_rdev == second.st_rdev;
}

// The descriptors the options name, or a reason why there are none.
struct Device {
  int input_fd = -1;
  int output_fd = -1;
  bool owned = false;
};

bool find_device(const TerminalOptions& options, Device& device, std::string& error) {
  using Kind = TerminalOptions::Device;
  switch (options.device) {
    case Kind::standard_streams:
      device = {STDIN_FILENO, STDOUT_FILENO, false};
      if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) {
        error = "standard input and output must be a terminal";
        return false;
      }
      return true;
    case Kind::controlling_terminal: {
      const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
      if (fd < 0) {
        error = "cannot open the controlling terminal /dev/tty: " + describe_errno();
        return false;
      }
      device = {fd, fd, true};
      return true;
    }
    case Kind::descriptors:
      device = {options.input_fd, options.output_fd, false};
      for (const auto& [name, fd] :
           {std::pair{"input_fd", options.input_fd}, std::pair{"output_fd", options.output_fd}}) {
        if (::isatty(fd) == 0) {
          error = std::string(name) + " " + std::to_string(fd) + " is not a terminal";
          return false;
        }
      }
      return true;
  }
  error = "unknown terminal device option";
  return false;
}

}  // namespace

std::unique_ptr<TerminalIo> TerminalIo::open(const TerminalOptions& options, std::string& error) {
  if (console_open) {
    error = "the terminal is already open";
    return nullptr;
  }
  Device device;
  if (!find_device(options, device, error)) return nullptr;
  std::unique_ptr<TerminalIo> io(new TerminalIo(device.input_fd, device.output_fd, device.owned));
  if (!same_terminal(device.input_fd, device.output_fd)) {
    error = "input and output are not the same terminal";
    return nullptr;
  }
  return io;
}

TerminalIo::TerminalIo(int input_fd, int output_fd, bool owns_fd)
    : input_fd_(input_fd), output_fd_(output_fd), owns_fd_(owns_fd) {
  console_open = true;
}

TerminalIo::~TerminalIo() {
  if (started_) {
    state.in_console_modes.store(false);
    ::tcsetattr(input_fd_, TCSADRAIN, &state.saved_modes);
    restore_handlers();
    close_wait_handle();
    const RestoreBytes* last = state.restore.exchange(nullptr);
    retired_.emplace_back(last);
    // A handler still reading (on another thread) keeps its table.
    if (state.handlers_reading.load() != 0) {
      for (auto& table : retired_) static_cast<void>(table.release());
    }
  }
  if (owns_fd_) ::close(input_fd_);
  console_open = false;
}

bool TerminalIo::size(int& rows, int& columns) const {
  winsize size{};
  if (::ioctl(output_fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return false;
  }
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

void TerminalIo::start(bool ctrl_c_as_key, bool signal_keys_read, RestoreBytes restore) {
  ::tcgetattr(input_fd_, &state.saved_modes);
  signal_keys_read_ = signal_keys_read;
  state.console_modes = console_modes_from(state.saved_modes, ctrl_c_as_key, signal_keys_read);
  state.wake_modes = state.console_modes;
  state.wake_modes.c_cc[VMIN] = 0;
  state.wake_modes.c_cc[VTIME] = 0;
  state.input_fd = input_fd_;
  state.output_fd = output_fd_;
  if (::ttyname_r(output_fd_, state.output_path, sizeof state.output_path) != 0) {
    state.output_path[0] = '\0';
  }
  state.console_thread = pthread_self();
  state.shape_changed.store(false);
  state.gone.store(false);
  state.hung_up.store(false);
  state.hang_up_wakes.store(false);
  state.resized.store(false);
  state.resumed.store(false);
  state.suspended.store(false);
  state.woken.store(false);
  prepare_restore(std::move(restore));
  open_wait_handle();
  started_ = true;
  // From here on a signal gives the terminal back.
  state.in_console_modes.store(true);
  install_handlers();
  ::tcsetattr(input_fd_, TCSANOW, &state.console_modes);
}

void TerminalIo::prepare_restore(RestoreBytes restore) {
  auto fresh = std::make_unique<const RestoreBytes>(std::move(restore));
  if (const RestoreBytes* old = state.restore.exchange(fresh.release())) retired_.emplace_back(old);
  // A handler that began before the exchange may still read an old table;
  // one that begins after it reads the new one.
  if (state.handlers_reading.load() == 0) retired_.clear();
}

int TerminalIo::signal_for_key(char byte) const {
  // The terminal's own settings decide, as they would for its driver:
  // no signals where the user had them off.
  if (!signal_keys_read_ || (state.saved_modes.c_lflag & ISIG) == 0) return 0;
  const cc_t key = static_cast<cc_t>(byte);
  if (key == _POSIX_VDISABLE) return 0;
  if (key == state.console_modes.c_cc[VINTR]) return SIGINT;
  if (key == state.saved_modes.c_cc[VQUIT]) return SIGQUIT;
  if (key == state.saved_modes.c_cc[VSUSP]) return SIGTSTP;
  return 0;
}

void TerminalIo::send_signal(int signal_number) const {
  const pid_t group = ::tcgetpgrp(input_fd_);
  if (group <= 0 || ::kill(-group, signal_number) != 0) ::raise(signal_number);
}

void TerminalIo::note_shape_changed() { state.shape_changed.store(true); }

bool TerminalIo::hung_up() const { return state.hung_up.load(); }

bool TerminalIo::take_hang_up() {
  if (!state.hung_up.load()) return false;
  if (!hang_up_taken_) {
    hang_up_taken_ = true;
    // The wake-up ends first, so that no handler sets its modes again.
    state.hang_up_wakes.store(false);
    state.woken.store(false);
    if (!state.gone.load()) ::tcsetattr(input_fd_, TCSANOW, &state.saved_modes);
  }
  return true;
}

void TerminalIo::write(std::string_view bytes) {
  while (!bytes.empty() && !state.hung_up.load()) {
    const ssize_t written = ::write(output_fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      // A descriptor the program made non-blocking: wait for room.
      pollfd output{output_fd_, POLLOUT, 0};
      ::poll(&output, 1, -1);
    } else if (written == 0 || errno != EINTR) {
      terminal_gone();
    }
  }
}

bool TerminalIo::events_waiting() const {
  return state.woken.load() || state.resized.load() || state.resumed.load() || state.hung_up.load();
}

SignalEvents TerminalIo::take_signal_events() {
  // The wake-up ends first: a signal that comes while we look sets it again.
  if (state.woken.exchange(false) && state.in_console_modes.load()) {
    ::tcsetattr(input_fd_, TCSANOW, &state.console_modes);
  }
  if (state.wake_pipe_written.exchange(false)) {
    char bytes[64];
    while (::read(wake_pipe_[0], bytes, sizeof bytes) > 0) {
    }
  }
  SignalEvents events;
  events.resized = state.resized.exchange(false);
  // Taken first: a handler sets it before resumed.
  events.suspended = state.suspended.exchange(false);
  events.resumed = state.resumed.exchange(false);
  return events;
}

bool TerminalIo::input_waiting() const {
  pollfd input{input_fd_, POLLIN, 0};
  return ::poll(&input, 1, 0) > 0;
}

std::size_t TerminalIo::read(char* buffer, std::size_t capacity) {
  if (state.hung_up.load()) return 0;
  const ssize_t count = ::read(input_fd_, buffer, capacity);
  if (count > 0) return static_cast<std::size_t>(count);
  if (count < 0 && errno == EINTR) return 0;
  if (count < 0 && errno == EAGAIN) {
    // A descriptor the program made non-blocking: wait here, not in a loop.
    wait_readable(-1);
    return 0;
  }
  // With the wake-up's modes an empty read is the wake-up, not the end.
  if (count == 0 && state.woken.load()) return 0;
  terminal_gone();
  return 0;
}

void TerminalIo::open_wait_handle() {
  if (::pipe2(wake_pipe_, O_NONBLOCK | O_CLOEXEC) != 0) return;
  wait_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
  for (const int fd : {input_fd_, wake_pipe_[0]}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (wait_fd_ >= 0 && ::epoll_ctl(wait_fd_, EPOLL_CTL_ADD, fd, &event) != 0) {
      ::close(wait_fd_);
      wait_fd_ = -1;
    }
  }
  state.wake_pipe_written.store(false);
  state.wake_pipe.store(wake_pipe_[1]);
}

void TerminalIo::close_wait_handle() {
  state.wake_pipe.store(-1);
  for (int* fd : {&wait_fd_, &wake_pipe_[0], &wake_pipe_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

bool TerminalIo::wait_readable(int timeout_ms) {
  // The waking signals stay blocked from the look at the events until ppoll
  // lets them in, so none can come in between unseen.
  const sigset_t waking = waking_signals();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &waking, &before);
  bool readable = false;
  if (!events_waiting()) {
    pollfd input{input_fd_, POLLIN, 0};
    timespec limit{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000};
    readable = ::ppoll(&input, 1, timeout_ms < 0 ? nullptr : &limit, &before) > 0;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return readable;
}

void TerminalIo::terminal_gone() {
  // A terminal that still answers (a read refused to a process it no
  // longer serves, say) is given back whole; one gone gets not a byte.
  if (!terminal_answers()) state.gone.store(true);
  give_terminal_back(false);
  state.hung_up.store(true);
}

}  // namespace fieldentry
