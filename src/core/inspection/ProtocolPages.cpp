// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/ProtocolPages.h"

#include <algorithm>

namespace zarn {

namespace {
// `edit()` returns a reference, so a number outside 1..editCount() needs an empty string that
// outlives the call.
const std::string kEmpty;
}

TFormPage::TFormPage(int editCount, int checkCount, SharedCaptions labels)
    : edits_(static_cast<size_t>(editCount)), checks_(static_cast<size_t>(checkCount), 0),
      labels_(std::move(labels)) {}

const LabelCaptions& TFormPage::labels() const {
    // Pages built with null captions still hand back a valid reference, to this shared empty map.
    static const LabelCaptions none;
    return labels_ ? *labels_ : none;
}

const std::string& TFormPage::edit(int n) const {
    return n >= 1 && n <= editCount() ? edits_[static_cast<size_t>(n - 1)] : kEmpty;
}

void TFormPage::setEdit(int n, std::string text) {
    if (n >= 1 && n <= editCount())
        edits_[static_cast<size_t>(n - 1)] = std::move(text);
}

bool TFormPage::check(int n) const {
    return n >= 1 && n <= checkCount() && checks_[static_cast<size_t>(n - 1)] != 0;
}

void TFormPage::setCheck(int n, bool ticked) {
    if (n >= 1 && n <= checkCount())
        checks_[static_cast<size_t>(n - 1)] = ticked ? 1 : 0;
}

std::string TFormPage::checksText() const {
    std::string out;
    out.reserve(checks_.size());
    for (char c : checks_)
        out += c ? '1' : '0';
    return out;
}

std::string TFormPage::checksLine() const {
    return number.empty() ? checksText() : checksText() + "#" + number;
}

void TFormPage::setChecksLine(std::string_view line) {
    setChecksFromText(line);
    // `std::min` keeps `substr` from throwing when the line is shorter than the box count.
    // Whatever follows the first checkCount() characters is examined for the number.
    const std::string_view rest = line.substr(std::min(line.size(), checks_.size()));
    // Only "#" followed by at least one character sets the number: with 29 boxes, 29 digits then
    // "#3" gives "3". A bare "#", or nothing, leaves it empty.
    number = rest.size() > 1 && rest.front() == '#' ? std::string(rest.substr(1)) : std::string();
}

// Boxes are read from the line's start regardless of any "#number" suffix, which lies past the
// last box.
void TFormPage::setChecksFromText(std::string_view line) {
    for (size_t i = 0; i < checks_.size(); ++i)
        checks_[i] = i < line.size() && line[i] == '1' ? 1 : 0;
}

} // namespace zarn
