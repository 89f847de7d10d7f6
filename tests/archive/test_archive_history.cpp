// SPDX-License-Identifier: GPL-3.0-or-later
// A circuit's history in the archive, on both engines: four inspections of one site, the
// circuits joined across them, the warnings, the values of a file's own schedule, and the
// upgrade of an archive of version 5 (killed halfway, and run again).
#include "archive/ArchiveFixture.h"
#include "archive/InspectionReader.h"
#include "archive/Sha256.h"
#include "core/inspection/ProtocolFill.h"
#include "core/inspection/ProtocolMapping.h"
#include "support/TestDocument.h"

#include <csignal>
#include <gmock/gmock.h>

namespace zarn::archive::test {
namespace {

constexpr const char* Site = "Hi\xC5\xA1"
                             "a \xC5\xA0marje"; // "Hiša Šmarje"

struct Circuit {
    int number;
    std::string name;
    std::string riso;  // MΩ
    std::string zloop; // Ω
};

// A structure file of the site: one board "DB" (block 1) with the circuits' insulation and loop
// results, and an object page with the test date and the next test. `schedule`: the file's
// protocol has its schedule filled, and Riso of the first circuit typed over.
std::string inspectionBytes(const std::string& testDate, const std::string& nextTest,
                            const std::vector<Circuit>& circuits, const char* typedRiso = nullptr) {
    zarn::test::TestDocument doc;
    const NodeHandle board = zarn::test::addNode(doc.tree, NoNode, "DB", kind::Object, 1);
    for (const Circuit& c : circuits) {
        zarn::test::addNode(doc.tree, board, c.name, kind::Particular, c.number);
        for (const auto& [function, value] :
             {std::pair{"3\rInsulation resistance", "004003" + c.riso},
              std::pair{"5\rLoop impedance", "006001" + c.zloop}}) {
            const int row = doc.table.addRow();
            doc.table.setCell(col::Ids, row, "1\r1\r" + std::to_string(c.number));
            doc.table.setCell(col::Names, row, "Object\rDB\r" + c.name + "\r6,13");
            doc.table.setCell(col::Function, row, function);
            doc.table.setCell(col::RValues, row, value);
        }
    }
    doc.heading.setText(PrintoutHeading::Site1, Site);
    doc.protocol.addObjectPage();
    TObjPage* page = doc.protocol.objectPage(1);
    page->setEdit(TObjPage::TestDateEdit, testDate);
    page->setEdit(TObjPage::NextTestEdit, nextTest);
    if (typedRiso) {
        const NamefTables namef;
        fillProtocol(doc.protocol, {doc.tree, doc.table, doc.heading, namef}, {});
        TMeasurementPage* m = doc.protocol.blockMeasurementPage(1);
        m->setTableCell(0, schedule::Riso, 2, typedRiso);
    }
    return doc.write();
}

InspectionRecord recordOf(const std::string& bytes, const std::string& name) {
    const NamefTables namef;
    return readInspection(bytes, name, 1700000000, namef, 1250).record;
}

// Four inspections two years apart. Kitchen (1) is renamed in the third and its insulation
// drifts towards 1 MΩ; the loop impedance of Lights (2) steps up by 1.6 times in the fourth;
// Bath (3) is steady, and numbered 5 in the fourth; Garage (4) comes in the third.
std::vector<InspectionRecord> fourInspections() {
    return {
        recordOf(inspectionBytes("2. 5. 2019", "2. 5. 2023",
                                 {{1, "Kitchen", "250", "0.5"},
                                  {2, "Lights", "300", "0.8"},
                                  {3, "Bath", "200", "0.4"}}),
                 "2019.zrn"),
        recordOf(inspectionBytes("3. 5. 2021", "3. 5. 2025",
                                 {{1, "Kitchen", "40", "0.5"},
                                  {2, "Lights", "300", "0.8"},
                                  {3, "Bath", "210", "0.4"}}),
                 "2021.zrn"),
        recordOf(inspectionBytes("2. 5. 2023", "2. 5. 2027",
                                 {{1, "Kitchen sockets", "6", "0.5"},
                                  {2, "Lights", "300", "0.8"},
                                  {3, "Bath", "190", "0.4"},
                                  {4, "Garage", "500", "0.6"}}),
                 "2023.zrn"),
        recordOf(inspectionBytes("5. 5. 2025", "5. 5. 2029",
                                 {{1, "Kitchen sockets", "2", "0.5"},
                                  {2, "Lights", "300", "1.3"},
                                  {4, "Garage", "480", "0.6"},
                                  {5, "Bath", "205", "0.4"}}),
                 "2025.zrn"),
    };
}

std::vector<int64_t> addAll(Archive& archive, const std::vector<InspectionRecord>& records) {
    std::vector<int64_t> ids;
    for (const InspectionRecord& r : records)
        ids.push_back(archive.add(r).id);
    return ids;
}

const HistoryCircuit& line(const HistoryTable& t, TrendColumn column, const std::string& name) {
    for (const HistoryCircuit& c : t.circuits)
        if (c.column == column && c.circuitName == name)
            return c;
    throw std::runtime_error("no circuit " + name);
}

// The numbers of a line, one per inspection; -1 where it has none.
std::vector<double> numbers(const HistoryCircuit& c) {
    std::vector<double> out;
    for (const auto& cell : c.cells)
        out.push_back(cell && cell->number ? *cell->number : -1);
    return out;
}

std::string siteKey(Archive& archive) {
    const auto sites = archive.sites("\xC5\xA1MARJE"); // "šMARJE"
    EXPECT_EQ(sites.size(), 1u);
    return sites.empty() ? std::string() : sites.front().key;
}

TEST_P(ArchiveTest, ACircuitsHistoryFollowsItsNumbersAcrossFourInspections) {
    auto archive = openNew();
    addAll(*archive, fourInspections());
    const auto sites = archive->sites("\xC5\xA1MARJE");
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0].lines, Site);
    const HistoryTable t = archive->circuitHistory(sites[0].key);
    EXPECT_EQ(t.site, Site);
    ASSERT_EQ(t.inspections.size(), 4u);
    EXPECT_EQ(t.inspections[0].date, (CalendarDate{2019, 5, 2}));
    EXPECT_EQ(t.inspections[3].date, (CalendarDate{2025, 5, 5}));
    EXPECT_EQ(t.inspections[3].nextTest, (CalendarDate{2029, 5, 5}));
    EXPECT_EQ(t.inspections[0].fileName, "2019.zrn");

    // The renamed circuit keeps its history, under its latest name.
    const HistoryCircuit& kitchen = line(t, TrendColumn::Riso, "Kitchen sockets");
    EXPECT_EQ(numbers(kitchen), (std::vector<double>{250, 40, 6, 2}));
    EXPECT_EQ(kitchen.boardNumber, "1");
    EXPECT_EQ(kitchen.circuitNumber, "1");
    for (const auto& cell : kitchen.cells)
        EXPECT_FALSE(cell->nameOnly);
    EXPECT_EQ(kitchen.cells[0]->limit, 1.0);
    // The circuit added in the third inspection starts there.
    EXPECT_EQ(numbers(line(t, TrendColumn::Riso, "Garage")),
              (std::vector<double>{-1, -1, 500, 480}));
    // Bath, numbered anew, is joined by its names and shown as such.
    const HistoryCircuit& bath = line(t, TrendColumn::Riso, "Bath");
    EXPECT_EQ(numbers(bath), (std::vector<double>{200, 210, 190, 205}));
    EXPECT_FALSE(bath.cells[2]->nameOnly);
    EXPECT_TRUE(bath.cells[3]->nameOnly);
    EXPECT_EQ(bath.circuitNumber, "5");
    // Each circuit once per column: Riso and Zloop of four circuits.
    EXPECT_EQ(t.circuits.size(), 8u);

    // The drift of Kitchen and the step of Lights warn; steady circuits do not.
    const auto warnings = analyse(t, TrendSettings{});
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].kind, WarningKind::Drift);
    EXPECT_EQ(t.circuits[warnings[0].circuit].circuitName, "Kitchen sockets");
    EXPECT_EQ(warnings[0].points.size(), 4u);
    EXPECT_LT(warnings[0].limitReached, (CalendarDate{2029, 5, 5}));
    EXPECT_EQ(warnings[1].kind, WarningKind::Step);
    EXPECT_EQ(t.circuits[warnings[1].circuit].circuitName, "Lights");
    EXPECT_EQ(warnings[1].column, TrendColumn::Zloop);
    EXPECT_DOUBLE_EQ(warnings[1].factor, 1.3 / 0.8);
}

TEST_P(ArchiveTest, AFilesOwnScheduleGivesItsValues) {
    auto archive = openNew();
    const InspectionRecord record = recordOf(
        inspectionBytes("2. 5. 2019", "2. 5. 2023",
                        {{1, "Kitchen", "250", "0.5"}, {2, "Lights", "300", "0.8"}}, "> 999"),
        "typed.zrn");
    archive->add(record);
    const HistoryTable t = archive->circuitHistory(siteKey(*archive));
    const HistoryCircuit& kitchen = line(t, TrendColumn::Riso, "Kitchen");
    ASSERT_TRUE(kitchen.cells[0]);
    EXPECT_EQ(kitchen.cells[0]->shown, "> 999");
    EXPECT_EQ(kitchen.cells[0]->number, 999.0);
    EXPECT_EQ(kitchen.cells[0]->limitSign, '>');
    EXPECT_EQ(numbers(line(t, TrendColumn::Riso, "Lights")), (std::vector<double>{300}));
}

// The contents of the archive that an upgrade must leave as they are.
struct Kept {
    std::vector<std::optional<std::string>> bytes;
    std::vector<std::string> hashes;
    friend bool operator==(const Kept&, const Kept&) = default;
};
Kept keptOf(Archive& archive, const Location& location, const std::vector<int64_t>& ids) {
    Kept k;
    for (int64_t id : ids)
        k.bytes.push_back(archive.bytes(id));
    for (const Row& r :
         rawDatabase(location)->query("SELECT content_hash FROM zarn_inspection ORDER BY id"))
        k.hashes.push_back(r.at(0).value_or(""));
    return k;
}

TEST_P(ArchiveTest, AnUpgradeFromVersion5ComputesTheValuesAndLeavesBytesAndHashes) {
    const Location location = newArchiveLocation();
    std::vector<int64_t> ids;
    HistoryTable before;
    Kept kept;
    {
        auto archive = Archive::open(location);
        ids = addAll(*archive, fourInspections());
        before = archive->circuitHistory(siteKey(*archive));
        kept = keptOf(*archive, location, ids);
        for (int64_t id : ids)
            EXPECT_EQ(sha256Hex(*archive->bytes(id)), kept.hashes[static_cast<size_t>(id - 1)]);
    }
    toVersion5(*rawDatabase(location));
    EXPECT_THROW(Archive::open(location, Archive::DefaultBusyMs, Archive::Access::Read),
                 ArchiveError);
    int64_t last = 0;
    UpgradeContext context;
    context.progress = [&last](int64_t done, int64_t total) {
        EXPECT_EQ(total, 4);
        last = done;
        return true;
    };
    auto archive = Archive::open(location, Archive::DefaultBusyMs, Archive::Access::Write, context);
    EXPECT_EQ(last, 4);
    EXPECT_EQ(archive->schemaVersion(), 6);
    EXPECT_EQ(archive->circuitHistory(siteKey(*archive)), before);
    EXPECT_EQ(keptOf(*archive, location, ids), kept);
}

TEST_P(ArchiveTest, AKilledUpgradeLeavesVersion5AndTheNextOneCompletes) {
    const Location location = newArchiveLocation();
    std::vector<int64_t> ids;
    HistoryTable before;
    Kept kept;
    {
        auto archive = Archive::open(location);
        ids = addAll(*archive, fourInspections());
        before = archive->circuitHistory(siteKey(*archive));
        kept = keptOf(*archive, location, ids);
    }
    toVersion5(*rawDatabase(location));
    const int status = inChild([&] {
        UpgradeContext context;
        context.progress = [](int64_t done, int64_t) {
            if (done == 2)
                ::raise(SIGKILL);
            return true;
        };
        Archive::open(location, Archive::DefaultBusyMs, Archive::Access::Write, context);
        return 0;
    });
    EXPECT_EQ(status, 128 + SIGKILL);
    // Nothing of the upgrade is kept: version 5, without the table of values.
    EXPECT_EQ(rawDatabase(location)->query("SELECT max(version) FROM zarn_schema").at(0).at(0),
              "5");
    // A stopped upgrade is the same.
    UpgradeContext stop;
    stop.progress = [](int64_t done, int64_t) { return done < 3; };
    EXPECT_THROW(Archive::open(location, Archive::DefaultBusyMs, Archive::Access::Write, stop),
                 ArchiveCancelled);
    EXPECT_EQ(rawDatabase(location)->query("SELECT max(version) FROM zarn_schema").at(0).at(0),
              "5");
    auto archive = Archive::open(location);
    EXPECT_EQ(archive->schemaVersion(), 6);
    EXPECT_EQ(archive->circuitHistory(siteKey(*archive)), before);
    EXPECT_EQ(keptOf(*archive, location, ids), kept);
}

class BothEngines : public ::testing::TestWithParam<Engine> {
protected:
    zarn::test::TempDir dir_{"zarn-archive"};
};

// Named for the PostgreSQL run, which has the server.
TEST_P(BothEngines, GiveTheSameHistory) {
    const auto records = fourInspections();
    auto sqlite = Archive::open(newLocation(Engine::Sqlite, dir_, "same"));
    auto postgres = Archive::open(newLocation(Engine::Postgres, dir_, "same"));
    addAll(*sqlite, records);
    addAll(*postgres, records);
    const HistoryTable a = sqlite->circuitHistory(siteKey(*sqlite));
    const HistoryTable b = postgres->circuitHistory(siteKey(*postgres));
    EXPECT_EQ(a.circuits.size(), 8u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(analyse(a, TrendSettings{}), analyse(b, TrendSettings{}));
}

INSTANTIATE_TEST_SUITE_P(Engines, BothEngines, ::testing::Values(Engine::Postgres), engineName);

} // namespace
} // namespace zarn::archive::test
