// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/PrintoutComments.h"

#include "core/base/SettingsBatch.h"
#include "core/base/TextRoutines.h"

namespace zarn {

namespace {
// Returned for line numbers outside the range.
const std::string kEmpty;
}

const std::string& PrintoutComments::line(int n) const {
    return n >= 1 && n <= LineCount ? lines_[n - 1] : kEmpty;
}

void PrintoutComments::setLine(int n, std::string text) {
    if (n >= 1 && n <= LineCount)
        lines_[n - 1] = std::move(text);
}

const std::string& PrintoutComments::autotestLine(int n) const {
    return n >= 1 && n <= AutotestLineCount ? autotest_[n - 1] : kEmpty;
}

void PrintoutComments::setAutotestLine(int n, std::string text) {
    if (n >= 1 && n <= AutotestLineCount)
        autotest_[n - 1] = std::move(text);
}

// The switches are left as they are.
void PrintoutComments::clearLines() {
    for (auto& l : lines_)
        l.clear();
    for (auto& l : autotest_)
        l.clear();
}

// Only the length is checked: a text of three or more characters is kept whatever it holds. This
// is why the print and numbering queries cannot be const.
const std::string& PrintoutComments::switches() {
    if (switches_.size() < 3)
        switches_ = DefaultSwitches;
    return switches_;
}

void PrintoutComments::load(const PrivateProfile& settings) {
    // A file that cannot be loaded reads as an empty document, so every line comes back empty and
    // the switches come back as "101".
    const auto doc = IniDocument::load(settings.path()).value_or(IniDocument{});
    for (int n = 1; n <= LineCount; ++n)
        lines_[n - 1] = doc.read("COMMENTS", "comm" + text::toText(n), "");
    for (int n = 1; n <= AutotestLineCount; ++n)
        autotest_[n - 1] = doc.read("COMMENTS", "scomm" + text::toText(n), "");
    // A short stored value is kept here and is only repaired when switches() is read.
    switches_ = doc.read("COMMENTS", "checks", DefaultSwitches);
}

void PrintoutComments::save(const PrivateProfile& settings) const {
    // Every value goes into one batch, which reaches the settings at commit().
    SettingsBatch batch(settings);
    for (int n = 1; n <= LineCount; ++n)
        batch.write("COMMENTS", "comm" + text::toText(n), lines_[n - 1]);
    for (int n = 1; n <= AutotestLineCount; ++n)
        batch.write("COMMENTS", "scomm" + text::toText(n), autotest_[n - 1]);
    batch.write("COMMENTS", "checks", switches_);
    batch.commit();
}

} // namespace zarn
