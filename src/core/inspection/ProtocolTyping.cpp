// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/ProtocolTyping.h"

#include "core/app/InstallationTree.h"
#include "core/lang/TextEncoding.h"

namespace zarn {

std::string typedCellText(std::string_view typed, std::string_view original, int codePage) {
    std::string cell;
    cell.reserve(typed.size());
    // Example: typed "a\r\nb\x02c" becomes "a\rbc" here before it is converted to the stored
    // bytes.
    for (size_t i = 0; i < typed.size(); ++i) {
        const char c = typed[i];
        if (c == '\r' && i + 1 < typed.size() && typed[i + 1] == '\n')
            continue; // CR LF is one line break
        // A lone CR, one not followed by LF, is copied unchanged; only an LF becomes CR.
        if (c == '\n')
            cell += '\r';
        else if (c != '\x02')
            cell += c;
    }
    // Conversion to the stored bytes comes last, after the breaks are already in CR form.
    return storedText(cell, original, codePage);
}

std::string typedLineText(std::string_view typed, std::string_view original, int codePage) {
    return sanitiseNodeName(storedText(typed, original, codePage));
}

} // namespace zarn
