// SPDX-License-Identifier: GPL-3.0-or-later
// Which place of the tree each row of the protocol's measurement pages belongs to, and the
// reverse: the one way the fill, the checks and the printed protocol tie a row to a place.
//
// A place is tied to its row by its number, never by its name, so that a renamed circuit
// keeps its row and two circuits of one name keep two. The numbers are the nodes' Ids as the
// instrument gave them (the block number of a received root, the element number of its
// places) or as a tree made elsewhere holds them:
//  - a measurement page carries the number of its block, lightning rod or object in the
//    first sub-data text of its first table ("#3" for block 3, "#2.4" for child 4 of object
//    2, "#2" for the places of object 2 outside any block);
//  - a row carries its place's number in its "No." column, as the instrument shows it ("5"
//    for element 5; "4.2" for a place two levels below its page's node); the RCD table's
//    "No." is the same number;
//  - the block or lightning-rod form page of a measurement page is the one of the same kind
//    and names that stands at the same place among the pages of those names (the k-th block
//    page named "DB" goes with the k-th measurement page named "DB"); the fill renames both
//    together, so the pairing holds.
// A page without a number was made by an earlier version, which found rows by name: it is
// matched once by its names (then, for the installation's own blocks, by the block name alone,
// as the test site may have been corrected since) and its rows by name and order; the next
// fill writes the numbers, and from then on they decide. Several places of one number (a tree
// made elsewhere with repeated Ids) take the rows of that number in order.
//
// A row of a numbered page whose number no place has any more is the row of a place that is
// gone: it keeps its values, and the fill marks and names it. A numbered page whose own number
// no block or lightning rod has any more (the whole board is gone) keeps every row, each the
// row of a place that is gone.
#pragma once

#include "core/app/InstallationTree.h"
#include "core/app/ResultsTable.h"
#include "core/inspection/PrintoutHeading.h"
#include "core/inspection/Protocol.h"
#include "core/lang/NamefTables.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zarn {

// What the protocol is filled from and its rows are tied to.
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
    std::string number;               // the page's number ("3", "2.4")
    std::vector<NodeHandle> places;   // in tree order
    std::vector<std::string> numbers; // each place's number, as "No." shows it
};

struct ProtocolPlan {
    std::vector<std::string> objects; // one object page each, in tree order
    std::vector<PlaceGroup> groups;   // in tree order
};

// The pages the tree asks for. A root whose children are only places is one of the
// instrument's blocks, under the installation (heading line 1, the test site); a root with
// block, circuit, lightning-rod or bonding children (a tree made elsewhere) is an object with
// a page for each of them; places beside such a child belong to the child before them, and
// bonding (GIP) children get no page. Names are made fit for one line of the file
// (sanitiseNodeName).
ProtocolPlan planProtocol(const InstallationTree& tree, const PrintoutHeading& heading);

// How many switch blocks of `object` the plan measures: the count the fill writes on the
// object page it makes, and the checks compare the page's count with.
int blockCount(const ProtocolPlan& plan, std::string_view object);

// A form page's kind and names as one key.
std::string pageNameKey(PageKind kind, std::string_view object, std::string_view block);

// The measurement page kind that goes with a form page kind of a group.
PageKind measurementKindOf(PageKind form);
// The form page kind that goes with a measurement page kind.
PageKind formKindOf(PageKind measurement);

// The number a measurement page's first table carries ("#3" gives "3"); empty for a page of an
// earlier version, or a sub-data text of another kind.
std::string pageNumberOf(const TStringGridAll2& table);
// The sub-data text that carries a page's number.
std::string pageNumberText(std::string_view number);
// True when a sub-data text carries a page's number (and is no text to print).
bool isPageNumberText(std::string_view subText);

// The result rows of a place, in table order: every row of its numbers with a function code,
// also where an unsorted table has them apart (the results view shows the first group only).
std::vector<int> placeRows(const ProtocolSource& source, NodeHandle place);
// The function code of a result row.
int functionOf(const ResultsTable& table, int row);

// The result rows of places asked for one after the other, with their function codes: rows
// that do not show (function code 0) are left out, as the results view leaves them. Received
// places come in the order of their rows, so each place is looked for first where the one
// before ended; in an unsorted table each place's rows are found through an index made once.
class PlaceResultRows {
public:
    struct Row {
        int row;
        int function;
    };
    explicit PlaceResultRows(const ProtocolSource& source) : source_(source) {}
    const std::vector<Row>& of(NodeHandle place);

private:
    const ProtocolSource& source_;
    std::vector<Row> rows_;
    int next_ = 1;
    // An unsorted table's rows with a function code by (object, block, element).
    std::optional<std::map<RowIds, std::vector<Row>>> byIds_;
};

// One group of the plan and where it stands in the protocol.
struct GroupPages {
    int measurement = 0;       // directory entry (from 1) of its measurement page; 0: none yet
    int form = 0;              // directory entry of its block or lightning-rod page; 0: none yet
    bool numbered = false;     // its measurement page carries the group's number
    std::vector<int> rows;     // per place: its row of the first table (from 2); -1 none yet
    std::vector<int> rcdRows;  // per place: its row of the RCD table; -1 none
    std::vector<int> goneRows; // rows of the first table of places that are gone
    int nextRow = 2;           // where a new row of the first table goes
    int nextRcdRow = 2;
};

// A numbered measurement page that no group takes: its board or lightning rod is gone.
struct GonePage {
    int measurement = 0;       // directory entry, from 1
    std::vector<int> goneRows; // rows of the first table that carry a number
};

class ProtocolPlaces {
public:
    // Ties the protocol's pages and rows to the places of `source`'s tree as they are now.
    ProtocolPlaces(const TProtocol& protocol, const ProtocolSource& source);

    const ProtocolPlan& plan() const { return plan_; }
    // Parallel to plan().groups.
    const std::vector<GroupPages>& groups() const { return groups_; }
    const std::vector<GonePage>& gonePages() const { return gonePages_; }

    // The place a row of a measurement page belongs to (entry from 1, table 0 or 1, row from
    // 2); NoNode for a row of a place that is gone, a row typed by hand, or a page of no group.
    NodeHandle placeOf(int entry, int table, int row) const;
    // Where a place's rows are.
    struct Rows {
        int entry = 0;   // the measurement page's directory entry
        int row = -1;    // of the first table; -1 none
        int rcdRow = -1; // of the RCD table; -1 none
    };
    std::optional<Rows> rowsOf(NodeHandle place) const;
    // True for a row of a place that is gone.
    bool isGone(int entry, int row) const;

private:
    // The lookups are made at the first question: a fill asks none.
    void index() const;

    ProtocolPlan plan_;
    std::vector<GroupPages> groups_;
    std::vector<GonePage> gonePages_;
    mutable bool indexed_ = false;
    mutable std::unordered_map<uint64_t, NodeHandle> places_; // (entry, table, row) -> place
    mutable std::unordered_map<NodeHandle, std::pair<size_t, size_t>> index_; // (group, i)
    mutable std::unordered_set<uint64_t> gone_; // (entry, 0, row) of the places that are gone
};

} // namespace zarn
