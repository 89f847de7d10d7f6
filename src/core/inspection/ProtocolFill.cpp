// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/ProtocolFill.h"

#include "core/app/Configuration.h"
#include "core/app/ResultsView.h"
#include "core/app/ValueEntry.h"
#include "core/base/TextRoutines.h"
#include "core/inspection/ProtocolMapping.h"
#include "core/lang/LanguageKeys.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace zarn {

namespace {

constexpr int ObjectNameEdit = TObjPage::ObjectNameEdit;
constexpr int BlockCountEdit = TObjPage::BlockCountEdit;
constexpr int TestDateEdit = TObjPage::TestDateEdit;
// Block page: edit 3 the switch block tested, edit 5 the switch block that complies.
constexpr int BlockTestedEdit = 3;
constexpr int BlockCompliesEdit = 5;
// Lightning-rod page: edit 3 the installation set tested.
constexpr int RodSetEdit = 3;

bool isGroupKind(uint8_t k) {
    return k == kind::Block || k == kind::Strelovod || k == kind::Gip || k == kind::Circuit;
}

std::string nodeName(const InstallationTree& tree, NodeHandle h) {
    return sanitiseNodeName(tree.text(h));
}

// The places below a node: its descendants without children, in tree order.
void collectPlaces(const InstallationTree& tree, NodeHandle node, std::vector<NodeHandle>& out) {
    for (NodeHandle child : tree.children(node)) {
        if (tree.childCount(child) == 0)
            out.push_back(child);
        else
            collectPlaces(tree, child, out);
    }
}

// The value one column gets from a place: the worst of its results.
struct ColumnValue {
    std::string text;
    double compared = 0; // in the base unit (Ω, s, A, V)
    bool numeric = false;
};

bool worse(const ColumnValue& candidate, const ColumnValue& current, Worst worst) {
    if (!current.numeric)
        return candidate.numeric;
    if (!candidate.numeric)
        return false;
    return worst == Worst::Lowest ? candidate.compared < current.compared
                                  : candidate.compared > current.compared;
}

// An entry's value as the column with unit text `columnUnit` shows it: converted to that unit
// when both have one base (kΩ becomes MΩ), else in its own unit with the unit named; a limit
// ("> 999") keeps its sign.
ColumnValue columnValue(const ParsedEntry& entry, std::string_view columnUnit,
                        const NamefTables& namef) {
    ColumnValue v;
    const std::string& unitName = namef.unit(entry.unit);
    const UnitScale from = unitScale(unitName);
    const UnitScale to = unitScale(text::trim(columnUnit));
    const auto number = text::strictNumber(entry.value);
    std::string shown;
    if (!number) {
        shown = text::trim(entry.value);
    } else {
        v.numeric = true;
        v.compared = *number * from.factor;
        if (!to.base.empty() && to.base == from.base)
            shown = from.factor == to.factor ? std::string(text::trim(entry.value))
                                             : formatCellNumber(*number * from.factor / to.factor);
        else
            shown = std::string(text::trim(entry.value)) + (unitName.empty() ? "" : " " + unitName);
    }
    if (entry.sign)
        v.text = std::string(1, entry.sign) + " " + shown;
    else
        v.text = shown;
    return v;
}

// A result row of a place with its function code, read once.
struct PlaceRow {
    int row;
    int function;
};

// The RCD type a place's RCD tests name in their text items; empty without one.
std::string rcdTypeOf(const ResultsTable& results, const std::vector<PlaceRow>& rows) {
    for (const auto [row, function] : rows) {
        if (!isRcdFunction(function))
            continue;
        const std::string& cell = results.cell(col::DValues, row);
        const int n = text::countFields(cell);
        for (int i = 1; i <= n; ++i)
            if (auto type = rcdTypeIn(text::fieldView(cell, i)); !type.empty())
                return std::string(type);
    }
    return {};
}

// A value the results would write over a typed one.
struct Conflict {
    TMeasurementPage* page;
    int table;
    int column;
    int row;
    std::string value;
    std::string typed;
};

class Filler {
public:
    Filler(TProtocol& protocol, const ProtocolSource& source, const FillOptions& options)
        : protocol_(protocol), source_(source), options_(options), index_(protocol) {}

    FillReport run();

private:
    TPages ensurePage(PageKind kind, const std::string& object, const std::string& block);
    void fillGroup(const PlaceGroup& group, TMeasurementPage& page);
    // The worst value of each mapped column of `table` for a place.
    std::vector<std::optional<ColumnValue>> valuesOf(const std::vector<PlaceRow>& rows,
                                                     PageKind page, int table,
                                                     const TStringGridAll2& grid) const;
    void put(TMeasurementPage& page, int table, int column, int row, const std::string& value,
             bool newRow);
    void settleConflicts();

    TProtocol& protocol_;
    const ProtocolSource& source_;
    const FillOptions& options_;
    PageIndex index_;
    ProtocolPlan plan_;
    FillReport report_;
    std::vector<Conflict> conflicts_;
};

TPages Filler::ensurePage(PageKind kind, const std::string& object, const std::string& block) {
    if (auto found = index_.find(kind, object, block))
        return *found;
    const TPages entry = addNewPage(protocol_, kind, options_.defaults);
    ++report_.pagesAdded;
    if (TFormPage* form = protocol_.formPage(entry)) {
        form->objectName = object;
        switch (kind) {
        case PageKind::Object: {
            form->setEdit(ObjectNameEdit, object);
            int blocks = 0;
            for (const auto& g : plan_.groups)
                blocks += g.object == object && g.form == PageKind::Block;
            form->setEdit(BlockCountEdit, text::toText(blocks));
            form->setEdit(TestDateEdit, options_.testDate);
            break;
        }
        case PageKind::Block:
            form->blockName = block;
            form->setEdit(BlockTestedEdit, block);
            form->setEdit(BlockCompliesEdit, block);
            break;
        case PageKind::LightningRod:
            form->blockName = block;
            form->setEdit(RodSetEdit, block);
            break;
        default:
            break;
        }
    } else if (TMeasurementPage* m = protocol_.measurementPage(entry)) {
        for (int t = 0; t < 2; ++t) {
            m->setObjectName(t, object);
            m->setBlockName(t, block);
        }
    }
    index_.add(entry, object, block);
    return entry;
}

std::vector<std::optional<ColumnValue>> Filler::valuesOf(const std::vector<PlaceRow>& rows,
                                                         PageKind page, int table,
                                                         const TStringGridAll2& grid) const {
    std::vector<std::optional<ColumnValue>> values(static_cast<size_t>(grid.colCount()));
    const auto& results = source_.results;
    for (const auto [row, function] : rows) {
        for (const ColumnSource& s : columnSources()) {
            if (s.page != page || s.table != table || s.column >= grid.colCount())
                continue;
            bool fed = false;
            for (uint8_t f : s.functions)
                fed |= f != 0 && f == function;
            if (!fed)
                continue;
            const std::string& cell = results.cell(s.letterColumn, row);
            const int n = text::countFields(cell);
            for (int i = 1; i <= n; ++i) {
                const ParsedEntry entry = parseEntry(text::fieldView(cell, i));
                if (entry.literal || entry.quantity != s.quantity)
                    continue;
                ColumnValue v = columnValue(entry, grid.cell(s.column, 1), source_.namef);
                auto& current = values[static_cast<size_t>(s.column)];
                if (!current || worse(v, *current, s.worst))
                    current = std::move(v);
            }
        }
    }
    return values;
}

void Filler::put(TMeasurementPage& page, int table, int column, int row, const std::string& value,
                 bool newRow) {
    const TStringGridAll2& grid = std::as_const(page).table(table);
    const std::string& current =
        row < grid.rowCount() && column < grid.colCount() ? grid.cell(column, row) : std::string();
    if (current == value)
        return;
    if (newRow || current.empty()) {
        page.setTableCell(table, column, row, value);
        ++report_.cellsFilled;
        return;
    }
    conflicts_.push_back({&page, table, column, row, value, current});
}

void Filler::fillGroup(const PlaceGroup& group, TMeasurementPage& page) {
    const bool rod = group.form == PageKind::LightningRod;
    const PageKind kind = measurementKindOf(group.form);
    const int keyColumn = rod ? rodtable::Joint : schedule::Circuit;
    RowFinder rows(std::as_const(page).table(0), keyColumn);
    RowFinder rcdRows(std::as_const(page).table(1), rcdtable::No);
    // Rows first, so that a table grows once to its new size.
    struct Place {
        std::string name;
        int row = 0;
        bool made = false;
    };
    std::vector<Place> places(group.places.size());
    int lastMade = -1;
    for (size_t i = 0; i < places.size(); ++i) {
        places[i].name = nodeName(source_.tree, group.places[i]);
        places[i].row = rows.take(places[i].name, places[i].made);
        if (places[i].made)
            lastMade = static_cast<int>(i);
    }
    if (lastMade >= 0) {
        const Place& last = places[static_cast<size_t>(lastMade)];
        page.setTableCell(0, keyColumn, last.row, last.name);
    }
    for (size_t i = 0; i < places.size(); ++i) {
        const std::string& name = places[i].name;
        const int row = places[i].row;
        const bool made = places[i].made;
        std::vector<PlaceRow> results;
        bool rcd = false;
        for (int r : placeRows(source_, group.places[i])) {
            results.push_back({r, functionOf(source_.results, r)});
            rcd |= isRcdFunction(results.back().function);
        }
        if (made) {
            ++report_.rowsAdded;
            page.setTableCell(0, rod ? rodtable::No : schedule::No, row, text::toText(row - 1));
            page.setTableCell(0, keyColumn, row, name);
        }
        const auto values = valuesOf(results, kind, 0, std::as_const(page).table(0));
        for (size_t c = 0; c < values.size(); ++c)
            if (values[c])
                put(page, 0, static_cast<int>(c), row, values[c]->text, made);
        if (rod)
            continue;

        if (!rcd)
            continue;
        const std::string number = std::as_const(page).table(0).cell(schedule::No, row);
        bool rcdMade = false;
        const int rcdRow = rcdRows.take(number, rcdMade);
        if (rcdMade) {
            ++report_.rowsAdded;
            page.setTableCell(1, rcdtable::No, rcdRow, number);
        }
        auto rcdValues = valuesOf(results, kind, 1, std::as_const(page).table(1));
        if (const std::string type = rcdTypeOf(source_.results, results); !type.empty())
            put(page, 1, rcdtable::Type, rcdRow, type, rcdMade);
        for (size_t c = 0; c < rcdValues.size(); ++c)
            if (rcdValues[c])
                put(page, 1, static_cast<int>(c), rcdRow, rcdValues[c]->text, rcdMade);
    }
}

void Filler::settleConflicts() {
    if (conflicts_.empty())
        return;
    bool replace = options_.typed == TypedValues::Replace;
    if (options_.typed == TypedValues::Ask && options_.ui) {
        const Conflict& first = conflicts_.front();
        const auto& grid = std::as_const(*first.page).table(first.table);
        std::string heading = grid.cell(first.column, 0);
        for (char& c : heading)
            if (c == '\r' || c == '\n')
                c = ' ';
        auto said = [this](std::string_view key) -> const std::string& {
            return options_.texts ? ownKeyText(*options_.texts, key) : ownKeyFallback(key);
        };
        const std::string message =
            text::withArgs(said("ProtTypedDiffer_40"),
                           {text::toText(static_cast<int64_t>(conflicts_.size())), heading,
                            text::toText(first.row - 1), first.typed, first.value}) +
            "\r" + said("ProtReplaceTyped_40");
        replace = options_.ui->messageDlg(message, DialogType::Confirmation,
                                          {DialogButton::Yes, DialogButton::No}) == modal::Yes;
    }
    for (const Conflict& c : conflicts_) {
        if (replace)
            c.page->setTableCell(c.table, c.column, c.row, c.value);
    }
    (replace ? report_.typedReplaced : report_.typedKept) = static_cast<int>(conflicts_.size());
}

FillReport Filler::run() {
    plan_ = planProtocol(source_.tree, source_.heading);
    for (const PlaceGroup& group : plan_.groups) {
        ensurePage(PageKind::Object, group.object, {});
        ensurePage(group.form, group.object, group.block);
        const TPages entry = ensurePage(measurementKindOf(group.form), group.object, group.block);
        fillGroup(group, *protocol_.measurementPage(entry));
    }
    for (const std::string& object : plan_.objects)
        ensurePage(PageKind::Object, object, {});
    settleConflicts();
    return report_;
}

} // namespace

ProtocolPlan planProtocol(const InstallationTree& tree, const PrintoutHeading& heading) {
    ProtocolPlan plan;
    const std::string installation = sanitiseNodeName(heading.text(PrintoutHeading::Site1));
    auto addObject = [&plan](const std::string& name) {
        for (const auto& o : plan.objects)
            if (o == name)
                return;
        plan.objects.push_back(name);
    };
    for (NodeHandle root : tree.children(NoNode)) {
        const auto& children = tree.children(root);
        bool structured = false;
        for (NodeHandle child : children)
            structured |= isGroupKind(tree.info(child).Kind);
        if (!structured) {
            addObject(installation);
            PlaceGroup group{PageKind::Block, installation, nodeName(tree, root), {}};
            collectPlaces(tree, root, group.places);
            plan.groups.push_back(std::move(group));
            continue;
        }
        const std::string object = nodeName(tree, root);
        addObject(object);
        // The group that places standing beside the group nodes belong to: -1 none yet, -2 a
        // bonding node, whose places get no page.
        int current = -1;
        for (NodeHandle child : children) {
            const uint8_t k = tree.info(child).Kind;
            if (k == kind::Gip) {
                current = -2;
            } else if (isGroupKind(k)) {
                PlaceGroup group{k == kind::Strelovod ? PageKind::LightningRod : PageKind::Block,
                                 object,
                                 nodeName(tree, child),
                                 {}};
                collectPlaces(tree, child, group.places);
                plan.groups.push_back(std::move(group));
                current = static_cast<int>(plan.groups.size()) - 1;
            } else {
                if (current == -2)
                    continue;
                if (current == -1) {
                    plan.groups.push_back({PageKind::Block, object, object, {}});
                    current = static_cast<int>(plan.groups.size()) - 1;
                }
                auto& places = plan.groups[static_cast<size_t>(current)].places;
                if (tree.childCount(child) == 0)
                    places.push_back(child);
                else
                    collectPlaces(tree, child, places);
            }
        }
    }
    return plan;
}

PageKind measurementKindOf(PageKind form) {
    return form == PageKind::LightningRod ? PageKind::LightningRodMeasurement
                                          : PageKind::BlockMeasurement;
}

PageIndex::PageIndex(const TProtocol& protocol) {
    pages_.reserve(static_cast<size_t>(protocol.pageCount()) * 2);
    for (const TPages& e : protocol.directory()) {
        if (const TFormPage* form = protocol.formPage(e))
            pages_.emplace(key(e.kind, form->objectName,
                               e.kind == PageKind::Object ? std::string() : form->blockName),
                           e);
        else if (const TMeasurementPage* m = protocol.measurementPage(e))
            pages_.emplace(key(e.kind, m->table(0).objectName, m->table(0).blockName), e);
    }
}

std::string PageIndex::key(PageKind kind, std::string_view object, std::string_view block) {
    std::string k(1, static_cast<char>(kind));
    k += object;
    k += '\0';
    k += block;
    return k;
}

std::optional<TPages> PageIndex::find(PageKind kind, std::string_view object,
                                      std::string_view block) const {
    auto it = pages_.find(key(kind, object, block));
    if (it == pages_.end())
        return std::nullopt;
    return it->second;
}

void PageIndex::add(const TPages& entry, std::string_view object, std::string_view block) {
    pages_.emplace(key(entry.kind, object, block), entry);
}

RowFinder::RowFinder(const TStringGridAll2& table, int keyColumn) {
    for (int r = 2; r < table.rowCount(); ++r) {
        bool used = false;
        for (int c = 0; c < table.colCount() && !used; ++c)
            used = !table.cell(c, r).empty();
        if (!used)
            continue;
        next_ = r + 1;
        if (keyColumn < table.colCount())
            rows_[table.cell(keyColumn, r)].push_back(r);
    }
}

int RowFinder::take(const std::string& name, bool& made) {
    auto it = rows_.find(name);
    if (it != rows_.end()) {
        size_t& used = used_[name];
        if (used < it->second.size()) {
            made = false;
            return it->second[used++];
        }
    }
    made = true;
    return next_++;
}

std::vector<int> placeRows(const ProtocolSource& source, NodeHandle place) {
    return selectViewRows(source.results, source.tree.nodeIds(place, Configuration::NamingMode));
}

int functionOf(const ResultsTable& table, int row) {
    return text::digitsToInt(text::fieldView(table.cell(col::Function, row), 1));
}

std::string formatCellNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    std::string s = buffer;
    if (s.find('e') != std::string::npos) {
        std::snprintf(buffer, sizeof buffer, "%.9f", value);
        s = buffer;
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    return s;
}

FillReport fillProtocol(TProtocol& protocol, const ProtocolSource& source,
                        const FillOptions& options) {
    return Filler(protocol, source, options).run();
}

} // namespace zarn
