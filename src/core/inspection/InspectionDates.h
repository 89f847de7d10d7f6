// SPDX-License-Identifier: GPL-3.0-or-later
// An object page's test date and next test, as a re-inspection carries them on: the archive,
// its trends and the due list date an inspection by them.
#pragma once

#include "core/base/CalendarDate.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

class TLStr;
class TProtocol;

struct FollowedDate {
    enum class How {
        Moved,
        Empty,      // stays: nothing was typed
        NotADate,   // stays: the text is no date the archive reads
        NoInterval, // the next test stays: the test date gave no interval to keep
    };
    std::string before;
    std::string after; // `before` unless moved
    How how = How::Empty;
};

struct FollowedDates {
    int page = 0; // the protocol's page number, from 1
    FollowedDate test;
    FollowedDate next;
};

// The test date becomes `received`, written as the earlier one was; the next test moves by the
// interval the inspector gave: in whole months when both dates fall on the same day of the
// month (to the month's last day when it is shorter), else in days.
FollowedDates followReception(const std::string& test, const std::string& next,
                              const CalendarDate& received);

// Every object page of `protocol`, in page order.
std::vector<FollowedDates> followReception(const TProtocol& protocol, const CalendarDate& received);

// A line per page for the user: what a reception made of its dates, and which stayed and why
// ("page 1: test date 3.5.2025 -> 14.12.2026, next test 3.5.2029 -> 14.12.2030"), in the
// language of `texts` (English without). `shown` gives a date's stored bytes as shown.
std::vector<std::string>
followedDatesLines(const std::vector<FollowedDates>& followed, const TLStr* texts,
                   const std::function<std::string(std::string_view)>& shown);

} // namespace zarn
