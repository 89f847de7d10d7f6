// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/CalendarDate.h"

#include <gtest/gtest.h>

using namespace zarn;

namespace {

// One readCalendarDate case: the name labels the test, and date is what the text must give.
struct DateCase {
    const char* name;
    std::string text;
    std::optional<CalendarDate> date; // nothing: not a date
};

class ReadCalendarDate : public testing::TestWithParam<DateCase> {};

TEST_P(ReadCalendarDate, ReadsTheCommonFormsAndNothingElse) {
    const DateCase& c = GetParam();
    // Comparing the optionals checks both that a date was found and which date it is.
    EXPECT_EQ(readCalendarDate(c.text), c.date) << '"' << c.text << '"';
}

// Ten of the cases must read as this date.
constexpr CalendarDate March1{2027, 3, 1};

// Accepted forms: year-month-day with one or two digits per part, and day.month.year with spaces
// after the points, at most one closing point and blanks around. Refused: days the Gregorian rules
// rule out (2100 is not a leap year, 2000 is), two- or five-digit years, years before 1900,
// slashes, signs, trailing text, an embedded NUL and very long input.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCalendarDate,
    testing::Values(DateCase{"Iso", "2027-03-01", March1},
                    DateCase{"IsoOneDigit", "2027-3-1", March1},
                    DateCase{"Dotted", "1.3.2027", March1},
                    DateCase{"DottedTwoDigits", "01.03.2027", March1},
                    DateCase{"DottedSpaced", "1. 3. 2027", March1},
                    DateCase{"DottedFullStop", "1.3.2027.", March1},
                    DateCase{"BlanksAround", "  01.03.2027\t", March1},
                    DateCase{"LeapDay", "29.2.2028", CalendarDate{2028, 2, 29}},
                    DateCase{"CenturyLeapDay", "2000-02-29", CalendarDate{2000, 2, 29}},
                    DateCase{"LastDayOfYear", "31. 12. 9999", CalendarDate{9999, 12, 31}},
                    DateCase{"Empty", "", std::nullopt}, DateCase{"Blanks", "   ", std::nullopt},
                    DateCase{"Words", "next spring", std::nullopt},
                    DateCase{"NoLeapDay", "29.2.2027", std::nullopt},
                    DateCase{"CenturyNoLeapDay", "2100-02-29", std::nullopt},
                    DateCase{"Day32", "32.1.2027", std::nullopt},
                    DateCase{"Month13", "1.13.2027", std::nullopt},
                    DateCase{"MonthFirstIso", "2027-13-01", std::nullopt},
                    DateCase{"DayZero", "0.3.2027", std::nullopt},
                    DateCase{"TwoDigitYear", "1.3.27", std::nullopt},
                    DateCase{"FiveDigitYear", "1.3.20270", std::nullopt},
                    DateCase{"ThreeDigitDay", "001.3.2027", std::nullopt},
                    DateCase{"YearTooEarly", "1.3.1899", std::nullopt},
                    DateCase{"Slashes", "1/3/2027", std::nullopt},
                    DateCase{"TrailingText", "1.3.2027 or later", std::nullopt},
                    DateCase{"TimeAfter", "2027-03-01 10:00", std::nullopt},
                    DateCase{"SignedDay", "+1.3.2027", std::nullopt},
                    DateCase{"MissingYear", "1.3.", std::nullopt},
                    DateCase{"TwoFullStops", "1.3.2027..", std::nullopt},
                    DateCase{"NulInside", std::string("1.3.2027\0", 9), std::nullopt},
                    DateCase{"Long", std::string(100000, '1'), std::nullopt},
                    DateCase{"HighBytes", "1.3.\xff\xfe\xfd\xfc", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Day numbers count days: every day from 1900 to 2100 follows the one before, and reads back.
TEST(CalendarDate, DayNumbersAreConsecutiveAndReadBack) {
    // Day numbers are counted from 1970-01-01.
    EXPECT_EQ(dayNumber({1970, 1, 1}), 0);
    EXPECT_EQ(dayNumber({2027, 3, 1}) - dayNumber({2027, 2, 28}), 1);
    // 2028 is a leap year, so 29 February lies between.
    EXPECT_EQ(dayNumber({2028, 3, 1}) - dayNumber({2028, 2, 28}), 2);
    // This is the day before the loop's first date, so the first ordering check holds.
    CalendarDate previous{1899, 12, 31};
    for (int64_t day = dayNumber({1900, 1, 1}); day <= dayNumber({2100, 12, 31}); ++day) {
        const CalendarDate date = dateOfDay(day);
        // Each day number must give a valid date that is later than the one before it and maps
        // back to the same number.
        ASSERT_TRUE(isCalendarDate(date.year, date.month, date.day)) << day;
        ASSERT_LT(previous, date) << day;
        ASSERT_EQ(dayNumber(date), day);
        // The text from isoDate must read back through the parser to the same date.
        ASSERT_EQ(readCalendarDate(isoDate(date)), date) << isoDate(date);
        previous = date;
    }
    // Month and day are padded to two digits.
    EXPECT_EQ(isoDate({2027, 3, 1}), "2027-03-01");
}

} // namespace
