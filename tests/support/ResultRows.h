// SPDX-License-Identifier: GPL-3.0-or-later
// A result row of the tests' own, as a reception of place (1, block, element) adds it.
#pragma once

#include "core/app/ResultsTable.h"

#include <string>

namespace zarn::test {

struct ResultCells {
    std::string r, m, p, d, t;
};

// Adds the row of `function` with its value cells; the row's number.
inline int addResultRow(ResultsTable& table, int block, int element, int function,
                        const ResultCells& cells) {
    const int row = table.addRow();
    table.setCell(col::Ids, row, "1\r" + std::to_string(block) + "\r" + std::to_string(element));
    table.setCell(col::Names, row, "001\r00" + std::to_string(block) + "\rx\r6,13");
    table.setCell(col::Function, row, std::to_string(function) + "\rname");
    table.setCell(col::RValues, row, cells.r);
    table.setCell(col::MValues, row, cells.m);
    table.setCell(col::PValues, row, cells.p);
    table.setCell(col::DValues, row, cells.d);
    table.setCell(col::TValues, row, cells.t);
    return row;
}

} // namespace zarn::test
