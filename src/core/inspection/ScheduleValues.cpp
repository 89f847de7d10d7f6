// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/ScheduleValues.h"

#include "core/base/TextRoutines.h"
#include "core/inspection/ProtocolFill.h"
#include "core/inspection/ProtocolMapping.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <tuple>
#include <unordered_map>

namespace zarn {

namespace {

// Where each column of the history stands in the schedule, and the unit its numbers are kept
// in (its base and the factor of the prefix).
struct ColumnPlace {
    TrendColumn column;
    int scheduleColumn;
    std::string_view base;
    double factor;
};
constexpr ColumnPlace Places[] = {
    {TrendColumn::Riso, schedule::Riso, "\xCE\xA9", 1e6},
    {TrendColumn::RLow, schedule::RLow, "\xCE\xA9", 1.0},
    {TrendColumn::Zloop, schedule::Zloop, "\xCE\xA9", 1.0},
    {TrendColumn::Ipsc, schedule::Ipsc, "A", 1.0},
    {TrendColumn::RcdTime, schedule::RcdTime, "s", 1e-3},
};

bool rowUsed(const TStringGridAll2& t, int row) {
    for (int c = 0; c < t.colCount(); ++c)
        if (!text::trim(t.cell(c, row)).empty())
            return true;
    return false;
}

std::string oneLine(std::string_view s) {
    std::string out(text::trim(s));
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

const std::string& cellOf(const TStringGridAll2& t, int column, int row) {
    static const std::string none;
    return column < t.colCount() && row < t.rowCount() ? t.cell(column, row) : none;
}

void readSchedule(const TProtocol& protocol, const ProtocolSource& source,
                  const CheckLimits& limits, std::vector<CircuitValue>& out,
                  const std::stop_token& stop) {
    const ProtocolPlaces places(protocol, source);
    PlaceResultRows resultRows(source);
    // The cells the checks find failed: (page, table, row, column).
    std::set<std::tuple<int, int, int, int>> failed;
    for (const Finding& f : protocolFaults(protocol, limits, source, places))
        if (f.kind == FindingKind::Failed || f.kind == FindingKind::InsulationLow ||
            f.kind == FindingKind::LoopTooHigh || f.kind == FindingKind::RcdTooSlow)
            failed.insert({f.page, f.table, f.row, f.column});
    const auto& directory = protocol.directory();
    for (size_t i = 0; i < directory.size(); ++i) {
        if (stop.stop_requested())
            return;
        if (directory[i].kind != PageKind::BlockMeasurement)
            continue;
        const TMeasurementPage* page = protocol.measurementPage(directory[i]);
        if (!page)
            continue;
        const int entry = static_cast<int>(i) + 1;
        const TStringGridAll2& t = page->table(0);
        const TStringGridAll2& rcd = page->table(1);
        const std::string board = pageNumberOf(t);
        // Each circuit's row of the RCD table, by its number: the first row that has it.
        std::unordered_map<std::string_view, int> rcdRows;
        for (int k = 2; k < rcd.rowCount(); ++k)
            if (const std::string_view n = text::trim(cellOf(rcd, rcdtable::No, k)); !n.empty())
                rcdRows.try_emplace(n, k);
        for (int r = 2; r < t.rowCount(); ++r) {
            if (!rowUsed(t, r) || places.isGone(entry, r))
                continue;
            const std::string number(text::trim(cellOf(t, schedule::No, r)));
            // The circuit's row of the RCD table: its trip time is judged there, with the type.
            const auto rcdAt = number.empty() ? rcdRows.end() : rcdRows.find(number);
            const int rcdRow = rcdAt == rcdRows.end() ? -1 : rcdAt->second;
            const std::string name = oneLine(cellOf(t, schedule::Circuit, r));
            const std::string_view rcdType =
                rcdRow >= 0 ? std::string_view(cellOf(rcd, rcdtable::Type, rcdRow)) : "";
            // The insulation limit follows the place's test voltage, as the checks judge it.
            std::optional<double> testVoltage;
            if (!text::trim(cellOf(t, schedule::Riso, r)).empty())
                if (const NodeHandle place = places.placeOf(entry, 0, r); place != NoNode)
                    testVoltage = risoTestVoltage(source, resultRows.of(place));
            for (const ColumnPlace& place : Places) {
                int table = 0;
                int row = r;
                int column = place.scheduleColumn;
                const TStringGridAll2* grid = &t;
                if (place.column == TrendColumn::RcdTime && rcdRow >= 0 &&
                    !text::trim(cellOf(rcd, rcdtable::RcdTime, rcdRow)).empty()) {
                    table = 1;
                    row = rcdRow;
                    column = rcdtable::RcdTime;
                    grid = &rcd;
                }
                const std::string& cell = cellOf(*grid, column, row);
                if (text::trim(cell).empty())
                    continue;
                CircuitValue& v = out.emplace_back();
                v.boardNumber = board;
                v.boardName = t.blockName;
                v.circuitNumber = number;
                v.circuitName = name;
                v.column = place.column;
                v.shown = oneLine(cell);
                if (const auto n =
                        readCellNumber(cell, cellOf(*grid, column, 1), place.base, place.factor)) {
                    v.number = n->value;
                    v.limitSign = n->sign;
                }
                v.failed = failed.count({entry, table, row, column}) > 0 ||
                           (table == 1 && failed.count({entry, 0, r, schedule::RcdTime}) > 0);
                v.limit = scheduleLimit(t, r, place.scheduleColumn, rcdType, testVoltage, limits);
            }
        }
    }
}

// Whether a place, or a place below the node, has result rows.
bool hasResults(const InstallationTree& tree, NodeHandle node, PlaceResultRows& rows) {
    if (tree.childCount(node) == 0)
        return !rows.of(node).empty();
    for (NodeHandle child : tree.children(node))
        if (hasResults(tree, child, rows))
            return true;
    return false;
}

void copySubtree(const InstallationTree& from, NodeHandle node, InstallationTree& to,
                 NodeHandle parent) {
    const NodeHandle copy = to.createNode(parent);
    to.setInfo(copy, from.info(node));
    to.setText(copy, from.text(node));
    for (NodeHandle child : from.children(node))
        copySubtree(from, child, to, copy);
}

// The roots of `source`'s tree with results, each with its whole subtree; false when that is
// every root. Each root is a page's board or an object of its own, so the pages of the others
// are the same without them. A root without children has no places, so no rows.
bool rootsWithResults(const ProtocolSource& source, InstallationTree& kept,
                      const std::stop_token& stop) {
    PlaceResultRows rows(source);
    std::vector<NodeHandle> roots;
    for (NodeHandle root : source.tree.children(NoNode)) {
        if (stop.stop_requested())
            return false;
        if (source.tree.childCount(root) > 0 && hasResults(source.tree, root, rows))
            roots.push_back(root);
    }
    if (roots.size() == source.tree.children(NoNode).size())
        return false;
    for (NodeHandle root : roots)
        copySubtree(source.tree, root, kept, NoNode);
    return true;
}

} // namespace

std::vector<CircuitValue> scheduleValues(const TProtocol& protocol, const ProtocolSource& source,
                                         const CheckLimits& limits, const TLStr& texts,
                                         std::stop_token stop) {
    std::vector<CircuitValue> out;
    if (protocol.countOf(PageKind::BlockMeasurement) > 0) {
        readSchedule(protocol, source, limits, out, stop);
        return out;
    }
    // A tree far larger than its results (thousands of boards without any) would make a page
    // for every board.
    InstallationTree kept;
    const ProtocolSource fillSource =
        rootsWithResults(source, kept, stop)
            ? ProtocolSource{kept, source.results, source.heading, source.namef}
            : source;
    if (stop.stop_requested())
        return out;
    TProtocol filled(texts);
    fillProtocol(filled, fillSource, {});
    if (stop.stop_requested())
        return out;
    readSchedule(filled, fillSource, limits, out, stop);
    return out;
}

} // namespace zarn
