#include "terminal/windows/windows_console.h"

#include <fieldentry/console.h>
#include <fieldentry/screen_model.h>
#include <fieldentry/terminal_console.h>
#include <fieldentry/text.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/characters.h"
#include "terminal/open_terminal.h"
#include "terminal/windows/windows_api.h"
#include "terminal/windows/windows_keys.h"

namespace fieldentry {

int cursor_height_percent(int first_line, int last_line) {
  first_line = std::clamp(first_line, 0, 7);
  last_line = std::clamp(last_line, 0, 7);
  return std::max((last_line - first_line + 1) * 100 / 8, smallest_cursor_height);
}

unsigned short text_attribute(int foreground, int background) {
  return static_cast<unsigned short>(std::clamp(foreground, 0, 15) | std::clamp(background, 0, 15)
                                                                         << 4);
}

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
  LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
  void (*previous_abort)(int) = SIG_DFL;
};

ProcessConsole process_console;

// The status of a process its console's closing ends (STATUS_CONTROL_C_EXIT).
constexpr UINT console_closed_status = 0xC000013A;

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

BOOL WINAPI on_console_event(DWORD event) {
  if (event == CTRL_C_EVENT && process_console.ctrl_c_as_key) {
    put_ctrl_c_key(process_console.saved.input);
    return TRUE;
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
  SetConsoleCtrlHandler(on_console_event, FALSE);
  // A filter or handler the program set meanwhile is left in place.
  const LPTOP_LEVEL_EXCEPTION_FILTER current =
      SetUnhandledExceptionFilter(process_console.previous_filter);
  if (current != on_crash) SetUnhandledExceptionFilter(current);
  void (*const handler)(int) = std::signal(SIGABRT, process_console.previous_abort);
  if (handler != on_abort && handler != SIG_ERR) std::signal(SIGABRT, handler);
}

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

std::wstring utf16(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

ConsoleWindow window_of(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  return {info.srWindow.Left, info.srWindow.Top, info.srWindow.Bottom - info.srWindow.Top + 1,
          info.srWindow.Right - info.srWindow.Left + 1};
}

// The console's handles; those opened here are closed with it.
struct ConsoleHandles {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  bool owned = false;

  ConsoleHandles() = default;
  ConsoleHandles(const ConsoleHandles&) = delete;
  ConsoleHandles& operator=(const ConsoleHandles&) = delete;
  ConsoleHandles(ConsoleHandles&& other) noexcept
      : input(std::exchange(other.input, INVALID_HANDLE_VALUE)),
        output(std::exchange(other.output, INVALID_HANDLE_VALUE)),
        owned(std::exchange(other.owned, false)) {}
  ConsoleHandles& operator=(ConsoleHandles&&) = delete;
  ~ConsoleHandles() {
    if (!owned) return;
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  }
};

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

bool save_console(const ConsoleHandles& handles, SavedConsole& saved, std::string& error) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  saved.input = handles.input;
  saved.output = handles.output;
  if (!GetConsoleMode(handles.input, &saved.input_mode) ||
      !GetConsoleMode(handles.output, &saved.output_mode) ||
      !GetConsoleScreenBufferInfo(handles.output, &info) ||
      !GetConsoleCursorInfo(handles.output, &saved.cursor)) {
    error = "cannot read the console's settings: " + last_error_text();
    return false;
  }
  saved.attributes = info.wAttributes;
  saved.input_code_page = GetConsoleCP();
  saved.output_code_page = GetConsoleOutputCP();
  return true;
}

// Wine's console (which says so through ntdll) writes no BEL to the
// terminal it runs in.
bool console_drops_bell() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The cursor as the console shows it.
struct ShownCursor {
  DWORD height = 0;
  bool visible = false;
  friend bool operator==(const ShownCursor&, const ShownCursor&) = default;
};

// The columns of a row the console has written, for a console that draws
// only what it wrote (find_cursor).
struct Span {
  int first = 0;
  int last = -1;
};

class WindowsConsole final : public Console {
 public:
  WindowsConsole(ConsoleHandles handles, const CONSOLE_SCREEN_BUFFER_INFO& info,
                 const TerminalOptions& options)
      : handles_(std::move(handles)),
        in_(handles_.input),
        out_(handles_.output),
        window_(window_of(info)),
        buffer_columns_(info.dwSize.X),
        model_(window_.rows, window_.columns),
        ctrl_c_as_key_(options.ctrl_c_as_key),
        fresh_rows_(options.fresh_rows) {}
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  // Takes the console over: the handlers, then the modes and code pages.
  bool start(std::string& error);
  // Starts at the buffer's cursor, clearing nothing (find_cursor).
  void start_at(COORD cursor);

  int rows() const override { return model_.rows(); }
  int columns() const override { return model_.columns(); }
  void clear_screen() override;
  void move_cursor(int row, int column) override { model_.move_cursor(row, column); }
  void move_to_column(int column) override { model_.move_to_column(column); }
  void set_cursor_visible(bool visible) override { model_.set_cursor_visible(visible); }
  using Console::set_cursor_shape;
  void set_cursor_shape(int first_line, int last_line) override {
    model_.set_cursor_shape(first_line, last_line);
  }
  void set_colors(int foreground, int background) override {
    model_.set_colors(foreground, background);
  }
  void write_text(std::string_view text) override;
  void end_line() override { model_.end_line(); }
  int cursor_column() const override { return model_.cursor().column; }
  int cursor_row() const override { return model_.cursor().row; }
  int foreground() const override { return model_.foreground(); }
  int background() const override { return model_.background(); }
  bool text_is_utf8() const override { return true; }
  std::optional<KeyPress> poll_key() override;
  void wait_for_key() override;
  void beep() override;
  bool report_clicks(bool on) override;
  MouseClick take_click() override { return std::exchange(last_click_, {}); }
  void flush() override;

 private:
  DWORD input_mode() const;
  DWORD output_mode() const { return ENABLE_PROCESSED_OUTPUT; }
  bool apply_modes();
  void take_back_if_given_back();
  COORD buffer_cell(int row, int column) const {
    return {static_cast<SHORT>(window_.left + column - 1),
            static_cast<SHORT>(window_.top + row - 1)};
  }
  WORD attribute() const { return text_attribute(model_.foreground(), model_.background()); }

  // Output, kept until the next text cannot follow it.
  void queue_text(int row, int column, WORD attribute, std::wstring_view text, int end_column,
                  bool plain);
  void flush_pending();
  void keep_window();
  void show_attribute(WORD attribute);
  void show_cursor_at(int row, int column);
  void show_cursor_shape();
  void write_console(std::wstring_view text);
  void note_written(int row, int first, int last);
  void repaint();
  void repaint_row(int row, int first, int last);
  int make_fresh_rows(int row, int column);
  void scroll_up(int lines);
  void note_leave_position();
  void leave_cursor();

  // Input.
  void read_input();
  [[noreturn]] void console_gone();
  void take_record(const INPUT_RECORD& record);
  void check_size();

  ConsoleHandles handles_;
  HANDLE in_;
  HANDLE out_;
  ConsoleWindow window_;
  int buffer_columns_;
  ScreenModel model_;
  bool ctrl_c_as_key_;
  int fresh_rows_;
  bool started_ = false;
  // Wine's console drops BEL; its Beep() rings the bell of the terminal
  // it runs in.
  bool bell_through_beep_ = console_drops_bell();

  WindowsKeyReader key_reader_;
  WindowsMouseReader mouse_reader_;
  std::vector<KeyPress> translated_;
  std::deque<KeyPress> keys_;
  std::deque<MouseClick> clicks_;  // one for each click_event in keys_
  MouseClick last_click_;
  bool clicks_on_ = false;
  bool resize_pending_ = false;
  // The last read took every record there was: the next poll need not ask.
  bool input_drained_ = false;

  // What the console shows now, as far as it is known, to change only what
  // differs.
  std::optional<std::pair<int, int>> shown_cursor_;
  std::optional<WORD> shown_attribute_;
  std::optional<ShownCursor> shown_shape_;
  // Text to write in one call: where it starts, its attribute, where the
  // cursor is after it, and whether every character in it is ASCII (then
  // the console's cursor is known to stop where the model's does).
  std::wstring pending_;
  int pending_row_ = 0;
  int pending_column_ = 0;
  int pending_end_column_ = 0;
  WORD pending_attribute_ = 0;
  bool pending_plain_ = true;

  // The lowest row written, and the lowest holding what was there before
  // the console (find_cursor); 0 when none.
  int lowest_written_row_ = 0;
  int home_row_ = 0;
  // Started in place (find_cursor) and not cleared since: a repaint draws
  // only what was written.
  bool in_place_ = false;
  std::vector<Span> written_;
};

bool WindowsConsole::start(std::string& error) {
  process_console.ctrl_c_as_key = ctrl_c_as_key_;
  process_console.given_back = false;
  note_leave_position();
  install_handlers();
  started_ = true;
  if (!apply_modes()) {
    error = "cannot set the console's modes: " + last_error_text();
    return false;
  }
  return true;
}

DWORD WindowsConsole::input_mode() const {
  const DWORD saved = process_console.saved.input_mode;
  DWORD mode = ENABLE_WINDOW_INPUT;
  if (!ctrl_c_as_key_) mode |= ENABLE_PROCESSED_INPUT;
  if (clicks_on_) {
    // Quick Edit would take the mouse for selecting text.
    mode |= ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS | (saved & ENABLE_INSERT_MODE);
  } else if ((saved & ENABLE_EXTENDED_FLAGS) != 0) {
    mode |= saved & (ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE);
  }
  return mode;
}

bool WindowsConsole::apply_modes() {
  const bool set = SetConsoleMode(in_, input_mode()) && SetConsoleMode(out_, output_mode());
  SetConsoleCP(CP_UTF8);
  SetConsoleOutputCP(CP_UTF8);
  shown_cursor_.reset();
  shown_attribute_.reset();
  shown_shape_.reset();
  show_cursor_shape();
  return set;
}

WindowsConsole::~WindowsConsole() {
  if (started_) {
    flush_pending();
    SetConsoleTextAttribute(out_, process_console.saved.attributes);
    leave_cursor();
    give_back(process_console.saved);
    remove_handlers();
  }
  process_console.open = false;
}

// At the close, on column 1 of the row below the last one written (or
// below what was there before), scrolling when that is past the buffer.
void WindowsConsole::leave_cursor() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out_, &info)) return;
  const int row = std::min(std::max(lowest_written_row_, home_row_) + 1, rows() + 1);
  COORD at = buffer_cell(row, 1);
  if (at.Y < info.dwSize.Y) {
    SetConsoleCursorPosition(out_, at);
    return;
  }
  at.Y = static_cast<SHORT>(info.dwSize.Y - 1);
  SetConsoleCursorPosition(out_, at);
  write_console(L"\n");
}

void WindowsConsole::note_leave_position() {
  const int row = std::min(std::max(lowest_written_row_, home_row_) + 1, rows());
  process_console.leave_at = packed(buffer_cell(row, 1));
}

void WindowsConsole::start_at(COORD cursor) {
  int row = std::clamp(cursor.Y - window_.top + 1, 1, rows());
  int column = std::clamp(cursor.X - window_.left + 1, 1, columns());
  in_place_ = true;
  if (fresh_rows_ > 0) {
    row = make_fresh_rows(row, column);
    column = 1;
  }
  // Text before the cursor keeps its row; the cursor below it otherwise.
  home_row_ = column > 1 ? row : row - 1;
  model_.move_cursor(row, column);
  note_leave_position();
  flush();
}

int WindowsConsole::make_fresh_rows(int row, int column) {
  const int free_row = column > 1 ? row + 1 : row;
  const int lines_left = rows() - free_row + 1;
  // Scrolling past the lines that hold text would only push blank ones up.
  const int scroll = std::clamp(fresh_rows_ - lines_left, 0, free_row - 1);
  if (scroll > 0) scroll_up(scroll);
  return free_row - scroll;
}

// Line feeds on the window's last row, as on a terminal: the window moves
// down the buffer, or the buffer's lines move up when it is at the end.
void WindowsConsole::scroll_up(int lines) {
  SetConsoleCursorPosition(out_, buffer_cell(rows(), 1));
  write_console(std::wstring(static_cast<std::size_t>(lines), L'\n'));
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out_, &info)) return;
  // The window follows the cursor; where a console leaves it behind, the
  // window is brought down to it.
  if (info.dwCursorPosition.Y > info.srWindow.Bottom) {
    const SHORT down = static_cast<SHORT>(info.dwCursorPosition.Y - info.srWindow.Bottom);
    SMALL_RECT moved = info.srWindow;
    moved.Top = static_cast<SHORT>(moved.Top + down);
    moved.Bottom = static_cast<SHORT>(moved.Bottom + down);
    SetConsoleWindowInfo(out_, TRUE, &moved);
    GetConsoleScreenBufferInfo(out_, &info);
  }
  window_.left = info.srWindow.Left;
  window_.top = info.srWindow.Top;
  buffer_columns_ = info.dwSize.X;
  shown_cursor_.reset();
}

void WindowsConsole::clear_screen() {
  flush_pending();
  model_.clear();
  in_place_ = false;
  written_.clear();
  const WORD fill = attribute();
  // A window as wide as the buffer is one run of cells; otherwise each row is.
  const bool one_run = window_.left == 0 && buffer_columns_ == columns();
  const int runs = one_run ? 1 : rows();
  const DWORD cells = static_cast<DWORD>(one_run ? rows() * columns() : columns());
  for (int row = 1; row <= runs; ++row) {
    DWORD done = 0;
    FillConsoleOutputCharacterW(out_, L' ', cells, buffer_cell(row, 1), &done);
    FillConsoleOutputAttribute(out_, fill, cells, buffer_cell(row, 1), &done);
  }
}

void WindowsConsole::write_text(std::string_view text) {
  const CursorState at = model_.cursor();
  // What the model writes: the characters that fit, '?' for one that
  // cannot be shown (never a control character to the console).
  std::string shown;
  bool plain = true;
  int column = at.column;
  for (std::size_t i = 0; i < text.size();) {
    const ShownCharacter c = shown_character(text, i);
    if (column + c.cells - 1 > columns()) break;
    shown.append(c.shown);
    plain = plain && c.shown.size() == 1;
    column += c.cells;
    i += c.size;
  }
  model_.write_text(text);
  if (shown.empty()) return;
  note_written(at.row, at.column, column - 1);
  queue_text(at.row, at.column, attribute(), utf16(shown), model_.cursor().column, plain);
}

void WindowsConsole::note_written(int row, int first, int last) {
  if (row > lowest_written_row_) {
    lowest_written_row_ = row;
    note_leave_position();
  }
  if (written_.size() < static_cast<std::size_t>(row))
    written_.resize(static_cast<std::size_t>(row));
  Span& span = written_[static_cast<std::size_t>(row - 1)];
  if (span.last < span.first) {
    span = {first, last};
  } else {
    span = {std::min(span.first, first), std::max(span.last, last)};
  }
}

void WindowsConsole::queue_text(int row, int column, WORD attribute, std::wstring_view text,
                                int end_column, bool plain) {
  if (!pending_.empty() &&
      (row != pending_row_ || column != pending_end_column_ || attribute != pending_attribute_)) {
    flush_pending();
  }
  if (pending_.empty()) {
    pending_row_ = row;
    pending_column_ = column;
    pending_attribute_ = attribute;
    pending_plain_ = true;
  }
  pending_.append(text);
  pending_end_column_ = end_column;
  pending_plain_ = pending_plain_ && plain;
}

void WindowsConsole::flush_pending() {
  if (pending_.empty()) return;
  show_attribute(pending_attribute_);
  show_cursor_at(pending_row_, pending_column_);
  write_console(pending_);
  // Past the window's last column the cursor is off the window, which the
  // console then scrolls after it when the buffer is wider.
  const bool reached_edge = pending_end_column_ > columns();
  // After other than ASCII the console's idea of the cells may differ.
  if (pending_plain_ && !reached_edge) {
    shown_cursor_ = {pending_row_, pending_end_column_};
  } else {
    shown_cursor_.reset();
  }
  pending_.clear();
  if (reached_edge && window_.left + columns() < buffer_columns_) keep_window();
}

// The window back where the console's cells are, if it has moved.
void WindowsConsole::keep_window() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out_, &info)) return;
  if (info.srWindow.Left == window_.left && info.srWindow.Top == window_.top) return;
  const SMALL_RECT window{static_cast<SHORT>(window_.left), static_cast<SHORT>(window_.top),
                          static_cast<SHORT>(window_.left + columns() - 1),
                          static_cast<SHORT>(window_.top + rows() - 1)};
  SetConsoleCursorPosition(out_, buffer_cell(pending_row_, columns()));
  SetConsoleWindowInfo(out_, TRUE, &window);
  shown_cursor_ = {pending_row_, columns()};
}

void WindowsConsole::write_console(std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(out_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(std::min<std::size_t>(written, text.size()));
  }
}

void WindowsConsole::show_attribute(WORD attribute) {
  if (shown_attribute_ == attribute) return;
  SetConsoleTextAttribute(out_, attribute);
  shown_attribute_ = attribute;
}

void WindowsConsole::show_cursor_at(int row, int column) {
  column = std::min(column, columns());
  if (shown_cursor_ == std::pair{row, column}) return;
  SetConsoleCursorPosition(out_, buffer_cell(row, column));
  shown_cursor_ = {row, column};
}

void WindowsConsole::show_cursor_shape() {
  const CursorState& cursor = model_.cursor();
  const ShownCursor wanted{
      static_cast<DWORD>(cursor_height_percent(cursor.first_line, cursor.last_line)),
      cursor.visible};
  if (shown_shape_ == wanted) return;
  const CONSOLE_CURSOR_INFO info{wanted.height, wanted.visible ? TRUE : FALSE};
  SetConsoleCursorInfo(out_, &info);
  shown_shape_ = wanted;
}

void WindowsConsole::flush() {
  flush_pending();
  show_cursor_at(model_.cursor().row, model_.cursor().column);
  show_cursor_shape();
}

void WindowsConsole::beep() {
  if (bell_through_beep_) {
    flush_pending();
    Beep(800, 50);
    return;
  }
  // BEL moves no cursor: it may ride along with the text kept.
  if (!pending_.empty()) {
    pending_.push_back(L'\a');
  } else {
    write_console(L"\a");
  }
}

// The whole screen again from the model, or only what was written when
// the console started in place.
void WindowsConsole::repaint() {
  flush_pending();
  shown_cursor_.reset();
  for (int row = 1; row <= rows(); ++row) {
    if (!in_place_) {
      repaint_row(row, 1, columns());
    } else if (static_cast<std::size_t>(row) <= written_.size()) {
      const Span& span = written_[static_cast<std::size_t>(row - 1)];
      if (span.first <= span.last) repaint_row(row, span.first, std::min(span.last, columns()));
    }
  }
  flush();
}

void WindowsConsole::repaint_row(int row, int first, int last) {
  int column = first;
  // A wide character's second half is drawn with its first.
  while (column <= last && model_.is_continuation(row, column)) ++column;
  while (column <= last) {
    const Cell& start = model_.cell(row, column);
    const int run_start = column;
    std::string text;
    bool plain = true;
    while (column <= last) {
      const Cell& cell = model_.cell(row, column);
      if (cell.foreground != start.foreground || cell.background != start.background) break;
      text += cell.text;
      plain = plain && cell.text.size() <= 1;
      ++column;
    }
    queue_text(row, run_start, text_attribute(start.foreground, start.background), utf16(text),
               column, plain);
  }
}

DWORD constexpr records_per_read = 128;

void WindowsConsole::read_input() {
  INPUT_RECORD records[records_per_read];
  while (keys_.empty() && !resize_pending_) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(in_, &waiting)) console_gone();
    if (waiting == 0) return;
    DWORD count = 0;
    if (!ReadConsoleInputW(in_, records, std::min(waiting, records_per_read), &count)) {
      console_gone();
    }
    if (count == 0) return;
    for (DWORD i = 0; i < count; ++i) take_record(records[i]);
    input_drained_ = count == waiting;
  }
}

void WindowsConsole::take_record(const INPUT_RECORD& record) {
  switch (record.EventType) {
    case KEY_EVENT: {
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      const WindowsKeyEvent event{key.bKeyDown != 0, key.wVirtualKeyCode, key.wVirtualScanCode,
                                  static_cast<char16_t>(key.uChar.UnicodeChar),
                                  key.dwControlKeyState};
      translated_.clear();
      for (int repeat = std::max<int>(key.wRepeatCount, 1); repeat > 0; --repeat) {
        key_reader_.read(event, translated_);
      }
      keys_.insert(keys_.end(), translated_.begin(), translated_.end());
      return;
    }
    case MOUSE_EVENT: {
      if (!clicks_on_) return;
      const MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
      const WindowsMouseEvent event{mouse.dwMousePosition.X, mouse.dwMousePosition.Y,
                                    mouse.dwButtonState, mouse.dwEventFlags};
      if (const auto click = mouse_reader_.read(event, window_)) {
        keys_.push_back(click_event);
        clicks_.push_back(*click);
      }
      return;
    }
    case WINDOW_BUFFER_SIZE_EVENT:
      check_size();
      return;
    default:
      return;  // focus and menu events
  }
}

void WindowsConsole::check_size() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out_, &info)) return;
  const ConsoleWindow now = window_of(info);
  if (now.rows < 1 || now.columns < 1) return;
  buffer_columns_ = info.dwSize.X;
  const bool resized = now.rows != rows() || now.columns != columns();
  if (!resized && now.left == window_.left && now.top == window_.top) return;
  flush_pending();
  window_ = now;
  if (resized) {
    model_.resize(now.rows, now.columns);
    resize_pending_ = true;
  }
  note_leave_position();
  repaint();
}

// The console's input has gone (the console was closed or freed): nothing
// can come any more, and waiting would only spin. The program ends as a
// console's closing ends it, with the settings given back.
void WindowsConsole::console_gone() {
  give_back_from_handler();
  ExitProcess(console_closed_status);
}

void WindowsConsole::take_back_if_given_back() {
  if (!process_console.given_back.exchange(false)) return;
  // The program's own handler went on after Ctrl-C (or the like).
  apply_modes();
  repaint();
}

std::optional<KeyPress> WindowsConsole::poll_key() {
  take_back_if_given_back();
  if (keys_.empty() && !resize_pending_) {
    // Once after a read that took everything: asking again at once would
    // cost a call to the console per key for nothing.
    if (input_drained_) {
      input_drained_ = false;
    } else {
      read_input();
    }
  }
  if (resize_pending_) {
    resize_pending_ = false;
    return resize_event;
  }
  if (!keys_.empty()) {
    const KeyPress key = keys_.front();
    keys_.pop_front();
    if (key == click_event) {
      last_click_ = clicks_.front();
      clicks_.pop_front();
    }
    return key;
  }
  flush();
  return std::nullopt;
}

void WindowsConsole::wait_for_key() {
  take_back_if_given_back();
  if (!keys_.empty() || resize_pending_) return;
  flush();
  input_drained_ = false;
  if (WaitForSingleObject(in_, INFINITE) == WAIT_FAILED) console_gone();
}

bool WindowsConsole::report_clicks(bool on) {
  if (on == clicks_on_) return true;
  clicks_on_ = on;
  SetConsoleMode(in_, input_mode());
  return true;
}

}  // namespace

std::unique_ptr<Console> open_windows_console(int min_rows, int min_columns,
                                              const TerminalOptions& options, std::string& error) {
  if (process_console.open) {
    error = "the terminal is already open";
    return nullptr;
  }
  ConsoleHandles handles;
  if (!find_handles(options, handles, error)) return nullptr;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(handles.output, &info)) {
    error = "cannot read the console's size: " + last_error_text();
    return nullptr;
  }
  const ConsoleWindow window = window_of(info);
  if (window.rows < min_rows || window.columns < min_columns) {
    error = "the console window is " + size_text(window.columns, window.rows) + "; at least " +
            size_text(min_columns, min_rows) + " (columns x rows) is needed";
    return nullptr;
  }
  SavedConsole saved;
  if (!save_console(handles, saved, error)) return nullptr;
  process_console.saved = saved;
  process_console.open = true;
  auto console = std::make_unique<WindowsConsole>(std::move(handles), info, options);
  if (!console->start(error)) return nullptr;
  if (options.find_cursor) console->start_at(info.dwCursorPosition);
  return console;
}

}  // namespace fieldentry
