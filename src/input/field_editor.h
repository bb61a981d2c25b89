// One open field: the key rules and the edits. Each key goes to one small
// function for what it does (move, delete, erase, type, paste, end); every
// edit opens the text at one place, changes it there and hands the view
// what changed. The setup's named rules say which keys do what; the paste
// feeder, the view and the message each keep their own state.
#pragma once

#include <fieldentry/field_input.h>
#include <fieldentry/screen_model.h>

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/edit_history.h"
#include "input/field_message.h"
#include "input/field_recall.h"
#include "input/field_setup.h"
#include "input/field_view.h"
#include "input/grapheme_line.h"
#include "input/kill_ring.h"
#include "input/paste_feeder.h"

namespace fieldentry {

class FieldEditor::Field final : private PasteTarget {
 public:
  Field(Console& console, FieldSetup setup);

  void handle_key(KeyPress key);
  void sound_pending_beep();
  void finish();

  void leave();
  void enter(bool insert);
  void select_all();
  void replace_text(const std::string& text);
  void resume();
  void refuse_with(const std::string& message);
  std::optional<std::string> rule_refusal() const;

  bool done() const { return done_; }
  bool empty() const;
  bool full() const;
  bool takes_every_key() const { return list_.has_value(); }
  bool keeps_key(KeyPress key) const;
  bool beep_pending() const { return beep_pending_; }
  bool insert_mode() const { return insert_mode_; }
  int key_code() const { return key_code_; }
  const std::string& text() const {
    return setup_.picture || setup_.choices ? value_ : line_.text();
  }
  int index() const { return cursor_ + 1; }

 private:
  const FieldLook& look() const { return view_.look(); }
  bool limited() const { return setup_.max_length != unlimited_length; }
  void refuse();

  // Which key does what.
  int ending_code(KeyPress key) const;
  void dispatch(KeyPress key);
  void handle_extended(int scan_code);
  void handle_ordinary(int char_code);

  // The verbs.
  void end_with(int code);
  void move_to(int target);
  void move_home();
  void move_end();
  void move_word_left();
  void move_word_right();
  void toggle_insert();
  void delete_under_cursor();
  void erase_left();
  void type(int char_code);
  void paste();

  // Editing at one place.
  template <typename Edit>
  void edit(int at, Edit change);
  // The same, for verbs in other files.
  void edit_by(int at, const std::function<bool()>& change);
  void delete_after(int at);
  bool delete_range(TextRange range);
  bool join_fits() const;
  bool typable(char32_t code_point) const;
  bool has_room(int cells) const;
  bool allowed(char32_t code_point, const GraphemeLine::Mark& mark);
  bool full_for_new_characters() const;
  int word_start_before() const;
  int word_start_after() const;
  bool is_checked(int code) const;

  // A selection (field_selection.cpp): the characters between the anchor
  // and the cursor.
  bool has_selection() const { return selection_anchor_ >= 0; }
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

  // A field with a picture: the cursor on positions only, one character
  // for one.
  const FieldPicture& picture() const { return *setup_.picture; }
  int picture_end() const;
  void picture_extended(int scan_code);
  void picture_move_left();
  void picture_move_right();
  void picture_move_word_left();
  void picture_move_word_right();
  void picture_delete();
  void picture_erase_left();
  void picture_type(char32_t code_point);
  bool picture_paste(std::string_view text);
  bool picture_paste_piece(std::string_view text);
  bool picture_put(int position, char32_t code_point, std::string_view bytes);
  void picture_clear(int position);
  void picture_filled(int first, int cursor);
  void picture_assign(const PictureText& text);
  void update_value();

  // A yes/no field: either character, or Space to switch.
  void yes_no_type(char32_t code_point);
  void yes_no_set(const std::string& value);
  void drop_all_after();

  // A choice field: the rest of the choice typed so far, dimmed after the
  // text; the choice's own spelling once the field is left.
  bool matches_a_choice(std::string_view text) const;
  void update_choice();
  std::string choices_message() const;
  void show_rest_of_choice();
  void spell_choice();
  // The list of the matching choices, open below (or above) the field.
  bool list_key(KeyPress key);
  void open_list();
  void draw_list_row(int k);
  void close_list();

  // History and suggestions (field_suggesting.cpp): Up and Down recall,
  // the dimmed suggestion after the text, Tab's completion and its list.
  bool suggests() const { return setup_.history != nullptr || static_cast<bool>(setup_.suggest); }
  void recall(bool older);
  std::vector<std::string> candidates(std::size_t most = std::numeric_limits<std::size_t>::max(),
                                      bool longer = false) const;
  std::string completion() const;
  bool take_suggestion();
  void complete();
  void show_suggestion();
  void open_suggestion_list(const std::vector<std::string>& shown);
  void close_suggestion_list();
  // What a list drawn below the field covers, and drawing it back.
  std::vector<Cell> cells_under(int first_row, int rows) const;
  void restore_cells(int first_row, int rows, const std::vector<Cell>& covered);

  // The editing keys (field_editing_keys.cpp): the line editor's moves and
  // cuts, yank, transpose, undo and redo, where the setup has editing_keys.
  //
  // Undo steps: every change made through edit() is recorded as one
  // difference of the text (what went out, what came in, the cursor before
  // and after); a field with a picture records each key's change of its
  // positions. A verb says what kind of change it makes with
  // begin_edit(kind) before editing (a key's kind is set from the key
  // otherwise: typing, Backspace, Delete, paste; anything else is `other`,
  // a step of its own); changes of one kind that continue one another join
  // into one step. A verb that sets the whole text for the user (a choice
  // taken, a recalled or suggested text) calls replace_with(), one step;
  // replace_text() is the program's and forgets every step.
  bool editing_key(KeyPress key);
  void dispatch_recorded(KeyPress key);
  void begin_edit(EditKind kind) { edit_kind_ = kind; }
  void replace_with(const std::string& text);
  void record_replacement(const std::string& before, int cursor_before);
  bool record_open(const GraphemeLine::Mark& opened, int cursor_before);
  void undo();
  void redo();
  void restore_text(const std::string& text, int cursor, const std::vector<bool>& filled);
  static bool readline_key_code(int code);
  bool readline_key(int code);
  bool picture_readline_key(int code);
  void cut(int from, int to, KillRing::Direction direction);
  bool cut_fits() const;
  void picture_cut(int from, int to, KillRing::Direction direction);
  int word_end_after() const;
  int picture_word_start_before() const;
  int picture_word_end_after() const;
  void yank();
  bool insert_as_pasted(std::string_view text);
  void transpose();
  bool offer_character(std::string_view character);

  // Drawing.
  void show(const FieldChange& change);
  void draw_all(bool move_always);
  int cursor_column() const;
  void redraw_after_resize();
  void show_message(const std::string& message);
  void clear_message();

  Console& console_;
  FieldSetup setup_;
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
  std::string typed_;
  std::string filter_text_;
  // With a picture: the positions filled, the text as a program sees it,
  // and the paste under way.
  std::vector<bool> filled_;
  std::string value_;
  std::optional<PictureFiller> paste_filler_;
  // The first character typed or pasted replaces the text (first_key_replaces),
  // and the key being handled is that one.
  bool replace_pending_ = false;
  bool replacing_ = false;
  // The selection: where it was started from (-1: none); the key being
  // handled keeps it; typing or a paste going in where it was.
  int selection_anchor_ = -1;
  bool keeps_selection_ = false;
  bool over_selection_ = false;
  TextRange replaced_selection_;
  // The rest of a choice as shown: for which text, from which cell, how many.
  struct ChoiceList {
    std::vector<int> choices;  // those shown, in the list's order
    int selected = 0;
    int first_row = 0;
    std::vector<Cell> covered;  // row by row, what the list is drawn over
  };
  std::optional<ChoiceList> list_;
  HistoryRecall recall_;
  // The suggestion shown dimmed: the whole text, and the cells it took from
  // the field's first (0: none shown).
  std::string suggested_;
  int suggestion_end_ = 0;
  bool away_ = false;  // left for another field of a form
  struct SuggestionList {
    int first_row = 0;
    int rows = 0;
    std::vector<Cell> covered;
  };
  std::optional<SuggestionList> suggestion_list_;
  std::string rest_shown_for_;
  // The editing keys' state: the steps, the last cut, the kind of the
  // change under way, whether this key and the one before it cut, whether
  // this key changed the text, and an undo or redo putting a text back.
  EditHistory history_;
  KillRing kill_;
  EditKind edit_kind_ = EditKind::other;
  bool cutting_ = false;
  bool last_was_cut_ = false;
  bool recorded_ = false;
  bool restoring_ = false;
  int rest_from_ = 0;
  int rest_cells_ = 0;
  bool rest_shown_ = false;
};

}  // namespace fieldentry
