/*
 * Joins the console's input and output to the Console interface: input records become key, click
 * and resize events, and text goes through the screen part, which draws on a flush. Callers
 * alternate poll_key, which hands out one event at a time, with wait_for_key, which sleeps once
 * nothing is queued. Both first take the console back if a handler gave it back meanwhile, and the
 * drawing, polling and clipboard methods check for a hang-up first. The cell where the handlers
 * leave the cursor is noted again whenever it may have moved.
 */
#include "terminal/windows/windows_console.h"

#include <algorithm>
#include <climits>

#include "console/characters.h"
#include "terminal/open_terminal.h"

namespace fieldentry {

// The screen takes its output handle from io_, so io_ must stay declared before screen_: members
// are initialised in the order of their declaration.
WindowsConsole::WindowsConsole(std::unique_ptr<WindowsIo> io,
                               const CONSOLE_SCREEN_BUFFER_INFO& info,
                               const TerminalOptions& options)
    : io_(std::move(io)),
      screen_(io_->output(), info),
      ctrl_c_as_key_(options.ctrl_c_as_key),
      fresh_rows_(options.fresh_rows) {}

// The leave position is noted before the handlers go in, as one may run at once and read it. If
// the modes are refused the handlers are already installed, so the object must still be destroyed
// to undo them.
bool WindowsConsole::start(std::string& error) {
  note_leave_position();
  io_->start(ctrl_c_as_key_);
  if (!apply_modes()) {
    error = "cannot set the console's modes: " + last_error_text();
    return false;
  }
  return true;
}

bool WindowsConsole::apply_modes() {
  const bool set = io_->apply_modes();
  screen_.forget_shown();
  return set;
}

// The handlers give the rest back (io_, destroyed after this).
WindowsConsole::~WindowsConsole() {
  if (!io_->started() || io_->hung_up()) return;
  screen_.flush_pending();
  screen_.leave(io_->saved_attributes());
}

void WindowsConsole::note_leave_position() { io_->leave_cursor_at(screen_.handler_leave_cell()); }

void WindowsConsole::start_at(COORD cursor) {
  screen_.start_in_place(cursor, fresh_rows_);
  note_leave_position();
  screen_.flush();
}

// Converts in two passes, the first only to learn the length. A two-byte "é" gives wide = 1, so
// room for two characters is allocated, the second for the terminator. Empty text converts to
// length 0 and returns false, leaving the clipboard as it was.
bool WindowsConsole::copy_to_clipboard(std::string_view text) {
  if (io_->hung_up() || text.size() > static_cast<std::size_t>(INT_MAX / 2)) return false;
  const int size = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (wide <= 0) return false;
  // The clipboard owns the memory once it takes it.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (static_cast<SIZE_T>(wide) + 1) * sizeof(wchar_t));
  if (memory == nullptr) return false;
  auto* chars = static_cast<wchar_t*>(GlobalLock(memory));
  if (chars == nullptr) {
    GlobalFree(memory);
    return false;
  }
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, chars, wide);
  // Given an explicit size, the conversion writes no terminator, which CF_UNICODETEXT needs.
  chars[wide] = L'\0';
  GlobalUnlock(memory);
  if (OpenClipboard(nullptr) == 0) {
    GlobalFree(memory);
    return false;
  }
  EmptyClipboard();
  const bool taken = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  CloseClipboard();
  if (!taken) GlobalFree(memory);
  return taken;
}

void WindowsConsole::clear_screen() {
  // Once the console has gone only the model changes.
  if (io_->hung_up()) {
    screen_.model().clear();
    return;
  }
  screen_.clear();
}

void WindowsConsole::write_text(std::string_view text) {
  if (io_->hung_up()) {
    screen_.model().write_text(text);
    return;
  }
  // Only a write on a lower row than before moves where the handlers leave
  // the cursor.
  if (screen_.write_text(text)) note_leave_position();
}

// Loops because a whole batch of records may yield neither key nor resize, focus events for
// instance.
void WindowsConsole::read_input() {
  while (keys_.empty() && !resize_pending_) {
    bool took_all = false;
    const std::span<const INPUT_RECORD> records = io_->read(took_all);
    if (records.empty()) return;
    for (const INPUT_RECORD& record : records) take_record(record);
    input_drained_ = took_all;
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
      // A held key may arrive as one record with a count: 3 feeds the reader three times, and 0
      // counts as 1.
      for (int repeat = std::max<int>(key.wRepeatCount, 1); repeat > 0; --repeat) {
        key_reader_.read(event, translated_);
      }
      keys_.insert(keys_.end(), translated_.begin(), translated_.end());
      return;
    }
    case MOUSE_EVENT: {
      if (!io_->mouse_input()) return;
      const MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
      const WindowsMouseEvent event{mouse.dwMousePosition.X, mouse.dwMousePosition.Y,
                                    mouse.dwButtonState, mouse.dwEventFlags};
      if (const auto click = mouse_reader_.read(event, screen_.window())) {
        // Both queues grow together, so the front click belongs to the first click_event in keys_.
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
  const WindowsScreen::WindowChange change = screen_.follow_window();
  if (change == WindowsScreen::WindowChange::none) return;
  // A flag, not a queue: several resizes before the next poll reach the program as one event.
  if (change == WindowsScreen::WindowChange::resized) resize_pending_ = true;
  note_leave_position();
  screen_.repaint();
}

void WindowsConsole::take_back_if_given_back() {
  if (!io_->given_back_meanwhile()) return;
  // The program's own handler went on after Ctrl-C (or the like).
  apply_modes();
  screen_.repaint();
}

std::optional<KeyPress> WindowsConsole::poll_key() {
  // Whatever was still to come is the hang-up's: the console is gone.
  if (io_->hung_up()) return hangup_event;
  take_back_if_given_back();
  if (keys_.empty() && !resize_pending_) {
    // Once after a read that took everything: asking again at once would
    // cost a call to the console per key for nothing.
    if (input_drained_) {
      // With one key waiting, the first poll reads and returns it, the second only clears this
      // flag and reports no key, and the third asks the console again.
      input_drained_ = false;
    } else {
      read_input();
    }
  }
  // A resize goes ahead of keys already queued, which stay for later polls.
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
  // The read above may itself have found the console gone.
  if (io_->hung_up()) return hangup_event;
  // Drawing waits until no event is left, so a burst of keys costs one flush.
  screen_.flush();
  return std::nullopt;
}

void WindowsConsole::wait_for_key() {
  if (io_->hung_up()) return;
  take_back_if_given_back();
  if (!keys_.empty() || resize_pending_) return;
  screen_.flush();
  // Without this, the poll after the wait would skip its read and miss the input that ended it.
  input_drained_ = false;
  io_->wait();
}

bool WindowsConsole::wait_for_key(std::chrono::steady_clock::time_point deadline) {
  take_back_if_given_back();
  if (!keys_.empty() || resize_pending_) return true;
  screen_.flush();
  input_drained_ = false;
  return io_->wait_until(deadline);
}

bool WindowsConsole::report_clicks(bool on) {
  if (on == io_->mouse_input()) return true;
  io_->set_mouse_input(on);
  return true;
}

std::unique_ptr<Console> open_windows_console(int min_rows, int min_columns,
                                              const TerminalOptions& options, std::string& error) {
  std::unique_ptr<WindowsIo> io = WindowsIo::open(options, error);
  if (!io) return nullptr;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(io->output(), &info)) {
    error = "cannot read the console's size: " + last_error_text();
    return nullptr;
  }
  const ConsoleWindow window = window_of(info);
  if (window.rows < min_rows || window.columns < min_columns) {
    error = "the console window is " + size_text(window.columns, window.rows) + "; at least " +
            size_text(min_columns, min_rows) + " (columns x rows) is needed";
    return nullptr;
  }
  if (!io->save(error)) return nullptr;
  auto console = std::make_unique<WindowsConsole>(std::move(io), info, options);
  // On failure the console's destructor gives back what start had already changed.
  if (!console->start(error)) return nullptr;
  if (options.find_cursor) console->start_at(info.dwCursorPosition);
  return console;
}

}  // namespace fieldentry
