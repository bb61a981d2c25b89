// A pseudo-terminal inside the test process: the slave for a console to
// open by its descriptor, the master read by a thread of its own so that the
// console never blocks writing, and typed into by the test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace test_support {

class PtyPair {
 public:
  PtyPair(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      throw std::runtime_error("openpty failed");
    }
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    reader_ = std::thread([this] { read_master(); });
  }
  ~PtyPair() {
    stop_reader();
    ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int slave() const { return slave_; }
  termios modes() const {
    termios modes{};
    ::tcgetattr(slave_, &modes);
    return modes;
  }
  // Everything the console has written so far.
  std::string output() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  // Waits, ten seconds at most, until the output holds `text`.
  bool wait_for_output(std::string_view text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void type(std::string_view bytes) const {
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("typing into the pty failed");
    }
  }
  // The terminal's window closed: the master end goes, and the slave is
  // hung up. Nothing can be typed or read afterwards.
  void hang_up() {
    stop_reader();
    ::close(master_);
    master_ = -1;
  }
  // The terminal's new size, as a window manager sets it.
  void resize(int rows, int columns) const {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }

 private:
  void stop_reader() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }
  void read_master() {
    // Signals are for the thread under test.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    char buffer[4096];
    while (!stop_) {
      pollfd input{master_, POLLIN, 0};
      if (::poll(&input, 1, 5) <= 0) continue;
      const ssize_t count = ::read(master_, buffer, sizeof buffer);
      if (count <= 0) continue;
      const std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buffer, static_cast<std::size_t>(count));
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::string output_;
  std::thread reader_;
};

}  // namespace test_support
