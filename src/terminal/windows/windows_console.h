// The Windows console backend's two small translations, cursor_height_percent
// and text_attribute, declared here so that tests can check them; the
// console itself (WindowsConsole, on the classic console API) is in
// windows_console.cpp, and open_terminal (open_terminal.cpp) makes it
// through open_windows_console (open_terminal.h) in place of the terminfo
// console.
//
// Why the classic API, what the console does, how it gives the console
// back and what Wine shows of it: docs/windows.md; for users, the README's
// Windows section.
#pragma once

namespace fieldentry {

// SetConsoleCursorInfo's height for a cursor shape: the share of the
// cell's eight scan lines it covers, in percent ((last - first + 1) * 100
// / 8: 0-7 is 100, 7-7 is 12, 6-7 is 25), never below the console's
// smallest height, 1 (a shape whose last line is above its first).
inline constexpr int smallest_cursor_height = 1;
int cursor_height_percent(int first_line, int last_line);

// The console attribute for a PC colour pair: foreground | background << 4,
// each 0-15 (values outside are taken to 0-15 as the console interface's
// colours are).
unsigned short text_attribute(int foreground, int background);

}  // namespace fieldentry
