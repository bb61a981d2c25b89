/*
 * Runs report_result on an in-memory console and compares the row it leaves cell by cell, text and
 * background alike. The row is first filled with '~' on red and the colours are then switched to
 * black, so a blank the report wrote can be told from a cell it skipped. The wording for each key
 * code is checked apart from the layout, through message_for.
 */
#include "examp/reports.h"

#include <fieldentry/memory_console.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace fieldentry;
using fieldentry::examp::demo_fields;

// One finished entry: the key that ended it, the text the field held then, and the row expected
// afterwards.
struct ReportCase {
  int field;  // 1-3
  std::int16_t key_code;
  const char* text;
  // Columns 1-60 of the field's row after the report; '~' marks a cell the
  // report does not touch.
  const char* row;
};

// Before the report the row holds '~' in the field's old colours, so cells
// the report leaves alone show up.
const ReportCase report_cases[] = {
    {1, key::enter, "abc", "~~~~abc       ~~~~~<---- This is what you typed.~~~~~~~~~~~~"},
    {1, key::enter, "0123456789", "~~~~0123456789~~~~~<---- This is what you typed.~~~~~~~~~~~~"},
    {1, key::escape, "abc", "~~~~          ~~~~~You hit the ESCape key.~~~~~~~~~~~~~~~~~~"},
    {1, scan::f1, "abc", "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"},
    {2, key::enter, "1234", "~~~~        1,234~~<---- This is what you typed.~~~~~~~~~~~~"},
    {2, key::enter, "", "~~~~            0~~<---- This is what you typed.~~~~~~~~~~~~"},
    {2, key::enter, "999999", "~~~~      999,999~~<---- This is what you typed.~~~~~~~~~~~~"},
    {2, key::enter, "-99999", "~~~~      -99,999~~<---- This is what you typed.~~~~~~~~~~~~"},
    {2, key::escape, "12", "~~~~          ~~~~~You hit the ESCape key.~~~~~~~~~~~~~~~~~~"},
    {2, scan::f5, "12", "~~~~      ~~~~~~~~~You hit the F5 key.~~~~~~~~~~~~~~~~~~~~~~"},
    {2, key::tab, "12", "~~~~      ~~~~~~~~~You hit tab key.~~~~~~~~~~~~~~~~~~~~~~~~~"},
    {2, scan::page_down, "", "~~~~      ~~~~~~~~~You hit the Page Down key.~~~~~~~~~~~~~~~"},
    {2, scan::insert, "12", "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"},
    {3, key::enter, "1234.5", "~~~~    1,234.50~~~<---- This is what you typed.~~~~~~~~~~~~"},
    {3, key::enter, "1234567.89", "~~~~1,234,567.89~~~<---- This is what you typed.~~~~~~~~~~~~"},
    {3, key::enter, "9999999999", "~~~~9,999,999,999.00~<---- This is what you typed.~~~~~~~~~~"},
    {3, key::enter, "-.5", "~~~~       -0.50~~~<---- This is what you typed.~~~~~~~~~~~~"},
    {3, key::escape, "1.5", "~~~~          ~~~~~You hit the ESCape key.~~~~~~~~~~~~~~~~~~"},
    {3, key::tab, "1.5", "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"},
};

// The expected rows fix the widths too. In field 3 a number is right-aligned in 12 cells from
// column 5, with the message at column 20; "9999999999" becomes 16 characters, is written whole,
// and pushes the message to column 22. Rows of '~' alone are keys that field does not report.
TEST(Reports, WriteExactlyTheCellsOfEachOutcome) {
  for (const ReportCase& c : report_cases) {
    const fieldentry::examp::DemoField& field = demo_fields[c.field - 1];
    SCOPED_TRACE(testing::Message()
                 << "field " << c.field << ", key " << c.key_code << ", \"" << c.text << '"');
    MemoryConsole console;
    console.set_colors(color::cyan, color::red);
    console.move_cursor(field.row, 1);
    console.write_text(std::string(80, '~'));
    // This has to come after the fill: the report writes in the colours set here, and the check
    // below tells its cells by the black background.
    console.set_colors(color::cyan, color::black);

    fieldentry::examp::report_result(console, field, c.key_code, c.text);

    const std::string row = console.screen().row_text(field.row).substr(0, 60);
    EXPECT_EQ(row, c.row);
    for (int column = 1; column <= 60; ++column) {
      const Cell& cell = console.screen().cell(field.row, column);
      // Works as long as no report text contains '~' itself.
      EXPECT_EQ(cell.background, cell.text == "~" ? color::red : color::black) << column;
    }
  }
}

// The cursor must leave the reported row, so that output which follows does not land on it.
TEST(Reports, EndOnTheLineBelowTheRow) {
  MemoryConsole console;
  fieldentry::examp::report_result(console, demo_fields[2], key::enter, "1");
  EXPECT_EQ(console.cursor().row, demo_fields[2].row + 1);
  EXPECT_EQ(console.cursor().column, 1);
}

// Character codes such as 13 and 27 share one number space with scan codes such as 59 for F1, so
// message_for chooses by the bare number.
TEST(Reports, EveryMessageAsWritten) {
  const std::pair<int, const char*> messages[] = {
      {13, "<---- This is what you typed."},
      {27, "You hit the ESCape key."},
      {59, "You hit the F1 key."},
      {60, "You hit the F2 key."},
      {61, "You hit the F3 key."},
      {62, "You hit the F4 key."},
      {63, "You hit the F5 key."},
      {64, "You hit the F6 key."},
      {65, "You hit the F7 key."},
      {66, "You hit the F8 key."},
      {67, "You hit the F9 key."},
      {68, "You hit the F10 key."},
      {9, "You hit tab key."},
      {71, "You hit the HOME key."},
      {79, "You hit the END key."},
      {73, "You hit the Page Up key."},
      {81, "You hit the Page Down key."},
      {72, "You hit the Up Arrow key."},
      {80, "You hit the Down key."},
  };
  for (const auto& [code, message] : messages) {
    EXPECT_EQ(fieldentry::examp::message_for(static_cast<std::int16_t>(code)), message) << code;
  }
  // Codes without a message give an empty text. 74, 75 and 77 lie between codes that have one, so
  // a plain range test would not do.
  for (int code : {0, 8, 32, 74, 75, 77, 82, 83}) {
    EXPECT_EQ(fieldentry::examp::message_for(static_cast<std::int16_t>(code)), "") << code;
  }
}

}  // namespace
