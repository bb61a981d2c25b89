#include "e2e/wine_session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

// Marks a warmed template; holds the Wine version it was made with.
constexpr const char* ready_marker = ".fieldentry-ready";
constexpr auto end_all_deadline = std::chrono::seconds(30);

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::vector<std::string> wine_environment(const std::string& prefix) {
  return {"WINEPREFIX=" + prefix, "WINEDEBUG=-all", "WINEDLLOVERRIDES=winebus.sys=d"};
}

// The current environment with `extra` added, replacing variables of the same name.
std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || x.compare(0, name.size(), name) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Runs a command to its end with no terminal: input from /dev/null, output
// to /dev/null. Returns its exit status, or -1 when it could not run.
int run_quietly(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
  std::vector<std::string> env = merged_environment(extra_env);
  std::vector<std::string> args = argv;
  std::vector<char*> c_args, c_env;
  for (auto& a : args) c_args.push_back(a.data());
  c_args.push_back(nullptr);
  for (auto& e : env) c_env.push_back(e.data());
  c_env.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    setsid();  // away from the test's terminal, if it has one
    execvpe(c_args[0], c_args.data(), c_env.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) fail("waitpid");
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string wine_version() {
  std::string version;
  if (FILE* out = popen("wine --version 2>/dev/null", "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) version += buffer;
    pclose(out);
  }
  if (version.empty()) throw std::runtime_error("wine is not installed (wine --version failed)");
  return version;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Held for the life of the object: one process at a time makes the template.
class FileLock {
 public:
  explicit FileLock(const std::string& path) : fd_(open(path.c_str(), O_CREAT | O_RDWR, 0644)) {
    if (fd_ < 0) fail("open " + path);
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) fail("flock " + path);
    }
  }
  ~FileLock() { close(fd_); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

// The first start in a new prefix sets it up (seconds); later starts in it
// or in a copy of it do not.
void warm_template(const fs::path& dir) {
  const std::string version = wine_version();
  if (file_text(dir / ready_marker) == version) return;
  fs::remove_all(dir);
  fs::create_directories(dir.parent_path());
  const std::vector<std::string> env = wine_environment(dir.string());
  if (run_quietly({"wine", "cmd", "/c", "exit"}, env) != 0) {
    throw std::runtime_error("wine cmd /c exit failed in " + dir.string());
  }
  run_quietly({"wineserver", "-w"}, env);  // the registry is on disk once it is gone
  std::ofstream(dir / ready_marker) << version;
}

// drive_c's files are the same for every copy; the registry is changed by
// the programs run in it, and is copied.
void copy_prefix(const fs::path& from, const fs::path& to) {
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    const fs::path target = to / entry.path().filename();
    if (entry.path().filename() == "drive_c") {
      try {
        fs::copy(entry.path(), target,
                 fs::copy_options::recursive | fs::copy_options::create_hard_links |
                     fs::copy_options::copy_symlinks);
      } catch (const fs::filesystem_error&) {  // another file system: copy, slowly
        fs::remove_all(target);
        fs::copy(entry.path(), target,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
      }
    } else {
      fs::copy(entry.path(), target, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
  }
}

std::string make_copy(const std::string& template_dir) {
  const fs::path dir = fs::absolute(template_dir);
  {
    FileLock lock(dir.string() + ".lock");
    warm_template(dir);
  }
  // Beside the template, so that hard links can reach it.
  const fs::path copies = dir.string() + ".copies";
  fs::create_directories(copies);
  std::string path = (copies / "prefix-XXXXXX").string();
  if (mkdtemp(path.data()) == nullptr) fail("mkdtemp " + path);
  copy_prefix(dir, path);
  return path;
}

bool has_entry(const std::string& environment_block, const std::string& entry) {
  std::size_t start = 0;
  while (start < environment_block.size()) {
    const std::size_t end = environment_block.find('\0', start);
    const std::size_t length = (end == std::string::npos ? environment_block.size() : end) - start;
    if (environment_block.compare(start, length, entry) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

std::string process_name(pid_t pid) {
  std::string name = file_text("/proc/" + std::to_string(pid) + "/comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

long long process_cpu_ns(pid_t pid) {
  long long total = 0;
  std::error_code error;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "schedstat");
    long long ns = 0;
    if (in >> ns) total += ns;  // ns precision, where /proc/<pid>/stat has clock ticks
  }
  return total;
}

}  // namespace

WinePrefix::WinePrefix(const std::string& template_dir) : path_(make_copy(template_dir)) {}

WinePrefix::~WinePrefix() {
  try {
    end_all();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wine prefix %s: %s\n", path_.c_str(), e.what());
  }
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::vector<std::string> WinePrefix::environment() const { return wine_environment(path_); }

std::vector<pid_t> WinePrefix::processes() const {
  const std::string entry = "WINEPREFIX=" + path_;
  std::vector<pid_t> pids;
  std::error_code error;
  for (const auto& process : fs::directory_iterator("/proc", error)) {
    const std::string name = process.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // Unreadable (another user's) or gone: not ours.
    if (has_entry(file_text(process.path() / "environ"), entry)) pids.push_back(std::stoi(name));
  }
  return pids;
}

pid_t WinePrefix::server() const {
  for (pid_t pid : processes()) {
    if (process_name(pid).starts_with("wineserver")) return pid;
  }
  return -1;
}

void WinePrefix::end_all() const {
  if (processes().empty()) return;
  run_quietly({"wineserver", "-k"}, environment());
  const auto deadline = steady::now() + end_all_deadline;
  while (!processes().empty()) {
    if (steady::now() >= deadline) throw std::runtime_error("wineserver -k left processes behind");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

WinePrefix& process_prefix(const std::string& template_dir) {
  static const std::unique_ptr<WinePrefix> prefix = std::make_unique<WinePrefix>(template_dir);
  return *prefix;
}

std::string windows_path(const std::string& unix_path) {
  std::string path = "Z:" + fs::absolute(unix_path).string();
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

WineSession::WineSession(WinePrefix& prefix, const std::vector<std::string>& argv, int rows,
                         int cols, const std::vector<std::string>& extra_env)
    : terminal(rows, cols), prefix_(prefix) {
  terminal.set_raw_modes();
  terminal.watch_also([this](std::string& snapshot) { return wine_quiet(snapshot); });
  std::vector<std::string> wine_argv = {"wine"};
  wine_argv.insert(wine_argv.end(), argv.begin(), argv.end());
  std::vector<std::string> env = prefix.environment();
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  terminal.start(wine_argv, "xterm", env);
}

WineSession::~WineSession() {
  try {
    if (!terminal.wait_exit(std::chrono::milliseconds(0))) prefix_.end_all();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wine session: %s\n", e.what());
  }
}

void WineSession::send(std::string_view bytes) {
  const auto gap_ends = esc_sent_ + lone_esc_gap;
  if (steady::now() < gap_ends) {
    // Reading meanwhile, so that the program never waits on a full terminal.
    terminal.wait_until([] { return false; },
                        std::chrono::duration_cast<std::chrono::milliseconds>(
                            gap_ends - steady::now() + std::chrono::milliseconds(1)));
  }
  terminal.send(bytes);
  if (bytes.ends_with('\x1b')) esc_sent_ = steady::now();
}

bool WineSession::wait_idle(std::chrono::milliseconds timeout) {
  return terminal.wait_idle(timeout);
}

std::optional<int> WineSession::wait_exit(std::chrono::milliseconds timeout) {
  return terminal.wait_exit(timeout);
}

// Every process of the prefix asleep, and, wineserver aside, not woken since
// the last look. wineserver wakes every 16 ms to update the time it shares
// with its clients, whether or not anything happens.
bool WineSession::wine_quiet(std::string& snapshot) const {
  for (pid_t pid : prefix_.processes()) {
    if (pid == terminal.pid()) continue;  // the terminal looks at the program itself
    const bool counts = !process_name(pid).starts_with("wineserver");
    if (!snapshot_tasks(pid, counts, snapshot)) return false;
  }
  return true;
}

long long WineSession::program_cpu_ns() const { return process_cpu_ns(terminal.pid()); }

long long WineSession::prefix_cpu_ns() const {
  long long total = 0;
  for (pid_t pid : prefix_.processes()) total += process_cpu_ns(pid);
  return total;
}

}  // namespace e2e
