/*
 * Turns a raw XWD dump into an Image and writes an Image out as a PPM. read_xwd loads the header
 * words into an array indexed by HeaderField, rejects layouts it cannot decode, and checks the
 * dump's length before it touches a pixel, so the pixel loop needs no bounds checks. Each pixel is
 * assembled in the dump's byte order, then split by the three colour masks.
 */
#include "emulators/image.h"

#include <bit>
#include <fstream>
#include <stdexcept>

namespace emulators {
namespace {

// The XWD header: 25 big-endian 32-bit fields, then the window's name up to
// header_size, then ncolors colour entries of 12 bytes, then the pixels.
enum HeaderField {
  header_size,
  file_version,
  pixmap_format,
  pixmap_depth,
  pixmap_width,
  pixmap_height,
  xoffset,
  byte_order,
  bitmap_unit,
  bitmap_bit_order,
  bitmap_pad,
  bits_per_pixel,
  bytes_per_line,
  visual_class,
  red_mask,
  green_mask,
  blue_mask,
  bits_per_rgb,
  colormap_entries,
  ncolors,
  header_fields = 25
};
constexpr std::uint32_t z_pixmap = 2;
constexpr std::uint32_t true_color = 4;
constexpr std::uint32_t direct_color = 5;
constexpr std::size_t colour_entry_size = 12;

std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  // The cast must precede the widening: where char is signed, 0xff would sign-extend and overwrite
  // the higher bytes already shifted in.
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// A mask's channel scaled to 8 bits.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
  // With no bit set, the shift below would be 32, which is undefined for a 32-bit value.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const std::uint32_t value = (pixel & mask) >> shift;
  if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
  // Mask 0xf800 has 5 bits and shifts by 11, so a full 31 becomes 255 and 16 becomes 16 * 255 / 31
  // = 131.
  return static_cast<std::uint8_t>(value * 255 / ((1u << bits) - 1));
}

}  // namespace

Image read_xwd(std::string_view dump) {
  if (dump.size() < header_fields * 4) throw std::runtime_error("xwd: short header");
  std::uint32_t h[header_fields];
  for (int i = 0; i < header_fields; ++i) h[i] = big_endian(dump, static_cast<std::size_t>(i) * 4);
  if (h[file_version] != 7 || h[pixmap_format] != z_pixmap) {
    throw std::runtime_error("xwd: not a version 7 ZPixmap dump");
  }
  if (h[visual_class] != true_color && h[visual_class] != direct_color) {
    throw std::runtime_error("xwd: not a TrueColor window");
  }
  const std::uint32_t bpp = h[bits_per_pixel];
  if (bpp != 24 && bpp != 32) throw std::runtime_error("xwd: neither 24 nor 32 bits a pixel");
  const int width = static_cast<int>(h[pixmap_width]);
  const int height = static_cast<int>(h[pixmap_height]);
  const std::size_t line = h[bytes_per_line];
  const std::size_t bytes_per_pixel = bpp / 8;
  const std::size_t data = h[header_size] + h[ncolors] * colour_entry_size;
  // Rows may carry padding, so line can exceed the pixels' own bytes: 3 pixels of 24 bits need 9,
  // and 12 is accepted. A header width too large for int turns negative and is refused here too.
  if (width <= 0 || height <= 0 || line < static_cast<std::size_t>(width) * bytes_per_pixel ||
      dump.size() < data + line * static_cast<std::size_t>(height)) {
    throw std::runtime_error("xwd: truncated pixels");
  }
  const bool msb_first = h[byte_order] != 0;
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at =
          data + static_cast<std::size_t>(y) * line + static_cast<std::size_t>(x) * bytes_per_pixel;
      std::uint32_t pixel = 0;
      for (std::size_t i = 0; i < bytes_per_pixel; ++i) {
        const std::uint32_t byte = static_cast<std::uint8_t>(dump[at + i]);
        // Bytes 11 22 33 (hex) give 0x112233 when the most significant comes first, otherwise
        // 0x332211.
        pixel |= msb_first ? byte << (8 * (bytes_per_pixel - 1 - i)) : byte << (8 * i);
      }
      image.set(x, y,
                {channel(pixel, h[red_mask]), channel(pixel, h[green_mask]),
                 channel(pixel, h[blue_mask])});
    }
  }
  return image;
}

void write_ppm(const Image& image, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width() << ' ' << image.height() << "\n255\n";
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const Rgb c = image.at(x, y);
      out.put(static_cast<char>(c.r)).put(static_cast<char>(c.g)).put(static_cast<char>(c.b));
    }
  }
}

}  // namespace emulators
