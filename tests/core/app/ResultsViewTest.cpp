// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/ResultsView.h"

#include "core/grid/StringGridData.h"

#include <gtest/gtest.h>

using namespace zarn;

namespace {

// Name tables for the entries below. Codes 001 to 004 name quantities (004 is a bare colon) and
// codes 005 to 007 name units. The name of function 7 holds a '$', which the view turns into a
// line break. Codes 000, 098 and 099 are given no name.
NamefTables testNamef() {
    NamefTables n;
    n.load({"velicina001=R", "velicina002=Uc:", "velicina003=t", "velicina004=:", "enota005=MΩ",
            "enota006=V", "enota007=s", "funkcija007=R iso$500 V", "funkcija009=RCD"});
    return n;
}

// One formatEntry case: title names the instantiated test, entry is the raw text, and shown is the
// text it must give.
struct EntryCase {
    const char* title;
    const char* entry;
    const char* shown;
};

class FormatEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(FormatEntry, Shown) {
    // Static, so the tables are loaded once for all the instantiated cases.
    static const NamefTables namef = testNamef();
    EXPECT_EQ(formatEntry(GetParam().entry, namef), GetParam().shown);
}

// An entry is a three-digit quantity code, a three-digit unit code, then an optional sign and the
// value. "001005>999" gives quantity R, unit MΩ and "> 999". Without a sign, "=" is put in, unless
// the quantity ends with a colon; that colon also drops a given '<'. Of '>' and '<' together, the
// '<' is shown. A trailing '!' is kept after the unit. After "AAA" the rest is shown as it stands,
// and "00" shows nothing.
INSTANTIATE_TEST_SUITE_P(Cases, FormatEntry,
                         testing::Values(EntryCase{"Greater", "001005>999", "R > 999 MΩ"},
                                         EntryCase{"ColonQuantity", "00200625.3", "Uc: 25.3 V"},
                                         EntryCase{"Warning", "0030070.41!", "t = 0.41 s !"},
                                         EntryCase{"LessOverridesGreater", "001005><1", "R < 1 MΩ"},
                                         EntryCase{"ColonOverridesLess", "002006<3", "Uc: 3 V"},
                                         EntryCase{"Literal", "AAAPASS", "PASS"},
                                         EntryCase{"EmptyNames", "09909812", " 12"},
                                         EntryCase{"QuantityOnlyColon", "004000x", ": x"},
                                         EntryCase{"NoQuantitySign", "000005>5", "> 5 MΩ"},
                                         EntryCase{"ShortEntry", "00", ""},
                                         EntryCase{"UnitOnly", "000006", "V"},
                                         EntryCase{"Empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.title); });

// A value cell holds entries separated by '\r'. Each entry is formatted as formatEntry does, and
// the results are joined with '\r' in the same order.
TEST(FormatValueCell, EntriesKeepTheirOrder) {
    const NamefTables namef = testNamef();
    EXPECT_EQ(formatValueCell("001005>999\rAAAok\r0030071!", namef), "R > 999 MΩ\rok\rt = 1 s !");
    EXPECT_EQ(formatValueCell("", namef), "");
    // The '$' in the name of function 7 becomes '\r' for the view.
    EXPECT_EQ(functionNameForView(7, namef), "R iso\r500 V");
}

// Ids cell of object 1: object, block and element separated by '\r', the layout the SelectViewRows
// tests read back through t.ids().
std::string idsCell(int b, int e) {
    return "1\r" + std::to_string(b) + "\r" + std::to_string(e);
}

// Rows of (block, element, function code) in table order.
ResultsTable tableOf(const std::vector<std::array<int, 3>>& rows) {
    ResultsTable t;
    for (const auto& [b, e, f] : rows) {
        // addRow gives the new row's index; the first row added is 1, as the expected row lists
        // below show.
        const int r = t.addRow();
        t.setCell(col::Ids, r, idsCell(b, e));
        // Code 0 leaves the Function cell empty, which selectViewRows treats as a row without a
        // function code.
        t.setCell(col::Function, r, f ? std::to_string(f) + "\rname" : std::string());
        // Column 0 gets a different text in each row.
        t.setCell(0, r, "row" + std::to_string(r));
    }
    return t;
}

} // namespace

TEST(SelectViewRows, RootAndLeaf) {
    const ResultsTable t =
        tableOf({{1, 1, 7}, {1, 2, 7}, {1, 2, 0}, {1, 2, 9}, {2, 1, 7}, {1, 3, 7}});
    // Block 2 sits between rows of block 1, so the table is not sorted and every row must be
    // scanned.
    ASSERT_FALSE(t.isSorted());
    // The root of block 1: every row of object 1 and block 1 with a function code.
    EXPECT_EQ(selectViewRows(t, {1, 1, 0, 1}), (std::vector<int>{1, 2, 4, 6}));
    // Leaf of element 2 at level 2 gives rows 2 and 4: row 3 has no function code, and row 5
    // belongs to block 2.
    EXPECT_EQ(selectViewRows(t, {1, 1, 2, 2}), (std::vector<int>{2, 4}));
    // No row has object 7.
    EXPECT_EQ(selectViewRows(t, {1, 7, 0, 1}), (std::vector<int>{}));
    // No row has object 2, so a matching block field alone finds nothing.
    EXPECT_EQ(selectViewRows(t, {2, 1, 0, 1}), (std::vector<int>{}));
}

// A leaf's rows followed by a greater element and then again by the leaf's own row: the scan
// ends at the greater element, so only the first group shows. A greater element without a
// function code does not end it.
TEST(SelectViewRows, GreaterElementEndsTheScan) {
    const ResultsTable t = tableOf({{1, 2, 7}, {1, 3, 7}, {1, 2, 9}});
    // Row 2 is element 3 and has a function code, so it ends the scan before row 3 of element 2.
    EXPECT_EQ(selectViewRows(t, {1, 1, 2, 2}), (std::vector<int>{1}));
    const ResultsTable u = tableOf({{1, 2, 7}, {1, 3, 0}, {1, 2, 9}});
    EXPECT_EQ(selectViewRows(u, {1, 1, 2, 2}), (std::vector<int>{1, 3}));
    // Another block with a greater element does not end it.
    const ResultsTable v = tableOf({{1, 2, 7}, {2, 9, 7}, {1, 2, 9}});
    EXPECT_EQ(selectViewRows(v, {1, 1, 2, 2}), (std::vector<int>{1, 3}));
}

// The binary search of a sorted table finds exactly the rows of the full scan.
TEST(SelectViewRows, SortedTableAgreesWithFullScan) {
    std::vector<std::array<int, 3>> rows;
    // Blocks 1 to 4 and elements 0 to 5, with (e + b) % 3 + 1 rows per element; a row has no
    // function code when (e + k) % 4 is 0. For b = 1, e = 0 this gives two rows, the first without
    // a code.
    for (int b = 1; b <= 4; ++b)
        for (int e = 0; e <= 5; ++e)
            for (int k = 0; k < (e + b) % 3 + 1; ++k)
                rows.push_back({b, e, (e + k) % 4 == 0 ? 0 : 7});
    const ResultsTable t = tableOf(rows);
    // Rows come in block and element order, so the table reports itself sorted and selectViewRows
    // takes the search path.
    ASSERT_TRUE(t.isSorted());
    // Block 0, block 5 and element 6 lie outside the table, so queries past both ends must come
    // back empty.
    for (int b = 0; b <= 5; ++b)
        for (int e = 0; e <= 6; ++e)
            for (int level : {1, 2}) {
                const NodeIds ids{1, b, e, level};
                std::vector<int> expected;
                // The reference answer is the plain scan: rows with a function code in block b,
                // and for a leaf also in element e.
                for (int r = 1; r < t.rowCount(); ++r) {
                    const auto& id = t.ids(r);
                    if (t.cell(col::Function, r).empty() || id.block != b)
                        continue;
                    if (level == 2 && id.element != e)
                        continue;
                    expected.push_back(r);
                }
                // The streamed block, element and level name the failing query.
                EXPECT_EQ(selectViewRows(t, ids), expected) << b << "/" << e << "/" << level;
            }
}

// The root's id 2 and the leaf's id 15 are set to the block and element in the row's ids cell, so
// the leaf's view finds that row.
TEST(ResultsView, RowsRolesHeadingsAndCaption) {
    const NamefTables namef = testNamef();
    TLStr texts;
    // Keys used below: the caption's prefix and the headings of the first three default columns.
    texts.set("NoMeasuresIn_30", "No measurements in");
    texts.set("VGlava0_0", "No.");
    texts.set("VGlava1_0", "Place");
    texts.set("VGlava2_0", "Func$tion");
    InstallationTree tree;
    const NodeHandle root = tree.createNode(NoNode);
    tree.setText(root, "001");
    tree.setId(root, 2);
    const NodeHandle leaf = tree.createNode(root);
    tree.setText(leaf, "015");
    tree.setId(leaf, 15);

    ResultsTable t;
    const int r = t.addRow();
    // Column 1 holds the ids, column 3 a function code with a short name, columns 4 to 6 entries,
    // and columns 7 and 8 two more texts.
    t.setRow(r, std::vector<std::string>{"", idsCell(2, 15), "001\r002\r015\r6,13", "7\rR iso",
                                         "001005>999", "0020061", "0030070.41!", "D1", "T1", ""});
    using R = ViewRole;
    // Each role gives one shown cell, traced from the expected row. Number gives "1" and
    // ElementName "015". Function takes the tables' name for code 7, not the cell's own "R iso".
    // RValues comes from column 4, PValues from column 6 and MValues from column 5. DAndTValues
    // joins columns 7 and 8 with '\r'.
    const ResultsViewContent v =
        buildResultsView(t, tree, leaf, 1, namef, texts,
                         {R::Number, R::ElementName, R::Function, R::RValues, R::PValues,
                          R::MValues, R::DAndTValues});
    // The caption is the NoMeasuresIn_30 text followed by the selected node's text.
    EXPECT_EQ(v.panelCaption, "No measurements in 015");
    ASSERT_EQ(v.rows.size(), 1u);
    EXPECT_EQ(v.rows[0].sourceRow, 1);
    EXPECT_EQ(v.rows[0].cells, (std::vector<std::string>{"1", "015", "R iso\r500 V", "R > 999 MΩ",
                                                         "t = 0.41 s !", "Uc: 1 V", "D1\rT1"}));

    // With no node selected, the caption is empty.
    EXPECT_TRUE(
        buildResultsView(t, tree, NoNode, 1, namef, texts, {R::Number}).panelCaption.empty());
    // An empty table gives no rows, even with the root selected.
    EXPECT_TRUE(
        buildResultsView(ResultsTable{}, tree, root, 1, namef, texts, {R::Number}).rows.empty());

    // There are five default roles; the last two have no heading text and get "". The '$' in a
    // heading becomes '\r'.
    const auto headings = viewHeadings(texts, defaultColumnRoles());
    EXPECT_EQ(headings, (std::vector<std::string>{"No.", "Place", "Func\rtion", "", ""}));
    StringGridData grid;
    // With the root selected, the grid holds a heading row and the one data row of block 2.
    fillViewGrid(grid, buildResultsView(t, tree, root, 1, namef, texts, defaultColumnRoles()),
                 headings, defaultColumnRoles());
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.colCount(), 5);
    // cell takes the column first, then the row; row 0 holds the headings.
    EXPECT_EQ(grid.cell(2, 0), "Func\rtion");
    EXPECT_EQ(grid.cell(3, 1), "R > 999 MΩ");
    // Columns 0 and 2 are centred, and the fixed cell of column 1 is aligned to the left.
    EXPECT_EQ(grid.colAlignment(0), TSAlign::alsCenter);
    EXPECT_EQ(grid.fixedAlignment(1), TSAlign::alsLeft);
    EXPECT_EQ(grid.colAlignment(2), TSAlign::alsCenter);
    EXPECT_EQ(grid.defaultColWidth(), 30);
}
