// Programs the emulator tests start: the X server, the terminal, the X
// helpers (xdotool, xwd, xsel). Started with fork and exec, never through a
// shell, and all of them ended when a test ends, whatever way it ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace emulators {

using std::chrono::milliseconds;

struct SpawnOptions {
  std::vector<std::string> env;  // the whole environment, "NAME=value"
  std::string stdin_path = "/dev/null";
  std::string output_path = "/dev/null";  // standard output and error
  int fd3 = -1;                           // passed on as descriptor 3
};

// A started program. The destructor kills it (SIGKILL) and reaps it.
class Process {
 public:
  // Throws std::runtime_error when the program cannot be run.
  Process(const std::vector<std::string>& argv, const SpawnOptions& options);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The exit status (128 + signal when killed); nullopt on time-out.
  std::optional<int> wait(milliseconds timeout);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct Output {
  int status = -1;  // -1: timed out and killed
  std::string text;
};
// Runs a helper to its end with its standard output captured (its standard
// error goes to /dev/null, or to standard output with merge_errors).
Output run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
           milliseconds timeout = std::chrono::seconds(10), bool merge_errors = false);

// The first executable `name` on PATH, or "" when there is none.
std::string find_on_path(const std::string& name);

// Makes this process the parent of every orphan below it: what a
// terminal's shell leaves behind (a stopped job, a daemon) stays ours.
void become_subreaper();
// Kills every process below this one and reaps them; bounded.
void end_all_descendants();

// The processes below this one whose command name (comm) is `name`.
std::vector<pid_t> descendants_named(const std::string& name);
// The state letter of /proc/PID/stat ('S', 'R', 'T' stopped …), 0 when gone.
char process_state(pid_t pid);

}  // namespace emulators
