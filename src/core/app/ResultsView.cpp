// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/ResultsView.h"

#include "core/base/TextRoutines.h"
#include "core/grid/StringGridData.h"

#include <algorithm>
#include <optional>

namespace zarn {

// Gives the view's column order; the M and D/T roles are not among them.
std::vector<ViewRole> defaultColumnRoles() {
    return {ViewRole::Number, ViewRole::ElementName, ViewRole::Function, ViewRole::RValues,
            ViewRole::PValues};
}

TSAlign roleAlignment(ViewRole role) {
    return role == ViewRole::Number || role == ViewRole::Function || role == ViewRole::DAndTValues
               ? TSAlign::alsCenter
               : TSAlign::alsLeft;
}

std::string roleHeadingKey(ViewRole role) {
    return "VGlava" + std::to_string(static_cast<int>(role)) + "_0";
}

std::vector<std::string> viewHeadings(const TLStr& texts,
                                      const std::vector<ViewRole>& columnRoles) {
    std::vector<std::string> out;
    out.reserve(columnRoles.size());
    // One heading per role, in role order; a "$" in the text becomes a CR line break inside the
    // heading.
    for (ViewRole role : columnRoles)
        out.push_back(text::replaceChar(texts.text(roleHeadingKey(role)), '$', '\r'));
    return out;
}

namespace {

// These characters mark a value rather than belong to it, and all of them are stripped from the
// shown value.
bool isValueMarker(char c) {
    return c == '!' || c == '>' || c == '<';
}

// Formats one entry onto the end of `out` without building intermediate strings: the view of
// a large root formats tens of thousands of entries.
void appendFormatted(std::string& out, std::string_view entry, const NamefTables& namef) {
    // A text entry is shown as written after its prefix; its markers are not read.
    if (entry.substr(0, 3) == "AAA") {
        out += entry.substr(3);
        return;
    }
    // An empty entry is an empty value: it names no quantity, not quantity 0.
    if (entry.empty())
        return;
    // The min keeps substr from throwing on an entry shorter than three characters.
    std::string_view q = namef.quantity(text::digitsToInt(entry.substr(0, 3)));
    const std::string_view u =
        namef.unit(text::digitsToInt(entry.substr(std::min<size_t>(3, entry.size()), 3)));
    const std::string_view v = entry.size() > 6 ? entry.substr(6) : std::string_view{};
    bool warning = false;
    bool greater = false;
    bool less = false;
    // Markers may stand anywhere in the value and are counted, not just tested, so a value made
    // only of markers shows no value.
    size_t markers = 0;
    for (char c : v) {
        if (!isValueMarker(c))
            continue;
        ++markers;
        warning |= c == '!';
        greater |= c == '>';
        less |= c == '<';
    }
    const bool hasValue = markers < v.size();
    // '<' wins over '>' when both appear. A quantity name ending in ':' drops the colon and takes
    // ':' as its sign, overriding both.
    char sign = less ? '<' : greater ? '>' : 0;
    if (!q.empty() && q.back() == ':') {
        q.remove_suffix(1);
        sign = ':';
    }
    // A named quantity without a sign reads '='. With no quantity name and no marker there is no
    // sign at all.
    if (!q.empty() && sign == 0)
        sign = '=';
    // start marks where this entry begins in out, so the spacing checks look only at this entry's
    // text. E.g. with quantity name Q and unit U, value "!12" gives "Q = 12 U !"; with quantity
    // name "Q:", value "<5" gives "Q: 5 U".
    const size_t start = out.size();
    out += q;
    if (sign) {
        if (sign != ':' && out.size() > start)
            out += ' ';
        out += sign;
    }
    if (hasValue) {
        out += ' ';
        // Without markers the value is appended whole; otherwise each non-marker character is
        // copied.
        if (markers == 0) {
            out += v;
        } else {
            for (char c : v)
                if (!isValueMarker(c))
                    out += c;
        }
    }
    if (!u.empty()) {
        if (out.size() > start)
            out += ' ';
        out += u;
    }
    if (warning)
        out += " !";
}

} // namespace

std::string formatEntry(std::string_view entry, const NamefTables& namef) {
    std::string out;
    appendFormatted(out, entry, namef);
    return out;
}

std::string formatValueCell(std::string_view cell, const NamefTables& namef) {
    std::string out;
    out.reserve(cell.size() + 32);
    size_t start = 0;
    for (;;) {
        // Each CR-separated entry, empty ones included, is formatted in turn, so the result keeps
        // the cell's CRs: "a" CR CR "b" gives three lines, the middle one empty.
        const size_t cr = cell.find(text::CR, start);
        appendFormatted(out, cell.substr(start, cr == std::string_view::npos ? cr : cr - start),
                        namef);
        if (cr == std::string_view::npos)
            break;
        out += text::CR;
        start = cr + 1;
    }
    return out;
}

std::string functionNameForView(int code, const NamefTables& namef) {
    return text::replaceChar(namef.function(code), '$', '\r');
}

namespace {

int functionCode(const ResultsTable& table, int row) {
    // This reads field 1 of the function cell. A row whose code reads 0 counts as having no
    // function and is never shown.
    return text::digitsToInt(text::fieldView(table.cell(col::Function, row), 1));
}

} // namespace

std::vector<int> selectViewRows(const ResultsTable& table, const NodeIds& ids) {
    std::vector<int> rows;
    const RowIds key{ids.object, ids.block, ids.element};
    if (table.isSorted()) {
        // Level 0 compares the object only, level 1 the object and block, level 2 and deeper all
        // three ids, so a node matches every row below it.
        const auto range = table.equalRange(key, std::min(ids.level, 2) + 1);
        for (int r = range.first; r < range.last; ++r)
            if (functionCode(table, r) != 0)
                rows.push_back(r);
        return rows;
    }
    // When the table is unsorted, a full scan applies the same filters.
    for (int r = 1; r < table.rowCount(); ++r) {
        if (functionCode(table, r) == 0)
            continue;
        const RowIds& row = table.ids(r);
        if (row.object != key.object)
            continue;
        if (ids.level >= 1 && row.block != key.block)
            continue;
        if (ids.level >= 2) {
            if (row.element < key.element)
                continue;
            // The first row of the node's object and block with a greater element id ends the
            // scan.
            if (row.element > key.element)
                break;
        }
        rows.push_back(r);
    }
    return rows;
}

std::string roleText(const ResultsTable& table, int row, ViewRole role, int number,
                     const NamefTables& namef) {
    switch (role) {
    case ViewRole::Number:
        // `number` is the row's running number in the view, not its table index.
        return std::to_string(number);
    case ViewRole::ElementName:
        return std::string(text::fieldView(table.cell(col::Names, row), 3));
    case ViewRole::Function:
        return functionNameForView(functionCode(table, row), namef);
    case ViewRole::RValues:
        return formatValueCell(table.cell(col::RValues, row), namef);
    case ViewRole::PValues:
        return formatValueCell(table.cell(col::PValues, row), namef);
    case ViewRole::MValues:
        return formatValueCell(table.cell(col::MValues, row), namef);
    case ViewRole::DAndTValues:
        // D and T entries are shown raw, joined by CR, without formatting.
        return table.cell(col::DValues, row) + text::CR + table.cell(col::TValues, row);
    }
    return {};
}

ResultsViewContent buildResultsView(const ResultsTable& table, const InstallationTree& tree,
                                    NodeHandle node, int namingMode, const NamefTables& namef,
                                    const TLStr& texts, const std::vector<ViewRole>& columnRoles) {
    ResultsViewContent content;
    // An invalid node gives no rows and an empty caption.
    if (!tree.isValid(node))
        return content;
    content.panelCaption = texts.text("NoMeasuresIn_30") + " " + tree.text(node);
    const std::vector<int> rows = selectViewRows(table, tree.nodeIds(node, namingMode));
    content.rows.reserve(rows.size());
    // A root shows thousands of rows with a handful of functions: name each function once.
    std::vector<std::optional<std::string>> functionNames;
    int number = 1;
    for (int r : rows) {
        ViewRow vr;
        vr.sourceRow = r;
        vr.cells.reserve(columnRoles.size());
        for (ViewRole role : columnRoles) {
            if (role != ViewRole::Function) {
                vr.cells.push_back(roleText(table, r, role, number, namef));
                continue;
            }
            const int code = functionCode(table, r);
            // Codes outside the function range give an empty cell instead of a name lookup.
            if (code < 0 || code >= NamefTables::FunctionCount) {
                vr.cells.emplace_back();
                continue;
            }
            // The cache is sized only when a function column first meets a valid code: one
            // optional per code, each filled on first use.
            if (functionNames.empty())
                functionNames.resize(NamefTables::FunctionCount);
            auto& name = functionNames[static_cast<size_t>(code)];
            if (!name)
                name = functionNameForView(code, namef);
            vr.cells.push_back(*name);
        }
        content.rows.push_back(std::move(vr));
        // Numbers run from 1 over the shown rows only.
        ++number;
    }
    return content;
}

void fillViewGrid(StringGridData& grid, const ResultsViewContent& content,
                  const std::vector<std::string>& headings,
                  const std::vector<ViewRole>& columnRoles) {
    // There is at least one column even with no roles. The heading loop then sets nothing, and
    // data rows fill column 0 from their first cell, if any.
    const int cols = std::max<int>(1, static_cast<int>(columnRoles.size()));
    grid.setColCount(cols);
    grid.setRowCount(1 + static_cast<int>(content.rows.size()));
    grid.setFixedRows(1);
    grid.setDefaultColWidth(30);
    grid.setDefaultRowHeight(10);
    for (int c = 0; c < static_cast<int>(columnRoles.size()); ++c) {
        const TSAlign a = roleAlignment(columnRoles[static_cast<size_t>(c)]);
        grid.setColAlignment(c, a);
        grid.setFixedAlignment(c, a);
        // A role without a heading gets an empty heading cell.
        grid.setCell(c, 0,
                     c < static_cast<int>(headings.size()) ? headings[static_cast<size_t>(c)] : "");
        // Every written cell gets a null object, so no object set on it by earlier content of the
        // grid remains.
        grid.setObject(c, 0, nullptr);
    }
    for (size_t r = 0; r < content.rows.size(); ++r)
        for (int c = 0; c < cols; ++c) {
            const auto& cells = content.rows[r].cells;
            grid.setCell(c, static_cast<int>(r) + 1,
                         static_cast<size_t>(c) < cells.size() ? cells[static_cast<size_t>(c)]
                                                               : "");
            grid.setObject(c, static_cast<int>(r) + 1, nullptr);
        }
}

bool cellHasFailureMark(std::string_view cell) {
    size_t start = 0;
    // The loop runs once more after a trailing CR for the empty entry behind it; an empty cell is
    // one empty entry. Empty entries never match.
    while (start <= cell.size()) {
        size_t end = cell.find(text::CR, start);
        if (end == std::string_view::npos)
            end = cell.size();
        const std::string_view entry = cell.substr(start, end - start);
        // The '!' is sought only past the six code characters, so code digits never count, and
        // text entries are skipped. E.g. "001002!5" carries the mark, "AAA!" does not.
        if (entry.substr(0, 3) != "AAA" && entry.size() > 6 &&
            entry.substr(6).find('!') != std::string_view::npos)
            return true;
        start = end + 1;
    }
    return false;
}

bool resultFails(const ResultsTable& table, int row) {
    // The D and T cells are not checked.
    return cellHasFailureMark(table.cell(col::RValues, row)) ||
           cellHasFailureMark(table.cell(col::MValues, row)) ||
           cellHasFailureMark(table.cell(col::PValues, row));
}

} // namespace zarn
