// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/grid/StringGridData.h"

#include <algorithm>

namespace zarn {

// Counts below 1 are raised to 1; every column and row starts at the default width and height from
// the member initialisers, which run before this body.
StringGridData::StringGridData(int cols, int rows) : cols_(std::max(cols, 1)) {
    rows_.resize(static_cast<size_t>(std::max(rows, 1)));
    for (auto& r : rows_)
        r.resize(static_cast<size_t>(cols_));
    colWidths_.assign(static_cast<size_t>(cols_), defaultColWidth_);
    rowHeights_.assign(rows_.size(), defaultRowHeight_);
}

// Copies over the shorter of the two rows; each cell object is duplicated through TCellData's copy
// constructor, so the rows never share one, and a cell without an object ends up without one.
void StringGridData::copyCells(const Row& from, Row& to) {
    for (size_t c = 0; c < to.size() && c < from.size(); ++c) {
        to[c].text = from[c].text;
        to[c].object = from[c].object ? std::make_unique<TCellData>(*from[c].object) : nullptr;
    }
}

// Members start from their initialisers, then the assignment copies everything except revision_,
// which goes from 0 to 1: a copy's revision is 1 whatever the source's.
StringGridData::StringGridData(const StringGridData& other) {
    *this = other;
}

StringGridData& StringGridData::operator=(const StringGridData& other) {
    if (this == &other)
        return *this;
    cols_ = other.cols_;
    // Rows are rebuilt cell by cell because Cell holds a unique_ptr; revision_ is bumped rather
    // than copied, so a view of this object sees the change.
    rows_.clear();
    rows_.resize(other.rows_.size());
    for (size_t r = 0; r < rows_.size(); ++r) {
        rows_[r].resize(static_cast<size_t>(cols_));
        copyCells(other.rows_[r], rows_[r]);
    }
    fixedRows_ = other.fixedRows_;
    fixedCols_ = other.fixedCols_;
    alignment_ = other.alignment_;
    colAlign_ = other.colAlign_;
    fixedAlign_ = other.fixedAlign_;
    auxFonts_ = other.auxFonts_;
    defaultColWidth_ = other.defaultColWidth_;
    defaultRowHeight_ = other.defaultRowHeight_;
    colWidths_ = other.colWidths_;
    rowHeights_ = other.rowHeights_;
    ++revision_;
    return *this;
}

StringGridData::Cell* StringGridData::at(int col, int row) {
    if (col < 0 || col >= cols_ || row < 0 || row >= rowCount())
        return nullptr;
    return &rows_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

// A static empty string lets cell() return a reference for positions outside the grid.
const std::string& StringGridData::emptyText() {
    static const std::string empty;
    return empty;
}

void StringGridData::setColCount(int cols) {
    // Shrinking resizes every row, destroying the cut-off cells and their objects; new columns get
    // defaultColWidth_.
    cols_ = std::max(cols, 1);
    for (auto& r : rows_)
        r.resize(static_cast<size_t>(cols_));
    colWidths_.resize(static_cast<size_t>(cols_), defaultColWidth_);
    touch();
}

void StringGridData::setRowCount(int rows) {
    rows = std::max(rows, 1);
    rows_.resize(static_cast<size_t>(rows));
    for (auto& r : rows_)
        r.resize(static_cast<size_t>(cols_));
    rowHeights_.resize(static_cast<size_t>(rows), defaultRowHeight_);
    touch();
}

void StringGridData::setCell(int col, int row, std::string_view text) {
    if (Cell* c = at(col, row)) {
        c->text = std::string(text);
        touch();
    }
}

TCellData* StringGridData::object(int col, int row) {
    Cell* c = at(col, row);
    return c ? c->object.get() : nullptr;
}

const TCellData* StringGridData::object(int col, int row) const {
    const Cell* c = at(col, row);
    return c ? c->object.get() : nullptr;
}

void StringGridData::setObject(int col, int row, std::unique_ptr<TCellData> data) {
    if (Cell* c = at(col, row)) {
        c->object = std::move(data);
        touch();
    }
}

void StringGridData::copyRow(int from, int to) {
    // Row validity is checked through column 0, which exists because cols_ is at least 1; copying
    // a row onto itself changes nothing and leaves the revision alone.
    if (from == to || !at(0, from) || !at(0, to))
        return;
    copyCells(rows_[static_cast<size_t>(from)], rows_[static_cast<size_t>(to)]);
    touch();
}

void StringGridData::deleteRow(int row, int minRows) {
    if (!at(0, row))
        return;
    minRows = std::max(minRows, 1);
    // With 3 rows and minRows 3 the row stays and is emptied; with 4 rows it is erased together
    // with its height, so later rows move up.
    if (rowCount() <= minRows) {
        // The row cannot go; it is emptied instead.
        for (auto& c : rows_[static_cast<size_t>(row)]) {
            c.text.clear();
            c.object.reset();
        }
    } else {
        rows_.erase(rows_.begin() + row);
        rowHeights_.erase(rowHeights_.begin() + row);
    }
    touch();
}

namespace {
// A column with no entry of its own, or outside the list, falls back to the grid-wide alignment.
TSAlign lookup(const std::vector<std::optional<TSAlign>>& list, int col, TSAlign fallback) {
    if (col < 0 || static_cast<size_t>(col) >= list.size() || !list[static_cast<size_t>(col)])
        return fallback;
    return *list[static_cast<size_t>(col)];
}
void store(std::vector<std::optional<TSAlign>>& list, int col, TSAlign a) {
    if (col < 0)
        return;
    // Grows the list with empty entries: storing at column 3 in an empty list gives four entries,
    // with columns 0..2 still falling back to the grid-wide alignment.
    if (list.size() <= static_cast<size_t>(col))
        list.resize(static_cast<size_t>(col) + 1);
    list[static_cast<size_t>(col)] = a;
}
} // namespace

TSAlign StringGridData::colAlignment(int col) const {
    return lookup(colAlign_, col, alignment_);
}

void StringGridData::setColAlignment(int col, TSAlign a) {
    store(colAlign_, col, a);
    touch();
}

TSAlign StringGridData::fixedAlignment(int col) const {
    return lookup(fixedAlign_, col, alignment_);
}

void StringGridData::setFixedAlignment(int col, TSAlign a) {
    store(fixedAlign_, col, a);
    touch();
}

const std::optional<FontSpec>& StringGridData::auxFont(int slot) const {
    static const std::optional<FontSpec> none;
    // Slots 1..3 map to array indices 0..2; any other slot gives a static empty value.
    return slot >= 1 && slot <= 3 ? auxFonts_[static_cast<size_t>(slot - 1)] : none;
}

void StringGridData::setAuxFont(int slot, std::optional<FontSpec> font) {
    if (slot >= 1 && slot <= 3) {
        auxFonts_[static_cast<size_t>(slot - 1)] = std::move(font);
        touch();
    }
}

void StringGridData::setDefaultColWidth(int w) {
    defaultColWidth_ = w;
    // Resets every column, discarding widths set per column or grown by fitCell.
    colWidths_.assign(static_cast<size_t>(cols_), w);
    touch();
}

void StringGridData::setDefaultRowHeight(int h) {
    defaultRowHeight_ = h;
    rowHeights_.assign(rows_.size(), h);
    touch();
}

int StringGridData::colWidth(int col) const {
    // Columns outside the grid report the default width instead.
    return col >= 0 && col < cols_ ? colWidths_[static_cast<size_t>(col)] : defaultColWidth_;
}

int StringGridData::rowHeight(int row) const {
    return row >= 0 && row < rowCount() ? rowHeights_[static_cast<size_t>(row)] : defaultRowHeight_;
}

void StringGridData::setColWidth(int col, int w) {
    if (col >= 0 && col < cols_) {
        colWidths_[static_cast<size_t>(col)] = w;
        touch();
    }
}

void StringGridData::setRowHeight(int row, int h) {
    if (row >= 0 && row < rowCount()) {
        rowHeights_[static_cast<size_t>(row)] = h;
        touch();
    }
}

bool StringGridData::fitCell(int col, int row, int width, int height) {
    // Each dimension is checked on its own and out-of-range indices are skipped; the revision
    // changes at most once.
    bool grew = false;
    if (col >= 0 && col < cols_ && colWidths_[static_cast<size_t>(col)] < width) {
        colWidths_[static_cast<size_t>(col)] = width;
        grew = true;
    }
    if (row >= 0 && row < rowCount() && rowHeights_[static_cast<size_t>(row)] < height) {
        rowHeights_[static_cast<size_t>(row)] = height;
        grew = true;
    }
    if (grew)
        touch();
    return grew;
}

} // namespace zarn
