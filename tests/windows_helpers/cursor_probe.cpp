// cursor_probe: a field on the library's Windows console that writes down
// the console's cursor as GetConsoleCursorInfo tells it, for the tests to
// check the cursor's height where the terminal under Wine cannot show it.
//
//   cursor_probe LOG SIZE VISIBLE
//
// First sets the console's cursor to SIZE (1-100) and VISIBLE (0 or 1), as
// a program run before might have left it. Then one line to LOG (a file)
// at each step, "STEP visible=0|1 size=N":
//   before     the console before the library's console opens
//   ready      the field drawn, waiting for the first key
//   key=CODE   after each key the field took (CODE: KeyPress::code, with
//              an x in front for an extended key), insert=0|1 following
//   finished   the field ended (Enter or Esc)
//   closed     the library's console closed again
// The field: row 2, column 5, 10 cells, any text.
#include <fieldentry/field_input.h>
#include <fieldentry/terminal_console.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace fieldentry;

void record(std::FILE* log, const std::string& step) {
  CONSOLE_CURSOR_INFO info{};
  if (!GetConsoleCursorInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
    std::fprintf(log, "%s error=%lu\n", step.c_str(), GetLastError());
  } else {
    std::fprintf(log, "%s visible=%d size=%lu\n", step.c_str(), info.bVisible ? 1 : 0, info.dwSize);
  }
  std::fflush(log);
}

KeyPress next_key(Console& console) {
  std::optional<KeyPress> key;
  while (!(key = console.poll_key())) console.wait_for_key();
  return *key;
}

std::string key_step(const KeyPress& key, bool insert) {
  return "key=" + std::string(key.extended ? "x" : "") + std::to_string(key.code) +
         " insert=" + (insert ? "1" : "0");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: cursor_probe LOG SIZE VISIBLE\n");
    return 2;
  }
  std::FILE* log = std::fopen(argv[1], "w");
  if (log == nullptr) {
    std::fprintf(stderr, "cursor_probe: cannot write %s\n", argv[1]);
    return 2;
  }
  const CONSOLE_CURSOR_INFO start{static_cast<DWORD>(std::atoi(argv[2])), std::atoi(argv[3]) != 0};
  if (!SetConsoleCursorInfo(GetStdHandle(STD_OUTPUT_HANDLE), &start)) {
    std::fprintf(stderr, "cursor_probe: SetConsoleCursorInfo failed (%lu)\n", GetLastError());
    return 2;
  }
  record(log, "before");
  std::string error;
  std::unique_ptr<Console> console = open_terminal(5, 40, error);
  if (!console) {
    std::fprintf(stderr, "cursor_probe: %s\n", error.c_str());
    return 1;
  }
  console->clear_screen();
  {
    FieldEditor field(*console, 2, 5, 10, 0, false, "");
    console->flush();
    record(log, "ready");
    while (!field.done()) {
      const KeyPress key = next_key(*console);
      field.handle_key(key);
      field.sound_pending_beep();
      console->flush();  // the cursor as the console shows it, not as it will
      record(log, key_step(key, field.insert_mode()));
    }
    field.finish();
    console->flush();
    record(log, "finished");
  }
  console.reset();
  record(log, "closed");
  std::fclose(log);
  return 0;
}
