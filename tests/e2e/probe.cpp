// probe: small programs on the library, one per scenario, for the end-to-end
// tests to run on a pseudo-terminal. Each prints what it got on standard
// output once the console is closed.
//
//   probe wide_field      a field at row 35, column 150 (needs 200x50)
//   probe resize          a field at row 10, column 30 that lives through resizes
//   probe off_screen      a field below the last row: the error, then status 1
//   probe polling         text, then a polling loop of the program's own
//   probe flush           text put out by flush(), then a wait for a signal
//   probe sigint_handler  the program's own SIGINT handler around a field
//   probe dev_tty         the console on /dev/tty, whatever the standard streams are
//   probe ctrl_c_key      Ctrl-C as a key
//   probe paste           keys and pastes until Enter: what each was
//   probe find_cursor     a prompt at 5,7, then the console where its cursor is
//   probe keys [clicks] [in_place] [tty]
//                         keys (and, asked for, clicks) until Enter: what each
//                         was; in_place: the console where the cursor is;
//                         tty: on /dev/tty, standard output free for the answer
//   probe fresh_rows N TEXT
//                         TEXT on the terminal, then a console on N fresh rows below
//   probe hang_up FILE    a field; when the terminal goes away, what was typed
//                         saved to FILE, then status 0
//   probe throwing_check  a field whose check throws, caught with the console open
#include <fcntl.h>
#include <fieldentry/field_input.h>
#include <fieldentry/terminal_console.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace fieldentry;

std::unique_ptr<Console> open_or_explain(int rows, int columns, const TerminalOptions& options) {
  std::string error;
  auto console = open_terminal(rows, columns, options, error);
  if (!console) std::fprintf(stderr, "probe: %s\n", error.c_str());
  return console;
}

KeyPress next_key(Console& console) {
  std::optional<KeyPress> key;
  while (!(key = console.poll_key())) console.wait_for_key();
  return *key;
}

// A field on a screen: a label before it, the text and ending key after.
int run_field(std::unique_ptr<Console> console, const FieldOptions& field) {
  console->set_colors(color::white, color::blue);
  console->move_cursor(field.row, field.column - 6);
  console->write_text("name:");
  console->set_colors(color::black, color::cyan);
  const FieldResult result = field_input(*console, field);
  const int rows = console->rows();
  const int columns = console->columns();
  console.reset();
  std::printf("text=%s key=%d size=%dx%d\n", result.text.c_str(), result.key_code, columns, rows);
  return 0;
}

int wide_field() {
  auto console = open_or_explain(50, 200, {});
  if (!console) return 1;
  return run_field(std::move(console), {.row = 35, .column = 150, .width = 20});
}

int resize() {
  auto console = open_or_explain(1, 1, {});
  if (!console) return 1;
  return run_field(std::move(console), {.row = 10, .column = 30, .width = 20});
}

int off_screen() {
  auto console = open_or_explain(1, 1, {});
  if (!console) return 1;
  try {
    field_input(*console, {.row = console->rows() + 5, .column = 10, .width = 5});
  } catch (const FieldOffScreen& error) {
    console.reset();
    std::fprintf(stderr, "probe: %s\n", error.what());
    return 1;
  }
  return 0;
}

// The program catches what its own check threw, says so where the console
// left off, and closes the console at the next key.
int throwing_check() {
  auto console = open_or_explain(1, 1, {});
  if (!console) return 1;
  console->set_colors(color::black, color::cyan);
  const FieldOptions field{
      .row = 3,
      .column = 5,
      .width = 10,
      .rules = {.check = [](std::string_view text) -> std::optional<std::string> {
        throw std::runtime_error("the check refused " + std::string(text));
      }}};
  std::string caught;
  try {
    field_input(*console, field);
  } catch (const std::runtime_error& error) {
    caught = error.what();
  }
  console->move_cursor(5, 1);
  console->write_text("caught: " + caught);
  next_key(*console);
  console.reset();
  std::printf("caught=%s\n", caught.c_str());
  return 0;
}

int polling() {
  auto console = open_or_explain(1, 1, {});
  if (!console) return 1;
  console->move_cursor(5, 5);
  console->write_text("waiting for a key");
  std::optional<KeyPress> key;
  const timespec pause{0, 10'000'000};
  while (!(key = console->poll_key())) ::nanosleep(&pause, nullptr);
  console.reset();
  std::printf("key=%d\n", key->code);
  return 0;
}

int flush() {
  auto console = open_or_explain(1, 1, {});
  if (!console) return 1;
  console->move_cursor(3, 3);
  console->write_text("flushed");
  console->flush();
  for (;;) ::pause();
}

volatile std::sig_atomic_t handler_calls = 0;
volatile std::sig_atomic_t restored_at_first_call = 0;

void on_sigint(int, siginfo_t* info, void*) {
  if (handler_calls == 0 && info->si_signo == SIGINT) {
    termios modes{};
    restored_at_first_call = ::tcgetattr(STDIN_FILENO, &modes) == 0 && (modes.c_lflag & ICANON);
  }
  handler_calls = handler_calls + 1;
}

int sigint_handler() {
  struct sigaction action {};
  action.sa_sigaction = on_sigint;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  auto console = open_or_explain(1, 1, {});
  if (!console) return 1;
  const FieldResult result = field_input(*console, {.row = 3, .column = 5, .width = 10});
  console.reset();
  std::raise(SIGINT);  // the program's handler again, now on its own
  std::printf("calls=%d restored=%s text=%s\n", static_cast<int>(handler_calls),
              restored_at_first_call != 0 ? "yes" : "no", result.text.c_str());
  return 0;
}

int open_descriptors() {
  int count = 0;
  for (int fd = 0; fd < 256; ++fd) count += ::fcntl(fd, F_GETFD) != -1 ? 1 : 0;
  return count;
}

int dev_tty() {
  const int before = open_descriptors();
  TerminalOptions options;
  options.device = TerminalOptions::Device::controlling_terminal;
  auto console = open_or_explain(1, 1, options);
  if (!console) return 1;
  const int status = run_field(std::move(console), {.row = 2, .column = 10, .width = 10});
  std::printf("descriptors %s\n", open_descriptors() == before ? "as before" : "left open");
  return status;
}

int ctrl_c_key() {
  TerminalOptions options;
  options.ctrl_c_as_key = true;
  auto console = open_or_explain(1, 1, options);
  if (!console) return 1;
  console->move_cursor(2, 2);
  console->write_text("press a key");
  const KeyPress key = next_key(*console);
  console.reset();
  std::printf("key=%s %d\n", key.extended ? "extended" : "ordinary", key.code);
  return 0;
}

// A piece of a paste as the test reads it: its text, or only its length
// when it is long.
std::string describe(const PastedText& piece) {
  constexpr std::size_t shown = 64;
  const std::string text =
      piece.text.size() <= shown ? "[" + piece.text + "]" : "#" + std::to_string(piece.text.size());
  return (piece.starts_paste ? "+" : "") + text;
}

int paste() {
  auto console = open_or_explain(1, 1, {});
  if (!console) return 1;
  console->move_cursor(2, 2);
  console->write_text("paste here");
  std::string got;
  for (int events = 1;; ++events) {
    const KeyPress pressed = next_key(*console);
    if (pressed == ordinary(key::enter)) break;
    got += pressed == paste_event ? describe(console->take_paste())
                                  : "<" + std::to_string(pressed.code) + ">";
    console->move_cursor(3, 2);
    console->write_text("events " + std::to_string(events));
  }
  console.reset();
  std::printf("got %s\n", got.c_str());
  return 0;
}

int find_cursor() {
  std::printf("\x1b[1;1Hkept\x1b[5;7Hprompt>");
  std::fflush(stdout);
  TerminalOptions options;
  options.find_cursor = true;
  auto console = open_or_explain(1, 1, options);
  if (!console) return 1;
  const int row = console->cursor_row();
  const int column = console->cursor_column();
  console->write_text("X");
  const KeyPress pressed = next_key(*console);
  console.reset();
  std::printf("found %d,%d key=%d\n", row, column, pressed.code);
  return 0;
}

// A key as the tests read it: o and e for ordinary and extended keys with
// their codes, a click with its cell.
std::string describe(KeyPress pressed, Console& console) {
  if (pressed == click_event) {
    const MouseClick cell = console.take_click();
    return "click" + std::to_string(cell.row) + "," + std::to_string(cell.column);
  }
  return (pressed.extended ? "e" : "o") + std::to_string(pressed.code);
}

int keys(bool clicks, bool in_place, bool on_tty) {
  TerminalOptions options;
  if (on_tty) options.device = TerminalOptions::Device::controlling_terminal;
  // Drawn where the cursor is, as the tools are: the console asks for the
  // kitty keyboard protocol too.
  options.find_cursor = in_place;
  auto console = open_or_explain(1, 1, options);
  if (!console) return 1;
  console->move_cursor(2, 2);
  console->write_text("press keys");
  if (clicks) {
    console->move_cursor(3, 2);
    console->write_text(console->report_clicks(true) ? "clicks on" : "no clicks");
  }
  std::string got;
  for (int events = 1;; ++events) {
    const KeyPress pressed = next_key(*console);
    if (pressed == ordinary(key::enter)) break;
    got += " " + describe(pressed, *console);
    console->move_cursor(4, 2);
    console->write_text("events " + std::to_string(events));
  }
  console.reset();
  std::printf("got%s\n", got.c_str());
  return 0;
}

int fresh_rows(const char* rows, const char* text) {
  std::printf("%s", text);
  std::fflush(stdout);
  TerminalOptions options;
  options.find_cursor = true;
  options.fresh_rows = std::atoi(rows);
  auto console = open_or_explain(1, 1, options);
  if (!console) return 1;
  const int row = console->cursor_row();
  const int column = console->cursor_column();
  for (int n = 1; n <= options.fresh_rows && row + n - 1 <= console->rows(); ++n) {
    console->move_cursor(row + n - 1, 1);
    console->write_text("fresh " + std::to_string(n));
  }
  const KeyPress pressed = next_key(*console);
  console.reset();
  std::printf("started %d,%d key=%d\n", row, column, pressed.code);
  return 0;
}

}  // namespace

// What a program does to keep what the user typed when the window closes
// on it: the field ends with it, the program saves it.
int hang_up(const char* path) {
  auto console = open_or_explain(1, 1, {});
  if (!console) return 1;
  console->move_cursor(2, 2);
  console->write_text("note:");
  const FieldResult result = field_input(*console, {.row = 2, .column = 8, .width = 20});
  const bool hung_up = console->hung_up();
  // After the hang-up the console writes nothing, however it is used.
  console->move_cursor(5, 1);
  console->write_text("after the hang-up");
  console.reset();
  if (!hung_up || result.key_code != scan::hangup) return 3;
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) return 4;
  std::fprintf(file, "saved [%s] key=%d\n", result.text.c_str(), result.key_code);
  return std::fclose(file) == 0 ? 0 : 4;
}

int main(int argc, char** argv) {
  const std::string_view scenario = argc > 1 ? argv[1] : "";
  if (scenario == "wide_field") return wide_field();
  if (scenario == "resize") return resize();
  if (scenario == "off_screen") return off_screen();
  if (scenario == "polling") return polling();
  if (scenario == "throwing_check") return throwing_check();
  if (scenario == "flush") return flush();
  if (scenario == "sigint_handler") return sigint_handler();
  if (scenario == "dev_tty") return dev_tty();
  if (scenario == "ctrl_c_key") return ctrl_c_key();
  if (scenario == "paste") return paste();
  if (scenario == "find_cursor") return find_cursor();
  if (scenario == "keys") {
    const auto asked = [&](std::string_view word) {
      return std::find(argv + 2, argv + argc, word) != argv + argc;
    };
    return keys(asked("clicks"), asked("in_place"), asked("tty"));
  }
  if (scenario == "fresh_rows" && argc == 4) return fresh_rows(argv[2], argv[3]);
  if (scenario == "hang_up" && argc == 3) return hang_up(argv[2]);
  std::fprintf(stderr, "probe: unknown scenario '%s'\n", argv[argc > 1 ? 1 : 0]);
  return 2;
}
