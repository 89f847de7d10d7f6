// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/ProtocolPlaces.h"

#include "core/app/Configuration.h"
#include "core/app/ResultsView.h"
#include "core/base/TextRoutines.h"
#include "core/inspection/FilledCells.h"
#include "core/inspection/ProtocolMapping.h"

#include <algorithm>
#include <functional>

namespace zarn {

namespace {

// True for the node kinds that make a root a structured object in planProtocol. Gip counts here,
// so a root with only bonding children is structured, but planProtocol gives Gip children no page.
bool isGroupKind(uint8_t k) {
    return k == kind::Block || k == kind::Strelovod || k == kind::Gip || k == kind::Circuit;
}

// Tree names pass through sanitiseNodeName here, so a group's names and a place's name for row
// lookup take the same form the plan writes.
std::string nodeName(const InstallationTree& tree, NodeHandle h) {
    return sanitiseNodeName(tree.text(h));
}

// The number of a node below `top` (excluded): the Ids on the way down, joined by ".".
std::string numberBelow(const InstallationTree& tree, NodeHandle node, NodeHandle top) {
    // Walks up from `node` and puts each Id in front, so a node with Id 2 whose parent has Id 4
    // directly under `top` gives "4.2". If `node` is `top`, the result is empty. If `top` is not
    // an ancestor, the walk runs to the root and every Id on the way is included.
    std::string number;
    for (NodeHandle n = node; n != NoNode && n != top; n = tree.parent(n))
        number = text::toText(tree.info(n).Id) + (number.empty() ? "" : "." + number);
    return number;
}

// The places below a node: its descendants without children, in tree order.
void collectPlaces(const InstallationTree& tree, NodeHandle node, std::vector<NodeHandle>& out) {
    // Recursive: a childless child is a place, and any other child is searched further. `node`
    // itself is never added, so a childless `node` yields no places.
    for (NodeHandle child : tree.children(node)) {
        if (tree.childCount(child) == 0)
            out.push_back(child);
        else
            collectPlaces(tree, child, out);
    }
}

// Rows of a table found by the text of one column (data rows from 2 that hold any text). Each
// key hands out its rows in order, so that two places of one key keep two rows.
class RowFinder {
public:
    // `own`: which rows may be found (those a fill made); every row without.
    RowFinder(const TStringGridAll2& table, int keyColumn, bool trimmed,
              const std::function<bool(int)>& own = {})
        : trimmed_(trimmed) {
        // Scans data rows from 2 and skips rows with no text in any cell. `next_` follows the last
        // row with text even if `own` rejects it. Example: key column rows 2 "5", 3 empty, 4 "5"
        // gives key "5" the rows [2, 4], and next() is 5.
        for (int r = 2; r < table.rowCount(); ++r) {
            bool used = false;
            for (int c = 0; c < table.colCount() && !used; ++c)
                used = !table.cell(c, r).empty();
            if (!used)
                continue;
            next_ = r + 1;
            if (keyColumn < table.colCount() && (!own || own(r)))
                rows_[key(table.cell(keyColumn, r))].push_back(r);
        }
    }
    // The next row of `name` not handed out yet; -1 none.
    int take(std::string_view name) {
        // Each key keeps a count of the rows it has handed out. With rows [2, 4], the first two
        // takes of "5" give 2 and 4, and a third gives -1.
        auto it = rows_.find(key(name));
        if (it == rows_.end())
            return -1;
        size_t& used = used_[it->first];
        return used < it->second.size() ? it->second[used++] : -1;
    }
    // The row after the last one in use.
    int next() const { return next_; }

private:
    // Trimming is chosen per finder. Numbers are matched trimmed. Names on an unnumbered schedule
    // page are matched exactly as written.
    std::string key(std::string_view s) const { return std::string(trimmed_ ? text::trim(s) : s); }
    bool trimmed_;
    std::unordered_map<std::string, std::vector<int>> rows_;
    std::unordered_map<std::string, size_t> used_;
    // Stays 2 when no data row holds any text.
    int next_ = 2;
};

// Packs the entry above bit 33, the low bit of the table at bit 32 and the row in the low 32 bits.
// Example: entry 3, table 1, row 5 gives (3 << 33) | (1 << 32) | 5, so the two tables of one page
// never collide.
uint64_t rowKey(int entry, int table, int row) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(entry)) << 33) |
           (static_cast<uint64_t>(table & 1) << 32) | static_cast<uint32_t>(row);
}

} // namespace

ProtocolPlan planProtocol(const InstallationTree& tree, const PrintoutHeading& heading) {
    ProtocolPlan plan;
    // Blocks from unstructured roots all fall under this one object, named from heading line
    // Site1.
    const std::string installation = sanitiseNodeName(heading.text(PrintoutHeading::Site1));
    std::unordered_set<std::string> objects; // those in plan.objects
    // The set keeps plan.objects free of repeats while keeping the order in which objects are
    // first seen.
    auto addObject = [&plan, &objects](const std::string& name) {
        if (objects.insert(name).second)
            plan.objects.push_back(name);
    };
    // Numbers are counted below the group's own node, so a place directly under it gets just its
    // Id ("5"), and a deeper one gets a dotted path ("4.2").
    auto numberAll = [&tree](PlaceGroup& group, NodeHandle top) {
        group.numbers.reserve(group.places.size());
        for (NodeHandle place : group.places)
            group.numbers.push_back(numberBelow(tree, place, top));
    };
    for (NodeHandle root : tree.children(NoNode)) {
        const auto& children = tree.children(root);
        // One group-kind child among plain ones is enough to make the whole root structured.
        bool structured = false;
        for (NodeHandle child : children)
            structured |= isGroupKind(tree.info(child).Kind);
        const std::string rootNumber = text::toText(tree.info(root).Id);
        // This is an instrument block: one Block group whose number is the root's Id and whose
        // block name is the root's name.
        if (!structured) {
            addObject(installation);
            PlaceGroup group{PageKind::Block, installation, nodeName(tree, root),
                             rootNumber,      {},           {}};
            collectPlaces(tree, root, group.places);
            numberAll(group, root);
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
            // Plain places after a bonding node are skipped until the next group node resets
            // `current`.
            if (k == kind::Gip) {
                current = -2;
            } else if (isGroupKind(k)) {
                // Strelovod gets a lightning-rod page. Block and Circuit get a block page. The
                // number joins root and child Ids, for example "2.4".
                PlaceGroup group{k == kind::Strelovod ? PageKind::LightningRod : PageKind::Block,
                                 object,
                                 nodeName(tree, child),
                                 rootNumber + "." + text::toText(tree.info(child).Id),
                                 {},
                                 {}};
                collectPlaces(tree, child, group.places);
                numberAll(group, child);
                plan.groups.push_back(std::move(group));
                // Plain siblings that come after this child join this group.
                current = static_cast<int>(plan.groups.size()) - 1;
            } else {
                if (current == -2)
                    continue;
                // Places before any group node go to a group named after the object itself,
                // carrying the root's bare number (page "#2"). It is made once, because `current`
                // then points at it.
                if (current == -1) {
                    plan.groups.push_back({PageKind::Block, object, object, rootNumber, {}, {}});
                    current = static_cast<int>(plan.groups.size()) - 1;
                }
                PlaceGroup& group = plan.groups[static_cast<size_t>(current)];
                const size_t first = group.places.size();
                // A childless plain child is itself a place. Otherwise only its descendants are
                // places.
                if (tree.childCount(child) == 0)
                    group.places.push_back(child);
                else
                    collectPlaces(tree, child, group.places);
                // Beside the group node, a place counts from the root.
                for (size_t i = first; i < group.places.size(); ++i)
                    group.numbers.push_back(numberBelow(tree, group.places[i], root));
            }
        }
    }
    return plan;
}

PageKind measurementKindOf(PageKind form) {
    // Every kind other than LightningRod maps to the block kinds, here and in formKindOf, so the
    // two functions pair each measurement kind with its form kind.
    return form == PageKind::LightningRod ? PageKind::LightningRodMeasurement
                                          : PageKind::BlockMeasurement;
}

PageKind formKindOf(PageKind measurement) {
    return measurement == PageKind::LightningRodMeasurement ? PageKind::LightningRod
                                                            : PageKind::Block;
}

bool isPageNumberText(std::string_view subText) {
    // Requires '#' and at least one character after it, so "#" alone is not a number.
    return subText.size() > 1 && subText.front() == '#';
}

std::string pageNumberOf(const TStringGridAll2& table) {
    const std::string& t = table.subText(1);
    // "#3" gives "3". Any other sub-data text, including an empty one, gives an empty string,
    // which callers read as an unnumbered page.
    return isPageNumberText(t) ? t.substr(1) : std::string();
}

std::string pageNumberText(std::string_view number) {
    // Inverse of pageNumberOf: "2.4" becomes "#2.4".
    return "#" + std::string(number);
}

std::vector<int> placeRows(const ProtocolSource& source, NodeHandle place) {
    const ResultsTable& table = source.results;
    const NodeIds ids = source.tree.nodeIds(place, Configuration::NamingMode);
    // Sorted tables, and places above element level, use the view's own selection.
    if (table.isSorted() || ids.level < 2)
        return selectViewRows(table, ids);
    // Unsorted, the view's scan ends at a higher number; a place's values are all its rows.
    std::vector<int> rows;
    // Full scan from row 1: every row matching object, block and element that has a nonzero
    // function code, even where such rows are split apart.
    for (int r = 1; r < table.rowCount(); ++r) {
        const RowIds& at = table.ids(r);
        if (at.object == ids.object && at.block == ids.block && at.element == ids.element &&
            functionOf(table, r) != 0)
            rows.push_back(r);
    }
    return rows;
}

int functionOf(const ResultsTable& table, int row) {
    // Reads field 1 of the Function cell as digits. A code of 0 is the one that places skip as not
    // shown.
    return text::digitsToInt(text::fieldView(table.cell(col::Function, row), 1));
}

const std::vector<PlaceResultRows::Row>& PlaceResultRows::of(NodeHandle place) {
    // The returned vector is reused, so the reference holds only until the next call to of().
    rows_.clear();
    const ResultsTable& table = source_.results;
    const NodeIds ids = source_.tree.nodeIds(place, Configuration::NamingMode);
    const RowIds key{ids.object, ids.block, ids.element};
    if (ids.level >= 2 && !table.isSorted()) {
        // The map is built on the first unsorted call and then reused. It groups every row with a
        // nonzero code by its full ids, in table order.
        if (!byIds_) {
            byIds_.emplace();
            for (int r = 1; r < table.rowCount(); ++r)
                if (const int f = functionOf(table, r); f != 0)
                    (*byIds_)[table.ids(r)].push_back({r, f});
        }
        if (const auto it = byIds_->find(key); it != byIds_->end())
            rows_ = it->second;
        return rows_;
    }
    const bool whole = ids.level >= 2;
    // Fast path: `next_` must be at the start of a run of this key, meaning row 1 or a row whose
    // previous row differs. Otherwise the scan could pick up only the tail of the run. Example:
    // rows 1–3 are A and rows 4–6 are B. After A, `next_` is 4; B's run starts there, rows 4–6 are
    // scanned, and `next_` becomes 7.
    if (whole && next_ < table.rowCount() && table.ids(next_) == key &&
        (next_ == 1 || !(table.ids(next_ - 1) == key))) {
        int r = next_;
        for (; r < table.rowCount() && table.ids(r) == key; ++r)
            if (const int f = functionOf(table, r); f != 0)
                rows_.push_back({r, f});
        next_ = r;
        return rows_;
    }
    // Fallback through placeRows. For a whole place, `next_` moves past its last row so the
    // following place can take the fast path. Places above element level leave `next_` unchanged.
    const std::vector<int> rows = placeRows(source_, place);
    for (int r : rows)
        rows_.push_back({r, functionOf(table, r)});
    if (whole && !rows.empty())
        next_ = rows.back() + 1;
    return rows_;
}

int blockCount(const ProtocolPlan& plan, std::string_view object) {
    // Counts block-form groups only, including the group of an object's loose places. Lightning
    // rods are not counted.
    return static_cast<int>(
        std::count_if(plan.groups.begin(), plan.groups.end(), [object](const PlaceGroup& g) {
            return g.object == object && g.form == PageKind::Block;
        }));
}

std::string pageNameKey(PageKind kind, std::string_view object, std::string_view block) {
    // Key layout: one byte for the kind, then object, a NUL, then block. The NUL keeps ("ab", "c")
    // apart from ("a", "bc"). Number keys pass the number as `object` and leave the block empty.
    std::string k(1, static_cast<char>(kind));
    k.reserve(2 + object.size() + block.size());
    k += object;
    k += '\0';
    k += block;
    return k;
}

ProtocolPlaces::ProtocolPlaces(const TProtocol& protocol, const ProtocolSource& source)
    : plan_(planProtocol(source.tree, source.heading)), groups_(plan_.groups.size()) {
    // The measurement pages, and their form pages: by number, else by names and order.
    struct Page {
        // Directory entries count from 1, so 0 can mean "none" in `form` and in GroupPages.
        int entry;
        const TMeasurementPage* page;
        std::string number;
        int form = 0;
        bool taken = false;
    };
    std::vector<Page> pages;
    // Form pages without a number, by names: entries in order.
    std::unordered_map<std::string, std::vector<int>> formsByName;
    // Form pages with a number, by kind and number: the first one's entry.
    std::unordered_map<std::string, int> formsByNumber;
    // Counts measurement pages per names seen so far, so the k-th one pairs with the k-th
    // unnumbered form page of those names.
    std::unordered_map<std::string, int> measurementsSeen;
    // How many name-listed form pages the pairing used. Later, groups without a measurement page
    // start after them.
    std::unordered_map<std::string, size_t> formsTaken;
    const auto& directory = protocol.directory();
    for (size_t i = 0; i < directory.size(); ++i) {
        const TPages& e = directory[i];
        if (e.kind == PageKind::Block || e.kind == PageKind::LightningRod) {
            const TFormPage* f = protocol.formPage(e);
            if (!f->number.empty())
                formsByNumber.emplace(pageNameKey(e.kind, f->number, {}), static_cast<int>(i) + 1);
            else
                formsByName[pageNameKey(e.kind, f->objectName, f->blockName)].push_back(
                    static_cast<int>(i) + 1);
        } else if (const TMeasurementPage* m = protocol.measurementPage(e)) {
            // Other entries count only when they are measurement pages. Their number comes from
            // their first table.
            pages.push_back({static_cast<int>(i) + 1, m, pageNumberOf(m->table(0))});
        }
    }
    for (Page& p : pages) {
        const TStringGridAll2& t = p.page->table(0);
        const PageKind form = formKindOf(p.page->kind());
        // A numbered page claims the numbered form page of the same kind and number and removes
        // it, so no second page gets it. If there is none, it falls back to pairing by names.
        if (!p.number.empty()) {
            const auto it = formsByNumber.find(pageNameKey(form, p.number, {}));
            if (it != formsByNumber.end()) {
                p.form = it->second;
                formsByNumber.erase(it);
                continue;
            }
        }
        const std::string names = pageNameKey(form, t.objectName, t.blockName);
        // Example: two "DB" block forms and one "DB" measurement page. The page takes the first
        // form, and formsTaken becomes 1, so a group left without a page later gets the second
        // form.
        const int k = measurementsSeen[names]++;
        auto it = formsByName.find(names);
        if (it != formsByName.end() && k < static_cast<int>(it->second.size())) {
            p.form = it->second[static_cast<size_t>(k)];
            formsTaken[names] = static_cast<size_t>(k) + 1;
        }
    }

    // Pages: by number, then by names, then by the block name alone.
    auto match = [&](auto&& fits) {
        // Groups in plan order each take the first untaken page of the matching kind that `fits`.
        // Groups already given a page are skipped.
        for (size_t g = 0; g < plan_.groups.size(); ++g) {
            if (groups_[g].measurement)
                continue;
            const PlaceGroup& group = plan_.groups[g];
            const PageKind kind = measurementKindOf(group.form);
            for (Page& p : pages) {
                if (p.taken || p.page->kind() != kind || !fits(group, p))
                    continue;
                p.taken = true;
                groups_[g].measurement = p.entry;
                groups_[g].form = p.form;
                groups_[g].numbered = !p.number.empty();
                break;
            }
        }
    };
    // Numbered pages grouped by number, in directory order, so several groups of one number take
    // that number's pages in turn.
    std::unordered_map<std::string, std::vector<size_t>> byNumber;
    for (size_t i = 0; i < pages.size(); ++i)
        if (!pages[i].number.empty())
            byNumber[pages[i].number].push_back(i);
    // The number pass runs before the name passes. The name lambdas also require an empty number,
    // so a numbered page is never tied by name.
    for (size_t g = 0; g < plan_.groups.size(); ++g) {
        const PlaceGroup& group = plan_.groups[g];
        auto it = byNumber.find(group.number);
        if (it == byNumber.end())
            continue;
        for (size_t i : it->second) {
            Page& p = pages[i];
            if (p.taken || p.page->kind() != measurementKindOf(group.form))
                continue;
            p.taken = true;
            // Aggregate order: measurement, form, numbered, rows, rcdRows, goneRows, nextRow,
            // nextRcdRow.
            groups_[g] = {p.entry, p.form, true, {}, {}, {}, 2, 2};
            break;
        }
    }
    match([](const PlaceGroup& group, const Page& p) {
        const TStringGridAll2& t = p.page->table(0);
        return p.number.empty() && t.objectName == group.object && t.blockName == group.block;
    });
    // Last pass, by block name alone, for unnumbered pages whose object name no longer matches.
    match([](const PlaceGroup& group, const Page& p) {
        return p.number.empty() && p.page->table(0).blockName == group.block;
    });
    // A numbered page no group took belongs to a board or lightning rod that is gone.
    for (const Page& p : pages) {
        // Unnumbered pages that no group took are neither tied to a place nor counted as gone.
        if (p.taken || p.number.empty())
            continue;
        const TStringGridAll2& t = p.page->table(0);
        const FilledCells record(t);
        GonePage gone{p.entry, {}};
        // The same column index is read for schedule and rod tables, so the two constants must be
        // equal.
        static_assert(schedule::No == rodtable::No);
        for (int r = 2; r < t.rowCount(); ++r)
            if (!text::trim(t.cell(schedule::No, r)).empty() &&
                (!record.recorded() || record.filled(schedule::No, r)))
                gone.goneRows.push_back(r);
        gonePages_.push_back(std::move(gone));
    }
    // A group without a measurement page may still have its form page.
    for (size_t g = 0; g < plan_.groups.size(); ++g) {
        // Only groups still without a measurement page reach here: first an unclaimed numbered
        // form page, then the next name-listed form page after those already used.
        if (groups_[g].measurement)
            continue;
        const PlaceGroup& group = plan_.groups[g];
        if (const auto it = formsByNumber.find(pageNameKey(group.form, group.number, {}));
            it != formsByNumber.end()) {
            groups_[g].form = it->second;
            formsByNumber.erase(it);
            continue;
        }
        const std::string names = pageNameKey(group.form, group.object, group.block);
        auto it = formsByName.find(names);
        size_t& taken = formsTaken[names];
        if (it != formsByName.end() && taken < it->second.size())
            groups_[g].form = it->second[taken++];
    }

    // Rows.
    for (size_t g = 0; g < plan_.groups.size(); ++g) {
        const PlaceGroup& group = plan_.groups[g];
        GroupPages& gp = groups_[g];
        // Every group gets per-place vectors filled with -1, even without a page, because index()
        // reads rows[i] and rcdRows[i] for every place.
        gp.rows.assign(group.places.size(), -1);
        gp.rcdRows.assign(group.places.size(), -1);
        if (!gp.measurement)
            continue;
        const TMeasurementPage& page = *protocol.measurementPage(protocol.entry(gp.measurement));
        const TStringGridAll2& t = page.table(0);
        const bool rod = group.form == PageKind::LightningRod;
        const int noColumn = rod ? rodtable::No : schedule::No;
        std::vector<bool> taken(static_cast<size_t>(std::max(t.rowCount(), 0)), false);
        // A page that keeps a record of its fills knows its rows: a row whose number a fill
        // wrote is a place's, any other the user's, which no place takes and none is gone.
        // Without one (an earlier version's page) every numbered row was a fill's.
        const FilledCells record(t);
        // A row counts as a fill's only if the fill record marks its "No." cell, or if the page
        // has no record at all.
        const auto own = [&record, noColumn](int r) {
            return !record.recorded() || record.filled(noColumn, r);
        };
        // Filled before and unchanged since: each place's row is where the fill put it.
        const size_t n = group.places.size();
        // Needs enough rows for every place, starting from row 2. Example: numbers "1", "2", "3"
        // with rows 2–4 showing "1", "2", "3" (all filled by a fill) ties the places to rows 2, 3
        // and 4 without any search.
        bool inPlace =
            gp.numbered && noColumn < t.colCount() && static_cast<size_t>(t.rowCount()) >= n + 2;
        for (size_t i = 0; i < n && inPlace; ++i)
            inPlace = own(static_cast<int>(i) + 2) &&
                      text::trim(t.cell(noColumn, static_cast<int>(i) + 2)) == group.numbers[i];
        if (inPlace) {
            for (size_t i = 0; i < n; ++i) {
                gp.rows[i] = static_cast<int>(i) + 2;
                taken[i + 2] = true;
            }
            gp.nextRow = static_cast<int>(n) + 2;
            // The next free row comes after the last row with any text at or beyond n + 2. If
            // there is none, it is n + 2.
            for (int r = t.rowCount() - 1; r >= gp.nextRow; --r) {
                bool used = false;
                for (int c = 0; c < t.colCount() && !used; ++c)
                    used = !t.cell(c, r).empty();
                if (used) {
                    gp.nextRow = r + 1;
                    break;
                }
            }
        } else {
            // Numbered pages are matched on "No." trimmed. Unnumbered pages are matched by place
            // name in the Joint column (rods) or the Circuit column, untrimmed.
            RowFinder rows(t,
                           gp.numbered ? noColumn
                           : rod       ? rodtable::Joint
                                       : schedule::Circuit,
                           gp.numbered, own);
            for (size_t i = 0; i < n; ++i) {
                // Places that share a number or name take that key's rows in order. A place with
                // no row left gets -1.
                const int row = rows.take(gp.numbered ? group.numbers[i]
                                                      : nodeName(source.tree, group.places[i]));
                gp.rows[i] = row;
                if (row >= 0)
                    taken[static_cast<size_t>(row)] = true;
            }
            gp.nextRow = rows.next();
        }
        // Gone rows are own rows with a number that no place took. When places sit in order, rows
        // below n + 2 are all taken, so the scan starts after them.
        for (int r = inPlace ? static_cast<int>(n) + 2 : 2; r < t.rowCount(); ++r)
            if (!taken[static_cast<size_t>(r)] && noColumn < t.colCount() &&
                !text::trim(t.cell(noColumn, r)).empty() && own(r))
                gp.goneRows.push_back(r);
        // Lightning-rod pages have no RCD table, so their rcdRows stay -1 and nextRcdRow stays 2.
        if (rod)
            continue;
        // The RCD table's "No." is the number of the schedule's row. Filled before and unchanged
        // since, its rows follow the places' order.
        const TStringGridAll2& rcdTable = page.table(1);
        const FilledCells rcdRecord(rcdTable);
        const auto ownRcd = [&rcdRecord](int r) {
            return !rcdRecord.recorded() || rcdRecord.filled(rcdtable::No, r);
        };
        if (gp.numbered && rcdtable::No < rcdTable.colCount()) {
            // Sequential walk: `k` moves only on a match, so a missing place keeps -1 and the next
            // place tries the same row. Example: numbers "1", "2", "3" against RCD rows 2 "1" and
            // 3 "3" give rows 2, -1, 3, and `k` ends at 4.
            int k = 2;
            for (size_t i = 0; i < n && k < rcdTable.rowCount(); ++i)
                if (ownRcd(k) && text::trim(rcdTable.cell(rcdtable::No, k)) == group.numbers[i])
                    gp.rcdRows[i] = k++;
            bool rest = false;
            for (int r = k; r < rcdTable.rowCount() && !rest; ++r)
                for (int c = 0; c < rcdTable.colCount() && !rest; ++c)
                    rest = !rcdTable.cell(c, r).empty();
            // If nothing with text remains at or after `k`, the walk is accepted. Otherwise its
            // result is discarded and the rows are found by key.
            if (!rest) {
                gp.nextRcdRow = k;
                continue;
            }
            gp.rcdRows.assign(n, -1);
        }
        RowFinder rcd(rcdTable, rcdtable::No, true, ownRcd);
        for (size_t i = 0; i < n; ++i) {
            int row = -1;
            // Unnumbered pages find the RCD row through the "No." text of the place's schedule
            // row, so a place without a schedule row gets none.
            if (gp.numbered)
                row = rcd.take(group.numbers[i]);
            else if (gp.rows[i] >= 0)
                row = rcd.take(t.cell(schedule::No, gp.rows[i]));
            gp.rcdRows[i] = row;
        }
        gp.nextRcdRow = rcd.next();
    }
}

void ProtocolPlaces::index() const {
    // The flag is set first, and the lookups are built once through mutable members, so the const
    // queries can call this freely.
    if (indexed_)
        return;
    indexed_ = true;
    for (size_t g = 0; g < groups_.size(); ++g) {
        const GroupPages& gp = groups_[g];
        const PlaceGroup& group = plan_.groups[g];
        for (size_t i = 0; i < group.places.size(); ++i) {
            index_[group.places[i]] = {g, i};
            // Groups without a page have every row at -1, so they add nothing to places_.
            if (gp.rows[i] >= 0)
                places_[rowKey(gp.measurement, 0, gp.rows[i])] = group.places[i];
            if (gp.rcdRows[i] >= 0)
                places_[rowKey(gp.measurement, 1, gp.rcdRows[i])] = group.places[i];
        }
        for (int row : gp.goneRows)
            gone_.insert(rowKey(gp.measurement, 0, row));
    }
    // Every numbered row of a page whose board is gone is also marked gone.
    for (const GonePage& gp : gonePages_)
        for (int row : gp.goneRows)
            gone_.insert(rowKey(gp.measurement, 0, row));
}

NodeHandle ProtocolPlaces::placeOf(int entry, int table, int row) const {
    index();
    auto it = places_.find(rowKey(entry, table, row));
    // Gone rows, hand-typed rows and rows of an unknown entry all return NoNode.
    return it == places_.end() ? NoNode : it->second;
}

std::optional<ProtocolPlaces::Rows> ProtocolPlaces::rowsOf(NodeHandle place) const {
    index();
    auto it = index_.find(place);
    if (it == index_.end())
        return std::nullopt;
    const auto [g, i] = it->second;
    const GroupPages& gp = groups_[g];
    // A place outside the plan, or one whose group has no measurement page, gets nullopt.
    // Otherwise row or rcdRow may still be -1.
    if (!gp.measurement)
        return std::nullopt;
    return Rows{gp.measurement, gp.rows[i], gp.rcdRows[i]};
}

bool ProtocolPlaces::isGone(int entry, int row) const {
    index();
    // Only first-table rows are ever recorded as gone.
    return gone_.contains(rowKey(entry, 0, row));
}

} // namespace zarn
