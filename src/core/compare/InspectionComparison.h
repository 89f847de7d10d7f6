// SPDX-License-Identifier: GPL-3.0-or-later
// What changed between two inspections of one installation: an earlier one and a later one.
//
// Places (the tree's nodes that results refer to) are paired first:
//   1. a path of names from the root that occurs once on each side pairs its two places, even
//      when their block and element ids differ (a place moved in the instrument's memory);
//   2. among places whose path repeats, those with the same ids pair;
//   3. places still alone pair by block and element ids (a renamed place);
//   4. places still alone with the same path pair in order;
//   the rest are new (only later) or gone (only earlier).
// Within a pair of places, results pair by function code, in order: the second loop test of
// a place pairs with the second loop test of its partner.
//
// A pair of results is unchanged or changed; a result without partner is new or gone. Numbers
// are compared in one unit (kΩ against MΩ) and count as changed when they differ by more than
// the tolerance, relative to the earlier value. The failure mark "!" of the value entries is
// tracked separately: a new failure, a failure fixed, still failing.
#pragma once

#include "core/app/InstallationTree.h"
#include "core/app/ResultsTable.h"
#include "core/app/ResultsView.h"
#include "core/app/ValueEntry.h"
#include "core/lang/NamefTables.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

// One inspection as the comparison reads it.
struct InspectionView {
    const InstallationTree& tree;
    const ResultsTable& table;
};

enum class ResultChange : uint8_t { Unchanged, Changed, New, Gone };
enum class FailureChange : uint8_t { None, NewFailure, Fixed, StillFailing };
// How a place found its partner.
enum class PlacePairing : uint8_t { Path, Ids, Order, Unpaired };

// Fixed English names for machine-readable output: "unchanged", "changed", "new", "gone";
// "" (none), "new failure", "failure fixed", "still failing"; "path", "ids", "order", "none".
const char* changeName(ResultChange change);
const char* failureName(FailureChange failure);
const char* pairingName(PlacePairing by);

struct ComparedPlace {
    std::vector<std::string> path; // names from the root, as stored
    RowIds ids;
};

struct PlacePair {
    int earlier = -1; // index into earlierPlaces, -1 for a new place
    int later = -1;   // index into laterPlaces, -1 for a gone place
    PlacePairing by = PlacePairing::Unpaired;
};

struct ComparedResult {
    int earlierRow = 0; // row of the earlier results table; 0 for a new result
    int laterRow = 0;   // row of the later results table; 0 for a gone result
    int place = -1;     // index into places
    int function = 0;
    ResultChange change = ResultChange::Unchanged;
    FailureChange failure = FailureChange::None;
};

struct ComparisonSummary {
    int unchanged = 0;
    int changed = 0;
    int added = 0; // new results
    int gone = 0;
    int newFailures = 0; // failing now, not before (new results that fail included)
    int fixedFailures = 0;
    int stillFailing = 0;
    // A change that matters: a result changed, came or went.
    bool hasChanges() const { return changed + added + gone > 0; }
};

struct CompareOptions {
    double tolerancePercent = 10.0;
};

struct InspectionComparison {
    std::vector<ComparedPlace> earlierPlaces;
    std::vector<ComparedPlace> laterPlaces;
    std::vector<PlacePair> places; // the later inspection's order, then the gone places
    // Per place pair in that order: its results in the later table's order, then the gone ones.
    std::vector<ComparedResult> results;
    ComparisonSummary summary;

    // The result of a row of the later table; null for a row without result (function 0).
    const ComparedResult* forLaterRow(int row) const;
    // The gone results of the place that a later row belongs to.
    std::vector<const ComparedResult*> goneBeside(int laterRow) const;

private:
    friend InspectionComparison compareInspections(InspectionView, InspectionView,
                                                   const NamefTables&, const CompareOptions&);
    std::vector<int> byLaterRow_; // later row -> index into results, -1 for none
};

InspectionComparison compareInspections(InspectionView earlier, InspectionView later,
                                        const NamefTables& namef,
                                        const CompareOptions& options = {});

// --- values ---------------------------------------------------------------------------------

// Whether two value cells (CR-separated entries "qqquuuvalue" or "AAAtext") say the same
// within the tolerance. Numbers with the same quantity are compared in one unit; the signs
// ">" and "<" must agree; the failure mark is left to resultFails.
bool sameValues(std::string_view earlier, std::string_view later, const NamefTables& namef,
                double tolerancePercent);

// The values of a result row as the results view formats them: the R, M and P entries, then
// the D and T texts, one per line (CR-separated), empty entries left out.
std::string resultValuesText(const ResultsTable& table, int row, const NamefTables& namef);

// The path of a place as one line: names joined by " / ".
std::string placePathText(const ComparedPlace& place);

} // namespace zarn
