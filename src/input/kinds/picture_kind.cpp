// A field with a picture: the cursor on positions only, one character for
// one, literals never touched. Its text is the picture as shown (a space
// for each position not filled), or empty while no position is filled.
#include <fieldentry/text.h>

#include <algorithm>
#include <utility>

#include "console/characters.h"
#include "input/field_setup.h"
#include "input/kinds/field_picture.h"
#include "input/kinds/kinds.h"

namespace fieldentry {
namespace {

// A text in a picture: as shown (literals, the characters filled in, the
// blank elsewhere) and which positions are filled.
struct PictureText {
  std::string shown;
  std::vector<bool> filled;
};

// Slot, character of the line and cursor share one index, because every slot holds exactly one
// character of one cell. The line always has the whole picture in it, so filled_ alone tells a
// blank from a character typed. value_ is derived from both and has to be rebuilt after either
// changes.
class PictureKind final : public KindEditing {
 public:
  // judges_text stays off: characters are checked in put() before they enter the line, not through
  // allows().
  PictureKind(FieldPicture picture, std::string blank, bool partial, bool utf8)
      : KindEditing({.does_verbs = true, .takes_keys = true}),
        picture_(std::move(picture)),
        blank_(std::move(blank)),
        partial_(partial),
        utf8_(utf8) {}

  // Throws FieldTextInvalid for a text the picture cannot take.
  PictureText parse(std::string_view text) const;

  const std::string& value() const override { return value_; }
  bool empty() const override {
    // The line cannot answer this, as it holds literals and blanks even when nothing is filled.
    return std::find(filled_.begin(), filled_.end(), true) == filled_.end();
  }
  bool full() const override {
    for (int i = 0; i < picture_.size(); ++i) {
      if (picture_.is_position(i) && !filled(i)) return false;
    }
    return true;
  }
  std::optional<std::string> refusal() const override {
    // An empty field may be left even where a partly filled one may not.
    if (partial_ || empty() || full()) return std::nullopt;
    return "fill in every position";
  }

  // Only the throw matters here; the parsed result is dropped.
  void check_text(std::string_view text) const override { parse(text); }
  void assign(std::string_view text) override { set(parse(text)); }
  int start_cursor() const override { return picture_.first_position(); }
  int end_cursor() const override;

  // Typing fills the position under the cursor; every other key is a verb.
  bool key(KeyPress key) override {
    // Extended and control keys are passed on, so that they can come back as verbs.
    if (key.extended || key.code < 32) return false;
    type(static_cast<char32_t>(key.code));
    return true;
  }
  bool verb(VerbKey verb) override;
  // A new paste starts from the cursor, not from where the last one stopped.
  void paste_started() override { filler_.reset(); }
  std::optional<bool> paste(std::string_view text) override;
  bool selects() const override { return false; }

  const std::vector<bool>* marks() const override { return &filled_; }
  void restore_marks(const std::vector<bool>& marks) override {
    // The value is not rebuilt here; changed() does that. The filler goes because its place
    // belongs to the text before the undo.
    filled_ = marks;
    filler_.reset();
  }
  void changed() override { update_value(); }

 private:
  bool filled(int i) const { return filled_[static_cast<std::size_t>(i)]; }
  void set(const PictureText& text);
  void update_value();

  void move_left();
  void move_right();
  void move_word_left();
  void move_word_right();
  int word_start_before() const;
  int word_end_after() const;
  void delete_under_cursor();
  void erase_left();
  void type(char32_t code_point);
  void cut(int from, int to, KillRing::Direction direction);
  bool paste_piece(std::string_view text);
  bool put(int position, char32_t code_point, std::string_view bytes);
  void clear(int position);
  // Position `first` changed, one character for one; the cursor goes on.
  void filled_one(int first, int cursor);

  FieldPicture picture_;
  std::string blank_;
  bool partial_;
  bool utf8_;
  std::vector<bool> filled_;
  std::string value_;
  // Kept between calls of paste(), so a text that comes in pieces goes on where the last piece
  // ended, with the same literals still open to skipping. It points into picture_, which stays put
  // since a kind cannot be copied.
  std::optional<PictureFiller> filler_;  // the paste under way
};

// Reads a text in one of two ways. With the picture "99-99", "12-  " has five characters and its
// '-' in place, so it is read slot by slot; "1234" is not, so it goes through a filler. An empty
// text gives the blank picture, which type() and paste() use to clear the field. Nothing of the
// field is changed, so a throw leaves it as it was.
PictureText PictureKind::parse(std::string_view text) const {
  check_showable(text, utf8_, "the text");
  PictureText result;
  const std::vector<std::string_view> characters = characters_of(text, utf8_);
  const auto size = static_cast<std::size_t>(picture_.size());
  // The picture as shown, a space for each position not filled...
  bool as_shown = characters.size() == size;
  for (int i = 0; as_shown && i < picture_.size(); ++i) {
    if (picture_.is_literal(i)) {
      as_shown = characters[static_cast<std::size_t>(i)] == picture_.slot(i).literal;
    }
  }
  result.filled.assign(size, false);
  std::vector<std::string> kept(size);
  // Stores one character for slot i, or returns false and stores nothing when it is not one cell
  // wide or not of the slot's kind.
  const auto keep = [&](int i, std::string_view c) {
    const char32_t code_point = decode_code_point(c, 0).code_point;
    if (cells_of(c, utf8_) != 1 || !picture_.takes(i, code_point)) return false;
    const char32_t as_kept = FieldPicture::as_kept(picture_.slot(i), code_point);
    kept[static_cast<std::size_t>(i)] =
        as_kept == code_point ? std::string(c) : encode_utf8(as_kept);
    result.filled[static_cast<std::size_t>(i)] = true;
    return true;
  };
  bool taken = true;
  if (as_shown) {
    for (int i = 0; taken && i < picture_.size(); ++i) {
      const std::string_view c = characters[static_cast<std::size_t>(i)];
      // In this reading a space means not filled, even at an 'X' position, which would take a
      // space when typed.
      if (picture_.is_literal(i) || c == " ") continue;
      taken = keep(i, c);
    }
  } else {
    // ...or the positions' characters, as a paste fills them.
    PictureFiller filler(picture_, 0);
    for (std::size_t k = 0; taken && k < characters.size(); ++k) {
      const std::string_view c = characters[k];
      const PictureFiller::Step step = filler.next(c, decode_code_point(c, 0).code_point);
      if (step == PictureFiller::Step::skipped) continue;
      // The filler moves on only after the character is kept, since position() still names the
      // slot it belongs to.
      taken = step == PictureFiller::Step::fits && keep(filler.position(), c);
      if (taken) filler.filled();
    }
  }
  if (!taken) {
    throw FieldTextInvalid("the text \"" + shown_on_one_line(text) +
                           "\" does not fit the picture \"" + shown_on_one_line(picture_.source()) +
                           "\"");
  }
  // Built last, when it is known for each position whether it gets its character or the blank.
  for (int i = 0; i < picture_.size(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    result.shown += picture_.is_literal(i) ? picture_.slot(i).literal
                    : result.filled[k]     ? kept[k]
                                           : blank_;
  }
  return result;
}

void PictureKind::set(const PictureText& text) {
  // The line and the marks both go in before update_value(), which reads them together.
  host().line().assign(text.shown);
  filled_ = text.filled;
  update_value();
}

// The picture with a space for each position not filled; nothing at all
// while none is.
void PictureKind::update_value() {
  value_.clear();
  if (empty()) return;
  const GraphemeLine& line = host().line();
  for (int i = 0; i < picture_.size(); ++i) {
    if (picture_.is_literal(i)) {
      value_ += picture_.slot(i).literal;
    } else if (filled(i)) {
      value_ += line.character(i);
    } else {
      // The value has a space here whatever the blank drawn: "12-__" on the screen is "12-  " to
      // the program.
      value_ += ' ';
    }
  }
}

// Just after the last position filled (the first position when none is).
int PictureKind::end_cursor() const {
  int last = -1;
  for (int i = 0; i < picture_.size(); ++i) {
    if (filled(i)) last = i;
  }
  // In "99-99" with the first two filled, last is 1 and the cursor goes to 3, past the literal. A
  // full picture gives size(), the place after the last slot. Gaps before the last filled position
  // are not looked for.
  return picture_.position_from(last + 1);
}

// ---- keys ----

// The moves are the picture's, a cut empties the positions it covers (the
// literals stay), and Ctrl-T is refused, since two positions may take
// different characters. Ctrl-Y is the editor's yank, which pastes here.
bool PictureKind::verb(VerbKey verb) {
  using Direction = KillRing::Direction;
  const int cursor = host().cursor();
  switch (verb.verb) {
    case Verb::left:
      move_left();
      return true;
    case Verb::right:
      move_right();
      return true;
    case Verb::to_start:
      host().move_to(picture_.first_position());
      return true;
    case Verb::to_end:
      host().move_to(end_cursor());
      return true;
    case Verb::word_left:
      move_word_left();
      return true;
    case Verb::word_right:
      move_word_right();
      return true;
    case Verb::delete_under:
      delete_under_cursor();
      return true;
    case Verb::erase_left:
      erase_left();
      return true;
    case Verb::cut_to_end:
      cut(cursor, picture_.size(), Direction::forward);
      return true;
    case Verb::cut_to_start:
      cut(0, cursor, Direction::backward);
      return true;
    case Verb::cut_word_before:
      cut(word_start_before(), cursor, Direction::backward);
      return true;
    case Verb::cut_word_after:
      cut(cursor, word_end_after(), Direction::forward);
      return true;
    case Verb::transpose:
      host().refuse();
      return true;
    case Verb::yank:
      // The editor yanks and the text comes back through paste().
      return false;
  }
  return false;
}

void PictureKind::move_left() {
  // At the first position there is none before it, so the search gives -1 and the key is refused.
  const int target = picture_.position_before_or_at(host().cursor() - 1);
  target < 0 ? host().refuse() : host().move_to(target);
}

void PictureKind::move_right() {
  const int cursor = host().cursor();
  if (cursor >= picture_.size()) return host().refuse();
  // From the last position this gives size(), a place where the cursor may stand but nothing can
  // be typed.
  host().move_to(picture_.position_from(cursor + 1));
}

// Words are the runs of positions between literals.
void PictureKind::move_word_left() {
  // Starting one before the cursor steps over literals first, so from the start of a word this
  // goes to the start of the word before.
  int i = picture_.position_before_or_at(host().cursor() - 1);
  if (i < 0) return host().refuse();
  while (picture_.is_position(i - 1)) --i;
  host().move_to(i);
}

void PictureKind::move_word_right() {
  int i = host().cursor();
  while (picture_.is_position(i)) ++i;
  // In "(99) 99" from 1, the run ends at 3 and the literals ')' and ' ' are passed, so the cursor
  // goes to 5.
  host().move_to(picture_.position_from(i));
}

int PictureKind::word_start_before() const {
  const int cursor = host().cursor();
  int i = picture_.position_before_or_at(cursor - 1);
  // An empty range, which cut() refuses.
  if (i < 0) return cursor;
  while (picture_.is_position(i - 1)) --i;
  return i;
}

int PictureKind::word_end_after() const {
  // From a cursor at the end this stays at size(), again an empty range for cut().
  int i = picture_.position_from(host().cursor());
  while (picture_.is_position(i)) ++i;
  return i;
}

void PictureKind::delete_under_cursor() {
  const int cursor = host().cursor();
  // Later characters do not move up: each belongs to its own position, so a deletion only puts the
  // blank back.
  if (cursor >= picture_.size() || !filled(cursor)) return host().refuse();
  clear(cursor);
  filled_one(cursor, cursor);
}

void PictureKind::erase_left() {
  const int target = picture_.position_before_or_at(host().cursor() - 1);
  if (target < 0) return host().refuse();
  // Over a position not filled there is nothing to erase, so the key only moves the cursor.
  if (!filled(target)) return host().move_to(target);
  clear(target);
  filled_one(target, target);
}

void PictureKind::type(char32_t code_point) {
  if (!host().typable(code_point)) return host().refuse();
  if (host().replacing()) {
    // Only a character the first position takes replaces the value.
    const int first = picture_.first_position();
    // Checked before the field is cleared, so that a key of the wrong kind does not cost the old
    // value.
    if (!picture_.takes(first, code_point)) return host().refuse();
    set(parse(""));
    host().set_cursor(first);
    host().draw_all(true);
  }
  const int cursor = host().cursor();
  // After the last slot there is no position to ask, so the size is tested first.
  if (cursor >= picture_.size() || !picture_.takes(cursor, code_point)) return host().refuse();
  const char32_t kept = FieldPicture::as_kept(picture_.slot(cursor), code_point);
  const std::string bytes = utf8_ ? encode_utf8(kept) : std::string(1, static_cast<char>(kept));
  if (!put(cursor, kept, bytes)) return host().refuse();
  filled_one(cursor, picture_.position_from(cursor + 1));
}

// Empties the filled positions in [from, to) and hands over their characters without the literals:
// cutting all of "12-34" takes "1234". The text is collected before anything is cleared, and a
// range with nothing filled is refused with the field untouched.
void PictureKind::cut(int from, int to, KillRing::Direction direction) {
  const GraphemeLine& line = host().line();
  std::string taken;
  int first = -1;
  for (int i = from; i < to && i < picture_.size(); ++i) {
    if (!picture_.is_position(i) || !filled(i)) continue;
    taken += line.character(i);
    if (first < 0) first = i;
  }
  if (first < 0) return host().refuse();
  for (int i = first; i < to && i < picture_.size(); ++i) {
    if (picture_.is_position(i) && filled(i)) clear(i);
  }
  // A cut to the left leaves the cursor where the cut began, moved past literals; a cut to the
  // right leaves it where it is.
  if (direction == KillRing::Direction::backward) host().set_cursor(picture_.position_from(from));
  host().show({first, true, line.size()});
  host().cut_taken(taken, direction);
}

// ---- pastes ----

// Fills positions from the cursor on; returns whether something was refused.
std::optional<bool> PictureKind::paste(std::string_view text) {
  // A picture is a few cells: what it held is cheap to keep for a throw.
  const PictureText before{host().line().text(), filled_};
  const int cursor_before = host().cursor();
  if (host().replacing()) {
    set(parse(""));
    host().set_cursor(picture_.first_position());
    filler_.reset();
    host().draw_all(true);
  }
  // Made from the cursor only for the first piece, after any clearing has moved the cursor.
  if (!filler_) filler_.emplace(picture_, host().cursor());
  try {
    return paste_piece(text);
  } catch (...) {
    // The program's filter threw: the piece goes, what was there before stays.
    set(before);
    host().set_cursor(cursor_before);
    // The filler has already moved past characters that are now gone, so it cannot be used again.
    filler_.reset();
    if (host().fits_screen()) host().draw_all(true);
    throw;
  }
}

// Puts in characters until one is refused; those before it stay. Needs filler_ to be set. The line
// is changed as it goes, but the cursor and the drawing follow once, after the loop.
bool PictureKind::paste_piece(std::string_view text) {
  PictureFiller& filler = *filler_;
  int first = -1;
  bool refused = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t size = utf8_ ? grapheme_size(text, at) : 1;
    const std::string_view character = text.substr(at, size);
    at += size;
    const DecodedCodePoint decoded =
        utf8_ ? decode_code_point(character, 0)
              : DecodedCodePoint{static_cast<unsigned char>(character[0]), 1, true};
    // What cannot be shown is dropped, as from any paste.
    if (!decoded.valid || !host().typable(decoded.code_point)) continue;
    const PictureFiller::Step step = filler.next(character, decoded.code_point);
    if (step == PictureFiller::Step::skipped) continue;
    const int position = filler.position();
    // A refused character may come with position() at size(), where there is no slot to read.
    const char32_t kept = step == PictureFiller::Step::fits
                              ? FieldPicture::as_kept(picture_.slot(position), decoded.code_point)
                              : decoded.code_point;
    // When the case changes only the first code point is encoded anew; the rest of the grapheme,
    // such as a combining accent, is added after it.
    const std::string bytes = kept == decoded.code_point
                                  ? std::string(character)
                                  : encode_utf8(kept).append(character.substr(decoded.length));
    if (step == PictureFiller::Step::refused || !put(position, kept, bytes)) {
      refused = true;
      break;
    }
    if (first < 0) first = position;
    filler.filled();
  }
  // A piece of nothing but skipped literals changes no cell, so nothing is drawn and the cursor
  // stays.
  if (first >= 0) {
    host().set_cursor(filler.position());
    host().show({first, true, host().line().size()});
  }
  return refused;
}

// One character for the one at the position, as the picture and the
// program's filter take it: one cell, joining neither neighbour.
bool PictureKind::put(int position, char32_t code_point, std::string_view bytes) {
  // The filter is asked before the line is opened, so a refusal or a throw from it finds the line
  // whole.
  if (!host().filter_allows(code_point, value_, position)) return false;
  GraphemeLine& line = host().line();
  line.open(position);
  const GraphemeLine::Mark mark = line.mark();
  // A character that would join the one before, such as a lone combining mark, would leave the
  // line one character short and shift every later index, so it is not let in.
  bool fits = !line.joins_before(bytes);
  if (fits) {
    line.drop_after();
    // The same holds on the other side: the new character must not merge with the one after it. If
    // it does, restore() brings back the character just dropped.
    fits = line.push(bytes, false) == 1 && line.seam().merged == 0;
    if (!fits) line.restore(mark);
  }
  line.close();
  // Marked only once the character is in, so the marks never claim a refused one.
  if (fits) filled_[static_cast<std::size_t>(position)] = true;
  return fits;
}

// Swaps the character for the blank, so the line keeps its length. Only the line and the mark
// change; the callers see to the cursor and the drawing.
void PictureKind::clear(int position) {
  GraphemeLine& line = host().line();
  line.open(position);
  line.drop_after();
  line.push(blank_, false);
  line.close();
  filled_[static_cast<std::size_t>(position)] = false;
}

void PictureKind::filled_one(int first, int cursor) {
  // The cursor is set first, so that show() draws with it in its new place.
  host().set_cursor(cursor);
  host().show({first, false, host().line().size()});
}

}  // namespace

std::unique_ptr<KindEditing> make_picture_kind(const Picture& picture, const FieldOptions& options,
                                               FieldSetup& setup) {
  const bool utf8 = setup.utf8();
  check_showable(options.text, utf8, "the initial text");
  std::string error;
  std::optional<FieldPicture> parsed = FieldPicture::parse(picture.picture, utf8, error);
  if (!parsed) throw FieldOptionsInvalid(error);
  // Each slot is one cell, so the count of slots is the width: "9999-99-99" needs 10.
  if (parsed->size() > options.width) {
    throw FieldOptionsInvalid("the picture takes " + std::to_string(parsed->size()) +
                              " cells; the field has " + std::to_string(options.width));
  }
  // A wider blank, or one of two characters, would break the match between slot and cell.
  if (!one_cell_character(picture.blank, utf8)) {
    throw FieldTextInvalid("the picture's blank must be one character one cell wide");
  }
  // Read here because the picture is moved into the kind just below.
  setup.max_length = parsed->size();
  auto kind =
      std::make_unique<PictureKind>(std::move(*parsed), picture.blank, picture.partial, utf8);
  // Run for its throw alone. The kind has no host yet, so assign() cannot be used here; attach()
  // puts the text in later.
  kind->parse(options.text);
  return kind;
}

}  // namespace fieldentry
