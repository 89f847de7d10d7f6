// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/compare/InspectionComparison.h"

#include "core/app/Configuration.h"
#include "core/app/ResultsView.h"
#include "core/base/TextRoutines.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

namespace zarn {

namespace {

// A result's function code is read from the digits of the first field of its Function cell. A code
// of 0 marks a row without a result: collectPlaces skips such rows, so they never get a place or a
// ComparedResult.
int functionCode(const ResultsTable& table, int row) {
    return text::digitsToInt(text::fieldView(table.cell(col::Function, row), 1));
}

// The three ids are widened as unsigned 32-bit values. The object is multiplied by a fixed
// constant, the block is shifted into the upper half and the element stays in the lower half, so
// rows that differ only in block or element still get different keys before std::hash.
struct IdsHash {
    size_t operator()(const RowIds& ids) const {
        const auto a = static_cast<uint64_t>(static_cast<uint32_t>(ids.object));
        const auto b = static_cast<uint64_t>(static_cast<uint32_t>(ids.block));
        const auto c = static_cast<uint64_t>(static_cast<uint32_t>(ids.element));
        return std::hash<uint64_t>()((a * 0x9E3779B97F4A7C15ull) ^ (b << 32) ^ c);
    }
};

// The places of one inspection with their result rows, in the order of the rows.
struct PlaceSet {
    std::vector<ComparedPlace> places;
    std::vector<std::vector<int>> rows;
};

PlaceSet collectPlaces(const InspectionView& inspection) {
    const auto& tree = inspection.tree;
    const auto& table = inspection.table;
    // The node that rows of each ids refer to: the first in display order.
    std::unordered_map<RowIds, NodeHandle, IdsHash> nodeOf;
    // The nodes are visited in display order and try_emplace keeps the first node for each key. A
    // node of level 0 or 1 is keyed with element 0, so it matches rows whose element is 0.
    for (NodeHandle node : tree.allNodes()) {
        const NodeIds ids = tree.nodeIds(node, Configuration::NamingMode);
        const RowIds key{ids.object, ids.block, ids.level >= 2 ? ids.element : 0};
        nodeOf.try_emplace(key, node);
    }
    PlaceSet set;
    std::unordered_map<RowIds, int, IdsHash> placeOf;
    // Rows are read from 1. Each row with a result is added to the place of its ids, so places
    // come in the order of their first row.
    for (int row = 1; row < table.rowCount(); ++row) {
        if (functionCode(table, row) == 0)
            continue;
        const RowIds& ids = table.ids(row);
        // A place index is made only for the first row with these ids. Later rows with equal ids
        // reuse it, and `it` points at that index either way.
        auto [it, added] = placeOf.try_emplace(ids, static_cast<int>(set.places.size()));
        if (added) {
            ComparedPlace place;
            place.ids = ids;
            const auto node = nodeOf.find(ids);
            if (node != nodeOf.end()) {
                // The walk climbs parent links from the node to the root, collecting texts.
                // Reversing the list afterwards makes the path run from the root down to the node.
                for (NodeHandle n = node->second; n != NoNode; n = tree.parent(n))
                    place.path.push_back(tree.text(n));
                std::reverse(place.path.begin(), place.path.end());
            } else {
                // A row without its node (a damaged file): the names the row carries.
                const std::string_view names = table.cell(col::Names, row);
                // The row's names cell gives the path: field 2, then field 3 only when the row
                // names an element (element id not 0).
                place.path.emplace_back(text::field(names, 2));
                if (ids.element != 0)
                    place.path.emplace_back(text::field(names, 3));
            }
            set.places.push_back(std::move(place));
            set.rows.emplace_back();
        }
        set.rows[static_cast<size_t>(it->second)].push_back(row);
    }
    return set;
}

// The result has one pair per later place, in later order, followed by the earlier places nobody
// took. partnerOfLater stays -1 for a later place that is still alone, and pairedBy records which
// step paired it.
std::vector<PlacePair> pairPlaces(const PlaceSet& earlier, const PlaceSet& later) {
    const size_t ne = earlier.places.size();
    const size_t nl = later.places.size();
    std::vector<int> partnerOfLater(nl, -1);
    std::vector<PlacePairing> pairedBy(nl, PlacePairing::Unpaired);
    std::vector<bool> earlierTaken(ne, false);
    auto pair = [&](size_t e, size_t l, PlacePairing by) {
        partnerOfLater[l] = static_cast<int>(e);
        pairedBy[l] = by;
        earlierTaken[e] = true;
    };

    using Path = std::vector<std::string>;
    // Both maps are std::map, so steps 1, 2 and 4 visit paths in sorted order, not place order.
    // Within one path the indexes are in place order.
    std::map<Path, std::vector<size_t>> earlierByPath;
    std::map<Path, std::vector<size_t>> laterByPath;
    for (size_t i = 0; i < ne; ++i)
        earlierByPath[earlier.places[i].path].push_back(i);
    for (size_t i = 0; i < nl; ++i)
        laterByPath[later.places[i].path].push_back(i);

    // 1. and 2.: by path; a repeated path only together with the ids.
    for (const auto& [path, laterIndexes] : laterByPath) {
        const auto found = earlierByPath.find(path);
        if (found == earlierByPath.end())
            continue;
        const auto& earlierIndexes = found->second;
        // A path that occurs exactly once on each side pairs its two places even when their ids
        // differ.
        if (earlierIndexes.size() == 1 && laterIndexes.size() == 1) {
            pair(earlierIndexes[0], laterIndexes[0], PlacePairing::Path);
            continue;
        }
        // For a repeated path, each later place takes the first untaken earlier place with equal
        // ids. Example: later path A with ids x and y, earlier A with y and z. The later y pairs
        // with the earlier y, while the later x is left for steps 3 and 4.
        for (size_t l : laterIndexes) {
            for (size_t e : earlierIndexes) {
                if (!earlierTaken[e] && earlier.places[e].ids == later.places[l].ids) {
                    pair(e, l, PlacePairing::Path);
                    break;
                }
            }
        }
    }
    // 3. The leftovers by block and element.
    std::unordered_map<RowIds, size_t, IdsHash> earlierLeftByIds;
    // try_emplace keeps only the first untaken earlier place for each ids. A second earlier place
    // with the same ids cannot be paired in step 3.
    for (size_t e = 0; e < ne; ++e)
        if (!earlierTaken[e])
            earlierLeftByIds.try_emplace(earlier.places[e].ids, e);
    for (size_t l = 0; l < nl; ++l) {
        if (partnerOfLater[l] >= 0)
            continue;
        const auto found = earlierLeftByIds.find(later.places[l].ids);
        if (found != earlierLeftByIds.end() && !earlierTaken[found->second]) {
            pair(found->second, l, PlacePairing::Ids);
            // Erasing the entry stops a second later place with the same ids from taking the same
            // earlier place.
            earlierLeftByIds.erase(found);
        }
    }
    // 4. What is left of a repeated path, in order.
    for (const auto& [path, laterIndexes] : laterByPath) {
        const auto found = earlierByPath.find(path);
        if (found == earlierByPath.end())
            continue;
        // e walks the earlier indexes of this path in order and skips those already taken. Each
        // later place that is still alone takes the next one. Example: later [1, 2] alone, earlier
        // [5, 6] with 5 taken in step 3. Later 1 pairs with 6, and later 2 stays unpaired because
        // of the break.
        auto e = found->second.begin();
        for (size_t l : laterIndexes) {
            if (partnerOfLater[l] >= 0)
                continue;
            while (e != found->second.end() && earlierTaken[*e])
                ++e;
            if (e == found->second.end())
                break;
            pair(*e, l, PlacePairing::Order);
        }
    }

    std::vector<PlacePair> pairs;
    // nl + ne is the largest possible count: every later place plus every earlier place left
    // alone.
    pairs.reserve(nl + ne);
    for (size_t l = 0; l < nl; ++l)
        pairs.push_back({partnerOfLater[l], static_cast<int>(l), pairedBy[l]});
    for (size_t e = 0; e < ne; ++e)
        if (!earlierTaken[e])
            pairs.push_back({static_cast<int>(e), -1, PlacePairing::Unpaired});
    return pairs;
}

// A literal entry only matches another literal with the same text. Numbers need the same quantity
// and sign. A value that does not parse as a number falls back to comparing unit and trimmed text.
// Otherwise both values are scaled to a shared base unit, and different bases never match.
bool sameEntry(std::string_view a, std::string_view b, const NamefTables& namef, double tolerance) {
    const ParsedEntry x = parseEntry(a);
    const ParsedEntry y = parseEntry(b);
    if (x.literal || y.literal)
        return x.literal == y.literal && x.value == y.value;
    if (x.quantity != y.quantity || x.sign != y.sign)
        return false;
    const auto nx = text::strictNumber(x.value);
    const auto ny = text::strictNumber(y.value);
    if (!nx || !ny)
        return x.unit == y.unit && text::trim(x.value) == text::trim(y.value);
    const UnitScale ux = unitScale(namef.unit(x.unit));
    const UnitScale uy = unitScale(namef.unit(y.unit));
    if (ux.base != uy.base)
        return false;
    const double vx = *nx * ux.factor;
    const double vy = *ny * uy.factor;
    // A little slack for the unit factors' rounding: 1.5 kΩ is 1500 Ω exactly.
    const double allowed = std::abs(vx) * tolerance / 100.0;
    return std::abs(vy - vx) <= allowed + 1e-9 * std::max(std::abs(vx), std::abs(vy));
}

ResultChange compareRows(const ResultsTable& et, int er, const ResultsTable& lt, int lr,
                         const NamefTables& namef, double tolerance) {
    // A change in the failure state counts as a change even when all values are equal. The R, M
    // and P cells are then compared within the tolerance, and the D and T cells as exact text.
    if (resultFails(et, er) != resultFails(lt, lr))
        return ResultChange::Changed;
    for (int c : {col::RValues, col::MValues, col::PValues})
        if (!sameValues(et.cell(c, er), lt.cell(c, lr), namef, tolerance))
            return ResultChange::Changed;
    for (int c : {col::DValues, col::TValues})
        if (et.cell(c, er) != lt.cell(c, lr))
            return ResultChange::Changed;
    return ResultChange::Unchanged;
}

FailureChange failureChange(bool before, bool now) {
    if (before && now)
        return FailureChange::StillFailing;
    if (now)
        return FailureChange::NewFailure;
    if (before)
        return FailureChange::Fixed;
    return FailureChange::None;
}

// Each result adds exactly one to the change counts and at most one to the failure counts. A
// result whose failure is None adds none.
void count(ComparisonSummary& s, const ComparedResult& r) {
    switch (r.change) {
    case ResultChange::Unchanged:
        ++s.unchanged;
        break;
    case ResultChange::Changed:
        ++s.changed;
        break;
    case ResultChange::New:
        ++s.added;
        break;
    case ResultChange::Gone:
        ++s.gone;
        break;
    }
    switch (r.failure) {
    case FailureChange::None:
        break;
    case FailureChange::NewFailure:
        ++s.newFailures;
        break;
    case FailureChange::Fixed:
        ++s.fixedFailures;
        break;
    case FailureChange::StillFailing:
        ++s.stillFailing;
        break;
    }
}

} // namespace

const char* changeName(ResultChange change) {
    switch (change) {
    case ResultChange::Unchanged:
        return "unchanged";
    case ResultChange::Changed:
        return "changed";
    case ResultChange::New:
        return "new";
    case ResultChange::Gone:
        return "gone";
    }
    // This line is reached only for a value outside the enumerators.
    return "";
}

const char* failureName(FailureChange failure) {
    switch (failure) {
    case FailureChange::None:
        return "";
    case FailureChange::NewFailure:
        return "new failure";
    case FailureChange::Fixed:
        return "failure fixed";
    case FailureChange::StillFailing:
        return "still failing";
    }
    return "";
}

const char* pairingName(PlacePairing by) {
    switch (by) {
    case PlacePairing::Path:
        return "path";
    case PlacePairing::Ids:
        return "ids";
    case PlacePairing::Order:
        return "order";
    case PlacePairing::Unpaired:
        return "none";
    }
    return "";
}

bool sameValues(std::string_view earlier, std::string_view later, const NamefTables& namef,
                double tolerancePercent) {
    // Cells with different entry counts differ outright. Otherwise entries are compared by
    // position, so the same values in another order count as different.
    if (text::countFields(earlier) != text::countFields(later))
        return false;
    const int n = text::countFields(earlier);
    for (int i = 1; i <= n; ++i)
        if (!sameEntry(text::fieldView(earlier, i), text::fieldView(later, i), namef,
                       tolerancePercent))
            return false;
    return true;
}

// R, M and P go through formatValueCell, while D and T are taken as stored. Empty lines are
// dropped, and CR only separates lines, so there is no leading or trailing CR.
std::string resultValuesText(const ResultsTable& table, int row, const NamefTables& namef) {
    std::string out;
    auto add = [&out](std::string_view cell) {
        const int n = text::countFields(cell);
        for (int i = 1; i <= n; ++i) {
            const std::string_view line = text::fieldView(cell, i);
            if (line.empty())
                continue;
            if (!out.empty())
                out += text::CR;
            out += line;
        }
    };
    for (int c : {col::RValues, col::MValues, col::PValues})
        add(formatValueCell(table.cell(c, row), namef));
    add(table.cell(col::DValues, row));
    add(table.cell(col::TValues, row));
    return out;
}

// Example: {"Plant", "Hall", "Socket 3"} gives "Plant / Hall / Socket 3". An empty path gives "".
std::string placePathText(const ComparedPlace& place) {
    std::string out;
    for (const auto& name : place.path) {
        if (!out.empty())
            out += " / ";
        out += name;
    }
    return out;
}

const ComparedResult* InspectionComparison::forLaterRow(int row) const {
    // Null is returned for a negative row, a row past the later table, or a row left at -1. That
    // covers rows with function 0, since gone results have no later row.
    if (row < 0 || static_cast<size_t>(row) >= byLaterRow_.size() ||
        byLaterRow_[static_cast<size_t>(row)] < 0)
        return nullptr;
    return &results[static_cast<size_t>(byLaterRow_[static_cast<size_t>(row)])];
}

// The scan covers all results on every call. A later row without a result gives an empty list.
std::vector<const ComparedResult*> InspectionComparison::goneBeside(int laterRow) const {
    std::vector<const ComparedResult*> out;
    const ComparedResult* own = forLaterRow(laterRow);
    if (!own)
        return out;
    for (const auto& r : results)
        if (r.place == own->place && r.change == ResultChange::Gone)
            out.push_back(&r);
    return out;
}

InspectionComparison compareInspections(InspectionView earlier, InspectionView later,
                                        const NamefTables& namef, const CompareOptions& options) {
    PlaceSet e = collectPlaces(earlier);
    PlaceSet l = collectPlaces(later);
    InspectionComparison out;
    out.places = pairPlaces(e, l);
    // There is one slot per later row, all -1 until a result claims it. A negative row count is
    // clamped to an empty map.
    out.byLaterRow_.assign(static_cast<size_t>(std::max(later.table.rowCount(), 0)), -1);
    // `none` stands in for the rows of the side a new or gone place lacks.
    const std::vector<int> none;
    // Reused for every place: the earlier rows ordered by function (stable, so each
    // function's rows keep their order), where each function's next untaken row is, and
    // which rows were taken.
    std::vector<std::pair<int, size_t>> byFunction;
    std::vector<size_t> next;
    std::vector<char> taken;
    for (size_t p = 0; p < out.places.size(); ++p) {
        const PlacePair& pair = out.places[p];
        const auto& earlierRows =
            pair.earlier >= 0 ? e.rows[static_cast<size_t>(pair.earlier)] : none;
        const auto& laterRows = pair.later >= 0 ? l.rows[static_cast<size_t>(pair.later)] : none;
        byFunction.clear();
        for (size_t i = 0; i < earlierRows.size(); ++i)
            byFunction.emplace_back(functionCode(earlier.table, earlierRows[i]), i);
        // With stable_sort, the earlier rows of one function keep their table order, so the n-th
        // later row of a function meets the n-th earlier row of it.
        std::stable_sort(byFunction.begin(), byFunction.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        next.resize(byFunction.size());
        // Every slot starts at its own position. Only the slot at the first entry of a function's
        // run is ever used as a cursor; the others are never read.
        for (size_t k = 0; k < next.size(); ++k)
            next[k] = k;
        taken.assign(earlierRows.size(), 0);
        for (int row : laterRows) {
            ComparedResult r;
            r.laterRow = row;
            r.place = static_cast<int>(p);
            r.function = functionCode(later.table, row);
            const bool failsNow = resultFails(later.table, row);
            const auto first = std::lower_bound(
                byFunction.begin(), byFunction.end(), r.function,
                [](const auto& entry, int function) { return entry.first < function; });
            // The cursor of a function's run is kept at the run's first entry.
            size_t* cursor = first != byFunction.end() && first->first == r.function
                                 ? &next[static_cast<size_t>(first - byFunction.begin())]
                                 : nullptr;
            // A result is New when no earlier row has its function or the run is used up. Example:
            // earlier functions [5, 5, 7] give byFunction [(5,0), (5,1), (7,2)]. Three later rows
            // of function 5 take indexes 0 and 1; the third finds function 7 under the cursor and
            // is New.
            if (!cursor || *cursor >= byFunction.size() ||
                byFunction[*cursor].first != r.function) {
                r.change = ResultChange::New;
                r.failure = failsNow ? FailureChange::NewFailure : FailureChange::None;
            } else {
                // `second` is the position within earlierRows, which is also the index that
                // `taken` uses.
                const size_t index = byFunction[(*cursor)++].second;
                taken[index] = 1;
                r.earlierRow = earlierRows[index];
                r.change = compareRows(earlier.table, r.earlierRow, later.table, row, namef,
                                       options.tolerancePercent);
                r.failure = failureChange(resultFails(earlier.table, r.earlierRow), failsNow);
            }
            // The map entry is set before push_back, so it equals the result's position in
            // results.
            out.byLaterRow_[static_cast<size_t>(row)] = static_cast<int>(out.results.size());
            count(out.summary, r);
            out.results.push_back(r);
        }
        // Earlier rows no later row took become Gone, after the place's later results. Their
        // failure stays None, so a gone failing result counts neither as fixed nor as still
        // failing.
        for (size_t i = 0; i < earlierRows.size(); ++i) {
            if (taken[i])
                continue;
            ComparedResult r;
            r.earlierRow = earlierRows[i];
            r.place = static_cast<int>(p);
            r.function = functionCode(earlier.table, r.earlierRow);
            r.change = ResultChange::Gone;
            count(out.summary, r);
            out.results.push_back(r);
        }
    }
    // The place lists move into the result last. The indexes in `places` refer to them.
    out.earlierPlaces = std::move(e.places);
    out.laterPlaces = std::move(l.places);
    return out;
}

} // namespace zarn
