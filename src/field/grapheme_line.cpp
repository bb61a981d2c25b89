/*
 * Holds a line of text cut into characters as a reader sees them, each with its first byte and its
 * width in cells, and edits it at one place. open() splits the line there into a head (bytes_,
 * chars_) and a tail (tail_bytes_, tail_); push() adds to the head, drop_after() takes from the
 * tail, and restore() goes back to a mark(). seam() tells what joining the halves would merge, and
 * close() joins them, segmenting anew only around the place. In bytes mode each byte is a
 * character of one cell.
 */
#include "field/grapheme_line.h"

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
}

std::size_t GraphemeLine::start_of(int i) const {
  // One past the last character answers the end of the text, so character() and characters() need
  // no special case there.
  return i < size() ? chars_[static_cast<std::size_t>(i)].start : bytes_.size();
}

std::string_view GraphemeLine::character(int i) const {
  const std::size_t start = start_of(i);
  return std::string_view(bytes_).substr(start, start_of(i + 1) - start);
}

int GraphemeLine::cells_before(int i) const {
  if (characters_ == Characters::bytes) return i;
  int cells = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(i); ++k) {
    cells += static_cast<int>(chars_[k].cells);
  }
  return cells;
}

std::string_view GraphemeLine::characters(int from, int to) const {
  const std::size_t start = start_of(from);
  return std::string_view(bytes_).substr(start, start_of(to) - start);
}

std::size_t GraphemeLine::tail_start(std::size_t k) const {
  return k < tail_.size() ? tail_[k].start : tail_bytes_.size();
}

std::size_t GraphemeLine::tail_end(std::size_t k) const { return tail_start(k + 1); }

// The tail's starts are made relative to its own bytes: abcd opened at 2 leaves ab and a tail cd
// with starts 0 and 1. Opening at size() gives an empty tail.
void GraphemeLine::open(int at) {
  const std::size_t start = start_of(at);
  tail_bytes_.assign(bytes_, start);
  tail_.assign(chars_.begin() + at, chars_.end());
  tail_cells_ = 0;
  const auto shift = to_u32(start);
  for (Char& c : tail_) {
    c.start -= shift;
    tail_cells_ += static_cast<int>(c.cells);
  }
  tail_front_ = 0;
  bytes_.resize(start);
  chars_.resize(static_cast<std::size_t>(at));
  head_cells_ = total_cells_ - tail_cells_;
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
  // Segments the last character together with the new code point: e with a two-byte combining
  // accent behind it gives a first character of 3 bytes against 1, so it joins.
  seam_text_.assign(bytes_, last);
  seam_text_.append(code_point);
  return grapheme_size(seam_text_, 0) > last_size;
}

void GraphemeLine::drop_after() {
  if (tail_front_ == tail_.size()) return;
  tail_cells_ -= static_cast<int>(tail_[tail_front_].cells);
  // The bytes stay in tail_bytes_, so restore() can bring the character back by resetting
  // tail_front_.
  ++tail_front_;
}

int GraphemeLine::push(std::string_view code_point, bool joins) {
  if (joins) {
    // Needs a character before the place; joins_before() answers false when there is none. The
    // whole character is measured again, as a joining code point can change its width, and that
    // full width is returned, not the gain.
    Char& last = chars_.back();
    bytes_.append(code_point);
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

// Sizes are enough, without a copy of the text, because push() appends and drop_after() only
// advances. The last character's width is kept as well, since a joining push() rewrites it in
// place. A mark holds until the line is closed or opened again.
GraphemeLine::Mark GraphemeLine::mark() const {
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
  // No pieces means that nothing changes at the place. Otherwise the result is the number of tail
  // characters used up, and seam_bounds_[k] is where the head's last character plus k tail
  // characters end.
  seam_pieces_.clear();
  if (characters_ == Characters::bytes || chars_.empty() || tail_front_ == tail_.size()) return 0;
  const std::size_t last = chars_.back().start;
  const std::size_t head_part = bytes_.size() - last;
  if (head_part == 1 && is_ascii(bytes_[last]) && is_ascii(tail_bytes_[tail_start(tail_front_)])) {
    return 0;
  }
  seam_text_.assign(bytes_, last);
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
    // A character that reaches the end of the gathered text might go on into the next one, so that
    // one is added and the same start measured again.
    if (end == seam_text_.size() && next < tail_.size()) {
      take_next();
      continue;
    }
    const auto bound = std::find(seam_bounds_.begin(), seam_bounds_.end(), end);
    // The head's last character ends where it did before, so the tail does not join it.
    if (bound != seam_bounds_.end() && at == 0 && end == head_part) return 0;
    seam_pieces_.push_back({at, size, cells_of(std::string_view(seam_text_).substr(at, size))});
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
  // How many characters the join takes away: an e before a tail character that is a lone combining
  // accent turns 1 + 1 characters into 1 piece, so merged is 1.
  seam.merged = static_cast<int>(1 + taken) - static_cast<int>(seam_pieces_.size());
  for (const Piece& piece : seam_pieces_) seam.widest = std::max(seam.widest, piece.cells);
  return seam;
}

int GraphemeLine::close() {
  const std::size_t taken = segment_seam();
  int place = before();
  int cells = head_cells_ + tail_cells_;
  if (!seam_pieces_.empty()) {
    const std::size_t last = chars_.back().start;
    // The widths of the replaced characters go out here and those of the pieces come in below,
    // which saves counting the whole line.
    cells -= static_cast<int>(chars_.back().cells);
    for (std::size_t k = tail_front_; k < tail_front_ + taken; ++k) {
      cells -= static_cast<int>(tail_[k].cells);
    }
    chars_.pop_back();
    // With the old last character popped, this is the place just after the first piece.
    place = before() + 1;
    first_changed_ = std::min(first_changed_, before());
    bytes_.resize(last);
    // seam_text_ can reach beyond the pieces, as characters were taken in to look ahead; the bound
    // cuts it where the pieces end.
    bytes_.append(seam_text_, 0, seam_bounds_[taken]);
    for (const Piece& piece : seam_pieces_) {
      chars_.push_back({to_u32(last + piece.start), to_u32(piece.cells)});
      cells += piece.cells;
    }
    tail_front_ += taken;
  }
  changed_end_ = before();
  const std::size_t from = tail_start(tail_front_);
  const std::size_t joined = chars_.size();
  chars_.insert(chars_.end(), tail_.begin() + static_cast<std::ptrdiff_t>(tail_front_),
                tail_.end());
  // Unsigned arithmetic wraps to the same starts whichever way the text moved.
  const std::uint32_t shift = to_u32(bytes_.size()) - to_u32(from);
  // When the head ends at byte 2 and the kept tail began at its byte 5, the shift is 2 - 5,
  // wrapped, and a start of 5 becomes 2.
  for (std::size_t k = joined; k < chars_.size(); ++k) chars_[k].start += shift;
  bytes_.append(tail_bytes_, from);
  total_cells_ = cells;
  return place;
}

}  // namespace fieldentry
