// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/HistoryTables.h"

#include <string>
#include <vector>

namespace zarn::test {

// Inspections 1 to 4 fall on 2 May 2014, 2018, 2022 and 2026, each with its next test four years
// later.
HistoryTable historyTableOfASite() {
    std::vector<HistoryInspection> inspections;
    for (int i = 0; i < 4; ++i)
        inspections.push_back(
            {i + 1, {2014 + 4 * i, 5, 2}, CalendarDate{2018 + 4 * i, 5, 2}, "site.zrn"});
    std::vector<CircuitValue> values;
    // inspection is 1-based, so the inspection at inspection - 1 supplies the date and next test.
    // shown comes from std::to_string, for example 200 shows as "200.000000".
    auto value = [&](int inspection, const char* board, const char* number, const char* name,
                     TrendColumn column, double v, double limit, bool failed = false) {
        CircuitValue c;
        c.inspection = inspection;
        c.site = "Site B";
        c.boardNumber = board;
        c.boardName = std::string("DB") + board;
        c.circuitNumber = number;
        c.circuitName = name;
        c.column = column;
        c.number = v;
        c.shown = std::to_string(v);
        c.failed = failed;
        c.limit = limit;
        c.date = inspections[static_cast<size_t>(inspection - 1)].date;
        c.nextTest = inspections[static_cast<size_t>(inspection - 1)].nextTest;
        values.push_back(c);
    };
    const double kitchen[] = {200, 210, 190, 205};
    const double bath[] = {800, 200, 30, 3};
    const double loop[] = {0.5, 0.5, 0.6, 0.55};
    // Each inspection gets four values: the kitchen and bath insulation, and a loop impedance for
    // the kitchen and for board 2's heating. Both loop impedances share one series.
    for (int i = 0; i < 4; ++i) {
        value(i + 1, "1", "1", "Kitchen", TrendColumn::Riso, kitchen[i], 1);
        value(i + 1, "1", "2", "Bath", TrendColumn::Riso, bath[i], 1);
        value(i + 1, "1", "1", "Kitchen", TrendColumn::Zloop, loop[i], 1.37);
        value(i + 1, "2", "1", "Heating", TrendColumn::Zloop, loop[i], 1.37);
    }
    // The garage has values in inspections 3 and 4 only, and only the second is flagged failed.
    value(3, "1", "3", "Garage", TrendColumn::Riso, 30, 1);
    value(4, "1", "3", "Garage", TrendColumn::Riso, 0.5, 1, true);
    return buildHistoryTable(inspections, values);
}

// Fills the HistoryTable directly, without buildHistoryTable, and gives no inspection a next test.
HistoryTable historyTableOfSize(size_t circuits, size_t inspections) {
    HistoryTable table;
    table.site = "Large site";
    for (size_t i = 0; i < inspections; ++i)
        table.inspections.push_back({static_cast<int64_t>(i + 1),
                                     {2010 + static_cast<int>(i), 3, 1},
                                     std::nullopt,
                                     "large" + std::to_string(i) + ".zrn"});
    // All insulation circuits come first, then all loop circuits: 2 × circuits entries, each with
    // one cell per inspection.
    for (const TrendColumn column : {TrendColumn::Riso, TrendColumn::Zloop})
        for (size_t c = 0; c < circuits; ++c) {
            HistoryCircuit circuit{
                "1", "DB1", std::to_string(c + 1), "C" + std::to_string(c + 1), column, {}, false};
            circuit.cells.resize(inspections);
            for (size_t i = 0; i < inspections; ++i) {
                // Loop impedances skip every inspection but the last, so those cells stay default
                // HistoryCells.
                if (column == TrendColumn::Zloop && i + 1 < inspections)
                    continue;
                // Insulation is 50 + (c·37 + i·11) mod 500, from 50 to 549. For example c = 1, i =
                // 2 gives 50 + 59 = 109. Loop impedance is 0.2 + (c mod 7)/10, from 0.2 to 0.8,
                // the same in each column.
                const double value = column == TrendColumn::Riso
                                         ? 50.0 + static_cast<double>((c * 37 + i * 11) % 500)
                                         : 0.2 + static_cast<double>(c % 7) / 10;
                HistoryCell cell;
                cell.shown = std::to_string(value);
                cell.number = value;
                cell.limit = column == TrendColumn::Riso ? 1.0 : 1.37;
                cell.limitSign = column == TrendColumn::Riso ? '>' : '<';
                circuit.cells[i] = cell;
            }
            table.circuits.push_back(std::move(circuit));
        }
    return table;
}

} // namespace zarn::test
