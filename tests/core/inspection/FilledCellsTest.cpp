// SPDX-License-Identifier: GPL-3.0-or-later
// Where a measured value came from (filled from this inspection's results, typed, or empty),
// and whose pages and rows are whose: the record a fill keeps, what a fill does to filled and
// typed cells, rows the user added, rows no longer measured, trip times in both tables, and
// block pages that keep their board through moves and renames.
#include "core/inspection/FilledCells.h"

#include "core/document/DocumentProtocol.h"
#include "core/inspection/ProtocolCheck.h"
#include "core/inspection/ProtocolMapping.h"
#include "core/lang/LanguageFixture.h"
#include "support/ResultRows.h"
#include "support/TestDocument.h"

#include <gtest/gtest.h>

using namespace zarn;

namespace {

using namespace schedule;

// The record as a table keeps it: what is read, and the one form it is written in.
struct RecordCase {
    const char* name;
    const char* stored;  // the table's second sub-data text
    const char* written; // what the record writes back; "" for no record
    bool foreign;
};

class FilledCellsRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(FilledCellsRecord, ReadsWithinTheTableAndWritesOneForm) {
    const RecordCase& c = GetParam();
    TStringGridAll2 table(11, 10); // data rows 2 to 9
    table.setSubText(FilledCells::SubText, c.stored);
    const FilledCells record(table);
    EXPECT_EQ(record.text(), c.written);
    EXPECT_EQ(record.foreign(), c.foreign);
    EXPECT_EQ(record.recorded(), std::string_view(c.written) != "");
    // What a record writes reads back to itself.
    TStringGridAll2 again(11, 10);
    again.setSubText(FilledCells::SubText, record.text());
    EXPECT_EQ(FilledCells(again).text(), record.text());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FilledCellsRecord,
    ::testing::Values(RecordCase{"None", "", "", false},
                      RecordCase{"Empty", "@fill", "@fill", false},
                      RecordCase{"Ranges", "@fill 0:2-4,6 5:3 x:7", "@fill 0:2-4,6 5:3 x:7", false},
                      RecordCase{"JoinsAndSorts", "@fill 5:4,2,3 0:9", "@fill 0:9 5:2-4", false},
                      // Cells outside the table, and numbers no table holds, are left out.
                      RecordCase{"OutsideTheTable", "@fill 0:0-3,9-999999 11:2 99999999:2 x:1-2",
                                 "@fill 0:2-3,9 x:2", false},
                      RecordCase{"Garbage", "@fill 5: :3 a:b 5:-4 5:3-", "@fill", false},
                      // Another program's text stays, and no record is kept beside it.
                      RecordCase{"Foreign", "measured by J. Novak", "", true},
                      RecordCase{"ForeignLookalike", "@filled", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The program as zarnctl runs it: English texts, a structure document, no dialogs.
class Provenance : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(english_.start());
        document_ = english_.makeDocument();
        ASSERT_TRUE(document_);
        document_->heading().setText(PrintoutHeading::Site1, "Site X");
        document_->results().setCell(1, 0, "id");
    }
    NodeHandle board(int id, const std::string& name,
                     std::vector<std::pair<int, std::string>> places) {
        const NodeHandle b = test::addNode(document_->tree(), NoNode, name, kind::Object, id);
        for (const auto& [e, n] : places)
            test::addNode(document_->tree(), b, n, kind::Particular, e);
        return b;
    }
    // One result row of place (block, element): function and R cell; the row's number.
    int result(int block, int element, int function, const std::string& r,
               const std::string& p = {}) {
        return test::addResultRow(document_->results(), block, element, function,
                                  {r, {}, p, {}, {}});
    }
    TProtocol& protocol() { return document_->protocol(); }
    TMeasurementPage& schedulePage(int index) { return *protocol().blockMeasurementPage(index); }
    const std::string& at(int index, int table, int column, int row) {
        return std::as_const(schedulePage(index)).table(table).cell(column, row);
    }
    // As the user types it (the protocol window, zarnctl protocol set).
    void type(int index, int table, int column, int row, const std::string& text) {
        setTypedCell(schedulePage(index), table, column, row, text);
    }
    bool filled(int index, int table, int column, int row) {
        return FilledCells(std::as_const(schedulePage(index)).table(table)).filled(column, row);
    }
    std::vector<std::string> lines(const FillReport& r) { return fillReportLines(r, nullptr); }
    std::vector<std::string> findingsOf(int row) {
        std::vector<std::string> out;
        for (const Finding& f : checkProtocol(*document_))
            if (f.row == row && f.table == 0)
                out.push_back(f.message);
        return out;
    }

    zarn::testing::ShippedEnglish english_;
    std::unique_ptr<Document> document_;
};

// Filled, typed, empty: a fill writes every value it has and lists what it replaced; a value
// it wrote earlier that no result gives now is emptied and listed; a typed value without a
// result stays through any number of fills; an empty result value is no value.
TEST_F(Provenance, FilledValuesFollowTheResultsTypedOnesStay) {
    board(1, "Block A", {{1, "Kitchen"}, {2, "Garage"}});
    const int kitchenRiso = result(1, 1, 3, "004003>999");
    result(1, 1, 5, "0060010.45\r008008511");
    result(1, 2, 3, "004003300");
    fillProtocol(*document_, {});
    EXPECT_TRUE(filled(1, 0, Riso, 2));
    EXPECT_TRUE(filled(1, 0, Zloop, 2));
    EXPECT_TRUE(filled(1, 0, No, 2)) << "the fill's row";
    // R LOW of the garage measured with another instrument, and the kitchen's Zloop typed over.
    type(1, 0, RLow, 3, "0.31");
    type(1, 0, Zloop, 2, "0.50");
    EXPECT_FALSE(filled(1, 0, Zloop, 2));

    // This time the kitchen had no insulation test, and its loop test gave an empty Ipsc.
    document_->results().setCell(col::RValues, kitchenRiso, "");
    document_->results().setCell(col::RValues, kitchenRiso + 1, "0060010.45\r008008");
    const FillReport r = fillProtocol(*document_, {});
    EXPECT_EQ(lines(r),
              (std::vector<std::string>{"The fill replaced 1 measured value(s) with the results:",
                                        "Block A / Kitchen, Zloop: 0.50 \xE2\x86\x92 0.45",
                                        "Block A / Kitchen, Riso: > 999 emptied: no result"}));
    EXPECT_EQ(at(1, 0, Riso, 2), "");
    EXPECT_EQ(at(1, 0, Zloop, 2), "0.45");
    EXPECT_TRUE(filled(1, 0, Zloop, 2)) << "the result's again";
    EXPECT_EQ(at(1, 0, Ipsc, 2), "511") << "an empty value clears nothing";
    EXPECT_EQ(at(1, 0, RLow, 3), "0.31");
    EXPECT_FALSE(filled(1, 0, RLow, 3));

    const FillReport again = fillProtocol(*document_, {});
    EXPECT_FALSE(again.changed()) << lines(again).size();
    EXPECT_EQ(at(1, 0, RLow, 3), "0.31") << "typed, it stays through two fills";
    // A result for it now: the typed value gives way, listed.
    result(1, 2, 1, "0010010.29");
    const FillReport measured = fillProtocol(*document_, {});
    EXPECT_EQ(lines(measured)[1], "Block A / Garage, R LOW: 0.31 \xE2\x86\x92 0.29");
    EXPECT_TRUE(filled(1, 0, RLow, 3));
}

// A re-inspection starts empty: every measured value of last time goes, whoever wrote it; the
// rows, their names and numbers, the fuse data, the RCD type and the record of whose rows are
// whose stay.
TEST_F(Provenance, ReinspectionEmptiesEveryMeasuredCell) {
    board(1, "Block A", {{1, "Kitchen"}, {2, "Garage"}});
    result(1, 1, 3, "004003>999");
    result(1, 1, 8, "01201023", "01300730");
    fillProtocol(*document_, {});
    type(1, 0, FuseType, 2, "C");
    type(1, 0, RatedCurrent, 2, "16");
    type(1, 0, RLow, 3, "0.31");
    type(1, 1, rcdtable::Type, 2, "A");
    TMeasurementPage page = schedulePage(1);
    EXPECT_TRUE(emptyMeasuredCells(page));
    const TStringGridAll2& t = std::as_const(page).table(0);
    for (int c : {Riso, RLow, Zloop, Ipsc, RcdCurrent, RcdTime})
        for (int r : {2, 3})
            EXPECT_EQ(t.cell(c, r), "") << c << ", " << r;
    EXPECT_EQ(std::as_const(page).table(1).cell(rcdtable::RcdTime, 2), "");
    EXPECT_EQ(t.cell(FuseType, 2), "C");
    EXPECT_EQ(t.cell(RatedCurrent, 2), "16");
    EXPECT_EQ(t.cell(Circuit, 3), "Garage");
    EXPECT_EQ(std::as_const(page).table(1).cell(rcdtable::Type, 2), "A");
    EXPECT_EQ(FilledCells(t).text(), "@fill 0:2-3");
    EXPECT_EQ(at(1, 0, Riso, 2), "> 999") << "the document's page is untouched";
    EXPECT_FALSE(emptyMeasuredCells(page)) << "nothing more to empty";
}

// Rows the user added are the user's: no place takes one, the fill never marks one, and a
// place of the same number gets a row of its own. Rows of places no longer measured keep
// their values, are named once by each fill and are not checked.
TEST_F(Provenance, RowsTypedByHandAreTheUsersAndGoneRowsAreNotChecked) {
    const NodeHandle a = board(1, "Block A", {{1, "Kitchen"}, {2, "Lights"}});
    result(1, 1, 3, "004003>999");
    result(1, 2, 5, "0060014.90");
    fillProtocol(*document_, {});
    type(1, 0, FuseType, 3, "B");
    type(1, 0, RatedCurrent, 3, "10");
    // Circuit 9, measured with another tester and typed in by hand.
    type(1, 0, No, 5, "9");
    type(1, 0, Circuit, 5, "Pump");
    type(1, 0, Riso, 5, "250");
    EXPECT_FALSE(findingsOf(3).empty()) << "Zloop 4.90 fails a B10";
    document_->tree().deleteNode(document_->tree().child(a, 1));

    FillReport r = fillProtocol(*document_, {});
    EXPECT_EQ(r.gone, std::vector<std::string>{"Block A / Lights"});
    EXPECT_EQ(at(1, 0, Circuit, 5), "Pump") << "never marked";
    EXPECT_EQ(at(1, 0, Circuit, 3), "Lights (no longer measured)");
    EXPECT_EQ(at(1, 0, Zloop, 3), "4.90");
    EXPECT_TRUE(findingsOf(3).empty()) << "a gone row is not checked";
    EXPECT_TRUE(FilledCells(std::as_const(schedulePage(1)).table(0)).gone(3));

    // The instrument sends an element 9 later: it gets its own row after the user's.
    test::addNode(document_->tree(), a, "009", kind::Particular, 9);
    result(1, 9, 3, "004003120");
    r = fillProtocol(*document_, {});
    EXPECT_EQ(r.rowsAdded, 1);
    EXPECT_EQ(r.gone, std::vector<std::string>{"Block A / Lights"}) << "named once";
    EXPECT_EQ(at(1, 0, Circuit, 5), "Pump");
    EXPECT_EQ(at(1, 0, Riso, 5), "250");
    EXPECT_EQ(at(1, 0, No, 6), "9");
    EXPECT_EQ(at(1, 0, Riso, 6), "120");
    EXPECT_FALSE(fillProtocol(*document_, {}).changed());
}

// A typed trip time is checked wherever it stands; both tables holding one that differ is a
// finding of its own.
struct TripCase {
    const char* name;
    const char* schedule; // tΔ in the schedule
    const char* rcd;      // tΔ in the RCD table's row of the circuit
    const char* type;     // the RCD table's type
    std::vector<std::string> findings;
};

class TripTimes : public Provenance, public ::testing::WithParamInterface<TripCase> {};

TEST_P(TripTimes, AreCheckedWhereverTheyStand) {
    const TripCase& c = GetParam();
    board(1, "Block A", {{1, "Kitchen"}});
    result(1, 1, 3, "004003>999");
    result(1, 1, 5, "0060010.45");
    fillProtocol(*document_, {});
    type(1, 0, RcdTime, 2, c.schedule);
    type(1, 1, rcdtable::No, 2, "1");
    type(1, 1, rcdtable::Type, 2, c.type);
    type(1, 1, rcdtable::RcdTime, 2, c.rcd);
    std::vector<std::string> found;
    for (const Finding& f : checkProtocol(*document_))
        if (f.kind == FindingKind::RcdTooSlow || f.kind == FindingKind::TripTimesDiffer)
            found.push_back(f.message);
    EXPECT_EQ(found, c.findings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TripTimes,
    ::testing::Values(
        TripCase{
            "ScheduleOnly", "350", "", "A", {"Circuit Kitchen: t\xCE\x94 350 ms is above 300 ms"}},
        TripCase{"ScheduleOnlyDelayed", "350", "", "A S", {}},
        TripCase{
            "RcdTableOnly", "", "350", "A", {"RCD of No. 1: t\xCE\x94 350 ms is above 300 ms"}},
        TripCase{
            "BothTheSame", "350", "350", "A", {"RCD of No. 1: t\xCE\x94 350 ms is above 300 ms"}},
        TripCase{"BothTheSameBySeparator", "24,5", "24.5", "A", {}},
        TripCase{"BothDiffer",
                 "25",
                 "41",
                 "A",
                 {"Circuit Kitchen: t\xCE\x94 25 in the schedule is not t\xCE\x94 41 in the RCD "
                  "table"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Block pages carry their board's number: moved in the directory, with one of two boards of
// one name renamed, every report number, remark and ticked box stays with its own board; the
// number travels in the file after the check boxes, and a file reads back to its bytes.
TEST_F(Provenance, BlockPagesKeepTheirBoardThroughMovesAndRenames) {
    board(2, "DB", {{1, "Cooker"}});
    board(3, "DB", {{1, "Sauna"}});
    result(2, 1, 3, "004003>999");
    result(3, 1, 3, "004003200");
    fillProtocol(*document_, {});
    ASSERT_EQ(protocol().countOf(PageKind::Block), 2);
    const auto formOf = [this](int board) -> const TFormPage& {
        const ProtocolPlaces places(protocol(), protocolSource(*document_));
        const int entry = places.groups()[static_cast<size_t>(board)].form;
        EXPECT_GT(entry, 0);
        return *protocol().formPage(protocol().entry(entry));
    };
    protocol().blockPage(1)->setEdit(2, "R-2");
    protocol().blockPage(1)->setEdit(6, "remarks of board 2");
    protocol().blockPage(1)->setCheck(7, true);
    protocol().blockPage(2)->setEdit(2, "R-3");
    protocol().blockPage(2)->setEdit(6, "remarks of board 3");
    EXPECT_EQ(protocol().blockPage(1)->number, "2");
    EXPECT_EQ(protocol().blockPage(2)->number, "3");

    // Board 3's block page moved before board 2's, board 3 renamed.
    int second = 0;
    for (int n = 1; n <= protocol().pageCount(); ++n)
        if (protocol().entry(n).kind == PageKind::Block)
            second = n;
    ASSERT_TRUE(protocol().movePage(second, 2));
    document_->renameNode(document_->tree().child(NoNode, 1), "Sauna board");
    fillProtocol(*document_, {});
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(formOf(0).edit(2), "R-2");
        EXPECT_EQ(formOf(0).edit(6), "remarks of board 2");
        EXPECT_TRUE(formOf(0).check(7));
        EXPECT_EQ(formOf(0).blockName, "DB");
        EXPECT_EQ(formOf(1).edit(2), "R-3");
        EXPECT_EQ(formOf(1).edit(6), "remarks of board 3");
        EXPECT_FALSE(formOf(1).check(7));
        EXPECT_EQ(formOf(1).blockName, "Sauna board");
        // Through the file too.
        const std::string written = document_->fileBytes().bytes;
        EXPECT_NE(written.find("\r\n00000010000000000000000000000#2\r\n"), std::string::npos);
        const std::string path = english_.dir.path() + "boards.zrn";
        ASSERT_TRUE(document_->writeTo(path));
        auto reread = english_.makeDocument();
        ASSERT_TRUE(reread->readQuietly(path).trusted);
        EXPECT_EQ(reread->fileBytes().bytes, written);
        document_ = std::move(reread);
    }
}

} // namespace
