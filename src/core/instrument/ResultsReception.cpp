// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/ResultsReception.h"

#include "core/app/InstallationTree.h"
#include "core/app/ResultsTable.h"
#include "core/base/TextRoutines.h"
#include "core/base/UserInteraction.h"
#include "core/document/Document.h"
#include "core/lang/LStr.h"

#include <iterator>
#include <vector>

namespace zarn {

void insertReceivedRow(ResultsTable& table, ResultCells&& cells) {
    const int row = table.appendRow(std::vector<std::string>(std::make_move_iterator(cells.begin()),
                                                             std::make_move_iterator(cells.end())));
    table.insertOrdered(row);
}

void rebuildTreeFromResults(const ResultsTable& table, InstallationTree& tree, UserInteraction& ui,
                            const TLStr& texts) {
    if (table.rowCount() <= 1 || table.cell(col::Ids, 0).empty())
        return;
    tree.clear();
    ui.progressLabels("", texts.text("Wait_25"));
    ui.progressPosition(0);
    ui.clearCancel();
    int previousBlock = -1;
    int previousElement = -1;
    const int results = table.rowCount() - 1;
    for (int r = 1; r <= results; ++r) {
        const std::string& names = table.cell(col::Names, r);
        int leafKind = text::digitsToInt(text::field(text::field(names, 4), 2, ','));
        if (leafKind < 1 || leafKind > kind::Last)
            leafKind = kind::Particular; // received rows always name PARTICULAR leaves
        const RowIds ids = parseRowIds(table.cell(col::Ids, r));
        if (ids.block != previousBlock) {
            previousElement = 0;
            const NodeHandle root = tree.createNode(NoNode);
            tree.initialiseNode(root, kind::Object);
            tree.setText(root, text::field(names, 2));
            tree.setId(root, ids.block);
        }
        if (ids.element != previousElement) {
            const NodeHandle root = tree.rootOf(tree.lastNode());
            const NodeHandle leaf = tree.createNode(root);
            tree.initialiseNode(leaf, static_cast<uint8_t>(leafKind));
            tree.setText(leaf, text::field(names, 3));
            tree.setId(leaf, ids.element);
        }
        previousBlock = ids.block;
        previousElement = ids.element;
        ui.progressPosition(receptionGauge(r, results));
        if (ui.cancelRequested())
            break;
    }
    if (!tree.empty())
        tree.setSelected(tree.firstNode());
}

ResultsReception::ResultsReception(Document& document, UserInteraction& ui)
    : document_(document), ui_(ui) {}

bool ResultsReception::mayDiscardData() {
    if (document_.saved() || document_.nothingToKeep())
        return true;
    return document_.askToKeepData(ui_) != modal::Cancel;
}

int ResultsReception::dataFamilyCode() const {
    return document_.dataFamilyCode();
}

void ResultsReception::setDataFamilyCode(int code) {
    document_.setDataFamilyCode(code);
}

void ResultsReception::beginReception(const IdentificationRow& header) {
    document_.setCurrentFileName(document_.defaultFileName());
    document_.tree().clear();
    document_.results().clear();
    setIdentificationRow(document_.results(), header);
    document_.applyConfiguration();
}

void ResultsReception::addReceivedRow(ResultCells&& cells) {
    insertReceivedRow(document_.results(), std::move(cells));
}

void ResultsReception::rebuildTree() {
    rebuildTreeFromResults(document_.results(), document_.tree(), ui_, document_.program().texts());
}

void ResultsReception::showReceivedResults(bool familyMatches) {
    if (familyMatches && document_.tree().empty())
        document_.resetToNewStructure();
    if (onShown)
        onShown(familyMatches);
}

} // namespace zarn
