/*
 * Keeps a model of the window and brings the console's cells in line with it, sending as few
 * console calls as it can. Text goes into the model first, then gathers in one pending run of
 * adjacent cells sharing an attribute; flush_pending writes that run, and flush then puts the
 * cursor and its shape where the model has them. The attribute, cursor and shape last sent are
 * remembered so that repeats are skipped, and forgotten where the console may have moved by
 * itself. Positions are window cells from 1, turned into buffer cells through window_, so window_
 * must be current before anything is sent.
 */
#include "terminal/windows/windows_screen.h"

#include <fieldentry/text.h>

#include <algorithm>
#include <utility>

namespace fieldentry {
namespace {

// The first conversion only measures, the second fills. Empty text returns early because
// MultiByteToWideChar treats a length of 0 as an error.
std::wstring utf16(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

// Wine's console (which says so through ntdll) writes no BEL to the
// terminal it runs in.
bool console_drops_bell() {
  // GetModuleHandleW adds no reference to the module, so there is nothing to release.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

// Lines are eighths of a cell, both ends included: 6 to 7 gives 2 * 100 / 8 = 25 percent, 0 to 7
// gives 100. A first line below the last one gives zero or less, which the minimum raises to a
// height the console accepts.
int cursor_height_percent(int first_line, int last_line) {
  first_line = std::clamp(first_line, 0, 7);
  last_line = std::clamp(last_line, 0, 7);
  return std::max((last_line - first_line + 1) * 100 / 8, smallest_cursor_height);
}

unsigned short text_attribute(int foreground, int background, int style, unsigned short own) {
  // Defaults are resolved before the swap, so reverse works on them too: with own 0x07, default on
  // default becomes 7 on 0, and reversed 0 on 7, which is 0x70.
  if (foreground == color::terminal_default) foreground = own & 0x0F;
  if (background == color::terminal_default) background = (own >> 4) & 0x0F;
  // The classic console shows COMMON_LVB_REVERSE_VIDEO only for some code
  // pages: the colours are swapped instead.
  if ((style & text_style::reverse) != 0) std::swap(foreground, background);
  const unsigned underline = (style & text_style::underline) != 0 ? COMMON_LVB_UNDERSCORE : 0;
  return static_cast<unsigned short>(static_cast<unsigned>(std::clamp(foreground, 0, 15)) |
                                     static_cast<unsigned>(std::clamp(background, 0, 15)) << 4 |
                                     underline);
}

// srWindow's edges are inclusive, hence the + 1: Top 10 and Bottom 34 make 25 rows.
ConsoleWindow window_of(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  return {info.srWindow.Left, info.srWindow.Top, info.srWindow.Bottom - info.srWindow.Top + 1,
          info.srWindow.Right - info.srWindow.Left + 1};
}

// The model takes its size from window_, so window_ has to stay declared ahead of model_. Of the
// console's attribute only the low byte, the two colours, is kept; underline and the like are
// dropped.
WindowsScreen::WindowsScreen(HANDLE output, const CONSOLE_SCREEN_BUFFER_INFO& info)
    : out_(output),
      window_(window_of(info)),
      buffer_columns_(info.dwSize.X),
      model_(window_.rows, window_.columns),
      own_(static_cast<WORD>(info.wAttributes & 0xFF)),
      bell_through_beep_(console_drops_bell()) {}

// The cursor comes in buffer cells from 0 and is passed on in window cells from 1: Y 40 with the
// window's top at 20 is row 21. Only the model's cursor is placed here; the console's follows at
// the next flush.
void WindowsScreen::start_in_place(COORD cursor, int fresh_rows) {
  const DrawnArea::Start start = drawn_.start_in_place(
      cursor.Y - window_.top + 1, cursor.X - window_.left + 1, rows(), columns(), fresh_rows);
  if (start.scroll > 0) scroll_up(start.scroll);
  model_.move_cursor(start.row, start.column);
}

// Line feeds on the window's last row, as on a terminal: the window moves
// down the buffer, or the buffer's lines move up when it is at the end.
void WindowsScreen::scroll_up(int lines) {
  // A line feed scrolls only from the last row, so the cursor goes there first.
  SetConsoleCursorPosition(out_, buffer_cell(rows(), 1));
  write_console(std::wstring(static_cast<std::size_t>(lines), L'\n'));
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out_, &info)) return;
  // The window follows the cursor; where a console leaves it behind, the
  // window is brought down to it.
  if (info.dwCursorPosition.Y > info.srWindow.Bottom) {
    // Top and Bottom move by the same amount, keeping the window's height: with Bottom at 29 and
    // the cursor at 32, both go down 3.
    const SHORT down = static_cast<SHORT>(info.dwCursorPosition.Y - info.srWindow.Bottom);
    SMALL_RECT moved = info.srWindow;
    moved.Top = static_cast<SHORT>(moved.Top + down);
    moved.Bottom = static_cast<SHORT>(moved.Bottom + down);
    SetConsoleWindowInfo(out_, TRUE, &moved);
    // Read again, since the origin stored below must be the one after the move.
    GetConsoleScreenBufferInfo(out_, &info);
  }
  window_.left = info.srWindow.Left;
  window_.top = info.srWindow.Top;
  buffer_columns_ = info.dwSize.X;
  shown_cursor_.reset();
}

void WindowsScreen::clear() {
  // Text still pending has to go out before the blanking, or a later flush would write it over the
  // cleared cells.
  flush_pending();
  model_.clear();
  drawn_.clear();
  // A clear blanks in the colours alone, as the model does.
  const WORD fill =
      text_attribute(model_.foreground(), model_.background(), text_style::plain, own_);
  // A window as wide as the buffer is one run of cells; otherwise each row is.
  const bool one_run = window_.left == 0 && buffer_columns_ == columns();
  // A fill runs on into the next buffer row. An 80 by 25 window in an 80 column buffer takes one
  // fill of 2000 cells; in a 120 column buffer that would blank cells beside the window, so 25
  // fills of 80 are made.
  const int runs = one_run ? 1 : rows();
  const DWORD cells = static_cast<DWORD>(one_run ? rows() * columns() : columns());
  for (int row = 1; row <= runs; ++row) {
    DWORD done = 0;
    FillConsoleOutputCharacterW(out_, L' ', cells, buffer_cell(row, 1), &done);
    FillConsoleOutputAttribute(out_, fill, cells, buffer_cell(row, 1), &done);
  }
}

bool WindowsScreen::write_text(std::string_view text) {
  // A copy, because the model's own cursor moves when it writes the text below.
  const CursorState at = model_.cursor();
  // What the model writes: the characters that fit, '?' for one that
  // cannot be shown (never a control character to the console).
  std::string shown;
  bool plain = true;
  int column = at.column;
  for (std::size_t i = 0; i < text.size();) {
    const ShownCharacter c = shown_character(text, i);
    // A wide character must fit whole: at column 80 of 80, two cells would end at 81, so the text
    // stops there.
    if (column + c.cells - 1 > columns()) break;
    shown.append(c.shown);
    plain = plain && c.shown.size() == 1;
    column += c.cells;
    i += c.size;
  }
  // The model writes before the run is queued, because its cursor afterwards gives the run's end
  // column.
  model_.write_text(text);
  if (shown.empty()) return false;
  const bool lower = drawn_.note_written(at.row, at.column, column - 1);
  queue_text(at.row, at.column, attribute(), utf16(shown), model_.cursor().column, plain);
  return lower;
}

void WindowsScreen::queue_text(int row, int column, WORD attribute, std::wstring_view text,
                               int end_column, bool plain) {
  // Text joins the run only where that ended, in the same attribute. Five cells from column 10 end
  // at 15, so text at 15 joins and text at 20 sends the run first.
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

void WindowsScreen::flush_pending() {
  if (pending_.empty()) return;
  // Attribute and position must be set before the write, which uses whatever the console has at
  // that moment.
  show_attribute(pending_attribute_);
  show_cursor_at(pending_row_, pending_column_);
  write_console(pending_);
  // Past the window's last column the cursor is off the window, which the
  // console then scrolls after it when the buffer is wider.
  const bool reached_edge = pending_end_column_ > columns();
  // After other than ASCII the console's idea of the cells may differ.
  if (pending_plain_ && !reached_edge) {
    // Plain text takes one cell per character, so the console's cursor is known to be at the end
    // column and the next run there needs no positioning call.
    shown_cursor_ = {pending_row_, pending_end_column_};
  } else {
    shown_cursor_.reset();
  }
  pending_.clear();
  // Only a buffer with columns to the right of the window lets it scroll sideways. pending_row_
  // outlives the clearing above, and keep_window relies on it.
  if (reached_edge && window_.left + columns() < buffer_columns_) keep_window();
}

// The window back where the console's cells are, if it has moved.
void WindowsScreen::keep_window() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out_, &info)) return;
  if (info.srWindow.Left == window_.left && info.srWindow.Top == window_.top) return;
  const SMALL_RECT window{static_cast<SHORT>(window_.left), static_cast<SHORT>(window_.top),
                          static_cast<SHORT>(window_.left + columns() - 1),
                          static_cast<SHORT>(window_.top + rows() - 1)};
  // The cursor is brought back to the window's last column before the window is restored, so that
  // it lies inside it.
  SetConsoleCursorPosition(out_, buffer_cell(pending_row_, columns()));
  SetConsoleWindowInfo(out_, TRUE, &window);
  shown_cursor_ = {pending_row_, columns()};
}

void WindowsScreen::write_console(std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    // A write may take only part of the text, so the rest is tried again. A failure, or a write of
    // nothing, drops the rest rather than looping for ever.
    if (!WriteConsoleW(out_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(std::min<std::size_t>(written, text.size()));
  }
}

void WindowsScreen::show_attribute(WORD attribute) {
  // An empty optional equals no attribute, so after forget_shown the call is made.
  if (shown_attribute_ == attribute) return;
  SetConsoleTextAttribute(out_, attribute);
  shown_attribute_ = attribute;
}

void WindowsScreen::show_cursor_at(int row, int column) {
  // After a full row the model's cursor can be one past the edge; column 81 of 80 is shown at 80.
  column = std::min(column, columns());
  if (shown_cursor_ == std::pair{row, column}) return;
  SetConsoleCursorPosition(out_, buffer_cell(row, column));
  shown_cursor_ = {row, column};
}

void WindowsScreen::show_cursor_shape() {
  const CursorState& cursor = model_.cursor();
  const ShownCursor wanted{
      static_cast<DWORD>(cursor_height_percent(cursor.first_line, cursor.last_line)),
      cursor.visible};
  if (shown_shape_ == wanted) return;
  const CONSOLE_CURSOR_INFO info{wanted.height, wanted.visible ? TRUE : FALSE};
  SetConsoleCursorInfo(out_, &info);
  shown_shape_ = wanted;
}

// The shape is sent again at once; the attribute and position wait until the next output needs
// them.
void WindowsScreen::forget_shown() {
  shown_cursor_.reset();
  shown_attribute_.reset();
  shown_shape_.reset();
  show_cursor_shape();
}

void WindowsScreen::flush() {
  // The text goes first, since writing it moves the console's cursor away from where the model
  // wants it.
  flush_pending();
  show_cursor_at(model_.cursor().row, model_.cursor().column);
  show_cursor_shape();
}

void WindowsScreen::beep() {
  if (bell_through_beep_) {
    // Beep returns only when its tone has ended, so the kept text is shown before the 50
    // milliseconds pass.
    flush_pending();
    Beep(800, 50);
    return;
  }
  // BEL moves no cursor: it may ride along with the text kept.
  if (!pending_.empty()) {
    // The run's end column stays as it is, so following text can still join. The bell sounds when
    // the run is flushed.
    pending_.push_back(L'\a');
  } else {
    write_console(L"\a");
  }
}

void WindowsScreen::repaint() {
  flush_pending();
  shown_cursor_.reset();
  for (int row = 1; row <= rows(); ++row) {
    // When drawing in place, only the recorded spans are redrawn and the other cells are left
    // alone. A span reaching past the present width is cut to it.
    if (!drawn_.in_place()) {
      repaint_row(row, 1, columns());
      continue;
    }
    const DrawnArea::Span span = drawn_.span(row);
    if (!span.empty()) repaint_row(row, span.first, std::min(span.last, columns()));
  }
  flush();
}

void WindowsScreen::repaint_row(int row, int first, int last) {
  int column = first;
  // A wide character's second half is drawn with its first.
  while (column <= last && model_.is_continuation(row, column)) ++column;
  while (column <= last) {
    const Cell& start = model_.cell(row, column);
    const int run_start = column;
    std::string text;
    bool plain = true;
    // The first cell always matches itself, so each run advances at least one column. Cells 10 to
    // 19 in another colour split an 80 column row into 1-9, 10-19 and 20-80.
    while (column <= last) {
      const Cell& cell = model_.cell(row, column);
      if (cell.foreground != start.foreground || cell.background != start.background ||
          cell.style != start.style) {
        break;
      }
      text += cell.text;
      plain = plain && cell.text.size() <= 1;
      ++column;
    }
    queue_text(row, run_start,
               text_attribute(start.foreground, start.background, start.style, own_), utf16(text),
               column, plain);
  }
}

WindowsScreen::WindowChange WindowsScreen::follow_window() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out_, &info)) return WindowChange::none;
  const ConsoleWindow now = window_of(info);
  if (now.rows < 1 || now.columns < 1) return WindowChange::none;
  // Stored even when the window stayed put, because the buffer's width can change alone.
  buffer_columns_ = info.dwSize.X;
  const bool resized = now.rows != rows() || now.columns != columns();
  if (!resized && now.left == window_.left && now.top == window_.top) return WindowChange::none;
  // The pending run was queued for the old origin, so it must go out before window_ changes.
  // Nothing is redrawn here; the result tells the caller what happened, and a window both moved
  // and resized counts as resized.
  flush_pending();
  window_ = now;
  if (!resized) return WindowChange::moved;
  model_.resize(now.rows, now.columns);
  return WindowChange::resized;
}

COORD WindowsScreen::handler_leave_cell() const {
  // A leave row below the window is brought up to its last row, as this only names a cell and
  // scrolls nothing.
  return buffer_cell(std::min(drawn_.leave_row(rows()), rows()), 1);
}

void WindowsScreen::leave(WORD attributes) {
  SetConsoleTextAttribute(out_, attributes);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out_, &info)) return;
  COORD at = buffer_cell(drawn_.leave_row(rows()), 1);
  if (at.Y < info.dwSize.Y) {
    SetConsoleCursorPosition(out_, at);
    return;
  }
  // The row wanted is past the buffer's end: in 300 rows, Y 300 does not exist, so a line feed
  // from 299 moves the lines up and leaves a fresh row.
  at.Y = static_cast<SHORT>(info.dwSize.Y - 1);
  SetConsoleCursorPosition(out_, at);
  write_console(L"\n");
}

}  // namespace fieldentry
