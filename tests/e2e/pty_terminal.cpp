/*
 * Runs a program on a pseudo-terminal and plays the terminal for it: what the program writes goes
 * from the master side into a libvterm screen, and what send() is given arrives as typed input. No
 * thread reads in the background; output is taken in by read_available() while a caller waits,
 * sends or hangs up, and the replies libvterm makes to the program's queries go back in the same
 * pass. The waits read, look and sleep in turn until a deadline, and wait_idle() also looks in
 * /proc for a child that has gone to sleep. Rows and columns count from 1 here and from 0 in
 * libvterm.
 */
#include "e2e/pty_terminal.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace e2e {
namespace {

using steady = std::chrono::steady_clock;

// How often in a row the child must look the same, and the pause between looks.
constexpr int idle_samples_needed = 5;
constexpr int idle_pause_ms = 3;
// Without a pidfd the child's exit is noticed by looking again after this long.
constexpr int exit_check_ms = 10;
// One read pass stops after this much, so a child that never stops writing cannot stall us.
constexpr size_t read_pass_limit = 1 << 20;

// Reads errno as it throws, so it has to follow the failing call directly. start() puts the
// child's own error into errno before it comes here.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Serves both descriptor flags (F_GETFD, F_SETFD) and status flags (F_GETFL, F_SETFL). The old
// flags are read first so that the others stay set.
void set_fd_flag(int fd, int get, int set, int flag) {
  int flags = fcntl(fd, get);
  if (flags < 0 || fcntl(fd, set, flags | flag) < 0) fail("fcntl");
}

// A deadline that has passed gives 0 and not a negative number, which poll would take as a wait
// without end.
int remaining_ms(steady::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

// A normal line-discipline terminal, as a shell would have it before any program changes it.
termios cooked_modes(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) fail("tcgetattr");
  t.c_iflag |= ICRNL | IXON | IUTF8;
  t.c_iflag &= ~(INLCR | IGNCR);
  t.c_oflag |= OPOST | ONLCR;
  t.c_cflag |= CREAD | CS8;
  t.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | ISIG | IEXTEN;
  t.c_cc[VINTR] = 0x03;
  t.c_cc[VQUIT] = 0x1c;
  t.c_cc[VERASE] = 0x7f;
  t.c_cc[VKILL] = 0x15;
  t.c_cc[VEOF] = 0x04;
  t.c_cc[VSUSP] = 0x1a;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetspeed(&t, B38400);
  if (tcsetattr(fd, TCSANOW, &t) != 0) fail("tcsetattr");
  // tcsetattr succeeds when it could make even one of the changes, so the modes are read back and
  // the caller gets what the terminal really holds.
  if (tcgetattr(fd, &t) != 0) fail("tcgetattr");
  return t;
}

// The '=' has to follow the name at once: "TERM=xterm" has the name TERM, "TERMINFO=/x" does not.
// The size test keeps the index inside the entry.
bool has_name(const std::string& entry, std::string_view name) {
  return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
         entry[name.size()] == '=';
}

std::string name_of(const std::string& entry) { return entry.substr(0, entry.find('=')); }

void drop_name(std::vector<std::string>& env, std::string_view name) {
  std::erase_if(env, [&](const std::string& e) { return has_name(e, name); });
}

// Starts from the test's own environment, takes out what would make results depend on where the
// tests run, then adds extra_env last. An extra entry replaces one of the same name, so it can
// bring back NO_COLOR or override the TERM given here.
std::vector<std::string> child_environment(const std::string& term,
                                           const std::vector<std::string>& extra_env) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  drop_name(env, "TERM");
  drop_name(env, "LINES");
  drop_name(env, "COLUMNS");
  // The tools' colours are the test's to set.
  drop_name(env, "NO_COLOR");
  drop_name(env, "FIELDENTRY_COLORS");
  // With an empty term the child gets no TERM at all, unless extra_env has one.
  if (!term.empty()) env.push_back("TERM=" + term);
  for (const auto& entry : extra_env) {
    drop_name(env, name_of(entry));
    env.push_back(entry);
  }
  return env;
}

// Resolved before fork: a PATH search in the child would not be async-signal-safe.
std::string resolve_program(const std::string& name, const std::vector<std::string>& env) {
  if (name.find('/') != std::string::npos) return name;
  std::string path = "/usr/local/bin:/usr/bin:/bin";
  // The PATH searched is the one the child will have, so a PATH in extra_env counts. substr(5)
  // cuts off "PATH=".
  for (const auto& e : env) {
    if (has_name(e, "PATH")) path = e.substr(5);
  }
  std::istringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty element in PATH stands for the current directory, as in a shell.
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  // Nothing found: execve gets the bare name, and when that fails start() reports the error.
  return name;
}

// The pointers lead into the given strings, so that vector must stay alive and unchanged until the
// exec. The null at the end is how execve finds the end of the list.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// Runs between fork and exec: async-signal-safe calls only.
[[noreturn]] void run_child(const char* slave_name, const char* path, char* const argv[],
                            char* const envp[], int error_fd) {
  // Ignored signals and the signal mask survive an exec, so both are reset here; otherwise the
  // child would inherit whatever the test runner had set. The calls for SIGKILL and SIGSTOP fail,
  // which does no harm.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  int fd = -1;
  // setsid comes first because only a session leader without a terminal can gain a controlling
  // one. It also makes the child the leader of its own process group, which kill_child() relies on
  // when it signals -pid_.
  if (setsid() >= 0) fd = open(slave_name, O_RDWR);  // the first tty opened becomes controlling
  if (fd >= 0 && ioctl(fd, TIOCSCTTY, 0) == 0 && dup2(fd, 0) == 0 && dup2(fd, 1) == 1 &&
      dup2(fd, 2) == 2) {
    if (fd > 2) close(fd);
    execve(path, argv, envp);
  }
  // Reached only when a step above failed, since a successful execve does not return. errno is
  // saved before write can change it.
  int error = errno;
  ssize_t ignored = write(error_fd, &error, sizeof error);
  (void)ignored;
  // _exit, not exit: the parent's exit handlers and its copied, still unflushed stdio buffers must
  // not run or be written a second time.
  _exit(127);
}

// Follows the shell's convention: an exit with 3 gives 3, a death by SIGKILL (9) gives 137.
int decode_status(int status) {
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// Appends one code point in one to four bytes. U+00E9 takes the second branch: 0xc0 | 3 is 0xc3
// and 0x80 | 0x29 is 0xa9.
void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// An untouched cell reads as a space, so text keeps its columns. The right half of a wide
// character adds nothing, so a row holding one has fewer characters than columns.
std::string cell_text(const VTermScreenCell& c) {
  if (c.chars[0] == static_cast<uint32_t>(-1)) return "";  // right half of a wide character
  if (c.chars[0] == 0) return " ";
  std::string text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i)
    append_utf8(text, c.chars[i]);
  return text;
}

bool same_rgb(const VTermColor& a, const VTermColor& b) {
  return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

// Colours set by index stay indexed in libvterm; a direct RGB colour is mapped
// back to the palette entry it equals, if any.
int palette_index(VTermState* state, const VTermColor& color, bool is_default) {
  // Asked first, because a default colour also carries an index or RGB value that would otherwise
  // be reported. The result is -1 for the default, 0 to 255 for a palette entry and -2 for an RGB
  // colour outside the palette.
  if (is_default) return -1;
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
  // When several entries have the same RGB value, the lowest index wins.
  for (int i = 0; i < 256; ++i) {
    VTermColor entry;
    vterm_state_get_palette_color(state, i, &entry);
    vterm_state_convert_color_to_rgb(state, &entry);
    if (same_rgb(entry, color)) return i;
  }
  return -2;
}

// Fields after the command name of a /proc stat line, the state being [0].
std::vector<std::string> stat_fields(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> fields;
  // The command name may itself contain spaces and parentheses, so the fields are counted from the
  // last ')'. "42 (a b) S 1" gives "S" and "1". A process that is already gone gives an empty line
  // and so no fields.
  auto close = line.rfind(')');
  if (close == std::string::npos) return fields;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  while (rest >> field) fields.push_back(field);
  return fields;
}

// Picks up both the voluntary and the nonvoluntary count. A task that woke, ran and slept again
// between two looks is asleep both times, and only these numbers give it away.
std::string context_switches(const std::string& status_path) {
  std::ifstream in(status_path);
  std::string line, result;
  while (std::getline(in, line)) {
    if (line.find("ctxt_switches:") != std::string::npos) result += line + ";";
  }
  return result;
}

// Sorted, because readdir promises no order and two snapshots of the same tasks must compare
// equal. A directory that cannot be opened gives an empty list.
std::vector<std::string> directory_entries(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// The child's main task must be in an interruptible sleep. Elsewhere a zombie is quiet too, as it
// will not run again. Running, stopped or disk-waiting tasks are not quiet.
bool quiet_state(const std::string& state, bool main_task) {
  if (main_task) return state == "S";
  return state == "S" || state == "Z";
}

// Appends one line per task of `pid` and its descendants; false when one of them is not asleep.
bool snapshot_tree(pid_t pid, bool top, std::string& snapshot) {
  std::string base = "/proc/" + std::to_string(pid) + "/task/";
  std::vector<std::string> tasks = directory_entries(base);
  // No tasks means the process ended while the tree was being walked, so this look does not count.
  if (tasks.empty()) return false;
  for (const auto& tid : tasks) {
    auto fields = stat_fields(base + tid + "/stat");
    if (fields.empty()) return false;
    // A process's main task has the process id as its task id, so the stricter rule applies to
    // that one task of the topmost process.
    if (!quiet_state(fields[0], top && tid == std::to_string(pid))) return false;
    snapshot += tid + " " + fields[0] + " " + context_switches(base + tid + "/status") + "\n";
    // The kernel lists children under the task that forked them, so each task's file has to be
    // read to find them all.
    std::ifstream children(base + tid + "/children");
    pid_t child;
    while (children >> child) {
      if (!snapshot_tree(child, false, snapshot)) return false;
    }
  }
  return true;
}

// libvterm calls back through these.
int bell_cb(void* user) {
  static_cast<PtyTerminal*>(user)->on_bell();
  return 1;
}

// Passes on the boolean and number properties; those of other types, such as the title string, are
// dropped.
int settermprop_cb(VTermProp prop, VTermValue* val, void* user) {
  auto* terminal = static_cast<PtyTerminal*>(user);
  switch (vterm_get_prop_type(prop)) {
    case VTERM_VALUETYPE_BOOL:
      terminal->on_termprop(prop, val->boolean);
      break;
    case VTERM_VALUETYPE_INT:
      terminal->on_termprop(prop, val->number);
      break;
    default:
      break;
  }
  return 1;
}

void output_cb(const char* bytes, size_t length, void* user) {
  static_cast<PtyTerminal*>(user)->on_vterm_output(bytes, length);
}

// The damage and move callbacks stay empty because cell() and cursor() ask libvterm for the
// current state when they need it.
const VTermScreenCallbacks screen_callbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = settermprop_cb,
    .bell = bell_cb,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

}  // namespace

// Sets up the terminal without a program. The slave side stays open here for the object's whole
// life, so the modes can still be read, and the master does not report a hang-up, after the child
// has gone.
PtyTerminal::PtyTerminal(int rows, int cols) : rows_(rows), cols_(cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (openpty(&master_fd_, &slave_fd_, nullptr, nullptr, &size) != 0) fail("openpty");
  try {
    // Close-on-exec on both ends: the child is to have the terminal only through the slave it
    // opens itself. A copy of the master left in it would keep the terminal from hanging up when
    // hang_up() closes ours.
    set_fd_flag(master_fd_, F_GETFD, F_SETFD, FD_CLOEXEC);
    set_fd_flag(slave_fd_, F_GETFD, F_SETFD, FD_CLOEXEC);
    // Nonblocking, so that read_available() can read until nothing is left and then return.
    set_fd_flag(master_fd_, F_GETFL, F_SETFL, O_NONBLOCK);
    modes_at_start_ = cooked_modes(slave_fd_);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the descriptors are
    // closed here.
    close(master_fd_);
    close(slave_fd_);
    throw;
  }
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, output_cb, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &screen_callbacks, this);
  // Comes after the callbacks are set, since the reset reports the cursor's starting properties
  // through on_termprop().
  vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
  kill_child();
  if (pid_fd_ >= 0) close(pid_fd_);
  if (master_fd_ >= 0) close(master_fd_);
  close(slave_fd_);
  vterm_free(vt_);
}

void PtyTerminal::kill_child() {
  // Once the status has been collected the kernel may give the pid to another process, so it must
  // not be signalled any more.
  if (pid_ <= 0 || exit_status_) return;
  kill(-pid_, SIGKILL);  // its process group, so helpers it started go too
  // Reaches the child itself even if it has moved to another process group.
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  exit_status_ = decode_status(status);
}

// Returns only when the exec has succeeded or failed, so a program that cannot be started throws
// here and does not look like one that exited with 127. One object runs one program.
void PtyTerminal::start(const std::vector<std::string>& argv, const std::string& term,
                        const std::vector<std::string>& extra_env) {
  if (pid_ > 0) throw std::logic_error("PtyTerminal::start called twice");
  if (argv.empty()) throw std::invalid_argument("PtyTerminal::start without a program");
  std::vector<std::string> env = child_environment(term, extra_env);
  std::string path = resolve_program(argv[0], env);
  // execve wants writable strings, hence the copy. All that allocates memory is done before fork,
  // as the child may not do it safely.
  std::vector<std::string> args = argv;
  std::vector<char*> c_args = c_strings(args);
  std::vector<char*> c_env = c_strings(env);
  char slave_name[256];
  if (ttyname_r(slave_fd_, slave_name, sizeof slave_name) != 0) fail("ttyname_r");
  int error_pipe[2];
  // The write end is close-on-exec. A successful exec closes it and the read below returns 0; a
  // failed one sends the child's errno first.
  if (pipe2(error_pipe, O_CLOEXEC) != 0) fail("pipe2");
  pid_t pid = fork();
  if (pid < 0) {
    close(error_pipe[0]);
    close(error_pipe[1]);
    fail("fork");
  }
  if (pid == 0) run_child(slave_name, path.c_str(), c_args.data(), c_env.data(), error_pipe[1]);
  // The parent's copy must go before the read, or the pipe would never come to its end.
  close(error_pipe[1]);
  int child_errno = 0;
  ssize_t n;
  while ((n = read(error_pipe[0], &child_errno, sizeof child_errno)) < 0 && errno == EINTR) {
  }
  close(error_pipe[0]);
  if (n > 0) {
    // The failed child is reaped here because pid_ is not set yet, so kill_child() would not know
    // of it.
    int status;
    waitpid(pid, &status, 0);
    errno = child_errno;
    fail("cannot start " + argv[0]);
  }
  pid_ = pid;
  // Gives -1 on a kernel without pidfds; wait_for_event() then falls back to short waits.
  pid_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

void PtyTerminal::set_raw_modes() {
  if (pid_ > 0) throw std::logic_error("PtyTerminal::set_raw_modes after start");
  termios t = modes_at_start_;
  cfmakeraw(&t);
  if (tcsetattr(slave_fd_, TCSANOW, &t) != 0) fail("tcsetattr");
  // The raw modes become the new starting modes, so a later comparison with the start expects raw
  // ones.
  if (tcgetattr(slave_fd_, &modes_at_start_) != 0) fail("tcgetattr");
}

// wait_idle() calls this once the child's tree is asleep. Returning false means not idle yet, and
// text it appends must stay the same from look to look.
void PtyTerminal::watch_also(std::function<bool(std::string& snapshot)> snapshot) {
  watched_ = std::move(snapshot);
}

void PtyTerminal::on_termprop(int prop, int value) {
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      cursor_visible_ = value != 0;
      break;
    case VTERM_PROP_CURSORBLINK:
      cursor_blink_ = value != 0;
      break;
    case VTERM_PROP_CURSORSHAPE:
      cursor_shape_ = value;
      break;
    case VTERM_PROP_ALTSCREEN:
      // Only ever set: it tells that the alternate screen was used at some time, not that it is
      // showing now.
      if (value != 0) alternate_screen_used_ = true;
      break;
    default:
      break;
  }
}

// Called from inside vterm_input_write(), so the bytes are only collected here. answer_queries()
// sends them once the whole chunk has been taken in.
void PtyTerminal::on_vterm_output(const char* bytes, size_t length) {
  replies_.append(bytes, length);
}

bool PtyTerminal::read_available() {
  // After hang_up() there is no master side left to read.
  if (master_fd_ < 0) return false;
  bool got_any = false;
  char buffer[4096];
  for (size_t total = 0; total < read_pass_limit;) {
    ssize_t n = read(master_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EAGAIN: everything written so far is read; EIO: slave closed
    last_output_time_ = steady::now();
    output_.append(buffer, static_cast<size_t>(n));
    vterm_input_write(vt_, buffer, static_cast<size_t>(n));
    if (keyboard_protocol_) {
      // The question may straddle two reads: look again from its length back.
      constexpr std::string_view question = "\x1b[?u";
      for (std::size_t at = output_.find(question, protocol_scanned_); at != std::string::npos;
           at = output_.find(question, at + 1)) {
        // Goes in front of the replies libvterm made to this chunk, so a program that asks this
        // and then another question gets this answer first.
        replies_.insert(0, "\x1b[?0u");
      }
      // With 10 bytes of output and a question of 4, the next search starts at 7. The last 3 bytes
      // are enough to complete a split question and too few to find a whole one twice.
      protocol_scanned_ =
          output_.size() < question.size() ? 0 : output_.size() - question.size() + 1;
    }
    answer_queries();
    got_any = true;
    total += static_cast<size_t>(n);
  }
  return got_any;
}

void PtyTerminal::answer_queries() {
  if (replies_.empty()) return;
  // Taken out before writing, so no reply is sent twice. With answering_ off they are dropped, not
  // kept for later.
  std::string replies = std::move(replies_);
  replies_.clear();
  if (!answering_) return;
  // No reading while blocked: read_available() is the caller, and reading here would enter it
  // again.
  write_to_master(replies, false);
}

// Writes all the bytes, in pieces if the terminal's queue is full. One deadline covers the whole
// call, so a program that stops reading its input ends in an exception and not in a hang.
void PtyTerminal::write_to_master(std::string_view bytes, bool read_while_blocked) {
  auto deadline = steady::now() + default_timeout;
  while (!bytes.empty()) {
    ssize_t n = write(master_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) fail("write to pty");
    if (steady::now() >= deadline) throw std::runtime_error("the program does not take its input");
    if (read_while_blocked) read_available();  // the child may be blocked writing to us
    // POLLIN is asked for only when the loop also reads. Otherwise unread output would end each
    // poll at once and the loop would spin.
    pollfd p{master_fd_, static_cast<short>(POLLOUT | (read_while_blocked ? POLLIN : 0)), 0};
    poll(&p, 1, std::min(remaining_ms(deadline), 100));
  }
}

void PtyTerminal::send(std::string_view bytes) { write_to_master(bytes, true); }

// Also true when nothing was started. WNOWAIT leaves the status in place for wait_exit() or
// kill_child() to collect.
bool PtyTerminal::child_exited() const {
  if (pid_ <= 0 || exit_status_) return true;
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    // An error such as ECHILD means there is no child left to wait for; an interrupted call tells
    // nothing, so the child counts as running.
    return errno != EINTR;
  }
  return info.si_pid == pid_;
}

bool PtyTerminal::input_pending() const {
  // poll on the slave also hands typed bytes still in flight to the line discipline.
  pollfd p{slave_fd_, POLLIN, 0};
  poll(&p, 1, 0);
  int queued = 0;
  ioctl(slave_fd_, FIONREAD, &queued);
  return (p.revents & POLLIN) != 0 || queued > 0;
}

// Sleeps until there is output, the child exits or the deadline comes. It does not say which, so
// callers look at everything again.
void PtyTerminal::wait_for_event(steady::time_point deadline) const {
  pollfd fds[2] = {{master_fd_, POLLIN, 0}, {pid_fd_, POLLIN, 0}};
  int wait_ms = remaining_ms(deadline);
  if (pid_fd_ < 0) wait_ms = std::min(wait_ms, exit_check_ms);
  poll(fds, pid_fd_ >= 0 ? 2 : 1, wait_ms);
}

// The condition is tried after a read and before the deadline is checked, so even a zero timeout
// gives it one look at fresh output.
bool PtyTerminal::wait_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  auto deadline = steady::now() + timeout;
  while (true) {
    read_available();
    if (pred()) return true;
    if (child_exited()) {
      read_available();  // after the exit this reads every byte the child wrote
      return pred();
    }
    if (steady::now() >= deadline) return false;
    wait_for_event(deadline);
  }
}

bool PtyTerminal::wait_for_cursor(int row, int column, std::chrono::milliseconds timeout) {
  const auto there = [&] {
    const Cursor c = cursor();
    return c.visible && c.row == row && c.column == column;
  };
  // The cursor may only be passing through, so the child must also come to rest. Each wait gets
  // the full timeout, so the call can take twice as long.
  return wait_until(there, timeout) && wait_idle(timeout);
}

bool PtyTerminal::wait_for_text(int row, int column, std::string_view text,
                                std::chrono::milliseconds timeout) {
  auto shown = [&] {
    // A place outside the screen counts as not shown; cell() would throw.
    if (row < 1 || row > rows_ || column < 1 || column > cols_) return false;
    std::string seen;
    // Cells are joined until there are as many bytes as in the text, so a two-byte character uses
    // up one cell. Nothing wraps: text running past the right edge does not match.
    for (int c = column; c <= cols_ && seen.size() < text.size(); ++c) seen += cell(row, c).text;
    return seen == text;
  };
  return wait_until(shown, timeout);
}

// Idle means five looks in a row with no output, no unread input, all tasks asleep and an
// unchanged snapshot. One look is not enough, as a program may sleep briefly between two steps.
// Returns false if the child exits.
bool PtyTerminal::wait_idle(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return false;
  auto deadline = steady::now() + timeout;
  int streak = 0;
  std::string previous;
  while (true) {
    bool output_seen = read_available();
    if (child_exited()) {
      read_available();
      return false;
    }
    std::string snapshot;
    bool quiet = !output_seen && !input_pending() && snapshot_tree(pid_, true, snapshot) &&
                 (!watched_ || watched_(snapshot));
    if (!quiet) {
      streak = 0;
    } else if (streak > 0 && snapshot == previous) {
      ++streak;
    } else {
      streak = 1;
    }
    if (streak >= idle_samples_needed) return true;
    previous = std::move(snapshot);
    if (steady::now() >= deadline) return false;
    pollfd p{master_fd_, POLLIN, 0};  // a short pause that output cuts short
    poll(&p, 1, idle_pause_ms);
  }
}

std::optional<int> PtyTerminal::wait_exit(std::chrono::milliseconds timeout) {
  // A status can be collected from the kernel only once, so later calls return the stored one.
  if (exit_status_ || pid_ <= 0) return exit_status_;
  auto deadline = steady::now() + timeout;
  while (true) {
    // Reading goes on during the wait, or a child with much to write would block on a full
    // terminal and never exit.
    read_available();
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exit_status_ = decode_status(status);
      read_available();
      return exit_status_;
    }
    if (r < 0 && errno != EINTR) fail("waitpid");
    if (steady::now() >= deadline) return std::nullopt;
    wait_for_event(deadline);
  }
}

Cell PtyTerminal::cell(int row, int column) const {
  if (row < 1 || row > rows_ || column < 1 || column > cols_) {
    throw std::out_of_range("cell " + std::to_string(row) + "," + std::to_string(column));
  }
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
  VTermState* state = vterm_obtain_state(vt_);
  Cell result;
  result.text = cell_text(c);
  result.fg = palette_index(state, c.fg, VTERM_COLOR_IS_DEFAULT_FG(&c.fg));
  result.bg = palette_index(state, c.bg, VTERM_COLOR_IS_DEFAULT_BG(&c.bg));
  result.reverse = c.attrs.reverse != 0;
  result.bold = c.attrs.bold != 0;
  result.underline = c.attrs.underline != 0;
  return result;
}

std::string PtyTerminal::text(int row, int column, int length) const {
  std::string result;
  // Cut off at the screen's edges: with 80 columns, column 75 and length 10 give the six cells 75
  // to 80.
  int last = std::min(cols_, column + length - 1);
  for (int c = std::max(1, column); c <= last; ++c) result += cell(row, c).text;
  return result;
}

std::string PtyTerminal::row_text(int row) const { return text(row, 1, cols_); }

std::string PtyTerminal::screen_text() const {
  std::string result;
  for (int r = 1; r <= rows_; ++r) result += row_text(r) + (r < rows_ ? "\n" : "");
  return result;
}

// The position comes from libvterm at the time of the call; visibility, shape and blinking are the
// last values on_termprop() received.
Cursor PtyTerminal::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return Cursor{pos.row + 1, pos.col + 1, cursor_visible_, cursor_shape_, cursor_blink_};
}

// User and system time of the child's own process, in clock ticks, without children that are still
// running. Returns -1 when there is no process to ask.
long PtyTerminal::cpu_ticks() const {
  if (pid_ <= 0 || exit_status_) return -1;
  auto fields = stat_fields("/proc/" + std::to_string(pid_) + "/stat");
  if (fields.size() < 13) return -1;
  // stat_fields() starts at the state, the third field of the line, so [11] and [12] are fields 14
  // and 15.
  return std::stol(fields[11]) + std::stol(fields[12]);  // utime, stime
}

termios PtyTerminal::modes_now() const {
  termios t{};
  if (tcgetattr(slave_fd_, &t) != 0) fail("tcgetattr");
  return t;
}

// What the child has written so far is read first, as it would be lost with the master. Closing
// that side hangs up the child's terminal. poll ignores a descriptor of -1, so the waits still
// work afterwards.
void PtyTerminal::hang_up() {
  read_available();
  close(master_fd_);
  master_fd_ = -1;
}

// Goes to the emulated screen alone: the child does not see these bytes and they are not added to
// output_.
void PtyTerminal::show_on_screen(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void PtyTerminal::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // The kernel answers a changed size with SIGWINCH to the terminal's foreground process group,
  // which is how the program learns of it.
  if (ioctl(master_fd_, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
}

// Like the look wait_idle() takes, but at one process without its descendants, and a zombie main
// task is quiet as well. Without the switch counts, a process that wakes and sleeps again between
// looks still gives the same snapshot.
bool snapshot_tasks(pid_t pid, bool with_switches, std::string& snapshot) {
  const std::string base = "/proc/" + std::to_string(pid) + "/task/";
  const std::vector<std::string> tasks = directory_entries(base);
  if (tasks.empty()) return false;
  for (const auto& tid : tasks) {
    auto fields = stat_fields(base + tid + "/stat");
    if (fields.empty() || !quiet_state(fields[0], false)) return false;
    snapshot += tid + " " + fields[0];
    if (with_switches) snapshot += " " + context_switches(base + tid + "/status");
    snapshot += "\n";
  }
  return true;
}

bool same_modes(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
      a.c_lflag != b.c_lflag) {
    return false;
  }
  // Of the control characters only these five are compared; the others and the line speed may
  // differ.
  for (int i : {VMIN, VTIME, VINTR, VERASE, VEOF}) {
    if (a.c_cc[i] != b.c_cc[i]) return false;
  }
  return true;
}

namespace xterm {
namespace {
// In application cursor mode the keys begin with ESC O, otherwise with ESC [, so up(true) is ESC O
// A and up(false) is ESC [ A.
std::string cursor_key(bool app, char final) {
  return std::string(app ? "\x1bO" : "\x1b[") + final;
}
}  // namespace

std::string up(bool app) { return cursor_key(app, 'A'); }
std::string down(bool app) { return cursor_key(app, 'B'); }
std::string right(bool app) { return cursor_key(app, 'C'); }
std::string left(bool app) { return cursor_key(app, 'D'); }
std::string home(bool app) { return cursor_key(app, 'H'); }
std::string end(bool app) { return cursor_key(app, 'F'); }

std::string f(int n) {
  // The numbers skip 16 and 22, hence a table and not a sum: f(5) sends 15, f(6) sends 17 and
  // f(12) sends 24.
  static constexpr int codes[] = {15, 17, 18, 19, 20, 21, 23, 24};
  // The first four keys have a form of their own, from ESC O P for f(1) to ESC O S for f(4).
  if (n >= 1 && n <= 4) return std::string("\x1bO") + static_cast<char>('P' + n - 1);
  if (n >= 5 && n <= 12) return "\x1b[" + std::to_string(codes[n - 5]) + "~";
  throw std::out_of_range("xterm::f(" + std::to_string(n) + ")");
}
}  // namespace xterm

}  // namespace e2e
