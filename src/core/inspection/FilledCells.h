// SPDX-License-Identifier: GPL-3.0-or-later
// Which cells of a measurement table a fill wrote, so that a measured value says where it came
// from: filled from this inspection's results, typed by the user, or empty.
//
// The record is kept in the table's second sub-data text, which the structure file stores with
// the table and other programs leave empty: "@fill" followed by one item per column,
// "5:2-9,12" (column 5, rows 2 to 9 and 12), and "x:7" for the rows of places no longer
// measured. A table without a record (a file of another program or of an earlier version)
// counts as typed throughout; a table whose text is another program's own keeps it, and no
// record. The text is written in one form, so a file reads back to the same bytes.
//
// The record also says whose a row is: a row whose "No." cell a fill wrote is the fill's row
// of a place; any other row is the user's.
#pragma once

#include "core/inspection/MeasurementPage.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace zarn {

class FilledCells {
public:
    // The sub-data text that holds the record.
    static constexpr int SubText = 2;

    FilledCells() = default;
    // The record of `table`; cells and rows outside the table are left out.
    explicit FilledCells(const TStringGridAll2& table);

    // The table carries a record (a fill of this program has written it).
    bool recorded() const { return recorded_; }
    // The table's text is another program's: no record can be kept there.
    bool foreign() const { return foreign_; }
    // From now on the table keeps a record, empty at first.
    void startRecord() { recorded_ = !foreign_; }

    bool filled(int column, int row) const;
    void setFilled(int column, int row, bool filled);
    // Rows of places no longer measured.
    bool gone(int row) const { return gone_.count(row) > 0; }
    void setGone(int row, bool gone);
    const std::set<int>& goneRows() const { return gone_; }

    // The record's text; empty without one.
    std::string text() const;
    // Writes the record into table n of `page` where it changed (a foreign text stays).
    void storeInto(TMeasurementPage& page, int n) const;

private:
    bool recorded_ = false;
    bool foreign_ = false;
    std::map<int, std::set<int>> cells_; // column -> rows
    std::set<int> gone_;
};

// True when a sub-data text is a record of filled cells (and no text to print).
bool isFilledCellsText(std::string_view subText);

// Where a measured value came from, as the printout marks it: a cell of a measured column of
// table `table` on a page of `kind` that holds a value a fill did not write is typed; rows of
// places no longer measured are last time's and neither filled nor typed.
enum class CellOrigin { None, Filled, Typed };
CellOrigin cellOrigin(const TStringGridAll2& t, const FilledCells& record, PageKind kind, int table,
                      int column, int row);

// A cell the user sets (the protocol window, `zarnctl protocol set`): a new text makes it
// typed, and a "No." cell that changes makes its row the user's.
void setTypedCell(TMeasurementPage& page, int table, int column, int row, std::string_view text);

// Every measured cell of the page's data rows emptied, and the record of them dropped (a
// re-inspection starts empty): the values were last year's, whoever wrote them. The rows, their
// owners, names and typed design data stay. True when anything changed.
bool emptyMeasuredCells(TMeasurementPage& page);

} // namespace zarn
