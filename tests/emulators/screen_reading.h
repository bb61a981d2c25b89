// What a screenshot of a terminal shows, found from its pixels: areas of a
// field's colour, the cell grid they imply, the cursor's shape. Each
// terminal has its own palette, so colours go by hue, not by exact values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "emulators/image.h"

namespace emulators {

// The background colours of the programs' fields, as ANSI red (examp) and
// ANSI blue (fieldentry-ask, fieldentry-form) look on any palette.
enum class Hue { red, blue };
bool has_hue(Rgb colour, Hue hue);

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;   // exclusive
  int bottom = 0;  // exclusive
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return width() <= 0 || height() <= 0; }
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
std::string describe(const Rect& rect);

// Areas of the hue: runs of pixel rows where it spans a few pixels at
// least, one area for each text row of fields (a new area starts where the
// hue's right edge moves: fields one above the other end apart).
std::vector<Rect> find_bands(const Image& image, Hue hue);
// Pixels of the hue outside all of `areas`.
int hue_pixels_outside(const Image& image, Hue hue, const std::vector<Rect>& areas);
int hue_pixels_in(const Image& image, Hue hue, const Rect& area);

// Whether two colours differ more than anti-aliasing and dithering do.
bool differ(Rgb a, Rgb b);
// The box around the pixels that differ between two images of one size.
std::optional<Rect> changed_box(const Image& a, const Image& b);
Rgb most_common_colour(const Image& image, const Rect& area);

// The cell grid: cell (row, column), both counted from 0, is
// [x0 + column * width, …) × [y0 + row * height, …).
struct Grid {
  int x0 = 0;
  int y0 = 0;
  int cell_width = 0;
  int cell_height = 0;
  Rect cell(int row, int column) const;
  int row_of(int y) const;  // floor division: rows above y0 are negative
  int column_of(int x) const;
};

// How much of a cell the cursor covers: the pixels that differ between the
// cell with the cursor and the same cell without it (another image, or
// another empty cell of the same colours).
struct CursorLook {
  double coverage = 0;  // of the cell's pixels
  Rect marked;          // around the differing pixels, relative to the cell
  Rect cell;
  bool underline() const;  // a line along the cell's bottom
  bool block() const;      // most of the cell
};
CursorLook cursor_look(const Image& with, const Rect& cell, const Image& without,
                       const Rect& cell_without);
std::string describe(const CursorLook& look);

}  // namespace emulators
