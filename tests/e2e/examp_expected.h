// What the demonstration shows wherever it runs, so that its tests on a
// Unix terminal and under Wine check one and the same thing: where the
// fields stand and their colours, the titles, the reports' messages, the
// keys that end the second field with what each reports, and numbers as
// the reports lay them out.
#pragma once

#include <string>
#include <vector>

#include "e2e/pty_terminal.h"

namespace e2e {

// The terminal's colour numbers for the program's PC colours.
inline constexpr int ansi_black = 0;
inline constexpr int ansi_red = 1;
inline constexpr int ansi_cyan = 6;

// Where each field stands: its title's row, its row, its width; all of
// them from column 5.
struct FieldPlace {
  int title_row;
  int row;
  int width;
};
inline constexpr FieldPlace fields[] = {{1, 2, 10}, {5, 6, 6}, {9, 10, 10}};

}  // namespace e2e

namespace e2e::expected {

inline const std::string alphanumeric_title = "Alphanumeric - Function keys not parsed";
inline const std::string numeric_title = "Numeric - Function keys are parsed";
inline const std::string decimal_title = "Numeric with 2 decimal places - Function keys not parsed";

inline const std::string typed = "<---- This is what you typed.";

// A report row's text from column 5 to 60, and a text as that row shows it.
inline std::string report_row(const PtyTerminal& t, int row) { return t.text(row, 5, 56); }
inline std::string padded(const std::string& text) {
  return text + std::string(56 - text.size(), ' ');
}
inline const std::string escape_message = "You hit the ESCape key.";

// A key as xterm sends it, and the message the second field's report gives
// for it from column 20.
struct ReportedKey {
  std::string keys;
  std::string message;
};

inline std::vector<ReportedKey> reported_keys() {
  return {
      {std::string(xterm::tab), "You hit tab key."},
      {xterm::f(1), "You hit the F1 key."},
      {xterm::f(2), "You hit the F2 key."},
      {xterm::f(3), "You hit the F3 key."},
      {xterm::f(4), "You hit the F4 key."},
      {xterm::f(5), "You hit the F5 key."},
      {xterm::f(6), "You hit the F6 key."},
      {xterm::f(7), "You hit the F7 key."},
      {xterm::f(8), "You hit the F8 key."},
      {xterm::f(9), "You hit the F9 key."},
      {xterm::f(10), "You hit the F10 key."},
      {xterm::home(true), "You hit the HOME key."},
      {xterm::end(false), "You hit the END key."},
      {std::string(xterm::page_up), "You hit the Page Up key."},
      {std::string(xterm::page_down), "You hit the Page Down key."},
      {xterm::up(true), "You hit the Up Arrow key."},
      {xterm::down(false), "You hit the Down key."},
  };
}

// What is typed into the second and third fields (ending with Enter) and
// what their rows then show: the whole number in columns 11-17, and row 10
// from column 5.
struct NumberCase {
  const char* name;
  std::string field2;
  std::string field3;
  std::string row6;
  std::string row10;
};

inline std::vector<NumberCase> number_cases() {
  // A point typed in front of digits can leave more than two decimals.
  const std::string point_in_front = "125" + xterm::left(true) + xterm::left(true) +
                                     xterm::left(true) + std::string(xterm::insert) + ".\r";
  return {
      {"empty", "\r", "\r", "      0", "        0.00   " + typed},
      {"past 16 bits", "999999\r", "1234567.89\r", "999,999", "1,234,567.89   " + typed},
      {"negative", "-99999\r", "-.5\r", "-99,999", "       -0.50   " + typed},
      {"halves away from zero", "40000\r", point_in_front, " 40,000", "        0.13   " + typed},
      {"too wide for the picture", "32768\r", "9999999999\r", " 32,768",
       "9,999,999,999.00 " + typed},
      {"rounds to zero", "-0\r", "-0.004\r", "      0", "        0.00   " + typed},
  };
}

}  // namespace e2e::expected
