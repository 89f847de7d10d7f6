// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/ProtocolFill.h"

#include "core/app/Configuration.h"
#include "core/app/ResultsView.h"
#include "core/app/ValueEntry.h"
#include "core/base/TextRoutines.h"
#include "core/inspection/FilledCells.h"
#include "core/inspection/ProtocolMapping.h"
#include "core/lang/Language.h"
#include "core/lang/LanguageKeys.h"
#include "core/lang/TextEncoding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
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

std::string nodeName(const InstallationTree& tree, NodeHandle h) {
    return sanitiseNodeName(tree.text(h));
}

// A cell's lines as one line, for a list.
std::string oneLine(std::string_view s) {
    return text::replaceChar(text::replaceChar(s, '\r', ' '), '\n', ' ');
}

// The text of one of this program's keys in the fill's language.
const std::string& said(const TLStr* texts, std::string_view key) {
    return texts ? ownKeyText(*texts, key) : ownKeyFallback(key);
}

// A row's name with the mark a fill gave a place that is gone taken off: `mark` (the
// language in use) or one of `others` (another language's).
struct GoneName {
    std::string_view base;
    bool marked = false;     // with `mark`
    bool markedElse = false; // with another language's mark
};
GoneName splitGoneMark(std::string_view name, std::string_view mark,
                       const std::vector<std::string>& others) {
    GoneName out{name};
    if (name.ends_with(mark)) {
        out.base.remove_suffix(mark.size());
        out.marked = true;
    } else {
        for (const std::string& other : others)
            if (!other.empty() && name.ends_with(other)) {
                out.base.remove_suffix(other.size());
                out.markedElse = true;
                break;
            }
    }
    out.base = text::trim(out.base);
    return out;
}

// The marks of the other languages of `options` (none without their folder), and the
// program's own.
std::vector<std::string> otherGoneMarks(const FillOptions& options) {
    std::vector<std::string> marks =
        options.languageDir.empty() ? std::vector<std::string>{}
                                    : textInEveryLanguage(options.languageDir, "ProtGoneMark_20");
    marks.push_back(ownKeyFallback("ProtGoneMark_20"));
    return marks;
}

// Every "." and "," of a number's text as `separator`.
std::string withSeparator(std::string text, char separator) {
    for (char& c : text)
        if (c == '.' || c == ',')
            c = separator;
    return text;
}

// Two cell texts that say the same: equal but for the decimal separator and spaces.
bool sameValue(std::string_view a, std::string_view b) {
    auto plain = [](std::string_view s) {
        std::string out;
        for (char c : s)
            if (c != ' ')
                out += c == ',' ? '.' : c;
        return out;
    };
    return plain(a) == plain(b);
}

// The value one column gets from a place: the worst of its results. Only the worst one's
// text is made, once all results are compared.
struct ColumnValue {
    double number = 0;   // as the entry has it
    double compared = 0; // in the base unit (Ω, s, A, V)
    bool numeric = false;
    bool failed = false; // "OVER", a failure mark, a limit on the wrong side
    size_t entry = 0;    // in the place's parsed entries
    UnitScale from;      // the entry's unit
    const std::string* unitName = nullptr;
};

// A failed result is worse than any number, a number worse than a text; among numbers (and
// among failed limits) the column's worst wins, else the first. A reading above the measuring
// range is a failure where higher is worse, and a text, shown only without a number, where
// higher is better.
bool worse(const ColumnValue& candidate, const ColumnValue& current, Worst worst) {
    if (candidate.failed != current.failed)
        return candidate.failed;
    if (candidate.numeric != current.numeric)
        return candidate.numeric;
    if (!candidate.numeric)
        return false;
    return worst == Worst::Lowest ? candidate.compared < current.compared
                                  : candidate.compared > current.compared;
}

// An entry's value as a column compares it.
ColumnValue columnValue(const ParsedEntry& entry, const UnitScale& from, Worst worst) {
    ColumnValue v;
    v.from = from;
    const auto number = text::strictNumber(entry.value);
    if (!number) {
        v.failed = entry.failed || isFailText(entry.value) ||
                   (isOverRange(entry.value) && overRangeFails(worst));
    } else {
        v.numeric = true;
        v.number = *number;
        v.compared = *number * from.factor;
        // A limit on the side of the fault says the value lies beyond it.
        v.failed = entry.failed || (entry.sign == '>' && worst == Worst::Highest) ||
                   (entry.sign == '<' && worst == Worst::Lowest);
    }
    return v;
}

// The value's text as the column of unit `to` shows it: converted to that unit when both
// have one base (kΩ becomes MΩ), else in its own unit with the unit named; a limit ("> 999")
// keeps its sign; numbers take `separator`.
std::string columnText(const ColumnValue& v, const ParsedEntry& entry, const UnitScale& to,
                       char separator) {
    std::string out;
    if (entry.sign) {
        out += entry.sign;
        out += ' ';
    }
    const std::string_view value = text::trim(entry.value);
    if (!v.numeric) {
        out += value;
        return out;
    }
    const bool sameBase = !to.base.empty() && to.base == v.from.base;
    if (sameBase && v.from.factor != to.factor) {
        out += withSeparator(formatCellNumber(v.number * v.from.factor / to.factor), separator);
        return out;
    }
    const size_t start = out.size();
    out += value;
    for (size_t i = start; i < out.size(); ++i)
        if (out[i] == '.' || out[i] == ',')
            out[i] = separator;
    if (!sameBase && !v.unitName->empty()) {
        out += ' ';
        out += *v.unitName;
    }
    return out;
}

using PlaceRow = PlaceResultRows::Row;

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

class Filler {
public:
    Filler(TProtocol& protocol, const ProtocolSource& source, const FillOptions& options)
        : protocol_(protocol), source_(source), options_(options),
          separator_(said(options.texts, "ProtDecimalSeparator_3").empty()
                         ? '.'
                         : said(options.texts, "ProtDecimalSeparator_3")[0]) {}

    FillReport run();

private:
    TPages addPage(PageKind kind, const PlaceGroup* group, const std::string& object);
    int objectPage(const std::string& object);
    void renameObjects(const ProtocolPlaces& places);
    void renameForm(int entry, const PlaceGroup& group);
    void fillGroup(const PlaceGroup& group, const GroupPages& at, TMeasurementPage& page,
                   int entry);
    using ColumnValues = std::vector<std::optional<ColumnValue>>;
    // The worst value of each mapped column of both tables for a place.
    void valuesOf(const std::vector<PlaceRow>& rows, PageKind page, const TMeasurementPage& grids,
                  ColumnValues (&values)[2]) const;
    // The text a column shows for the value valuesOf found for it.
    std::string textOf(const ColumnValue& v, const TMeasurementPage& grids, int table,
                       int column) const;
    // A cell the fill owns (names, numbers, marks): counted as a rename when it changes.
    void setOwn(TMeasurementPage& page, int table, int column, int row, const std::string& text);
    // The board's name in what the fill lists, with its number where boards share the name.
    std::string boardOf(PageKind form, const std::string& object, const std::string& block,
                        const std::string& number) const;
    // The numbers of each column the fill wrote a value into, on every row of the page (rows
    // of places that are gone too), in the fill's decimal separator: a column never mixes
    // "0.25" and "0,25".
    void harmoniseSeparators(TMeasurementPage& page);
    // Rows of places that are gone keep what they hold, marked, and are named.
    void markGone(TMeasurementPage& page, int keyColumn, const std::string& block,
                  const std::vector<int>& rows);
    // A column's heading on one line, in the language of the fill as the printout gives it;
    // the table's own where that language has none.
    std::string headingOf(const TMeasurementPage& page, int table, int column) const;
    // A measured cell.
    void put(TMeasurementPage& page, int entry, int table, int column, int row,
             const std::string& value, const PlaceGroup& group, const std::string& name);
    // The measured cells of one row: each column with a value takes it and counts as filled;
    // a cell filled before that has no value now is emptied and listed; a typed one stays.
    void putRow(TMeasurementPage& page, FilledCells& record, int entry, int table, int row,
                const ColumnValues& values, const PlaceGroup& group, const std::string& name);

    TProtocol& protocol_;
    const ProtocolSource& source_;
    const FillOptions& options_;
    const char separator_;
    const std::string& goneMark_ = said(options_.texts, "ProtGoneMark_20");
    // The marks of the other languages, read at the first row of a place that is gone.
    std::optional<std::vector<std::string>> otherGoneMarks_;
    const ProtocolPlan* plan_ = nullptr;
    std::unordered_map<std::string, int> objectPages_; // object name -> directory entry
    std::unordered_map<std::string, int> boardNames_;  // (object, block) -> boards so named
    FillReport report_;
    // (table, column) of the page being filled that the fill wrote a value into.
    std::set<std::pair<int, int>> written_;
    PlaceResultRows resultRows_{source_};
    // The units of the result codes, and of the columns of the page being filled.
    const UnitScale& unitOf(int code, const std::string& name) const {
        if (code < 0 || code >= static_cast<int>(units_.size()))
            return scratch_ = unitScale(name);
        auto& u = units_[static_cast<size_t>(code)];
        if (!u)
            u = unitScale(name);
        return *u;
    }
    const UnitScale& columnUnit(const TStringGridAll2& grid, int table, int column) const {
        auto& u = columnUnits_[static_cast<size_t>(table & 1)];
        if (u.size() <= static_cast<size_t>(column))
            u.resize(static_cast<size_t>(column) + 1);
        auto& c = u[static_cast<size_t>(column)];
        if (!c)
            c = unitScale(text::trim(grid.cell(column, 1)));
        return *c;
    }
    mutable std::vector<std::optional<UnitScale>> units_ =
        std::vector<std::optional<UnitScale>>(1000);
    mutable std::array<std::vector<std::optional<UnitScale>>, 2> columnUnits_;
    mutable UnitScale scratch_;
    mutable std::vector<ParsedEntry> entries_; // of the place being filled
    // Columns of each table that a result of the place gives with an empty value.
    mutable std::set<int> blank_[2];
};

TPages Filler::addPage(PageKind kind, const PlaceGroup* group, const std::string& object) {
    const TPages entry = addNewPage(protocol_, kind, options_.defaults);
    ++report_.pagesAdded;
    if (TFormPage* form = protocol_.formPage(entry)) {
        form->objectName = object;
        switch (kind) {
        case PageKind::Object: {
            form->setEdit(ObjectNameEdit, object);
            form->setEdit(BlockCountEdit, text::toText(blockCount(*plan_, object)));
            form->setEdit(TestDateEdit, options_.testDate);
            break;
        }
        case PageKind::Block:
            form->blockName = group->block;
            form->number = group->number;
            form->setEdit(BlockTestedEdit, group->block);
            form->setEdit(BlockCompliesEdit, group->block);
            break;
        case PageKind::LightningRod:
            form->blockName = group->block;
            form->number = group->number;
            form->setEdit(RodSetEdit, group->block);
            break;
        default:
            break;
        }
    } else if (TMeasurementPage* m = protocol_.measurementPage(entry)) {
        for (int t = 0; t < 2; ++t) {
            m->setObjectName(t, object);
            m->setBlockName(t, group->block);
        }
        m->setSubText(0, 1, pageNumberText(group->number));
    }
    return entry;
}

int Filler::objectPage(const std::string& object) {
    if (auto it = objectPages_.find(object); it != objectPages_.end())
        return it->second;
    if (options_.namesOnly)
        return 0;
    addPage(PageKind::Object, nullptr, object);
    return objectPages_[object] = protocol_.pageCount();
}

// A page found again whose object has another name now (a corrected test site, a renamed
// object) takes the new name; the object line follows where it still holds the old one.
void Filler::renameObjects(const ProtocolPlaces& places) {
    const auto& directory = protocol_.directory();
    for (size_t i = 0; i < directory.size(); ++i)
        if (directory[i].kind == PageKind::Object)
            objectPages_.emplace(protocol_.formPage(directory[i])->objectName,
                                 static_cast<int>(i) + 1);
    for (size_t g = 0; g < plan_->groups.size(); ++g) {
        const int entry = places.groups()[g].measurement;
        if (!entry)
            continue;
        const std::string& now = plan_->groups[g].object;
        const std::string old =
            std::as_const(protocol_).measurementPage(protocol_.entry(entry))->table(0).objectName;
        if (old == now || objectPages_.count(now))
            continue;
        auto it = objectPages_.find(old);
        if (it == objectPages_.end())
            continue;
        TFormPage& page = *protocol_.formPage(protocol_.entry(it->second));
        page.objectName = now;
        if (page.edit(ObjectNameEdit) == old)
            page.setEdit(ObjectNameEdit, now);
        ++report_.renamed;
        objectPages_[now] = it->second;
        objectPages_.erase(it);
    }
}

// A block or lightning-rod page found again takes its group's names; the edits that name the
// block follow where they still hold the old name.
void Filler::renameForm(int entry, const PlaceGroup& group) {
    TFormPage& page = *protocol_.formPage(protocol_.entry(entry));
    // The page carries its board's number from now on, as its measurement page does.
    if (page.number != group.number) {
        page.number = group.number;
        ++report_.renamed;
    }
    if (page.objectName == group.object && page.blockName == group.block)
        return;
    const std::string old = page.blockName;
    page.objectName = group.object;
    page.blockName = group.block;
    for (int edit : group.form == PageKind::Block
                        ? std::vector<int>{BlockTestedEdit, BlockCompliesEdit}
                        : std::vector<int>{RodSetEdit})
        if (page.edit(edit) == old)
            page.setEdit(edit, group.block);
    ++report_.renamed;
}

// The column sources of each function code, in mapping order.
const std::vector<const ColumnSource*>& sourcesOf(int function) {
    static const auto table = [] {
        std::array<std::vector<const ColumnSource*>, 256> t;
        for (const ColumnSource& s : columnSources())
            for (uint8_t f : s.functions)
                if (f != 0)
                    t[f].push_back(&s);
        return t;
    }();
    static const std::vector<const ColumnSource*> none;
    return function > 0 && function < 256 ? table[static_cast<size_t>(function)] : none;
}

void Filler::valuesOf(const std::vector<PlaceRow>& rows, PageKind page,
                      const TMeasurementPage& grids, ColumnValues (&values)[2]) const {
    for (int t = 0; t < 2; ++t) {
        values[t].assign(static_cast<size_t>(grids.table(t).colCount()), std::nullopt);
        blank_[t].clear();
    }
    const auto& results = source_.results;
    entries_.clear();
    for (const auto [row, function] : rows) {
        int parsedColumn = -1;
        size_t first = entries_.size();
        for (const ColumnSource* s : sourcesOf(function)) {
            const TStringGridAll2& grid = grids.table(s->table);
            if (s->page != page || s->column >= grid.colCount())
                continue;
            // Each value cell of a row is taken apart once.
            if (parsedColumn != s->letterColumn) {
                parsedColumn = s->letterColumn;
                first = entries_.size();
                std::string_view cell = results.cell(s->letterColumn, row);
                while (!cell.empty()) {
                    const size_t end = std::min(cell.find(text::CR), cell.size());
                    entries_.push_back(parseEntry(cell.substr(0, end)));
                    cell.remove_prefix(std::min(end + 1, cell.size()));
                }
            }
            for (size_t e = first; e < entries_.size(); ++e) {
                const ParsedEntry& entry = entries_[e];
                if (entry.literal || entry.quantity != s->quantity)
                    continue;
                // An empty value is no value, and no reason to empty the cell either.
                if (!entry.failed && text::trim(entry.value).empty()) {
                    blank_[s->table].insert(s->column);
                    continue;
                }
                const std::string& unitName = source_.namef.unit(entry.unit);
                ColumnValue v = columnValue(entry, unitOf(entry.unit, unitName), s->worst);
                v.entry = e;
                v.unitName = &unitName;
                auto& current = values[s->table][static_cast<size_t>(s->column)];
                if (!current || worse(v, *current, s->worst))
                    current = std::move(v);
            }
        }
    }
}

std::string Filler::textOf(const ColumnValue& v, const TMeasurementPage& grids, int table,
                           int column) const {
    return columnText(v, entries_[v.entry], columnUnit(grids.table(table), table, column),
                      separator_);
}

void Filler::setOwn(TMeasurementPage& page, int table, int column, int row,
                    const std::string& text) {
    const TStringGridAll2& grid = std::as_const(page).table(table);
    if (row < grid.rowCount() && column < grid.colCount() && grid.cell(column, row) == text)
        return;
    page.setTableCell(table, column, row, text);
    ++report_.renamed;
}

std::string Filler::headingOf(const TMeasurementPage& page, int table, int column) const {
    if (options_.texts) {
        const auto rows = TMeasurementPage::headerRows(page.kind(), table, *options_.texts);
        if (static_cast<size_t>(column) < rows[0].size() &&
            !rows[0][static_cast<size_t>(column)].empty())
            return oneLine(rows[0][static_cast<size_t>(column)]);
    }
    return oneLine(page.table(table).cell(column, 0));
}

// Whether the schedule's row of the same place already lists this change of the RCD table.
bool listedForSchedule(const std::vector<ReplacedValue>& list, const ReplacedValue& v) {
    return std::any_of(list.rbegin(), list.rend(), [&](const ReplacedValue& r) {
        return r.entry == v.entry && r.table == 0 && r.place == v.place && r.column == v.column &&
               r.before == v.before && r.after == v.after;
    });
}

void Filler::put(TMeasurementPage& page, int entry, int table, int column, int row,
                 const std::string& value, const PlaceGroup& group, const std::string& name) {
    static const std::string none;
    const TStringGridAll2& grid = std::as_const(page).table(table);
    const std::string& now =
        row < grid.rowCount() && column < grid.colCount() ? grid.cell(column, row) : none;
    // The same value in another decimal separator is no change: a refill that brings
    // nothing new leaves every byte (and the saved flag) as it was.
    if (now == value || (!text::trim(now).empty() && sameValue(now, value)))
        return;
    const std::string current = now; // the table may be copied or grown below
    page.setTableCell(table, column, row, value);
    written_.emplace(table, column);
    if (text::trim(current).empty())
        ++report_.cellsFilled;
    else {
        ReplacedValue replaced{boardOf(group.form, group.object, group.block, group.number) +
                                   " / " + name,
                               headingOf(page, table, column),
                               current,
                               value,
                               entry,
                               table,
                               row,
                               column};
        // The RCD table repeats the schedule's IΔN and tΔ: the same change is listed once.
        if (table != 1 || !listedForSchedule(report_.replaced, replaced))
            report_.replaced.push_back(std::move(replaced));
    }
}

void Filler::putRow(TMeasurementPage& page, FilledCells& record, int entry, int table, int row,
                    const ColumnValues& values, const PlaceGroup& group, const std::string& name) {
    const PageKind kind = page.kind();
    const int columns = std::as_const(page).table(table).colCount();
    for (int c = 0; c < columns; ++c) {
        if (!isMeasuredColumn(kind, table, c))
            continue;
        const auto& value = static_cast<size_t>(c) < values.size() ? values[static_cast<size_t>(c)]
                                                                   : std::optional<ColumnValue>();
        if (value) {
            put(page, entry, table, c, row, textOf(*value, page, table, c), group, name);
            record.setFilled(c, row, true);
            continue;
        }
        if (!record.filled(c, row) || blank_[table].count(c))
            continue; // typed, or empty: the user's; or a result without a value
        record.setFilled(c, row, false);
        const TStringGridAll2& grid = std::as_const(page).table(table);
        if (row >= grid.rowCount() || grid.cell(c, row).empty())
            continue;
        const std::string before = grid.cell(c, row);
        page.setTableCell(table, c, row, "");
        ReplacedValue emptied{boardOf(group.form, group.object, group.block, group.number) + " / " +
                                  name,
                              headingOf(page, table, c),
                              before,
                              {},
                              entry,
                              table,
                              row,
                              c};
        // The RCD table repeats the schedule's IΔN and tΔ: the same cell is listed once.
        if (table != 1 || !listedForSchedule(report_.emptied, emptied))
            report_.emptied.push_back(std::move(emptied));
        else
            ++report_.otherChanges;
    }
}

std::string Filler::boardOf(PageKind form, const std::string& object, const std::string& block,
                            const std::string& number) const {
    const auto it = boardNames_.find(pageNameKey(form, object, block));
    return it != boardNames_.end() && it->second > 1 && !number.empty()
               ? block + " (" + number + ")"
               : block;
}

void Filler::fillGroup(const PlaceGroup& group, const GroupPages& at, TMeasurementPage& page,
                       int entry) {
    const bool rod = group.form == PageKind::LightningRod;
    const PageKind kind = measurementKindOf(group.form);
    const int keyColumn = rod ? rodtable::Joint : schedule::Circuit;
    const int noColumn = rod ? rodtable::No : schedule::No;
    for (auto& units : columnUnits_)
        units.clear();
    written_.clear();
    std::vector<int> rows = at.rows;
    std::vector<bool> made(rows.size(), false);
    int nextRow = at.nextRow;
    int nextRcdRow = at.nextRcdRow;
    if (!options_.namesOnly) {
        // New rows first, so that a table grows once to its new size.
        int last = -1;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] < 0) {
                rows[i] = nextRow++;
                made[i] = true;
                last = rows[i];
            }
        if (last >= 0)
            page.setTableCell(0, noColumn, last, "");
    }
    // A page of an earlier version numbers its rows now. Its rows of places that are gone
    // give up a number that a place has now, so that the number finds one row.
    if (!at.numbered) {
        std::unordered_map<std::string, bool> numbers;
        for (const std::string& n : group.numbers)
            numbers[n] = true;
        const TStringGridAll2& t = std::as_const(page).table(0);
        for (int r : at.goneRows)
            if (numbers.count(std::string(text::trim(t.cell(noColumn, r)))))
                page.setTableCell(0, noColumn, r, "");
        if (!rod) {
            const TStringGridAll2& rcd = std::as_const(page).table(1);
            std::vector<bool> taken(static_cast<size_t>(std::max(rcd.rowCount(), 0)), false);
            for (int r : at.rcdRows)
                if (r >= 0)
                    taken[static_cast<size_t>(r)] = true;
            for (int r = 2; r < rcd.rowCount(); ++r)
                if (!taken[static_cast<size_t>(r)] &&
                    numbers.count(std::string(text::trim(rcd.cell(rcdtable::No, r)))))
                    page.setTableCell(1, rcdtable::No, r, "");
        }
    }
    if (pageNumberOf(std::as_const(page).table(0)) != group.number) {
        page.setSubText(0, 1, pageNumberText(group.number));
        ++report_.renamed;
    }

    FilledCells record[2] = {FilledCells(std::as_const(page).table(0)),
                             FilledCells(std::as_const(page).table(1))};
    if (!options_.namesOnly) {
        record[0].startRecord();
        if (!rod)
            record[1].startRecord();
    }
    ColumnValues values[2];
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = rows[i];
        if (row < 0)
            continue;
        const std::string name = nodeName(source_.tree, group.places[i]);
        const std::string& number = group.numbers[i];
        if (made[i]) {
            ++report_.rowsAdded;
            page.setTableCell(0, noColumn, row, number);
            page.setTableCell(0, keyColumn, row, name);
        } else {
            setOwn(page, 0, noColumn, row, number);
            setOwn(page, 0, keyColumn, row, name);
        }
        if (!rod && at.rcdRows[i] >= 0)
            setOwn(page, 1, rcdtable::No, at.rcdRows[i], number);
        if (options_.namesOnly)
            continue;
        // The row is the fill's: its place's from now on.
        record[0].setFilled(noColumn, row, true);
        record[0].setGone(row, false);

        const auto& results = resultRows_.of(group.places[i]);
        bool rcd = false;
        for (const auto& r : results)
            rcd |= isRcdFunction(r.function);
        valuesOf(results, kind, std::as_const(page), values);
        putRow(page, record[0], entry, 0, row, values[0], group, name);
        if (rod)
            continue;
        int rcdRow = at.rcdRows[i];
        if (!rcd) {
            // An RCD row of last time without an RCD test now: what a fill wrote there goes.
            if (rcdRow >= 0) {
                record[1].setFilled(rcdtable::No, rcdRow, true);
                putRow(page, record[1], entry, 1, rcdRow, {}, group, name);
            }
            continue;
        }
        if (rcdRow < 0) {
            rcdRow = nextRcdRow++;
            ++report_.rowsAdded;
            page.setTableCell(1, rcdtable::No, rcdRow, number);
        }
        record[1].setFilled(rcdtable::No, rcdRow, true);
        // The RCD type is the user's once typed: the results only fill an empty cell.
        const TStringGridAll2& rcdTable = std::as_const(page).table(1);
        if (rcdRow >= rcdTable.rowCount() ||
            text::trim(rcdTable.cell(rcdtable::Type, rcdRow)).empty())
            if (const std::string type = rcdTypeOf(source_.results, results); !type.empty())
                put(page, entry, 1, rcdtable::Type, rcdRow, type, group, name);
        putRow(page, record[1], entry, 1, rcdRow, values[1], group, name);
    }
    if (options_.namesOnly)
        return;
    // A record written where the values were already there (a page of an earlier version)
    // changes the file all the same.
    for (int n = 0; n < 2; ++n) {
        const std::string before = std::as_const(page).table(n).subText(FilledCells::SubText);
        record[n].storeInto(page, n);
        if (std::as_const(page).table(n).subText(FilledCells::SubText) != before)
            ++report_.otherChanges;
    }

    markGone(page, keyColumn, boardOf(group.form, group.object, group.block, group.number),
             at.goneRows);
    harmoniseSeparators(page);
}

// A number as the fill writes one: digits with at most one separator, after the sign of a
// limit ("> 999", "0,25"); text and numbers with units stay as they are.
bool isPlainNumber(std::string_view cell) {
    std::string_view t = text::trim(cell);
    if (!t.empty() && (t.front() == '>' || t.front() == '<'))
        t = text::trim(t.substr(1));
    return !t.empty() && text::strictNumber(t).has_value() &&
           t.find_first_not_of("0123456789.,") == std::string_view::npos;
}

void Filler::harmoniseSeparators(TMeasurementPage& page) {
    for (const auto& [table, column] : written_) {
        // The table is looked up for each row: a write may give the page a copy of it.
        for (int r = 2; r < std::as_const(page).table(table).rowCount(); ++r) {
            const std::string& cell = std::as_const(page).table(table).cell(column, r);
            if (!isPlainNumber(cell))
                continue;
            std::string shown = withSeparator(cell, separator_);
            if (shown == cell)
                continue;
            page.setTableCell(table, column, r, shown);
            ++report_.otherChanges;
        }
    }
}

void Filler::markGone(TMeasurementPage& page, int keyColumn, const std::string& block,
                      const std::vector<int>& rows) {
    const std::string& mark = goneMark_;
    if (!rows.empty() && !otherGoneMarks_)
        otherGoneMarks_ = otherGoneMarks(options_);
    // The record says which rows are gone, in any language: they are not checked, and print
    // apart.
    FilledCells record(std::as_const(page).table(0));
    std::set<int> markedBefore;
    for (int r : rows)
        if (record.gone(r))
            markedBefore.insert(r);
    if (!rows.empty())
        record.startRecord();
    for (int r : rows)
        record.setGone(r, true);
    const std::string before = std::as_const(page).table(0).subText(FilledCells::SubText);
    record.storeInto(page, 0);
    if (std::as_const(page).table(0).subText(FilledCells::SubText) != before)
        ++report_.otherChanges;
    for (int r : rows) {
        const std::string name = std::as_const(page).table(0).cell(keyColumn, r);
        const auto [base, marked, markedElse] = splitGoneMark(name, mark, *otherGoneMarks_);
        report_.gone.push_back(block + " / " + oneLine(base));
        // A row marked before keeps its name as it stands, whatever the language of the fill
        // that marked it (the record knows it without the languages' files; a file without
        // a record by the mark of any of them): a refill that brings nothing new changes no
        // byte.
        if (!marked && !markedElse && !markedBefore.count(r)) {
            page.setTableCell(0, keyColumn, r,
                              base.empty() ? mark : std::string(base) + " " + mark);
            ++report_.marked;
        }
    }
}

FillReport Filler::run() {
    report_.codePage = options_.codePage;
    // Every page and row is found before the fill changes any.
    const ProtocolPlaces places(protocol_, source_);
    plan_ = &places.plan();
    // Boards of one name are told apart in what the fill lists by their numbers.
    for (const PlaceGroup& group : plan_->groups)
        ++boardNames_[pageNameKey(group.form, group.object, group.block)];
    for (const GonePage& gone : places.gonePages()) {
        const TMeasurementPage& page =
            *protocol_.measurementPage(protocol_.entry(gone.measurement));
        ++boardNames_[pageNameKey(formKindOf(page.kind()), page.table(0).objectName,
                                  page.table(0).blockName)];
    }
    renameObjects(places);
    for (size_t g = 0; g < plan_->groups.size(); ++g) {
        const PlaceGroup& group = plan_->groups[g];
        const GroupPages& at = places.groups()[g];
        objectPage(group.object);
        if (at.form)
            renameForm(at.form, group);
        else if (!options_.namesOnly)
            addPage(group.form, &group, group.object);
        int entry = at.measurement;
        if (entry) {
            TMeasurementPage& page = *protocol_.measurementPage(protocol_.entry(entry));
            const TStringGridAll2& t = std::as_const(page).table(0);
            if (t.objectName != group.object || t.blockName != group.block)
                ++report_.renamed;
            for (int n = 0; n < 2; ++n) {
                page.setObjectName(n, group.object);
                page.setBlockName(n, group.block);
            }
        } else if (options_.namesOnly) {
            continue;
        } else {
            addPage(measurementKindOf(group.form), &group, group.object);
            entry = protocol_.pageCount();
        }
        fillGroup(group, at, *protocol_.measurementPage(protocol_.entry(entry)), entry);
    }
    for (const std::string& object : plan_->objects)
        objectPage(object);
    // The pages of a board or lightning rod that is gone keep every row, marked.
    if (!options_.namesOnly)
        for (const GonePage& gone : places.gonePages()) {
            TMeasurementPage& page = *protocol_.measurementPage(protocol_.entry(gone.measurement));
            const TStringGridAll2& t = std::as_const(page).table(0);
            const PageKind form = formKindOf(page.kind());
            markGone(page, form == PageKind::LightningRod ? rodtable::Joint : schedule::Circuit,
                     boardOf(form, t.objectName, t.blockName, pageNumberOf(t)), gone.goneRows);
        }
    return report_;
}

} // namespace

std::map<std::pair<int32_t, int32_t>, std::string> gonePlaceNames(const TProtocol& protocol,
                                                                  const ProtocolSource& source,
                                                                  const FillOptions& options) {
    std::map<std::pair<int32_t, int32_t>, std::string> out;
    const ProtocolPlaces places(protocol, source);
    const std::string& mark = said(options.texts, "ProtGoneMark_20");
    std::optional<std::vector<std::string>> others;
    // The rows of a block's measurement page: "#3" is block 3, a row's "5" its element 5.
    auto take = [&](int measurement, const std::vector<int>& rows, bool wholeBoard) {
        const TMeasurementPage* page = protocol.measurementPage(protocol.entry(measurement));
        if (!page || page->kind() != PageKind::BlockMeasurement)
            return;
        const TStringGridAll2& t = page->table(0);
        const auto block = text::strictInt(pageNumberOf(t));
        if (!block)
            return;
        if (wholeBoard && !text::trim(t.blockName).empty())
            out.emplace(std::pair{*block, 0}, std::string(text::trim(t.blockName)));
        if (!rows.empty() && !others)
            others = otherGoneMarks(options);
        for (int r : rows) {
            const auto element = text::strictInt(text::trim(t.cell(schedule::No, r)));
            const GoneName name = splitGoneMark(t.cell(schedule::Circuit, r), mark, *others);
            if (element && *element != 0 && !name.base.empty())
                out.emplace(std::pair{*block, *element}, std::string(name.base));
        }
    };
    for (const GroupPages& at : places.groups())
        if (at.measurement)
            take(at.measurement, at.goneRows, false);
    for (const GonePage& gone : places.gonePages())
        take(gone.measurement, gone.goneRows, true);
    return out;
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

std::vector<std::string> fillReportLines(const FillReport& report, const TLStr* texts) {
    std::vector<std::string> lines;
    const int cp = report.codePage;
    if (!report.replaced.empty())
        lines.push_back(utf8Message(said(texts, "ProtReplaced_40"),
                                    {text::toText(static_cast<int64_t>(report.replaced.size()))},
                                    cp));
    for (const ReplacedValue& v : report.replaced)
        lines.push_back(utf8Message(said(texts, "ProtReplacedLine_40"),
                                    {v.place, v.column, oneLine(v.before), oneLine(v.after)}, cp));
    for (const ReplacedValue& v : report.emptied)
        lines.push_back(utf8Message(said(texts, "ProtEmptiedLine_40"),
                                    {v.place, v.column, oneLine(v.before)}, cp));
    for (const std::string& place : report.gone)
        lines.push_back(utf8Message(said(texts, "ProtGone_40"), {place}, cp));
    return lines;
}

} // namespace zarn
