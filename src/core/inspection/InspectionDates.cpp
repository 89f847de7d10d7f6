// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/InspectionDates.h"

#include "core/base/TextRoutines.h"
#include "core/inspection/Protocol.h"
#include "core/lang/LanguageKeys.h"

namespace zarn {

namespace {

// Keeps a date as it was typed, with `before` and `after` both the text. An empty text is always
// reported as Empty, whatever reason the caller passes in `how`.
FollowedDate kept(const std::string& text, FollowedDate::How how) {
    return {text, text, text.empty() ? FollowedDate::How::Empty : how};
}

} // namespace

FollowedDates followReception(const std::string& test, const std::string& next,
                              const CalendarDate& received) {
    FollowedDates out;
    const auto tested = readCalendarDate(test);
    const auto due = readCalendarDate(next);
    // If the test date parses, its new text is `received` written the way the old text was written
    // (dateWrittenAs). Otherwise it is kept, as Empty or NotADate.
    out.test = tested ? FollowedDate{test, dateWrittenAs(test, received), FollowedDate::How::Moved}
                      : kept(test, FollowedDate::How::NotADate);
    // An unreadable next test is judged first, so it reads NotADate even when the test date is
    // unreadable too. A readable next test after an unreadable test date is NoInterval, because
    // there is nothing to measure the interval from.
    if (!due)
        out.next = kept(next, FollowedDate::How::NotADate);
    else if (!tested)
        out.next = kept(next, FollowedDate::How::NoInterval);
    else {
        // Same day of the month: test 3.5.2025 and next 3.5.2029 give (2029 - 2025) * 12 + (5 - 5)
        // = 48 months, and received 14.12.2026 moves the next test to 14.12.2030. Different days:
        // test 1.5.2025 and next 31.5.2025 give 30 days, which moves it to 13.1.2027. The years
        // are widened to int64_t before multiplying by 12.
        const CalendarDate moved =
            tested->day == due->day
                ? addMonths(received,
                            (int64_t{due->year} - tested->year) * 12 + (due->month - tested->month))
                : dateOfDay(dayNumber(received) + dayNumber(*due) - dayNumber(*tested));
        // An interval that would leave the years a date can have gives none.
        if (isCalendarDate(moved.year, moved.month, moved.day))
            out.next = {next, dateWrittenAs(next, moved), FollowedDate::How::Moved};
        else
            out.next = kept(next, FollowedDate::How::NoInterval);
    }
    return out;
}

// `n` is the page's position in the whole protocol, not its index among object pages. Pages of
// other kinds, and entries formPage cannot resolve, add no element.
std::vector<FollowedDates> followReception(const TProtocol& protocol,
                                           const CalendarDate& received) {
    std::vector<FollowedDates> out;
    for (int n = 1; n <= protocol.pageCount(); ++n) {
        if (protocol.entry(n).kind != PageKind::Object)
            continue;
        const TFormPage* page = protocol.formPage(protocol.entry(n));
        if (!page)
            continue;
        // Only reads the two edits. The page itself is left unchanged, and the caller decides what
        // to do with the results.
        FollowedDates dates = followReception(page->edit(TObjPage::TestDateEdit),
                                              page->edit(TObjPage::NextTestEdit), received);
        dates.page = n;
        out.push_back(std::move(dates));
    }
    return out;
}

std::vector<std::string>
followedDatesLines(const std::vector<FollowedDates>& followed, const TLStr* texts,
                   const std::function<std::string(std::string_view)>& shown) {
    // Without language texts every key falls back to ownKeyFallback.
    const auto said = [texts](std::string_view key) -> const std::string& {
        return texts ? ownKeyText(*texts, key) : ownKeyFallback(key);
    };
    // Builds one date's phrase: the date's name from `nameKey`, and the stored texts passed
    // through `shown`.
    const auto told = [&](const FollowedDate& d, const char* nameKey) {
        const std::string& name = said(nameKey);
        const std::string before = shown(d.before);
        switch (d.how) {
        case FollowedDate::How::Moved:
            return text::withArgs(said("RecvDateMoved_40"), {name, before, shown(d.after)});
        case FollowedDate::How::Empty:
            return text::withArgs(said("RecvDateEmpty_40"), {name});
        case FollowedDate::How::NotADate:
            return text::withArgs(said("RecvDateNotADate_40"), {name, before});
        case FollowedDate::How::NoInterval:
            // NoInterval leaves the switch, so the text below serves it and any value outside the
            // enum.
            break;
        }
        return text::withArgs(said("RecvDateNoInterval_40"), {name, before});
    };
    std::vector<std::string> lines;
    // One line per element of `followed`, in the same order, built as page number, test-date
    // phrase and next-test phrase.
    for (const FollowedDates& d : followed)
        lines.push_back(text::withArgs(said("RecvDatesPage_40"),
                                       {text::toText(d.page), told(d.test, "RecvTestDate_20"),
                                        told(d.next, "RecvNextTest_20")}));
    return lines;
}

} // namespace zarn
