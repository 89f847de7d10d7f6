// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProtocolJson.h"

#include "core/inspection/FilledCells.h"

namespace zarnctl {

using json = nlohmann::ordered_json;
using namespace zarn;

namespace {

// Where each cell's value came from: "filled" by a fill from the results, "typed" by hand, or
// null (no measured value).
json originsJson(const TStringGridAll2& table, PageKind kind, int t) {
    // The record of filled cells is read once per table and asked for each cell; rows are outer,
    // so the result is indexed [row][column].
    const FilledCells record(table);
    json rows = json::array();
    for (int r = 0; r < table.rowCount(); ++r) {
        json row = json::array();
        for (int c = 0; c < table.colCount(); ++c)
            switch (cellOrigin(table, record, kind, t, c, r)) {
            case CellOrigin::Filled:
                row.push_back("filled");
                break;
            case CellOrigin::Typed:
                row.push_back("typed");
                break;
            case CellOrigin::None:
                row.push_back(nullptr);
                break;
            }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Each cell becomes its displayed text, row by row; grid.cell takes the column first, then the
// row.
json cellsJson(LoadedDocument& doc, const StringGridData& grid) {
    json rows = json::array();
    for (int r = 0; r < grid.rowCount(); ++r) {
        json row = json::array();
        for (int c = 0; c < grid.colCount(); ++c)
            row.push_back(doc.display(grid.cell(c, r)));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

// A form page gets its names, edits, check boxes and picture; a measurement page gets its two
// tables; an entry that is neither keeps only "kind" and "index".
json protocolPageJson(LoadedDocument& doc, const TPages& entry) {
    const auto& protocol = doc.document().protocol();
    // The kind is written as the enum's integer value.
    json page = {{"kind", static_cast<int>(entry.kind)}, {"index", entry.index}};
    if (const TFormPage* form = protocol.formPage(entry)) {
        const PageKind kind = entry.kind;
        page["object"] = doc.display(form->objectName);
        // Object pages have no block name, so their JSON has no "block" key.
        if (kind != PageKind::Object)
            page["block"] = doc.display(form->blockName);
        json edits = json::array();
        // Edits are numbered from 1 through editCount inclusive.
        for (int n = 1; n <= form->editCount(); ++n)
            edits.push_back(doc.display(form->edit(n)));
        page["edits"] = std::move(edits);
        // The "checks" key is present only when the form has at least one check box.
        if (form->checkCount() > 0)
            page["checks"] = form->checksText();
        // A floor-plan page is taken to be a TTlorisPage, whose pictureFile holds the picture's
        // name.
        if (kind == PageKind::FloorPlan)
            page["picture"] = doc.display(static_cast<const TTlorisPage*>(form)->pictureFile);
    } else if (const TMeasurementPage* m = protocol.measurementPage(entry)) {
        json tables = json::array();
        // A measurement page always yields exactly two tables, t = 0 and t = 1.
        for (int t = 0; t < 2; ++t) {
            const auto& table = m->table(t);
            // The record of filled cells is no text of the page: it shows as "origins".
            const std::string& second = table.subText(FilledCells::SubText);
            const FilledCells record(table);
            json gone = json::array();
            // Only the first table lists gone rows; the second always gets an empty array.
            if (t == 0)
                for (int r : record.goneRows())
                    gone.push_back(r);
            // "sub" is always two texts: sub-text 1, then the second, which is empty when it holds
            // the filled-cells record.
            tables.push_back({{"object", doc.display(table.objectName)},
                              {"block", doc.display(table.blockName)},
                              {"sub",
                               {doc.display(table.subText(1)),
                                isFilledCellsText(second) ? std::string() : doc.display(second)}},
                              {"cells", cellsJson(doc, table)},
                              {"origins", originsJson(table, m->kind(), t)},
                              {"gone", std::move(gone)}});
        }
        page["tables"] = std::move(tables);
    }
    return page;
}

} // namespace zarnctl
