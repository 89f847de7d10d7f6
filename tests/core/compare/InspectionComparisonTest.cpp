// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/compare/InspectionComparison.h"

#include "core/compare/ComparisonReport.h"
#include "core/grid/StringGridData.h"
#include "support/TestDocument.h"

#include <gtest/gtest.h>

using namespace zarn;

namespace {

// One result row: its place (block and element id and names) and its R value cell.
struct Row {
    int block;
    const char* blockName;
    int element;
    const char* elementName;
    int function;
    const char* rValues;
};

// Builds an installation tree and a results table from rows. A new root starts each time the block
// id differs from the previous row's, so each block's rows must be consecutive; a block that comes
// back after another block gets a second root.
struct Inspection {
    InstallationTree tree;
    ResultsTable table;

    // Only the last block and element seen are tracked. An element node is added only when the
    // element id differs from the previous row's, so the three consecutive element 1 rows in
    // FunctionsPairInOrder share one node.
    explicit Inspection(const std::vector<Row>& rows) {
        NodeHandle root = NoNode;
        int lastBlock = -1;
        int lastElement = -1;
        for (const Row& r : rows) {
            // lastElement is reset here so that element ids starting over in a new block still add
            // their nodes under the new root.
            if (r.block != lastBlock) {
                root = test::addNode(tree, NoNode, r.blockName, kind::Object, r.block);
                lastBlock = r.block;
                lastElement = -1;
            }
            // Element id 0 adds no node. Its result belongs to the root itself, as
            // ElementIdZeroIsTheBlockItself checks.
            if (r.element != lastElement && r.element != 0)
                test::addNode(tree, root, r.elementName, kind::Particular, r.element);
            // This is updated for element 0 as well, so a later row with a non-zero id that
            // differs from 0 still gets its node.
            lastElement = r.element;
            const int row = table.addRow();
            // The Ids cell joins "1", the block id and the element id with \r, for example
            // "1\r1\r2" for block 1, element 2.
            table.setCell(col::Ids, row,
                          "1\r" + std::to_string(r.block) + "\r" + std::to_string(r.element));
            table.setCell(col::Names, row,
                          std::string("001\r") + r.blockName + "\r" + r.elementName + "\r6,13");
            // The Function cell is the function number followed by "\rF". It is the number that
            // describe prints after "f".
            table.setCell(col::Function, row, std::to_string(r.function) + "\rF");
            table.setCell(col::RValues, row, r.rValues);
            // insertOrdered can move a row away from its insertion order. In EmptyEarlier the
            // block's own f14 row is given second but is reported as row 1.
            table.insertOrdered(row);
        }
    }
    InspectionView view() const { return {tree, table}; }
};

// The same names table is passed to every compare and format call. It holds prefixed unit symbols
// (kΩ, MΩ, ms) beside their bases, so the cases can check values written in different units.
NamefTables testNamef() {
    NamefTables n;
    n.load({"velicina001=R", "velicina004=Riso", "velicina012=t", "enota001=Ω", "enota002=kΩ",
            "enota003=MΩ", "enota005=V", "enota010=ms", "enota011=s", "enota017=m"});
    return n;
}

// All seven counters are printed in a fixed order, so one string comparison checks every count of
// the summary.
std::string summaryText(const ComparisonSummary& s) {
    return "unchanged " + std::to_string(s.unchanged) + ", changed " + std::to_string(s.changed) +
           ", new " + std::to_string(s.added) + ", gone " + std::to_string(s.gone) +
           "; new failures " + std::to_string(s.newFailures) + ", fixed " +
           std::to_string(s.fixedFailures) + ", still failing " + std::to_string(s.stillFailing);
}

// "place f<function> change[ failure] (rowEarlier->rowLater)" per result, in order.
std::vector<std::string> describe(const InspectionComparison& c) {
    std::vector<std::string> out;
    for (const auto& r : c.results) {
        // Each result points to a place pair by index. A pair's later or earlier index is negative
        // when that side has no place.
        const PlacePair& p = c.places[static_cast<size_t>(r.place)];
        // The later place is preferred. A renamed place therefore prints its new name ("Kitchen
        // left"), and only a gone result, which has no later place, prints its earlier path.
        const ComparedPlace& place = p.later >= 0 ? c.laterPlaces[static_cast<size_t>(p.later)]
                                                  : c.earlierPlaces[static_cast<size_t>(p.earlier)];
        // The separating space is added only when the failure change is not None. A result without
        // one reads "f3 unchanged (1->1)", and 0 on either side of the arrow means no row.
        out.push_back(placePathText(place) + " f" + std::to_string(r.function) + " " +
                      changeName(r.change) + (r.failure == FailureChange::None ? "" : " ") +
                      failureName(r.failure) + " (" + std::to_string(r.earlierRow) + "->" +
                      std::to_string(r.laterRow) + ")");
    }
    return out;
}

struct CompareCase {
    const char* title;
    std::vector<Row> earlier;
    std::vector<Row> later;
    std::vector<std::string> results;
    const char* summary;
    // The tolerance is the relative gap allowed between values. 1.5 against 1.6 differs by about
    // 6.7 %: that is unchanged at the default 10 (UnitChanges, B) but changed at 5
    // (TighterTolerance).
    double tolerance = 10.0;
};

class CompareInspections : public testing::TestWithParam<CompareCase> {};

TEST_P(CompareInspections, PairsAndJudges) {
    const auto& c = GetParam();
    const Inspection earlier(c.earlier);
    const Inspection later(c.later);
    // The tolerance is passed as the braced options argument. The other tests omit it and rely on
    // compareInspections' default.
    const auto comparison =
        compareInspections(earlier.view(), later.view(), testNamef(), {c.tolerance});
    EXPECT_EQ(describe(comparison), c.results);
    EXPECT_EQ(summaryText(comparison.summary), c.summary);
    const auto& s = comparison.summary;
    // hasChanges must follow changed, added and gone alone. Unchanged results never count as a
    // change.
    EXPECT_EQ(s.hasChanges(), s.changed + s.added + s.gone > 0);
    // Every row of both tables is accounted for exactly once.
    EXPECT_EQ(s.unchanged + s.changed + s.added, later.table.resultCount());
    EXPECT_EQ(s.unchanged + s.changed + s.gone, earlier.table.resultCount());
}

// Results are listed in later-row order, with gone results after all of them. Places pair by block
// and name even when the element id differs (MovedPlaces pairs Kitchen 1 with Kitchen 5), but
// never across blocks (PlaceMovedToAnotherBlock gives new plus gone). Within one place, functions
// pair in row order, so the second earlier f3 meets the second later f3. A trailing "!" drives the
// failure change in the Failures case.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareInspections,
    testing::Values(
        CompareCase{"RenamedPlace",
                    {{1, "B1", 1, "Kitchen", 3, "004003500"}},
                    {{1, "B1", 1, "Kitchen left", 3, "004003500"}},
                    {"B1 / Kitchen left f3 unchanged (1->1)"},
                    "unchanged 1, changed 0, new 0, gone 0; new failures 0, fixed 0, still "
                    "failing 0"},
        CompareCase{"MovedPlaces",
                    {{1, "B1", 1, "Kitchen", 3, "004003500"}, {1, "B1", 2, "Hall", 3, "004003200"}},
                    {{1, "B1", 1, "Hall", 3, "004003200"}, {1, "B1", 5, "Kitchen", 3, "004003500"}},
                    {"B1 / Hall f3 unchanged (2->1)", "B1 / Kitchen f3 unchanged (1->2)"},
                    "unchanged 2, changed 0, new 0, gone 0; new failures 0, fixed 0, still "
                    "failing 0"},
        CompareCase{"PlaceMovedToAnotherBlock",
                    {{1, "B1", 1, "Pump", 5, "0010011.0"}},
                    {{2, "B2", 1, "Pump", 5, "0010011.0"}},
                    {"B2 / Pump f5 new (0->1)", "B1 / Pump f5 gone (1->0)"},
                    "unchanged 0, changed 0, new 1, gone 1; new failures 0, fixed 0, still "
                    "failing 0"},
        // The socket at element 1 was taken out and one at element 3 put in: element 2 keeps
        // its partner, the two leftovers of the repeated name pair in order.
        CompareCase{
            "RepeatedNames",
            {{1, "B1", 1, "Socket", 5, "0010011.0"}, {1, "B1", 2, "Socket", 5, "0010015.0"}},
            {{1, "B1", 2, "Socket", 5, "0010015.0"}, {1, "B1", 3, "Socket", 5, "0010019.0"}},
            {"B1 / Socket f5 unchanged (2->1)", "B1 / Socket f5 changed (1->2)"},
            "unchanged 1, changed 1, new 0, gone 0; new failures 0, fixed 0, still "
            "failing 0"},
        CompareCase{"UnitChanges",
                    {{1, "B1", 1, "A", 3, "0040021500"},
                     {1, "B1", 2, "B", 3, "0040031.5"},
                     {1, "B1", 3, "C", 3, "0040031.5"},
                     {1, "B1", 4, "D", 8, "01201025"},
                     {1, "B1", 5, "E", 3, "0040031.5"}},
                    {{1, "B1", 1, "A", 3, "0040031.5"},
                     {1, "B1", 2, "B", 3, "0040031.6"},
                     {1, "B1", 3, "C", 3, "0040031.8"},
                     {1, "B1", 4, "D", 8, "0120110.025"},
                     {1, "B1", 5, "E", 3, "0040051.5"}},
                    {"B1 / A f3 unchanged (1->1)", "B1 / B f3 unchanged (2->2)",
                     "B1 / C f3 changed (3->3)", "B1 / D f8 unchanged (4->4)",
                     "B1 / E f3 changed (5->5)"},
                    "unchanged 3, changed 2, new 0, gone 0; new failures 0, fixed 0, still "
                    "failing 0"},
        CompareCase{"GreaterAndLess",
                    {{1, "B1", 1, "A", 3, "004003>999"},
                     {1, "B1", 2, "B", 3, "004003>999"},
                     {1, "B1", 3, "C", 1, "001001<0.01"},
                     {1, "B1", 4, "D", 1, "001001<1"},
                     {1, "B1", 5, "E", 3, "004002>999"}},
                    {{1, "B1", 1, "A", 3, "004003>999"},
                     {1, "B1", 2, "B", 3, "004003999"},
                     {1, "B1", 3, "C", 1, "001001<0.01"},
                     {1, "B1", 4, "D", 1, "001001>1"},
                     {1, "B1", 5, "E", 3, "004003>1"}},
                    {"B1 / A f3 unchanged (1->1)", "B1 / B f3 changed (2->2)",
                     "B1 / C f1 unchanged (3->3)", "B1 / D f1 changed (4->4)",
                     "B1 / E f3 unchanged (5->5)"},
                    "unchanged 3, changed 2, new 0, gone 0; new failures 0, fixed 0, still "
                    "failing 0"},
        CompareCase{"Failures",
                    {{1, "B1", 1, "A", 8, "0120100.41!"},
                     {1, "B1", 2, "B", 8, "0120100.41"},
                     {1, "B1", 3, "C", 8, "0120100.41!"},
                     {1, "B1", 4, "D", 8, "0120100.41!"}},
                    {{1, "B1", 1, "A", 8, "0120100.41"},
                     {1, "B1", 2, "B", 8, "0120100.41!"},
                     {1, "B1", 3, "C", 8, "0120100.42!"},
                     {1, "B1", 5, "E", 8, "01201099!"}},
                    {"B1 / A f8 changed failure fixed (1->1)",
                     "B1 / B f8 changed new failure (2->2)",
                     "B1 / C f8 unchanged still failing (3->3)", "B1 / E f8 new new failure (0->4)",
                     "B1 / D f8 gone (4->0)"},
                    "unchanged 1, changed 2, new 1, gone 1; new failures 2, fixed 1, still "
                    "failing 1"},
        CompareCase{
            "FunctionsPairInOrder",
            {{1, "B1", 1, "A", 3, "0040031"},
             {1, "B1", 1, "A", 5, "0010011"},
             {1, "B1", 1, "A", 3, "0040032"}},
            {{1, "B1", 1, "A", 3, "0040031"}, {1, "B1", 1, "A", 3, "0040039"}},
            {"B1 / A f3 unchanged (1->1)", "B1 / A f3 changed (3->2)", "B1 / A f5 gone (2->0)"},
            "unchanged 1, changed 1, new 0, gone 1; new failures 0, fixed 0, still "
            "failing 0"},
        CompareCase{"EmptyEarlier",
                    {},
                    {{1, "B1", 1, "A", 3, "0040031"}, {1, "B1", 0, "", 14, "AAAok"}},
                    {"B1 f14 new (0->1)", "B1 / A f3 new (0->2)"},
                    "unchanged 0, changed 0, new 2, gone 0; new failures 0, fixed 0, still "
                    "failing 0"},
        CompareCase{"EmptyLater",
                    {{1, "B1", 1, "A", 3, "0040031!"}},
                    {},
                    {"B1 / A f3 gone (1->0)"},
                    "unchanged 0, changed 0, new 0, gone 1; new failures 0, fixed 0, still "
                    "failing 0"},
        CompareCase{"BothEmpty",
                    {},
                    {},
                    {},
                    "unchanged 0, changed 0, new 0, gone 0; new "
                    "failures 0, fixed 0, still failing 0"},
        CompareCase{"TighterTolerance",
                    {{1, "B1", 1, "A", 3, "0040031.5"}},
                    {{1, "B1", 1, "A", 3, "0040031.6"}},
                    {"B1 / A f3 changed (1->1)"},
                    "unchanged 0, changed 1, new 0, gone 0; new failures 0, fixed 0, still "
                    "failing 0",
                    5.0}),
    [](const auto& info) { return std::string(info.param.title); });

// The two values here differ, yet the comparison reports unchanged.
TEST(CompareInspections, ElementIdZeroIsTheBlockItself) {
    // Rows of element 0 belong to the root; its path is the root's name alone.
    const Inspection earlier({{1, "B1", 0, "", 14, "0230052301"}});
    const Inspection later({{1, "B1", 0, "", 14, "0230052302"}});
    const auto c = compareInspections(earlier.view(), later.view(), testNamef());
    EXPECT_EQ(describe(c), std::vector<std::string>{"B1 f14 unchanged (1->1)"});
    // forLaterRow finds a result by its later row number. Row 0 and a row beyond the table (99)
    // both give null, so callers must check before dereferencing.
    ASSERT_NE(c.forLaterRow(1), nullptr);
    EXPECT_EQ(c.forLaterRow(1)->earlierRow, 1);
    EXPECT_EQ(c.forLaterRow(0), nullptr);
    EXPECT_EQ(c.forLaterRow(99), nullptr);
}

// Earlier row 2 (A's f5) has no partner. Its gone result is returned beside later row 1, which is
// A's paired f3.
TEST(CompareInspections, GoneResultsBesideALaterRow) {
    const Inspection earlier({{1, "B1", 1, "A", 3, "0040031"}, {1, "B1", 1, "A", 5, "0010011"}});
    const Inspection later({{1, "B1", 1, "A", 3, "0040031"}});
    const auto c = compareInspections(earlier.view(), later.view(), testNamef());
    const auto gone = c.goneBeside(1);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0]->earlierRow, 2);
}

struct ValuesCase {
    const char* earlier;
    const char* later;
    bool same;
};

class SameValues : public testing::TestWithParam<ValuesCase> {};

// sameValues is called directly with the default tolerance of 10, apart from any pairing of
// places.
TEST_P(SameValues, WithinTenPercent) {
    EXPECT_EQ(sameValues(GetParam().earlier, GetParam().later, testNamef(), 10.0), GetParam().same)
        << GetParam().earlier << " / " << GetParam().later;
}

// Two empty cells match, but an empty cell never matches a value. The number of \r-separated
// values must agree, and a decimal comma equals a decimal point. 0 against 0.1 differs although
// the absolute gap is small, while -1 against -1.05 is a 5 % gap and matches. Units of another
// scale are converted before comparing, texts compare as written, and a trailing "!" is ignored
// here because failures are judged separately.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameValues,
    testing::Values(
        ValuesCase{"", "", true}, ValuesCase{"0010011", "", false},
        ValuesCase{"0010011\r0010012", "0010011", false},
        ValuesCase{"0010011,5", "0010011.5", true}, ValuesCase{"0010010", "0010010", true},
        ValuesCase{"0010010", "0010010.1", false}, ValuesCase{"001001-1", "001001-1.05", true},
        ValuesCase{"0010011", "0040011", false},   // another quantity
        ValuesCase{"0010011", "0010051", false},   // Ω against V
        ValuesCase{"0010171", "0010011", false},   // m against Ω
        ValuesCase{"0010021", "0010011000", true}, // kΩ against Ω
        ValuesCase{"AAAPASS", "AAAPASS", true}, ValuesCase{"AAAPASS", "AAAFAIL", false},
        ValuesCase{"AAA1", "0010011", false}, ValuesCase{"0270001.2.3", "0270001.2.3", true},
        ValuesCase{"0270001.2.3", "0270003.2.1", false},
        ValuesCase{"0010011!", "0010011", true})); // the mark is judged apart

// unitScale works on the symbol alone, without the names table: "µA" is not loaded there yet
// scales by 1e-6. A leading letter is taken as a prefix only when a base follows, so "m" stays
// metres with factor 1 while "ms" gives 1e-3.
TEST(UnitScale, PrefixNeedsABase) {
    EXPECT_EQ(unitScale("kΩ").base, "Ω");
    EXPECT_DOUBLE_EQ(unitScale("kΩ").factor, 1e3);
    EXPECT_DOUBLE_EQ(unitScale("MΩ").factor, 1e6);
    EXPECT_DOUBLE_EQ(unitScale("ms").factor, 1e-3);
    EXPECT_EQ(unitScale("m").base, "m");
    EXPECT_DOUBLE_EQ(unitScale("m").factor, 1.0);
    EXPECT_EQ(unitScale("Ωm").base, "Ωm");
    EXPECT_DOUBLE_EQ(unitScale("µA").factor, 1e-6);
    EXPECT_EQ(unitScale("").base, "");
}

// Each value column is formatted and joined with \r, and empty cells (MValues here) leave no empty
// line. The failure mark follows the unit after a space.
TEST(ResultValuesText, FormatsEveryColumnLeavingOutEmptyLines) {
    ResultsTable t;
    const int row = t.addRow();
    t.setCell(col::RValues, row, "0040030.5!");
    t.setCell(col::MValues, row, "");
    t.setCell(col::TValues, row, "FAIL");
    EXPECT_EQ(resultValuesText(t, row, testNamef()), "Riso = 0.5 MΩ !\rFAIL");
    // resultFails does not follow the TValues cell alone. With "FAIL" still there, replacing the R
    // value makes it false.
    EXPECT_TRUE(resultFails(t, row));
    t.setCell(col::RValues, row, "AAAPASS!");
    EXPECT_FALSE(resultFails(t, row));
}

// These are the words the report looks up by key. A "$" in a text becomes a line break, as the
// "Func\rtion" header shows.
TLStr comparisonTexts() {
    TLStr t;
    for (const auto& [key, text] :
         std::vector<std::pair<const char*, const char*>>{{"CmpUnchanged_20", "unchanged"},
                                                          {"CmpChanged_20", "changed"},
                                                          {"CmpNew_20", "new"},
                                                          {"CmpGone_20", "gone"},
                                                          {"CmpNewFailure_20", "new failure"},
                                                          {"CmpFixed_20", "failure fixed"},
                                                          {"CmpStillFailing_20", "still failing"},
                                                          {"CmpStatus_20", "Status"},
                                                          {"VGlava2_0", "Func$tion"}})
        t.set(key, text);
    return t;
}

// The view's rows are marked by colour and by a word under the number; rows that did not
// change stay exactly as the view filled them.
TEST(ComparisonReport, MarksChangedNewAndFailingRowsOfTheView) {
    // A changes, B stays the same, C keeps failing, and D appears only in the later inspection.
    // Each of the four marking outcomes is covered once.
    const Inspection earlier({{1, "B1", 1, "A", 3, "0040031"},
                              {1, "B1", 2, "B", 3, "0040031"},
                              {1, "B1", 3, "C", 8, "0120101!"}});
    const Inspection later({{1, "B1", 1, "A", 3, "0040039"},
                            {1, "B1", 2, "B", 3, "0040031"},
                            {1, "B1", 3, "C", 8, "0120101!"},
                            {1, "B1", 4, "D", 3, "0040031"}});
    const auto c = compareInspections(earlier.view(), later.view(), testNamef());
    ResultsViewContent content;
    // Rows 1 to 4 stand for the later table's rows. The fourth cell has two lines so that the test
    // can check that marking keeps a multi-line cell whole.
    for (int row = 1; row <= 4; ++row)
        content.rows.push_back({row, {std::to_string(row), "name", "f", "v1\rv2", "p"}});
    StringGridData grid;
    fillViewGrid(grid, content, {"No", "Name", "F", "R", "P"}, defaultColumnRoles());
    // A copy is taken before marking, so that row B can be shown to be left exactly as
    // fillViewGrid wrote it.
    const StringGridData unmarked = grid;
    markComparedRows(grid, content, c, comparisonTexts());

    const std::vector<std::pair<std::string, LineColour>> expected = {
        {"changed", LineColour::Blue},
        {"", LineColour::Default},
        {"still failing", LineColour::Red},
        {"new", LineColour::Green}};
    for (int row = 1; row <= 4; ++row) {
        const auto& [word, colour] = expected[static_cast<size_t>(row - 1)];
        // The status word is added as a second line under the row number, and every line of every
        // cell of a marked row takes the row's colour.
        const CellMarkup number = markupCell(grid.cell(0, row), TSAlign::alsCenter);
        if (word.empty()) {
            for (int col = 0; col < grid.colCount(); ++col)
                EXPECT_EQ(grid.cell(col, row), unmarked.cell(col, row));
            continue;
        }
        ASSERT_EQ(number.lines.size(), 2u) << row;
        EXPECT_EQ(number.lines[0].text, std::to_string(row));
        EXPECT_EQ(number.lines[1].text, word);
        for (int col = 0; col < grid.colCount(); ++col)
            for (const auto& line : markupCell(grid.cell(col, row), TSAlign::alsLeft).lines)
                EXPECT_EQ(line.colour, colour) << row << "/" << col;
        // The values cell keeps its own two lines. The mark is a colour, not an extra line.
        const CellMarkup values = markupCell(grid.cell(3, row), TSAlign::alsLeft);
        ASSERT_EQ(values.lines.size(), 2u);
        EXPECT_EQ(values.lines[1].text, "v2");
    }
}

TEST(ComparisonReport, PrintedTableHasARowPerResultWithBothValues) {
    const Inspection earlier(
        {{1, "B1", 1, "Kitchen", 3, "0040031"}, {1, "B1", 2, "Hall", 3, "0040032"}});
    const Inspection later({{1, "B1", 1, "Kitchen left", 3, "0040039!"}});
    const auto c = compareInspections(earlier.view(), later.view(), testNamef());
    StringGridData grid;
    fillComparisonGrid(grid, c, earlier.view(), later.view(), testNamef(), comparisonTexts());
    // The table has one header row and one row per result: a changed Kitchen and a gone Hall give
    // 3 rows.
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.cell(0, 0), "Status");
    EXPECT_EQ(grid.cell(2, 0), "Func\rtion");
    // The status cell joins the change word and the failure word with ", ".
    EXPECT_EQ(markupCell(grid.cell(0, 1), TSAlign::alsLeft).lines[0].text, "changed, new failure");
    // A renamed place shows its later path first and the earlier path in parentheses below it.
    EXPECT_EQ(grid.cell(1, 1), "B1 / Kitchen left\r(B1 / Kitchen)");
    // The earlier value is in column 3 and the later one in column 4, with the failure mark kept.
    EXPECT_EQ(grid.cell(3, 1), "Riso = 1 MΩ");
    EXPECT_EQ(grid.cell(4, 1), "Riso = 9 MΩ !");
    EXPECT_EQ(markupCell(grid.cell(0, 2), TSAlign::alsLeft).lines[0].text, "gone");
    EXPECT_EQ(grid.cell(1, 2), "B1 / Hall");
    // A gone result has no later row, so its later value cell stays empty.
    EXPECT_EQ(grid.cell(4, 2), "");
    // The summary puts each count before its word and uses the texts as given, with no plural
    // forms: "0 failure fixed".
    EXPECT_EQ(comparisonSummaryText(c.summary, comparisonTexts()),
              "0 unchanged, 1 changed, 0 new, 1 gone; 1 new failure, 0 failure fixed, 0 still "
              "failing");
}

} // namespace
