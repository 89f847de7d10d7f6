// SPDX-License-Identifier: GPL-3.0-or-later
// Fill from Results: the protocol's pages made and their measurement tables filled from the
// tree and the results, by the mapping of ProtocolMapping.h.
//
// Pages. A root whose children are only places is one of the instrument's blocks: it gets a
// block page and a block measurement page named after it, under one object page for the
// installation (the test site, heading line 1). A root with block, circuit, lightning-rod or
// bonding children (files made elsewhere) is an object: it gets an object page, its blocks
// and circuits block pages, its lightning rods lightning-rod pages, each with its measurement
// page. Places that the file's placing put beside such a child belong to the child before
// them. Bonding (GIP) children get no page: no page kind holds them.
//
// Filling again finds the pages it made by kind and names and adds none twice; a place finds
// its row by its name (the RCD table by the circuit's number). Only the mapped columns are
// written; a cell that holds another text than the results give counts as typed, and is
// replaced only when the user agrees (or the caller says so). Form pages get their names, the
// test date and the remembered defaults only when they are made.
#pragma once

#include "core/app/InstallationTree.h"
#include "core/app/ResultsTable.h"
#include "core/base/UserInteraction.h"
#include "core/inspection/PrintoutHeading.h"
#include "core/inspection/Protocol.h"
#include "core/inspection/ProtocolDefaults.h"
#include "core/lang/NamefTables.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zarn {

// What the protocol is filled from.
struct ProtocolSource {
    const InstallationTree& tree;
    const ResultsTable& results;
    const PrintoutHeading& heading;
    const NamefTables& namef;
};

// The places of one block or lightning rod, which fill one measurement page.
struct PlaceGroup {
    PageKind form = PageKind::Block; // Block or LightningRod
    std::string object;
    std::string block;
    std::vector<NodeHandle> places;
};

struct ProtocolPlan {
    std::vector<std::string> objects; // one object page each, in tree order
    std::vector<PlaceGroup> groups;   // in tree order
};

// The pages the tree asks for. Names are made fit for one line of the file (sanitiseNodeName).
ProtocolPlan planProtocol(const InstallationTree& tree, const PrintoutHeading& heading);

// The measurement page kind that goes with a form page kind of a group.
PageKind measurementKindOf(PageKind form);

// Finds pages by kind, object name and block name (a measurement page by its first table's
// names; an object page by its object name alone). The first page of a name wins.
class PageIndex {
public:
    explicit PageIndex(const TProtocol& protocol);
    std::optional<TPages> find(PageKind kind, std::string_view object,
                               std::string_view block) const;
    void add(const TPages& entry, std::string_view object, std::string_view block);

private:
    static std::string key(PageKind kind, std::string_view object, std::string_view block);
    std::unordered_map<std::string, TPages> pages_;
};

// Rows of a measurement table found by the text of their key column (data rows from 2 that
// hold any text). Each name hands out its rows in order, so that two places of one name keep
// two rows; a name without a row left gets a new one after the last row used.
class RowFinder {
public:
    RowFinder(const TStringGridAll2& table, int keyColumn);
    // The row; `made` is true for a new one.
    int take(const std::string& name, bool& made);

private:
    std::unordered_map<std::string, std::vector<int>> rows_;
    std::unordered_map<std::string, size_t> used_;
    int next_ = 2;
};

// The result rows of a place, in table order.
std::vector<int> placeRows(const ProtocolSource& source, NodeHandle place);
// The function code of a result row.
int functionOf(const ResultsTable& table, int row);

// What happens to a typed value in a filled column that the results would change.
enum class TypedValues {
    Ask,     // one question for all of them (kept without an interaction)
    Keep,    // zarnctl's default
    Replace, // zarnctl --replace-typed
};

struct FillOptions {
    TypedValues typed = TypedValues::Ask;
    UserInteraction* ui = nullptr;
    // The values new form pages take; none: they start empty.
    const RememberedDefaults* defaults = nullptr;
    // The date of the results, for the test date of a new object page.
    std::string testDate;
    // The language whose texts the question takes (ProtTypedDiffer_40, ProtReplaceTyped_40);
    // none: the English ones.
    const TLStr* texts = nullptr;
};

struct FillReport {
    int pagesAdded = 0;
    int rowsAdded = 0;
    int cellsFilled = 0;   // empty cells that got a value
    int typedKept = 0;     // typed values left as they were
    int typedReplaced = 0; // typed values replaced by the results
    bool changed() const { return pagesAdded || rowsAdded || cellsFilled || typedReplaced; }
};

FillReport fillProtocol(TProtocol& protocol, const ProtocolSource& source,
                        const FillOptions& options);

// A number as a table cell shows it: up to six significant digits, "." as the separator, no
// exponent ("0.25", "1.999", "1200").
std::string formatCellNumber(double value);

} // namespace zarn
