// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/ProtLanguage.h"

#include "core/base/TextRoutines.h"
#include "core/inspection/Protocol.h"

namespace zarn {

namespace {

using SectionValues = std::unordered_map<std::string, std::string>;

// Reads keys prefix<first>_0 .. prefix<last>_0 into labels firstLabel, firstLabel + 1, ...
bool readRange(const SectionValues& values, const char* prefix, int first, int last, int firstLabel,
               LabelCaptions& labels, std::string& missing) {
    // Example: prefix "BB_CBox" with first 1, last 29 and firstLabel 10 fills labels 10..38 from
    // BB_CBox1_0..BB_CBox29_0.
    for (int k = first; k <= last; ++k) {
        const std::string key = prefix + text::toText(k) + "_0";
        // The section's values are looked up by lowercase key, while `missing` reports the key in
        // its own case.
        const auto value = values.find(text::lowerAscii(key));
        // A key that is present but empty counts as missing. Labels filled before it stay in the
        // local captions and are not applied.
        if (value == values.end() || value->second.empty()) {
            missing = key;
            return false;
        }
        labels[firstLabel + (k - first)] = value->second;
    }
    return true;
}

} // namespace

TProtLanguage::Result TProtLanguage::readTexts(const IniDocument& file,
                                               ProtocolTemplateTexts& texts) {
    ProtocolTemplateTexts t;
    std::string missing;
    // The section is read once: a look-up for each of its hundred keys would scan it each time.
    const SectionValues values = file.values("PROTOCOL");
    // The `&&` chain stops at the first failing range, so `missing` is the first absent key in
    // this order. Lightning-rod labels 34..42 come from SS_CBox1..9 and labels 43..48 from
    // SS_CBox19..24.
    const bool ok = readRange(values, "OO_Lab", 1, 21, 1, t.object, missing) &&
                    readRange(values, "BB_Lab", 1, 9, 1, t.block, missing) &&
                    readRange(values, "BB_CBox", 1, 29, 10, t.block, missing) &&
                    readRange(values, "SS_Lab", 1, 33, 1, t.lightningRod, missing) &&
                    readRange(values, "SS_CBox", 1, 9, 34, t.lightningRod, missing) &&
                    readRange(values, "SS_CBox", 19, 24, 43, t.lightningRod, missing) &&
                    readRange(values, "TT_Lab", 1, 2, 1, t.floorPlan, missing);
    // On failure `texts` is left untouched.
    if (!ok)
        return {false, missing};
    // A default Result is ok with no key.
    texts = std::move(t);
    return {};
}

TProtLanguage::Result TProtLanguage::applyProtocolTexts(const IniDocument& file,
                                                        TProtocol& protocol) {
    ProtocolTemplateTexts t;
    // The protocol only receives captions that were read in full.
    auto result = readTexts(file, t);
    if (result.ok)
        protocol.setTemplateTexts(std::move(t));
    return result;
}

} // namespace zarn
