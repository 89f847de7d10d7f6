// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/PrintoutHeading.h"

#include "core/base/SettingsBatch.h"
#include "core/base/TextRoutines.h"

namespace zarn {

void PrintoutHeading::load(const PrivateProfile& settings) {
    // A file that cannot be loaded reads as empty: every text comes back empty and the logo mode
    // comes back as 0. Entry i of Keys belongs to the Text value i.
    const auto doc = IniDocument::load(settings.path()).value_or(IniDocument{});
    for (int i = 0; i < TextCount; ++i)
        texts_[i] = doc.read(Keys[i].section, Keys[i].key, "");
    logoMode_ = text::digitsToInt(doc.read("OPERATOR", "LogoText", "0"));
}

void PrintoutHeading::save(const PrivateProfile& settings) const {
    // The ten texts and the logo mode go into one batch that is written at commit().
    SettingsBatch batch(settings);
    for (int i = 0; i < TextCount; ++i)
        batch.write(Keys[i].section, Keys[i].key, texts_[i]);
    batch.write("OPERATOR", "LogoText", text::toText(logoMode_));
    batch.commit();
}

} // namespace zarn
