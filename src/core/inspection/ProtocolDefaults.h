// SPDX-License-Identifier: GPL-3.0-or-later
// The remembered defaults of the form pages: the values TProtocol::clearProtocol leaves in
// ZARN.INI when the protocol is torn down, read back for the pages the user or the fill from
// the results adds (the reader's pages take their values from the file).
//
//   OBJPAGE     network, distributor, InstType, purpose, instruments, traceability, methods,
//               safety: object page edits 4..11
//   BLOKPAGE    regulatives: block page edit 6; check: its 29 check boxes ("1"/"0")
//   STRELAPAGE  check: the lightning-rod page's 24 check boxes
#pragma once

#include "core/base/IniFile.h"
#include "core/inspection/Protocol.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

namespace remembered {
inline constexpr std::array<std::string_view, 8> ObjectKeys = {
    "network",     "distributor",  "InstType", "purpose",
    "instruments", "traceability", "methods",  "safety"};
inline constexpr int FirstObjectEdit = 4;
inline constexpr int RegulativesEdit = 6;
} // namespace remembered

struct RememberedDefaults {
    std::array<std::optional<std::string>, remembered::ObjectKeys.size()> objectEdits;
    std::optional<std::string> regulatives;
    std::optional<std::string> blockChecks;
    std::optional<std::string> lightningRodChecks;

    // One read of the settings file; a key that is missing stays empty (nothing is set).
    static RememberedDefaults read(const PrivateProfile& settings);
    // Sets them on a new form page of the kind.
    void applyTo(TFormPage& page, PageKind kind) const;
};

// Appends a page the user or the fill adds, as TProtocol's creation operations do; a form page
// takes the remembered defaults (none: it starts empty). Returns its directory entry.
TPages addNewPage(TProtocol& protocol, PageKind kind, const RememberedDefaults* defaults);

} // namespace zarn
