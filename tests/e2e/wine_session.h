// Windows programs under Wine on a pseudo-terminal read through libvterm,
// for the end-to-end tests and the Wine benchmark.
//
// Wine draws a console program on the terminal it is started in: it takes
// the terminal as it finds it (so the pty is put in raw mode first), draws
// relative to where it believes the cursor is (so the emulator starts
// clear, cursor home), and reads keys as xterm sends them. Known from
// Wine 8: a lone Esc needs about 0.4 s before the next byte to stay a key
// of its own; Home and End must come as ESC [ H and ESC [ F (or ESC O H and
// ESC O F): ESC [ 1 ~ and ESC [ 4 ~ reach the program as virtual-key 0.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/pty_terminal.h"

namespace e2e {

// Generous: Wine's first start in a prefix, and CI machines, are slow.
inline constexpr std::chrono::milliseconds wine_timeout = std::chrono::seconds(60);
// The pause after a lone Esc before the next byte.
inline constexpr std::chrono::milliseconds lone_esc_gap = std::chrono::milliseconds(400);

// A Wine prefix of its own: a copy of a prefix warmed once per build tree
// (`wine cmd /c exit`, made on first use under a lock, so parallel tests
// make it once), with the files of drive_c hard-linked, the registry copied.
// A copy costs some milliseconds, where a new prefix costs seconds and
// 700 MB. Every process in it, wineserver included, is ended and the copy
// removed when the object goes.
class WinePrefix {
 public:
  explicit WinePrefix(const std::string& template_dir);
  ~WinePrefix();
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  const std::string& path() const { return path_; }
  // WINEPREFIX, WINEDEBUG=-all and WINEDLLOVERRIDES: what every Wine process
  // of this prefix is started with. The HID bus driver is left out: it
  // polls a thousand times a second and has nothing to do with a console.
  std::vector<std::string> environment() const;
  // Every process running in the prefix: those started with its WINEPREFIX
  // (the programs, conhost, the services, wineserver).
  std::vector<pid_t> processes() const;
  // The prefix's wineserver, or -1 when none runs.
  pid_t server() const;
  // wineserver -k: ends every process in the prefix, and waits for it.
  void end_all() const;

 private:
  std::string path_;
};

// The prefix of this test process, made on first use and removed when the
// process exits.
WinePrefix& process_prefix(const std::string& template_dir);

// A Unix path as a Windows program under Wine names it (drive Z: is /).
std::string windows_path(const std::string& unix_path);

// A Windows program (argv[0] a .exe file) under Wine on a raw pseudo-terminal.
class WineSession {
 public:
  WineSession(WinePrefix& prefix, const std::vector<std::string>& argv, int rows = 25,
              int cols = 80, const std::vector<std::string>& extra_env = {});
  // A program still running is ended with everything in its prefix.
  ~WineSession();
  WineSession(const WineSession&) = delete;
  WineSession& operator=(const WineSession&) = delete;

  // Bytes as the terminal sends them. After bytes ending in Esc, the next
  // send waits until lone_esc_gap has passed, so that the Esc stays alone.
  void send(std::string_view bytes);
  // Waits until the program, its console and every other process of the
  // prefix (wineserver's own clock tick aside) have nothing left to do, and
  // every byte sent is read.
  bool wait_idle(std::chrono::milliseconds timeout = wine_timeout);
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = wine_timeout);

  // The processes' time on the CPU, all their threads, in nanoseconds: the
  // program alone, or every process of the prefix (wineserver and conhost
  // included).
  long long program_cpu_ns() const;
  long long prefix_cpu_ns() const;

  WinePrefix& prefix() { return prefix_; }
  PtyTerminal terminal;

 private:
  bool wine_quiet(std::string& snapshot) const;

  WinePrefix& prefix_;
  std::chrono::steady_clock::time_point esc_sent_{};
};

}  // namespace e2e
