// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/ProtocolDefaults.h"

namespace zarn {

// Loads the settings file once through IniDocument rather than reading key by key; if it cannot be
// loaded, every field stays empty and applyTo sets nothing.
RememberedDefaults RememberedDefaults::read(const PrivateProfile& settings) {
    RememberedDefaults d;
    const auto ini = IniDocument::load(settings.path());
    if (!ini)
        return d;
    // Key i fills objectEdits[i], which applyTo puts on edit FirstObjectEdit + i: "network" (i =
    // 0) on edit 4, "safety" (i = 7) on edit 11.
    for (int i = 0; i < static_cast<int>(remembered::ObjectKeys.size()); ++i)
        d.objectEdits[static_cast<size_t>(i)] =
            ini->find("OBJPAGE", remembered::ObjectKeys[static_cast<size_t>(i)]);
    d.regulatives = ini->find("BLOKPAGE", "regulatives");
    d.blockChecks = ini->find("BLOKPAGE", "check");
    d.lightningRodChecks = ini->find("STRELAPAGE", "check");
    return d;
}

void RememberedDefaults::applyTo(TFormPage& page, PageKind kind) const {
    switch (kind) {
    case PageKind::Object:
        for (int i = 0; i < static_cast<int>(remembered::ObjectKeys.size()); ++i)
            if (const auto& v = objectEdits[static_cast<size_t>(i)])
                page.setEdit(remembered::FirstObjectEdit + i, *v);
        break;
    case PageKind::Block:
        if (regulatives)
            page.setEdit(remembered::RegulativesEdit, *regulatives);
        if (blockChecks)
            page.setChecksFromText(*blockChecks);
        break;
    case PageKind::LightningRod:
        if (lightningRodChecks)
            page.setChecksFromText(*lightningRodChecks);
        break;
    // Other page kinds have no remembered values.
    default:
        break;
    }
}

TPages addNewPage(TProtocol& protocol, PageKind kind, const RememberedDefaults* defaults) {
    protocol.addPage(static_cast<int>(kind));
    // Takes the directory's last entry as the new page, which relies on addPage appending it.
    const TPages entry = protocol.directory().back();
    // When formPage gives no form page, or no defaults were passed, the page stays as addPage made
    // it.
    if (TFormPage* page = protocol.formPage(entry); page && defaults)
        defaults->applyTo(*page, kind);
    return entry;
}

} // namespace zarn
