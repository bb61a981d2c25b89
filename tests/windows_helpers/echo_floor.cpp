// echo_floor: the least a Windows console program can do with a key, the
// floor the Wine benchmark measures examp.exe against. It writes "> " when
// it is ready; then each key-down event that carries a character is written
// back with WriteConsoleW. Enter ends it.
#include <windows.h>

int main() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD saved_mode = 0;
  if (!GetConsoleMode(input, &saved_mode)) return 2;
  // Keys as they come: no line editing, no echo by the console itself.
  SetConsoleMode(input, ENABLE_WINDOW_INPUT);
  DWORD written = 0;
  WriteConsoleW(output, L"> ", 2, &written, nullptr);
  INPUT_RECORD record;
  DWORD count = 0;
  while (ReadConsoleInputW(input, &record, 1, &count) && count == 1) {
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const WCHAR c = record.Event.KeyEvent.uChar.UnicodeChar;
    if (c == L'\r') break;
    if (c == 0) continue;
    WriteConsoleW(output, &c, 1, &written, nullptr);
  }
  SetConsoleMode(input, saved_mode);
  return 0;
}
