// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/CalendarDate.h"

#include <algorithm>
#include <cstdio>

namespace zarn {

namespace {

// Longer than "2027-03-01", "01.03.2027." or "1. 3. 2027" with a few blanks: no date.
constexpr size_t LongestDateText = 40;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Reads `min` to `max` digits at `at`; nothing when fewer are there.
std::optional<int> digits(std::string_view text, size_t& at, size_t min, size_t max) {
    int value = 0;
    size_t count = 0;
    while (at < text.size() && count < max && isDigit(text[at])) {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++count;
    }
    // A digit still following means the run is longer than `max`, and the read fails rather than
    // splitting it: "123" as a day of one or two digits gives nothing. At most four digits are
    // taken here, so `value` cannot overflow an int.
    if (count < min || (at < text.size() && isDigit(text[at])))
        return std::nullopt;
    return value;
}

bool take(std::string_view text, size_t& at, char c) {
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

void skipBlanks(std::string_view text, size_t& at) {
    while (at < text.size() && isBlank(text[at]))
        ++at;
}

// Any part that failed to read, or a day the month lacks, gives no date: day 29, month 2, year
// 2027 fails because 2027 is not a leap year.
std::optional<CalendarDate> checked(std::optional<int> y, std::optional<int> m,
                                    std::optional<int> d) {
    if (!y || !m || !d || !isCalendarDate(*y, *m, *d))
        return std::nullopt;
    return CalendarDate{*y, *m, *d};
}

} // namespace

bool isCalendarDate(int year, int month, int day) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < FirstCalendarYear || year > LastCalendarYear || month < 1 || month > 12 || day < 1)
        return false;
    // Gregorian rule: 2000 is a leap year, 1900 and 2100 are not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= Days[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::optional<CalendarDate> readCalendarDate(std::string_view text) {
    // The length is checked before the blanks are trimmed, so surrounding blanks count toward the
    // limit of 40.
    if (text.size() > LongestDateText)
        return std::nullopt;
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    size_t at = 0;
    std::optional<CalendarDate> date;
    // A '-' at index 4 selects the year-first form. Any other text goes to the dotted branch and
    // fails at the first missing full stop.
    if (text.size() > 4 && text[4] == '-') {
        // 2027-03-01
        const auto y = digits(text, at, 4, 4);
        if (!take(text, at, '-'))
            return std::nullopt;
        const auto m = digits(text, at, 1, 2);
        if (!take(text, at, '-'))
            return std::nullopt;
        const auto d = digits(text, at, 1, 2);
        date = checked(y, m, d);
    } else {
        // 1.3.2027, 01.03.2027, 1. 3. 2027, each with a full stop after it or not
        const auto d = digits(text, at, 1, 2);
        if (!take(text, at, '.'))
            return std::nullopt;
        skipBlanks(text, at);
        const auto m = digits(text, at, 1, 2);
        if (!take(text, at, '.'))
            return std::nullopt;
        skipBlanks(text, at);
        const auto y = digits(text, at, 4, 4);
        // The closing full stop is optional, so the result of take is ignored.
        take(text, at, '.');
        date = checked(y, m, d);
    }
    // Text left after a date, as in "2027-03-01x", makes the whole read fail.
    if (at != text.size())
        return std::nullopt;
    return date;
}

// Howard Hinnant's days_from_civil and civil_from_days: exact for every year read here.
int64_t dayNumber(const CalendarDate& date) {
    // January and February count as months of the previous year, so a leap day falls at the end of
    // a year that starts in March. For 1970-01-01: y=1969, era=4, yoe=369, mp=10, doy=306,
    // doe=135080, and 4·146097+135080−719468 gives 0.
    const int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (date.month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CalendarDate dateOfDay(int64_t day) {
    // This is the inverse of dayNumber: day 0 gives z=719468, era 4 and doe 135080, which lead
    // back to 1970-01-01.
    const int64_t z = day + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so mp 10 and 11 are January and February of the following year,
    // which the year line below adds back.
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    return {y, m, d};
}

std::string isoDate(const CalendarDate& date) {
    char buffer[16];
    // The remainders keep each field within its width, so the text always fits the 16-byte buffer.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year % 10000, date.month % 100,
                  date.day % 100);
    return buffer;
}

CalendarDate addMonths(const CalendarDate& date, int64_t months) {
    // This is a month count from year 0. For 2027-01 plus one month: 2027·12+0+1, which gives year
    // 2027 and month 2.
    const int64_t index = int64_t{date.year} * 12 + (date.month - 1) + months;
    // Floor division keeps the month in 1..12 when the index is negative: index −1 gives year −1
    // and month 12.
    const int64_t year = index >= 0 ? index / 12 : (index - 11) / 12;
    CalendarDate out{static_cast<int>(year), static_cast<int>(index - year * 12) + 1, date.day};
    // 31 January 2027 plus one month tries 31, 30 and 29 February before settling on 28. The loop
    // stops at 28, so a year outside 1900..9999, which isCalendarDate always rejects, leaves the
    // day at 28.
    while (out.day > 28 && !isCalendarDate(out.year, out.month, out.day))
        --out.day;
    return out;
}

std::string dateWrittenAs(std::string_view form, const CalendarDate& date) {
    // The three runs of digits, in the order the form gives them: the year first in
    // 2027-03-01 (four digits), the day first in the dotted forms (one or two).
    std::string out;
    int run = 0;
    bool yearFirst = false;
    for (size_t at = 0; at < form.size();) {
        if (!isDigit(form[at])) {
            out += form[at++];
            continue;
        }
        size_t width = 0;
        while (at < form.size() && isDigit(form[at])) {
            ++at;
            ++width;
        }
        // Only the first run decides the order: four digits mean the year comes first, otherwise
        // the day does.
        if (run == 0)
            yearFirst = width == 4;
        const int order[2][3] = {{date.day, date.month, date.year},
                                 {date.year, date.month, date.day}};
        // A fourth or later run of digits is written as zeros.
        const int value = run < 3 ? order[yearFirst ? 1 : 0][run] : 0;
        char buffer[16];
        // The run's width is a minimum, capped at 4. With "1. 3. 2025." and 14 December 2026, the
        // one-digit runs still print "14" and "12".
        std::snprintf(buffer, sizeof buffer, "%0*d", static_cast<int>(std::min<size_t>(width, 4)),
                      value % 10000);
        out += buffer;
        ++run;
    }
    return out;
}

} // namespace zarn
