// SPDX-License-Identifier: GPL-3.0-or-later
// A circuit's history in the archive, on both engines: four inspections of one site, the
// circuits joined across them, the warnings, the values of a file's own schedule, and the
// upgrade of an archive of version 5 (killed halfway, and run again).
#include "archive/ArchiveFixture.h"
#include "archive/InspectionReader.h"
#include "archive/Sha256.h"
#include "core/inspection/ProtocolFill.h"
#include "support/TestDocument.h"

#include <csignal>
#include <gmock/gmock.h>

namespace zarn::archive::test {
namespace {

// The instrument's unit names a language gives: here the volt of a test voltage.
const NamefTables& unitNames() {
    static const NamefTables names = [] {
        NamefTables n;
        n.load({"enota005=V"});
        return n;
    }();
    return names;
}

InspectionRecord recordOf(const std::string& bytes, const std::string& name) {
    return readInspection(bytes, name, 1700000000, unitNames(), 1250).record;
}

std::vector<InspectionRecord> fourInspections() {
    std::vector<InspectionRecord> out;
    const auto files = zarn::test::fourInspectionsOfASite();
    for (size_t i = 0; i < files.size(); ++i)
        out.push_back(recordOf(files[i], std::to_string(2019 + 2 * i) + ".zrn"));
    return out;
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
    EXPECT_EQ(sites[0].lines, zarn::test::HistorySite);
    const HistoryTable t = archive->circuitHistory(sites[0].key);
    EXPECT_EQ(t.site, zarn::test::HistorySite);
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

// A sync copies each inspection's values with it, and load() gives them back.
TEST_P(ArchiveTest, ASyncCopiesTheCircuitValues) {
    auto from = openNew("from");
    const auto records = fourInspections();
    addAll(*from, records);
    auto to = openNew("to");
    EXPECT_EQ(to->syncFrom(*from).copied, 4);
    EXPECT_EQ(to->circuitHistory(siteKey(*to)), from->circuitHistory(siteKey(*from)));
    EXPECT_EQ(from->load(1)->circuits.size(), records[0].circuits.size());
    EXPECT_EQ(from->load(1)->circuits[0].shown, records[0].circuits[0].shown);
}

// Values computed on a thread of their own while the add stores the rest are the values
// computed first, for a file with a schedule and for one the fill makes its schedule of; a
// record whose values are still being computed can be copied, and dropped unadded.
TEST_P(ArchiveTest, ValuesComputedAlongsideAreTheValuesComputedFirst) {
    auto now = openNew("now");
    auto alongside = openNew("alongside");
    auto files = zarn::test::fourInspectionsOfASite();
    files.push_back(zarn::test::siteInspectionBytes(
        "2. 5. 2025", "2. 5. 2029", {{1, "Kitchen", "250", "0.5"}, {2, "Lights", "0,3", "1.8"}},
        "> 999"));
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string name = std::to_string(i) + ".zrn";
        now->add(recordOf(files[i], name));
        const auto read = [&] {
            return readInspection(files[i], name, 1700000000, unitNames(), 1250,
                                  CircuitValues::Alongside)
                .record;
        };
        read(); // dropped while its values may still be computed
        const InspectionRecord pending = read();
        EXPECT_TRUE(pending.circuits.empty());
        const InspectionRecord copy = pending;
        alongside->add(copy);
    }
    const HistoryTable t = alongside->circuitHistory(siteKey(*alongside));
    EXPECT_EQ(t, now->circuitHistory(siteKey(*now)));
    EXPECT_FALSE(t.circuits.empty());
    for (int64_t id = 1; id <= static_cast<int64_t>(files.size()); ++id)
        EXPECT_EQ(alongside->load(id)->circuits, now->load(id)->circuits) << id;
}

TEST_P(ArchiveTest, AFilesOwnScheduleGivesItsValues) {
    auto archive = openNew();
    const InspectionRecord record =
        recordOf(zarn::test::siteInspectionBytes(
                     "2. 5. 2019", "2. 5. 2023",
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

// Results not in the order of their numbers (a tree made elsewhere, rows moved): every
// circuit has its values, as in the same results sorted.
TEST(CircuitValues, ComeFromUnsortedResults) {
    const std::vector<zarn::test::HistoryCircuitResults> circuits = {
        {3, "Bath", "200", "0.4"}, {1, "Kitchen", "250", "0.5"}, {2, "Lights", "300", "0.8"}};
    const InspectionRecord unsorted =
        recordOf(zarn::test::siteInspectionBytes("2. 5. 2019", "2. 5. 2023", circuits), "u.zrn");
    const InspectionRecord sorted =
        recordOf(zarn::test::siteInspectionBytes("2. 5. 2019", "2. 5. 2023",
                                                 {circuits[1], circuits[2], circuits[0]}),
                 "s.zrn");
    std::vector<std::string> names;
    for (const CircuitValue& v : unsorted.circuits)
        names.push_back(v.circuitNumber + " " + v.circuitName + " " +
                        std::string(trendColumnName(v.column)) + " " + v.shown);
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("3 Bath Riso 200", "3 Bath Zloop 0.4",
                                                       "1 Kitchen Riso 250", "1 Kitchen Zloop 0.5",
                                                       "2 Lights Riso 300", "2 Lights Zloop 0.8"));
    auto key = [](const CircuitValue& v) { return std::tie(v.circuitNumber, v.column); };
    auto a = unsorted.circuits;
    auto b = sorted.circuits;
    std::ranges::sort(a, {}, key);
    std::ranges::sort(b, {}, key);
    EXPECT_EQ(a, b);
}

// A file without a schedule gives the values of the schedule its own fill makes, also when most
// of its tree has no results: boards and objects without any, between and beside those with
// results (they are left out of the fill).
TEST(CircuitValues, OfAFileWithoutScheduleAreThoseOfItsFilledSchedule) {
    zarn::test::TestDocument doc;
    using zarn::test::addNode;
    int results = 0;
    const auto measured = [&](NodeHandle place, int block, int element, const std::string& riso) {
        const int row = doc.table.addRow();
        doc.table.setCell(col::Ids, row,
                          "1\r" + std::to_string(block) + "\r" + std::to_string(element));
        doc.table.setCell(col::Names, row, "\rB\r" + doc.tree.text(place) + "\r6,13");
        doc.table.setCell(col::Function, row, "3\rInsulation resistance");
        doc.table.setCell(col::RValues, row, "004003" + riso);
        ++results;
    };
    for (int b = 1; b <= 12; ++b) {
        const NodeHandle board =
            addNode(doc.tree, NoNode, "Board " + std::to_string(b), kind::Object, b);
        for (int c = 1; c <= 3; ++c) {
            const NodeHandle place =
                addNode(doc.tree, board, "Circuit " + std::to_string(c), kind::Particular, c);
            if (b % 4 == 2)
                measured(place, b, c, std::to_string(100 * b + c));
        }
    }
    // An object of its own, with a block that has none and one that has results (its place,
    // read back, stands beside it under the object).
    const NodeHandle object = addNode(doc.tree, NoNode, "Hall", kind::Object, 13);
    addNode(doc.tree, object, "Spare", kind::Block, 5);
    const NodeHandle block = addNode(doc.tree, object, "Main", kind::Block, 20);
    measured(addNode(doc.tree, block, "Sockets", kind::Particular, 1), 13, 1, "321");
    addNode(doc.tree, NoNode, "Empty", kind::Object, 14);
    doc.heading.setText(PrintoutHeading::Site1, "Site");
    const std::string bytes = doc.write();
    const InspectionRecord bare = recordOf(bytes, "bare.zrn");
    ASSERT_EQ(bare.results.size(), static_cast<size_t>(results));
    // The same file with the schedule a fill of its whole tree (as read) makes.
    zarn::test::TestDocument read;
    ASSERT_TRUE(read.read(bytes).tookWholeFile());
    fillProtocol(read.protocol, {read.tree, read.table, read.heading, unitNames()}, {});
    const InspectionRecord filled = recordOf(read.write(), "filled.zrn");
    EXPECT_EQ(bare.circuits.size(), 10u);
    EXPECT_EQ(bare.circuits, filled.circuits);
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

// The four inspections in an archive brought back to version 5, with what the archive of
// this version held.
struct Version5 {
    std::vector<int64_t> ids;
    HistoryTable history;
    Kept kept;
};
Version5 atVersion5(const Location& location) {
    Version5 v;
    {
        auto archive = Archive::open(location);
        v.ids = addAll(*archive, fourInspections());
        v.history = archive->circuitHistory(siteKey(*archive));
        v.kept = keptOf(*archive, location, v.ids);
        for (int64_t id : v.ids)
            EXPECT_EQ(sha256Hex(*archive->bytes(id)), v.kept.hashes[static_cast<size_t>(id - 1)]);
    }
    toVersion5(*rawDatabase(location));
    return v;
}

TEST_P(ArchiveTest, AnUpgradeFromVersion5ComputesTheValuesAndLeavesBytesAndHashes) {
    const Location location = newArchiveLocation();
    const Version5 before = atVersion5(location);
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
    EXPECT_EQ(archive->schemaVersion(), Archive::SchemaVersion);
    EXPECT_EQ(archive->circuitHistory(siteKey(*archive)), before.history);
    EXPECT_EQ(keptOf(*archive, location, before.ids), before.kept);
}

// The exit status of a process that upgrades the archive and is killed once `at` inspections
// are done.
int killedUpgrade(const Location& location, int64_t at, UpgradeContext context) {
    return inChild([&] {
        context.progress = [at](int64_t done, int64_t) {
            if (done == at)
                ::raise(SIGKILL);
            return true;
        };
        Archive::open(location, Archive::DefaultBusyMs, Archive::Access::Write, context);
        return 0;
    });
}

std::optional<std::string> versionOf(const Location& location) {
    return rawDatabase(location)->query("SELECT max(version) FROM zarn_schema").at(0).at(0);
}

TEST_P(ArchiveTest, AKilledUpgradeLeavesVersion5AndTheNextOneCompletes) {
    const Location location = newArchiveLocation();
    const Version5 before = atVersion5(location);
    EXPECT_EQ(killedUpgrade(location, 2, {}), 128 + SIGKILL);
    // Nothing of the upgrade is kept: version 5, without the table of values.
    EXPECT_EQ(versionOf(location), "5");
    // A stopped upgrade is the same.
    UpgradeContext stop;
    stop.progress = [](int64_t done, int64_t) { return done < 3; };
    EXPECT_THROW(Archive::open(location, Archive::DefaultBusyMs, Archive::Access::Write, stop),
                 ArchiveCancelled);
    EXPECT_EQ(versionOf(location), "5");
    auto archive = Archive::open(location);
    EXPECT_EQ(archive->schemaVersion(), Archive::SchemaVersion);
    EXPECT_EQ(archive->circuitHistory(siteKey(*archive)), before.history);
    EXPECT_EQ(keptOf(*archive, location, before.ids), before.kept);
}

// An inspection after the four: a circuit tested at 250 V (a bell transformer's SELV circuit)
// is held to 0.5 MΩ, as the checks hold it; at 500 V, or without a voltage, to 1 MΩ.
InspectionRecord selvInspection() {
    return recordOf(zarn::test::siteInspectionBytes("3. 5. 2027", "3. 5. 2031",
                                                    {{1, "Kitchen", "250", "0.5", "500"},
                                                     {2, "Bell", "0.7", "0.9", "250"},
                                                     {3, "Lights", "0.7", "0.9"}}),
                    "selv.zrn");
}

// The insulation limit and failed mark of each circuit: "Bell 0.5 passed".
std::vector<std::string> risoLimits(const HistoryTable& t) {
    std::vector<std::string> out;
    for (const HistoryCircuit& c : t.circuits)
        if (c.column == TrendColumn::Riso && c.cells.back())
            out.push_back(c.circuitName + " " +
                          formatCellNumber(c.cells.back()->limit.value_or(-1)) +
                          (c.cells.back()->failed ? " failed" : " passed"));
    return out;
}

TEST_P(ArchiveTest, AnInsulationLimitFollowsTheTestVoltage) {
    auto archive = openNew();
    archive->add(selvInspection());
    EXPECT_THAT(risoLimits(archive->circuitHistory(siteKey(*archive))),
                ::testing::ElementsAre("Kitchen 1 passed", "Bell 0.5 passed", "Lights 1 failed"));
}

// An archive of version 6 held every insulation limit at 1 MΩ: the upgrade computes them again
// from the bytes; killed halfway it leaves version 6 as it was.
TEST_P(ArchiveTest, AnUpgradeFromVersion6ComputesTheLimitsAgain) {
    const Location location = newArchiveLocation();
    {
        auto archive = Archive::open(location);
        addAll(*archive, fourInspections());
        archive->add(selvInspection());
    }
    toVersion6(*rawDatabase(location));
    UpgradeContext withUnits;
    withUnits.namef = &unitNames();
    EXPECT_EQ(killedUpgrade(location, 3, withUnits), 128 + SIGKILL);
    EXPECT_EQ(versionOf(location), "6");
    EXPECT_EQ(countRows(location, "zarn_circuit_value WHERE limit_value = '0.5'"), 0);
    auto archive =
        Archive::open(location, Archive::DefaultBusyMs, Archive::Access::Write, withUnits);
    EXPECT_EQ(archive->schemaVersion(), Archive::SchemaVersion);
    EXPECT_THAT(risoLimits(archive->circuitHistory(siteKey(*archive))),
                ::testing::IsSupersetOf({"Bell 0.5 passed", "Lights 1 failed"}));
}

// Every circuit value row as stored, in the order of its key.
std::vector<Row> valueRows(const Location& location) {
    return rawDatabase(location)->query(
        "SELECT * FROM zarn_circuit_value ORDER BY inspection_id, value_no");
}

// Whether the circuit values are kept without a rowid (SQLite alone has rowids).
bool withoutRowid(const Location& location) {
    const auto raw = rawDatabase(location);
    return raw->engine() == Engine::Sqlite &&
           raw->query("SELECT sql FROM sqlite_master WHERE name = 'zarn_circuit_value'")
                   .at(0)
                   .at(0)
                   .value_or("")
                   .find("WITHOUT ROWID") != std::string::npos;
}

// An archive of version 7 moves its circuit values into a table of their key, every row as it
// was, its inspections need nothing computed again, and version 7 adds no more. An upgrade that
// fails at its end (here at marking what was computed) leaves version 7 as it was.
TEST_P(ArchiveTest, AnUpgradeFromVersion7MovesTheValuesIntoATableOfTheirKey) {
    const Location location = newArchiveLocation();
    HistoryTable history;
    {
        auto archive = Archive::open(location);
        addAll(*archive, fourInspections());
        archive->add(selvInspection());
        history = archive->circuitHistory(siteKey(*archive));
    }
    const bool sqlite = GetParam() == Engine::Sqlite;
    EXPECT_EQ(withoutRowid(location), sqlite);
    const std::vector<Row> rows = valueRows(location);
    ASSERT_GT(rows.size(), 30u);
    const auto raw = rawDatabase(location);
    toVersion7(*raw);
    ASSERT_FALSE(withoutRowid(location));

    if (sqlite) {
        raw->exec("CREATE TRIGGER no_upgrade BEFORE UPDATE ON zarn_inspection BEGIN"
                  " SELECT RAISE(ABORT, 'no upgrade today'); END");
    } else {
        raw->exec("CREATE FUNCTION no_upgrade() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN"
                  " RAISE EXCEPTION 'no upgrade today'; END $f$");
        raw->exec("CREATE TRIGGER no_upgrade BEFORE UPDATE ON zarn_inspection FOR EACH ROW"
                  " EXECUTE PROCEDURE no_upgrade()");
    }
    try {
        Archive::open(location);
        ADD_FAILURE() << "the upgrade went through";
    } catch (const ArchiveError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("no upgrade today"));
    }
    EXPECT_EQ(versionOf(location), "7");
    EXPECT_FALSE(withoutRowid(location));
    EXPECT_EQ(valueRows(location), rows);
    raw->exec(sqlite ? "DROP TRIGGER no_upgrade" : "DROP TRIGGER no_upgrade ON zarn_inspection");

    auto archive = Archive::open(location);
    EXPECT_EQ(archive->schemaVersion(), Archive::SchemaVersion);
    EXPECT_EQ(withoutRowid(location), sqlite);
    EXPECT_EQ(valueRows(location), rows);
    EXPECT_EQ(archive->circuitHistory(siteKey(*archive)), history);
    EXPECT_EQ(archive->repair(), 0);
    // A program of version 7 that opened the archive before the upgrade adds no more.
    EXPECT_THROW(raw->exec("INSERT INTO zarn_inspection (content_hash, file_name, archived_at,"
                           " taken_at, family, operator_lines, site_lines, footer_lines, comments,"
                           " site_key, operator_key, text_key, size, result_count, failure_count,"
                           " computed) VALUES ('h7', 'x.zrn', 1, 1, 16, '', '', '', '', '', '', '',"
                           " 1, 0, 0, 7)"),
                 DbError);
}

// A number changed by other hands to one no add keeps (infinite, not a number, beyond a
// double) is no number: the history shows the text, and nothing draws or fits it.
TEST_P(ArchiveTest, AStoredNumberThatIsNotFiniteIsNone) {
    const Location location = newArchiveLocation();
    auto archive = Archive::open(location);
    addAll(*archive, fourInspections());
    const auto raw = rawDatabase(location);
    raw->exec("UPDATE zarn_circuit_value SET value_number = 'inf', limit_value = 'nan'"
              " WHERE inspection_id = 1");
    raw->exec("UPDATE zarn_circuit_value SET value_number = '1e999' WHERE inspection_id = 2");
    const HistoryTable t = archive->circuitHistory(siteKey(*archive));
    const HistoryCircuit& kitchen = line(t, TrendColumn::Riso, "Kitchen sockets");
    ASSERT_TRUE(kitchen.cells[0] && kitchen.cells[1]);
    EXPECT_FALSE(kitchen.cells[0]->number);
    EXPECT_FALSE(kitchen.cells[0]->limit);
    EXPECT_FALSE(kitchen.cells[1]->number);
    EXPECT_FALSE(kitchen.cells[0]->shown.empty());
    EXPECT_EQ(numbers(kitchen)[2], 6.0);
    // Two values are left to the drift of the kitchen sockets: too few to fit.
    for (const HistoryWarning& w : analyse(t, TrendSettings{}))
        EXPECT_NE(t.circuits[w.circuit].circuitName, "Kitchen sockets");
}

// An inspection of the farm on `date` (its object page's test date), its next test `next`
// ("" where it gives none), with the values of its schedule.
struct FarmValue {
    const char* number;
    const char* name;
    TrendColumn column;
    double value;
};
InspectionRecord farmInspection(const std::string& tag, const std::string& date,
                                const std::string& next, const std::vector<FarmValue>& values) {
    InspectionRecord r = sampleRecord("farm " + tag, 1);
    r.pendingCircuits = {};
    r.siteLines = "Hill farm";
    r.objectPages = {{"1", date, next}};
    for (const FarmValue& f : values) {
        CircuitValue v;
        v.boardNumber = "1";
        v.boardName = "DB";
        v.circuitNumber = f.number;
        v.circuitName = f.name;
        v.column = f.column;
        v.shown = formatCellNumber(f.value);
        v.number = f.value;
        v.limit = f.column == TrendColumn::Riso ? 1.0 : 1.44;
        r.circuits.push_back(std::move(v));
    }
    return r;
}

HistoryTable farmHistory(Archive& archive) {
    const auto sites = archive.sites("hill farm");
    EXPECT_EQ(sites.size(), 1u);
    return sites.empty() ? HistoryTable{} : archive.circuitHistory(sites.front().key);
}

// The edges an inspector met, as the archive gives them on each engine: Lights moved from
// place 1 to 11 and the attic took place 1 a year on; the shed's circuit was taken out; the
// kitchen's insulation fell to exactly a tenth and the hall's loop impedance rose to exactly
// 1.5 times; the latest inspection, a reception archived without its next test date.
TEST_P(ArchiveTest, TheHistoryOfASiteAtItsEdges) {
    using C = TrendColumn;
    auto archive = openNew();
    addAll(*archive, {farmInspection("2019", "2.5.2019", "2.5.2021",
                                     {{"1", "Lights", C::Riso, 300},
                                      {"2", "Kitchen", C::Riso, 250},
                                      {"3", "Hall", C::Zloop, 0.70},
                                      {"4", "Shed", C::Riso, 400}}),
                      farmInspection("2021", "4.5.2021", "4.5.2023",
                                     {{"11", "Lights", C::Riso, 310},
                                      {"2", "Kitchen", C::Riso, 40},
                                      {"3", "Hall", C::Zloop, 0.70},
                                      {"4", "Shed", C::Riso, 40}}),
                      farmInspection("2023", "3.5.2023", "3.5.2025",
                                     {{"1", "Attic", C::Riso, 20},
                                      {"11", "Lights", C::Riso, 290},
                                      {"2", "Kitchen", C::Riso, 7},
                                      {"3", "Hall", C::Zloop, 0.70},
                                      {"4", "Shed", C::Riso, 4}}),
                      farmInspection("2025", "5.5.2025", "",
                                     {{"1", "Attic", C::Riso, 21},
                                      {"11", "Lights", C::Riso, 295},
                                      {"2", "Kitchen", C::Riso, 0.7},
                                      {"3", "Hall", C::Zloop, 1.05}})});
    const HistoryTable t = farmHistory(*archive);
    ASSERT_EQ(t.inspections.size(), 4u);
    EXPECT_FALSE(t.inspections[3].nextTest);

    // Lights keeps every value of its own; the attic starts its own line at place 1.
    EXPECT_EQ(numbers(line(t, TrendColumn::Riso, "Lights")),
              (std::vector<double>{300, 310, 290, 295}));
    EXPECT_EQ(numbers(line(t, TrendColumn::Riso, "Attic")), (std::vector<double>{-1, -1, 20, 21}));
    // The shed stays in the table, gone; the others are not.
    const HistoryCircuit& shed = line(t, TrendColumn::Riso, "Shed");
    EXPECT_EQ(numbers(shed), (std::vector<double>{400, 40, 4, -1}));
    for (const HistoryCircuit& c : t.circuits)
        EXPECT_EQ(c.gone, &c == &shed) << c.circuitName;

    // The kitchen drifts (its step to exactly a tenth is none), judged by the farm's usual two
    // years, and says so; the hall at exactly 1.5 times and the gone shed do not warn.
    const auto warnings = analyse(t, TrendSettings{});
    ASSERT_EQ(warnings.size(), 1u) << warningText(t, warnings.back());
    const HistoryWarning& w = warnings[0];
    EXPECT_EQ(t.circuits[w.circuit].circuitName, "Kitchen");
    EXPECT_EQ(w.kind, WarningKind::Drift);
    EXPECT_TRUE(w.nextTestAssumed);
    EXPECT_EQ(w.nextTest, dateOfDay(dayNumber({2025, 5, 5}) + 733));
    EXPECT_NE(warningText(t, w).find("assumed"), std::string::npos);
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
