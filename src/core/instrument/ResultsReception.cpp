// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/ResultsReception.h"

#include "core/app/Configuration.h"
#include "core/app/InstallationTree.h"
#include "core/app/ResultsTable.h"
#include "core/base/TextRoutines.h"
#include "core/base/UserInteraction.h"
#include "core/document/Document.h"
#include "core/lang/LStr.h"

#include <iterator>
#include <map>
#include <utility>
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
        const std::string_view names = table.cell(col::Names, r);
        int leafKind = text::digitsToInt(text::fieldView(text::fieldView(names, 4), 2, ','));
        if (leafKind < 1 || leafKind > kind::Last)
            leafKind = kind::Particular; // received rows always name PARTICULAR leaves
        const RowIds& ids = table.ids(r);
        if (ids.block != previousBlock) {
            previousElement = 0;
            const NodeHandle root = tree.createNode(NoNode);
            tree.initialiseNode(root, kind::Object);
            tree.setText(root, text::fieldView(names, 2));
            tree.setId(root, ids.block);
        }
        if (ids.element != previousElement) {
            const NodeHandle root = tree.rootOf(tree.lastNode());
            const NodeHandle leaf = tree.createNode(root);
            tree.initialiseNode(leaf, static_cast<uint8_t>(leafKind));
            tree.setText(leaf, text::fieldView(names, 3));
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

void keepPlaceNames(const InstallationTree& before, ResultsTable& received) {
    // (block, element) of each place, element 0 for a block's root.
    std::map<std::pair<int32_t, int32_t>, std::string> names;
    for (const NodeHandle node : before.allNodes()) {
        const NodeIds ids = before.nodeIds(node, Configuration::NamingMode);
        if (ids.level == 1)
            names.emplace(std::pair{ids.block, 0}, sanitiseNodeName(before.text(node)));
        else if (ids.level == 2 && ids.element != 0)
            names.emplace(std::pair{ids.block, ids.element}, sanitiseNodeName(before.text(node)));
    }
    if (names.empty())
        return;
    for (int r = 1; r < received.rowCount(); ++r) {
        const RowIds& ids = received.ids(r);
        const auto block = names.find({ids.block, 0});
        const auto element = ids.element != 0 ? names.find({ids.block, ids.element}) : names.end();
        if (block == names.end() && element == names.end())
            continue;
        std::string cell = received.cell(col::Names, r);
        if (block != names.end())
            cell = withNameField(cell, 2, block->second);
        if (element != names.end())
            cell = withNameField(cell, 3, element->second);
        received.setCell(col::Names, r, cell);
    }
}

ResultsReception::ResultsReception(Document& document, UserInteraction& ui, Keeping keeping)
    : document_(document), ui_(ui), keeping_(keeping), familyCode_(document.dataFamilyCode()) {}

bool ResultsReception::mayDiscardData() {
    if (document_.saved() || document_.nothingToKeep())
        return true;
    return document_.askToKeepData(ui_) != modal::Cancel;
}

int ResultsReception::dataFamilyCode() const {
    return keeping_ == Keeping::ThisInspection ? familyCode_ : document_.dataFamilyCode();
}

void ResultsReception::setDataFamilyCode(int code) {
    if (keeping_ == Keeping::ThisInspection)
        familyCode_ = code;
    else
        document_.setDataFamilyCode(code);
}

void ResultsReception::beginReception(const IdentificationRow& header) {
    if (keeping_ == Keeping::ThisInspection) {
        header_ = header;
        rows_.clear();
        return;
    }
    document_.setCurrentFileName(document_.defaultFileName());
    document_.tree().clear();
    document_.results().clear();
    setIdentificationRow(document_.results(), header);
    document_.applyConfiguration();
    document_.partsReplaced();
}

void ResultsReception::addReceivedRow(ResultCells&& cells) {
    if (keeping_ == Keeping::ThisInspection)
        rows_.push_back(std::move(cells));
    else
        insertReceivedRow(document_.results(), std::move(cells));
}

void ResultsReception::rebuildTree() {
    if (keeping_ == Keeping::ThisInspection && !takeIntoInspection())
        return;
    rebuildTreeFromResults(document_.results(), document_.tree(), ui_, document_.program().texts());
}

bool ResultsReception::takeIntoInspection() {
    if (taken_ || !header_ || rows_.empty())
        return taken_;
    taken_ = true;
    // Save proposes the file the inspection came from, and asks where to write.
    const std::string cameFrom = document_.currentFileName();
    const bool hadFile = !cameFrom.empty() && cameFrom != document_.defaultFileName();
    ResultsTable& results = document_.results();
    results.clear();
    setIdentificationRow(results, *header_);
    for (ResultCells& cells : rows_)
        insertReceivedRow(results, std::move(cells));
    std::vector<ResultCells>().swap(rows_);
    // The tree still is the inspection's: its names go to the rows, and the rebuild takes
    // them from there, with the numbers the rows carry.
    keepPlaceNames(document_.tree(), results);
    document_.setDataFamilyCode(familyCode_);
    document_.applyConfiguration();
    if (hadFile)
        document_.setUnsavedName(cameFrom);
    else
        document_.setCurrentFileName(document_.defaultFileName());
    document_.setSaved(false);
    document_.partsReplaced();
    return true;
}

void ResultsReception::showReceivedResults(bool familyMatches) {
    const bool replaced = keeping_ == Keeping::Nothing || taken_;
    if (familyMatches && replaced && document_.tree().empty())
        document_.resetToNewStructure();
    if (onShown)
        onShown(familyMatches);
}

} // namespace zarn
