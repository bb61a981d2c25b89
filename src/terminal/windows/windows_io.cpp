#include "terminal/windows/windows_io.h"

#include <fieldentry/console.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <utility>

namespace fieldentry {
namespace {

// What the console was before it was taken, and the handles to give it
// back through.
struct SavedConsole {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  WORD attributes = 0;
  CONSOLE_CURSOR_INFO cursor{};
  UINT input_code_page = 0;
  UINT output_code_page = 0;
};

// The console of the process as its handlers see them: a console handler
// runs on a thread of its own, a crash wherever it happens. `saved` is
// written before any handler is installed and only read afterwards.
struct ProcessConsole {
  std::atomic<bool> open{false};
  SavedConsole saved;
  bool ctrl_c_as_key = false;
  // Where the cursor is left, in buffer cells (y << 16 | x).
  std::atomic<std::uint32_t> leave_at{0};
  // A handler gave the console back; the program may still go on.
  std::atomic<bool> given_back{false};
  // The console has gone (closed, or its input failed): the program is
  // told, and nothing more is read or written.
  std::atomic<bool> hung_up{false};
  // Set with hung_up, so that a wait for input ends.
  HANDLE hang_up_event = nullptr;
  // The close handler is running. Windows holds the handlers' lock
  // meanwhile: removing a handler would wait for it to return, and its
  // return lets Windows end the process.
  std::atomic<bool> closing{false};
  LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
  void (*previous_abort)(int) = SIG_DFL;
};

ProcessConsole process_console;

// Windows ends a process a few seconds after its console's closing (five
// by default) unless it ends itself first: the close handler waits this
// long for the program, then lets the handlers from before act.
constexpr DWORD close_grace_ms = 4000;

std::uint32_t packed(COORD at) {
  return static_cast<std::uint32_t>(static_cast<std::uint16_t>(at.Y)) << 16 |
         static_cast<std::uint16_t>(at.X);
}

COORD unpacked(std::uint32_t at) {
  return {static_cast<SHORT>(at & 0xFFFF), static_cast<SHORT>(at >> 16)};
}

void give_back(const SavedConsole& saved) {
  SetConsoleTextAttribute(saved.output, saved.attributes);
  SetConsoleCursorInfo(saved.output, &saved.cursor);
  SetConsoleMode(saved.output, saved.output_mode);
  SetConsoleMode(saved.input, saved.input_mode);
  SetConsoleCP(saved.input_code_page);
  SetConsoleOutputCP(saved.output_code_page);
}

// From a handler: the console as it was, the cursor below what was written.
void give_back_from_handler() {
  if (process_console.given_back.exchange(true)) return;
  const SavedConsole& saved = process_console.saved;
  SetConsoleTextAttribute(saved.output, saved.attributes);
  SetConsoleCursorPosition(saved.output, unpacked(process_console.leave_at.load()));
  give_back(saved);
}

// Ctrl-C as a key where the console signals it all the same: the key goes
// into the input, where poll_key finds it.
void put_ctrl_c_key(HANDLE input) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  key.bKeyDown = TRUE;
  key.wRepeatCount = 1;
  key.wVirtualKeyCode = 'C';
  key.wVirtualScanCode = 46;
  key.uChar.UnicodeChar = key::ctrl_c;
  key.dwControlKeyState = LEFT_CTRL_PRESSED;
  DWORD written = 0;
  WriteConsoleInputW(input, &record, 1, &written);
}

void report_hang_up() {
  process_console.hung_up = true;
  if (process_console.hang_up_event != nullptr) SetEvent(process_console.hang_up_event);
}

BOOL WINAPI on_console_event(DWORD event) {
  if (event == CTRL_C_EVENT && process_console.ctrl_c_as_key) {
    put_ctrl_c_key(process_console.saved.input);
    return TRUE;
  }
  if (event == CTRL_CLOSE_EVENT) {
    // Reported, not acted on: the program's thread hears of it and may save
    // what the user typed before it ends the process itself; returning
    // would let Windows end it at once.
    process_console.closing = true;
    give_back_from_handler();
    report_hang_up();
    Sleep(close_grace_ms);
    return FALSE;
  }
  // Then the handlers from before open_terminal, or the default one.
  give_back_from_handler();
  return FALSE;
}

LONG WINAPI on_crash(EXCEPTION_POINTERS* exception) {
  give_back_from_handler();
  const LPTOP_LEVEL_EXCEPTION_FILTER previous = process_console.previous_filter;
  return previous != nullptr ? previous(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void on_abort(int signal_number) {
  give_back_from_handler();
  std::signal(signal_number, process_console.previous_abort);
  std::raise(signal_number);
}

void install_handlers() {
  SetConsoleCtrlHandler(on_console_event, TRUE);
  process_console.previous_filter = SetUnhandledExceptionFilter(on_crash);
  process_console.previous_abort = std::signal(SIGABRT, on_abort);
  if (process_console.previous_abort == SIG_ERR) process_console.previous_abort = SIG_DFL;
}

void remove_handlers() {
  // The process ends within seconds anyway.
  if (!process_console.closing) SetConsoleCtrlHandler(on_console_event, FALSE);
  // A filter or handler the program set meanwhile is left in place.
  const LPTOP_LEVEL_EXCEPTION_FILTER current =
      SetUnhandledExceptionFilter(process_console.previous_filter);
  if (current != on_crash) SetUnhandledExceptionFilter(current);
  void (*const handler)(int) = std::signal(SIGABRT, process_console.previous_abort);
  if (handler != on_abort && handler != SIG_ERR) std::signal(SIGABRT, handler);
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

HANDLE open_console_device(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

HANDLE handle_of_descriptor(int fd) {
  return fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
}

bool find_handles(const TerminalOptions& options, ConsoleHandles& handles, std::string& error) {
  using Device = TerminalOptions::Device;
  switch (options.device) {
    case Device::standard_streams:
      handles.input = GetStdHandle(STD_INPUT_HANDLE);
      handles.output = GetStdHandle(STD_OUTPUT_HANDLE);
      if (!is_console(handles.output)) {
        error = "standard output is not a console (it is redirected, or there is no console)";
        return false;
      }
      if (!is_console(handles.input)) {
        error = "standard input is not a console (it is redirected, or there is no console)";
        return false;
      }
      return true;
    case Device::controlling_terminal:
      handles.owned = true;
      handles.input = open_console_device(L"CONIN$");
      handles.output = open_console_device(L"CONOUT$");
      if (!is_console(handles.input) || !is_console(handles.output)) {
        error = "the process has no console (CONIN$ and CONOUT$ cannot be opened)";
        return false;
      }
      return true;
    case Device::descriptors:
      handles.input = handle_of_descriptor(options.input_fd);
      handles.output = handle_of_descriptor(options.output_fd);
      if (!is_console(handles.input)) {
        error = "input_fd " + std::to_string(options.input_fd) + " is not a console";
        return false;
      }
      if (!is_console(handles.output)) {
        error = "output_fd " + std::to_string(options.output_fd) + " is not a console";
        return false;
      }
      return true;
  }
  error = "unknown terminal device option";
  return false;
}

}  // namespace

std::string last_error_text() {
  const DWORD code = GetLastError();
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

ConsoleHandles::ConsoleHandles(ConsoleHandles&& other) noexcept
    : input(std::exchange(other.input, INVALID_HANDLE_VALUE)),
      output(std::exchange(other.output, INVALID_HANDLE_VALUE)),
      owned(std::exchange(other.owned, false)) {}

ConsoleHandles::~ConsoleHandles() {
  if (!owned) return;
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
}

std::unique_ptr<WindowsIo> WindowsIo::open(const TerminalOptions& options, std::string& error) {
  if (process_console.open) {
    error = "the terminal is already open";
    return nullptr;
  }
  ConsoleHandles handles;
  if (!find_handles(options, handles, error)) return nullptr;
  return std::unique_ptr<WindowsIo>(new WindowsIo(std::move(handles)));
}

WindowsIo::~WindowsIo() {
  if (started_) {
    if (!process_console.hung_up) give_back(process_console.saved);
    remove_handlers();
    // The close handler may still set it.
    if (!process_console.closing) {
      CloseHandle(process_console.hang_up_event);
      process_console.hang_up_event = nullptr;
    }
  }
  if (saved_) process_console.open = false;
}

bool WindowsIo::save(std::string& error) {
  SavedConsole saved;
  CONSOLE_SCREEN_BUFFER_INFO info;
  saved.input = handles_.input;
  saved.output = handles_.output;
  if (!GetConsoleMode(handles_.input, &saved.input_mode) ||
      !GetConsoleMode(handles_.output, &saved.output_mode) ||
      !GetConsoleScreenBufferInfo(handles_.output, &info) ||
      !GetConsoleCursorInfo(handles_.output, &saved.cursor)) {
    error = "cannot read the console's settings: " + last_error_text();
    return false;
  }
  saved.attributes = info.wAttributes;
  saved.input_code_page = GetConsoleCP();
  saved.output_code_page = GetConsoleOutputCP();
  process_console.saved = saved;
  process_console.open = true;
  saved_ = true;
  return true;
}

WORD WindowsIo::saved_attributes() const { return process_console.saved.attributes; }

void WindowsIo::start(bool ctrl_c_as_key) {
  ctrl_c_as_key_ = ctrl_c_as_key;
  process_console.ctrl_c_as_key = ctrl_c_as_key;
  process_console.given_back = false;
  process_console.hung_up = false;
  process_console.hang_up_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  install_handlers();
  started_ = true;
}

DWORD WindowsIo::input_mode() const {
  const DWORD saved = process_console.saved.input_mode;
  DWORD mode = ENABLE_WINDOW_INPUT;
  if (!ctrl_c_as_key_) mode |= ENABLE_PROCESSED_INPUT;
  if (mouse_input_) {
    // Quick Edit would take the mouse for selecting text.
    mode |= ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS | (saved & ENABLE_INSERT_MODE);
  } else if ((saved & ENABLE_EXTENDED_FLAGS) != 0) {
    mode |= saved & (ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE);
  }
  return mode;
}

bool WindowsIo::apply_modes() {
  const bool set = SetConsoleMode(handles_.input, input_mode()) &&
                   SetConsoleMode(handles_.output, ENABLE_PROCESSED_OUTPUT);
  SetConsoleCP(CP_UTF8);
  SetConsoleOutputCP(CP_UTF8);
  return set;
}

void WindowsIo::set_mouse_input(bool on) {
  mouse_input_ = on;
  SetConsoleMode(handles_.input, input_mode());
}

void WindowsIo::leave_cursor_at(COORD at) { process_console.leave_at = packed(at); }

bool WindowsIo::given_back_meanwhile() { return process_console.given_back.exchange(false); }

bool WindowsIo::hung_up() const { return process_console.hung_up; }

std::span<const INPUT_RECORD> WindowsIo::read(bool& took_all) {
  if (process_console.hung_up) return {};
  DWORD waiting = 0;
  if (!GetNumberOfConsoleInputEvents(handles_.input, &waiting)) {
    console_gone();
    return {};
  }
  if (waiting == 0) return {};
  DWORD count = 0;
  if (!ReadConsoleInputW(handles_.input, records_, std::min(waiting, records_per_read), &count)) {
    console_gone();
    return {};
  }
  took_all = count == waiting;
  return {records_, count};
}

void WindowsIo::wait() {
  if (process_console.hung_up) return;
  const HANDLE either[] = {handles_.input, process_console.hang_up_event};
  if (WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_FAILED) console_gone();
}

bool WindowsIo::wait_until(std::chrono::steady_clock::time_point deadline) {
  using std::chrono::milliseconds;
  const HANDLE either[] = {handles_.input, process_console.hang_up_event};
  for (;;) {
    if (process_console.hung_up) return true;
    const auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // INFINITE is no limit at all: a longer wait is made in pieces.
    const DWORD timeout = static_cast<DWORD>(std::min<std::int64_t>(left.count(), INFINITE - 1));
    switch (WaitForMultipleObjects(2, either, FALSE, timeout)) {
      case WAIT_OBJECT_0:
      case WAIT_OBJECT_0 + 1:
        return true;
      case WAIT_TIMEOUT:
        continue;
      default:
        console_gone();
    }
  }
}

void WindowsIo::console_gone() {
  give_back_from_handler();
  report_hang_up();
}

}  // namespace fieldentry
