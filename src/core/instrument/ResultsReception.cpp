// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/ResultsReception.h"

#include "core/app/Configuration.h"
#include "core/app/InstallationTree.h"
#include "core/app/ResultsTable.h"
#include "core/base/TextRoutines.h"
#include "core/base/UserInteraction.h"
#include "core/document/Document.h"
#include "core/document/DocumentProtocol.h"
#include "core/inspection/FilledCells.h"
#include "core/lang/LStr.h"

#include <map>
#include <utility>
#include <vector>

namespace zarn {

void insertReceivedRow(ResultsTable& table, ResultCells&& cells) {
    table.insertOrdered(table.appendRow(std::move(cells)));
}

void rebuildTreeFromResults(const ResultsTable& table, InstallationTree& tree, UserInteraction& ui,
                            const TLStr& texts) {
    // Row 0 is the identification header. With no result rows, or an empty Ids cell in the header,
    // the old tree is left as it is, not cleared.
    if (table.rowCount() <= 1 || table.cell(col::Ids, 0).empty())
        return;
    tree.clear();
    ui.progressLabels("", texts.text("Wait_25"));
    ui.progressPosition(0);
    ui.clearCancel();
    int previousBlock = -1;
    int previousElement = -1;
    NodeHandle root = NoNode;
    // The header row is excluded, so r runs from 1 up to rowCount - 1.
    const int results = table.rowCount() - 1;
    for (int r = 1; r <= results; ++r) {
        // Object, block and element name, and the kinds "block,element".
        const auto names = text::fieldViews<4>(table.cell(col::Names, r));
        // The fourth name field holds "block,element" kinds, and the leaf's kind is taken from its
        // second part. A value outside 1..kind::Last falls back to Particular.
        int leafKind = text::digitsToInt(text::fieldViews<2>(names[3], ',')[1]);
        if (leafKind < 1 || leafKind > kind::Last)
            leafKind = kind::Particular; // received rows always name PARTICULAR leaves
        const RowIds& ids = table.ids(r);
        // A new node is created only when the block or element differs from the previous row, so
        // rows must be grouped by block and element. previousElement is reset to 0, so a row with
        // element 0 adds only the block's root.
        if (ids.block != previousBlock) {
            previousElement = 0;
            root = tree.createNode(NoNode);
            tree.initialiseNode(root, kind::Object);
            tree.setText(root, names[1]);
            tree.setId(root, ids.block);
        }
        if (ids.element != previousElement) {
            const NodeHandle leaf = tree.createNode(root);
            tree.initialiseNode(leaf, static_cast<uint8_t>(leafKind));
            tree.setText(leaf, names[2]);
            tree.setId(leaf, ids.element);
        }
        previousBlock = ids.block;
        previousElement = ids.element;
        // For example, row 3 of 4 gives (3·200 + 4) / 8 = 75.
        ui.progressPosition(receptionGauge(r, results));
        // Cancel pressed now stops here; a close keeps what arrived with its whole tree.
        if (ui.cancelRequested() && !ui.closing())
            break;
    }
    if (!tree.empty())
        tree.setSelected(tree.firstNode());
}

void keepPlaceNames(const InstallationTree& before,
                    const std::map<std::pair<int32_t, int32_t>, std::string>& gone,
                    ResultsTable& received) {
    // (block, element) of each place, element 0 for a block's root.
    std::map<std::pair<int32_t, int32_t>, std::string> names;
    // Old tree nodes give names keyed (block, 0) at level 1 and (block, element) at level 2 with a
    // nonzero element. emplace keeps the first entry for a key, so names from the tree win over
    // gone names with the same numbers.
    for (const NodeHandle node : before.allNodes()) {
        const NodeIds ids = before.nodeIds(node, Configuration::NamingMode);
        if (ids.level == 1)
            names.emplace(std::pair{ids.block, 0}, sanitiseNodeName(before.text(node)));
        else if (ids.level == 2 && ids.element != 0)
            names.emplace(std::pair{ids.block, ids.element}, sanitiseNodeName(before.text(node)));
    }
    for (const auto& [numbers, name] : gone)
        names.emplace(numbers, sanitiseNodeName(name));
    if (names.empty())
        return;
    for (int r = 1; r < received.rowCount(); ++r) {
        const RowIds& ids = received.ids(r);
        const auto block = names.find({ids.block, 0});
        // Element 0 stands for the block itself, so no element name is looked up for it.
        const auto element = ids.element != 0 ? names.find({ids.block, ids.element}) : names.end();
        if (block == names.end() && element == names.end())
            continue;
        std::string cell = received.cell(col::Names, r);
        // The block's name goes into field 2 of the Names cell and the element's name into field
        // 3. Cells with neither name found are left as they are.
        if (block != names.end())
            cell = withNameField(cell, 2, block->second);
        if (element != names.end())
            cell = withNameField(cell, 3, element->second);
        received.setCell(col::Names, r, cell);
    }
}

// Only ThisInspection snapshots the tree, gone names, dates and emptied tables. Any other mode
// keeps just the family code and the file names.
ResultsReception::Start ResultsReception::startOf(const Document& document, Keeping keeping) {
    Start start;
    start.familyCode = document.dataFamilyCode();
    start.fileName = document.currentFileName();
    start.defaultFileName = document.defaultFileName();
    if (keeping == Keeping::ThisInspection) {
        // The copy is taken now, so keepPlaceNames later reads the places as they were before the
        // reception changed anything.
        auto places = std::make_shared<InstallationTree>();
        document.tree().copyInto(*places);
        start.places = std::move(places);
        FillOptions language;
        language.texts = &document.program().texts();
        language.languageDir = document.program().programDir();
        start.goneNames = gonePlaceNames(document.protocol(), protocolSource(document), language);
        // The results are dated by the day they come, as a fresh fill dates them.
        if (const auto today = readCalendarDate(todayDate()))
            start.dates = followReception(document.protocol(), *today);
        const TProtocol& protocol = document.protocol();
        // Pages run from 1 to pageCount. Each measurement page is copied and emptied, and only
        // pages for which emptyMeasuredCells returns true are recorded, with their page number.
        for (int n = 1; n <= protocol.pageCount(); ++n)
            if (const TMeasurementPage* page = protocol.measurementPage(protocol.entry(n))) {
                TMeasurementPage emptied(*page);
                if (emptyMeasuredCells(emptied))
                    start.emptiedTables.push_back({n, emptied.tables()});
            }
    }
    return start;
}

ResultsReception::ResultsReception(Document& document, UserInteraction& ui, Keeping keeping)
    : ResultsReception(startOf(document, keeping), document.program(), ui, keeping) {
    document_ = &document;
    // Discarding is allowed when the document is saved, holds nothing to keep, or the user does
    // not cancel the keep question.
    start_.mayDiscardData = [this] {
        return document_->saved() || document_->nothingToKeep() ||
               document_->askToKeepData(ui_) != modal::Cancel;
    };
}

ResultsReception::ResultsReception(Start start, const ProgramContext& program, UserInteraction& ui,
                                   Keeping keeping)
    : program_(program), start_(std::move(start)), ui_(ui), keeping_(keeping) {
    restart();
}

ResultsReception::~ResultsReception() = default;

// A reception without a callback, as the Start constructor leaves it, may always discard.
bool ResultsReception::mayDiscardData() {
    return !start_.mayDiscardData || start_.mayDiscardData();
}

// In ThisInspection the code stays in familyCode_ until takeIntoInspection copies it into the
// parts.
int ResultsReception::dataFamilyCode() const {
    if (keeping_ == Keeping::ThisInspection)
        return familyCode_;
    // Once given to the document, the parts hold what it had before.
    return parts_->familyCode;
}

void ResultsReception::setDataFamilyCode(int code) {
    if (keeping_ == Keeping::ThisInspection)
        familyCode_ = code;
    else
        parts_->familyCode = code;
}

// ThisInspection only buffers the header and clears the buffered rows, leaving the parts
// untouched. Other modes clear the parts at once and write the header into them.
void ResultsReception::beginReception(const IdentificationRow& header) {
    if (keeping_ == Keeping::ThisInspection) {
        header_ = header;
        rows_.clear();
        followed_.clear();
        return;
    }
    ReplacedParts& p = *parts_;
    p.whole = true;
    p.fileName = start_.defaultFileName;
    p.unsavedName = false;
    p.saved = false;
    p.tree.clear();
    p.results.clear();
    setIdentificationRow(p.results, header);
}

void ResultsReception::addReceivedRow(ResultCells&& cells) {
    if (keeping_ == Keeping::ThisInspection)
        rows_.push_back(std::move(cells));
    else
        insertReceivedRow(parts_->results, std::move(cells));
}

void ResultsReception::rebuildTree() {
    // In ThisInspection the tree is rebuilt only once the buffered rows have been taken into the
    // parts.
    if (keeping_ == Keeping::ThisInspection && !takeIntoInspection())
        return;
    rebuildTreeFromResults(parts_->results, parts_->tree, ui_, program_.texts());
}

bool ResultsReception::takeIntoInspection() {
    // The call returns false when nothing was buffered: no header or no rows. In that case the
    // inspection's parts stay untouched. A repeated call returns true without doing anything.
    if (taken_ || !header_ || rows_.empty())
        return taken_;
    taken_ = true;
    ReplacedParts& p = *parts_;
    ResultsTable& results = p.results;
    results.clear();
    setIdentificationRow(results, *header_);
    for (ResultCells& cells : rows_)
        insertReceivedRow(results, std::move(cells));
    // Swapping with an empty vector also frees the buffer's memory.
    std::vector<ResultCells>().swap(rows_);
    // The names of the inspection's places go to the rows, and the rebuild takes them from
    // there, with the numbers the rows carry.
    if (start_.places)
        keepPlaceNames(*start_.places, start_.goneNames, results);
    // Save proposes the file the inspection came from, and asks where to write.
    const bool hadFile = !start_.fileName.empty() && start_.fileName != start_.defaultFileName;
    p.whole = true;
    p.familyCode = familyCode_;
    p.fileName = hadFile ? start_.fileName : start_.defaultFileName;
    p.unsavedName = hadFile;
    p.saved = false;
    followed_ = start_.dates;
    p.dates.clear();
    // Only pages with a date that moved are recorded in the parts.
    for (const FollowedDates& d : followed_)
        if (d.test.how == FollowedDate::How::Moved || d.next.how == FollowedDate::How::Moved)
            p.dates.push_back({d.page, d.test.after, d.next.after});
    p.tables = start_.emptiedTables;
    return true;
}

void ResultsReception::showReceivedResults(bool familyMatches) {
    // The parts replace the document's content in Nothing mode, or once the rows were taken.
    const bool replaced = keeping_ == Keeping::Nothing || taken_;
    if (familyMatches && replaced && parts_->tree.empty()) {
        // A new structure: one automatically named root, saved.
        ReplacedParts& p = *parts_;
        p.whole = true;
        startNewStructure(p.tree, p.results, program_);
        p.fileName = start_.defaultFileName;
        p.unsavedName = false;
        p.saved = true;
    }
    shown_ = familyMatches;
    if (onShown)
        onShown(familyMatches);
}

void ResultsReception::end() {
    // A reception built from a Start alone is not bound to a document and hands nothing over.
    if (!document_)
        return;
    takeReceived(*document_, *parts_);
    // A bound reception may run again, from the document as it now is.
    auto ask = std::move(start_.mayDiscardData);
    start_ = startOf(*document_, keeping_);
    start_.mayDiscardData = std::move(ask);
    restart();
}

void ResultsReception::restart() {
    // A new shared object is created so the parts already handed to the document are never written
    // again.
    parts_ = std::make_shared<ReplacedParts>();
    parts_->familyCode = start_.familyCode;
    familyCode_ = start_.familyCode;
    header_.reset();
    rows_.clear();
    taken_ = false;
    shown_.reset();
}

void takeReceived(Document& document, ReplacedParts& parts) {
    document.exchange(parts);
}

} // namespace zarn
