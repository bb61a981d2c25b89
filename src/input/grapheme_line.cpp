/*
 * Keeps a field's text split at the place of the last edit, in two stores: characters before the
 * place fill one from its front, those after it sit at the back of the other, behind a gap. An
 * edit first moves the split, then appends before it or drops after it, and finally closes, which
 * segments again the characters that meet there. Each store keeps its own cell count during the
 * edit; the total and the joined copy of the text are brought up to date only on closing. A mark
 * can undo appends and drops because neither overwrites bytes that stood there.
 */
#include "input/grapheme_line.h"

#include <fieldentry/text.h>

#include <algorithm>

namespace fieldentry {
namespace {

bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

std::uint32_t to_u32(std::size_t n) { return static_cast<std::uint32_t>(n); }
std::uint32_t to_u32(int n) { return static_cast<std::uint32_t>(n); }

}  // namespace

int GraphemeLine::cells_of(std::string_view character) const {
  return characters_ == Characters::bytes ? 1 : grapheme_width(character);
}

// Loading puts every character before the split and empties the other store, so the next edit
// starts with no gap and make_room creates one when text has to move.
void GraphemeLine::assign(std::string_view text) {
  bytes_.assign(text);
  chars_.clear();
  total_cells_ = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t size = characters_ == Characters::bytes ? 1 : grapheme_size(text, at);
    const int cells = cells_of(text.substr(at, size));
    chars_.push_back({to_u32(at), to_u32(cells)});
    total_cells_ += cells;
    at += size;
  }
  tail_bytes_.clear();
  tail_.clear();
  tail_front_ = 0;
  head_cells_ = total_cells_;
  tail_cells_ = 0;
  whole_valid_ = false;
}

const std::string& GraphemeLine::text() const {
  // With nothing after the split the first store is the whole text, so no copy is made; otherwise
  // the joined copy is reused until close() or assign() clears whole_valid_.
  if (after() == 0) return bytes_;
  if (!whole_valid_) whole_.assign(bytes_).append(text_after());
  whole_valid_ = true;
  return whole_;
}

const GraphemeLine::Char& GraphemeLine::char_at(int i) const {
  if (i < before()) return chars_[static_cast<std::size_t>(i)];
  return tail_[tail_front_ + static_cast<std::size_t>(i - before())];
}

std::string_view GraphemeLine::character(int i) const { return characters(i, i + 1); }

int GraphemeLine::cluster_cells_before(int i) const {
  int cells = 0;
  for (int k = 0; k < i; ++k) cells += static_cast<int>(char_at(k).cells);
  return cells;
}

int GraphemeLine::cluster_end_within(int first, int cells) const {
  const int size = this->size();
  int end = first;
  // A wide character that starts inside the range counts even if it ends outside: for widths 1, 2,
  // 1 and `cells` 2, both of the first two are taken. With `cells` at 0 or below the result is
  // `first`.
  for (int cell = 0; end < size && cell < cells; ++end) cell += this->cells(end);
  return end;
}

std::string_view GraphemeLine::characters(int from, int to) const {
  const int split = before();
  const auto head_start = [&](int i) {
    return i < split ? chars_[static_cast<std::size_t>(i)].start : bytes_.size();
  };
  const auto tail_at = [&](int i) {
    return tail_start(tail_front_ + static_cast<std::size_t>(i - split));
  };
  if (to <= split) {
    const std::size_t start = head_start(from);
    return std::string_view(bytes_).substr(start, head_start(to) - start);
  }
  const std::size_t end = tail_at(to);
  if (from >= split) {
    const std::size_t start = tail_at(from);
    return std::string_view(tail_bytes_).substr(start, end - start);
  }
  // The range crosses the split, so its two parts are joined in span_. The view returned holds
  // only until the next call that crosses it, whereas the cases above point straight into a store.
  const std::size_t start = tail_start(tail_front_);
  span_.assign(bytes_, head_start(from)).append(tail_bytes_, start, end - start);
  return span_;
}

std::size_t GraphemeLine::tail_start(std::size_t k) const {
  // One past the last character gives the end of the bytes, so an empty tail and the end of the
  // last character need no special case.
  return k < tail_.size() ? tail_[k].start : tail_bytes_.size();
}

std::size_t GraphemeLine::tail_end(std::size_t k) const { return tail_start(k + 1); }

// The gap grows by as much as the text after it holds, so that the moves
// that fill it pay for its growing.
void GraphemeLine::make_room(std::size_t bytes, std::size_t chars) {
  // The live text starts where the gap ends, so this start is also the gap's size in bytes. Bytes
  // and characters are checked separately, since either can run out first.
  const std::size_t front = tail_start(tail_front_);
  if (tail_front_ >= chars && front >= bytes) return;
  const std::size_t live_bytes = tail_bytes_.size() - front;
  const std::size_t live_chars = tail_.size() - tail_front_;
  // Needing 10 bytes with 100 live ones makes a gap of 110; with 20 live ones the minimum applies
  // and it is 74.
  const std::size_t gap_bytes = bytes + std::max(live_bytes, std::size_t{64});
  const std::size_t gap_chars = chars + std::max(live_chars, std::size_t{16});
  tail_bytes_.erase(0, front);
  tail_bytes_.insert(0, gap_bytes, '\0');
  tail_.erase(tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(tail_front_));
  tail_.insert(tail_.begin(), gap_chars, Char{0, 0});
  // Unsigned arithmetic wraps to the same starts whichever way they moved.
  const std::uint32_t shift = to_u32(gap_bytes) - to_u32(front);
  for (std::size_t k = gap_chars; k < tail_.size(); ++k) tail_[k].start += shift;
  tail_front_ = gap_chars;
}

// Moves the split to `at`: the characters between go across the gap.
void GraphemeLine::open(int at) {
  const auto place = static_cast<std::size_t>(at);
  int moved_cells = 0;
  if (place < chars_.size()) {
    const std::size_t count = chars_.size() - place;
    const std::size_t start = chars_[place].start;
    const std::size_t size = bytes_.size() - start;
    make_room(size, count);
    // Read after make_room, which may have moved the tail. The bytes go right up against the live
    // text, filling the gap from its end: with the tail at 80 and 3 bytes to move, they land at
    // 77.
    const std::size_t front = tail_start(tail_front_) - size;
    tail_bytes_.replace(front, size, bytes_, start, size);
    tail_front_ -= count;
    const std::uint32_t shift = to_u32(front) - to_u32(start);
    for (std::size_t k = 0; k < count; ++k) {
      const Char c = chars_[place + k];
      tail_[tail_front_ + k] = {c.start + shift, c.cells};
      // Negative when characters leave the head and positive when they join it, so one pair of
      // updates below serves both directions and the sum stays the same.
      moved_cells -= static_cast<int>(c.cells);
    }
    bytes_.resize(start);
    chars_.resize(place);
  } else if (place > chars_.size()) {
    const std::size_t count = place - chars_.size();
    const std::size_t from = tail_start(tail_front_);
    const std::size_t to = tail_start(tail_front_ + count);
    const std::uint32_t shift = to_u32(bytes_.size()) - to_u32(from);
    bytes_.append(tail_bytes_, from, to - from);
    for (std::size_t k = tail_front_; k < tail_front_ + count; ++k) {
      chars_.push_back({tail_[k].start + shift, tail_[k].cells});
      moved_cells += static_cast<int>(tail_[k].cells);
    }
    // The moved bytes stay where they were and simply become part of the gap.
    tail_front_ += count;
  }
  head_cells_ += moved_cells;
  tail_cells_ -= moved_cells;
  first_changed_ = at;
}

std::string_view GraphemeLine::text_after() const {
  return std::string_view(tail_bytes_).substr(tail_start(tail_front_));
}

std::string_view GraphemeLine::text_after(const Mark& mark) const {
  return std::string_view(tail_bytes_).substr(tail_start(mark.tail_front));
}

bool GraphemeLine::joins_before(std::string_view code_point) const {
  if (characters_ == Characters::bytes || chars_.empty() || code_point.empty()) return false;
  const std::size_t last = chars_.back().start;
  const std::size_t last_size = bytes_.size() - last;
  // ASCII after ASCII always breaks but for CR LF, and a field holds no CR.
  if (last_size == 1 && is_ascii(bytes_[last]) && is_ascii(code_point[0])) return false;
  // The last character is segmented again with the code point behind it; if the first cluster
  // comes out longer than the character was, the code point belongs to it.
  seam_text_.assign(bytes_, last);
  seam_text_.append(code_point);
  return grapheme_size(seam_text_, 0) > last_size;
}

void GraphemeLine::drop_after() {
  if (tail_front_ == tail_.size()) return;
  tail_cells_ -= static_cast<int>(tail_[tail_front_].cells);
  // Only the front advances. The dropped bytes remain in the gap, which is what lets restore() and
  // text_after(mark) reach them.
  ++tail_front_;
}

int GraphemeLine::push(std::string_view code_point, bool joins) {
  if (joins) {
    Char& last = chars_.back();
    bytes_.append(code_point);
    // The whole character is measured again, because an added code point can change its width;
    // only the difference goes into the head's count.
    const int cells = cells_of(std::string_view(bytes_).substr(last.start));
    head_cells_ += cells - static_cast<int>(last.cells);
    last.cells = to_u32(cells);
    first_changed_ = std::min(first_changed_, before() - 1);
    return cells;
  }
  const int cells = cells_of(code_point);
  chars_.push_back({to_u32(bytes_.size()), to_u32(cells)});
  bytes_.append(code_point);
  head_cells_ += cells;
  return cells;
}

GraphemeLine::Mark GraphemeLine::mark() const {
  // Sizes suffice in place of copies, but the last character's cells are saved too, as a joining
  // push() changes them in place. A mark holds only across push() and drop_after(): open() and
  // close() move text between the stores.
  return {bytes_.size(), chars_.size(), chars_.empty() ? 0U : chars_.back().cells,
          tail_front_,   head_cells_,   tail_cells_,
          first_changed_};
}

void GraphemeLine::restore(const Mark& mark) {
  bytes_.resize(mark.bytes);
  chars_.resize(mark.chars);
  if (!chars_.empty()) chars_.back().cells = mark.last_cells;
  tail_front_ = mark.tail_front;
  head_cells_ = mark.head_cells;
  tail_cells_ = mark.tail_cells;
  first_changed_ = mark.first_changed;
}

// Segments again from the start of the last character before the place,
// taking in characters after it one by one, until a character ends where
// one ended before: from there on, the segmentation cannot differ.
std::size_t GraphemeLine::segment_seam() const {
  // Cleared before any return, since seam() and close() read an empty list as a seam that stays as
  // it was.
  seam_pieces_.clear();
  if (characters_ == Characters::bytes || chars_.empty() || tail_front_ == tail_.size()) return 0;
  const std::size_t last = chars_.back().start;
  const std::size_t head_part = bytes_.size() - last;
  if (head_part == 1 && is_ascii(bytes_[last]) && is_ascii(tail_bytes_[tail_start(tail_front_)])) {
    return 0;
  }
  seam_text_.assign(bytes_, last);
  // Entry k is where the old characters end in seam_text_ once k of those after the place are
  // taken in, so an index found here is also a count taken.
  seam_bounds_.assign(1, head_part);
  std::size_t next = tail_front_;
  const auto take_next = [&] {
    seam_text_.append(tail_bytes_, tail_start(next), tail_end(next) - tail_start(next));
    ++next;
    seam_bounds_.push_back(seam_text_.size());
  };
  take_next();
  for (std::size_t at = 0;;) {
    const std::size_t size = grapheme_size(seam_text_, at);
    const std::size_t end = at + size;
    // A cluster that reaches the end of the gathered text might go on into the next character, so
    // one more is added and the same cluster measured again from the same start.
    if (end == seam_text_.size() && next < tail_.size()) {
      take_next();
      continue;
    }
    const auto bound = std::find(seam_bounds_.begin(), seam_bounds_.end(), end);
    if (bound != seam_bounds_.end() && at == 0 && end == head_part) return 0;
    seam_pieces_.push_back({at, size, cells_of(std::string_view(seam_text_).substr(at, size))});
    // For "e" before the place and a two-byte combining accent then "x" after it, the bounds are
    // 1, 3, 4. The first cluster ends at 3, entry 1, so one character is taken in and one piece
    // made.
    if (bound != seam_bounds_.end()) {
      return static_cast<std::size_t>(bound - seam_bounds_.begin());
    }
    at = end;
  }
}

GraphemeLine::Seam GraphemeLine::seam() const {
  const std::size_t taken = segment_seam();
  if (seam_pieces_.empty()) return {};
  Seam seam;
  // The character before the place counts along with those taken in: two old characters that
  // become one piece give 1.
  seam.merged = static_cast<int>(1 + taken) - static_cast<int>(seam_pieces_.size());
  seam.cells = -static_cast<int>(chars_.back().cells);
  for (std::size_t k = tail_front_; k < tail_front_ + taken; ++k) {
    seam.cells -= static_cast<int>(tail_[k].cells);
  }
  for (const Piece& piece : seam_pieces_) {
    seam.widest = std::max(seam.widest, piece.cells);
    seam.cells += piece.cells;
  }
  return seam;
}

// The text stays split at the place, the seam's characters before it.
int GraphemeLine::close() {
  const std::size_t taken = segment_seam();
  int place = before();
  if (!seam_pieces_.empty()) {
    const std::size_t last = chars_.back().start;
    head_cells_ -= static_cast<int>(chars_.back().cells);
    for (std::size_t k = tail_front_; k < tail_front_ + taken; ++k) {
      tail_cells_ -= static_cast<int>(tail_[k].cells);
    }
    chars_.pop_back();
    place = before() + 1;
    first_changed_ = std::min(first_changed_, before());
    bytes_.resize(last);
    // seam_text_ may hold a character read only to look ahead, so the copy stops at the bound of
    // those really taken in; the rest stays in the tail.
    bytes_.append(seam_text_, 0, seam_bounds_[taken]);
    for (const Piece& piece : seam_pieces_) {
      // Pieces are placed relative to seam_text_, which began at `last`.
      chars_.push_back({to_u32(last + piece.start), to_u32(piece.cells)});
      head_cells_ += piece.cells;
    }
    tail_front_ += taken;
  }
  changed_end_ = before();
  total_cells_ = head_cells_ + tail_cells_;
  whole_valid_ = false;
  return place;
}

}  // namespace fieldentry
