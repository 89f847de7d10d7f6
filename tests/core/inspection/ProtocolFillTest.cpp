// SPDX-License-Identifier: GPL-3.0-or-later
// Fill from Results and the checks, with the shipped English texts: the pages a tree asks for,
// the cells each kind of result gives, filling again, the remembered defaults, the file's
// layout, and each check at its limit.
#include "core/inspection/ProtocolFill.h"

#include "core/base/TextRoutines.h"
#include "core/document/DocumentProtocol.h"
#include "core/inspection/FilledCells.h"
#include "core/inspection/ProtLanguage.h"
#include "core/inspection/ProtocolCheck.h"
#include "core/inspection/ProtocolMapping.h"
#include "core/inspection/ScheduleValues.h"
#include "core/lang/LanguageFixture.h"
#include "support/ResultRows.h"
#include "support/TestDocument.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

using namespace zarn;

namespace {

// The program as zarnctl runs it: English texts, a structure document, no dialogs.
class ProtocolFill : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(english_.start());
        document_ = makeDocument();
        fillFixture();
    }

    std::unique_ptr<Document> makeDocument() {
        auto d = english_.makeDocument();
        EXPECT_TRUE(d);
        return d;
    }

    NodeHandle node(NodeHandle parent, const std::string& name, uint8_t k, int id) {
        return test::addNode(document_->tree(), parent, name, k, id);
    }

    // One result row of place (block, element): function, R, M, P, D and T cells.
    void result(int block, int element, int function, const std::string& r,
                const std::string& m = {}, const std::string& p = {}, const std::string& d = {},
                const std::string& t = {}) {
        test::addResultRow(document_->results(), block, element, function, {r, m, p, d, t});
    }

    // A received block "Block A" of six places, and a root made elsewhere with a lightning rod
    // (with its poles and joints placed beside it) and a switch block.
    void fillFixture() {
        document_->heading().setText(PrintoutHeading::Site1, "Site X");
        document_->results().setCell(1, 0, "id");
        const NodeHandle a = node(NoNode, "Block A", kind::Object, 1);
        const char* places[] = {"L1", "L2", "L3", "L4", "L5", "L6"};
        for (int e = 1; e <= 6; ++e)
            node(a, places[e - 1], kind::Particular, e);
        // L1: several results of one quantity: Riso > 999 MΩ and 250 kΩ, R 0.35 and 0.52 Ω,
        // two loop tests.
        result(1, 1, 3, "004003>999", "005005500");
        result(1, 1, 3, "004002250", "005005500");
        result(1, 1, 1, "0010010.35", "0020010.3\r0030010.4");
        result(1, 1, 1, "0010010.52!");
        result(1, 1, 5, "0060010.81\r008008284");
        result(1, 1, 5, "0060011.2\r008008190", {}, {}, {}, "FAIL");
        // L2: a limit only.
        result(1, 2, 3, "004003>999");
        // L3: no results.
        // L4: RCD with type, trip time from two tests.
        result(1, 4, 8, "01201023.5", "0100054.1", "01300730", "TypeA");
        result(1, 4, 10, "01501012\r01601031\r01701018\r0180108", "0100053.9");
        result(1, 4, 3, "004003>999");
        // L5: RCD without type.
        result(1, 5, 8, "01201018", {}, "01300730", "Socket3");
        // L6: kΩ against the MΩ column, with a limit.
        result(1, 6, 3, "004002>1999");

        const NodeHandle plant = node(NoNode, "Plant 2", kind::Object, 2);
        node(plant, "LPS 1", kind::Strelovod, 1);
        node(plant, "E1", kind::Steber, 2);
        node(plant, "J1", kind::Povezava1, 3);
        node(plant, "DB2", kind::Block, 4);
        node(plant, "F1", kind::Fuse, 5);
        result(2, 2, 11, "01900112.5");
        result(2, 3, 1, "0010010.2");
        result(2, 5, 3, "00400350");
        document_->setSaved(true);
    }

    // The schedule cell (column, row) of the measurement page at directory entry n.
    const std::string& cell(int entry, int table, int column, int row) {
        return document_->protocol()
            .measurementPage(document_->protocol().entry(entry))
            ->table(table)
            .cell(column, row);
    }

    std::vector<std::pair<int, int>> directory() const {
        std::vector<std::pair<int, int>> out;
        for (const auto& e : document_->protocol().directory())
            out.emplace_back(static_cast<int>(e.kind), e.index);
        return out;
    }

    zarn::testing::ShippedEnglish english_;
    zarn::testing::ProgramDir& dir_ = english_.dir;
    ScriptedInteraction& ui_ = english_.ui;
    std::unique_ptr<ProgramContext>& program_ = english_.program;
    std::unique_ptr<TLanguage>& language_ = english_.language;
    std::unique_ptr<Document> document_;
};

// Entries of the directory after the fill of the fixture.
constexpr int BlockAPage = 2, BlockASchedule = 3, RodPage = 5, RodTable = 6, Db2Schedule = 8;

TEST_F(ProtocolFill, MakesThePagesTheTreeAsksFor) {
    const FillReport report = fillProtocol(*document_, {});
    EXPECT_EQ(report.pagesAdded, 8);
    EXPECT_FALSE(document_->saved());
    EXPECT_EQ(directory(), (std::vector<std::pair<int, int>>{
                               {1, 1}, {2, 1}, {5, 1}, {1, 2}, {3, 1}, {6, 1}, {2, 2}, {5, 2}}));
    const TProtocol& p = document_->protocol();
    EXPECT_EQ(p.objectPage(1)->objectName, "Site X");
    EXPECT_EQ(p.objectPage(1)->edit(2), "Site X");
    EXPECT_EQ(p.objectPage(1)->edit(3), "1"); // switch blocks of the installation
    EXPECT_EQ(p.objectPage(2)->objectName, "Plant 2");
    EXPECT_EQ(p.blockPage(1)->blockName, "Block A");
    EXPECT_EQ(p.blockPage(1)->edit(3), "Block A");
    EXPECT_EQ(p.lightningRodPage(1)->blockName, "LPS 1");
    EXPECT_EQ(p.blockPage(2)->objectName, "Plant 2");
    EXPECT_EQ(p.blockPage(2)->blockName, "DB2");
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(p.blockMeasurementPage(1)->table(t).objectName, "Site X");
        EXPECT_EQ(p.blockMeasurementPage(1)->table(t).blockName, "Block A");
    }
    // One row per place, and none for a place of another page.
    EXPECT_EQ(p.blockMeasurementPage(1)->table(0).rowCount(), 2 + 6);
    EXPECT_EQ(p.blockMeasurementPage(2)->table(0).rowCount(), 2 + 1);
    EXPECT_EQ(p.lightningRodMeasurementPage(1)->table(0).rowCount(), 2 + 2);
    // Header and unit rows stay.
    EXPECT_EQ(p.blockMeasurementPage(1)->table(0).cell(5, 0), "Riso");
    EXPECT_EQ(p.blockMeasurementPage(1)->table(0).cell(5, 1), "MΩ");
}

struct CellCase {
    const char* name;
    int entry;
    int table;
    int column;
    int row;
    const char* expected;
};

class ProtocolFillCells : public ProtocolFill, public ::testing::WithParamInterface<CellCase> {};

TEST_P(ProtocolFillCells, CellHoldsTheValueOfTheResults) {
    fillProtocol(*document_, {});
    const CellCase& c = GetParam();
    EXPECT_EQ(cell(c.entry, c.table, c.column, c.row), c.expected);
}

using namespace schedule;
INSTANTIATE_TEST_SUITE_P(
    Fixture, ProtocolFillCells,
    ::testing::Values(CellCase{"NumberAndName", BlockASchedule, 0, No, 2, "1"},
                      CellCase{"Circuit", BlockASchedule, 0, Circuit, 2, "L1"},
                      CellCase{"LowestRisoOfKiloOhmAndLimit", BlockASchedule, 0, Riso, 2, "0.25"},
                      CellCase{"HighestContinuity", BlockASchedule, 0, RLow, 2, "0.52"},
                      CellCase{"HighestLoopImpedance", BlockASchedule, 0, Zloop, 2, "1.2"},
                      CellCase{"LowestFaultCurrent", BlockASchedule, 0, Ipsc, 2, "190"},
                      CellCase{"FuseTypeIsTyped", BlockASchedule, 0, FuseType, 2, ""},
                      CellCase{"LimitStaysALimit", BlockASchedule, 0, Riso, 3, "> 999"},
                      CellCase{"PlaceWithoutResultsHasItsRow", BlockASchedule, 0, Circuit, 4, "L3"},
                      CellCase{"PlaceWithoutResultsHasNoValue", BlockASchedule, 0, Riso, 4, ""},
                      CellCase{"LongestTripTime", BlockASchedule, 0, RcdTime, 5, "31"},
                      CellCase{"RatedResidualCurrent", BlockASchedule, 0, RcdCurrent, 5, "30"},
                      CellCase{"KiloOhmLimitInMegaOhm", BlockASchedule, 0, Riso, 7, "> 1.999"},
                      CellCase{"RcdRowNumberIsTheCircuits", BlockASchedule, 1, rcdtable::No, 2,
                               "4"},
                      CellCase{"RcdType", BlockASchedule, 1, rcdtable::Type, 2, "A"},
                      CellCase{"RcdTime", BlockASchedule, 1, rcdtable::RcdTime, 2, "31"},
                      CellCase{"RcdContactVoltage", BlockASchedule, 1, rcdtable::Uc, 2, "4.1"},
                      CellCase{"RcdWithoutType", BlockASchedule, 1, rcdtable::Type, 3, ""},
                      CellCase{"RcdWithoutTypeNumber", BlockASchedule, 1, rcdtable::No, 3, "5"},
                      CellCase{"RcdWithoutTypeTime", BlockASchedule, 1, rcdtable::RcdTime, 3, "18"},
                      CellCase{"OnlyPlacesWithRcdTests", BlockASchedule, 1, rcdtable::No, 4, ""},
                      CellCase{"PoleJointMark", RodTable, 0, rodtable::Joint, 2, "E1"},
                      CellCase{"PoleEarthResistance", RodTable, 0, rodtable::Re, 2, "12.5"},
                      CellCase{"JointResistance", RodTable, 0, rodtable::Rjoint, 3, "0.2"},
                      CellCase{"BlockOfAnObject", Db2Schedule, 0, Riso, 2, "50"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtocolFill, FillingAgainAddsNothingAndKeepsTypedCells) {
    fillProtocol(*document_, {});
    const auto before = directory();
    auto* schedule = document_->protocol().blockMeasurementPage(1);
    schedule->setTableCell(0, FuseType, 2, "B"); // a column the fill leaves to the user
    schedule->setTableCell(0, RatedCurrent, 2, "16");
    schedule->setTableCell(0, Riso, 4, "300"); // typed where the results have nothing
    document_->setSaved(true);

    const FillReport again = fillProtocol(*document_, {});
    EXPECT_EQ(directory(), before);
    EXPECT_EQ(again.pagesAdded, 0);
    EXPECT_EQ(again.rowsAdded, 0);
    EXPECT_FALSE(again.changed());
    EXPECT_TRUE(document_->saved()) << "a fill that changes nothing leaves the flag";
    EXPECT_EQ(cell(BlockASchedule, 0, FuseType, 2), "B");
    EXPECT_EQ(cell(BlockASchedule, 0, RatedCurrent, 2), "16");
    EXPECT_EQ(cell(BlockASchedule, 0, Riso, 4), "300");
    EXPECT_EQ(document_->protocol().blockMeasurementPage(1)->table(0).rowCount(), 8);
}

TEST_F(ProtocolFill, NewPlacesGetNewRowsAfterTheRowsInUse) {
    fillProtocol(*document_, {});
    document_->protocol().blockMeasurementPage(1)->setTableCell(0, Circuit, 8, "typed row");
    node(document_->tree().child(NoNode, 0), "L7", kind::Particular, 7);
    result(1, 7, 3, "004003123");
    const FillReport r = fillProtocol(*document_, {});
    EXPECT_EQ(r.rowsAdded, 1);
    EXPECT_EQ(cell(BlockASchedule, 0, Circuit, 8), "typed row");
    EXPECT_EQ(cell(BlockASchedule, 0, Circuit, 9), "L7");
    EXPECT_EQ(cell(BlockASchedule, 0, No, 9), "7") << "the element number";
    EXPECT_EQ(cell(BlockASchedule, 0, Riso, 9), "123");
}

TEST_F(ProtocolFill, NewPagesTakeTheRememberedDefaults) {
    PrivateProfile settings(dir_.path() + "ZARN.INI");
    settings.write("OBJPAGE", "network", "TN-C-S");
    settings.write("OBJPAGE", "safety", "RCD");
    settings.write("BLOKPAGE", "regulatives", "IEC 60364");
    settings.write("BLOKPAGE", "check", "1" + std::string(27, '0') + "1");
    settings.write("STRELAPAGE", "check", std::string(23, '0') + "1");
    fillProtocol(*document_, {});
    const TProtocol& p = document_->protocol();
    EXPECT_EQ(p.objectPage(1)->edit(4), "TN-C-S");
    EXPECT_EQ(p.objectPage(1)->edit(11), "RCD");
    EXPECT_EQ(p.objectPage(2)->edit(4), "TN-C-S");
    EXPECT_EQ(p.blockPage(1)->edit(6), "IEC 60364");
    EXPECT_EQ(p.blockPage(1)->checksText(), "1" + std::string(27, '0') + "1");
    EXPECT_EQ(p.lightningRodPage(1)->checksText(), std::string(23, '0') + "1");

    // What the teardown leaves is what the next new page takes.
    auto other = makeDocument();
    addNewPage(other->protocol(), PageKind::Block, nullptr);
    other->protocol().blockPage(1)->setEdit(6, "EN 61439");
    other->protocol().clearProtocol(&program_->settings());
    const RememberedDefaults d = RememberedDefaults::read(program_->settings());
    TPages e = addNewPage(other->protocol(), PageKind::Block, &d);
    EXPECT_EQ(other->protocol().blockPage(e.index)->edit(6), "EN 61439");
}

TEST_F(ProtocolFill, PagesMadeAreWrittenInTheFileLayoutAndReadBackTheSame) {
    const std::string beforeFill = document_->fileBytes().bytes;
    fillProtocol(*document_, {});
    const std::string written = document_->fileBytes().bytes;
    // Nothing but the protocol changes.
    const auto protocolStart = written.find("*** PROTOCOL DATA");
    ASSERT_NE(protocolStart, std::string::npos);
    EXPECT_EQ(written.substr(0, protocolStart - 50), beforeFill.substr(0, protocolStart - 50));
    EXPECT_EQ(beforeFill.find("*** PROTOCOL DATA"), std::string::npos);
    // Check-box lines of 29 and 24 characters, then the board's number ("#1", "#2.4").
    const auto lines = test::splitLines(written);
    std::vector<std::string> numbers;
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
        if (lines[i] != "*** PROTOCOL DATA")
            continue;
        if (lines[i + 1] == "2") {
            EXPECT_EQ(lines.at(i + 3 + 2 + 6).find('#'), 29u);
            numbers.push_back(lines.at(i + 3 + 2 + 6).substr(29));
        }
        if (lines[i + 1] == "3") {
            EXPECT_EQ(lines.at(i + 3 + 2 + 20).find('#'), 24u);
            numbers.push_back(lines.at(i + 3 + 2 + 20).substr(24));
        }
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"#1", "#2.1", "#2.4"}));
    const std::string path = dir_.path() + "filled.zrn";
    ASSERT_TRUE(document_->writeTo(path));
    auto reread = makeDocument();
    const auto read = reread->readQuietly(path);
    ASSERT_TRUE(read.opened && read.trusted);
    EXPECT_EQ(reread->fileBytes().bytes, written);
    // Filling the file read back changes nothing.
    EXPECT_FALSE(fillProtocol(*reread, {}).changed());
    EXPECT_EQ(reread->fileBytes().bytes, written);
}

TEST_F(ProtocolFill, ChecksOfTheFilledFixture) {
    fillProtocol(*document_, {});
    const auto findings = checkProtocol(*document_);
    auto has = [&](int entry, int row, int column, FindingKind kind) {
        for (const auto& f : findings)
            if (f.page == entry && f.table == 0 && f.row == row && f.column == column &&
                f.kind == kind)
                return true;
        return false;
    };
    EXPECT_TRUE(has(BlockASchedule, 2, Riso, FindingKind::InsulationLow)); // 0.25 MΩ
    EXPECT_TRUE(has(BlockASchedule, 2, RLow, FindingKind::Failed));        // "!"
    EXPECT_TRUE(has(BlockASchedule, 2, Zloop, FindingKind::Failed));       // FAIL
    EXPECT_TRUE(has(BlockASchedule, 4, Riso, FindingKind::NotMeasured));   // L3
    EXPECT_TRUE(has(BlockASchedule, 4, RLow, FindingKind::NotMeasured));
    EXPECT_FALSE(has(BlockASchedule, 3, Riso, FindingKind::InsulationLow)); // > 999
    EXPECT_FALSE(has(BlockASchedule, 7, Riso, FindingKind::InsulationLow)); // > 1.999
    for (const auto& f : findings) {
        EXPECT_EQ(f.marker, f.kind == FindingKind::NotEvaluated ? "?" : "!");
        EXPECT_FALSE(f.message.empty());
    }
    EXPECT_FALSE(findings.empty());
    (void)BlockAPage;
    (void)RodPage;
}

// The findings and the fill's report are in the words of the document's language; without
// its texts, in English.
TEST_F(ProtocolFill, ChecksAndTheReportSpeakTheDocumentsLanguage) {
    fillProtocol(*document_, {});
    auto messageAt = [this](int row, int column) {
        for (const auto& f : checkProtocol(*document_))
            if (f.page == BlockASchedule && f.row == row && f.column == column)
                return f.message;
        return std::string();
    };
    EXPECT_EQ(messageAt(4, Riso), "Circuit L3: not measured (no insulation resistance)");
    EXPECT_EQ(messageAt(2, Riso), "Circuit L1: Riso 0.25 M\xCE\xA9 is below 1 M\xCE\xA9");
    // A function name's "$" is a line break in the grid; a finding gives it on one line.
    EXPECT_EQ(messageAt(2, RLow).find('$'), std::string::npos) << messageAt(2, RLow);
    EXPECT_NE(messageAt(2, RLow).find("as failed"), std::string::npos) << messageAt(2, RLow);

    TLStr& texts = document_->program().texts();
    texts.set("ProtChkCircuit_20", "Stromkreis %1");
    texts.set("ProtChkNoRiso_40", "%1: nicht gemessen");
    texts.set("ProtChkRisoLow_40", "%1: %2 < %3");
    texts.set("ProtReplaced_40", "%1 ersetzt:");
    texts.set("ProtReplacedLine_40", "%1, %2: %3 -> %4");
    EXPECT_EQ(messageAt(4, Riso), "Stromkreis L3: nicht gemessen");
    EXPECT_EQ(messageAt(2, Riso), "Stromkreis L1: 0.25 < 1");

    document_->protocol().blockMeasurementPage(1)->setTableCell(0, Zloop, 2, "9.9");
    const FillReport r = fillProtocol(*document_, {});
    EXPECT_EQ(fillReportLines(r, &texts),
              (std::vector<std::string>{"1 ersetzt:", "Block A / L1, Zloop: 9.9 -> 1.2"}));
    EXPECT_EQ(fillReportLines(r, nullptr)[1], "Block A / L1, Zloop: 9.9 \xE2\x86\x92 1.2");
}

// --- rows and pages belong to places --------------------------------------------------------

// A fresh document of received blocks: each (block id, name, places as (element id, name)).
class ProtocolPlacesStories : public ProtocolFill {
protected:
    void SetUp() override {
        ProtocolFill::SetUp();
        document_ = makeDocument();
        document_->heading().setText(PrintoutHeading::Site1, "Site X");
        document_->results().setCell(1, 0, "id");
    }
    NodeHandle board(int id, const std::string& name,
                     std::vector<std::pair<int, std::string>> places) {
        const NodeHandle b = node(NoNode, name, kind::Object, id);
        for (const auto& [e, n] : places)
            node(b, n, kind::Particular, e);
        return b;
    }
    TMeasurementPage& schedulePage(int index) {
        return *document_->protocol().blockMeasurementPage(index);
    }
    const std::string& at(int index, int table, int column, int row) {
        return std::as_const(schedulePage(index)).table(table).cell(column, row);
    }
    // The rows of a schedule as (No., circuit).
    std::vector<std::pair<std::string, std::string>> rowsOf(int index) {
        std::vector<std::pair<std::string, std::string>> out;
        const TStringGridAll2& t = std::as_const(schedulePage(index)).table(0);
        for (int r = 2; r < t.rowCount(); ++r)
            out.emplace_back(t.cell(No, r), t.cell(Circuit, r));
        return out;
    }
};

TEST_F(ProtocolPlacesStories, TwoBoardsOfOneNameHaveTheirOwnPages) {
    board(1, "DB", {{1, "Supply"}, {2, "Socket"}, {3, "Socket"}});
    board(2, "DB", {{1, "Cooker"}, {2, "Sauna"}});
    result(1, 1, 3, "004003>999");
    result(2, 1, 3, "004003120");
    result(2, 2, 3, "0040030.2");
    fillProtocol(*document_, {});
    const TProtocol& p = document_->protocol();
    ASSERT_EQ(p.countOf(PageKind::BlockMeasurement), 2);
    EXPECT_EQ(p.countOf(PageKind::Block), 2);
    EXPECT_EQ(p.countOf(PageKind::Object), 1);
    EXPECT_EQ(rowsOf(1), (std::vector<std::pair<std::string, std::string>>{
                             {"1", "Supply"}, {"2", "Socket"}, {"3", "Socket"}}));
    EXPECT_EQ(rowsOf(2),
              (std::vector<std::pair<std::string, std::string>>{{"1", "Cooker"}, {"2", "Sauna"}}));
    EXPECT_EQ(at(1, 0, Riso, 2), "> 999");
    EXPECT_EQ(at(2, 0, Riso, 2), "120") << "board 2's cooker on its own page";
    EXPECT_EQ(at(2, 0, Riso, 3), "0.2") << "and its failing sauna with it";

    // Typed fuse data stays with its circuit, though both circuits are called "Socket".
    schedulePage(1).setTableCell(0, FuseType, 4, "C");
    document_->tree().setText(document_->tree().child(document_->tree().child(NoNode, 0), 1),
                              "Socket 2");
    document_->tree().setText(document_->tree().child(document_->tree().child(NoNode, 0), 2),
                              "Socket");
    const FillReport again = fillProtocol(*document_, {});
    EXPECT_EQ(again.pagesAdded + again.rowsAdded, 0);
    EXPECT_EQ(at(1, 0, FuseType, 4), "C");
    EXPECT_EQ(at(1, 0, Circuit, 3), "Socket 2");

    // The one way to ask where a row belongs, and the reverse.
    const ProtocolPlaces places(p, protocolSource(*document_));
    const NodeHandle sauna = document_->tree().child(document_->tree().child(NoNode, 1), 1);
    const int page2 = places.groups()[1].measurement;
    EXPECT_EQ(places.placeOf(page2, 0, 3), sauna);
    ASSERT_TRUE(places.rowsOf(sauna));
    EXPECT_EQ(places.rowsOf(sauna)->entry, page2);
    EXPECT_EQ(places.rowsOf(sauna)->row, 3);
    EXPECT_EQ(places.placeOf(page2, 0, 4), NoNode);
}

TEST_F(ProtocolPlacesStories, RenamedCircuitAndBoardKeepTheirRowAndPage) {
    board(1, "Block A", {{1, "L1"}, {2, "L2"}});
    result(1, 1, 5, "0060010.81");
    result(1, 2, 3, "004003>999");
    fillProtocol(*document_, {});
    schedulePage(1).setTableCell(0, FuseType, 2, "B");
    schedulePage(1).setTableCell(0, RatedCurrent, 2, "16");
    const int pages = document_->protocol().pageCount();
    const NodeHandle blockA = document_->tree().child(NoNode, 0);
    const NodeHandle l1 = document_->tree().child(blockA, 0);

    // At once, in the tree: the row and the pages take the new names.
    document_->renameNode(l1, "Kitchen");
    document_->renameNode(blockA, "Main board");
    EXPECT_EQ(rowsOf(1),
              (std::vector<std::pair<std::string, std::string>>{{"1", "Kitchen"}, {"2", "L2"}}));
    EXPECT_EQ(document_->protocol().blockPage(1)->blockName, "Main board");
    EXPECT_EQ(document_->protocol().blockPage(1)->edit(3), "Main board");
    EXPECT_EQ(std::as_const(schedulePage(1)).table(0).blockName, "Main board");

    // And a rename the protocol has not seen (names that came with new results).
    document_->tree().setText(l1, "Kitchen sockets");
    document_->tree().setText(blockA, "DB 1");
    const FillReport r = fillProtocol(*document_, {});
    EXPECT_EQ(document_->protocol().pageCount(), pages);
    EXPECT_EQ(r.rowsAdded, 0);
    EXPECT_TRUE(r.gone.empty());
    EXPECT_EQ(rowsOf(1), (std::vector<std::pair<std::string, std::string>>{{"1", "Kitchen sockets"},
                                                                           {"2", "L2"}}));
    EXPECT_EQ(at(1, 0, FuseType, 2), "B");
    EXPECT_EQ(at(1, 0, RatedCurrent, 2), "16");
    EXPECT_EQ(at(1, 0, Zloop, 2), "0.81");
    EXPECT_EQ(document_->protocol().blockPage(1)->edit(5), "DB 1");
    // The loop check reaches the renamed circuit: 0.81 Ω is within B16's 2.875 Ω.
    for (const Finding& f : checkProtocol(*document_))
        EXPECT_FALSE(f.row == 2 && f.column == FuseType) << f.message;
}

TEST_F(ProtocolPlacesStories, CorrectedTestSiteUpdatesTheObjectPage) {
    board(1, "Block A", {{1, "L1"}});
    fillProtocol(*document_, {});
    document_->protocol().objectPage(1)->setEdit(4, "TN-S"); // typed on the object page
    const int pages = document_->protocol().pageCount();
    document_->heading().setText(PrintoutHeading::Site1, "Site Y");
    const FillReport r = fillProtocol(*document_, {});
    EXPECT_EQ(r.pagesAdded, 0);
    EXPECT_EQ(document_->protocol().pageCount(), pages);
    const TObjPage& object = *document_->protocol().objectPage(1);
    EXPECT_EQ(object.objectName, "Site Y");
    EXPECT_EQ(object.edit(TObjPage::ObjectNameEdit), "Site Y");
    EXPECT_EQ(object.edit(4), "TN-S");
    EXPECT_EQ(document_->protocol().blockPage(1)->objectName, "Site Y");
    EXPECT_EQ(std::as_const(schedulePage(1)).table(1).objectName, "Site Y");
}

TEST_F(ProtocolPlacesStories, CircuitGoneAndCircuitAdded) {
    board(1, "Block A", {{1, "L1"}, {2, "Garage"}, {3, "L3"}});
    result(1, 1, 3, "004003>999");
    result(1, 2, 3, "0040030.9");
    fillProtocol(*document_, {});
    schedulePage(1).setTableCell(0, FuseType, 3, "C"); // the garage's typed fuse type
    document_->tree().deleteNode(document_->tree().child(document_->tree().child(NoNode, 0), 1));
    node(document_->tree().child(NoNode, 0), "Sauna", kind::Particular, 4);
    result(1, 4, 3, "004003200");

    const FillReport r = fillProtocol(*document_, {});
    EXPECT_EQ(r.gone, std::vector<std::string>{"Block A / Garage"});
    EXPECT_EQ(rowsOf(1),
              (std::vector<std::pair<std::string, std::string>>{
                  {"1", "L1"}, {"2", "Garage (no longer measured)"}, {"3", "L3"}, {"4", "Sauna"}}));
    EXPECT_EQ(at(1, 0, FuseType, 3), "C");
    EXPECT_EQ(at(1, 0, Riso, 3), "0.9") << "the gone circuit keeps what it had";
    EXPECT_EQ(at(1, 0, Riso, 5), "200");
    EXPECT_EQ(
        fillReportLines(r, nullptr),
        std::vector<std::string>{"Block A / Garage: no longer measured; its row stays, marked"});

    // Named again by the next fill, marked once; and a place that comes back gets its row.
    const FillReport again = fillProtocol(*document_, {});
    EXPECT_EQ(again.gone, r.gone);
    EXPECT_FALSE(again.changed());
    node(document_->tree().child(NoNode, 0), "Garage", kind::Particular, 2);
    const FillReport back = fillProtocol(*document_, {});
    EXPECT_TRUE(back.gone.empty());
    EXPECT_EQ(back.rowsAdded, 0);
    EXPECT_EQ(at(1, 0, Circuit, 3), "Garage");
    EXPECT_EQ(at(1, 0, FuseType, 3), "C");
}

// What the fill lists names each board so that the inspector can find the row: boards of one
// name by their numbers too. A trip time the RCD table repeats from the schedule is one change.
TEST_F(ProtocolPlacesStories, WhatTheFillListsTellsBoardsOfOneNameApartAndEachChangeOnce) {
    board(1, "DB", {{1, "Sauna"}});
    board(2, "DB", {{1, "Sauna"}});
    board(3, "Garage", {{1, "Door"}});
    result(1, 1, 3, "004003>999");
    result(2, 1, 3, "004003>999");
    result(2, 1, 8, "01201023", "0100054.1", "01300730");
    result(3, 1, 3, "004003>999");
    fillProtocol(*document_, {});
    ResultsTable& results = document_->results();
    results.setCell(col::RValues, 2, "0040030.2");
    results.setCell(col::RValues, 3, "01201041");
    results.setCell(col::RValues, 4, "004003300");
    const FillReport r = fillProtocol(*document_, {});
    EXPECT_EQ(fillReportLines(r, nullptr),
              (std::vector<std::string>{"The fill replaced 3 measured value(s) with the results:",
                                        "DB (2) / Sauna, Riso: > 999 \xE2\x86\x92 0.2",
                                        "DB (2) / Sauna, t\xCE\x94: 23 \xE2\x86\x92 41",
                                        "Garage / Door, Riso: > 999 \xE2\x86\x92 300"}));
    EXPECT_EQ(at(2, 1, rcdtable::RcdTime, 2), "41") << "the RCD table is filled all the same";
}

// A row marked as no longer measured keeps its mark as the fill that made it wrote it: a refill
// in another language that brings nothing new changes no byte and leaves the document saved,
// with or without the other languages' files at hand. A row of an earlier version, marked in
// another shipped language and without a record, is not marked twice.
TEST_F(ProtocolPlacesStories, GoneRowKeepsItsMarkWhateverTheLanguageOfTheFill) {
    for (const char* name : {"DEUTSCH.LNG", "SLOVENSKI.LNG"}) {
        std::ifstream in(std::string(ZARN_SOURCE_DIR) + "/data/" + name, std::ios::binary);
        dir_.write(name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }
    board(1, "Block A", {{1, "L1"}, {2, "Garage"}});
    result(1, 1, 3, "0040031.4");
    result(1, 2, 3, "0040030.9");
    fillProtocol(*document_, {});
    document_->tree().deleteNode(document_->tree().child(document_->tree().child(NoNode, 0), 1));
    fillProtocol(*document_, {});
    ASSERT_EQ(at(1, 0, Circuit, 3), "Garage (no longer measured)");
    document_->setSaved(true);
    const std::string before = document_->fileBytes().bytes;

    TLStr& texts = document_->program().texts();
    struct Language {
        const char* mark;
        const char* separator;
    };
    for (const Language& l :
         {Language{"(nicht mehr gemessen)", ","}, Language{"(ni ve\xC4\x8D merjeno)", ","}}) {
        texts.set("ProtGoneMark_20", l.mark);
        texts.set("ProtDecimalSeparator_3", l.separator);
        for (bool withLanguageFiles : {true, false}) {
            FillOptions options;
            if (!withLanguageFiles)
                options.languageDir = "/nonexistent";
            const FillReport r = fillProtocol(*document_, options);
            EXPECT_FALSE(r.changed()) << l.mark << withLanguageFiles;
            EXPECT_EQ(r.gone, std::vector<std::string>{"Block A / Garage"}) << l.mark;
            EXPECT_TRUE(document_->saved()) << l.mark;
            EXPECT_EQ(document_->fileBytes().bytes, before) << l.mark << withLanguageFiles;
        }
    }

    // An earlier version's row: marked in German, no record of it.
    schedulePage(1).setSubText(0, FilledCells::SubText, "");
    schedulePage(1).setTableCell(0, Circuit, 3, "Garage (nicht mehr gemessen)");
    texts.set("ProtGoneMark_20", "(no longer measured)");
    const FillReport r = fillProtocol(*document_, {});
    EXPECT_EQ(r.marked, 0);
    EXPECT_EQ(r.gone, std::vector<std::string>{"Block A / Garage"});
    EXPECT_EQ(at(1, 0, Circuit, 3), "Garage (nicht mehr gemessen)");
    EXPECT_TRUE(FilledCells(std::as_const(schedulePage(1)).table(0)).gone(3))
        << "the row is recorded as gone again";
}

// A whole board that the tester no longer sends: its page keeps every row, each marked and
// named as a circuit that is gone would be, so last year's values are not printed as this
// year's; when the board comes back, its rows are its own again.
TEST_F(ProtocolPlacesStories, BoardGoneKeepsItsRowsMarked) {
    board(1, "DB", {{1, "Supply"}});
    board(2, "DB", {{1, "Cooker"}, {2, "Sauna"}});
    result(1, 1, 3, "004003>999");
    result(2, 2, 3, "0040030.2");
    fillProtocol(*document_, {});
    schedulePage(2).setTableCell(0, FuseType, 3, "C");
    document_->tree().deleteNode(document_->tree().child(NoNode, 1));

    const FillReport r = fillProtocol(*document_, {});
    EXPECT_EQ(r.gone, (std::vector<std::string>{"DB (2) / Cooker", "DB (2) / Sauna"}));
    EXPECT_EQ(rowsOf(2),
              (std::vector<std::pair<std::string, std::string>>{
                  {"1", "Cooker (no longer measured)"}, {"2", "Sauna (no longer measured)"}}));
    EXPECT_EQ(at(2, 0, Riso, 3), "0.2") << "the gone board keeps what it had";
    EXPECT_EQ(at(2, 0, FuseType, 3), "C");
    const ProtocolPlaces places(document_->protocol(), protocolSource(*document_));
    const int page2 = document_->protocol().pageCount();
    EXPECT_TRUE(places.isGone(page2, 3));

    const FillReport again = fillProtocol(*document_, {});
    EXPECT_EQ(again.gone, r.gone);
    EXPECT_FALSE(again.changed());
    board(2, "DB", {{1, "Cooker"}, {2, "Sauna"}});
    const FillReport back = fillProtocol(*document_, {});
    EXPECT_TRUE(back.gone.empty());
    EXPECT_EQ(back.pagesAdded + back.rowsAdded, 0);
    EXPECT_EQ(rowsOf(2),
              (std::vector<std::pair<std::string, std::string>>{{"1", "Cooker"}, {"2", "Sauna"}}));
    EXPECT_EQ(at(2, 0, FuseType, 3), "C");
}

// The new failure of the issue: last year's "> 999" MΩ must give way to this year's 0.8 MΩ,
// listed, while the typed fuse type and RCD type stay.
TEST_F(ProtocolPlacesStories, SecondFillShowsANewFailure) {
    board(1, "Block A", {{1, "Garage"}});
    result(1, 1, 3, "004003>999");
    result(1, 1, 8, "01201023.5", "0100054.1", "01300730", "TypeA");
    fillProtocol(*document_, {});
    schedulePage(1).setTableCell(0, FuseType, 2, "B");
    schedulePage(1).setTableCell(1, rcdtable::Type, 2, "A S");
    // A year later: the same place, new results.
    document_->results().setCell(col::RValues, 1, "0040030.8");
    const FillReport r = fillProtocol(*document_, {});
    ASSERT_EQ(r.replaced.size(), 1u);
    EXPECT_EQ(r.replaced[0].place, "Block A / Garage");
    EXPECT_EQ(r.replaced[0].column, "Riso");
    EXPECT_EQ(r.replaced[0].before, "> 999");
    EXPECT_EQ(r.replaced[0].after, "0.8");
    EXPECT_EQ(at(1, 0, Riso, 2), "0.8");
    EXPECT_EQ(at(1, 0, FuseType, 2), "B");
    EXPECT_EQ(at(1, 1, rcdtable::Type, 2), "A S");
    bool flagged = false;
    for (const Finding& f : checkProtocol(*document_))
        flagged |= f.row == 2 && f.column == Riso && f.kind == FindingKind::InsulationLow;
    EXPECT_TRUE(flagged);
}

// Files of the earlier version carry no numbers: their pages and rows are found by name once,
// and take the numbers; the bytes then stay what zarn writes.
TEST_F(ProtocolPlacesStories, EarlierFilesAreMatchedByNameOnceThenByNumber) {
    board(3, "Block A", {{5, "L1"}, {9, "L2"}});
    result(3, 5, 3, "004003>999");
    result(3, 9, 8, "01201023.5", {}, "01300730");
    fillProtocol(*document_, {});
    // As the earlier version left it: no page number, rows numbered 1, 2.
    TMeasurementPage& page = schedulePage(1);
    page.setSubText(0, 1, "");
    page.setTableCell(0, No, 2, "1");
    page.setTableCell(0, No, 3, "2");
    page.setTableCell(1, rcdtable::No, 2, "2");
    page.setTableCell(0, FuseType, 3, "C");
    page.setTableCell(1, rcdtable::Type, 2, "AC");
    document_->tree().setText(document_->tree().child(NoNode, 0), "Block A"); // unchanged
    fillProtocol(*document_, {});
    EXPECT_EQ(rowsOf(1),
              (std::vector<std::pair<std::string, std::string>>{{"5", "L1"}, {"9", "L2"}}));
    EXPECT_EQ(at(1, 1, rcdtable::No, 2), "9");
    EXPECT_EQ(at(1, 1, rcdtable::Type, 2), "AC");
    EXPECT_EQ(at(1, 0, FuseType, 3), "C");
    EXPECT_EQ(std::as_const(schedulePage(1)).table(0).subText(1), "#3");
    // From now on by number: a renamed circuit keeps its row.
    document_->tree().setText(document_->tree().child(document_->tree().child(NoNode, 0), 1),
                              "Heating");
    EXPECT_EQ(fillProtocol(*document_, {}).rowsAdded, 0);
    EXPECT_EQ(at(1, 0, FuseType, 3), "C");

    const std::string written = document_->fileBytes().bytes;
    const std::string path = dir_.path() + "numbered.zrn";
    ASSERT_TRUE(document_->writeTo(path));
    auto reread = makeDocument();
    ASSERT_TRUE(reread->readQuietly(path).trusted);
    EXPECT_EQ(reread->fileBytes().bytes, written);
}

// Readings above the measuring range, as the tester sends them: judged by the direction of
// their column in the fill and in the checks alike, with or without the instrument's mark.
TEST_F(ProtocolPlacesStories, OverRangeIsJudgedByItsDirection) {
    board(1, "DB", {{1, "Hall"}, {2, "Attic"}, {3, "Garden"}, {4, "Pump"}, {5, "Shed"}});
    result(1, 1, 3, "004003OVER");
    result(1, 1, 3, "0040030.3"); // the fault beside a reading above the range
    result(1, 2, 3, "004003OVER");
    result(1, 2, 1, "0010010.2");
    result(1, 3, 3, "004003>999");
    result(1, 3, 5, "006001OVER\r008008OVER"); // an open loop: no Ipsc either
    result(1, 4, 3, "004003>999");
    result(1, 4, 1, "0010010.4");
    result(1, 4, 8, "012010OVER", {}, "01300730", "TypeA"); // the RCD did not trip
    result(1, 5, 3, "004003>999");
    result(1, 5, 1, "001001OVER!"); // the instrument's own mark too
    fillProtocol(*document_, {});
    EXPECT_EQ(at(1, 0, Riso, 2), "0.3");
    EXPECT_EQ(at(1, 0, Riso, 3), "OVER");
    EXPECT_EQ(at(1, 0, Zloop, 4), "OVER");
    EXPECT_EQ(at(1, 0, Ipsc, 4), "OVER");
    EXPECT_EQ(at(1, 0, RcdTime, 5), "OVER");
    EXPECT_EQ(at(1, 1, rcdtable::RcdTime, 2), "OVER");
    EXPECT_EQ(at(1, 0, RLow, 6), "OVER");
    std::map<std::tuple<int, int, int>, std::pair<FindingKind, std::string>> found;
    for (const Finding& f : checkProtocol(*document_))
        if (f.kind != FindingKind::NotMeasured && f.kind != FindingKind::NotEvaluated)
            found.emplace(std::tuple{f.table, f.row, f.column}, std::pair{f.kind, f.message});
    using Found = std::pair<FindingKind, std::string>;
    EXPECT_EQ(
        found[std::tuple(0, 2, Riso)],
        Found(FindingKind::InsulationLow, "Circuit Hall: Riso 0.3 M\xCE\xA9 is below 1 M\xCE\xA9"));
    EXPECT_EQ(found.count(std::tuple(0, 3, Riso)), 0u) << "above the range passes";
    EXPECT_EQ(found[std::tuple(0, 4, Zloop)],
              Found(FindingKind::LoopTooHigh, "Circuit Garden: Zloop above the measuring range"));
    EXPECT_EQ(found.count(std::tuple(0, 4, Ipsc)), 0u);
    EXPECT_EQ(
        found[std::tuple(1, 2, rcdtable::RcdTime)],
        Found(FindingKind::RcdTooSlow, "RCD of No. 4: the RCD did not trip within the test time"));
    EXPECT_EQ(found[std::tuple(0, 6, RLow)].first, FindingKind::Failed);
    EXPECT_EQ(found.size(), 4u);
    // What the history reads of the schedule follows the checks.
    const std::set<std::pair<std::string, TrendColumn>> failing = {{"Hall", TrendColumn::Riso},
                                                                   {"Garden", TrendColumn::Zloop},
                                                                   {"Pump", TrendColumn::RcdTime},
                                                                   {"Shed", TrendColumn::RLow}};
    for (const CircuitValue& v : scheduleValues(document_->protocol(), protocolSource(*document_),
                                                CheckLimits{}, document_->program().texts()))
        EXPECT_EQ(v.failed, failing.count({v.circuitName, v.column}) > 0)
            << v.circuitName << " " << v.shown;
}

// A reading above the range that the instrument marked as failed too is one fault: one finding
// on its cell, in the checks' own words where they judge it, else the instrument's.
TEST_F(ProtocolPlacesStories, OverRangeMarkedFailedIsOneFinding) {
    struct Case {
        const char* circuit;
        int function;
        const char* r;
        int column;
        FindingKind kind;
    };
    const Case cases[] = {
        {"Shed", 1, "001001OVER!", RLow, FindingKind::Failed},
        {"Garden", 5, "006001OVER!", Zloop, FindingKind::LoopTooHigh},
        {"Pump", 8, "012010OVER!", RcdTime, FindingKind::Failed},
        {"Attic", 3, "004003OVER!", Riso, FindingKind::Failed},
    };
    std::vector<std::pair<int, std::string>> places;
    for (int e = 1; e <= static_cast<int>(std::size(cases)); ++e)
        places.emplace_back(e, cases[e - 1].circuit);
    board(1, "DB", places);
    for (int e = 1; e <= static_cast<int>(std::size(cases)); ++e)
        result(1, e, cases[e - 1].function, cases[e - 1].r, {}, {}, {}, {});
    fillProtocol(*document_, {});
    std::map<std::tuple<int, int, int, int>, std::vector<FindingKind>> onCell;
    for (const Finding& f : checkProtocol(*document_))
        onCell[std::tuple{f.page, f.table, f.row, f.column}].push_back(f.kind);
    for (const auto& [cell, kinds] : onCell)
        EXPECT_EQ(kinds.size(), 1u)
            << "row " << std::get<2>(cell) << " column " << std::get<3>(cell);
    const int page = document_->protocol().pageCount();
    for (int e = 1; e <= static_cast<int>(std::size(cases)); ++e) {
        const Case& c = cases[e - 1];
        const std::vector<FindingKind> expected{c.kind};
        EXPECT_EQ(onCell[std::tuple(page, 0, e + 1, c.column)], expected) << c.circuit;
    }
}

// A refill that brings nothing new changes no byte, whatever the decimal separator of the
// language: "0.25" and "0,25" are one value. A column the fill writes a new value into takes
// the language's separator on every row, the rows of places that are gone too.
TEST_F(ProtocolPlacesStories, DecimalSeparatorAloneIsNoChange) {
    board(1, "DB", {{1, "L1"}, {2, "L2"}, {3, "Gone"}});
    result(1, 1, 3, "0040030.25");
    result(1, 2, 3, "0040031.5");
    result(1, 3, 3, "0040032.5");
    fillProtocol(*document_, {});
    document_->tree().deleteNode(document_->tree().child(document_->tree().child(NoNode, 0), 2));
    fillProtocol(*document_, {});
    ASSERT_EQ(at(1, 0, Riso, 4), "2.5");
    document_->setSaved(true);
    const std::string before = document_->fileBytes().bytes;
    document_->program().texts().set("ProtDecimalSeparator_3", ",");
    EXPECT_FALSE(fillProtocol(*document_, {}).changed());
    EXPECT_TRUE(document_->saved());
    EXPECT_EQ(document_->fileBytes().bytes, before);

    // A new value for L2: the column is the language's on every row.
    document_->results().setCell(col::RValues, 2, "0040031.75");
    const FillReport r = fillProtocol(*document_, {});
    ASSERT_EQ(r.replaced.size(), 1u);
    EXPECT_EQ(r.replaced[0].after, "1,75");
    EXPECT_EQ((std::vector<std::string>{at(1, 0, Riso, 2), at(1, 0, Riso, 3), at(1, 0, Riso, 4)}),
              (std::vector<std::string>{"0,25", "1,75", "2,5"}));
    EXPECT_FALSE(fillProtocol(*document_, {}).changed());
}

// Names as a structure file in the code page holds them, quoted in the language's UTF-8 texts:
// every finding and every line of the fill's report is UTF-8 whole.
TEST_F(ProtocolPlacesStories, MessagesJoinNamesAndTextsInOneEncoding) {
    document_->setCodePage(1250);
    board(1, "Razdelilnik \xE8", {{1, "Kuhinja \xE8"}, {2, "Kopalnica \xCE\xA9"}});
    result(1, 1, 3, "0040030.2");
    result(1, 2, 3, "0040030.1");
    TLStr& texts = document_->program().texts();
    texts.set("ProtChkCircuit_20", "Tokokrog %1");
    texts.set("ProtChkRisoLow_40", "%1: Riso %2 M\xCE\xA9 je pod %3 M\xCE\xA9");
    texts.set("ProtReplacedLine_40", "%1, %2: %3 \xE2\x86\x92 %4");
    fillProtocol(*document_, {});
    schedulePage(1).setTableCell(0, Riso, 2, "9.9");
    const FillReport r = fillProtocol(*document_, {});
    EXPECT_EQ(fillReportLines(r, &texts).at(1),
              "Razdelilnik \xC4\x8D / Kuhinja \xC4\x8D, Riso: 9.9 \xE2\x86\x92 0.2");
    std::vector<std::string> low;
    for (const Finding& f : checkProtocol(*document_))
        if (f.kind == FindingKind::InsulationLow)
            low.push_back(f.message);
    EXPECT_EQ(low, (std::vector<std::string>{
                       "Tokokrog Kuhinja \xC4\x8D: Riso 0.2 M\xCE\xA9 je pod 1 M\xCE\xA9",
                       "Tokokrog Kopalnica \xCE\xA9: Riso 0.1 M\xCE\xA9 je pod 1 M\xCE\xA9"}));
}

// The worst value: a failed result is worse than any number and shows as the instrument
// showed it; numbers take the language's decimal separator.
struct WorstCase {
    const char* name;
    std::vector<std::string> r; // R cells of loop tests (function 5) of one place
    const char* separator;
    int column;
    const char* expected;
};

class ProtocolWorstValue : public ProtocolPlacesStories,
                           public ::testing::WithParamInterface<WorstCase> {};

TEST_P(ProtocolWorstValue, CellShowsTheWorst) {
    const WorstCase& c = GetParam();
    document_->program().texts().set("ProtDecimalSeparator_3", c.separator);
    board(1, "Block A", {{1, "L1"}});
    for (const std::string& r : c.r)
        result(1, 1, c.column == Riso ? 3 : 5, r);
    fillProtocol(*document_, {});
    EXPECT_EQ(at(1, 0, c.column, 2), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Results, ProtocolWorstValue,
    ::testing::Values(
        WorstCase{"OverBeatsANumber", {"006001OVER", "0060010.60"}, ".", Zloop, "OVER"},
        WorstCase{"OverAfterANumber", {"0060010.60", "006001OVER"}, ".", Zloop, "OVER"},
        WorstCase{"FailMarkBeatsAHigherNumber", {"0060010.9", "0060010.5!"}, ".", Zloop, "0.5"},
        WorstCase{"LimitOnTheWrongSide", {"0060010.6", "006001>1.99"}, ".", Zloop, "> 1.99"},
        WorstCase{"LimitOnTheGoodSideIsANumber", {"004003>999", "004003200"}, ".", Riso, "200"},
        WorstCase{"CommaOfTheLanguage", {"0060010.45"}, ",", Zloop, "0,45"},
        WorstCase{"PointOfTheLanguage", {"0060010,45"}, ".", Zloop, "0.45"},
        WorstCase{"ConvertedTakesTheSeparator", {"004002250"}, ",", Riso, "0,25"},
        // Above the measuring range is the best insulation: it gives way to any number.
        WorstCase{"InsulationOverGivesWayToANumber", {"004003OVER", "0040030.3"}, ".", Riso, "0.3"},
        WorstCase{"InsulationOverAfterANumber", {"0040030.3", "004003OL"}, ".", Riso, "0.3"},
        WorstCase{"InsulationOverAlone", {"004003OVER"}, ".", Riso, "OVER"},
        WorstCase{"InsulationFailBeatsANumber", {"0040030.3", "004003FAIL"}, ".", Riso, "FAIL"},
        WorstCase{
            "InsulationFailMarkBeatsALowerNumber", {"0040030.3", "0040035!"}, ".", Riso, "5"}),
    [](const auto& info) { return std::string(info.param.name); });

// The object page's number of switch blocks after a reception into last year's inspection:
// the page keeps what it holds (it may have been typed), and the checks name a whole number
// that the results no longer hold.
struct BlockCountCase {
    const char* name;
    const char* typed;   // what the inspector typed after the first fill; nullptr: nothing
    int boardsNow;       // boards of this year's reception (last year's had one)
    const char* finding; // the finding's message; "" for none
};

class ProtocolBlockCount : public ProtocolPlacesStories,
                           public ::testing::WithParamInterface<BlockCountCase> {};

TEST_P(ProtocolBlockCount, TheCheckNamesACountTheResultsDoNotHold) {
    const BlockCountCase& c = GetParam();
    board(1, "DB 1", {{1, "L1"}});
    result(1, 1, 3, "004003>999");
    fillProtocol(*document_, {});
    TObjPage& object = *document_->protocol().objectPage(1);
    ASSERT_EQ(object.edit(TObjPage::BlockCountEdit), "1");
    if (c.typed)
        object.setEdit(TObjPage::BlockCountEdit, c.typed);
    const std::string kept = object.edit(TObjPage::BlockCountEdit);
    for (int b = 2; b <= c.boardsNow; ++b) {
        board(b, "DB " + std::to_string(b), {{1, "L1"}});
        result(b, 1, 3, "004003>999");
    }
    fillProtocol(*document_, {});
    EXPECT_EQ(document_->protocol().objectPage(1)->edit(TObjPage::BlockCountEdit), kept);
    std::vector<Finding> counts;
    for (const Finding& f : checkProtocol(*document_))
        if (f.kind == FindingKind::BlockCount)
            counts.push_back(f);
    if (!*c.finding) {
        EXPECT_TRUE(counts.empty()) << counts.front().message;
        return;
    }
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].page, 1);
    EXPECT_EQ(counts[0].table, Finding::FormField);
    EXPECT_EQ(counts[0].column, TObjPage::BlockCountEdit);
    EXPECT_EQ(counts[0].message, c.finding);
    EXPECT_STREQ(findingKindName(counts[0].kind), "block-count");
}

INSTANTIATE_TEST_SUITE_P(
    Reinspection, ProtocolBlockCount,
    ::testing::Values(BlockCountCase{"TheSameBoards", nullptr, 1, ""},
                      BlockCountCase{"BoardsAddedSinceTheFill", nullptr, 3,
                                     "Number of switch blocks: 1 is written, the results hold 3"},
                      BlockCountCase{"TypedToMatch", " 3 ", 3, ""},
                      BlockCountCase{"TypedWrong", "2", 1,
                                     "Number of switch blocks: 2 is written, the results hold 1"},
                      BlockCountCase{"TypedInWords", "three", 3, ""},
                      BlockCountCase{"TypedAsAFraction", "1.5", 3, ""},
                      BlockCountCase{"LeftEmpty", "", 3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- every check, as one table --------------------------------------------------------------

// One circuit "C1" of block "B1", filled from its results, then typed over with the case's
// cells: what an inspector would write, and what the checks must say of it.
struct CheckCase {
    const char* name;
    // The schedule's cells, separated by "|": fuse type, In, Riso, Zloop, tΔ.
    const char* schedule;
    // The RCD table's type and tΔ ("A|301"); "" for no RCD row.
    const char* rcd;
    // The nominal test voltage of the circuit's insulation result (its parameter Um): nullptr
    // for no insulation result, "" for one without a test voltage.
    const char* testVoltage;
    std::vector<std::pair<int, FindingKind>> expected; // (table * 100 + column, kind)
    // A text the first finding's message holds ("" for none to look at).
    const char* message = "";
    // [PROTOCOLCHECK] keys of ZARN.INI.
    std::vector<std::pair<const char*, const char*>> settings = {};
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class ProtocolChecks : public ::testing::TestWithParam<CheckCase> {
protected:
    zarn::testing::ShippedEnglish english_;
};

TEST_P(ProtocolChecks, WhatAnInspectorWouldSign) {
    const CheckCase& c = GetParam();
    ASSERT_TRUE(english_.start());
    for (const auto& [key, value] : c.settings)
        english_.program->settings().write("PROTOCOLCHECK", key, value);
    auto document = english_.makeDocument();
    ASSERT_TRUE(document);
    const NodeHandle block = test::addNode(document->tree(), NoNode, "B1", kind::Object, 1);
    test::addNode(document->tree(), block, "C1", kind::Particular, 1);
    if (c.testVoltage) {
        ResultsTable& results = document->results();
        const int row = results.addRow();
        results.setCell(col::Ids, row, "1\r1\r1");
        results.setCell(col::Function, row, "3\rInsulation");
        results.setCell(col::RValues, row, "004003>999");
        if (*c.testVoltage)
            results.setCell(col::PValues, row, std::string("005005") + c.testVoltage);
    }
    fillProtocol(*document, {});
    TProtocol& protocol = document->protocol();
    int page = 0;
    for (int n = 1; n <= protocol.pageCount(); ++n)
        if (protocol.entry(n).kind == PageKind::BlockMeasurement)
            page = n;
    ASSERT_GT(page, 0);
    TMeasurementPage& m = *protocol.measurementPage(protocol.entry(page));
    ASSERT_EQ(std::as_const(m).table(0).cell(Circuit, 2), "C1");
    auto fields = [](const char* joined) {
        std::vector<std::string> out;
        for (int i = 1, n = text::countFields(joined, '|'); i <= n; ++i)
            out.emplace_back(text::fieldView(joined, i, '|'));
        return out;
    };
    const auto cells = fields(c.schedule);
    ASSERT_EQ(cells.size(), 5u);
    m.setTableCell(0, No, 2, "1");
    const int columns[] = {FuseType, RatedCurrent, Riso, Zloop, RcdTime};
    for (size_t i = 0; i < cells.size(); ++i)
        m.setTableCell(0, columns[i], 2, cells[i]);
    m.setTableCell(0, RLow, 2, "0.3");
    if (*c.rcd) {
        const auto rcd = fields(c.rcd);
        ASSERT_EQ(rcd.size(), 2u);
        m.setTableCell(1, rcdtable::No, 2, "1");
        m.setTableCell(1, rcdtable::Type, 2, rcd[0]);
        m.setTableCell(1, rcdtable::RcdTime, 2, rcd[1]);
    }
    const auto findings = checkProtocol(*document);
    std::vector<std::pair<int, FindingKind>> got;
    for (const auto& f : findings) {
        EXPECT_EQ(f.page, page);
        EXPECT_EQ(f.row, 2);
        EXPECT_EQ(f.marker, f.kind == FindingKind::NotEvaluated ? "?" : "!");
        got.emplace_back(f.table * 100 + f.column, f.kind);
    }
    EXPECT_EQ(got, c.expected);
    if (*c.message) {
        ASSERT_FALSE(findings.empty());
        EXPECT_NE(findings[0].message.find(c.message), std::string::npos) << findings[0].message;
    }
}

using K = FindingKind;
const auto NotEvaluated = K::NotEvaluated;
constexpr int RcdTableTime = 100 + rcdtable::RcdTime;

INSTANTIATE_TEST_SUITE_P(
    Table, ProtocolChecks,
    ::testing::ValuesIn(std::vector<CheckCase>{
        // Loop impedance: B16 230 V / (5 × 16 A) = 2.875 Ω; C16 1.4375 Ω; D16 0.71875 Ω.
        {"LoopExactlyAtTheLimit", "B|16|200|2.875|", "", {}, {}},
        {"LoopJustAbove", "B|16|200|2.876|", "", {}, {{Zloop, K::LoopTooHigh}}},
        {"LoopLimitToTheCellsPrecisionAndHowItIsMade",
         "C|16|200|1.44|",
         "",
         {},
         {{Zloop, K::LoopTooHigh}},
         "Zloop 1.44 \xCE\xA9 is above the limit 230 V / (10 \xC3\x97 16 A) = 1.43 \xCE\xA9 for "
         "type C"},
        {"LoopLimitNeverUnrounded",
         "D|32|200|1|",
         "",
         {},
         {{Zloop, K::LoopTooHigh}},
         "= 0.359 \xCE\xA9 for type D"},
        {"TypeDAtTheLimit", "D|16|200|0.71875|", "", {}, {}},
        {"TypeLowerCaseWithRating", "c16||200|1.44|", "", {}, {{Zloop, K::LoopTooHigh}}},
        {"TypeSpaceRating", "C 16||200|1.44|", "", {}, {{Zloop, K::LoopTooHigh}}},
        {"InWithUnit", "C|16A|200|1.44|", "", {}, {{Zloop, K::LoopTooHigh}}},
        {"InWithSpaceAndUnit", "C|16 A|200|1.44|", "", {}, {{Zloop, K::LoopTooHigh}}},
        {"InWithDecimalComma", "C|16,0|200|1.44|", "", {}, {{Zloop, K::LoopTooHigh}}},
        {"LoopWithDecimalComma",
         "C|16|200|1,44|",
         "",
         {},
         {{Zloop, K::LoopTooHigh}},
         "Zloop 1,44 \xCE\xA9 is above the limit 230 V / (10 \xC3\x97 16 A) = 1,43 \xCE\xA9"},
        {"UnknownFuseType", "gG|16|200|5|", "", {}, {{FuseType, NotEvaluated}}, "fuse type gG"},
        {"NoFuseTypeIsNamed",
         "||200|5|",
         "",
         {},
         {{FuseType, NotEvaluated}},
         "not evaluated: fuse type or In missing"},
        {"NoInIsNamed",
         "C||200|5|",
         "",
         {},
         {{RatedCurrent, NotEvaluated}},
         "fuse type or In missing"},
        {"UnreadableInIsNamed", "C|x16|200|5|", "", {}, {{RatedCurrent, NotEvaluated}}},
        {"UnreadableTypeIsNamed", "16|16|200|5|", "", {}, {{FuseType, NotEvaluated}}},
        {"NoLoopValueNoFuseNeeded", "||200||", "", {}, {}},
        {"LoopGivenBelowALimitPasses", "C|16|200|< 0.01|", "", {}, {}},
        {"LoopLimitOnEitherSide",
         "C|16|200|> 1.2|",
         "",
         {},
         {{Zloop, NotEvaluated}},
         "Zloop > 1.2 \xCE\xA9 is not evaluated: it may lie on either side of the limit 230 V / "
         "(10 \xC3\x97 16 A) = 1.43 \xCE\xA9"},
        {"LoopGivenAboveTheLimit", "C|16|200|>1.5|", "", {}, {{Zloop, K::LoopTooHigh}}},
        {"LoopNoNumber",
         "C|16|200|n/a|",
         "",
         {},
         {{Zloop, NotEvaluated}},
         "Zloop \"n/a\" is no value"},
        // Above the measuring range, judged by the column's direction; FAIL fails anywhere.
        {"LoopOverFailsWhateverTheFuse",
         "||200|OVER|",
         "",
         {},
         {{Zloop, K::LoopTooHigh}},
         "Circuit C1: Zloop above the measuring range"},
        {"LoopOlFails", "C|16|200|ol|", "", {}, {{Zloop, K::LoopTooHigh}}},
        {"RisoOverPasses", "||OVER||", "", {}, {}},
        {"RisoOverAt250VPasses", "||OL||", "", "250", {}},
        {"RisoFailFails", "||FAIL||", "", {}, {{Riso, K::Failed}}, "Riso marked as failed (FAIL)"},
        {"TripTimeOver",
         "||200||OVER",
         "",
         {},
         {{RcdTime, K::RcdTooSlow}},
         "Circuit C1: the RCD did not trip within the test time"},
        {"RcdTableTripTimeOver",
         "||200||",
         "AS|OVER",
         {},
         {{RcdTableTime, K::RcdTooSlow}},
         "RCD of No. 1: the RCD did not trip"},
        // The fuse's rating: in A, and one rating where type and In both give one.
        {"InInMilliamperes",
         "C|16 mA|200|1.44|",
         "",
         {},
         {{RatedCurrent, NotEvaluated}},
         "not evaluated: In must be in A"},
        {"TypeRatingInKiloamperes", "C 16 kA||200|1.44|", "", {}, {{FuseType, NotEvaluated}}},
        {"TypeRatingAgainstIn",
         "C 16|20|200|1.44|",
         "",
         {},
         {{RatedCurrent, NotEvaluated}},
         "the fuse type names 16 A, In says 20 A"},
        {"TypeRatingAsIn", "C16|16,0 A|200|1.44|", "", {}, {{Zloop, K::LoopTooHigh}}},
        {"CminAndLoopFactor",
         "C|16|200|1.2|",
         "",
         {},
         {{Zloop, K::LoopTooHigh}},
         "the limit 0.8 \xC3\x97 0.95 \xC3\x97 230 V / (10 \xC3\x97 16 A) = 1.09 \xCE\xA9",
         {{"Cmin", "0.95"}, {"LoopFactor", "0,8"}}},
        {"UnreadableU0KeepsTheDefault",
         "C|16|200|1.44|",
         "",
         {},
         {{Zloop, K::LoopTooHigh}},
         "230 V",
         {{"U0", "400 V"}}},
        // Insulation resistance, against the limit of its test voltage.
        {"RisoAtTheLimit", "||1||", "", {}, {}},
        {"RisoJustBelow",
         "||0.99||",
         "",
         {},
         {{Riso, K::InsulationLow}},
         "Riso 0.99 M\xCE\xA9 is below 1 M\xCE\xA9"},
        {"RisoGivenAboveTheLimitPasses", "||> 999||", "", {}, {}},
        {"RisoLimitOnEitherSide", "||> 0.5||", "", {}, {{Riso, NotEvaluated}}},
        {"RisoGivenBelowTheLimit", "||<0.5||", "", {}, {{Riso, K::InsulationLow}}},
        {"NoRiso", "||||", "", {}, {{Riso, K::NotMeasured}}},
        {"RisoNoNumber", "||n/a||", "", {}, {{Riso, NotEvaluated}}},
        {"SelvAt250VPasses", "||0.6||", "", "250", {}},
        {"SelvAt250VBelow",
         "||0,4||",
         "",
         "250",
         {{Riso, K::InsulationLow}},
         "Riso 0,4 M\xCE\xA9 is below 0,5 M\xCE\xA9, the limit at a test voltage of 250 V"},
        {"At500V",
         "||0.8||",
         "",
         "500",
         {{Riso, K::InsulationLow}},
         "below 1 M\xCE\xA9, the limit at a test voltage of 500 V"},
        {"At1000V", "||0.8||", "", "1000", {{Riso, K::InsulationLow}}},
        {"NoTestVoltageGiven",
         "||0.8||",
         "",
         "",
         {{Riso, K::InsulationLow}},
         "Riso 0.8 M\xCE\xA9 is below 1 M\xCE\xA9"},
        {"RisoMinSetsTheGeneralLimit",
         "||1.5||",
         "",
         "500",
         {{Riso, K::InsulationLow}},
         "below 2 M\xCE\xA9",
         {{"RisoMin", "2"}}},
        {"RisoMinBelowTheSelvLimit", "||0.4||", "", "250", {}, "", {{"RisoMin", "0.3"}}},
        // RCD trip times: general 300 ms, delayed (S, G) 500 ms, marked on tΔ.
        {"TripTimeAtTheLimit", "||200||300", "", {}, {}},
        {"TripTimeJustAbove", "||200||301", "", {}, {{RcdTime, K::RcdTooSlow}}},
        {"TripTimeGivenAboveTheLimit",
         "||200||> 300",
         "",
         {},
         {{RcdTime, K::RcdTooSlow}},
         "t\xCE\x94 > 300 ms is above 300 ms"},
        {"TripTimeGivenBelow", "||200||< 40", "", {}, {}},
        {"TripTimeLimitOnEitherSide", "||200||> 200", "", {}, {{RcdTime, NotEvaluated}}},
        {"RcdTableGeneral", "||200||301", "A|301", {}, {{RcdTableTime, K::RcdTooSlow}}},
        {"DelayedWithinItsLimit", "||200||", "AS|400", {}, {}},
        {"DelayedSAlone",
         "||200||",
         "S|501",
         {},
         {{RcdTableTime, K::RcdTooSlow}},
         "above 500 ms for a delayed RCD (type S)"},
        {"DelayedSAloneWithin", "||200||", "S|450", {}, {}},
        {"DelayedG", "||200||", "G|450", {}, {}},
        {"DelayedInWords", "||200||", "A selektivna|450", {}, {}},
        {"DelayedInWordsAbove",
         "||200||",
         "Selective|501",
         {},
         {{RcdTableTime, K::RcdTooSlow}},
         "above 500 ms for a delayed RCD (type Selective)"},
        {"DelayedSpaced", "||200||", "A S|600", {}, {{RcdTableTime, K::RcdTooSlow}}},
        {"RcdTimeDelayedKey",
         "||200||",
         "AS|450",
         {},
         {{RcdTableTime, K::RcdTooSlow}},
         "above 400 ms",
         {{"RcdTimeDelayed", "400"}}},
        {"RcdTimeInSeconds",
         "||200||0,35 s",
         "",
         {},
         {{RcdTime, K::RcdTooSlow}},
         "t\xCE\x94 350 ms is above 300 ms"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProtocolCheckLimits, SettingsReplaceTheDefaultsAndWhatCannotBeReadIsNamed) {
    test::TempDir dir{"zarn-limits"};
    PrivateProfile settings(dir.file("ZARN.INI"));
    EXPECT_EQ(readCheckLimits(settings), CheckLimits{});
    settings.write("PROTOCOLCHECK", "U0", "240");
    settings.write("PROTOCOLCHECK", "RisoMin", "0,5");
    settings.write("PROTOCOLCHECK", "RcdTime", "40 ms");
    settings.write("PROTOCOLCHECK", "RcdTimeDelayed", "450");
    settings.write("PROTOCOLCHECK", "Cmin", "0.95");
    settings.write("PROTOCOLCHECK", "LoopFactor", "8");
    const CheckLimits l = readCheckLimits(settings);
    EXPECT_EQ(l.u0, 240);
    EXPECT_EQ(l.risoMin, 0.5);
    EXPECT_EQ(l.rcdTimeMs, 300) << "not a number: the default";
    EXPECT_EQ(l.rcdTimeDelayedMs, 450);
    EXPECT_EQ(l.cmin, 0.95);
    EXPECT_EQ(l.loopFactor, 1) << "a factor above 2";
    EXPECT_EQ(l.unreadable,
              (std::vector<UnreadableSetting>{{"RcdTime", "40 ms", 300}, {"LoopFactor", "8", 1}}));
    EXPECT_EQ(unreadableSettingText(l.unreadable[0]),
              "ZARN.INI [PROTOCOLCHECK] RcdTime=40 ms cannot be read; 300 is used.");
    settings.write("PROTOCOLCHECK", "U0", "-5");
    EXPECT_EQ(readCheckLimits(settings).u0, 230);
    settings.write("PROTOCOLCHECK", "U0", "");
    EXPECT_EQ(readCheckLimits(settings).unreadable.size(), 2u) << "empty is missing";
}

TEST(ProtocolMapping, RcdTypesAndNumbers) {
    EXPECT_EQ(rcdTypeIn("TypeAC"), "AC");
    EXPECT_EQ(rcdTypeIn("A"), "A");
    EXPECT_EQ(rcdTypeIn("type:B+"), "B+");
    EXPECT_EQ(rcdTypeIn("AS"), "AS");
    EXPECT_EQ(rcdTypeIn("Socket3"), "");
    EXPECT_EQ(rcdTypeIn("S"), "");
    for (const char* delayed : {"AS", "S", "s", "G", "A S", "A-S", "[G]", "Type ACs", "B+G",
                                "selective", "A Selektiv", "selektivna", "selektivni"})
        EXPECT_TRUE(isDelayedRcdType(delayed)) << delayed;
    for (const char* general : {"A", "AC", "", "Socket", "Types", "EV", "SG", "select"})
        EXPECT_FALSE(isDelayedRcdType(general)) << general;
    EXPECT_EQ(formatCellNumber(0.25), "0.25");
    EXPECT_EQ(formatCellNumber(1.999), "1.999");
    EXPECT_EQ(formatCellNumber(1200), "1200");
    EXPECT_EQ(formatCellNumber(0.0000012), "0.0000012");
}

} // namespace
