// SPDX-License-Identifier: GPL-3.0-or-later
// The archive's texts alike in zarnctl and the desktop: the dates of searches and lists (typed
// as YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], also with a space, in local time) and the name an
// archived inspection goes by.
#pragma once

#include "archive/Archive.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::archive {

struct ArchiveDate {
    std::optional<int64_t> time; // Unix seconds; nothing when the text is no date
    bool wellFormed = false;     // the text has the form of a date (it may still name none)
};
// The time of a typed date. `endOfDay`: a date alone stands for the end of that day (for
// "until").
ArchiveDate parseArchiveDate(std::string_view text, bool endOfDay);

// Today's date in local time.
CalendarDate localToday();
// How far ahead the sites due for a test are looked for, unless a day is given.
inline constexpr int DueAheadDays = 60;

// A time in local time to the minute ("2026-05-04 09:30"), or in UTC as ISO 8601
// ("2026-05-04T07:30:00Z").
std::string localArchiveTime(int64_t seconds);
std::string utcArchiveTime(int64_t seconds);

// What an archived inspection is called where it is compared: its file name, "archive:ID" and
// its date ("plan.zrn (archive:3, 2026-05-04 09:30)").
std::string archivedInspectionName(const InspectionSummary& summary);

} // namespace zarn::archive
