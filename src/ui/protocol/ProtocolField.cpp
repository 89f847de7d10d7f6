// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/protocol/ProtocolField.h"

#include "core/inspection/FilledCells.h"

#include <utility>

namespace zarn {

using Kind = ProtocolField::Kind;

// A page outside 1..pageCount has no fields and gives empty text. Form pages answer edits, check
// boxes, names and, on floor plans only, the picture file. Other entries answer cells and names.
std::string fieldValue(const TProtocol& p, const ProtocolField& f) {
    if (f.page < 1 || f.page > p.pageCount())
        return {};
    const TPages& e = p.entry(f.page);
    if (const TFormPage* page = p.formPage(e)) {
        switch (f.kind) {
        case Kind::Edit:
            return page->edit(f.number);
        case Kind::Check:
            return page->check(f.number) ? "1" : "0";
        case Kind::ObjectName:
            return page->objectName;
        case Kind::BlockName:
            return page->blockName;
        case Kind::Picture:
            return e.kind == PageKind::FloorPlan
                       ? static_cast<const TTlorisPage*>(page)->pictureFile
                       : std::string();
        default:
            return {};
        }
    }
    // An entry that formPage does not take is read as a measurement page.
    const TMeasurementPage& m = *p.measurementPage(e);
    switch (f.kind) {
    case Kind::Cell:
        return m.table(f.table).cell(f.column, f.row);
    case Kind::ObjectName:
        // Table 0 speaks for the page's names; setFieldValue keeps both tables' names equal.
        return m.table(0).objectName;
    case Kind::BlockName:
        return m.table(0).blockName;
    default:
        return {};
    }
}

// Only the picture field of a floor plan entry has a picture. The entry's index selects the floor
// plan page, and a missing page gives null.
std::shared_ptr<const DecodedPicture> fieldPicture(const TProtocol& p, const ProtocolField& f) {
    if (f.kind != Kind::Picture || f.page < 1 || f.page > p.pageCount() ||
        p.entry(f.page).kind != PageKind::FloorPlan)
        return nullptr;
    const TTlorisPage* plan = p.floorPlanPage(p.entry(f.page).index);
    return plan ? plan->picture : nullptr;
}

// Uses the same dispatch as fieldValue. A page outside the range, or a field the page does not
// have, leaves the protocol unchanged.
void setFieldValue(TProtocol& p, const ProtocolField& f, const std::string& text,
                   std::shared_ptr<const DecodedPicture> picture) {
    if (f.page < 1 || f.page > p.pageCount())
        return;
    const TPages e = p.entry(f.page);
    if (TFormPage* page = p.formPage(e)) {
        switch (f.kind) {
        case Kind::Edit:
            page->setEdit(f.number, text);
            break;
        case Kind::Check:
            // Only "1" ticks the box; any other text clears it.
            page->setCheck(f.number, text == "1");
            break;
        case Kind::ObjectName:
            page->objectName = text;
            break;
        case Kind::BlockName:
            page->blockName = text;
            break;
        case Kind::Picture:
            if (e.kind == PageKind::FloorPlan) {
                auto* plan = static_cast<TTlorisPage*>(page);
                plan->pictureFile = text;
                // The file name and its decoded picture are set together, so the picture shown
                // always belongs to the name stored.
                plan->picture = std::move(picture);
            }
            break;
        default:
            break;
        }
    } else if (TMeasurementPage* m = p.measurementPage(e)) {
        switch (f.kind) {
        case Kind::Cell:
            // Goes through setTypedCell, which may grow the table and change the filled-cells
            // record; FieldCommand::revert undoes both.
            setTypedCell(*m, f.table, f.column, f.row, text);
            break;
        case Kind::ObjectName:
            // Both tables carry the page's names.
            m->setObjectName(0, text);
            m->setObjectName(1, text);
            break;
        case Kind::BlockName:
            m->setBlockName(0, text);
            m->setBlockName(1, text);
            break;
        default:
            break;
        }
    }
}

} // namespace zarn
