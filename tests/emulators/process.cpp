/*
 * Starts child programs, collects their output and exit status, and finds or kills whatever
 * processes descend from this one. Process and run both go through spawn, and both turn wait
 * statuses into plain numbers with decoded. Process keeps a child in the background and caches its
 * status once reaped, while run blocks and captures output through a pipe. The descendant
 * functions work from a snapshot of /proc, and end_all_descendants also reaps children that a
 * Process may still be tracking.
 */
#include "emulators/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace emulators {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers borrow from strings, which must outlive the result and stay unmodified. The closing
// null marks the end of the array for execve.
std::vector<char*> c_strings(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// An exit code of 3 stays 3, and death by SIGKILL (9) becomes 137, as shells report it.
int decoded(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Forks and execs argv with its descriptors 0, 1, 2 (and 3) set up. The
// child dies with this process (PR_SET_PDEATHSIG), so even a test that
// crashes leaves no X server or terminal behind.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int in_fd,
            int out_fd, int err_fd, int fd3) {
  if (argv.empty()) throw std::runtime_error("no program to run");
  // Both arrays are built before the fork because allocating memory in the child is not
  // async-signal-safe.
  std::vector<char*> c_argv = c_strings(argv);
  std::vector<char*> c_env = c_strings(env);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would ever arrive; a changed
    // parent pid reveals that case.
    if (getppid() != parent) _exit(127);
    if (dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(127);
    if (fd3 >= 0 && dup2(fd3, 3) < 0) _exit(127);
    // A blocked signal mask survives execve, so the child would otherwise inherit whatever this
    // thread had blocked.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // There is no PATH search here: argv[0] must already be a path, such as one from find_on_path.
    // execve returns only on failure, which the caller sees as exit status 127.
    execve(c_argv[0], c_argv.data(), c_env.data());
    _exit(127);
  }
  return pid;
}

int open_or_throw(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  return fd;
}

struct ProcEntry {
  pid_t ppid = 0;
  char state = 0;
  std::string comm;
};

std::optional<ProcEntry> read_stat(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // "pid (comm) state ppid …"; comm may hold spaces and parentheses.
  const std::size_t open_paren = line.find('(');
  // Searching from the end keeps a ')' inside the name: "42 (a) b) S 7" yields comm "a) b", state
  // S and parent 7.
  const std::size_t close_paren = line.rfind(')');
  if (open_paren == std::string::npos || close_paren == std::string::npos) return std::nullopt;
  ProcEntry entry;
  entry.comm = line.substr(open_paren + 1, close_paren - open_paren - 1);
  std::istringstream rest(line.substr(close_paren + 1));
  rest >> entry.state >> entry.ppid;
  return entry;
}

std::map<pid_t, ProcEntry> all_processes() {
  std::map<pid_t, ProcEntry> processes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::atoi(name.c_str());
    // A process can vanish between the directory listing and this read; it is then simply left
    // out.
    if (auto stat = read_stat(pid)) processes[pid] = *stat;
  }
  return processes;
}

// Repeats passes until one adds nothing, because a child may have a lower pid than its parent.
// With root 10, 20 under 10 and 12 under 20, the first pass adds 20, the second 12, and the third
// ends the loop.
std::set<pid_t> descendants_of(pid_t root, const std::map<pid_t, ProcEntry>& processes) {
  std::set<pid_t> found{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, entry] : processes) {
      if (!found.count(pid) && found.count(entry.ppid)) grew = found.insert(pid).second;
    }
  }
  found.erase(root);
  return found;
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const SpawnOptions& options) {
  const int in_fd = open_or_throw(options.stdin_path, O_RDONLY);
  int out_fd = -1;
  try {
    // Standard output and standard error share this one descriptor, and O_APPEND keeps what the
    // file already held.
    out_fd = open_or_throw(options.output_path, O_WRONLY | O_CREAT | O_APPEND);
    pid_ = spawn(argv, options.env, in_fd, out_fd, out_fd, options.fd3);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the descriptors are closed here.
    close(in_fd);
    if (out_fd >= 0) close(out_fd);
    throw;
  }
  close(in_fd);
  close(out_fd);
}

Process::~Process() {
  // Once status_ is set the child has been reaped and the kernel may reuse its pid, so a kill
  // could hit a stranger.
  if (status_ || pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

bool Process::running() {
  if (status_) return false;
  int status = 0;
  const pid_t reaped = waitpid(pid_, &status, WNOHANG);
  if (reaped == pid_) status_ = decoded(status);
  // ECHILD means the child was reaped elsewhere, for instance by end_all_descendants; its real
  // status is lost and -1 stands in.
  if (reaped < 0 && errno == ECHILD) status_ = -1;
  return !status_;
}

// Looks at the child before the clock, so a zero timeout still returns the status of one that has
// ended. Running out of time leaves the child running.
std::optional<int> Process::wait(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (running()) {
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return status_;
}

Output run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
           milliseconds timeout, bool merge_errors) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  const int in_fd = open_or_throw("/dev/null", O_RDONLY);
  const int null_fd = open_or_throw("/dev/null", O_WRONLY);
  pid_t pid = -1;
  try {
    pid = spawn(argv, env, in_fd, pipe_fds[1], merge_errors ? pipe_fds[1] : null_fd, -1);
  } catch (...) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    close(in_fd);
    close(null_fd);
    throw;
  }
  // While this process held a write end, read would never report end of file.
  close(pipe_fds[1]);
  close(in_fd);
  close(null_fd);

  Output output;
  const auto deadline = Clock::now() + timeout;
  bool timed_out = false;
  char buffer[65536];
  for (;;) {
    // Recomputed each round, so a child that keeps printing cannot stretch the timeout.
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd fd{pipe_fds[0], POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.text.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  if (timed_out) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // On a timeout the text read so far is still returned, with -1 as its status.
  output.status = timed_out ? -1 : decoded(status);
  return output;
}

std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH element means the current directory: ":/bin" tries "./name" first.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Orphaned descendants are then re-parented to this process instead of init, which keeps them
// visible to descendants_of and lets end_all_descendants reap them.
void become_subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

// Killing repeats because a process may fork after the snapshot was taken. Zombies stay listed in
// /proc until reaped, so the loop ends only on an empty snapshot or after five seconds, without
// reporting which.
void end_all_descendants() {
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    const std::set<pid_t> below = descendants_of(getpid(), all_processes());
    for (pid_t pid : below) kill(pid, SIGKILL);
    // Reap whatever has ended: our children, and the orphans given to us.
    int status = 0;
    while (waitpid(-1, &status, WNOHANG) > 0) {
    }
    if (below.empty() || Clock::now() >= deadline) return;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

std::vector<pid_t> descendants_named(const std::string& name) {
  const auto processes = all_processes();
  std::vector<pid_t> named;
  for (pid_t pid : descendants_of(getpid(), processes)) {
    const ProcEntry& entry = processes.at(pid);
    // Zombies have ended and merely await reaping, so they do not count. The kernel cuts comm to
    // 15 characters, so a longer name matches nothing.
    if (entry.comm == name && entry.state != 'Z') named.push_back(pid);
  }
  return named;
}

// Returns 0 when the process no longer exists, while a zombie still reports 'Z'.
char process_state(pid_t pid) {
  const auto stat = read_stat(pid);
  return stat ? stat->state : 0;
}

}  // namespace emulators
