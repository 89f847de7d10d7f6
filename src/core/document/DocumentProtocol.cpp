// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/document/DocumentProtocol.h"

#include <optional>

namespace zarn {

ProtocolSource protocolSource(const Document& document) {
    return {document.tree(), document.results(), document.heading(), document.program().namef()};
}

FillReport fillProtocol(Document& document, FillOptions options) {
    std::optional<RememberedDefaults> defaults;
    if (!options.defaults) {
        defaults = RememberedDefaults::read(document.program().settings());
        options.defaults = &*defaults;
    }
    const FillReport report = fillProtocol(document.protocol(), protocolSource(document), options);
    if (report.changed())
        document.setSaved(false);
    return report;
}

std::vector<Finding> checkProtocol(const Document& document) {
    const ProtocolSource source = protocolSource(document);
    return checkProtocol(document.protocol(), readCheckLimits(document.program().settings()),
                         &source);
}

} // namespace zarn
