// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ExportDocument.h"

namespace zarn::test {

// A node without a parent is made an Object and any other a Particular. The returned handle is the
// parent for the next nodes.
NodeHandle ExportDocument::node(NodeHandle parent, const std::string& name, int32_t id) {
    const NodeHandle h = tree.createNode(parent);
    tree.initialiseNode(h, parent == NoNode ? kind::Object : kind::Particular);
    tree.setText(h, name);
    tree.setId(h, id);
    return h;
}

// Appends a row, fills its five columns, and returns the row's index for later cell checks.
int ExportDocument::row(const std::string& ids, const std::string& names,
                        const std::string& function, const std::string& r, const std::string& p) {
    const int n = results.addRow();
    results.setCell(col::Ids, n, ids);
    results.setCell(col::Names, n, names);
    results.setCell(col::Function, n, function);
    results.setCell(col::RValues, n, r);
    results.setCell(col::PValues, n, p);
    return n;
}

} // namespace zarn::test
