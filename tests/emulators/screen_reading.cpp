/*
 * Turns screenshot pixels into facts a test can compare: boxes, counts, a cursor's shape and text
 * for failure messages. Questions about a hue go through has_hue, which converts to HSV and
 * ignores pale or dark pixels; comparisons of two images go through differ, which tolerates small
 * changes. Rectangles exclude their right and bottom edges, hence the + 1 when a pixel is added
 * and the - 1 when one is printed. No state is kept between calls.
 */
#include "emulators/screen_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <tuple>

namespace emulators {
namespace {

// Hue in degrees, saturation and value in 0-1.
struct Hsv {
  double hue = 0;
  double saturation = 0;
  double value = 0;
};

// For (129, 162, 190) the maximum is 190 and the range 61, so saturation is 61 / 190 = 0.32 and
// hue is 60 * ((129 - 162) / 61 + 4), about 208 degrees.
Hsv hsv(Rgb c) {
  const double r = c.r / 255.0;
  const double g = c.g / 255.0;
  const double b = c.b / 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double range = max - min;
  Hsv out;
  out.value = max;
  out.saturation = max > 0 ? range / max : 0;
  // A grey has no hue, and dividing by its range would divide by zero. Its hue stays 0, which is
  // also red's, so has_hue must test saturation first.
  if (range <= 0) return out;
  if (max == r) {
    // Adding 6 before the remainder keeps the hue in 0-360: a red with a little more blue than
    // green, say -0.1, gives 354 degrees and not -6.
    out.hue = 60 * std::fmod((g - b) / range + 6, 6.0);
  } else if (max == g) {
    out.hue = 60 * ((b - r) / range + 2);
  } else {
    out.hue = 60 * ((r - g) / range + 4);
  }
  return out;
}

// A run of fewer pixels is a glyph's edge or anti-aliasing, not a field.
constexpr int min_run = 3;
// Text rows of one field whose right edges differ by at most this many
// pixels are one area (rounding of a scaled font).
constexpr int edge_slack = 1;

// Plain division rounds toward zero and would put a pixel just before the origin in cell 0. With b
// = 10, -1 and -10 give -1, and -11 gives -2. b must be positive.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

bool has_hue(Rgb colour, Hue hue) {
  const Hsv c = hsv(colour);
  // Palettes' reds and blues are saturated enough (alacritty's blue,
  // #81a2be, is the palest: 0.32), and the default colours (black, white,
  // greys, dark blue-greys) are not.
  if (c.saturation < 0.25 || c.value < 0.3) return false;
  switch (hue) {
    case Hue::red:
      // Red lies on both sides of 0 degrees, so it takes two ranges.
      return c.hue <= 20 || c.hue >= 340;
    case Hue::blue:
      return c.hue >= 195 && c.hue <= 260;
  }
  return false;
}

std::string describe(const Rect& rect) {
  std::ostringstream out;
  out << "x " << rect.left << "-" << rect.right - 1 << ", y " << rect.top << "-" << rect.bottom - 1;
  return out.str();
}

// Each pixel row is reduced to the outermost edges of its runs, then joined to the band above or
// made a new one. Fields side by side on a row therefore give one band that spans the gap between
// them.
std::vector<Rect> find_bands(const Image& image, Hue hue) {
  std::vector<Rect> bands;
  bool open = false;
  int last_right = 0;
  for (int y = 0; y < image.height(); ++y) {
    // These start values lie outside any run, so right stays negative when the row has no run of
    // min_run pixels.
    int left = image.width();
    int right = -1;
    for (int x = 0; x < image.width();) {
      if (!has_hue(image.at(x, y), hue)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < image.width() && has_hue(image.at(end, y), hue)) ++end;
      if (end - x >= min_run) {
        left = std::min(left, x);
        right = std::max(right, end);
      }
      x = end;
    }
    if (right < 0) {
      // A row without the hue closes the band, even if the next one has the same right edge.
      open = false;
      continue;
    }
    // The comparison is with the row just above, not with the band's widest row, so edges of 100,
    // 101 and 102 stay in one band.
    if (open && std::abs(right - last_right) <= edge_slack) {
      Rect& band = bands.back();
      band.left = std::min(band.left, left);
      band.right = std::max(band.right, right);
      band.bottom = y + 1;
    } else {
      bands.push_back({left, y, right, y + 1});
    }
    open = true;
    last_right = right;
  }
  // A row or two alone is the edge of something else, not a field.
  std::erase_if(bands, [](const Rect& band) { return band.height() < 3; });
  return bands;
}

int hue_pixels_in(const Image& image, Hue hue, const Rect& area) {
  int count = 0;
  // Clamping lets the area reach past the image without reading outside it.
  for (int y = std::max(0, area.top); y < std::min(image.height(), area.bottom); ++y) {
    for (int x = std::max(0, area.left); x < std::min(image.width(), area.right); ++x) {
      if (has_hue(image.at(x, y), hue)) ++count;
    }
  }
  return count;
}

int hue_pixels_outside(const Image& image, Hue hue, const std::vector<Rect>& areas) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (!has_hue(image.at(x, y), hue)) continue;
      if (std::none_of(areas.begin(), areas.end(),
                       [&](const Rect& area) { return area.contains(x, y); })) {
        ++count;
      }
    }
  }
  return count;
}

bool differ(Rgb a, Rgb b) {
  // The three channel differences are summed: 20 in each makes 60, which still counts as the same
  // colour.
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60;
}

std::optional<Rect> changed_box(const Image& a, const Image& b) {
  // Images of different sizes have no matching pixels, so all of the first counts as changed.
  if (a.width() != b.width() || a.height() != b.height()) return Rect{0, 0, a.width(), a.height()};
  Rect box{a.width(), a.height(), -1, -1};
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (!differ(a.at(x, y), b.at(x, y))) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  if (box.right < 0) return std::nullopt;
  return box;
}

Rgb most_common_colour(const Image& image, const Rect& area) {
  std::map<std::tuple<int, int, int>, int> counts;
  for (int y = std::max(0, area.top); y < std::min(image.height(), area.bottom); ++y) {
    for (int x = std::max(0, area.left); x < std::min(image.width(), area.right); ++x) {
      const Rgb c = image.at(x, y);
      ++counts[{c.r, c.g, c.b}];
    }
  }
  // An area that is empty or wholly off the image has no colour to count and gives the default
  // one.
  if (counts.empty()) return {};
  // On a tie the first entry in map order wins, the lowest by red, then green, then blue, so the
  // result is repeatable.
  const auto most =
      std::max_element(counts.begin(), counts.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  const auto [r, g, b] = most->first;
  return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

Rect Grid::cell(int row, int column) const {
  const int left = x0 + column * cell_width;
  const int top = y0 + row * cell_height;
  return {left, top, left + cell_width, top + cell_height};
}

// The cell size must be set first: a default Grid has a height and width of 0 to divide by.
int Grid::row_of(int y) const { return floor_div(y - y0, cell_height); }
int Grid::column_of(int x) const { return floor_div(x - x0, cell_width); }

bool CursorLook::underline() const {
  // Thin, low in the cell and across most of it: a line along the bottom
  // (a hollow box covers little too, but reaches the top).
  return coverage > 0 && coverage <= 0.35 && marked.top >= cell.height() / 2 &&
         marked.width() * 10 >= cell.width() * 6;
}

// Coverage above 0.35 and below 0.7 is neither an underline nor a block.
bool CursorLook::block() const { return coverage >= 0.7; }

// Pixels are paired by their offset in the cell, so the two cells may lie at different places. The
// size compared is that of `cell`.
CursorLook cursor_look(const Image& with, const Rect& cell, const Image& without,
                       const Rect& cell_without) {
  CursorLook look;
  look.cell = cell;
  Rect marked{cell.width(), cell.height(), -1, -1};
  int count = 0;
  for (int dy = 0; dy < cell.height(); ++dy) {
    for (int dx = 0; dx < cell.width(); ++dx) {
      const int x = cell.left + dx;
      const int y = cell.top + dy;
      const int x2 = cell_without.left + dx;
      const int y2 = cell_without.top + dy;
      if (x < 0 || y < 0 || x >= with.width() || y >= with.height() || x2 < 0 || y2 < 0 ||
          x2 >= without.width() || y2 >= without.height()) {
        // A skipped pixel still counts in the area below, so a cell partly off the image gets a
        // lower coverage.
        continue;
      }
      if (!differ(with.at(x, y), without.at(x2, y2))) continue;
      ++count;
      marked.left = std::min(marked.left, dx);
      marked.top = std::min(marked.top, dy);
      marked.right = std::max(marked.right, dx + 1);
      marked.bottom = std::max(marked.bottom, dy + 1);
    }
  }
  // Without a difference, marked keeps its default empty box, which describe reports as nothing
  // marked.
  if (count > 0) look.marked = marked;
  const int area = cell.width() * cell.height();
  look.coverage = area > 0 ? static_cast<double>(count) / area : 0;
  return look;
}

std::string describe(const CursorLook& look) {
  std::ostringstream out;
  out << "cursor covers " << std::lround(look.coverage * 100) << "% of the " << look.cell.width()
      << "x" << look.cell.height() << " cell at (" << look.cell.left << "," << look.cell.top << ")";
  if (look.marked.empty()) {
    out << ", nothing marked";
  } else {
    out << ", marked cell columns " << look.marked.left << "-" << look.marked.right - 1
        << " and rows " << look.marked.top << "-" << look.marked.bottom - 1;
  }
  out << (look.block() ? " (a block)" : look.underline() ? " (an underline)" : " (neither)");
  return out.str();
}

}  // namespace emulators
