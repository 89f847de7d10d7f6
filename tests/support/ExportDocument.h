// SPDX-License-Identifier: GPL-3.0-or-later
// What the text export reads, for the export tests and the export benchmark to fill.
#pragma once

#include "core/inspection/TextExport.h"
#include "core/lang/LStr.h"
#include "core/lang/NamefTables.h"

#include <string>

namespace zarn::test {

struct ExportDocument {
    TLStr texts;
    NamefTables namef;
    InstallationTree tree;
    ResultsTable results;
    PrintoutHeading heading;
    TProtocol protocol{texts};
    int codePage = 1252;

    ExportSource source() const {
        return {tree, results, heading, protocol, texts, namef, codePage};
    }

    // A root of kind OBJECT (parent NoNode) or a PARTICULAR leaf, named and numbered.
    NodeHandle node(NodeHandle parent, const std::string& name, int32_t id);
    // A result row at the end: ids, names, function, R values and P values.
    int row(const std::string& ids, const std::string& names, const std::string& function,
            const std::string& r, const std::string& p = {});
};

} // namespace zarn::test
