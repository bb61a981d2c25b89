// A list drawn over the rows below a field (or above it): a choice field's
// list, Tab's suggestions. What it covers is kept as it is drawn over, and
// drawn back as it was when it goes.
#pragma once

#include <fieldentry/console.h>
#include <fieldentry/screen_model.h>

#include <string>
#include <string_view>
#include <vector>

namespace fieldentry {

// A row of a list `width` cells wide: the text as far as it fits, blanks
// after it, and `mark`, where it is not 0, in the last cell over whatever
// of the text stood there.
std::string list_row(std::string_view text, int width, bool utf8, char mark = 0);

class CoveredCells {
 public:
  // The cells of `rows` rows from `first_row` on, across the `width` cells
  // from `column`: the console's cells where it keeps them (its
  // screen_model()), none otherwise.
  CoveredCells(const Console& console, int first_row, int rows, int column, int width);

  int first_row() const { return first_row_; }
  int rows() const { return rows_; }

  // Draws back what was covered, on the rows still on the screen: as it
  // was, or blank in these colours where the console kept no cells. The
  // console's colours are these after it, its style as it was; the cursor
  // is left hidden, for the caller to put back.
  void give_back(Console& console, int foreground, int background) const;

 private:
  const Cell& cell(int row, int column) const;

  int first_row_;
  int rows_;
  int column_;
  int width_;
  std::vector<Cell> covered_;  // row by row
};

}  // namespace fieldentry
