// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/SettingsBatch.h"

#include "core/base/AtomicFile.h"

namespace zarn {

SettingsBatch::SettingsBatch(const PrivateProfile& settings) : settings_(settings) {
    auto loaded = IniDocument::load(settings.path());
    // Settings that are there but cannot be read are not replaced by this batch.
    readable_ = loaded || inspectOutput(settings.path()).kind == OutputKind::Absent;
    doc_ = loaded.value_or(IniDocument{});
}

void SettingsBatch::write(std::string_view section, std::string_view key, std::string_view value) {
    doc_.write(section, key, value);
    changed_ = true;
}

void SettingsBatch::commit() {
    if (changed_ && readable_)
        (void)doc_.save(settings_.path());
    changed_ = false;
}

} // namespace zarn
