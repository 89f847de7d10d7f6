// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ArchiveTexts.h"

#include "core/base/CalendarDate.h"

#include <cstdio>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace zarn::archive {

namespace {

std::string formatTime(int64_t seconds, bool utc) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (utc)
        gmtime_r(&t, &tm);
    else
        localtime_r(&t, &tm);
    std::ostringstream out;
    out << std::put_time(&tm, utc ? "%Y-%m-%dT%H:%M:%SZ" : "%Y-%m-%d %H:%M");
    return out.str();
}

} // namespace

ArchiveDate parseArchiveDate(std::string_view given, bool endOfDay) {
    // sscanf needs the text to end where the view does.
    const std::string text(given);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char sep = 0;
    int used = 0;
    bool timeGiven = false;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3 &&
        static_cast<size_t>(used) == text.size()) {
    } else if ((std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi,
                            &used) == 6 &&
                static_cast<size_t>(used) == text.size()) ||
               (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi,
                            &s, &used) == 7 &&
                static_cast<size_t>(used) == text.size())) {
        timeGiven = sep == 'T' || sep == ' ';
        if (!timeGiven)
            return {};
    } else {
        return {};
    }
    if (y < 1970 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
        return {std::nullopt, true};
    // mktime would take 30 February as 2 March: a day the month does not have is no date.
    if (!isCalendarDate(y, mo, d))
        return {std::nullopt, true};
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d + (endOfDay && !timeGiven ? 1 : 0);
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1))
        return {std::nullopt, true};
    return {static_cast<int64_t>(t), true};
}

CalendarDate localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string localArchiveTime(int64_t seconds) {
    return formatTime(seconds, false);
}

std::string utcArchiveTime(int64_t seconds) {
    return formatTime(seconds, true);
}

std::string archivedInspectionName(const InspectionSummary& summary) {
    return summary.fileName + " (archive:" + std::to_string(summary.id) + ", " +
           localArchiveTime(summary.takenAt) + ")";
}

} // namespace zarn::archive
