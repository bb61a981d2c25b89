// Checks for numbers within a range, calendar dates and times of day, and
// the pictures a date or time field is typed into. Pure functions: nothing
// here draws.
//
// Each check accepts an empty text: whether a field must be filled in is a
// rule of its own. Bounds and formats are checked when the check is made,
// and one that makes no sense throws FieldOptionsInvalid naming it. A
// program's own message, when given, replaces every refusal of the check.
#pragma once

#include <fieldentry/field_input.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace fieldentry {

// The text a complete number of mode `numeric` (whole_number or n > 0
// decimals, as complete_number takes it) within [min, max]; either side
// nullopt is open. The comparison is exact, on the decimal text: leading
// zeros, "-0" and zeros after the last decimal count by value, so 0.1..0.3
// takes "0.30". Each bound must itself be a complete number of the mode,
// and min no more than max. The refusal names the bounds as the field would
// show them, with the mode's decimals and thousands separators: "from 1 to
// 65,535", "at least 0.10", "at most -1"; a text that is not a number gets
// complete_number's message.
TextCheck range_check(int numeric, std::optional<std::string> min, std::optional<std::string> max,
                      std::string message = {});

// "MIN..MAX" as the tools spell a range: the two sides, either empty for an
// open side (nullopt), or nothing when there is no "..", or more than one.
// The sides are taken as they are: range_check judges them against a mode.
std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>> parse_range(
    std::string_view text);

// A date format is YYYY, MM and DD, each once, in any order, with printable
// ASCII between them ("DD.MM.YYYY", "MM/DD/YYYY", "YYYYMMDD"); a time format
// is HH and MM, then SS if wanted ("HH:MM", "HH.MM.SS"). Anything else
// throws FieldOptionsInvalid.
inline constexpr std::string_view default_date_format = "YYYY-MM-DD";
inline constexpr std::string_view default_time_format = "HH:MM";

// The picture of a field the format is typed into: '9' for each digit, the
// separators as they are, escaped with '\' where they are picture
// characters themselves (9 A N X ! \): "YYYY-MM-DD" is "9999-99-99".
std::string date_picture(std::string_view format);
std::string time_picture(std::string_view format);

// The text as the field shows it in `format` (its separators in place, a
// space for each digit not yet typed) a real date of the Gregorian calendar
// (years 0001 to 9999), or a time from 00:00:00 to 23:59:59, within the
// optional bounds, which are given in the same format and in order. A text
// with no digit typed is accepted; one with some typed is refused ("a date:
// fill in every digit"), as are days a month does not have ("a date:
// February 2026 has 28 days") and times past the clock ("a time: hours go
// from 00 to 23"). Bounds are named as given: "on or after 2026-01-01",
// "at or before 17:30".
TextCheck date_check(std::string_view format, std::optional<std::string> earliest = {},
                     std::optional<std::string> latest = {}, std::string message = {});
TextCheck time_check(std::string_view format, std::optional<std::string> earliest = {},
                     std::optional<std::string> latest = {}, std::string message = {});

}  // namespace fieldentry
