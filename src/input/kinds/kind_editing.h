// The seam between the editor and the kinds of field. The editor
// (field_editor.h) keeps the line, the cursor, the view, the message, the
// paste, the undo steps, the cuts and the selection, and edits plain text;
// a kind (one file each in this folder) says what its field takes and does
// what only it does, at a few junctions: a key, a verb (a move, a
// deletion, a cut, whichever key asks for it), a paste, the text an edit would make, its value and
// whether it is empty or full, its rule on leaving, the keys it keeps from a form or report_keys,
// and what it draws after the field. The editor serves it through KindHost.
#pragma once

#include <fieldentry/console.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/field_view.h"
#include "input/grapheme_line.h"
#include "input/kill_ring.h"

namespace fieldentry {

struct FieldSetup;

// What the editor does for a kind.
class KindHost {
 public:
  virtual const FieldSetup& setup() const = 0;
  virtual GraphemeLine& line() = 0;
  virtual const GraphemeLine& line() const = 0;
  // Characters before the cursor.
  virtual int cursor() const = 0;
  virtual void set_cursor(int cursor) = 0;
  virtual Console& console() = 0;
  virtual const Console& console() const = 0;
  // The colours the field draws in.
  virtual int foreground() const = 0;
  virtual int background() const = 0;
  virtual const ViewLook& look() const = 0;
  // The cell after the text shown, from the field's first.
  virtual int text_end() const = 0;
  // The screen column the cursor stands on.
  virtual int cursor_column() const = 0;
  virtual bool fits_screen() const = 0;
  // The user is in the field: it has not ended and has not been left for
  // another field of a form.
  virtual bool active() const = 0;
  virtual bool insert_mode() const = 0;
  // The key being handled is the first since the field was drawn or
  // entered holding a text, and the field's first key replaces it.
  virtual bool replacing() const = 0;

  // The key is refused: one beep, and nothing it did stays.
  virtual void refuse() = 0;
  virtual void refuse_with(const std::string& message) = 0;
  // The cursor to `target` and shown there; refused where it is already.
  virtual void move_to(int target) = 0;
  // What an edit changed, shown; the kind hears of it (changed, shown).
  virtual void show(const FieldChange& change) = 0;
  // The field drawn whole.
  virtual void draw_all(bool move_always) = 0;
  // The whole text set for the user (a choice taken, a text recalled, a
  // step counted): drawn, the cursor after it, one undo step.
  virtual void replace_with(const std::string& text) = 0;
  // The whole text replaced as an edit at its start is: drawn as an edit
  // is, one undo step of the key's kind.
  virtual void retype(std::string_view text) = 0;
  // A character the console's text can hold (ASCII 32-126, or 32-125 for
  // the classic call, where the console is not UTF-8).
  virtual bool typable(char32_t code_point) const = 0;
  // The program's filter: true where there is none.
  virtual bool filter_allows(char32_t code_point, std::string_view text, int index) = 0;
  // The text a cut took, for Ctrl-Y.
  virtual void cut_taken(std::string_view text, KillRing::Direction direction) = 0;

 protected:
  ~KindHost() = default;
};

// What a key asks of the field, whichever key it is (Left or Ctrl-B,
// Delete or Ctrl-D, Home or Ctrl-A): the editor finds the verb (its key
// handling, line_editor_verb) and does it, unless the kind does it its own way.
enum class Verb {
  left,
  right,
  to_start,
  to_end,
  word_left,
  word_right,
  delete_under,
  erase_left,
  cut_to_end,
  cut_to_start,
  cut_word_before,
  cut_word_after,
  yank,
  transpose,
};
struct VerbKey {
  Verb verb;
  // Asked by one of the line editor's keys (Ctrl-A, Ctrl-D, Alt-B, ...).
  bool line_editor = false;
};

// A change the editor is about to make, for the kind to allow: the text as
// it would be, in two parts around the place of the edit, and the text as
// it is, around the same place. `typed` is the code point going in, 0 for
// a deletion; `index` its place in characters.
struct ProposedText {
  std::string_view before;
  std::string_view after;
  std::string_view was_before;
  std::string_view was_after;
  char32_t typed = 0;
  int index = 0;
};

// The junctions asked on every key that a kind takes part in, so that the
// editor asks the others of no kind (they cost a key's time): allows(),
// where judges_text; verb(), where does_verbs; key(), keeps() and
// list_key(), where takes_keys.
struct KindJunctions {
  bool judges_text = false;
  bool does_verbs = false;
  bool takes_keys = false;
};

// What a kind shows dimmed in the cells after the field's text (a choice's
// untyped rest, a suggestion): drawn there, and the cells it took before
// and no longer does blanked.
class DimmedTail {
 public:
  // The field was drawn whole: every cell after the text is blank.
  void forget() { end_ = 0; }
  // `rest`, `cells` wide, after the text as it is shown now.
  void show(KindHost& host, std::string_view rest, int cells);

 private:
  int end_ = 0;  // the cell after it, from the field's first; 0 for none
};

// One kind of field, as the editor sees it. Each junction has the plain
// text's answer by default.
class KindEditing {
 public:
  explicit KindEditing(KindJunctions junctions = {}) : junctions_(junctions) {}
  virtual ~KindEditing() = default;
  KindEditing(const KindEditing&) = delete;
  KindEditing& operator=(const KindEditing&) = delete;

  bool judges_text() const { return junctions_.judges_text; }
  bool does_verbs() const { return junctions_.does_verbs; }
  bool takes_keys() const { return junctions_.takes_keys; }

  // Once, before the field is drawn: the editor the kind edits in, and the
  // initial text, checked already.
  virtual void attach(KindHost& host, std::string_view text);

  // The text a program sees, and whether it is empty or full.
  virtual const std::string& value() const;
  virtual bool empty() const;
  virtual bool full() const;
  // The kind's own refusal on leaving with a checked key, before the
  // program's check; nothing when it takes the text.
  virtual std::optional<std::string> refusal() const { return std::nullopt; }

  // A text the program gives (replace_text, set_value): FieldTextInvalid
  // unless the kind can hold it; then the whole text and the kind's state
  // set from it (the editor draws).
  virtual std::string held(std::string_view text) const { return std::string(text); }
  virtual void check_text(std::string_view text) const = 0;
  virtual void assign(std::string_view text);
  // Where the cursor starts, and where it goes on entering or after a
  // text set: after the text.
  virtual int start_cursor() const { return 0; }
  virtual int end_cursor() const;

  // Keys, before the editor's own handling of them; true when the kind
  // acted on it (moved, edited or refused).
  virtual bool key(KeyPress /*key*/) { return false; }
  // A verb, before the editor does it: true when the kind did it its own
  // way, or refused it. Asked where the kind does_verbs.
  virtual bool verb(VerbKey /*verb*/) { return false; }
  // A key while something of the kind's own is open below the field (a
  // list): true when it was that one's. The key that closes it without
  // being its own goes on to the field.
  virtual bool list_key(KeyPress /*key*/) { return false; }
  // Something of the kind's own takes every key (a list is open).
  virtual bool takes_every_key() const { return false; }
  // The kind keeps the key from a form and from report_keys.
  virtual bool keeps(KeyPress /*key*/) const { return false; }
  // A paste or a yank begins.
  virtual void paste_started() {}
  // A piece of a paste (or a yank, or insert_text) the kind puts in
  // itself: whether something was refused; nothing for the editor's way,
  // each character offered as typed.
  virtual std::optional<bool> paste(std::string_view /*text*/) { return std::nullopt; }
  // Whether an edit of the editor's may make this text. Asked where the
  // kind judges_text.
  virtual bool allows(const ProposedText& /*proposed*/) const { return true; }
  // What a refused character says, where the kind says anything.
  virtual std::optional<std::string> refused_character() const { return std::nullopt; }
  // Shift and a move select.
  virtual bool selects() const { return true; }

  // State beside the text an undo step keeps and gives back (a picture's
  // filled positions); nullptr for none.
  virtual const std::vector<bool>* marks() const { return nullptr; }
  virtual void restore_marks(const std::vector<bool>& /*marks*/) {}

  // The text changed (an edit, an undo, a text set).
  virtual void changed() {}
  // The field was drawn: whole (`all`: every cell after the text is
  // blank), or what an edit or a move changed.
  virtual void shown(bool /*all*/) {}
  // The user left the field: it ended, or a form moved on.
  virtual void left() {}

 protected:
  KindHost& host() const { return *host_; }
  void take_keys() { junctions_.takes_keys = true; }

 private:
  KindHost* host_ = nullptr;
  KindJunctions junctions_;
};

}  // namespace fieldentry
