#include "terminal/unix/terminal_output.h"

#include <fieldentry/text.h>

#include <algorithm>
#include <limits>

namespace fieldentry {
namespace {

bool same_on_screen(const Cell& a, const Cell& b) {
  return a.text == b.text && a.foreground == b.foreground && a.background == b.background &&
         a.style == b.style;
}

std::string with_parameters(const std::string& capability, int p1, int p2 = 0) {
  return terminfo::expand(capability, p1, p2);
}

// A one-cell shift: the capability without a parameter, or the one with
// the count, whichever is shorter.
std::string shorter_shift(const std::string& one, const std::string& parameterised) {
  std::string by_parameter = with_parameters(parameterised, 1);
  if (one.empty()) return by_parameter;
  if (by_parameter.empty() || one.size() <= by_parameter.size()) return one;
  return by_parameter;
}

}  // namespace

const TerminalOutput::Colors TerminalOutput::after_exit_attributes{.attributes = 0};
const TerminalOutput::Colors TerminalOutput::terminal_own{
    .foreground = color::terminal_default,
    .background = color::terminal_default,
    .style = text_style::plain,
    .terminal_foreground = color::terminal_default,
    .terminal_background = color::terminal_default,
    .attributes = 0};

std::string as_printable_ascii(std::string_view text) {
  std::string ascii(text);
  for (char& c : ascii) {
    if (!is_printable_ascii(static_cast<unsigned char>(c))) c = '?';
  }
  return ascii;
}

int pc_to_ansi(int pc_color) {
  const int low = pc_color & 7;
  const int swapped = ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
  return swapped | (pc_color & 8);
}

int cursor_style_for(int first_line, int last_line) {
  return last_line - first_line + 1 >= 4 ? 2 : 4;
}

void TerminalOutput::move(int row, int column) {
  want_row_ = row;
  want_column_ = column;
  motion_pending_ = true;
}

void TerminalOutput::put(std::string_view chars, int foreground, int background, int style) {
  if (chars.empty()) return;
  // Motion first: where moving loses the attributes (no msgr) it resets them.
  settle_motion();
  send_colors(foreground, background, style);
  want_column_ += append_shown(chars);
  pen_.column = want_column_;
  // Past the last column the terminal may wrap or wait to wrap: the cursor
  // position is no longer certain.
  if (pen_.column > columns_) pen_.row = 0;
}

// Text never carries control bytes to the terminal, whatever the caller
// wrote: a character the terminal cannot show goes as '?', in one cell, as
// ScreenModel writes it.
int TerminalOutput::append_shown(std::string_view chars) {
  if (is_printable_ascii(chars)) {
    out_ += chars;
    return static_cast<int>(chars.size());
  }
  if (!utf8_) {
    out_ += as_printable_ascii(chars);
    return static_cast<int>(chars.size());
  }
  int cells = 0;
  for (std::size_t at = 0; at < chars.size();) {
    const ShownCharacter character = shown_character(chars, at);
    out_ += character.shown;
    cells += character.cells;
    at += character.size;
  }
  return cells;
}

// Texts shorter than this are written out without weighing a shift: the
// most a shift could save on them is a few bytes, and weighing the plans
// costs more time per key than the text itself (a field ten cells wide
// writes 14 bytes either way).
constexpr std::size_t shortest_shifted_text = 16;

void TerminalOutput::write_over(std::string_view chars, int foreground, int background, int style) {
  const int row = want_row_;
  const int column = want_column_;
  blank_cut_character_before(row, column);
  send_replacement(chars, foreground, background, style);
  blank_cut_character_from(row, want_column_);
}

// Whether the model's cell is the second (or a later) cell of a character
// that starts before it.
bool TerminalOutput::continues_character(int row, int column) const {
  return screen_ != nullptr && row >= 1 && row <= screen_->rows() && column > 1 &&
         column <= screen_->columns() && screen_->is_continuation(row, column);
}

// A wide character overwritten in part is blank in the model, but a terminal
// may keep the half that is not overwritten (libvterm does): the cells of it
// outside the text are written as blanks, in its colours.
void TerminalOutput::blank_cut_character_before(int row, int column) {
  if (!continues_character(row, column)) return;
  int first = column - 1;
  while (continues_character(row, first)) --first;
  blank_cells(row, first, column - 1);
  move(row, column);
}

void TerminalOutput::blank_cut_character_from(int row, int column) {
  if (!continues_character(row, column)) return;
  int last = column;
  while (continues_character(row, last + 1)) ++last;
  blank_cells(row, column, last);
  move(row, column);
}

void TerminalOutput::blank_cells(int row, int first, int last) {
  const Cell& cell = screen_->cell(row, first);
  move(row, first);
  put(std::string(static_cast<std::size_t>(last - first + 1), ' '), cell.foreground,
      cell.background, cell.style);
}

void TerminalOutput::send_replacement(std::string_view chars, int foreground, int background,
                                      int style) {
  replacing_ = {.row = want_row_,
                .column = want_column_,
                .chars = chars,
                .foreground = foreground,
                .background = background,
                .style = style};
  std::array<TextPlan, 5> plans;
  // The shifts are weighed for one-byte, one-cell characters only.
  const int count =
      chars.size() >= shortest_shifted_text && is_printable_ascii(chars) && can_shift()
          ? shift_plans(plans)
          : 1;
  if (count == 1) return put(chars, foreground, background, style);
  // Each plan is counted, not sent; the cheapest is sent. On a tie the text
  // is written out.
  replacing_active_ = true;
  int best = 0;
  std::size_t best_cost = cost_of(plans[0]);
  for (int i = 1; i < count; ++i) {
    const std::size_t cost = cost_of(plans[static_cast<std::size_t>(i)]);
    if (cost < best_cost) {
      best = i;
      best_cost = cost;
    }
  }
  send_plan(plans[static_cast<std::size_t>(best)]);
  replacing_active_ = false;
}

// The shifts move what the terminal shows, which must be what the model
// holds, on the terminal's whole row: the model must be as wide as the
// terminal, and the text must lie on it. Every cell they move must hold a
// one-byte character: a wide one moved by one cell, or pushed off the row
// in part, is not shown alike by every terminal.
bool TerminalOutput::can_shift() const {
  const Replacement& r = replacing_;
  return screen_shown_ && screen_ != nullptr && screen_->columns() == columns_ && r.row >= 1 &&
         r.row <= screen_->rows() && r.column >= 1 && r.last_column() <= columns_ &&
         (!shift_bytes(true).empty() || !shift_bytes(false).empty()) &&
         row_is_printable_ascii(r.row, r.column);
}

bool TerminalOutput::row_is_printable_ascii(int row, int from_column) const {
  for (int column = from_column; column <= columns_; ++column) {
    const std::string& text = screen_->cell(row, column).text;
    if (text.size() != 1 || !is_printable_ascii(static_cast<unsigned char>(text[0]))) return false;
  }
  return true;
}

// The text written out, and each shift it is the result of. One shift moves
// the rest of the row too, to be written again where it differs; two, the
// second undoing the first beyond the text, leave the rest of the row alone.
int TerminalOutput::shift_plans(std::array<TextPlan, 5>& plans) const {
  const int first = replacing_.column;
  const int last = replacing_.last_column();
  const bool can_insert = !shift_bytes(true).empty();
  const bool can_delete = !shift_bytes(false).empty();
  int count = 0;
  plans[static_cast<std::size_t>(count++)] = TextPlan{};
  if (can_insert && text_moves_cells(1)) {
    plans[static_cast<std::size_t>(count++)] = {
        .shifts = {{{first, true}}}, .count = 1, .insert = true};
    if (can_delete && last < columns_) {
      plans[static_cast<std::size_t>(count++)] = {
          .shifts = {{{last, false}, {first, true}}}, .count = 2, .insert = true};
    }
  }
  if (can_delete && text_moves_cells(-1)) {
    plans[static_cast<std::size_t>(count++)] = {.shifts = {{{first, false}}}, .count = 1};
    if (can_insert && last < columns_) {
      plans[static_cast<std::size_t>(count++)] = {.shifts = {{{first, false}, {last, true}}},
                                                  .count = 2};
    }
  }
  return count;
}

// Whether the text is the cells it covers moved `by` columns (1 right, -1
// left), but for the one cell the move leaves open.
bool TerminalOutput::text_moves_cells(int by) const {
  const Replacement& r = replacing_;
  for (int column = r.column; column <= r.last_column(); ++column) {
    const int from = column - by;
    if (from < r.column || from > r.last_column()) continue;
    if (!same_on_screen(r.at(column), screen_->cell(r.row, from))) return false;
  }
  return true;
}

// The bytes the plan would send, and the way back to the text's first
// column (an editing field puts its cursor back into the text), counted on
// a copy of the terminal's state; the most there is for a plan that cannot
// be sent.
std::size_t TerminalOutput::cost_of(const TextPlan& plan) const {
  const Replacement& r = replacing_;
  Pen pen = pen_;
  std::size_t bytes = 0;
  if (plan.count == 0) {
    bytes += pen_motion(pen, r.row, r.column, true) +
             pen_put(pen, r.foreground, r.background, r.style, static_cast<int>(r.chars.size()));
    return bytes + way_back(pen);
  }
  // Moves between shifts rewrite nothing, as send_plan sends them.
  for (int i = 0; i < plan.count; ++i) {
    const Shift& shift = plan.shifts[static_cast<std::size_t>(i)];
    bytes += pen_motion(pen, r.row, shift.column, false) + shift_bytes(shift.insert).size();
  }
  const bool possible = each_cell_to_write(plan, [&](int column) {
    const bool in_text = r.covers(column);
    const Cell& held = screen_->cell(r.row, column);
    bytes += pen_motion(pen, r.row, column, true) +
             pen_put(pen, in_text ? r.foreground : held.foreground,
                     in_text ? r.background : held.background, in_text ? r.style : held.style, 1);
  });
  if (!possible) return std::numeric_limits<std::size_t>::max();
  return bytes + way_back(pen);
}

void TerminalOutput::send_plan(const TextPlan& plan) {
  const Replacement& r = replacing_;
  if (plan.count == 0) return put(r.chars, r.foreground, r.background, r.style);
  // While shifts are sent the cells between them are not yet what the
  // model will hold: a move must not rewrite them.
  for (int i = 0; i < plan.count; ++i) {
    const Shift& shift = plan.shifts[static_cast<std::size_t>(i)];
    move(r.row, shift.column);
    settle_motion(false);
    emit(shift_bytes(shift.insert));
  }
  each_cell_to_write(plan, [this, &r](int column) {
    const Cell wanted = cell_after_write(r.row, column);
    move(r.row, column);
    put(wanted.text, wanted.foreground, wanted.background, wanted.style);
  });
  move(r.row, r.last_column() + 1);
}

// Each cell the plan writes once its shifts are made, in order: the one
// they leave open in the text (the moved part is in place, as shift_plans
// found), then each after the text that they leave different; a second
// shift puts the rest of the row back. False, before that one, when a cell
// to write is the screen's last outside the text: writing it scrolls some
// terminals.
template <typename WriteCell>
bool TerminalOutput::each_cell_to_write(const TextPlan& plan, WriteCell&& write_cell) const {
  const Replacement& r = replacing_;
  const int open = plan.insert ? r.column : r.last_column();
  if (!shows_as_written(plan, open)) write_cell(open);
  const int rest_end = plan.count == 1 ? columns_ : r.last_column();
  for (int column = r.last_column() + 1; column <= rest_end; ++column) {
    if (shows_as_written(plan, column)) continue;
    if (column == columns_ && r.row == screen_->rows()) return false;
    write_cell(column);
  }
  return true;
}

// Whether the terminal, once the plan's shifts are made, shows at `column`
// what is to be there.
bool TerminalOutput::shows_as_written(const TextPlan& plan, int column) const {
  const Replacement& r = replacing_;
  const int from = shown_from(plan, column);
  if (from == 0) return false;
  const Cell& shown = screen_->cell(r.row, from);
  if (!r.covers(column)) return same_on_screen(shown, screen_->cell(r.row, column));
  return shown.text.size() == 1 && shown.text[0] == r.char_at(column) &&
         shown.foreground == r.foreground && shown.background == r.background &&
         shown.style == r.style;
}

// The model's column whose cell the terminal shows at `column` once the
// plan's shifts are made; 0 for a cell a shift opened (its colours depend
// on the terminal: bce or not).
int TerminalOutput::shown_from(const TextPlan& plan, int column) const {
  for (int i = plan.count - 1; i >= 0; --i) {
    const Shift& shift = plan.shifts[static_cast<std::size_t>(i)];
    if (column < shift.column) continue;
    if (shift.insert) {
      if (column == shift.column) return 0;
      --column;
    } else {
      if (column == columns_) return 0;
      ++column;
    }
  }
  return column;
}

// ich1 or ich 1, dch1 or dch 1, whichever is shorter; empty when the
// terminal has neither. Chosen once: every plan asks.
std::string_view TerminalOutput::shift_bytes(bool insert) const {
  if (!shifts_known_) {
    shifts_[0] = shorter_shift(caps_.delete_char, caps_.parm_delete_char);
    shifts_[1] = shorter_shift(caps_.insert_char, caps_.parm_insert_char);
    shifts_known_ = true;
  }
  return shifts_[insert ? 1 : 0];
}

// A cell as it is to be once the write being sent is out.
Cell TerminalOutput::cell_after_write(int row, int column) const {
  const Replacement& r = replacing_;
  if (replacing_active_ && row == r.row && r.covers(column)) return r.at(column);
  return screen_->cell(row, column);
}

// The bytes of the move send_motion would send from the pen to (row,
// column), where the pen is then.
std::size_t TerminalOutput::pen_motion(Pen& pen, int row, int column, bool may_rewrite) const {
  if (pen.row == row && pen.column == column) return 0;
  std::size_t bytes = 0;
  if (motion_ends_attributes(pen.colors)) {
    bytes += caps_.exit_attributes.size();
    pen.colors = after_exit_attributes;
  }
  bytes += cheapest_motion(pen, row, column, may_rewrite).size();
  arrive(pen, row, column);
  return bytes;
}

// The bytes put would send for `cells` one-byte characters in these
// colours at the pen, which moves past them.
std::size_t TerminalOutput::pen_put(Pen& pen, int foreground, int background, int style,
                                    int cells) const {
  const std::size_t bytes = color_change(pen.colors, foreground, background, style).size() +
                            static_cast<std::size_t>(cells);
  arrive(pen, pen.row, pen.column + cells);
  return bytes;
}

// The move from the pen back to the write's first column.
std::size_t TerminalOutput::way_back(const Pen& pen) const {
  const Replacement& r = replacing_;
  if (pen.row == r.row && pen.column == r.column) return 0;
  return cheapest_motion(pen, r.row, r.column, true).size();
}

// Past the last column the terminal may wrap or wait to wrap: the cursor's
// row is then no longer certain.
void TerminalOutput::arrive(Pen& pen, int row, int column) const {
  pen.row = column > columns_ ? 0 : row;
  pen.column = std::min(column, columns_);
}

// Terminals without msgr lose their attributes when the cursor moves.
bool TerminalOutput::motion_ends_attributes(const Colors& colors) const {
  return !caps_.move_in_standout && colors.attributes > 0;
}

void TerminalOutput::set_shape(int first_line, int last_line) {
  const int style = cursor_style_for(first_line, last_line);
  if (style == shape_sent_) return;
  const std::string bytes = shape_bytes(style);
  if (bytes.empty()) return;
  emit(bytes);
  shape_sent_ = style;
}

// Moving right by writing again the characters already in the cells passed,
// when they are shown in the colours now in effect. Whole characters only:
// the cells passed must neither start nor end inside a wide one.
TerminalOutput::Motion TerminalOutput::rewrite_to(const Pen& from, int row, int column,
                                                  bool may_rewrite) const {
  constexpr int longest = 4;
  if (screen_ == nullptr || !may_rewrite || column - from.column > longest ||
      from.colors.foreground < 0) {
    return {};
  }
  if (cell_after_write(row, from.column).text.empty()) return {};
  if (column <= columns_ && cell_after_write(row, column).text.empty()) return {};
  std::size_t bytes = 0;
  for (int c = from.column; c < column; ++c) {
    const Cell cell = cell_after_write(row, c);
    if (cell.foreground != from.colors.foreground || cell.background != from.colors.background ||
        cell.style != from.colors.style) {
      return {};
    }
    // A terminal that is not UTF-8 is sent one-byte characters only.
    if (!utf8_ &&
        (cell.text.size() != 1 || !is_printable_ascii(static_cast<unsigned char>(cell.text[0]))))
      return {};
    bytes += cell.text.size();
  }
  return {.times = column - from.column, .rewrite = true, .rewritten_bytes = bytes};
}

std::string TerminalOutput::shape_bytes(int style) const {
  if (!caps_.set_cursor_style.empty()) return expanded(caps_.set_cursor_style, style);
  if (caps_.linux_cursor_shape) return style == 2 ? "\x1b[?6c" : "\x1b[?2c";
  return {};
}

std::string TerminalOutput::shape_reset() const {
  return caps_.linux_cursor_shape ? "\x1b[?0c" : caps_.reset_cursor_style;
}

void TerminalOutput::clear(int foreground, int background, int rows, int columns, int terminal_rows,
                           int terminal_columns) {
  send_colors(foreground, background, text_style::plain);
  emit(caps_.clear_screen);
  screen_shown_ = true;
  pen_.row = pen_.column = 1;
  want_row_ = want_column_ = 1;
  const bool has_colors = caps_.colors > 0;
  if (caps_.back_color_erase || !has_colors || background == color::terminal_default) return;
  const int paint_rows = std::min(rows, terminal_rows);
  const int paint_columns = std::min(columns, terminal_columns);
  for (int row = 1; row <= paint_rows; ++row) {
    // The very last cell would scroll some terminals: leave it to clear.
    const bool last = row == terminal_rows && paint_columns == terminal_columns;
    move(row, 1);
    put(std::string(static_cast<std::size_t>(paint_columns - (last ? 1 : 0)), ' '), foreground,
        background);
  }
  move(1, 1);
}

std::string base64(std::string_view bytes) {
  static constexpr std::string_view digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t left = bytes.size() - at;
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16;
    if (left > 1)
      group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[at + 2]);
    out += digits[(group >> 18) & 63];
    out += digits[(group >> 12) & 63];
    out += left > 1 ? digits[(group >> 6) & 63] : '=';
    out += left > 2 ? digits[group & 63] : '=';
  }
  return out;
}

// To the clipboard ('c'), ended with BEL, which every terminal taking OSC 52
// knows (ST is not known to all of them).
bool TerminalOutput::copy_to_clipboard(std::string_view text) {
  if (!caps_.clipboard) return false;
  emit("\x1b]52;c;");
  emit(base64(text));
  emit("\a");
  return true;
}

void TerminalOutput::bell() { emit(caps_.bell.empty() ? caps_.flash : caps_.bell); }

void TerminalOutput::keypad(bool on) { emit(on ? caps_.keypad_on : caps_.keypad_off); }

void TerminalOutput::leave_at_row(int row, int terminal_rows) {
  const int last_row = terminal_rows - row_offset_;
  send_motion(std::min(row, last_row), 1);
  if (row > last_row) {
    emit(caps_.carriage_return.empty() ? "\r" : caps_.carriage_return);
    emit("\n");
    pen_.row = 0;
  }
  want_row_ = pen_.row;
  want_column_ = pen_.column;
}

void TerminalOutput::scroll_up(int lines, int terminal_rows) {
  send_motion(terminal_rows - row_offset_, 1);
  const std::string_view feed = caps_.scroll_forward.empty()
                                    ? std::string_view("\n")
                                    : std::string_view(caps_.scroll_forward);
  for (int line = 0; line < lines; ++line) emit(feed);
  want_row_ = pen_.row;
  want_column_ = pen_.column;
}

void TerminalOutput::reset_modes() {
  default_colors();
  if (shape_sent_ != 0) emit(shape_reset());
  shape_sent_ = 0;
  emit(caps_.cursor_normal);
  visible_ = 1;
  want_visible_ = true;
}

void TerminalOutput::default_colors() {
  emit(caps_.exit_attributes);
  emit(caps_.original_pair);
  pen_.colors = caps_.original_pair.empty() ? after_exit_attributes : terminal_own;
  colors_in_effect_ = false;
}

void TerminalOutput::blank_with(const std::string& capability) {
  if (capability.empty()) return;
  settle_motion();
  if (colors_in_effect_) default_colors();
  emit(capability);
}

void TerminalOutput::set_row_offset(int offset) {
  if (offset == row_offset_) return;
  row_offset_ = offset;
  // Where the terminal's cursor is, in the console's rows, is not known.
  pen_.row = pen_.column = 0;
}

void TerminalOutput::set_visible(bool visible) {
  want_visible_ = visible;
  if (!visible) hidden_in_batch_ = true;
}

std::string TerminalOutput::take() {
  std::string bytes(finish_write());
  sent();
  return bytes;
}

std::string_view TerminalOutput::finish_write() {
  if (motion_pending_) settle_motion();
  // A write this long may reach the screen in pieces: keep the cursor out of
  // sight while it is drawn, as asked.
  constexpr std::size_t shown_at_once = 512;
  if (hidden_in_batch_ && visible_ != 0 && out_.size() > shown_at_once) {
    out_.insert(0, caps_.cursor_invisible);
    visible_ = 0;
  }
  hidden_in_batch_ = false;
  show_or_hide();
  return out_;
}

void TerminalOutput::forget_state() {
  screen_shown_ = false;
  pen_.row = pen_.column = 0;
  visible_ = -1;
  forget_attributes();
  colors_in_effect_ = true;
  shape_sent_ = 0;
}

void TerminalOutput::forget_attributes() { pen_.colors = Colors{}; }

void TerminalOutput::settle_motion(bool may_rewrite) {
  if (pen_.row == want_row_ && pen_.column == want_column_) {
    motion_pending_ = false;
    return;
  }
  send_motion(want_row_, want_column_, may_rewrite);
}

void TerminalOutput::show_or_hide() {
  if (visible_ == (want_visible_ ? 1 : 0)) return;
  emit(want_visible_ ? caps_.cursor_normal : caps_.cursor_invisible);
  visible_ = want_visible_ ? 1 : 0;
  if (want_visible_ && caps_.linux_cursor_shape && shape_sent_ != 0) {
    emit(shape_bytes(shape_sent_));
  }
}

// The terminal attributes it can show of these: reverse is standout where
// it has no rev, and an underline reverse video where it has no smul (a
// field drawn without colours must still stand out).
int TerminalOutput::shown_attributes(int attributes) const {
  if (caps_.bold.empty()) attributes &= ~attribute_bold;
  if ((attributes & attribute_underline) != 0 && caps_.enter_underline.empty()) {
    attributes = (attributes & ~attribute_underline) | attribute_reverse;
  }
  if (caps_.reverse.empty() && caps_.standout.empty()) attributes &= ~attribute_reverse;
  return attributes;
}

void TerminalOutput::add_attributes(ColorChange& change, int attributes) const {
  if ((attributes & attribute_bold) != 0) change.add(caps_.bold);
  if ((attributes & attribute_underline) != 0) change.add(caps_.enter_underline);
  if ((attributes & attribute_reverse) != 0)
    change.add(caps_.reverse.empty() ? caps_.standout : caps_.reverse);
}

namespace {

// Where op is ECMA-48's SGR 39;49, the terminal takes each half alone.
constexpr std::string_view ecma_original_pair = "\x1b[39;49m";
constexpr std::string_view ecma_default_foreground = "\x1b[39m";
constexpr std::string_view ecma_default_background = "\x1b[49m";

}  // namespace

// The capabilities that take the terminal from `colors` to these colours
// and this style, in order; `colors` then holds them.
TerminalOutput::ColorChange TerminalOutput::color_change(Colors& colors, int foreground,
                                                         int background, int style) const {
  ColorChange change;
  if (foreground == colors.foreground && background == colors.background && style == colors.style) {
    return change;
  }
  colors.foreground = foreground;
  colors.background = background;
  colors.style = style;
  const bool ansi = caps_.colors >= 8 && !caps_.set_a_foreground.empty();
  const bool pc_order = caps_.colors >= 8 && !caps_.set_foreground.empty();
  const bool has_colors = ansi || pc_order;
  const bool default_foreground = foreground == color::terminal_default;
  const bool default_background = background == color::terminal_default;
  // Without colours the field, on a coloured background, stands out in
  // reverse video; with eight, a bright foreground is shown bold.
  int wanted = 0;
  if (has_colors && caps_.colors < 16 && !default_foreground && (foreground & 8) != 0) {
    wanted |= attribute_bold;
  }
  if (!has_colors && !default_background && background != color::black) {
    wanted |= attribute_reverse;
  }
  if ((style & text_style::underline) != 0) wanted |= attribute_underline;
  if ((style & text_style::reverse) != 0) wanted |= attribute_reverse;
  wanted = shown_attributes(wanted);
  if (colors.attributes != wanted) {
    // Attributes end only all together.
    if (colors.attributes < 0 || (colors.attributes & ~wanted) != 0) {
      change.add(caps_.exit_attributes);
      colors.terminal_foreground = colors.terminal_background = -1;
      colors.attributes = 0;
    }
    add_attributes(change, wanted & ~colors.attributes);
    colors.attributes = wanted;
  }
  if (!has_colors) return change;
  const auto on_terminal = [this](int pc) {
    if (pc == color::terminal_default) return pc;
    return caps_.colors < 16 ? pc & 7 : pc;
  };
  const int fg = on_terminal(foreground);
  const int bg = on_terminal(background);
  const bool ecma = caps_.original_pair == ecma_original_pair;
  const bool foreground_to_default = default_foreground && fg != colors.terminal_foreground;
  const bool background_to_default = default_background && bg != colors.terminal_background;
  // One half alone on an ECMA-48 terminal is SGR 39 or 49; otherwise op.
  if ((foreground_to_default && background_to_default) ||
      (!ecma && (foreground_to_default || background_to_default))) {
    // op sets both halves back; without it only sgr0 does, which ends the
    // attributes too.
    if (!caps_.original_pair.empty()) {
      change.add(caps_.original_pair);
    } else {
      change.add(caps_.exit_attributes);
      add_attributes(change, colors.attributes);
    }
    colors.terminal_foreground = colors.terminal_background = color::terminal_default;
  }
  if (fg != colors.terminal_foreground) {
    if (default_foreground) {
      change.add(ecma_default_foreground);
    } else {
      change.add(ansi ? one_parameter(foreground_colors_, caps_.set_a_foreground, pc_to_ansi(fg))
                      : one_parameter(foreground_colors_, caps_.set_foreground, fg));
    }
    colors.terminal_foreground = fg;
  }
  if (bg != colors.terminal_background) {
    if (default_background) {
      change.add(ecma_default_background);
    } else {
      change.add(ansi ? one_parameter(background_colors_, caps_.set_a_background, pc_to_ansi(bg))
                      : one_parameter(background_colors_, caps_.set_background, bg));
    }
    colors.terminal_background = bg;
  }
  return change;
}

void TerminalOutput::send_colors(int foreground, int background, int style) {
  if (foreground == pen_.colors.foreground && background == pen_.colors.background &&
      style == pen_.colors.style) {
    return;
  }
  colors_in_effect_ = true;
  const ColorChange change = color_change(pen_.colors, foreground, background, style);
  for (int i = 0; i < change.count; ++i) emit(change.parts[static_cast<std::size_t>(i)]);
}

void TerminalOutput::send_motion(int row, int column, bool may_rewrite) {
  if (motion_ends_attributes(pen_.colors)) {
    emit(caps_.exit_attributes);
    pen_.colors = after_exit_attributes;
  }
  emit_motion(cheapest_motion(pen_, row, column, may_rewrite), row);
  motion_pending_ = false;
  arrive(pen_, row, column);
}

void TerminalOutput::emit_motion(const Motion& motion, int row) {
  if (motion.rewrite) {
    for (int c = pen_.column; c < pen_.column + motion.times; ++c) {
      out_ += cell_after_write(row, c).text;
    }
    return;
  }
  out_ += motion.first;
  out_ += motion.lead;
  for (int i = 0; i < motion.times; ++i) out_ += motion.step;
}

const std::string& TerminalOutput::expanded(const std::string& capability, int p1, int p2) const {
  // terminfo's expansion is slow next to everything else a key costs, and
  // a field asks for the same few moves again and again. The capability's own
  // text is the key, so an expansion is found again only for that string.
  return expanded_in(expansions_[capability], capability, p1, p2);
}

const std::string& TerminalOutput::expanded_in(Expansions& by_values, const std::string& capability,
                                               int p1, int p2) const {
  const std::uint64_t values = static_cast<std::uint64_t>(static_cast<std::uint32_t>(p1)) << 32 |
                               static_cast<std::uint32_t>(p2);
  auto found = by_values.find(values);
  if (found == by_values.end()) {
    found = by_values.emplace(values, with_parameters(capability, p1, p2)).first;
  }
  return found->second;
}

std::string_view TerminalOutput::one_parameter(OneParameterTable& moves,
                                               const std::string& capability, int n) const {
  const auto index = static_cast<std::size_t>(n);
  if (index >= moves.bytes.size()) return expanded(capability, n);
  if (!moves.known[index]) {
    moves.bytes[index] = with_parameters(capability, n);
    moves.known[index] = true;
  }
  return moves.bytes[index];
}

// The shorter of a repeated one-cell step and the parameterised move.
TerminalOutput::Motion TerminalOutput::horizontal(const std::string& step, OneParameterTable& moves,
                                                  const std::string& parameterised,
                                                  int count) const {
  const Motion by_steps =
      step.empty() || count > 8 ? Motion{} : Motion{.step = step, .times = count};
  const Motion by_parameter{.lead = one_parameter(moves, parameterised, count)};
  if (!by_steps.possible()) return by_parameter;
  if (!by_parameter.possible() || by_steps.size() <= by_parameter.size()) return by_steps;
  return by_parameter;
}

TerminalOutput::Motion TerminalOutput::cheapest_motion(const Pen& from, int row, int column,
                                                       bool may_rewrite) const {
  const int target_column = std::min(column, columns_);
  const auto address = [&] {
    return Motion{.lead = expanded_in(addresses_, caps_.cursor_address, row - 1 + row_offset_,
                                      target_column - 1)};
  };
  if (from.row != row || from.column == 0) return address();
  Motion best;
  const auto keep_shorter = [&best](const Motion& candidate) {
    if (candidate.possible() && (!best.possible() || candidate.size() < best.size())) {
      best = candidate;
    }
  };
  const int distance = target_column - from.column;
  if (distance > 0) {
    keep_shorter(horizontal(caps_.cursor_right, right_moves_, caps_.parm_right, distance));
    keep_shorter(rewrite_to(from, row, target_column, may_rewrite));
  }
  if (distance < 0) {
    keep_shorter(horizontal(caps_.cursor_left, left_moves_, caps_.parm_left, -distance));
  }
  // Most keys move one cell, with a one-byte step or rewrite: nothing is shorter.
  if (best.size() == 1) return best;
  keep_shorter(
      Motion{.lead = one_parameter(column_moves_, caps_.column_address, target_column - 1)});
  if (!caps_.carriage_return.empty()) {
    if (target_column == 1) {
      keep_shorter(Motion{.lead = caps_.carriage_return});
    } else {
      // A carriage return, then the move right from the first column.
      Motion right =
          horizontal(caps_.cursor_right, right_moves_, caps_.parm_right, target_column - 1);
      if (right.possible()) {
        right.first = caps_.carriage_return;
        keep_shorter(right);
      }
    }
  }
  // An address carries a row and a column after a lead-in, so it never
  // takes fewer than three bytes; where it is as short as the best, it wins.
  constexpr std::size_t shortest_address = 3;
  if (best.possible() && best.size() < shortest_address) return best;
  const Motion by_address = address();
  if (!best.possible() || (by_address.possible() && by_address.size() <= best.size())) {
    return by_address;
  }
  return best;
}

}  // namespace fieldentry
