// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/MeasurementPage.h"

#include "core/base/TextRoutines.h"
#include "core/inspection/Protocol.h"
#include "core/lang/LStr.h"

#include <utility>

namespace zarn {

namespace {

// Gives subText a reference to return when there is no text.
const std::string kEmpty;

struct TableLayout {
    int columns;
    const char* headingPrefix; // row 0: prefix + c + "_0" for c = 0..columns-1
    const char* unitPrefix;    // row 1: prefix + c + "_0" for c = 1..lastUnit
    // Units run from column 1 to lastUnit, so column 0 and any column after lastUnit have an empty
    // unit row. Example: block table 0 has headings Glava0_0..Glava10_0 and units
    // GlavaE1_0..GlavaE10_0.
    int lastUnit;
};

// Block measurement page: 11 + 5 columns; lightning-rod measurement page: 5 + 2 columns.
constexpr TableLayout kBlockTables[2] = {{11, "Glava", "GlavaE", 10}, {5, "GlavaF", "GlavaFE", 4}};
constexpr TableLayout kRodTables[2] = {{5, "GlavaS1", "GlavaS1E", 3},
                                       {2, "GlavaS2", "GlavaS2E", 1}};

std::string headingKey(const TableLayout& layout, int c) {
    return layout.headingPrefix + text::toText(c) + "_0";
}

std::string unitKey(const TableLayout& layout, int c) {
    return layout.unitPrefix + text::toText(c) + "_0";
}

bool hasUnit(const TableLayout& layout, int c) {
    return c >= 1 && c <= layout.lastUnit;
}

// Any kind other than LightningRodMeasurement gets the block layouts, non-measurement kinds
// included. Element [n] is the layout of table n.
const TableLayout* layoutsOf(PageKind kind) {
    return kind == PageKind::LightningRodMeasurement ? kRodTables : kBlockTables;
}

// Both rows always have exactly `layout.columns` entries, so callers can index them by column.
std::array<std::vector<std::string>, 2> headerRowsOf(const TableLayout& layout,
                                                     const TLStr& texts) {
    std::array<std::vector<std::string>, 2> rows;
    for (int c = 0; c < layout.columns; ++c) {
        rows[0].push_back(texts.text(headingKey(layout, c)));
        rows[1].push_back(hasUnit(layout, c) ? texts.text(unitKey(layout, c)) : std::string());
    }
    return rows;
}

// The header font of each column (Arial, FontSize, `charset`) is kept in the object of its row-0
// cell. headersMatch later reads the charset back from there.
std::shared_ptr<TStringGridAll2> makeTable(const TableLayout& layout, const TLStr& texts,
                                           int charset) {
    const auto header = headerRowsOf(layout, texts);
    auto t = std::make_shared<TStringGridAll2>(layout.columns, 3);
    t->setDefaultColWidth(30);
    t->setDefaultRowHeight(10);
    t->setFixedRows(2);
    t->setFixedCols(0);
    t->setAlignment(TSAlign::alsCenter);
    for (int c = 0; c < layout.columns; ++c) {
        TProtocol::setTableCell(*t, c, 0, header[0][static_cast<size_t>(c)]);
        TProtocol::setTableCell(*t, c, 1, header[1][static_cast<size_t>(c)]);
        t->setColAlignment(c, TSAlign::alsCenter);
        t->setFixedAlignment(c, TSAlign::alsCenter);
        auto data = std::make_unique<TCellData>();
        data->font = FontSpec{};
        data->font->name = "Arial";
        data->font->size = TMeasurementPage::FontSize;
        data->font->charset = charset;
        t->setObject(c, 0, std::move(data));
    }
    // Cell (0, 0) starts with an empty sub-data object, so TMeasurementPage::setSubText can
    // compare a fresh table's texts without having to change it.
    t->object(0, 0)->subData = std::make_unique<TSubData>();
    return t;
}

} // namespace

// A missing cell object, missing sub-data, or `n` other than 1 or 2 all give the shared empty
// string.
const std::string& TStringGridAll2::subText(int n) const {
    const TCellData* data = object(0, 0);
    if (!data || !data->subData)
        return kEmpty;
    return n == 1 ? data->subData->text1 : n == 2 ? data->subData->text2 : kEmpty;
}

// The cell object and sub-data are created before `n` is checked. With `n` outside 1..2 they are
// still added, but no text is stored.
void TStringGridAll2::setSubText(int n, std::string text) {
    TCellData* data = object(0, 0);
    if (!data) {
        setObject(0, 0, std::make_unique<TCellData>());
        data = object(0, 0);
    }
    // If setObject did not keep the new object, the text is dropped.
    if (!data)
        return;
    if (!data->subData)
        data->subData = std::make_unique<TSubData>();
    if (n == 1)
        data->subData->text1 = std::move(text);
    else if (n == 2)
        data->subData->text2 = std::move(text);
}

TMeasurementPage::Tables TMeasurementPage::makeTables(PageKind kind, const TLStr& texts,
                                                      int charset) {
    const TableLayout* layouts = layoutsOf(kind);
    return {makeTable(layouts[0], texts, charset), makeTable(layouts[1], texts, charset)};
}

std::array<std::vector<std::string>, 2> TMeasurementPage::headerRows(PageKind kind, int n,
                                                                     const TLStr& texts) {
    // Any `n` other than 1 gives table 0's rows.
    return headerRowsOf(layoutsOf(kind)[n == 1 ? 1 : 0], texts);
}

// Fails on a null table, a different column count, a row-0 cell without a font, a different
// charset, or any heading or unit differing from what `texts` give now. TProtocol uses this to
// decide whether a measurement template must be rebuilt.
bool TMeasurementPage::headersMatch(const Tables& tables, PageKind kind, const TLStr& texts,
                                    int charset) {
    const TableLayout* layouts = layoutsOf(kind);
    for (size_t i = 0; i < tables.size(); ++i) {
        const TStringGridAll2* t = tables[i].get();
        const TableLayout& layout = layouts[i];
        if (!t || t->colCount() != layout.columns)
            return false;
        const auto header = headerRowsOf(layout, texts);
        for (int c = 0; c < layout.columns; ++c) {
            const TCellData* data = t->object(c, 0);
            if (!data || !data->font || data->font->charset != charset ||
                t->cell(c, 0) != header[0][static_cast<size_t>(c)] ||
                t->cell(c, 1) != header[1][static_cast<size_t>(c)])
                return false;
        }
    }
    return true;
}

TMeasurementPage::TMeasurementPage(PageKind kind, const TLStr& texts, int charset)
    : kind_(kind), tables_(makeTables(kind, texts, charset)) {}

TMeasurementPage::TMeasurementPage(PageKind kind, Tables shared)
    : kind_(kind), tables_(std::move(shared)) {}

// Copy on write. While other owners hold the same tables (the protocol's template or other pages),
// this slot is replaced by a private copy before the reference is handed out, so a change never
// reaches them.
TStringGridAll2& TMeasurementPage::table(int n) {
    auto& t = tables_.at(static_cast<size_t>(n));
    if (t.use_count() > 1)
        t = std::make_shared<TStringGridAll2>(*t);
    return *t;
}

void TMeasurementPage::setObjectName(int n, std::string_view name) {
    // The comparison goes through the const overload, so an unchanged value does not force a
    // private copy.
    if (std::as_const(*this).table(n).objectName != name)
        table(n).objectName = name;
}

void TMeasurementPage::setBlockName(int n, std::string_view name) {
    if (std::as_const(*this).table(n).blockName != name)
        table(n).blockName = name;
}

void TMeasurementPage::setSubText(int n, int k, std::string_view text) {
    const TStringGridAll2& current = std::as_const(*this).table(n);
    // A table without the sub-data object gets one even for empty texts, as setSubText does.
    const TCellData* data = current.object(0, 0);
    // Skipped only when the sub-data already exists and holds the same text. A table without
    // sub-data is always written, which adds it.
    if (data && data->subData && current.subText(k) == text)
        return;
    table(n).setSubText(k, std::string(text));
}

void TMeasurementPage::setTableCell(int n, int col, int row, std::string_view text) {
    // Negative coordinates are ignored before any copy is made.
    if (col < 0 || row < 0)
        return;
    const TStringGridAll2& current = std::as_const(*this).table(n);
    // A cell outside the current size never counts as equal, so writing it grows the table.
    if (col < current.colCount() && row < current.rowCount() && current.cell(col, row) == text)
        return;
    TProtocol::setTableCell(table(n), col, row, text);
}

// The grid grows just enough to hold (col, row). Example: writing row 4 of a 3-row table makes 5
// rows. After growing to 3 or more rows, the first two rows are made fixed again.
void TProtocol::setTableCell(TStringGridAll2& table, int col, int row, std::string_view text) {
    if (col < 0 || row < 0)
        return;
    if (table.colCount() <= col)
        table.setColCount(col + 1);
    if (table.rowCount() <= row) {
        table.setRowCount(row + 1);
        if (table.rowCount() >= 3)
            table.setFixedRows(2);
    }
    table.setCell(col, row, text);
}

// Data rows start at row 2, so a null table or one with fewer than 3 rows has no data. A cell made
// only of '\n' characters still counts as empty.
bool TProtocol::isTableEmpty(const TStringGridAll2* table) {
    if (!table || table->rowCount() < 3)
        return true;
    for (int r = 2; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->colCount(); ++c) {
            for (char ch : table->cell(c, r)) {
                if (ch != '\n')
                    return false;
            }
        }
    }
    return true;
}

} // namespace zarn
