// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/DefaultNames.h"

#include "core/app/InstallationTree.h"

namespace zarn {

// The table is built once, in DEFNAMES file order. Both connection kinds fall back on the same
// language text, "POVEZAVA_20".
const std::array<DefaultNames::Entry, 10>& DefaultNames::entries() {
    static const std::array<Entry, 10> table{{
        {kind::Object, "OBJECT", "Object_20"},
        {kind::Block, "BLOCK", "BLOCK_20"},
        {kind::Strelovod, "LIGHTROD", "STRELOVOD_20"},
        {kind::Gip, "MPE", "GIP_20"},
        {kind::Fuse, "FUSE", "FUSE_20"},
        {kind::Rcd, "RCD", "RCD_20"},
        {kind::Steber, "ELECTRODE", "STEBER_20"},
        {kind::Povezava1, "CONNECTION1", "POVEZAVA_20"},
        {kind::Povezava2, "CONNECTION2", "POVEZAVA_20"},
        {kind::Ozemljitev, "EATHING", "OZEMLJITEV_20"},
    }};
    return table;
}

void DefaultNames::load(const PrivateProfile& settings, const TLStr& texts) {
    // Slots that neither an entry nor one of the three language-only kinds sets stay empty rather
    // than keep an earlier name.
    for (auto& n : names_)
        n.clear();
    for (const Entry& e : entries()) {
        const std::string& fallback = texts.text(e.languageKey);
        std::string value = settings.read("DEFNAMES", e.key, fallback);
        // An empty INI value falls back to the language text, the same as a missing key. The kind
        // code indexes names_ directly.
        names_[e.kind] = value.empty() ? fallback : std::move(value);
    }
    names_[kind::ObjectIt] = texts.text("OBJECTIT_20");
    names_[kind::Circuit] = texts.text("CIRCUIT_20");
    names_[kind::Particular] = texts.text("PARTICULAR_20");
}

void DefaultNames::reset(const PrivateProfile& settings, const TLStr& texts) {
    // Writing empty values makes the following load take each language text.
    for (const Entry& e : entries())
        settings.write("DEFNAMES", e.key, "");
    load(settings, texts);
}

// An out-of-range kind gets a static empty string, so the returned reference stays valid after the
// call.
const std::string& DefaultNames::name(uint8_t k) const {
    static const std::string empty;
    return k < names_.size() ? names_[k] : empty;
}

} // namespace zarn
