// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lang/LStr.h"

#include "core/lang/LanguageKeys.h"
#include "core/lang/TextCapacity.h"

namespace zarn {

// Looks the key up without building a std::string, since the map compares with std::less<>. A key
// that was never set gets a reference to the function-local static empty string, which stays valid
// for the whole run.
const std::string& TLStr::text(std::string_view key) const {
    static const std::string empty;
    const auto it = texts_.find(key);
    return it == texts_.end() ? empty : it->second;
}

void TLStr::set(std::string_view key, std::string_view value) {
    // The capacity follows the key, not the value. For example, a 30-character value under
    // "GlavaE3_1" is kept at 20 characters, while the same value under one of this program's own
    // keys is kept whole.
    texts_[std::string(key)] = cutToCapacity(value, capacityOf(key));
}

// Empties the strings but keeps the array sizes, so buttonCaption and dialogTitle still accept
// indices up to 12 and 4.
void TLStr::clear() {
    texts_.clear();
    defaultFileName_.clear();
    for (auto& c : buttonCaptions_)
        c.clear();
    for (auto& t : dialogTitles_)
        t.clear();
}

void TLStr::setDefaultFileName(std::string_view name) {
    defaultFileName_ = cutToCapacity(name, TextCapacity);
}

const std::string& TLStr::buttonCaption(size_t index) const {
    static const std::string empty;
    return index < buttonCaptions_.size() ? buttonCaptions_[index] : empty;
}

// An index past the array is ignored silently, and so is the same case in setDialogTitle.
void TLStr::setButtonCaption(size_t index, std::string_view caption) {
    if (index < buttonCaptions_.size())
        buttonCaptions_[index] = cutToCapacity(caption, TextCapacity);
}

const std::string& TLStr::dialogTitle(size_t index) const {
    static const std::string empty;
    return index < dialogTitles_.size() ? dialogTitles_[index] : empty;
}

void TLStr::setDialogTitle(size_t index, std::string_view title) {
    if (index < dialogTitles_.size())
        dialogTitles_[index] = cutToCapacity(title, TextCapacity);
}

size_t TLStr::capacityOf(std::string_view key) {
    // The capacities belong to the classic texts; this program's own keep every character.
    if (!ownKeyFallback(key).empty())
        return NoCapacity;
    // substr(0, n) on a shorter key returns the whole key, so the comparison fails without
    // throwing. "GlavaFE2_0" fails against "GlavaE" (its sixth character is 'F') and then matches
    // "GlavaFE".
    for (std::string_view unitPrefix : {"GlavaE", "GlavaFE", "GlavaS1E", "GlavaS2E"}) {
        if (key.substr(0, unitPrefix.size()) == unitPrefix)
            return UnitCapacity;
    }
    return TextCapacity;
}

} // namespace zarn
