// The text of a field as characters: grapheme clusters of UTF-8 (text.h),
// or single bytes where the field takes ASCII only. Each character knows its
// bytes and the cells it takes.
//
// An edit happens at one place: open() moves the split in the text there,
// push() and drop_after() change it, close() segments the seam again. The
// text stays split where the last edit was, a gap before the text after it:
// an edit costs the characters it changes and those the place moved over,
// never the text after it, and a paste of many characters costs it once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fieldentry {

class GraphemeLine {
 public:
  enum class Characters { clusters, bytes };

  explicit GraphemeLine(Characters characters) : characters_(characters) {}

  // The text as it is: showable UTF-8 for clusters, any bytes otherwise.
  void assign(std::string_view text);

  // While closed. The whole text is put together for text() alone.
  const std::string& text() const;
  int size() const { return before() + after(); }
  std::string_view character(int i) const;
  // The bytes of characters [from, to).
  std::string_view characters(int from, int to) const;
  int cells(int i) const { return static_cast<int>(char_at(i).cells); }
  int total_cells() const { return total_cells_; }
  // Cells of the characters before character i.
  int cells_before(int i) const {
    return characters_ == Characters::bytes ? i : cluster_cells_before(i);
  }
  // One past the last character from `first` on that starts within
  // `cells` cells of where `first` starts.
  int end_within(int first, int cells) const {
    if (characters_ == Characters::bytes) return std::min(size(), first + std::max(cells, 0));
    return cluster_end_within(first, cells);
  }

  // The edit at `at` (0 to size()): characters before it and after it.
  void open(int at);
  int before() const { return static_cast<int>(chars_.size()); }
  int after() const { return static_cast<int>(tail_.size() - tail_front_); }
  int open_cells() const { return head_cells_ + tail_cells_; }
  std::string_view text_before() const { return bytes_; }
  // Where the last character before the place starts in text_before().
  std::size_t last_start() const { return chars_.empty() ? 0 : chars_.back().start; }
  // Whether the code point would become part of the character before the place.
  bool joins_before(std::string_view code_point) const;
  // Removes the first character after the place.
  void drop_after();
  // Adds a code point before the place, to the character there when it
  // joins it (as joins_before said); returns the cells of the character that
  // holds it (0: not showable).
  int push(std::string_view code_point, bool joins);

  // How the seam between the characters before and after the place would
  // be segmented: `merged` characters fewer, the widest of those it makes,
  // and `cells` more cells than the characters it takes in had.
  struct Seam {
    int merged = 0;
    int widest = 0;
    int cells = 0;
  };
  Seam seam() const;

  struct Mark {
    std::size_t bytes;
    std::size_t chars;
    std::uint32_t last_cells;
    std::size_t tail_front;
    int head_cells;
    int tail_cells;
    int first_changed;
  };
  Mark mark() const;
  void restore(const Mark& mark);
  // What text_after() was at the mark.
  std::string_view text_after(const Mark& mark) const;
  // The text after the place, while open.
  std::string_view text_after() const;

  // The first character the edit changed or moved, so far; after close(),
  // also the one after the last it changed (the characters after that are
  // those that were there, moved).
  int first_changed() const { return first_changed_; }
  int changed_end() const { return changed_end_; }
  // Puts the text together again; returns the place: the characters before
  // it, which is one more than before() was when the seam joined them.
  int close();

 private:
  struct Char {
    std::uint32_t start;
    std::uint32_t cells;
  };
  // A character the seam makes, in seam_text_.
  struct Piece {
    std::size_t start;
    std::size_t size;
    int cells;
  };

  int cells_of(std::string_view character) const;
  int cluster_end_within(int first, int cells) const;
  int cluster_cells_before(int i) const;
  const Char& char_at(int i) const;
  // At least `bytes` bytes and `chars` characters of gap before the text
  // after the place.
  void make_room(std::size_t bytes, std::size_t chars);
  std::size_t tail_start(std::size_t k) const;
  std::size_t tail_end(std::size_t k) const;
  // Fills seam_pieces_ and returns the number of characters after the place
  // they take in; nothing when the seam stays as it was.
  std::size_t segment_seam() const;

  Characters characters_;
  std::string bytes_;
  std::vector<Char> chars_;
  int total_cells_ = 0;

  // chars_ and bytes_ hold the text before the place, tail_ and tail_bytes_
  // the text after it from tail_front_ on; what is before that is the gap.
  std::string tail_bytes_;
  std::vector<Char> tail_;
  std::size_t tail_front_ = 0;
  int head_cells_ = 0;
  int tail_cells_ = 0;
  int first_changed_ = 0;
  int changed_end_ = 0;

  // text() and characters() across the place, put together.
  mutable std::string whole_;
  mutable bool whole_valid_ = false;
  mutable std::string span_;
  mutable std::string seam_text_;
  mutable std::vector<Piece> seam_pieces_;
  mutable std::vector<std::size_t> seam_bounds_;
};

}  // namespace fieldentry
