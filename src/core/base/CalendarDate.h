// SPDX-License-Identifier: GPL-3.0-or-later
// Calendar dates as people type them on a form: 2027-03-01, 1.3.2027, 01.03.2027, 1. 3. 2027
// (day before month in the dotted forms, as on the forms of this trade). Pure and bounded: a
// text longer than a date can be is refused without being looked at.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

struct CalendarDate {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

// Years read: four digits, 1900 to 9999. Two-digit years are refused: "1.3.27" could be 1927.
inline constexpr int FirstCalendarYear = 1900;
inline constexpr int LastCalendarYear = 9999;

// True when the month has that day (30 February has none; 29 February only in a leap year).
bool isCalendarDate(int year, int month, int day);

// The date a text names, in one of the forms above, with blanks around it and a full stop
// after the dotted forms allowed; nothing for any other text, and for a day the month lacks.
std::optional<CalendarDate> readCalendarDate(std::string_view text);

// Days since 1970-01-01 (negative before), and back: dates compare and add as numbers.
int64_t dayNumber(const CalendarDate& date);
CalendarDate dateOfDay(int64_t day);

// "2027-03-01".
std::string isoDate(const CalendarDate& date);

// The date that many months on (back when negative), on the same day of the month, or on the
// month's last day when it is shorter: 31 January and one month give 28 or 29 February.
CalendarDate addMonths(const CalendarDate& date, int64_t months);

// `date` written as `form` is, a text readCalendarDate reads: its year, month and day digits
// replaced, each as wide as in `form` at least; blanks and full stops stay where they were.
// "1. 3. 2025." and 14 December 2026 give "14. 12. 2026.".
std::string dateWrittenAs(std::string_view form, const CalendarDate& date);

} // namespace zarn
