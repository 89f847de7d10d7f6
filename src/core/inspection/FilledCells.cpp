// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/FilledCells.h"

#include "core/base/TextRoutines.h"
#include "core/inspection/ProtocolMapping.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace zarn {

namespace {

// The record's first word; isFilledCellsText also wants a space or the end of the text after it,
// so "@fillx" is no record.
constexpr std::string_view Prefix = "@fill";

// A number of at most six digits (tables hold fewer rows); nothing else.
std::optional<int> smallNumber(std::string_view s) {
    // Six digits cap the result at 999999, so it cannot overflow an int; an empty part, as in
    // "2-", gives nothing and its item is skipped.
    if (s.empty() || s.size() > 6)
        return std::nullopt;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// "2-9,12" into `rows`, each row below `rowCount` and from 2.
void readRows(std::string_view list, int rowCount, std::set<int>& rows) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const size_t dash = item.find('-');
        const auto from = smallNumber(item.substr(0, dash));
        const auto to = dash == std::string_view::npos ? from : smallNumber(item.substr(dash + 1));
        if (!from || !to)
            continue;
        // Rows 0 and 1 are the header rows, so a range starts at 2, and rows at or past rowCount
        // are dropped: "0-3" on a table of 10 rows adds 2 and 3. A reversed range such as "9-2"
        // adds nothing.
        for (int r = std::max(*from, 2); r <= *to && r < rowCount; ++r)
            rows.insert(r);
    }
}

// Writes runs of consecutive rows as ranges, the inverse of readRows: {2,3,4,7} gives "2-4,7". The
// set is ascending, so the same rows always give the same text.
void writeRows(const std::set<int>& rows, std::string& out) {
    bool first = true;
    for (auto it = rows.begin(); it != rows.end();) {
        const int from = *it;
        int to = from;
        for (++it; it != rows.end() && *it == to + 1; ++it)
            to = *it;
        if (!first)
            out += ',';
        first = false;
        out += text::toText(from);
        if (to != from) {
            out += '-';
            out += text::toText(to);
        }
    }
}

} // namespace

bool isFilledCellsText(std::string_view subText) {
    return subText.starts_with(Prefix) &&
           (subText.size() == Prefix.size() || subText[Prefix.size()] == ' ');
}

FilledCells::FilledCells(const TStringGridAll2& table) {
    std::string_view t = table.subText(SubText);
    // An empty text is neither a record nor foreign; any other text without the prefix is another
    // program's and is kept untouched.
    if (!isFilledCellsText(t)) {
        foreign_ = !t.empty();
        return;
    }
    recorded_ = true;
    t.remove_prefix(Prefix.size());
    while (!t.empty()) {
        const size_t space = t.find(' ');
        const std::string_view item = t.substr(0, space);
        t = space == std::string_view::npos ? std::string_view() : t.substr(space + 1);
        const size_t colon = item.find(':');
        // Items are split on single spaces; one without a colon, or whose key is neither "x" nor a
        // column number below colCount, is skipped.
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = item.substr(0, colon);
        const std::string_view rows = item.substr(colon + 1);
        if (key == "x") {
            readRows(rows, table.rowCount(), gone_);
        } else if (const auto column = smallNumber(key); column && *column < table.colCount()) {
            std::set<int> read;
            readRows(rows, table.rowCount(), read);
            // A column with no readable row is not stored, so text() never writes an empty "5:"
            // item; a column named twice has its rows merged.
            if (!read.empty())
                cells_[*column].merge(read);
        }
    }
}

bool FilledCells::filled(int column, int row) const {
    const auto it = cells_.find(column);
    return it != cells_.end() && it->second.count(row) > 0;
}

void FilledCells::setFilled(int column, int row, bool filled) {
    if (filled) {
        cells_[column].insert(row);
        return;
    }
    const auto it = cells_.find(column);
    if (it == cells_.end())
        return;
    it->second.erase(row);
    // Dropping a column left without rows keeps text() from writing an empty item for it.
    if (it->second.empty())
        cells_.erase(it);
}

void FilledCells::setGone(int row, bool gone) {
    if (gone)
        gone_.insert(row);
    else
        gone_.erase(row);
}

std::string FilledCells::text() const {
    if (!recorded_)
        return {};
    std::string out(Prefix);
    // The map gives columns in ascending order and "x:" comes last, so one record always writes
    // one text.
    for (const auto& [column, rows] : cells_) {
        out += ' ';
        out += text::toText(column);
        out += ':';
        writeRows(rows, out);
    }
    if (!gone_.empty()) {
        out += " x:";
        writeRows(gone_, out);
    }
    return out;
}

void FilledCells::storeInto(TMeasurementPage& page, int n) const {
    // Without a record, a table whose text is empty stays empty, so a table no fill touched gains
    // no "@fill" text.
    if (foreign_ || (!recorded_ && std::as_const(page).table(n).subText(SubText).empty()))
        return;
    const std::string now = text();
    // Comparing first leaves an unchanged table unwritten.
    if (std::as_const(page).table(n).subText(SubText) != now)
        page.setSubText(n, SubText, now);
}

void setTypedCell(TMeasurementPage& page, int table, int column, int row, std::string_view text) {
    const TStringGridAll2& t = std::as_const(page).table(table);
    // An unchanged text returns before the record is touched, so a filled cell set to its own
    // value stays filled.
    if (column < t.colCount() && row < t.rowCount() && t.cell(column, row) == text)
        return;
    // The record is read before the cell is written and then stored back with the cell's mark
    // dropped.
    FilledCells record(t);
    page.setTableCell(table, column, row, text);
    record.setFilled(column, row, false);
    record.storeInto(page, table);
}

CellOrigin cellOrigin(const TStringGridAll2& t, const FilledCells& record, PageKind kind, int table,
                      int column, int row) {
    // Header rows, cells outside the table, unmeasured columns, gone rows of table 0 and cells
    // blank after trimming have no origin.
    if (row < 2 || row >= t.rowCount() || column >= t.colCount() ||
        !isMeasuredColumn(kind, table, column) || (table == 0 && record.gone(row)) ||
        text::trim(t.cell(column, row)).empty())
        return CellOrigin::None;
    return record.filled(column, row) ? CellOrigin::Filled : CellOrigin::Typed;
}

bool emptyMeasuredCells(TMeasurementPage& page) {
    bool changed = false;
    for (int n = 0; n < 2; ++n) {
        const TStringGridAll2& t = std::as_const(page).table(n);
        // Each of the two tables is read once, before its cells are emptied.
        FilledCells record(t);
        for (int c = 0; c < t.colCount(); ++c) {
            if (!isMeasuredColumn(page.kind(), n, c))
                continue;
            for (int r = 2; r < std::as_const(page).table(n).rowCount(); ++r) {
                record.setFilled(c, r, false);
                if (!std::as_const(page).table(n).cell(c, r).empty()) {
                    page.setTableCell(n, c, r, "");
                    changed = true;
                }
            }
        }
        const std::string before = std::as_const(page).table(n).subText(FilledCells::SubText);
        record.storeInto(page, n);
        // A change of the record alone counts too: dropping filled marks on cells that were
        // already empty still changes the stored text.
        changed |= std::as_const(page).table(n).subText(FilledCells::SubText) != before;
    }
    return changed;
}

} // namespace zarn
