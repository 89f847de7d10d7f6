// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/InspectionDates.h"

#include "core/lang/LStr.h"

#include <gtest/gtest.h>

using namespace zarn;

namespace {

using How = FollowedDate::How;

// One row of the table: the test and next-test texts and the received day go in, and the expected
// text and How come out for each date. `name` becomes the test's suffix through the generator at
// the end of the instantiation.
struct FollowCase {
    const char* name;
    std::string test;
    std::string next;
    CalendarDate received;
    std::string testAfter;
    How testHow;
    std::string nextAfter;
    How nextHow;
};

class FollowReception : public testing::TestWithParam<FollowCase> {};

// The test date becomes the day the results came, written as it was; the next test keeps the
// interval; what is no date stays byte for byte.
TEST_P(FollowReception, DatesTheInspectionByTheReceptionAndKeepsTheInterval) {
    // followReception returns both dates as before/after/how triples, so each date's outcome can
    // be checked on its own.
    const FollowCase& c = GetParam();
    const FollowedDates got = followReception(c.test, c.next, c.received);
    // `before` must equal the input in every case, whatever How the date got.
    EXPECT_EQ(got.test.before, c.test);
    EXPECT_EQ(got.test.after, c.testAfter);
    EXPECT_EQ(got.test.how, c.testHow);
    EXPECT_EQ(got.next.before, c.next);
    EXPECT_EQ(got.next.after, c.nextAfter);
    EXPECT_EQ(got.next.how, c.nextHow);
    // What moved reads as the date it stands for.
    if (got.test.how == How::Moved) {
        EXPECT_EQ(readCalendarDate(got.test.after), c.received);
    }
}

// Dec14 is the received day of most cases, so their expected texts differ only by the form and the
// interval of the inputs.
constexpr CalendarDate Dec14{2026, 12, 14};

// Each expected form keeps its input's layout: padding, spaces and the trailing stop. In every
// Moved next date here, the day count from test to next is added to the received day. For example,
// 2025-03-01 to 2025-05-15 is 75 days, and 2026-12-14 plus 75 days is 2027-02-27. A test date that
// is empty or no date leaves the next date NoInterval. So does an interval that would run past
// 9999.
INSTANTIATE_TEST_SUITE_P(
    Cases, FollowReception,
    testing::Values(
        FollowCase{"IsoYear", "2025-03-01", "2026-03-01", Dec14, "2026-12-14", How::Moved,
                   "2027-12-14", How::Moved},
        FollowCase{"IsoUnpadded", "2025-3-1", "2028-3-1", Dec14, "2026-12-14", How::Moved,
                   "2029-12-14", How::Moved},
        FollowCase{"Dotted", "1.3.2025", "1.3.2026", CalendarDate{2026, 5, 4}, "4.5.2026",
                   How::Moved, "4.5.2027", How::Moved},
        FollowCase{"DottedPadded", "01.03.2025", "01.09.2025", CalendarDate{2026, 5, 4},
                   "04.05.2026", How::Moved, "04.11.2026", How::Moved},
        FollowCase{"DottedSpacedWithStops", " 1. 3. 2025.", "1. 3. 2029.", Dec14, " 14. 12. 2026.",
                   How::Moved, "14. 12. 2030.", How::Moved},
        FollowCase{"FormsDiffer", "2025-03-01", "1.3.2026", Dec14, "2026-12-14", How::Moved,
                   "14.12.2027", How::Moved},
        FollowCase{"IntervalInDays", "2025-03-01", "2025-05-15", Dec14, "2026-12-14", How::Moved,
                   "2027-02-27", How::Moved},
        FollowCase{"MonthEnd", "2025-03-31", "2025-04-30", CalendarDate{2027, 1, 31}, "2027-01-31",
                   How::Moved, "2027-03-02", How::Moved},
        FollowCase{"MonthEndByMonths", "2025-01-31", "2025-03-31", CalendarDate{2026, 12, 31},
                   "2026-12-31", How::Moved, "2027-02-28", How::Moved},
        FollowCase{"LeapDayReceived", "2025-03-01", "2029-03-01", CalendarDate{2028, 2, 29},
                   "2028-02-29", How::Moved, "2032-02-29", How::Moved},
        FollowCase{"LeapDayToAYearOn", "2024-02-29", "2025-03-01", CalendarDate{2026, 2, 28},
                   "2026-02-28", How::Moved, "2027-03-01", How::Moved},
        FollowCase{"LeapDayByMonths", "29.2.2024", "28.2.2026", CalendarDate{2028, 2, 29},
                   "29.2.2028", How::Moved, "28.2.2030", How::Moved},
        FollowCase{"NextEmpty", "2025-03-01", "", Dec14, "2026-12-14", How::Moved, "", How::Empty},
        FollowCase{"BothEmpty", "", "", Dec14, "", How::Empty, "", How::Empty},
        FollowCase{"TestEmpty", "", "2026-03-01", Dec14, "", How::Empty, "2026-03-01",
                   How::NoInterval},
        FollowCase{"TestUnreadable", "last spring", "2026-03-01", Dec14, "last spring",
                   How::NotADate, "2026-03-01", How::NoInterval},
        FollowCase{"NextUnreadable", "2025-03-01", "in a year", Dec14, "2026-12-14", How::Moved,
                   "in a year", How::NotADate},
        FollowCase{"NoCalendarDay", "30.2.2025", "1.3.2026", Dec14, "30.2.2025", How::NotADate,
                   "1.3.2026", How::NoInterval},
        FollowCase{"ControlBytes", "2025-03-01\x01", "\x1b[2J", Dec14, "2025-03-01\x01",
                   How::NotADate, "\x1b[2J", How::NotADate},
        FollowCase{"IntervalBeyondTheYears", "1900-01-01", "9999-01-01", Dec14, "2026-12-14",
                   How::Moved, "9999-01-01", How::NoInterval}),
    [](const auto& info) { return std::string(info.param.name); });

// What a reception did, a line per page, as zarnctl prints it (English, without the language)
// and as the desktop shows it (the language's texts): every way a date moves or stays.
TEST(FollowedDatesLines, NameWhatMovedAndWhatStayedAndWhy) {
    // There are four receptions, one for each outcome the lines must name: moved, empty, no date,
    // and no interval.
    const std::vector<FollowedDates> followed = {
        followReception("2025-03-01", "2026-03-01", Dec14),
        followReception("", "in a year", Dec14),
        followReception("last spring", "2026-03-01", Dec14),
        followReception("1.3.2025", "", Dec14),
    };
    // Pages 1, 3, 5 and 7 are odd numbers set on a copy, so each expected line shows which
    // reception it came from.
    std::vector<FollowedDates> paged = followed;
    for (size_t i = 0; i < paged.size(); ++i)
        paged[i].page = static_cast<int>(i) * 2 + 1;
    // The date as shown: a terminal escapes what is no text.
    const auto shown = [](std::string_view date) { return "<" + std::string(date) + ">"; };
    // With no texts, the lines are English, and every date passes through `shown`. An unreadable
    // date is also quoted.
    EXPECT_EQ(followedDatesLines(paged, nullptr, shown),
              (std::vector<std::string>{
                  "page 1: test date <2025-03-01> -> <2026-12-14>, next test <2026-03-01> -> "
                  "<2027-12-14>",
                  "page 3: test date empty, left as it was, next test \"<in a year>\" is no date, "
                  "left as it was",
                  "page 5: test date \"<last spring>\" is no date, left as it was, next test "
                  "<2026-03-01> left as it was (no test date gives the interval)",
                  "page 7: test date <1.3.2025> -> <14.12.2026>, next test empty, left as it was",
              }));

    // A language that gives the texts; a date that holds a place of the texts stays as it is.
    TLStr texts;
    // Four texts are given, and their placeholders are filled in order. The expected lines show
    // that parts without a given text, such as "next test" and "is no date, left as it was", stay
    // English.
    texts.set("RecvDatesPage_40", "Seite %1: %2; %3");
    texts.set("RecvTestDate_20", "Pr\u00fcfdatum");
    texts.set("RecvDateMoved_40", "%1 %2 \xE2\x86\x92 %3");
    texts.set("RecvDateEmpty_40", "%1 leer");
    // The test date is itself "%3". The expected line shows it inserted as it stands, not filled
    // in again from the placeholders.
    std::vector<FollowedDates> one = {followReception("%3", "", Dec14)};
    one[0].page = 2;
    one.push_back(followReception("2025-03-01", "2026-03-01", Dec14));
    one[1].page = 4;
    // The identity `shown` leaves dates unmarked, so the arrow comes only from RecvDateMoved_40.
    EXPECT_EQ(followedDatesLines(one, &texts, [](std::string_view d) { return std::string(d); }),
              (std::vector<std::string>{
                  "Seite 2: Pr\u00fcfdatum \"%3\" is no date, left as it was; next test leer",
                  "Seite 4: Pr\u00fcfdatum 2025-03-01 \xE2\x86\x92 2026-12-14; next test "
                  "2026-03-01 \xE2\x86\x92 2027-12-14",
              }));
}

} // namespace
