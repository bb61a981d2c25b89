// The demonstration: three fields in turn on a cleared screen, each under
// its title, with a report of the outcome on the field's row.
#pragma once

#include <fieldentry/console.h>

#include <cstdint>
#include <string_view>

namespace fieldentry::examp {

// How a field's outcome is reported: the text as typed, or its value laid
// out by a picture.
enum class Report { text, whole_number, two_decimals };

struct DemoField {
  int title_row;
  std::string_view title;
  int row;
  int column;
  std::int16_t width;
  std::int16_t numeric;
  std::int16_t key_code;  // before the call: non-zero asks for Tab, F1-F10 and navigation keys
  Report report;
};

inline constexpr int field_column = 5;

inline constexpr DemoField demo_fields[] = {
    {1, "Alphanumeric - Function keys not parsed", 2, field_column, 10, 0, 0, Report::text},
    {5, "Numeric - Function keys are parsed", 6, field_column, 6, -1, -1, Report::whole_number},
    {9, "Numeric with 2 decimal places - Function keys not parsed", 10, field_column, 10, 2, 0,
     Report::two_decimals},
};

// Colours: the screen cleared in light grey on black, titles and reports
// in cyan on black, fields in cyan on red.
inline constexpr int screen_foreground = fieldentry::color::light_gray;
inline constexpr int screen_background = fieldentry::color::black;
inline constexpr int normal_foreground = fieldentry::color::cyan;
inline constexpr int normal_background = fieldentry::color::black;
inline constexpr int field_foreground = fieldentry::color::cyan;
inline constexpr int field_background = fieldentry::color::red;

// The screen area the demonstration draws on, cursor included.
inline constexpr int needed_rows = 11;
inline constexpr int needed_columns = 60;

void run_demo(fieldentry::Console& console);

}  // namespace fieldentry::examp
