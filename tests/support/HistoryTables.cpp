// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/HistoryTables.h"

#include <string>
#include <vector>

namespace zarn::test {

HistoryTable historyTableOfASite() {
    std::vector<HistoryInspection> inspections;
    for (int i = 0; i < 4; ++i)
        inspections.push_back(
            {i + 1, {2014 + 4 * i, 5, 2}, CalendarDate{2018 + 4 * i, 5, 2}, "site.zrn"});
    std::vector<CircuitValue> values;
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
    for (int i = 0; i < 4; ++i) {
        value(i + 1, "1", "1", "Kitchen", TrendColumn::Riso, kitchen[i], 1);
        value(i + 1, "1", "2", "Bath", TrendColumn::Riso, bath[i], 1);
        value(i + 1, "1", "1", "Kitchen", TrendColumn::Zloop, loop[i], 1.37);
        value(i + 1, "2", "1", "Heating", TrendColumn::Zloop, loop[i], 1.37);
    }
    value(3, "1", "3", "Garage", TrendColumn::Riso, 30, 1);
    value(4, "1", "3", "Garage", TrendColumn::Riso, 0.5, 1, true);
    return buildHistoryTable(inspections, values);
}

} // namespace zarn::test
