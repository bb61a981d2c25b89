/*
 * Runs a terminal emulator with an interactive bash on a private X server and drives it from
 * outside, as a user would. A session goes through fixed stages: a temporary directory, Xvfb and
 * its display number, the terminal process, its window, then a shell command that proves keys
 * arrive. After that, input goes out through short-lived xdotool calls, and results come back as
 * window screenshots or as files the shell wrote in the session's directory. Since input calls
 * return after a short pause, callers follow them with one of the polling waits. The display
 * number and window id found at the start are what later helper calls depend on.
 */
#include "emulators/emulator_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace emulators {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto window_timeout = 20s;  // kitty and alacritty draw with Mesa's software GL
// Also the distance between the two screenshots settle compares, so a screen counts as still when
// it looks the same about 80 ms apart.
constexpr auto poll_interval = 80ms;
// X events reach the terminal, and its program answers, in about this time.
constexpr auto input_pause = 100ms;

// Environment entries joined from literals at compile time; start adds them to the terminal's
// environment, so a test can type $EXAMP instead of a path.
const char* const programs[] = {"EXAMP=" EXAMP_PATH, "ASK=" ASK_PATH, "FORM=" FORM_PATH,
                                "PROBE=" PROBE_PATH};

// A file that cannot be opened reads as an empty string, not as an error. wait_for_file relies on
// this to poll for a file the shell has not made yet.
std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string tail(const std::string& text, std::size_t bytes) {
  return text.size() <= bytes ? text : "…" + text.substr(text.size() - bytes);
}

// Reads the display number Xvfb writes to -displayfd once it listens.
std::string read_display(int fd, milliseconds timeout) {
  // Read byte by byte up to the line break, so a number that arrives in pieces is put together and
  // a half-read one is never returned. An empty result means the time ran out or the pipe ended
  // first.
  std::string number;
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // Waits 100 ms at most, so that the deadline is looked at again even when the server stays
    // silent.
    if (poll(&p, 1, 100) <= 0) continue;
    char c = 0;
    const ssize_t n = read(fd, &c, 1);
    if (n <= 0) break;
    if (c == '\n') return number;
    number += c;
  }
  return "";
}

// Something is drawn: not all of the window has one colour.
bool drawn(const Image& image) {
  // Compares with the top left pixel and stops at the first that differs. A window still filled
  // with its plain background gives false, so start keeps waiting for the prompt.
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (!(image.at(x, y) == image.at(0, 0))) return true;
    }
  }
  return false;
}

}  // namespace

// The terminals, each with its own way of saying the same: 80x24, a
// steady cursor, no scroll bar, nothing from the user's configuration.
const std::vector<TerminalKind>& terminal_kinds() {
  // Built on the first call and kept until the process exits, so references to the list and its
  // entries stay valid.
  static const std::vector<TerminalKind> kinds = {
      {"xterm",
       "xterm",
       {"-geometry", "80x24", "-fa", "DejaVu Sans Mono", "-fs", "10", "+sb", "-xrm",
        "XTerm*cursorBlink: false"}},
      // Its shell integration would change the cursor at the prompt, its
      // cursor blinks by default.
      {"kitty",
       "kitty",
       {"--config", "NONE", "-o", "cursor_blink_interval=0", "-o", "shell_integration=disabled",
        "-o", "remember_window_size=no", "-o", "initial_window_width=80c", "-o",
        "initial_window_height=24c", "-o", "confirm_os_window_close=0", "-o",
        "update_check_interval=0"},
       false},
      {"alacritty",
       "alacritty",
       {"-o", "window.dimensions.columns=80", "-o", "window.dimensions.lines=24"}},
      {"st", "st", {"-g", "80x24", "-f", "DejaVu Sans Mono:pixelsize=13"}},
      // Without its Perl extensions: confirm-paste would ask before a
      // paste with a line break.
      {"urxvt",
       "urxvt",
       {"-geometry", "80x24", "+sb", "-fn", "xft:DejaVu Sans Mono:pixelsize=13", "-xrm",
        "URxvt.perl-ext-common:", "-xrm", "URxvt.cursorBlink: false"}},
      // Debian's /etc/mlterm/main turns its scroll bar on.
      {"mlterm", "mlterm", {"--geometry", "80x24", "--sb=false"}},
  };
  return kinds;
}

// Only stores its arguments; start fills in the rest step by step. The destructor therefore has to
// cope with a session whose processes are still null.
EmulatorSession::EmulatorSession(const TerminalKind& kind, std::string dir)
    : kind_(kind), dir_(std::move(dir)) {}

std::unique_ptr<EmulatorSession> EmulatorSession::start(const TerminalKind& kind,
                                                        std::string& why_not) {
  const std::string binary = find_on_path(kind.binary);
  if (binary.empty()) {
    why_not = kind.binary + " is not installed (not on PATH)";
    return nullptr;
  }
  // Must come before the first process is started: orphaned grandchildren, such as a shell whose
  // terminal has gone, are then handed to this process, where the destructor can find and end
  // them.
  become_subreaper();
  std::string pattern = testing::TempDir() + "fieldentry-" + kind.name + "-XXXXXX";
  // mkdtemp replaces the X's in place, so from here on pattern holds the real directory name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  // From here the session owns the directory and what is started, so each later throw or null
  // return cleans up through the destructor.
  std::unique_ptr<EmulatorSession> s(new EmulatorSession(kind, pattern));
  for (const char* sub : {"/home", "/config", "/cache", "/runtime"}) {
    std::filesystem::create_directory(s->dir_ + sub);
  }
  // The XDG rules want the runtime directory open to its owner alone.
  chmod((s->dir_ + "/runtime").c_str(), 0700);

  // Xvfb picks a free display itself and names it on descriptor 3.
  int pipe_fds[2];
  // Close-on-exec keeps stray copies of the two ends out of the programs started; a leftover write
  // end would hide the end of the pipe from read_display.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  SpawnOptions x_options;
  x_options.env = {"PATH=/usr/bin:/bin"};
  x_options.output_path = s->dir_ + "/xvfb.log";
  x_options.fd3 = pipe_fds[1];
  try {
    s->x_server_ = std::make_unique<Process>(
        std::vector<std::string>{find_on_path("Xvfb"), "-displayfd", "3", "-screen", "0",
                                 "1280x1024x24", "-nolisten", "tcp", "-noreset"},
        x_options);
  } catch (...) {
    // The descriptors are plain integers that no destructor closes, so both are closed by hand
    // before the exception goes on.
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    throw;
  }
  // With this process's own write end closed, an Xvfb that dies early gives read_display an end of
  // file at once instead of a 15 s wait.
  close(pipe_fds[1]);
  const std::string number = read_display(pipe_fds[0], 15s);
  close(pipe_fds[0]);
  if (number.empty()) {
    throw std::runtime_error("Xvfb named no display: " + read_whole(s->dir_ + "/xvfb.log"));
  }
  s->display_ = ":" + number;

  const std::string& d = s->dir_;
  SpawnOptions t_options;
  t_options.env = {"DISPLAY=" + s->display_, "HOME=" + d + "/home", "PATH=/usr/bin:/bin",
                   "LANG=C.UTF-8", "PS1=$ ", "HISTFILE=/dev/null",
                   "XDG_CONFIG_HOME=" + d + "/config", "XDG_CACHE_HOME=" + d + "/cache",
                   "XDG_RUNTIME_DIR=" + d + "/runtime",
                   // kitty and alacritty need OpenGL: Mesa's software renderer.
                   "LIBGL_ALWAYS_SOFTWARE=1", "T=" + d};
  t_options.env.insert(t_options.env.end(), std::begin(programs), std::end(programs));
  t_options.output_path = d + "/terminal.log";
  std::vector<std::string> argv{binary};
  argv.insert(argv.end(), kind.options.begin(), kind.options.end());
  if (kind.command_after_e) argv.push_back("-e");
  argv.insert(argv.end(), {"/bin/bash", "--norc", "--noprofile", "-i"});
  s->terminal_ = std::make_unique<Process>(argv, t_options);

  if (!s->find_window(why_not)) return nullptr;
  // Nothing else started on this display hands out focus, and the xdotool key calls name no
  // window: their keys go to whichever has the focus.
  s->helper({"xdotool", "windowfocus", "--sync", s->window_});
  // Keys typed before the terminal has drawn its first prompt can be lost
  // (kitty under load): wait for it, then for a command that runs, typed
  // again after Ctrl-C when keys went missing all the same.
  s->wait_for("the shell's first prompt", drawn, window_timeout);
  // Up to three tries of 5 s each, with Ctrl-C after the first two to drop a half-typed line.
  // printf writes no line break, so the file must hold exactly "ok". The clear leaves tests an
  // empty screen with a prompt.
  for (int attempt = 1;; ++attempt) {
    s->command("printf ok >\"$T/ready\"; clear");
    if (s->wait_for_file("ready", "ok", 5s) == "ok") break;
    if (attempt == 3) {
      throw std::runtime_error(kind.name + "'s shell ran no command; the screen is in " +
                               s->save(s->screenshot(), "no-command"));
    }
    s->key({"ctrl+c"});
  }
  // Any still picture will do here: this only lets the effect of clear finish before the caller
  // takes its first screenshot.
  s->settle([](const Image&) { return true; });
  return s;
}

EmulatorSession::~EmulatorSession() {
  // Clients go before the X server they are connected to, and the directory goes last, when
  // nothing started here should still be writing to it.
  selections_.clear();
  terminal_.reset();
  x_server_.reset();
  // The shell and whatever it ran (stopped jobs too) are ours: see
  // become_subreaper.
  end_all_descendants();
  if (keep_files_) {
    std::cout << "[ emulator ] " << kind_.name << ": files kept in " << dir_ << std::endl;
  } else {
    // The error code overload is used because an exception must not leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

std::vector<std::string> EmulatorSession::helper_env() const {
  return {"DISPLAY=" + display_, "PATH=/usr/bin:/bin"};
}

// Runs a tool that is expected to succeed and returns its output. The full path is used for
// starting it, the short name in the error messages.
std::string EmulatorSession::helper(const std::vector<std::string>& argv) {
  std::vector<std::string> full = argv;
  full[0] = find_on_path(argv[0]);
  if (full[0].empty()) throw std::runtime_error(argv[0] + " is not installed");
  Output out = run(full, helper_env());
  if (out.status != 0) {
    std::string line;
    for (const std::string& a : argv) line += a + " ";
    throw std::runtime_error(line + "failed with status " + std::to_string(out.status));
  }
  return out.text;
}

// The terminal's top-level window: the only one on this display but the
// root, or the largest where a terminal maps helpers of its own.
bool EmulatorSession::find_window(std::string& why_not) {
  const std::string root_info = helper({"xwininfo", "-root", "-int"});
  const std::size_t id_at = root_info.find("Window id: ");
  // The 11 skips "Window id: ", and atol stops at the first character that is no digit: "Window
  // id: 1234 (the root window)" gives "1234". The -int option matters, as xdotool prints decimal
  // ids too. When nothing is found, root is empty and matches no id.
  const std::string root =
      id_at == std::string::npos ? "" : std::to_string(std::atol(root_info.c_str() + id_at + 11));
  const auto deadline = Clock::now() + window_timeout;
  while (Clock::now() < deadline) {
    if (!terminal_->running()) {
      why_not = kind_.name + " ended before it showed a window: " +
                tail(read_whole(dir_ + "/terminal.log"), 400);
      return false;
    }
    // Called through run and not helper, because xdotool search reports failure while no window
    // matches, which is normal until the terminal has mapped one.
    const Output found =
        run({find_on_path("xdotool"), "search", "--onlyvisible", "--maxdepth", "1", "--name", ""},
            helper_env());
    std::istringstream ids(found.text);
    std::string id;
    // Starting at 0 means a window without area is never chosen.
    long best_area = 0;
    while (ids >> id) {
      if (id == root) continue;
      const std::string geometry = helper({"xdotool", "getwindowgeometry", "--shell", id});
      const std::size_t w = geometry.find("WIDTH=");
      const std::size_t h = geometry.find("HEIGHT=");
      if (w == std::string::npos || h == std::string::npos) continue;
      // 6 and 7 are the lengths of "WIDTH=" and "HEIGHT=": 640 and 480 give an area of 307200.
      const long area = std::atol(geometry.c_str() + w + 6) * std::atol(geometry.c_str() + h + 7);
      if (area > best_area) {
        best_area = area;
        window_ = id;
      }
    }
    if (!window_.empty()) return true;
    std::this_thread::sleep_for(poll_interval);
  }
  // window_timeout is of type seconds, so count() gives 20; with another unit the text of the
  // message would have to change.
  why_not = kind_.name + " showed no window within " + std::to_string(window_timeout.count()) +
            " s: " + tail(read_whole(dir_ + "/terminal.log"), 400);
  return false;
}

std::string EmulatorSession::file_text(const std::string& name) const {
  return read_whole(dir_ + "/" + name);
}

void EmulatorSession::type(std::string_view text) {
  // xdotool would type a line break as Linefeed (Ctrl-J): Return and Tab go
  // as the keys.
  while (!text.empty()) {
    // "2.5\n" finds the break at 3, types "2.5", presses Return and removes 4 characters, which
    // ends the loop. In "\t7" the break is at 0, so only Tab is pressed first; then no break is
    // left, and "7" is typed as the whole rest.
    const std::size_t special = text.find_first_of("\n\t");
    if (special != 0) {
      helper({"xdotool", "type", "--delay", "15", "--", std::string(text.substr(0, special))});
    }
    if (special == std::string_view::npos) break;
    helper({"xdotool", "key", text[special] == '\n' ? "Return" : "Tab"});
    text.remove_prefix(special + 1);
  }
  std::this_thread::sleep_for(input_pause);
}

void EmulatorSession::key(const std::vector<std::string>& keysyms) {
  std::vector<std::string> argv{"xdotool", "key", "--delay", "40", "--"};
  argv.insert(argv.end(), keysyms.begin(), keysyms.end());
  helper(argv);
  std::this_thread::sleep_for(input_pause);
}

// Returns once the keys are sent, not when the command has run; use wait_for_program or
// wait_for_file for that.
void EmulatorSession::command(std::string_view line) {
  type(line);
  key({"Return"});
}

void EmulatorSession::click(int x, int y, int button) {
  // (No --sync: it waits for a motion, forever when the pointer is there.)
  helper({"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y),
          "click", std::to_string(button)});
  std::this_thread::sleep_for(input_pause);
}

void EmulatorSession::paste(const std::string& text, int x, int y) {
  // Numbered by the xsel processes started so far, so each paste has a file of its own:
  // selection0, selection1 and so on.
  const std::string path = dir_ + "/selection" + std::to_string(selections_.size());
  // The temporary stream is destroyed at the end of this statement, which writes the text out
  // before xsel opens the file.
  std::ofstream(path, std::ios::binary) << text;
  // xsel holds PRIMARY for as long as it runs; the terminal asks it for the
  // text on the middle click.
  SpawnOptions options;
  options.env = helper_env();
  options.stdin_path = path;
  selections_.push_back(std::make_unique<Process>(
      std::vector<std::string>{find_on_path("xsel"), "--nodetach", "--primary", "--input"},
      options));
  const auto deadline = Clock::now() + 5s;
  // Starting xsel does not mean it owns the selection yet. Clicking before the text reads back
  // exactly could paste an earlier selection or nothing.
  while (run({find_on_path("xsel"), "--primary", "--output"}, helper_env()).text != text) {
    if (Clock::now() > deadline)
      throw std::runtime_error("xsel did not take the PRIMARY selection");
    std::this_thread::sleep_for(poll_interval);
  }
  click(x, y, 2);
}

// Sizes are pixels, not cells. The terminal may still be redrawing on return, so wait for a
// screenshot of the new size.
void EmulatorSession::resize(int width, int height) {
  helper({"xdotool", "windowsize", window_, std::to_string(width), std::to_string(height)});
  std::this_thread::sleep_for(input_pause);
}

Image EmulatorSession::screenshot() {
  // Without the border (xterm has one): the image is the window's inside,
  // in the coordinates clicks and resizes use.
  return read_xwd(helper({"xwd", "-silent", "-nobdrs", "-id", window_}));
}

// ready is asked only about a picture equal to the one before it, so it never judges a half-drawn
// screen. The deadline is checked after a comparison, so even a zero timeout takes two
// screenshots. Running out of time is no exception: the last picture comes back with ready false,
// for the caller to describe.
EmulatorSession::Settled EmulatorSession::settle(const std::function<bool(const Image&)>& ready,
                                                 milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Settled last{screenshot(), false};
  for (;;) {
    std::this_thread::sleep_for(poll_interval);
    Image next = screenshot();
    const bool still = next == last.image;
    last.image = std::move(next);
    if (still && ready(last.image)) {
      last.ready = true;
      return last;
    }
    if (Clock::now() >= deadline) return last;
  }
}

Image EmulatorSession::wait_for(const std::string& what,
                                const std::function<bool(const Image&)>& ready,
                                milliseconds timeout) {
  Settled settled = settle(ready, timeout);
  if (!settled.ready) {
    throw std::runtime_error(kind_.name + ": no " + what + " within " +
                             std::to_string(timeout.count()) + " ms; the screen is in " +
                             save(settled.image, "timeout"));
  }
  return settled.image;
}

// Take before ahead of the input that causes the change; a picture taken afterwards may already
// show it, and the wait would then time out.
Image EmulatorSession::wait_for_change(const std::string& what, const Image& before) {
  return wait_for(what, [&](const Image& now) { return !(now == before); });
}

void EmulatorSession::wait_for_program(const std::string& name, ProgramState state,
                                       milliseconds timeout) {
  const auto in_state = [&] {
    // Looked up afresh on each poll, since the program may not have started yet. T is the process
    // state of a job stopped by Ctrl-Z; running means any other state, so a program asleep waiting
    // for a key counts. With several matches only the first is judged.
    const std::vector<pid_t> found = descendants_named(name);
    switch (state) {
      case ProgramState::gone:
        return found.empty();
      case ProgramState::stopped:
        return !found.empty() && process_state(found.front()) == 'T';
      case ProgramState::running:
        return !found.empty() && process_state(found.front()) != 'T';
    }
    return false;
  };
  const auto deadline = Clock::now() + timeout;
  while (!in_state()) {
    if (Clock::now() >= deadline) {
      // Indexed by the enum's value, so the order has to stay that of ProgramState.
      const char* names[] = {"running", "stopped", "gone"};
      throw std::runtime_error(kind_.name + ": " + name + " not " + names[static_cast<int>(state)] +
                               " within " + std::to_string(timeout.count()) +
                               " ms; the screen is in " + save(screenshot(), "program"));
    }
    std::this_thread::sleep_for(poll_interval);
  }
}

// The match is exact, so a file written only in part keeps the wait going. It returns the text
// instead of throwing, which lets a test's EXPECT_EQ show what was there.
std::string EmulatorSession::wait_for_file(const std::string& name, const std::string& text,
                                           milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string now = file_text(name);
  while (now != text && Clock::now() < deadline) {
    std::this_thread::sleep_for(poll_interval);
    now = file_text(name);
  }
  return now;
}

std::string EmulatorSession::save(const Image& image, const std::string& name) {
  // The counter rises first, giving 1-timeout.ppm, then 2-program.ppm: names stay distinct and
  // sort by time for the first nine.
  const std::string path = dir_ + "/" + std::to_string(++saved_) + "-" + name + ".ppm";
  write_ppm(image, path);
  // Without this the destructor would delete the picture whose path an error message has just
  // named.
  keep_files_ = true;
  return path;
}

}  // namespace emulators
