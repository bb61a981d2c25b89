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
//   The cursor starts on the first cell (after the text with
//   keys.start_after_text). A Text field holds at most max_length characters.
//   A field whose text may be wider than it (max_length beyond the width, or
//   unlimited, or an initial text wider than the field) scrolls sideways to
//   keep the cursor in the field: a '<' in the first cell or a '>' in the last
//   stands for text hidden on that side (in fields of four cells or more). Any
//   other field holds what fits in its cells: a wide character that would
//   straddle its last cell is refused, and the cursor may stand just past that
//   cell.
//   Keys: Left, Right, Home and End (to the start and the end of the text,
//   unless report_home_end), Ctrl-Left and Ctrl-Right (to the start of the
//   word before, or of the next one; words are runs of characters other than
//   spaces; in a masked field, to the start and the end), Insert, Delete,
//   Backspace and typing. A key that moves nowhere is refused.
//   The kind (field_kinds.h) says what else the field takes and how: a number,
//   a mask, a picture, yes or no, one of a list, a stepped number. Options add
//   a placeholder, a filter for characters and a check on leaving. The initial
//   text is kept byte for byte: text that cannot be shown (not UTF-8, control
//   characters; on a console whose text is not UTF-8, anything but ASCII
//   32-126), longer than max_length, or holding a character wider than a
//   scrolling field can show throws FieldTextInvalid before anything is drawn;
//   options that make no sense throw FieldOptionsInvalid (see FieldOptions).
// - The classic call with 16-bit values keeps the original rules: characters
//   32-125 only, one byte each, the width is the limit, Home and End are
//   reported keys, Ctrl-Left and Ctrl-Right are refused, and an initial text
//   is cut to the width, characters outside 32-125 in it shown and kept as
//   blanks. Its numeric modes judge each key by the text before it
//   (numeric_key_allowed): once the text holds n decimals every character
//   but a point is refused, wherever the cursor stands.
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
#include <fieldentry/field_kinds.h>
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

// The most rows a list below a field takes (a choice field's list, Tab's
// suggestions).
inline constexpr int choice_list_rows = 8;

// When the field may be left, and what each character must pass.
struct FieldRules {
  // Asked for each typed or pasted character, after the kind's own rules.
  CharacterFilter filter = {};
  // Runs when the field is left with one of `checked_keys` (the key codes
  // of FieldResult); a refusal keeps the field open with the cursor where it
  // was, beeps once and shows the message at FieldOptions::message, until
  // the next key that is not refused or the end of the field, when it is
  // blanked. Esc always leaves, unchecked.
  TextCheck check = {};
  std::vector<int> checked_keys = {key::enter};
  // Leaving with one of `checked_keys` needs a text: an empty one (in a
  // picture, no position filled) is refused, before the kind's own rule
  // and `check`, with "required".
  bool required = false;
  // In place of the words of the field's own rules on leaving ("required",
  // a numeric field's "Please give a whole number.", a picture's "fill in
  // every position"), when not empty.
  std::string rule_message = {};
};

// Where the rules' and the check's message is shown, and in what colours.
struct MessagePlace {
  // 0 (nowhere: the beep alone) or a row of the screen; a column of the
  // screen, not one of the field's. On the field's row, left of it, the
  // message is cut before it; it is cut at the screen's edge.
  int row = 0;
  int column = 1;
  // The message's colours (and its blanks' when it goes): -1 for the field's.
  int foreground = -1;
  int background = -1;
};

// Which keys end the field and which edit it.
struct FieldKeys {
  // Tab, Shift-Tab, F1-F10, Up, Down, Page Up and Page Down end the field
  // too (the classic call refuses Shift-Tab), unless the field keeps them
  // (a history's Up and Down, a stepped number's, a Tab that completes).
  bool report_keys = false;
  // Home and End end the field (whatever report_keys is) instead of moving
  // to the start and the end.
  bool report_home_end = false;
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
  // a choice taken from the list, a step up or down, a text put in by
  // FieldEditor::insert_text are one step each. A field keeps its last
  // 100 steps, at most 4 MiB of changed text; a step larger than that
  // cannot be undone. A text the program sets (FieldEditor::replace_text,
  // Form::set_value) forgets the steps. Each field of a form keeps its own
  // steps and its own last cut.
  bool editing_keys = true;
  // When the field is drawn or entered holding a text, the first character
  // typed or pasted replaces all of it; a key that moves keeps it, and
  // editing goes on as usual. Unset: on for a choice field, off elsewhere.
  std::optional<bool> first_key_replaces = std::nullopt;
  // The cursor starts after the text (in a picture, after the last
  // position filled), as a form enters a field, rather than on the first
  // cell.
  bool start_after_text = false;
};

// How the field looks besides the console's colours, which it draws in.
struct FieldLook {
  // Shown dimmed while the text is empty, as much as fits; gone with the
  // first character typed or pasted. Text that cannot be shown is an error.
  std::string placeholder = {};
  // The foreground of what is shown dimmed (the placeholder, the untyped
  // rest of a choice, a suggestion), on the field's background: -1 for
  // dark grey. Where it is the field's own foreground (a screen without
  // colours, NO_COLOR), the dimmed text is told apart by the underline
  // instead: switched, so that it is off where the field is underlined.
  int dim_foreground = -1;
};

// What a field is: where, how wide, what it takes and the text it starts
// with, and how it behaves.
struct FieldOptions {
  int row = 1;
  int column = 1;
  int width = 10;
  FieldKind kind = Text{};
  std::string text = {};
  FieldRules rules = {};
  MessagePlace message = {};
  FieldKeys keys = {};
  FieldLook look = {};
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
// in the text it holds. Every kind but Text keeps its rules: such a field
// holds only what its kind takes. It refuses every key but resize_event.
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
  // Puts text in at the cursor as a paste goes in (a barcode scanner's
  // code, a pick from a list of the program's own): line breaks and tabs as
  // spaces, control characters dropped, each character through the field's
  // rules and its kind's, in the mode the field is in, over the selection
  // where there is one; one undo step, the cursor after it. What does not
  // fit is dropped with one beep pending. Returns whether all of it went
  // in. Refused (false, a beep) in a shown field and while the field does
  // not fit the screen.
  bool insert_text(std::string_view text);
  // Replaces the text with one the field could hold (characters it can
  // show, within its limit, in its cells unless it scrolls; otherwise
  // FieldTextInvalid, nothing changed) and draws it where the field fits
  // the screen, the cursor after it. A shown field (FieldRole::display)
  // takes any text, as its constructor does.
  void replace_text(const std::string& text);
  // Why the field's own rules refuse its text on leaving with a checked
  // key, before any check: "required" for an empty text where it is
  // required, then the kind's: complete_number's message for an incomplete
  // number, "fill in every position" for a picture filled in part, a
  // stepped number's bounds (each rule_message when it is set); nothing
  // when they accept it.
  std::optional<std::string> rule_refusal() const;
  // Refuses the key just handled for a reason given by the caller: one beep
  // pending and the message shown as the field's check's would be.
  void refuse(const std::string& message);

  bool done() const;
  // No text.
  bool empty() const;
  // Every position of the picture is filled, or the text takes every cell
  // (characters as many as max_length in a field that scrolls).
  bool full() const;
  // The field takes every key itself for now (its choice list is open):
  // a form hands it the keys that would move or submit.
  bool takes_every_key() const;
  // The field takes this key itself although it could end it or move from
  // it: Up and Down with a history or in a stepped number, Tab with
  // something to complete, F4 in a choice field.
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
