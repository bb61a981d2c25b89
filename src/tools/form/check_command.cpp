#include "tools/form/check_command.h"

#include <fieldentry/text.h>

#include "tools/form/form_output.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;
#endif

namespace fieldentry::form_tool {

#ifdef _WIN32

std::optional<std::string> run_check_command(const std::string&, const std::vector<std::string>&,
                                             const std::string&, int) {
  return "--check-command is not supported on Windows";
}

#else

namespace {

using Clock = std::chrono::steady_clock;

// Enough of the command's standard error for its first line; the rest is
// read and dropped, so that the command never waits on a full pipe.
constexpr std::size_t kept_errors = 4096;
// How often the loop looks whether the shell has ended while its pipes are
// still open (a background process of its own may hold them).
constexpr int exit_poll_ms = 20;

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The child's side: `fd` as `target`, open across execve.
void place(int fd, int target) {
  if (fd == target) {
    ::fcntl(fd, F_SETFD, 0);
  } else {
    ::dup2(fd, target);
  }
}

std::string first_line(const std::string& errors) {
  std::string line = errors.substr(0, errors.find('\n'));
  if (line.ends_with('\r')) line.pop_back();
  return shown_on_one_line(line);
}

std::optional<std::string> verdict(int status, const std::string& errors) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  if (std::string line = first_line(errors); !line.empty()) return line;
  if (WIFSIGNALED(status)) {
    return "the check was ended by signal " + std::to_string(WTERMSIG(status));
  }
  return "the check refused the values (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

// The running command: its input still to write, its errors read so far.
class Child {
 public:
  Child(pid_t pid, int input, int errors, const std::string& text)
      : pid_(pid), input_(input), errors_(errors), text_(text) {
    ::fcntl(input_, F_SETFL, O_NONBLOCK);
    ::fcntl(errors_, F_SETFL, O_NONBLOCK);
    if (text_.empty()) close_fd(input_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    close_fd(input_);
    close_fd(errors_);
  }

  // Waits until the shell ends or the deadline passes; true when it ended.
  bool wait_until(Clock::time_point deadline) {
    while (!ended()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd fds[2];
      nfds_t count = 0;
      if (errors_ >= 0) fds[count++] = {errors_, POLLIN, 0};
      if (input_ >= 0) fds[count++] = {input_, POLLOUT, 0};
      const int timeout = static_cast<int>(std::min<long long>(left.count(), exit_poll_ms));
      if (::poll(fds, count, timeout) < 0 && errno != EINTR) return false;
      read_errors();
      write_input();
    }
    read_errors();
    return true;
  }

  void kill_group() {
    ::kill(-pid_, SIGKILL);
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
  }

  int status() const { return status_; }
  const std::string& errors() const { return errors_text_; }
  bool broken_pipe() const { return broken_pipe_; }

 private:
  bool ended() {
    const pid_t done = ::waitpid(pid_, &status_, WNOHANG);
    return done == pid_;
  }

  void read_errors() {
    char buffer[1024];
    while (errors_ >= 0) {
      const ssize_t got = ::read(errors_, buffer, sizeof buffer);
      if (got > 0) {
        const std::size_t room = kept_errors - std::min(kept_errors, errors_text_.size());
        errors_text_.append(buffer, std::min(room, static_cast<std::size_t>(got)));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        close_fd(errors_);
      } else if (errno == EAGAIN) {
        return;
      }
    }
  }

  // A command that does not read its input is let be: EPIPE (SIGPIPE is
  // blocked while it runs) closes our end.
  void write_input() {
    while (input_ >= 0 && written_ < text_.size()) {
      const ssize_t put = ::write(input_, text_.data() + written_, text_.size() - written_);
      if (put > 0) {
        written_ += static_cast<std::size_t>(put);
      } else if (errno == EAGAIN) {
        return;
      } else if (errno != EINTR) {
        broken_pipe_ = errno == EPIPE;
        close_fd(input_);
      }
    }
    close_fd(input_);
  }

  pid_t pid_;
  int input_;
  int errors_;
  const std::string& text_;
  std::size_t written_ = 0;
  std::string errors_text_;
  int status_ = 0;
  bool broken_pipe_ = false;
};

// SIGPIPE held back for this thread while the command's input is written,
// and one it raised taken away afterwards.
class PipeSignalBlocked {
 public:
  PipeSignalBlocked() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  PipeSignalBlocked(const PipeSignalBlocked&) = delete;
  PipeSignalBlocked& operator=(const PipeSignalBlocked&) = delete;
  ~PipeSignalBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  void take_pending() {
    const timespec now{};
    while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
    }
  }

 private:
  sigset_t pipe_;
  sigset_t previous_;
};

std::optional<std::string> could_not_run() {
  return "the check could not be run: " + std::string(std::strerror(errno));
}

}  // namespace

std::optional<std::string> run_check_command(const std::string& command,
                                             const std::vector<std::string>& values,
                                             const std::string& input, int timeout_seconds) {
  std::vector<std::string> words = {"sh", "-c", command, "sh"};
  words.insert(words.end(), values.begin(), values.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int in[2];
  int err[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return could_not_run();
  if (::pipe2(err, O_CLOEXEC) != 0) {
    auto failure = could_not_run();
    ::close(in[0]);
    ::close(in[1]);
    return failure;
  }
  // The command's output must never reach the tool's own.
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) {
    auto failure = could_not_run();
    for (const int fd : {in[0], in[1], err[0], err[1]}) ::close(fd);
    return failure;
  }
  PipeSignalBlocked blocked;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only what is safe between fork and execve.
    ::setpgid(0, 0);
    place(in[0], STDIN_FILENO);
    place(null, STDOUT_FILENO);
    place(err[1], STDERR_FILENO);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve("/bin/sh", argv.data(), environ);
    ::_exit(127);
  }
  std::optional<std::string> failure = pid < 0 ? could_not_run() : std::nullopt;
  ::close(in[0]);
  ::close(err[1]);
  close_fd(null);
  if (pid < 0) {
    ::close(in[1]);
    ::close(err[0]);
    return failure;
  }
  ::setpgid(pid, pid);  // as the child does, whichever runs first

  Child child(pid, in[1], err[0], input);
  const bool ended = child.wait_until(Clock::now() + std::chrono::seconds(timeout_seconds));
  if (child.broken_pipe()) blocked.take_pending();
  if (!ended) {
    child.kill_group();
    return "the check took longer than " + std::to_string(timeout_seconds) + " s";
  }
  return verdict(child.status(), child.errors());
}

#endif

FormCheck command_check(const ToolOptions& options) {
  if (!options.check_command) return {};
  std::vector<std::string> labels;
  for (const ToolField& field : options.fields) labels.push_back(field.label);
  const std::string target =
      options.check_field.empty() ? options.fields.front().label : options.check_field;
  return [command = *options.check_command, labels, target,
          timeout = options.check_timeout](const Form& form) -> std::optional<FormRefusal> {
    const std::vector<std::string> values = form.values();
    const std::optional<std::string> refusal =
        run_check_command(command, values, json_object(labels, values), timeout);
    if (!refusal) return std::nullopt;
    return FormRefusal{target, *refusal};
  };
}

}  // namespace fieldentry::form_tool
