// SPDX-License-Identifier: GPL-3.0-or-later
// The results view (`TabelaV`): the rows of the results table that belong to the selected
// node, formatted for reading.
//
// Each view column has a role (ViewRole); this product shows the first five, in this order.
#pragma once

#include "core/app/InstallationTree.h"
#include "core/app/ResultsTable.h"
#include "core/grid/CellData.h"
#include "core/lang/LStr.h"
#include "core/lang/NamefTables.h"

#include <string>
#include <string_view>
#include <vector>

namespace zarn {

class StringGridData;

// What a column of the results view shows; the number is the one of its heading's language
// key ("VGlava<n>_0").
enum class ViewRole {
    Number = 0,      // running number (centred)
    ElementName = 1, // field 3 of the names cell (left)
    Function = 2,    // function name (centred)
    RValues = 3,     // (left)
    PValues = 4,     // (left)
    MValues = 5,     // (left)
    DAndTValues = 6, // D values, CR, T values (centred)
};

// Column roles of this product's five columns.
std::vector<ViewRole> defaultColumnRoles();
// Alignment of a role's column (data and heading rows alike).
TSAlign roleAlignment(ViewRole role);
// The language key of a role's heading, "VGlava<n>_0".
std::string roleHeadingKey(ViewRole role);
// Heading of each column: the role's heading text with every "$" turned into CR.
std::vector<std::string> viewHeadings(const TLStr& texts, const std::vector<ViewRole>& columnRoles);

// One value entry: "AAA" + text, or quantity code (3 digits), unit code (3 digits) and value
// with the markers "!" (warning), ">" and "<". "001005>1999" with quantity R and unit MΩ reads
// "R > 999 MΩ"-like: quantity, sign, value, unit, and " !" for a warning.
std::string formatEntry(std::string_view entry, const NamefTables& namef);
// A CR-separated value cell, each entry formatted, joined by CR.
std::string formatValueCell(std::string_view cell, const NamefTables& namef);
// The function name of a code as shown: every "$" becomes CR.
std::string functionNameForView(int code, const NamefTables& namef);

// The result rows shown for a node with these ids, in table order: rows with a function code,
// the node's object id, block id (level 1 and deeper) and element id (level 2 and deeper).
// For a node at level 2 or deeper the scan ends at the first row of the same block with a
// greater element id, as the rows of one element are contiguous in the sorted table. While the
// table is sorted, the rows are found by binary search.
std::vector<int> selectViewRows(const ResultsTable& table, const NodeIds& ids);

struct ViewRow {
    int sourceRow = 0;              // row of the results table
    std::vector<std::string> cells; // one per view column
};

struct ResultsViewContent {
    std::vector<ViewRow> rows; // empty: the view is hidden and the panel caption shows
    // Caption of the panel behind the view: "NoMeasuresIn_30" text, a space, the node's name.
    std::string panelCaption;
};

// The text of a role for a result row shown as number `number`.
std::string roleText(const ResultsTable& table, int row, ViewRole role, int number,
                     const NamefTables& namef);

// Everything the view shows for a node; no node gives an empty view without caption.
ResultsViewContent buildResultsView(const ResultsTable& table, const InstallationTree& tree,
                                    NodeHandle node, int namingMode, const NamefTables& namef,
                                    const TLStr& texts, const std::vector<ViewRole>& columnRoles);

// Fills a grid as the view shows it: heading row 0 (fixed), one row per view row, the roles'
// alignments on both heading and data rows, default column width 30 and row height 10.
void fillViewGrid(StringGridData& grid, const ResultsViewContent& content,
                  const std::vector<std::string>& headings,
                  const std::vector<ViewRole>& columnRoles);

// Whether a value cell carries the failure mark "!" in one of its measured entries; a text
// entry ("AAA...") shows its "!" as it is and carries no mark.
bool cellHasFailureMark(std::string_view cell);
// Whether a result row fails: one of its value cells (R, M, P) carries the failure mark.
bool resultFails(const ResultsTable& table, int row);

} // namespace zarn
