// A window's pixels, read from xwd's dump (XWD, the X Window Dump format).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace emulators {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

class Image {
 public:
  Image() = default;
  Image(int width, int height) : width_(width), height_(height), pixels_(width * height) {}

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const { return pixels_[y * width_ + x]; }
  void set(int x, int y, Rgb colour) { pixels_[y * width_ + x] = colour; }
  bool operator==(const Image&) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgb> pixels_;
};

// Decodes `xwd -silent` output of a TrueColor or DirectColor window (24 or
// 32 bits a pixel, either byte order). Throws std::runtime_error otherwise.
Image read_xwd(std::string_view dump);

// Writes a binary PPM (P6), for looking at a failed test's screen.
void write_ppm(const Image& image, const std::string& path);

}  // namespace emulators
