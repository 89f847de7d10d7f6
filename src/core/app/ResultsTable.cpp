// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/ResultsTable.h"

#include "core/base/TextRoutines.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zarn {

// Each of the four fields is taken from the cell and only the one numbered `field` is swapped, so
// a `field` outside 1..4 just rebuilds the cell with four fields; e.g. "A" CR "B" CR "C" CR "k"
// with field 2 and name "N" gives "A" CR "N" CR "C" CR "k".
std::string withNameField(std::string_view namesCell, int field, std::string_view name) {
    std::array<std::string, 4> fields;
    for (int f = 0; f < 4; ++f)
        fields[static_cast<size_t>(f)] =
            f + 1 == field ? std::string(name) : text::field(namesCell, f + 1);
    return text::join(fields, text::CR);
}

RowIds parseRowIds(std::string_view idsCell) {
    // One pass over the cell: this runs for every row that is received or read.
    const auto ids = text::fieldViews<3>(idsCell);
    return {text::digitsToInt(ids[0]), text::digitsToInt(ids[1]), text::digitsToInt(ids[2])};
}

// clear() builds row 0 and, through changed(), raises the revision. The revision is then set back
// to 0, so a new table starts at 0. No handler is set yet, so nobody hears of that first change.
ResultsTable::ResultsTable() {
    clear();
    revision_ = 0;
}

// The revision is raised before the handler runs, so the handler already reads the new value.
void ResultsTable::changed() {
    ++revision_;
    if (onChange_)
        onChange_();
}

// Reads outside the table return a reference to one static empty string, which stays valid for the
// caller.
const std::string& ResultsTable::cell(int col, int row) const {
    static const std::string empty;
    if (row < 0 || row >= rowCount() || col < 0 || col >= cols_)
        return empty;
    return slot(row).cells[static_cast<size_t>(col)];
}

std::span<const std::string> ResultsTable::row(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    return slot(row).cells;
}

// Row 0 is the identification row and takes part in no pair. Only a strict drop counts: equal ids
// in adjacent rows are in order, so rows with the same ids never unsort the table.
bool ResultsTable::descentAt(int row) const {
    return row >= 1 && row + 1 < rowCount() && slot(row + 1).ids < slot(row).ids;
}

// Counts the pairs (i, i+1) with i in [max(firstPair, 1), lastPair] whose second row exists. A row
// r touches pairs r-1 and r. Each edit subtracts the pairs touching the rows it changes, edits,
// then adds them back; this keeps descents_ exact without a full scan.
int ResultsTable::countDescents(int firstPair, int lastPair) const {
    int n = 0;
    for (int i = std::max(firstPair, 1); i <= lastPair && i + 1 < rowCount(); ++i)
        n += descentAt(i) ? 1 : 0;
    return n;
}

void ResultsTable::recountDescents() {
    // A lastPair past the end is harmless, because the loop stops at the last existing pair.
    descents_ = countDescents(1, rowCount());
}

void ResultsTable::setCell(int col, int row, std::string_view text) {
    if (row < 0 || row >= rowCount() || col < 0 || col >= cols_)
        return;
    Slot& s = slot(row);
    s.cells[static_cast<size_t>(col)] = std::string(text);
    // Only a new ids cell can change the order, so only then are the pairs r-1 and r around the
    // row recounted.
    if (col == col::Ids) {
        descents_ -= countDescents(row - 1, row);
        s.ids = parseRowIds(text);
        descents_ += countDescents(row - 1, row);
    }
    changed();
}

void ResultsTable::setRow(int row, std::span<const std::string> cells) {
    if (row < 0 || row >= rowCount())
        return;
    // The copy is bounded by both the given cells and the columns. The parsed ids are refreshed
    // only when the ids column (index 1) was among the cells copied.
    const size_t n = std::min(cells.size(), static_cast<size_t>(cols_));
    Slot& s = slot(row);
    for (size_t c = 0; c < n; ++c)
        s.cells[c] = cells[c];
    if (n > static_cast<size_t>(col::Ids)) {
        descents_ -= countDescents(row - 1, row);
        s.ids = parseRowIds(s.cells[col::Ids]);
        descents_ += countDescents(row - 1, row);
    }
    changed();
}

void ResultsTable::setRowCount(int rows) {
    // At least one row is kept, so the identification row survives. Rows go from the end; their
    // slots are emptied and listed as free, not erased, so other rows' slot indices stay valid.
    // Many pairs may change at once, hence the full recount.
    rows = std::max(rows, 1);
    while (rowCount() > rows) {
        const uint32_t s = order_.back();
        order_.pop_back();
        slots_[s].cells.clear();
        freeSlots_.push_back(s);
    }
    while (rowCount() < rows)
        order_.push_back(takeSlot({}));
    recountDescents();
    changed();
}

uint32_t ResultsTable::takeSlot(std::vector<std::string> cells) {
    // Resizing to cols_ pads missing cells with empty strings and drops extra ones. Freed slots
    // are reused last-freed first, and slots_ only grows.
    cells.resize(static_cast<size_t>(cols_));
    const RowIds ids = cols_ > col::Ids ? parseRowIds(cells[col::Ids]) : RowIds{};
    uint32_t s;
    if (!freeSlots_.empty()) {
        s = freeSlots_.back();
        freeSlots_.pop_back();
        slots_[s] = {std::move(cells), ids};
    } else {
        s = static_cast<uint32_t>(slots_.size());
        slots_.push_back({std::move(cells), ids});
    }
    return s;
}

void ResultsTable::setColCount(int cols) {
    cols = std::max(cols, 1);
    cols_ = cols;
    // Free slots are not resized here; takeSlot sizes their cells when they are used again.
    for (uint32_t s : order_)
        slots_[s].cells.resize(static_cast<size_t>(cols));
    // The ids column may have gone or come back empty.
    for (uint32_t s : order_)
        slots_[s].ids = cols_ > col::Ids ? parseRowIds(slots_[s].cells[col::Ids]) : RowIds{};
    recountDescents();
    changed();
}

void ResultsTable::ensureSize(int cols, int rows) {
    // Only grows: a smaller column or row count leaves the table as it is.
    if (cols > cols_)
        setColCount(cols);
    if (rows > rowCount())
        setRowCount(rows);
}

int ResultsTable::addRow() {
    return appendRow({});
}

int ResultsTable::appendRow(std::vector<std::string>&& cells) {
    order_.push_back(takeSlot(std::move(cells)));
    const int row = rowCount() - 1;
    // The new last row adds only the pair (row-1, row). For row 1 that pair would start at row 0
    // and counts nothing. E.g. a last row with ids 2,0,0 followed by a new row with 1,0,0 raises
    // descents_ by one.
    descents_ += countDescents(row - 1, row - 1);
    changed();
    return row;
}

void ResultsTable::copyRow(int from, int to) {
    // Copying a row onto itself is ignored. The parsed ids are copied with the cells, so the ids
    // cell is not parsed again.
    if (from < 0 || from >= rowCount() || to < 0 || to >= rowCount() || from == to)
        return;
    descents_ -= countDescents(to - 1, to);
    slot(to).cells = slot(from).cells;
    slot(to).ids = slot(from).ids;
    descents_ += countDescents(to - 1, to);
    changed();
}

void ResultsTable::deleteRow(int row) {
    if (row < 0 || row >= rowCount())
        return;
    if (rowCount() == 1) {
        // The identification row stays; it is only emptied.
        for (auto& c : slot(0).cells)
            c.clear();
        slot(0).ids = {};
        changed();
        return;
    }
    // Pairs row-1 and row vanish with the row. After the erase, the former neighbours form one new
    // pair starting at row-1, which countDescents(row-1, row-1) counts.
    descents_ -= countDescents(row - 1, row);
    const uint32_t s = order_[static_cast<size_t>(row)];
    slots_[s].cells.clear();
    freeSlots_.push_back(s);
    order_.erase(order_.begin() + row);
    descents_ += countDescents(row - 1, row - 1);
    if (row == 0)
        recountDescents(); // a result row became the identification row
    changed();
}

void ResultsTable::exchange(ResultsTable& other) {
    if (&other == this)
        return;
    // The handler and the revision stay with each table. Both handlers run, since the contents of
    // both tables changed.
    std::swap(cols_, other.cols_);
    std::swap(slots_, other.slots_);
    std::swap(freeSlots_, other.freeSlots_);
    std::swap(order_, other.order_);
    std::swap(descents_, other.descents_);
    changed();
    other.changed();
}

ResultsTable ResultsTable::copy() const {
    ResultsTable out(*this);
    // The copy constructor copies the handler too. Dropping it keeps edits of the snapshot from
    // reaching the owner.
    out.onChange_ = nullptr;
    return out;
}

void ResultsTable::clear() {
    order_.clear();
    slots_.clear();
    freeSlots_.clear();
    // Row 0 lives in slot 0 with cols_ empty cells. The free list starts empty, since all other
    // slots are gone.
    slots_.push_back({std::vector<std::string>(static_cast<size_t>(cols_)), {}});
    order_.push_back(0);
    descents_ = 0;
    changed();
}

std::vector<std::vector<std::string>> ResultsTable::clearKeepingCells() {
    std::vector<std::vector<std::string>> cells;
    cells.reserve(order_.size());
    // Row 0 is not handed over. The moved-from vectors are dropped by clear() right after.
    for (size_t r = 1; r < order_.size(); ++r)
        cells.push_back(std::move(slots_[order_[r]].cells));
    clear();
    return cells;
}

const RowIds& ResultsTable::ids(int row) const {
    // Rows outside the table read as all-zero ids.
    static const RowIds none;
    return row >= 0 && row < rowCount() ? slot(row).ids : none;
}

int ResultsTable::insertOrdered(int row) {
    // Row 0, row 1 and indices outside the table stay where they are.
    if (row <= 1 || row >= rowCount())
        return row;
    const RowIds key = slot(row).ids;
    // Not below the row before it: the row is in its place (rows mostly come in order).
    if (!(key < slot(row - 1).ids))
        return row;
    // Descents among rows 1..row-1 are those not involving row or anything after it.
    const int before = countDescents(row - 1, row);
    const int later = row + 1 < rowCount() ? countDescents(row + 1, rowCount()) : 0;
    // Zero left means rows 1..row-1 are sorted and can be binary-searched.
    const bool prefixSorted = descents_ - before - later == 0;

    int target;
    if (prefixSorted) {
        // First row in 1..row-1 whose ids are greater than the key.
        int lo = 1, hi = row;
        // This is an upper bound, so rows with ids equal to the key stay before it, in their order
        // of arrival. E.g. result rows with single ids 1, 3, 5, 2: the key 2 at row 4 lands at row
        // 2, giving 1, 2, 3, 5.
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (key < slot(mid).ids)
                hi = mid;
            else
                lo = mid + 1;
        }
        target = lo;
    } else {
        // Without a sorted prefix, the row walks back one step at a time while the row before it
        // is greater, which keeps the same stable order.
        target = row;
        while (target > 1 && key < slot(target - 1).ids)
            --target;
    }
    if (target == row)
        return row;

    // In the sorted case, the pairs touching row are the only descents up to it, and after the
    // move rows 1..row are in order, leaving only pair (row, row+1) to count. Otherwise every pair
    // from target-1 to row changes and is recounted around the move.
    if (prefixSorted)
        descents_ -= before;
    else
        descents_ -= countDescents(target - 1, row);
    const uint32_t moving = order_[static_cast<size_t>(row)];
    // The order entries target..row-1 shift up by one. The ranges overlap, hence memmove; the
    // slots themselves do not move.
    std::memmove(order_.data() + target + 1, order_.data() + target,
                 static_cast<size_t>(row - target) * sizeof(uint32_t));
    order_[static_cast<size_t>(target)] = moving;
    if (prefixSorted)
        descents_ += countDescents(row, row); // rows 1..row are in order now
    else
        descents_ += countDescents(target - 1, row);
    changed();
    return target;
}

int ResultsTable::lowerBound(const RowIds& key) const {
    // Searches result rows only and returns rowCount() when every row is smaller than the key.
    int lo = 1, hi = rowCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (slot(mid).ids < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

ResultsTable::RowRange ResultsTable::equalRange(const RowIds& key, int idCount) const {
    // Compares only the first idCount ids: 1 or less compares the object, 2 the object and block,
    // 3 or more all three.
    auto prefixLess = [&](const RowIds& a, const RowIds& b) {
        if (a.object != b.object || idCount <= 1)
            return a.object < b.object;
        if (a.block != b.block || idCount == 2)
            return a.block < b.block;
        return a.element < b.element;
    };
    // Finds the lower bound of the prefix, then its upper bound from there. E.g. object 7 with
    // idCount 1 yields every row of object 7, whatever its block and element.
    int lo = 1, hi = rowCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (prefixLess(slot(mid).ids, key))
            lo = mid + 1;
        else
            hi = mid;
    }
    RowRange r{lo, lo};
    hi = rowCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (!prefixLess(key, slot(mid).ids))
            lo = mid + 1;
        else
            hi = mid;
    }
    r.last = lo;
    return r;
}

} // namespace zarn
