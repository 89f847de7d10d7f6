// SPDX-License-Identifier: GPL-3.0-or-later
// What received records become: rows of the results table in id order, and the installation
// tree derived from their ids (the instrument sends no tree).
#pragma once

#include "core/document/Document.h"
#include "core/inspection/InspectionDates.h"
#include "core/instrument/InstrumentCommands.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarn {

class InstallationTree;
class ResultsTable;

// Makes decoded cells a new row (the table takes the vector itself) and moves it to its place
// in id order.
void insertReceivedRow(ResultsTable& table, ResultCells&& cells);

// Rebuilds the tree from the result rows: a root per block (named by field 2 of the names
// cell), a leaf per element change within it (field 3); element 0 right after a block change
// belongs to the root itself. Shows progress and stops early on Cancel, but not on the close of
// the window the reception runs for. Does nothing when the
// table holds no result row or row 0 is empty. Selects the first node.
void rebuildTreeFromResults(const ResultsTable& table, InstallationTree& tree, UserInteraction& ui,
                            const TLStr& texts);

// Gives the received rows the names that the places of `before` carry, by their block and
// element numbers (this product's naming mode: a root is a block, its child an element): field
// 2 of a row's names cell takes the name of the root of its block, field 3 that of its element.
// Rows whose numbers `before` lacks take those of `gone` (block and element numbers to the
// name of a place that is gone, as the protocol keeps it: gonePlaceNames), so that a place
// that comes back has its name again; others keep the names they came with. Where two nodes
// carry the same numbers, the first in the tree counts. Names are made fit for the cell
// (sanitiseNodeName).
void keepPlaceNames(const InstallationTree& before,
                    const std::map<std::pair<int32_t, int32_t>, std::string>& gone,
                    ResultsTable& received);

class Document;
class ProgramContext;
struct ReplacedParts;

// Where Receive Results puts what arrives: rows and a tree of its own, with the file name and
// the data family code, held apart from the document until the reception ends. Bound to a
// document (zarnctl, the tests), the reception gives it what came at its end (end()); apart
// from it (the desktop's job on a worker), it starts from what the window thread took from the
// document (Start), and the window thread takes what came (received()) and gives it to the
// document (takeReceived). The desktop and zarnctl receive through it alike.
class ResultsReception {
public:
    enum class Keeping {
        // Receive Results: the tree, the results and the file name start afresh.
        Nothing,
        // Receive into This Inspection (a re-inspection): the heading, the comments, the
        // protocol pages and the names of the places the instrument sends again stay; the
        // results are all the new ones, and the tree is rebuilt from them with the places'
        // numbers. The object pages' test dates become the day the results came, and their
        // next tests keep the inspector's interval (followReception); every measured cell of
        // the measurement pages is emptied, as last time's (typed design data stays); the
        // exchange carries both, so that the reception's undo takes them back. Nothing of the
        // document changes until
        // rows have come: a reception that
        // brings none (another data family, no record) leaves it as it was. Afterwards the
        // document is unsaved and has no file: Save asks where to write, proposing the name of
        // the file it came from, so that last year's file is replaced only when the user says
        // so.
        ThisInspection,
    };

    // What a reception apart from the document starts from, taken from it on its own thread.
    struct Start {
        int32_t familyCode = 0;
        std::string fileName;
        std::string defaultFileName;
        // Keeping the inspection: a copy of its tree, whose places name the rows, and the names
        // of its places that are gone, which name the rows of those that come back.
        std::shared_ptr<const InstallationTree> places;
        std::map<std::pair<int32_t, int32_t>, std::string> goneNames;
        // Keeping the inspection: its object pages' dates as the reception moves them.
        std::vector<FollowedDates> dates;
        // Keeping the inspection: its measurement pages' tables with every measured value
        // emptied, filled or typed alike: they were last time's.
        std::vector<ReplacedParts::PageTables> emptiedTables;
        // Asked once the port is open: whether unsaved data may be lost (false: the user
        // cancelled). Without it nothing is asked.
        std::function<bool()> mayDiscardData;
    };
    static Start startOf(const Document& document, Keeping keeping);

    ResultsReception(Document& document, UserInteraction& ui, Keeping keeping = Keeping::Nothing);
    ResultsReception(Start start, const ProgramContext& program, UserInteraction& ui,
                     Keeping keeping = Keeping::Nothing);
    ~ResultsReception();

    // Called once the results are shown (whether the data family is the instrument's).
    std::function<void(bool familyMatches)> onShown;

    const ProgramContext& program() const { return program_; }
    // Asks whether unsaved data may be lost; false when the user cancels.
    bool mayDiscardData();
    // The family code of the data held; identification updates it, a save writes it.
    int dataFamilyCode() const;
    void setDataFamilyCode(int code);
    // Starts the tree and the results afresh with the default file name and fills row 0
    // (keeping the inspection: only remembers row 0).
    void beginReception(const IdentificationRow& header);
    // Puts a decoded row into its place in id order.
    void addReceivedRow(ResultCells&& cells);
    // Rebuilds the tree from the rows (shows progress, honours Cancel).
    void rebuildTree();
    // A new structure when the rows gave no node; then onShown.
    void showReceivedResults(bool familyMatches);
    // The reception has ended (receiveResults calls it last, after an error too): a reception
    // bound to a document gives it what came.
    void end();

    // What came, for the document (takeReceived); whether the results were shown and the
    // family matched.
    std::shared_ptr<ReplacedParts> received() const { return parts_; }
    std::optional<bool> shown() const { return shown_; }
    // Keeping the inspection: each object page's dates as the last reception that brought rows
    // left them.
    const std::vector<FollowedDates>& datesFollowed() const { return followed_; }

private:
    // Keeping the inspection: the rows that came become the results, with the names of its
    // places; false when none came.
    bool takeIntoInspection();
    // Nothing received yet.
    void restart();

    Document* document_ = nullptr; // bound
    const ProgramContext& program_;
    Start start_;
    UserInteraction& ui_;
    Keeping keeping_;
    std::shared_ptr<ReplacedParts> parts_;
    // Keeping the inspection: what came, held apart until the end.
    int familyCode_ = 0;
    std::optional<IdentificationRow> header_;
    std::vector<ResultCells> rows_;
    bool taken_ = false;
    std::vector<FollowedDates> followed_;
    std::optional<bool> shown_;
};

// Gives the document what a reception brought (ResultsReception::received()), on the
// document's thread; `parts` then holds what it replaced, so that a second call puts that
// back (the undo of a reception).
void takeReceived(Document& document, ReplacedParts& parts);

} // namespace zarn
