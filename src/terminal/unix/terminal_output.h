// The bytes a terminal needs to follow the console operations, built from
// its terminfo strings and kept in one buffer until the next flush, so each
// key's echo goes out in one write. It remembers what the terminal already
// has (cursor position, colours, visibility, shape) and sends only changes:
//
//   cup / hpa / cub1 / cuf1 / cub / cuf / cr   cursor motion, the shortest that fits;
//                                               moving right may rewrite the cells passed
//   setaf / setab (setf / setb)                 colours; rev where there are none
//   op, or SGR 39 / 49 where op is SGR 39;49    the terminal's own colours
//   bold                                        bright foreground on 8-colour terminals
//   smul, rev (smso)                            the text styles, rev for an underline
//                                               where there is no smul; sgr0 ends them
//   civis / cnorm                               hide / show the cursor
//   ich1 / ich, dch1 / dch                      a text shifted by one cell: insert or
//                                               delete a character instead of rewriting
//   Ss (DECSCUSR)                               cursor shape: 2 block, 4 underline
//   ESC [ ? n c                                 the Linux console's shape: 6 block, 2 underline
//   ind                                         scrolling up, before drawing in place
//   ed, el, el1                                 clear to the end of the screen, of
//                                               the line, from the line's start
//   clear, bel (flash), sgr0, op
//   OSC 52 (Ms)                                 text to the clipboard
//
// Only the cursor's visibility at the end of a write counts: a terminal shows
// one write at once, so a cursor hidden and shown again within it costs no
// bytes (a write too long to be shown at once is still wrapped in civis).
#pragma once

#include <fieldentry/screen_model.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "console/characters.h"
#include "terminal/unix/terminfo.h"

namespace fieldentry {

// The terminal's colour number for a PC palette index. The PC orders the
// three colour bits blue, green, red from the lowest; ANSI orders them red,
// green, blue, so bits 0 and 2 trade places.
int pc_to_ansi(int pc_color);

// DECSCUSR parameter for a cursor covering scan lines first..last of the
// cell: 2, a steady block, for half the cell or more; 4, a steady underline,
// for less.
int cursor_style_for(int first_line, int last_line);

// The text for a terminal that is not UTF-8: '?' for each byte outside 32-126.
std::string as_printable_ascii(std::string_view text);

// RFC 4648 base64, with padding.
std::string base64(std::string_view bytes);

class TerminalOutput {
 public:
  // `screen`: what the terminal shows, once this output has reached it; lets
  // a short move right rewrite the cells it passes. May be null.
  // `text_is_utf8`: the terminal shows UTF-8 text; otherwise it is sent
  // bytes 32-126 only.
  explicit TerminalOutput(const TerminalCapabilities& caps, const ScreenModel* screen = nullptr,
                          bool text_is_utf8 = false)
      : caps_(caps), screen_(screen), utf8_(text_is_utf8) {}

  // Where the next characters go; the motion is sent only when needed.
  void move(int row, int column);
  // Writes characters at the current position, which moves right by the
  // cells each takes; the caller keeps them within the row. On a UTF-8
  // terminal a character is a grapheme cluster (text.h); one that cannot be
  // shown is sent as '?', in one cell, as ScreenModel writes it. Otherwise
  // each byte outside 32-126 is shown as '?'.
  void put(std::string_view chars, int foreground, int background, int style = text_style::plain);
  // The same for characters that replace what the screen model holds there,
  // called while the model still holds the old cells: when the text is those
  // cells moved one column (a character inserted or deleted inside it), the
  // terminal may shift them itself, which for a long text takes fewer bytes.
  // Whichever is sent, the terminal then shows the model with the new text.
  // Only once the screen was cleared through this output (and not since
  // forgotten): until then the terminal shows more than the model knows;
  // and only for a text and a row of one-byte characters. The cells of a
  // wide character the text covers in part are written blank, as the model
  // leaves them.
  void write_over(std::string_view chars, int foreground, int background,
                  int style = text_style::plain);
  void set_visible(bool visible);
  void set_shape(int first_line, int last_line);
  // Blanks the screen in these colours and homes the cursor. Without
  // back-colour-erase, the rows x columns area is then painted explicitly
  // (not for the terminal's own background, which clearing gives anyway).
  void clear(int foreground, int background, int rows, int columns, int terminal_rows,
             int terminal_columns);
  void bell();
  // OSC 52 with the text in base64, where the terminal takes it; returns
  // whether it does.
  bool copy_to_clipboard(std::string_view text);
  void keypad(bool on);
  // Leaves the cursor on column 1 of `row`, scrolling one line when that row
  // is below the terminal's last.
  void leave_at_row(int row, int terminal_rows);
  // Scrolls the whole screen up by `lines`: that many line feeds (ind, or
  // LF) on column 1 of the last row, where the cursor is left.
  void scroll_up(int lines, int terminal_rows);
  // Puts the terminal back to its own attributes, cursor and shape.
  void reset_modes();
  // The terminal's own colours and attributes, as between programs.
  void default_colors();
  // Colours or attributes of the console's may be in effect on the
  // terminal (they would fill what the terminal blanks by itself).
  bool colors_in_effect() const { return colors_in_effect_; }
  // A capability that blanks (ed, el, el1) where the cursor is to go, in
  // the terminal's own colours; the cursor does not move. Nothing where the
  // terminal lacks it.
  void blank_with(const std::string& capability);
  // The console's rows stand `offset` rows lower on the terminal (higher
  // when below 0): row r is the terminal's row r + offset. Rows and
  // terminal_rows given to the calls stay the console's and the terminal's.
  void set_row_offset(int offset);
  int row_offset() const { return row_offset_; }
  // Sends what is still pending (motion, visibility) and hands over the bytes.
  std::string take();
  // The same without a copy: the bytes stay in the buffer, which keeps its
  // room for the next key, until sent() says they are out.
  std::string_view finish_write();
  void sent() { out_.clear(); }
  // The terminal's width: writing past its last column leaves the cursor
  // where it cannot be relied on.
  void set_columns(int columns) { columns_ = columns; }
  // The terminal's state is no longer known (it was suspended, resized or
  // written to by someone else): the next output re-sends everything.
  void forget_state();
  bool shape_changed() const { return shape_sent_ != 0; }
  // What puts the terminal's own cursor shape back.
  std::string shape_reset() const;

 private:
  // `may_rewrite`: the move may write again the cells it passes.
  void settle_motion(bool may_rewrite = true);
  void show_or_hide();
  // Colours and style as last asked for (PC indices, text_style), the
  // colours as last sent to the terminal, and the terminal attributes on
  // (attribute_* flags: bold for a bright foreground on eight colours,
  // reverse for a field without colours, and the styles); -1 unknown.
  struct Colors {
    int foreground = -1, background = -1, style = -1;
    int terminal_foreground = -1, terminal_background = -1;
    int attributes = -1;
  };
  static constexpr int attribute_bold = 1;
  static constexpr int attribute_underline = 2;
  static constexpr int attribute_reverse = 4;
  // Where the terminal's cursor is (row 0: unknown, as after writing the
  // last column) and the colours it writes in. A plan is counted on a copy.
  struct Pen {
    int row = 0, column = 0;
    Colors colors;
  };
  // sgr0 has ended bold and reverse, and every colour.
  static const Colors after_exit_attributes;
  // sgr0 and op: the terminal's own colours, no attribute.
  static const Colors terminal_own;
  // The capabilities one change of colours sends, in order.
  struct ColorChange {
    std::array<std::string_view, 8> parts{};
    int count = 0;
    void add(std::string_view part) { parts[static_cast<std::size_t>(count++)] = part; }
    std::size_t size() const {
      std::size_t bytes = 0;
      for (int i = 0; i < count; ++i) bytes += parts[static_cast<std::size_t>(i)].size();
      return bytes;
    }
  };
  ColorChange color_change(Colors& colors, int foreground, int background, int style) const;
  void add_attributes(ColorChange& change, int attributes) const;
  int shown_attributes(int attributes) const;
  void send_colors(int foreground, int background, int style);
  void forget_attributes();
  int append_shown(std::string_view chars);
  // One way of moving the cursor: `first` and `lead` once, then `step`
  // `times` times; or, when `rewrite`, the `times` cells passed written
  // again, in `rewritten_bytes`.
  struct Motion {
    std::string_view first = {};
    std::string_view lead = {};
    std::string_view step = {};
    int times = 0;
    bool rewrite = false;
    std::size_t rewritten_bytes = 0;
    std::size_t size() const {
      return rewrite ? rewritten_bytes
                     : first.size() + lead.size() + step.size() * static_cast<std::size_t>(times);
    }
    bool possible() const { return size() > 0; }
  };
  // cub, cuf, hpa, setaf or setab expanded once for each count, column or
  // colour, in place.
  struct OneParameterTable {
    std::array<std::string, 82> bytes;
    std::array<bool, 82> known{};
  };

  void send_motion(int row, int column, bool may_rewrite = true);
  Motion cheapest_motion(const Pen& from, int row, int column, bool may_rewrite) const;
  // A capability's expansions, by its values.
  using Expansions = std::unordered_map<std::uint64_t, std::string>;
  const std::string& expanded(const std::string& capability, int p1, int p2 = 0) const;
  const std::string& expanded_in(Expansions& expansions, const std::string& capability, int p1,
                                 int p2) const;
  std::string_view one_parameter(OneParameterTable& moves, const std::string& capability,
                                 int n) const;
  Motion horizontal(const std::string& step, OneParameterTable& moves,
                    const std::string& parameterised, int count) const;
  Motion rewrite_to(const Pen& from, int row, int column, bool may_rewrite) const;
  bool motion_ends_attributes(const Colors& colors) const;
  void arrive(Pen& pen, int row, int column) const;
  void emit_motion(const Motion& motion, int row);
  std::string shape_bytes(int style) const;
  void emit(std::string_view bytes) { out_ += bytes; }

  // A shift of the cells from `column` to the end of the row by one: right,
  // a blank put in at `column`, or left, the cell at `column` taken out.
  struct Shift {
    int column = 0;
    bool insert = false;
  };
  // One way of sending a write_over: none of the shifts, the text written
  // out; otherwise the shifts, then each cell that still differs written.
  struct TextPlan {
    std::array<Shift, 2> shifts{};
    int count = 0;
    // The text is the old cells moved right (a character put in at its
    // front), or left.
    bool insert = false;
  };
  // The write being sent, while write_over weighs its plans: one byte,
  // one cell, for each of its characters.
  struct Replacement {
    int row = 0;
    int column = 0;
    std::string_view chars = {};
    int foreground = 0;
    int background = 0;
    int style = 0;
    int last_column() const { return column + static_cast<int>(chars.size()) - 1; }
    bool covers(int c) const { return c >= column && c <= last_column(); }
    char char_at(int c) const { return chars[static_cast<std::size_t>(c - column)]; }
    Cell at(int c) const { return {std::string(1, char_at(c)), foreground, background, style}; }
  };

  bool continues_character(int row, int column) const;
  void blank_cut_character_before(int row, int column);
  void blank_cut_character_from(int row, int column);
  void blank_cells(int row, int first, int last);
  void send_replacement(std::string_view chars, int foreground, int background, int style);
  bool can_shift() const;
  bool row_is_printable_ascii(int row, int from_column) const;
  int shift_plans(std::array<TextPlan, 5>& plans) const;
  bool text_moves_cells(int by) const;
  std::size_t cost_of(const TextPlan& plan) const;
  void send_plan(const TextPlan& plan);
  template <typename WriteCell>
  bool each_cell_to_write(const TextPlan& plan, WriteCell&& write_cell) const;
  bool shows_as_written(const TextPlan& plan, int column) const;
  int shown_from(const TextPlan& plan, int column) const;
  std::string_view shift_bytes(bool insert) const;
  Cell cell_after_write(int row, int column) const;
  std::size_t pen_motion(Pen& pen, int row, int column, bool may_rewrite) const;
  std::size_t pen_put(Pen& pen, int foreground, int background, int style, int cells) const;
  std::size_t way_back(const Pen& pen) const;

  const TerminalCapabilities& caps_;
  const ScreenModel* screen_;
  bool utf8_;
  int columns_ = default_columns;
  std::string out_;
  // Where the next output goes, and the terminal's cursor and colours.
  int want_row_ = 1, want_column_ = 1;
  Pen pen_;
  bool motion_pending_ = false;
  bool want_visible_ = true;
  int visible_ = -1;  // -1 unknown, 0 hidden, 1 shown
  bool hidden_in_batch_ = false;
  int shape_sent_ = 0;
  bool colors_in_effect_ = true;
  int row_offset_ = 0;
  // The terminal shows what the model holds: it was cleared through this
  // output, and its contents are known since. Before that (the screen the
  // program started on) only what is written is known.
  bool screen_shown_ = false;
  // Set while write_over sends or weighs a plan.
  Replacement replacing_;
  bool replacing_active_ = false;
  // Parameterised capabilities already expanded, by the capability's text
  // and then by the values. Moves and colours, which nearly every key sends
  // and a shift's plans weigh again and again, have their own: no hashing of
  // the capability's text, and for moves along a row and colours no
  // scattered nodes.
  mutable std::unordered_map<std::string, Expansions> expansions_;
  mutable Expansions addresses_;
  mutable OneParameterTable left_moves_, right_moves_, column_moves_;
  mutable OneParameterTable foreground_colors_, background_colors_;
  // The bytes of a one-cell delete and insert, once known.
  mutable std::array<std::string, 2> shifts_;
  mutable bool shifts_known_ = false;
};

}  // namespace fieldentry
