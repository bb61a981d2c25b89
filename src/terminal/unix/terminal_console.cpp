#include "terminal/unix/terminal_console.h"

#include <fieldentry/terminal_console.h>
#include <fieldentry/text.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "console/characters.h"
#include "terminal/open_terminal.h"
#include "terminal/unix/exact_keys.h"

namespace fieldentry {
namespace {

constexpr int default_escape_delay_ms = 25;
// How long open_terminal waits for the terminal to say where its cursor is.
// Terminals answer within milliseconds, and over ssh within the link's round
// trip; a link slower than this gets the fallback, and its answer, when it
// comes, is dropped. A terminal that never answers costs this much once.
constexpr int cursor_report_timeout_ms = 500;
// How long a console drawn in place waits for it after a resize or Ctrl-Z.
constexpr int relocation_timeout_ms = 500;
// A wait for a key this long is a pause in the typing.
constexpr int pause_ms = 1000;

// The decoder's clock is steady_clock's, so that its deadline is the
// program's without conversion.
std::int64_t now_ms() {
  using std::chrono::milliseconds;
  return std::chrono::duration_cast<milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The kernel's idea of the size, or else terminfo's.
bool terminal_size(const TerminalIo& io, int& rows, int& columns) {
  if (io.size(rows, columns)) return true;
  rows = terminfo::number("lines");
  columns = terminfo::number("cols");
  return rows > 0 && columns > 0;
}

int escape_delay_of(const TerminalOptions& options) {
  return options.escape_delay_ms >= 0 ? options.escape_delay_ms : escape_delay_from_environment();
}

KeyDecoderOptions decoder_options(bool utf8, const BracketedPaste& paste) {
  return {.utf8 = utf8, .paste_start = paste.start, .paste_end = paste.end};
}

}  // namespace

int escape_delay_from_environment() {
  const char* value = std::getenv("ESCDELAY");
  if (value == nullptr || *value == '\0') return default_escape_delay_ms;
  char* end = nullptr;
  const long delay = std::strtol(value, &end, 10);
  if (*end != '\0' || delay < 0 || delay > longest_escape_delay_ms) return default_escape_delay_ms;
  return static_cast<int>(delay);
}

// The terminfo backend; open_terminal (open_terminal.cpp) has checked the
// options every backend shares. Nothing on the terminal changes until every
// check here has passed.
std::unique_ptr<Console> open_terminfo_console(int min_rows, int min_columns,
                                               const TerminalOptions& options, std::string& error) {
  std::unique_ptr<TerminalIo> io = TerminalIo::open(options, error);
  if (!io) return nullptr;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "TERM is not set: cannot tell what the terminal is";
    return nullptr;
  }
  int status = 0;
  if (!terminfo::setup(io->output_fd(), status)) {
    error = status == -1
                ? "no terminfo database found"
                : "terminal type '" + as_printable_ascii(term) + "' is not known to terminfo";
    return nullptr;
  }
  TerminalCapabilities caps = load_capabilities(term);
  if (caps.cursor_address.empty()) {
    error = "terminal type '" + as_printable_ascii(term) + "' cannot move the cursor";
    return nullptr;
  }
  int rows = 0;
  int columns = 0;
  if (!terminal_size(*io, rows, columns)) {
    error = "cannot tell the size of the terminal";
    return nullptr;
  }
  if (rows < min_rows || columns < min_columns) {
    error = "the terminal is " + size_text(columns, rows) + "; at least " +
            size_text(min_columns, min_rows) + " (columns x rows) is needed";
    return nullptr;
  }
  auto console = std::make_unique<TerminalConsole>(
      std::move(io), std::move(caps), load_input_capabilities(term), rows, columns, options);
  if (options.find_cursor && !console->find_cursor(error)) return nullptr;
  return console;
}

TerminalConsole::TerminalConsole(std::unique_ptr<TerminalIo> io, TerminalCapabilities caps,
                                 InputCapabilities input, int rows, int columns,
                                 const TerminalOptions& options)
    : io_(std::move(io)),
      utf8_(locale_is_utf8()),
      input_(std::move(input)),
      screen_(std::move(caps), rows, columns, *io_, utf8_),
      decoder_(terminal_key_table(), escape_delay_of(options),
               decoder_options(utf8_, input_.paste)),
      fresh_rows_(options.fresh_rows),
      without_cursor_report_(options.without_cursor_report) {
  if (options.find_cursor) {
    // Until the cursor is found there is nothing to put back but the modes.
    io_->start(options.ctrl_c_as_key, input_.paste.available(), RestoreBytes{});
    return;
  }
  io_->start(options.ctrl_c_as_key, input_.paste.available(), restore_bytes());
  take_screen();
}

TerminalConsole::~TerminalConsole() {
  if (started_ && !io_->hung_up()) {
    io_->write(closing_bytes() + input_.paste.off + (clicks_on_ ? input_.clicks.off : "") +
               (keyboard_protocol_ ? std::string(keyboard_protocol_off) : ""));
  }
}

void TerminalConsole::take_screen() {
  restore_row_ = prompt_row();
  screen_.start();
  if (screen_.shape_changed()) io_->note_shape_changed();
  io_->write(resuming_bytes());
  started_ = true;
}

bool TerminalConsole::find_cursor(std::string& error) {
  const std::optional<CursorReport> report = ask_cursor(cursor_report_timeout_ms, true);
  // Where the protocol is on, Ctrl-C and the other signal keys come as
  // sequences, never the bytes the terminal's driver acts on.
  if (keyboard_protocol_) io_->read_signal_keys();
  if (report) {
    start_at(report->row, report->column);
    return true;
  }
  if (io_->hung_up()) {
    error = "the terminal went away before it reported its cursor position";
    return false;
  }
  if (without_cursor_report_ == TerminalOptions::WithoutCursorReport::bottom_line) {
    start_at_bottom();
    return true;
  }
  error = "the terminal did not report its cursor position";
  return false;
}

// The protocol's question goes first and the device attributes' last:
// terminals answer in order, so the protocol's answer, where one comes, is
// there with the cursor's and waiting for the cursor is all the waiting
// there is. The device attributes' answer comes after it, and is no key.
std::optional<CursorReport> TerminalConsole::ask_cursor(int timeout_ms, bool ask_keyboard) {
  if (ask_keyboard) {
    io_->write(std::string(keyboard_protocol_query) + input_.cursor_query +
               std::string(device_attributes_query));
  } else {
    io_->write(input_.cursor_query);
  }
  std::string arrived;
  std::optional<CursorReport> report;
  const std::int64_t give_up = now_ms() + timeout_ms;
  for (;;) {
    report = find_cursor_report(input_.cursor_report, arrived);
    if (report) {
      arrived.erase(report->at, report->length);
      // The answer to an earlier question comes first, and is out of date.
      if (late_reports_ > 0) {
        --late_reports_;
        report.reset();
        continue;
      }
      break;
    }
    // A terminal that is gone answers nothing.
    if (io_->take_hang_up()) break;
    const std::int64_t left = give_up - now_ms();
    if (left <= 0) {
      ++late_reports_;
      break;
    }
    if (io_->wait_readable(static_cast<int>(left))) {
      char bytes[256];
      arrived.append(bytes, io_->read(bytes, sizeof bytes));
    } else {
      keep_signal_events();
    }
  }
  if (ask_keyboard) keyboard_protocol_ = remove_keyboard_answers(arrived) && !io_->hung_up();
  // Keys typed before the answer (or with it) are the user's.
  if (!arrived.empty()) decoder_.push(arrived, now_ms());
  return report;
}

// Nothing is cleared: what the terminal shows stays, and the console's
// cursor and the encoder's idea of the terminal's start where it is (or on
// the fresh rows below it).
void TerminalConsole::start_at(int row, int column) {
  begin_in_place(screen_.draw_in_place(row, column, fresh_rows_));
}

// Where the cursor is not known, below everything the terminal shows: the
// scroll from its last row makes the first fresh line, whatever the cursor's
// row was.
void TerminalConsole::start_at_bottom() {
  begin_in_place(screen_.draw_in_place_at_bottom(fresh_rows_));
}

void TerminalConsole::begin_in_place(const DrawnArea::Start& start) {
  start_row_ = start.row;
  start_column_ = start.column;
  screen_.move_cursor(start.row, start.column);
  prepare_restore();
  take_screen();
  screen_.flush();
}

int TerminalConsole::prompt_row() const { return screen_.drawn().leave_row(screen_.rows()); }

RestoreBytes TerminalConsole::restore_bytes() const {
  RestoreBytes bytes{screen_.reset_bytes(),
                     screen_.shape_reset_bytes(),
                     screen_.leave_at_row_bytes(prompt_row()),
                     input_.paste.off,
                     clicks_on_ ? input_.clicks.off : std::string(),
                     keyboard_protocol_ ? std::string(keyboard_protocol_off) : std::string(),
                     {}};
  // While suspended, the shell writes where the console drew; on its return
  // the console draws itself again below what the shell wrote.
  if (screen_.in_place() && start_row_ > 0) {
    bytes.suspend_at = screen_.erase_in_place_bytes(start_row_, start_column_,
                                                    std::max(screen_.drawn().home_row() + 1, 1));
  }
  return bytes;
}

std::string TerminalConsole::closing_bytes() {
  // Nothing written below what was there before: the screen's own closing
  // would leave the cursor below the rows written, above that.
  if (screen_.lowest_written_row() < screen_.drawn().home_row()) {
    const RestoreBytes bytes = restore_bytes();
    return bytes.reset + (screen_.shape_changed() ? bytes.shape_reset : "") + bytes.leave_at;
  }
  return screen_.closing_bytes();
}

void TerminalConsole::clear_screen() {
  screen_.clear();
  // From now on the handlers blank what the program cleared below its rows.
  prepare_restore();
}

bool TerminalConsole::report_clicks(bool on) {
  if (!input_.clicks.available()) return false;
  if (on == clicks_on_) return true;
  clicks_on_ = on;
  decoder_.report_clicks(on);
  // The handlers learn to switch reports off before any report can come,
  // and forget it only once they are off.
  if (on) {
    prepare_restore();
    io_->write(input_.clicks.on);
  } else {
    io_->write(input_.clicks.off);
    prepare_restore();
  }
  return true;
}

std::string TerminalConsole::resuming_bytes() const {
  return input_.paste.on + (clicks_on_ ? input_.clicks.on : "") +
         (keyboard_protocol_ ? std::string(keyboard_protocol_on) : "");
}

void TerminalConsole::set_cursor_shape(int first_line, int last_line) {
  screen_.set_cursor_shape(first_line, last_line);
  if (screen_.shape_changed()) io_->note_shape_changed();
}

void TerminalConsole::write_text(std::string_view text) {
  screen_.write_text(text);
  // Only a write on a lower row than before moves where the handlers leave
  // the cursor; that happens once per row at most.
  if (prompt_row() != restore_row_) prepare_restore();
}

void TerminalConsole::prepare_restore() {
  io_->prepare_restore(restore_bytes());
  restore_row_ = prompt_row();
}

// Where the terminal has bracketed paste, its signal keys come as bytes, so
// that inside a paste they are text; typed, they are the signals they were.
std::optional<KeyPress> TerminalConsole::poll_key() {
  for (;;) {
    // Whatever was still to come is the hang-up's: the terminal is gone.
    if (io_->take_hang_up()) return hangup_event;
    const std::optional<KeyPress> key = next_key();
    if (!key && io_->take_hang_up()) return hangup_event;
    if (key) idle_since_.reset();
    if (!key || key->extended || key->code <= 0 || key->code >= 128) return key;
    const int signal_number = io_->signal_for_key(static_cast<char>(key->code));
    if (signal_number == 0) return key;
    screen_.flush();
    io_->send_signal(signal_number);
  }
}

std::optional<KeyPress> TerminalConsole::next_key() {
  act_on_signals();
  if (resize_pending_) {
    resize_pending_ = false;
    return resize_event;
  }
  // Keys already complete need no read. An incomplete sequence is only
  // judged after reading what has arrived since: a late read must not cut a
  // sequence whose rest is already waiting.
  if (auto key = decoder_.next_complete()) return key;
  // The read that brought the last keys took all there was: asking the
  // terminal again at once would cost a system call per key for nothing.
  // Only once, so that a caller that polls without waiting sees every key.
  if (input_drained_ && decoder_.empty()) {
    input_drained_ = false;
  } else {
    if (io_->input_waiting()) {
      read_input();
    } else {
      decoder_.note_quiet(now_ms());
    }
    if (auto key = decoder_.next(now_ms())) return key;
  }
  // Nothing to return: what was written goes to the screen now, so that a
  // program polling in a loop of its own shows its output; and one that
  // never waits here gets the terminal's colours back after a pause too.
  const std::int64_t now = now_ms();
  if (!idle_since_) idle_since_ = now;
  if (const auto pause = pause_end(); pause && now >= *pause) screen_.default_colors();
  screen_.flush();
  return std::nullopt;
}

void TerminalConsole::wait_for_key() { wait_until(std::nullopt); }

bool TerminalConsole::wait_for_key(std::chrono::steady_clock::time_point deadline) {
  using std::chrono::milliseconds;
  // Rounded up: a wait that ends before the deadline would only come back.
  const auto until = std::chrono::ceil<milliseconds>(deadline.time_since_epoch()).count();
  return wait_until(until);
}

std::optional<std::chrono::steady_clock::time_point> TerminalConsole::next_deadline() const {
  using std::chrono::milliseconds;
  using time_point = std::chrono::steady_clock::time_point;
  // Events not acted on yet, and a hang-up poll_key is to report: at once.
  if (resize_pending_ || deferred_events_.any() || io_->hung_up()) {
    return std::chrono::steady_clock::now();
  }
  if (const auto deadline = decoder_.deadline()) return time_point(milliseconds(*deadline));
  if (const auto pause = pause_end()) return time_point(milliseconds(*pause));
  return std::nullopt;
}

// A terminal fills what it blanks by itself (the cells a resize adds, a
// line scrolled in by another program's output) with the colours in
// effect. Between keys the console keeps its own, so that typing costs a
// byte a character; once the user pauses, the terminal's own are put back.
std::optional<std::int64_t> TerminalConsole::pause_end() const {
  if (!screen_.colors_in_effect() || decoder_.deadline()) return std::nullopt;
  return idle_since_.value_or(now_ms()) + pause_ms;
}

bool TerminalConsole::wait_until(std::optional<std::int64_t> until_ms) {
  if (io_->take_hang_up() || act_on_signals() || resize_pending_) return true;
  screen_.flush();
  if (!idle_since_) idle_since_ = now_ms();
  for (;;) {
    const std::int64_t now = now_ms();
    if (until_ms && now >= *until_ms) return false;
    const std::optional<std::int64_t> decoder_deadline = decoder_.deadline();
    const std::optional<std::int64_t> pause = pause_end();
    const std::optional<std::int64_t> own = decoder_deadline ? decoder_deadline : pause;
    const bool own_first = own && (!until_ms || *own <= *until_ms);
    if (!own_first && !until_ms) {
      // Nothing pending: a blocking read waits for the next keys and takes
      // them in the same call (a signal from now on ends it early).
      read_input();
      return true;
    }
    const std::int64_t limit = own_first ? *own : *until_ms;
    if (io_->wait_readable(static_cast<int>(std::clamp<std::int64_t>(limit - now, 0, INT_MAX)))) {
      read_input();
      return true;
    }
    keep_signal_events();
    if (deferred_events_.any()) return true;
    // Woken early by a signal of the program's own: wait on.
    if (now_ms() < limit) continue;
    if (!own_first) return false;
    if (decoder_deadline) return true;  // for poll_key to resolve
    screen_.default_colors();
    screen_.flush();
  }
}

void TerminalConsole::read_input() {
  char bytes[4096];
  const std::size_t count = io_->read(bytes, sizeof bytes);
  if (count == 0) return;
  input_drained_ = count < sizeof bytes;
  std::string kept;
  const std::string_view input = without_late_report(std::string_view(bytes, count), kept);
  if (!input.empty()) decoder_.push(input, now_ms(), input_drained_);
}

// An answer read in one piece is found; one split between reads is not, and
// comes as an unknown key, refused as any is.
std::string_view TerminalConsole::without_late_report(std::string_view input, std::string& kept) {
  if (late_reports_ == 0) return input;
  const std::optional<CursorReport> report = find_cursor_report(input_.cursor_report, input);
  if (!report) return input;
  --late_reports_;
  kept = input;
  kept.erase(report->at, report->length);
  return kept;
}

// After a resize or a suspension the terminal's screen is not what we drew:
// draw it again from the model, at the terminal's size.
bool TerminalConsole::act_on_signals() {
  keep_signal_events();
  const SignalEvents events = std::exchange(deferred_events_, {});
  if (!events.any()) return false;
  // Whatever gave the terminal back switched bracketed paste and mouse
  // reports off.
  if (events.resumed) io_->write(resuming_bytes());
  int rows = 0;
  int columns = 0;
  const bool new_size = terminal_size(*io_, rows, columns) &&
                        (rows != screen_.terminal_rows() || columns != screen_.columns());
  if (!new_size) {
    rows = screen_.terminal_rows();
    columns = screen_.columns();
  }
  const bool suspended = events.resumed && events.suspended;
  const int console_rows = screen_.rows();
  if (screen_.in_place() && start_row_ > 0 && (suspended || new_size)) {
    follow_terminal(suspended, rows, columns);
  } else if (new_size) {
    screen_.resize(rows, columns);
  } else {
    screen_.repaint();
  }
  if (new_size || suspended) prepare_restore();
  // The console's own size: the terminal's, less what a move took.
  if (new_size || screen_.rows() != console_rows) resize_pending_ = true;
  return true;
}

// A terminal may move the lines drawn in place (one that keeps the cursor's
// line in sight when it shrinks, or reflows lines), and the shell writes
// below them while the program is suspended. The cursor's place says
// where they are now: after a resize the lines moved as far as the cursor
// did, on the terminals where they move with it (others move them by rules
// of their own: ResizeMoves); after a suspension the console starts afresh
// on the first free line below what the shell wrote.
// Without an answer, the lines stay where they were, or (after a
// suspension) start on the rows left at the bottom of the screen.
void TerminalConsole::follow_terminal(bool suspended, int rows, int columns) {
  screen_.flush();
  const int cursor_was = screen_.terminal_cursor_row();
  const int lowest_text_was = screen_.lowest_text_terminal_row();
  const int rows_were = screen_.terminal_rows();
  screen_.follow_size(rows, columns);
  int offset = screen_.row_offset();
  const auto follow_cursor = [&] {
    if (const auto cursor = ask_cursor(relocation_timeout_ms)) offset += cursor->row - cursor_was;
  };
  if (suspended) {
    offset = fresh_start_row(ask_cursor(relocation_timeout_ms)) - start_row_;
  } else {
    switch (screen_.capabilities().resize_moves) {
      case ResizeMoves::with_cursor:
        follow_cursor();
        break;
      case ResizeMoves::keeping_lowest_text:
        // A new width reflows the lines, the cursor's with them.
        if (rows < rows_were) {
          offset -= std::max(0, std::max(cursor_was, lowest_text_was) - rows);
        } else {
          follow_cursor();
        }
        break;
      case ResizeMoves::nothing:
        break;
    }
  }
  screen_.draw_in_place_at(offset, start_row_, start_column_);
}

int TerminalConsole::fresh_start_row(const std::optional<CursorReport>& cursor) {
  const int height = std::max({screen_.lowest_written_row() - start_row_ + 1, fresh_rows_, 1});
  const int rows = screen_.terminal_rows();
  // Without an answer, the bottom rows are below whatever the shell wrote.
  const FreshRows fresh = cursor ? fresh_rows_below(cursor->row, cursor->column, rows, height)
                                 : fresh_rows_below(rows + 1, 1, rows, height);
  if (fresh.scroll > 0) screen_.scroll_up(fresh.scroll);
  return fresh.row;
}

void TerminalConsole::keep_signal_events() {
  const SignalEvents events = io_->take_signal_events();
  deferred_events_.resized = deferred_events_.resized || events.resized;
  deferred_events_.resumed = deferred_events_.resumed || events.resumed;
  deferred_events_.suspended = deferred_events_.suspended || events.suspended;
}

}  // namespace fieldentry
