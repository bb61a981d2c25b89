// A real terminal emulator on an X server of its own (Xvfb), running an
// interactive bash: typed into with X key events (xdotool), clicked,
// pasted into through the PRIMARY selection, resized as a window, and read
// from screenshots (xwd). Everything it starts ends with it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "emulators/image.h"
#include "emulators/process.h"

namespace emulators {

// A terminal as the tests start it: 80x24 cells, the cursor steady, no
// scroll bar, no user settings; TERM is what the terminal sets itself.
struct TerminalKind {
  std::string name;    // the tests' parameter
  std::string binary;  // looked up on PATH
  std::vector<std::string> options;
  bool command_after_e = true;  // `-e COMMAND…`, or COMMAND… alone (kitty)
};
const std::vector<TerminalKind>& terminal_kinds();

enum class ProgramState { running, stopped, gone };

class EmulatorSession {
 public:
  // Starts an X server and the terminal on it, with its window focused and
  // bash's prompt on a clear screen. Null, with the reason in why_not, when
  // the terminal cannot start here (not installed, or no window in time);
  // throws when the X server or the X helpers fail.
  static std::unique_ptr<EmulatorSession> start(const TerminalKind& kind, std::string& why_not);
  ~EmulatorSession();
  EmulatorSession(const EmulatorSession&) = delete;
  EmulatorSession& operator=(const EmulatorSession&) = delete;

  const TerminalKind& kind() const { return kind_; }
  // The session's directory, $T in the shell; the programs are $EXAMP,
  // $ASK, $FORM and the tests' probe $PROBE there.
  const std::string& dir() const { return dir_; }
  std::string file_text(const std::string& name) const;
  // Keeps the directory (screenshots, the terminal's log) after the session.
  void keep_files() { keep_files_ = true; }

  void type(std::string_view text);
  void key(const std::vector<std::string>& keysyms);  // "Return", "ctrl+z", …
  void command(std::string_view line);                // typed, then Return
  void click(int x, int y, int button);               // window coordinates
  // Puts text in the PRIMARY selection and pastes it with a middle click.
  void paste(const std::string& text, int x, int y);
  void resize(int width, int height);

  Image screenshot();
  struct Settled {
    Image image;  // the last screenshot taken
    bool ready = false;
  };
  // Screenshots until `ready` holds on two equal ones in a row.
  Settled settle(const std::function<bool(const Image&)>& ready,
                 milliseconds timeout = std::chrono::seconds(10));
  // As settle, and throws (saving the screen) when `ready` never holds.
  Image wait_for(const std::string& what, const std::function<bool(const Image&)>& ready,
                 milliseconds timeout = std::chrono::seconds(10));
  // Waits until the screen differs from `before` and holds still.
  Image wait_for_change(const std::string& what, const Image& before);
  // Waits until a program of that command name below this test is in that state.
  void wait_for_program(const std::string& name, ProgramState state,
                        milliseconds timeout = std::chrono::seconds(10));
  // Waits until the file holds `text`, then returns what it holds (possibly
  // something else at the time-out).
  std::string wait_for_file(const std::string& name, const std::string& text,
                            milliseconds timeout = std::chrono::seconds(10));

  // Saves an image as NAME.ppm in the session's directory and keeps it.
  std::string save(const Image& image, const std::string& name);

 private:
  EmulatorSession(const TerminalKind& kind, std::string dir);
  std::vector<std::string> helper_env() const;
  std::string helper(const std::vector<std::string>& argv);
  bool find_window(std::string& why_not);

  TerminalKind kind_;
  std::string dir_;
  bool keep_files_ = false;
  std::string display_;
  std::unique_ptr<Process> x_server_;
  std::unique_ptr<Process> terminal_;
  std::vector<std::unique_ptr<Process>> selections_;  // xsel, owning PRIMARY
  std::string window_;
  int saved_ = 0;
};

}  // namespace emulators
