// One open field: the key rules and the editing of its text. Each key goes
// to one small function for what it does (move, delete, erase, type, paste,
// end); every edit opens the text at one place, changes it there and hands
// the view what changed. The kind (kinds/) acts first where it has a say,
// through KindEditing's few junctions, and the editor serves it through
// KindHost. The stores beside it keep their own state: the paste feeder,
// the view, the message, the undo steps, the last cut.
#pragma once

#include <fieldentry/field_input.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/field_message.h"
#include "input/field_setup.h"
#include "input/field_view.h"
#include "input/grapheme_line.h"
#include "input/kill_ring.h"
#include "input/kinds/kind_editing.h"
#include "input/paste_feeder.h"
#include "input/undo_steps.h"

namespace fieldentry {

class FieldEditor::Field final : private PasteTarget, private KindHost {
 public:
  Field(Console& console, FieldSetup setup);

  void handle_key(KeyPress key);
  void sound_pending_beep();
  void finish();

  void leave();
  void enter(bool insert);
  void select_all();
  bool insert_text(std::string_view text);
  void replace_text(const std::string& text);
  void resume();
  void refuse_with(const std::string& message) override;
  std::optional<std::string> rule_refusal() const;

  bool done() const { return done_; }
  bool empty() const { return kind_->empty(); }
  bool full() const { return kind_->full(); }
  bool takes_every_key() const { return kind_->takes_every_key(); }
  bool keeps_key(KeyPress key) const { return kind_->keeps(key); }
  bool beep_pending() const { return beep_pending_; }
  bool insert_mode() const override { return insert_mode_; }
  int key_code() const { return key_code_; }
  const std::string& text() const { return kind_->value(); }
  int index() const { return cursor_ + 1; }

 private:
  bool limited() const { return setup_.max_length != unlimited_length; }

  // Which key does what.
  int ending_code(KeyPress key) const;
  void dispatch(KeyPress key);
  void handle_extended(int scan_code);
  void handle_ordinary(int char_code);

  // The verbs.
  void end_with(int code);
  // What a key asks for (handle_extended, handle_ordinary and the line
  // editor's keys say which), done: the kind's way, or the editor's.
  void do_verb(VerbKey verb);
  void toggle_insert();
  void delete_under_cursor();
  void erase_left();
  void type(int char_code);
  void paste();
  bool paste_text(std::string_view text);

  // Editing at one place.
  template <typename Edit>
  void edit(int at, Edit change);
  void delete_after(int at);
  bool delete_range(TextRange range);
  void drop_all_after();
  // Whether the text as it is open now, the characters gone, may stand.
  bool deletion_fits() const;
  bool join_fits() const;
  bool has_room(int cells) const;
  bool allowed(char32_t code_point, const GraphemeLine::Mark& mark);
  bool full_for_new_characters() const;
  // Where a word move or cut goes from the cursor: the start of the word
  // before, the start of the next, or the end of the next.
  enum class WordBound { start_before, start_after, end_after };
  int word_bound(WordBound bound) const;
  bool is_checked(int code) const;

  // A selection (field_selection.cpp): the characters between the anchor
  // and the cursor.
  struct Selection {
    int anchor = -1;          // none
    bool kept = false;        // by the key being handled
    bool typed_over = false;  // typing or a paste going in where it was
    TextRange replaced;
  };
  bool has_selection() const { return selection_.anchor >= 0; }
  TextRange selection() const;
  bool takes_selection() const;
  bool selection_key(int scan_code);
  int move_target(int scan_code) const;
  void select_to(int target);
  bool move_dropping_selection(int target);
  void clear_selection();
  void drop_selection();
  void settle_selection();
  void delete_selection();
  void copy_to_clipboard();
  // Typing and a paste: where their edit opens, what goes before they go
  // in, and the selection after (gone when taken, shown again when not).
  int edit_start() const;
  bool drop_replaced();
  void replaced(bool taken);

  // The paste feeder's way in: the same rules as typing.
  bool full_for(std::string_view code_point) const override;
  Offer offer(char32_t code_point, std::string_view bytes) override;

  // The editing keys (field_editing_keys.cpp): the line editor's moves and
  // cuts, yank, transpose, undo and redo, where the setup has editing_keys.
  //
  // Undo steps: every change made through edit() is recorded as one
  // difference of the text (what went out, what came in, the cursor before
  // and after); a kind with state beside the text (marks()) has each key's
  // change recorded whole. A verb says what kind of change it makes with
  // begin_edit(kind) before editing (a key's kind is set from the key
  // otherwise: typing, Backspace, Delete, paste; anything else is `other`,
  // a step of its own); changes of one kind that continue one another join
  // into one step. A verb that sets the whole text for the user calls
  // replace_with(), one step; replace_text() is the program's and forgets
  // every step.
  bool editing_key(KeyPress key);
  void dispatch_recorded(KeyPress key);
  void begin_edit(EditKind kind) { edit_kind_ = kind; }
  void record_replacement(const std::string& before, int cursor_before);
  bool record_open(const GraphemeLine::Mark& opened, int cursor_before);
  void undo();
  void redo();
  void restore_text(const std::string& text, int cursor, const std::vector<bool>& marks);
  void cut(int from, int to, KillRing::Direction direction);
  void yank();
  bool insert_as_pasted(std::string_view text);
  void transpose();
  bool offer_character(std::string_view character);

  // Drawing.
  void redraw_after_resize();
  void show_message(const std::string& message);
  void clear_message();

  // What the kinds are served.
  const FieldSetup& setup() const override { return setup_; }
  GraphemeLine& line() override { return line_; }
  const GraphemeLine& line() const override { return line_; }
  int cursor() const override { return cursor_; }
  void set_cursor(int cursor) override { cursor_ = cursor; }
  Console& console() override { return console_; }
  const Console& console() const override { return console_; }
  int foreground() const override { return foreground_; }
  int background() const override { return background_; }
  const ViewLook& look() const override { return view_.look(); }
  int text_end() const override { return view_.text_end(); }
  int cursor_column() const override;
  bool fits_screen() const override { return fits_screen_; }
  bool active() const override { return !done_ && !away_; }
  bool replacing() const override { return replacing_; }
  void refuse() override;
  void move_to(int target) override;
  void show(const FieldChange& change) override;
  void draw_all(bool move_always) override;
  void replace_with(const std::string& text) override;
  void retype(std::string_view text) override;
  bool typable(char32_t code_point) const override;
  bool filter_allows(char32_t code_point, std::string_view text, int index) override;
  void cut_taken(std::string_view text, KillRing::Direction direction) override;

  Console& console_;
  FieldSetup setup_;
  std::unique_ptr<KindEditing> kind_;
  GraphemeLine line_;
  int foreground_;
  int background_;
  FieldView view_;
  FieldMessage message_;
  PasteFeeder paste_;

  int cursor_ = 0;  // characters before the cursor
  bool insert_mode_ = false;
  bool done_ = false;
  bool beep_pending_ = false;
  bool refused_ = false;  // the key being handled
  int key_code_ = 0;
  // The screen changes size only as it hands over resize_event.
  bool fits_screen_ = true;
  bool away_ = false;  // left for another field of a form
  // The first character typed or pasted replaces the text (first_key_replaces),
  // and the key being handled is that one.
  bool replace_pending_ = false;
  bool replacing_ = false;
  Selection selection_;
  // The undo steps, the kind of the change under way, whether this key
  // changed the text, and an undo or redo putting a text back.
  UndoSteps steps_;
  EditKind edit_kind_ = EditKind::other;
  bool recorded_ = false;
  bool restoring_ = false;
  // The last cut, and whether this key and the one before it cut.
  KillRing kill_;
  bool cutting_ = false;
  bool last_was_cut_ = false;
  // A text insert_text puts in, handled as a paste of it.
  const PastedText* given_paste_ = nullptr;
  // Scratch: a character typed, a text for the filter.
  std::string typed_;
  std::string filter_text_;
};

// Opens the text at `at`, lets `change` edit it there and shows the result
// when it did.
template <typename Edit>
void FieldEditor::Field::edit(int at, Edit change) {
  const int size = line_.size();
  const int shown = look().shown_cells(size, line_.total_cells());
  const int cursor = cursor_;
  line_.open(at);
  const GraphemeLine::Mark opened = line_.mark();
  bool changed = false;
  try {
    changed = change();
  } catch (...) {
    // The program's filter threw: the text as it was before the key.
    line_.restore(opened);
    line_.close();
    cursor_ = cursor;
    throw;
  }
  const bool recorded = changed && record_open(opened, cursor);
  cursor_ = line_.close();
  if (!changed) return;
  if (recorded) steps_.set_cursor_after(cursor_);
  // One character for one as wide leaves the rest where it was.
  const bool shifted = line_.size() != size ||
                       look().shown_cells(line_.size(), line_.total_cells()) != shown ||
                       line_.changed_end() - line_.first_changed() != 1;
  show({line_.first_changed(), shifted, size});
}

}  // namespace fieldentry
