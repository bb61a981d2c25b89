// The benchmarks' tables: medians of what was measured, laid out in columns.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/proc_figures.h"

namespace bench {

// The median of what was measured; not_measured when nothing was.
inline double median(std::vector<double> values) {
  std::erase_if(values, [](double v) { return std::isnan(v); });
  if (values.empty()) return not_measured;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// "-" for a figure not measured (or a ratio without a floor).
inline std::string format(double value, int decimals) {
  if (std::isnan(value) || std::isinf(value)) return "-";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// Pads by characters, not bytes, so that "µ" lines up.
inline std::string pad(const std::string& text, std::size_t width, bool left_align) {
  std::size_t chars = 0;
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  const std::string fill(width > chars ? width - chars : 0, ' ');
  return left_align ? text + fill : fill + text;
}

}  // namespace bench
