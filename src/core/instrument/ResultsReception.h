// SPDX-License-Identifier: GPL-3.0-or-later
// What received records become: rows of the results table in id order, and the installation
// tree derived from their ids (the instrument sends no tree).
#pragma once

#include "core/instrument/InstrumentCommands.h"

#include <functional>
#include <optional>
#include <vector>

namespace zarn {

class InstallationTree;
class ResultsTable;

// Puts decoded cells into a new row (their strings are moved there) and moves it to its place
// in id order.
void insertReceivedRow(ResultsTable& table, ResultCells&& cells);

// Rebuilds the tree from the result rows: a root per block (named by field 2 of the names
// cell), a leaf per element change within it (field 3); element 0 right after a block change
// belongs to the root itself. Shows progress and stops early on Cancel. Does nothing when the
// table holds no result row or row 0 is empty. Selects the first node.
void rebuildTreeFromResults(const ResultsTable& table, InstallationTree& tree, UserInteraction& ui,
                            const TLStr& texts);

// Gives the received rows the names that the places of `before` carry, by their block and
// element numbers (this product's naming mode: a root is a block, its child an element): field
// 2 of a row's names cell takes the name of the root of its block, field 3 that of its element.
// Rows whose numbers `before` lacks keep the names they came with; where two nodes carry the
// same numbers, the first in the tree counts. Names are made fit for the cell
// (sanitiseNodeName).
void keepPlaceNames(const InstallationTree& before, ResultsTable& received);

class Document;

// Where Receive Results puts what arrives: the rows and the tree of the document, with its
// file name and data family code (asking before unsaved data is lost).
// The desktop and zarnctl receive through it alike; a window refreshes itself in onShown.
class ResultsReception {
public:
    enum class Keeping {
        // Receive Results: the tree, the results and the file name start afresh.
        Nothing,
        // Receive into This Inspection (a re-inspection): the heading, the comments, the
        // protocol pages and the names of the places the instrument sends again stay; the
        // results are all the new ones, and the tree is rebuilt from them with the places'
        // numbers. Nothing of the document changes until rows have come: a reception that
        // brings none (another data family, no record) leaves it as it was. Afterwards the
        // document is unsaved and has no file: Save asks where to write, proposing the name of
        // the file it came from, so that last year's file is replaced only when the user says
        // so.
        ThisInspection,
    };

    ResultsReception(Document& document, UserInteraction& ui, Keeping keeping = Keeping::Nothing);

    // Called once the results are shown (whether the data family is the instrument's).
    std::function<void(bool familyMatches)> onShown;

    Document& document() { return document_; }
    // Asks whether unsaved data may be lost; false when the user cancels.
    bool mayDiscardData();
    // The family code of the data held; identification updates it, a save writes it.
    int dataFamilyCode() const;
    void setDataFamilyCode(int code);
    // Clears tree and results, makes the file name the default one, fills row 0 (keeping the
    // inspection: only remembers row 0).
    void beginReception(const IdentificationRow& header);
    // Puts a decoded row into its place in id order.
    void addReceivedRow(ResultCells&& cells);
    // Rebuilds the tree from the rows (shows progress, honours Cancel).
    void rebuildTree();
    // A new structure when the rows gave no node; then onShown.
    void showReceivedResults(bool familyMatches);

private:
    // Keeping the inspection: the rows that came replace the document's, with the names of its
    // places; false when none came.
    bool takeIntoInspection();

    Document& document_;
    UserInteraction& ui_;
    Keeping keeping_;
    // Keeping the inspection: what came, held apart from the document until the end.
    int familyCode_;
    std::optional<IdentificationRow> header_;
    std::vector<ResultCells> rows_;
    bool taken_ = false;
};

} // namespace zarn
