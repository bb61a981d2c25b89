// field_input: a one-line entry field on a console.
//
// Draws the field at (row, column) in the current colours, lets the user
// edit the text and returns when an ending key is pressed: Enter or Esc
// always; others when asked for. It hands back the edited text and the code
// of that key (the character code for Tab, Enter and Esc, the scan code
// otherwise: never 0). Keys that do not fit are refused with one beep each.
// On return the cursor is hidden and has the thin-bar shape, and the colours
// are those the field found.
//
// Two calls, one routine:
//
// - field_input(console, FieldOptions) takes text as people type it. On a
//   console whose text is UTF-8 a character is what people see as one
//   (a grapheme cluster, text.h: a letter with its combining marks, a flag,
//   an emoji sequence joined with ZWJ): it moves, is deleted and is refused
//   as one, and takes its cells (two for a wide East Asian character or an
//   emoji). A typed code point that joins the character before the cursor
//   (a combining mark, a ZWJ sequence, a flag's second half) becomes part of
//   it. A character that cannot be shown (a control character, a code point
//   not assigned, a mark with nothing before it) is refused. The cursor
//   never stands inside a wide character. On a console whose text is not
//   UTF-8, ASCII 32-126.
//   The text holds at most max_length characters. A field whose text may be
//   wider than it (max_length beyond the width, or unlimited, or an initial
//   text wider than the field) scrolls sideways to keep the cursor in the
//   field: a '<' in the first cell or a '>' in the last stands for text
//   hidden on that side (in fields of four cells or more). Any other field
//   holds what fits in its cells: a wide character that would straddle its
//   last cell is refused, and the cursor may stand just past that cell.
//   Keys: Left, Right, Home and End (to the start and the end of the text,
//   unless report_home_end), Ctrl-Left and Ctrl-Right (to the start of the
//   word before, or of the next one; words are runs of characters other
//   than spaces; in a masked field, to the start and the end), Insert,
//   Delete, Backspace and typing. A key that moves nowhere is refused.
//   Options add a mask, a placeholder, a filter for characters and a check
//   on leaving. The initial text is kept byte for byte: text that cannot be
//   shown (not UTF-8, control characters; on a console whose text is not
//   UTF-8, anything but ASCII 32-126), longer than max_length, or holding a
//   character wider than a scrolling field can show throws FieldTextInvalid
//   before anything is drawn; options that make no sense throw
//   FieldOptionsInvalid (see FieldOptions).
// - The classic call with 16-bit values keeps the original rules: characters
//   32-125 only, one byte each, the width is the limit, Home and End are
//   reported keys, Ctrl-Left and Ctrl-Right are refused, and an initial text
//   is cut to the width, characters outside 32-125 in it shown and kept as
//   blanks.
//
// A paste (paste_event; Console::take_paste hands over its text, line breaks
// and tabs already spaces and control characters gone) is text, never keys,
// in both calls: nothing in it ends the field. Its characters go in at the
// cursor one by one as if typed (inserted or overwriting, as the mode is),
// each through the same rules (the numeric rules, the filter, 32-125 in the
// classic call); characters that cannot be shown are dropped, and what is
// refused or does not fit is dropped with one beep for the whole paste,
// however many pieces it comes in. The field is drawn again once per piece.
//
// The field must lie on the screen: a row or column outside it, a width
// below 1, or a field running past the last column throws FieldOffScreen
// before anything is drawn.
//
// When the screen changes size while the field is open (resize_event), the
// field draws itself again; while it does not fit the screen, keys that edit
// or move and pastes are refused, and Enter, Esc and the asked-for keys
// still end it.
//
// An exception thrown by the program's own filter or check leaves
// field_input as it is, unchanged, once the field is finished as on any
// return (the cursor hidden, the thin-bar shape, the colours found). The
// key it came from has changed nothing: a FieldEditor holds the text it had
// before that key, and may go on.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/numeric_rules.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fieldentry {

class FieldHistory;

class FieldOffScreen : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// Options that make no sense (a colour that is not one, a message placed
// off the screen or in the field, a limit below unlimited_length; in a form,
// fields or labels that overlap); the message says which.
class FieldOptionsInvalid : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A text the field cannot take as it is: the initial text, a replacement,
// a mask, a placeholder or a label (characters it cannot show, too long,
// too wide); the message says which. One kind of FieldOptionsInvalid.
class FieldTextInvalid : public FieldOptionsInvalid {
 public:
  using FieldOptionsInvalid::FieldOptionsInvalid;
};

// Whether the field takes a character, asked before it goes in: its code
// point (ASCII on a console whose text is not UTF-8), the text as it stands
// and the cursor's index in it, in characters from 0 (a code point that
// joins the character before the cursor joins the one at index - 1). Asked
// only for a character the field has room for.
using CharacterFilter = std::function<bool(char32_t character, std::string_view text, int index)>;

// A check of the whole text when the field is left: nothing when the text is
// accepted; otherwise the message to show (it may be empty).
using TextCheck = std::function<std::optional<std::string>(std::string_view text)>;

// Suggestions for the text as it stands: whole texts that start with it,
// the likeliest first (those that do not start with it are passed over).
using Suggestions = std::function<std::vector<std::string>(std::string_view text)>;

inline constexpr int unlimited_length = -1;
// The most rows a choice field's list takes.
inline constexpr int choice_list_rows = 8;

// What a field is: where, how wide, what it takes and the text it starts with.
struct FieldOptions {
  int row = 1;
  int column = 1;
  int width = 10;
  // any_text, whole_number, or n > 0: at most n characters after the point,
  // key by key, as numeric_filter(numeric) takes them. Leaving with one of
  // `checked_keys` needs a complete number (what complete_number(numeric)
  // accepts: "-", "." and "-." are refused, an empty text is not), with
  // complete_number's message or rule_message, after `required` and before
  // `check`.
  int numeric = any_text;
  // Lets an incomplete number ("-", ".") leave a numeric field, as the
  // classic call does.
  bool accept_incomplete_number = false;
  // Tab, Shift-Tab, F1-F10, Up, Down, Page Up and Page Down end the field
  // too (the classic call refuses Shift-Tab).
  bool report_keys = false;
  // Home and End end the field (whatever report_keys is) instead of moving
  // to the start and the end.
  bool report_home_end = false;
  std::string text = {};
  // The most characters the text may hold: 0 for the width (or the initial
  // text's length, when that is longer), unlimited_length for no limit;
  // below unlimited_length is an error. Beyond the width the text scrolls.
  int max_length = 0;
  // Unset, the text is shown. One character one cell wide: shown in place of
  // each character of the text, which never reaches the screen. Empty:
  // nothing is shown at all, not even the cursor's movement (only the
  // placeholder, while the text is empty). Anything else is an error.
  std::optional<std::string> mask = std::nullopt;
  // A template of positions and literals. A position takes one character:
  // '9' a digit, 'A' a letter, 'N' a letter or a digit, 'X' any character,
  // '!' any character, kept in upper case; every other character (and one
  // after '\') is a literal, drawn from the start and never typed over,
  // moved or deleted. The cursor stands on positions only; typing fills the
  // one under it and moves to the next, Backspace and Delete empty one. A
  // paste fills the positions in order, the picture's literals in it
  // skipped. The text is the picture as shown, literals in it, a space for
  // each position not filled (picture_positions takes the positions
  // alone); the initial text may be that or the positions' characters
  // alone. Every character is one cell wide; the picture must fit the
  // width, and goes with neither a mask nor a numeric mode.
  std::optional<std::string> picture = std::nullopt;
  // What a position not filled shows: one character one cell wide.
  std::string picture_blank = "_";
  // Shown in dark grey on the field's background while the text is empty,
  // as much as fits; gone with the first character typed or pasted. Text
  // that cannot be shown is an error.
  std::string placeholder = {};
  // Asked for each typed or pasted character, after the numeric rules.
  CharacterFilter filter = {};
  // Runs when the field is left with one of `checked_keys` (the key codes
  // of FieldResult); a refusal keeps the field open with the cursor where it
  // was, beeps once and shows the message at (message_row, message_column),
  // cut at the screen's edge, when message_row is not 0, until the next key
  // that is not refused or the end of the field, when it is blanked. Esc
  // always leaves, unchecked.
  TextCheck check = {};
  std::vector<int> checked_keys = {key::enter};
  // Leaving with one of `checked_keys` needs a text: an empty one (in a
  // picture, no position filled) is refused, before the number's rule and
  // `check`, with "required".
  bool required = false;
  // When the field is drawn or entered holding a text, the first character
  // typed or pasted replaces all of it; a key that moves keeps it, and
  // editing goes on as usual. Unset: on for a choice field, off elsewhere.
  std::optional<bool> first_key_replaces = std::nullopt;
  // A yes/no field: two characters one cell wide, yes first ("YN"). The
  // text is one of them or empty: typing either (in either case) makes it
  // the text, Space switches (an empty field to yes), nothing else goes in.
  std::string yes_no = {};
  // A choice field: its text is one of these, or empty. Typing narrows: the
  // first choice that starts with what was typed (in any case) shows, its
  // untyped rest in dark grey, and is the text, in the list's own spelling;
  // a character that would match no choice is refused. F4 or Alt-Down opens
  // the list of the matching choices below the field (above it where there
  // is no room): Up and Down move in it, Enter takes one, Esc closes it.
  // Each choice is showable text that fits the width; none is empty or
  // comes twice.
  // The list opens below the field on as many rows as there are (at most
  // choice_list_rows), above it only where there is no row below: a
  // program drawing amid the shell's lines leaves room below (fresh_rows).
  std::vector<std::string> choices = {};
  // In place of the words of the field's own rules on leaving ("required",
  // a numeric field's "Please give a whole number."), when not empty.
  std::string rule_message = {};
  // 0 or a row of the screen; a column of the screen, not one of the
  // field's. On the field's row, left of it, the message is cut before it.
  int message_row = 0;
  int message_column = 1;
  // The message's colours (and its blanks' when it goes): -1 for the field's.
  int message_foreground = -1;
  int message_background = -1;
  // The foreground of what is shown dimmed (the placeholder, the untyped
  // rest of a choice), on the field's background: -1 for dark grey.
  int dim_foreground = -1;
  // The editing keys people know from shells and desktop fields: the
  // readline keys, undo and redo, selection with Shift, history and
  // suggestions (README, "Editing keys"). Off, they are refused with a beep,
  // as the classic call refuses them.
  //
  // The line editor's keys: Ctrl-A and Ctrl-E go to the start and the end,
  // Ctrl-B and Ctrl-F a character left and right, Alt-B and Alt-F a word
  // (as Ctrl-Left and Ctrl-Right); Ctrl-D deletes the character under the
  // cursor (never ends the field); Ctrl-K cuts to the end, Ctrl-U to the
  // start, Ctrl-W the word before the cursor (back over spaces, then to the
  // space before), Alt-D to the end of the word after it; Ctrl-Y puts the
  // last cut back at the cursor as a paste goes in (through the field's
  // rules, overwriting in overwrite mode, what does not fit dropped with one
  // beep). Cuts in a row yank back as one text in the order it stood.
  // Ctrl-T swaps the character before the cursor with the one under it and
  // moves on, at the end the last two. A key that would do nothing (Ctrl-K
  // at the end, Ctrl-Y with nothing cut, Ctrl-T at the start or
  // with fewer than two characters) beeps once. Under a mask the word
  // keys take the whole text. In a picture the moves are the picture's, a
  // cut empties the positions it covers (a word is a run of positions
  // between literals; nothing filled there: refused), Ctrl-Y fills
  // positions from the cursor as a paste does, and Ctrl-T is refused. In a
  // choice field a cut or swap that would start no choice is refused. A
  // yes/no field refuses them all.
  //
  // Undo and redo: Ctrl-_ (Ctrl-/ on most terminals) or Ctrl-Z takes back
  // the last edit, the cursor with it; Ctrl-^ (Ctrl-6 on most terminals)
  // makes it again, until the next edit. A run of typing up to a space or a
  // move, a run of Backspaces, of Deletes, a paste, a cut, a yank, a swap,
  // a choice taken from the list are one step each. A field keeps its last
  // 100 steps, at most 4 MiB of changed text; a step larger than that
  // cannot be undone. A text the program sets (FieldEditor::replace_text,
  // Form::set_value) forgets the steps. Each field of a form keeps its own
  // steps and its own last cut.
  bool editing_keys = true;
  // Earlier answers (field_history.h), with editing_keys, in a field of
  // text (no picture, yes/no or choices; a mask is an error): Up recalls
  // the next older one that starts with the text as it stood at the first
  // Up, Down the next newer one and, past the newest, that text again;
  // each replaces the text at once. With nothing more to recall they are
  // refused. Up and Down are then the field's, never reported keys (in a
  // Form they no longer move from it). The program keeps the history alive
  // while the field is open; the field only reads it.
  const FieldHistory* history = nullptr;
  // With editing_keys, in a field of text like `history`: the first
  // suggestion that is longer than the text (the newest answer of the
  // history that is, before it) shows dimmed after the text while the
  // cursor is at its end, and Right or End there takes it. Tab completes
  // the longest start the candidates (the history's answers, then these)
  // share; with nothing more to complete, a second Tab lists them on the
  // rows below the field (at most choice_list_rows) until the next key.
  // Where Tab is a reported key (report_keys, a Form) it completes when
  // there is something to complete and is reported otherwise; no list.
  Suggestions suggest = {};
};

// The numeric modes as filters (index 0 is the first cell, where a minus
// sign may go; any_text takes everything), and a check that the text is a
// complete number of that mode on leaving: an optional minus sign, digits
// and, where the mode has decimals, a point with at most that many after
// it, and a digit at least ("-5-", "-" and "." are refused, and "1.234"
// with 2). An empty text is accepted, and any_text accepts any text.
CharacterFilter numeric_filter(int numeric);
TextCheck complete_number(int numeric);

// The characters of a field's text that stand in its picture's positions,
// the literals left out ("2026-12-24" with "9999-99-99" is "20261224"); a
// position not filled is a space. Text that is not as the picture shows
// it comes back as it is.
std::string picture_positions(std::string_view text, std::string_view picture);

struct FieldResult {
  std::string text = {};
  // The key that ended the field; scan::hangup when the terminal went
  // away, the text as it stood (no check ran).
  int key_code = 0;
};

FieldResult field_input(Console& console, const FieldOptions& field);

// The classic call: key_code non-zero on entry asks for the reported keys;
// on return it holds the terminating key and text the edited text.
void field_input(Console& console, std::int16_t row, std::int16_t column, std::int16_t width,
                 std::int16_t numeric, std::int16_t& key_code, std::string& text);

// What a FieldEditor is for: a field the user enters, or one that only
// shows a value (a form's read-only field). A shown field holds any text:
// its limit and width do not bound it, it is drawn from its first
// character with a '>' in its last cell where text is hidden (in fields of
// four cells or more; cut at the last cell otherwise), and what cannot be
// shown (control characters, bytes that are not UTF-8; on a console whose
// text is not UTF-8, anything but ASCII 32-126) is '?', each character,
// in the text it holds. A picture, choices or yes_no keep their rules: such
// a field holds only what they take. It refuses every key but resize_event.
enum class FieldRole { entry, display };

// Throws FieldOffScreen, naming the values, unless the field fits the screen.
void check_field_fits(const Console& console, int row, int column, int width);
// Throws what field_input(console, options) would throw before drawing
// (FieldOffScreen, FieldTextInvalid, FieldOptionsInvalid), for a program
// that draws around the field first; with FieldRole::display, what a
// FieldEditor that shows the field would throw.
void check_field_options(const Console& console, const FieldOptions& options,
                         FieldRole role = FieldRole::entry);

// The field routine one key at a time, for callers and tests that drive it
// themselves. field_input is: construct, then until done(): sound the pending
// beep, wait for a key, handle_key(key); then finish(), also when handle_key
// throws.
// From an event loop of the program's own (poll, epoll, libuv, ...): wait
// on the console's wait_handle() until its next_deadline() (console.h),
// then handle_key each key poll_key gives until it gives nothing (which
// also puts the output on the screen); after drawing elsewhere, resume()
// (examples/clock_field).
class FieldEditor {
 public:
  // The classic call's field. Draws it and puts the cursor on its first
  // cell; throws FieldOffScreen when it does not fit.
  FieldEditor(Console& console, int row, int column, int width, int numeric, bool report_keys,
              const std::string& text);
  // The field of field_input(console, field); throws FieldOffScreen,
  // FieldTextInvalid or FieldOptionsInvalid before anything is drawn.
  explicit FieldEditor(Console& console, const FieldOptions& field);
  FieldEditor(Console& console, const FieldOptions& field, FieldRole role);
  FieldEditor(FieldEditor&&) noexcept;
  FieldEditor& operator=(FieldEditor&&) = delete;
  ~FieldEditor();

  // Any key press, resize_event and paste_event included (a paste's text
  // is taken from the console here). When the program's filter or check
  // throws, the exception comes through and the text is as it was before
  // the key.
  void handle_key(KeyPress key);
  // Gives the signal for a refused key, once.
  void sound_pending_beep();
  // Hides the cursor and sets the thin-bar shape.
  void finish();

  // For several fields open on one screen (a form), the user in one at a
  // time. Leaving: the cursor hidden, a message the field shows blanked.
  void leave();
  // Entering again: the cursor after the text (the text scrolls to it), in
  // insert mode or overwrite mode as asked, shown.
  void enter(bool insert);
  // Selects the whole text, so that typing replaces it (a form's
  // select_on_enter); nothing where the field has no selection (editing
  // keys off, a picture, choices, yes/no, an empty text).
  void select_all();
  // The cursor back on its cell, shown, after the caller drew elsewhere.
  void resume();
  // Replaces the text with one the field could hold (characters it can
  // show, within its limit, in its cells unless it scrolls; otherwise
  // FieldTextInvalid, nothing changed) and draws it where the field fits
  // the screen, the cursor after it. A shown field (FieldRole::display)
  // takes any text, as its constructor does.
  void replace_text(const std::string& text);
  // Why the field's own rules refuse its text on leaving with a checked
  // key, before any check: "required" for an empty text where it is
  // required, complete_number's message for an incomplete number (both
  // rule_message when it is set); nothing when they accept it.
  std::optional<std::string> rule_refusal() const;
  // Refuses the key just handled for a reason given by the caller: one beep
  // pending and the message shown as the field's check's would be.
  void refuse(const std::string& message);

  bool done() const;
  // No text (a picture with no position filled).
  bool empty() const;
  // Every position of the picture is filled, or the text takes every cell
  // (characters as many as max_length in a field that scrolls).
  bool full() const;
  // The field takes every key itself for now (its choice list is open):
  // a form hands it the keys that would move or submit.
  bool takes_every_key() const;
  // The field takes this key itself although it could end it or move from
  // it: Up and Down with a history, Tab with something to complete.
  bool keeps_key(KeyPress key) const;
  bool beep_pending() const;
  bool insert_mode() const;
  int key_code() const;
  const std::string& work_text() const;
  // Position in the text under the cursor, in characters: 1 is the first.
  int index() const;

 private:
  class Field;
  std::unique_ptr<Field> field_;
};

}  // namespace fieldentry
