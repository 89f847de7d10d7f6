// SPDX-License-Identifier: GPL-3.0-or-later
// A circuit's history in the archive, each figure against a reference of the same run:
//   - the history and warnings of one site of 20 inspections of 500 circuits (10 boards of 50,
//     insulation and loop impedance each: 20,000 values), against opening the archive alone,
//     on SQLite and PostgreSQL; and `zarnctl archive trend` as a process against `zarnctl
//     archive history` of the same site;
//   - adding an inspection of 500 circuits with its circuit values (read and add), against the
//     same add without them, as before the archive kept them;
//   - the upgrade of an SQLite archive of 1,000 inspections of 100 circuits from version 5,
//     which computes every inspection's values from its bytes, against opening it up to date.
#include "../core/ZarnctlRun.h"
#include "archive/Archive.h"
#include "archive/Database.h"
#include "archive/InspectionReader.h"
#include "support/PgCluster.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

using namespace zarn;
namespace za = zarn::archive;

constexpr int64_t Day = 86400;
constexpr int64_t FirstDay = 1500000000;
constexpr int SiteInspections = 20;
constexpr int SiteCircuits = 500;
constexpr int UpgradeInspections = 1000;
constexpr int UpgradeCircuits = 100;
constexpr int CircuitsPerBoard = 50;
const std::string TrendSite = "Hospital Ljubljana";

const NamefTables& namef() {
    static const NamefTables tables = [] {
        NamefTables t;
        t.load({"funkcija3=Insulation$resistance", "funkcija5=Loop$impedance", "velicina4=Riso",
                "velicina6=Z", "enota1=\xCE\xA9", "enota3=M\xCE\xA9"});
        return t;
    }();
    return tables;
}

// Inspection `index` of a site: `circuits` circuits on boards of 50, each with an insulation
// and a loop result that change a little from one inspection to the next.
std::string inspectionBytes(const std::string& site, int index, int circuits) {
    test::TestDocument doc;
    const int boards = (circuits + CircuitsPerBoard - 1) / CircuitsPerBoard;
    for (int b = 1; b <= boards; ++b) {
        const NodeHandle root =
            test::addNode(doc.tree, NoNode, "Board " + std::to_string(b), kind::Object, b);
        for (int e = 1; e <= CircuitsPerBoard && (b - 1) * CircuitsPerBoard + e <= circuits; ++e) {
            const std::string name = "Circuit " + std::to_string(e);
            test::addNode(doc.tree, root, name, kind::Particular, e);
            const std::string riso = std::to_string(200 + (e * 7 + index * 3) % 50);
            const std::string zloop = "0." + std::to_string(30 + (e + index) % 40);
            for (const auto& [function, value] :
                 {std::pair{"3\rInsulation resistance", "004003" + riso},
                  std::pair{"5\rLoop impedance", "006001" + zloop}}) {
                const int row = doc.table.addRow();
                doc.table.setCell(col::Ids, row,
                                  "1\r" + std::to_string(b) + "\r" + std::to_string(e));
                doc.table.setCell(col::Names, row,
                                  "Object\rBoard " + std::to_string(b) + "\r" + name + "\r6,13");
                doc.table.setCell(col::Function, row, function);
                doc.table.setCell(col::RValues, row, value);
            }
        }
    }
    doc.heading.setText(PrintoutHeading::Site1, site);
    doc.comments.setLine(1, "Inspection " + std::to_string(index));
    doc.protocol.addObjectPage();
    TObjPage* page = doc.protocol.objectPage(1);
    const CalendarDate taken = dateOfDay(FirstDay / Day + index * 180);
    const CalendarDate next = dateOfDay(FirstDay / Day + index * 180 + 4 * 365);
    page->setEdit(TObjPage::TestDateEdit, isoDate(taken));
    page->setEdit(TObjPage::NextTestEdit, isoDate(next));
    return doc.write();
}

za::InspectionRecord record(const std::string& site, int index, int circuits) {
    return za::readInspection(inspectionBytes(site, index, circuits),
                              "inspection" + std::to_string(index) + ".zrn", FirstDay + index * Day,
                              namef(), 1250)
        .record;
}

test::PgCluster& cluster() {
    static test::PgCluster c(true);
    return c;
}

test::TempDir& folder() {
    static test::TempDir dir("zarn-bench-trend");
    return dir;
}

// The site of 20 inspections, with two other sites beside it, on each engine; filled once.
const za::Location& siteArchive(za::Location::Kind engine) {
    static std::optional<za::Location> sqlite, postgres;
    auto& slot = engine == za::Location::Kind::Sqlite ? sqlite : postgres;
    if (slot)
        return *slot;
    slot = engine == za::Location::Kind::Sqlite
               ? za::Location{za::Location::Kind::Sqlite, folder().file("site.sqlite")}
               : za::Location{za::Location::Kind::Postgres, cluster().createDatabase("site")};
    auto archive = za::Archive::open(*slot);
    for (int i = 0; i < SiteInspections; ++i)
        for (const std::string& site : {TrendSite, std::string("School Maribor")})
            archive->add(record(site, i, SiteCircuits));
    return *slot;
}

void trendBench(benchmark::State& state, za::Location::Kind engine, bool trend) {
    const za::Location& location = siteArchive(engine);
    size_t values = 0;
    for (auto _ : state) {
        auto archive =
            za::Archive::open(location, za::Archive::DefaultBusyMs, za::Archive::Access::Read);
        if (!trend)
            continue;
        const auto sites = archive->sites("hospital");
        const HistoryTable table = archive->circuitHistory(sites.at(0).key);
        benchmark::DoNotOptimize(analyse(table, TrendSettings{}));
        values = table.circuits.size() * table.inspections.size();
    }
    if (trend) {
        state.counters["cells"] = static_cast<double>(values);
        state.SetLabel("goal: ms<200");
    }
}

void Trend_BaselineOpen(benchmark::State& s) {
    trendBench(s, za::Location::Kind::Sqlite, false);
}
void Trend_Sqlite(benchmark::State& s) {
    trendBench(s, za::Location::Kind::Sqlite, true);
}
void TrendPg_BaselineOpen(benchmark::State& s) {
    trendBench(s, za::Location::Kind::Postgres, false);
}
void TrendPg_Postgres(benchmark::State& s) {
    trendBench(s, za::Location::Kind::Postgres, true);
}

// The command as a user runs it: trend against history (the program started, the archive
// opened and the site's inspections listed).
void commandBench(benchmark::State& state, const char* subcommand) {
    const za::Location& location = siteArchive(za::Location::Kind::Sqlite);
    const std::vector<std::string> args =
        std::string(subcommand) == "trend"
            ? std::vector<std::string>{"archive",  "trend",     "--site",
                                       "hospital", "--archive", location.target}
            : std::vector<std::string>{"archive", "history", "hospital", "--archive",
                                       location.target};
    for (auto _ : state) {
        const bench::ZarnctlRun run = bench::runZarnctl(args);
        if (run.status != 0 && run.status != 1)
            state.SkipWithError("zarnctl failed");
        state.SetIterationTime(run.seconds);
    }
    if (std::string(subcommand) == "trend")
        state.SetLabel("goal: ms<200");
}

void Command_BaselineHistory(benchmark::State& s) {
    commandBench(s, "history");
}
void Command_Trend(benchmark::State& s) {
    commandBench(s, "trend");
}

// One add as `zarnctl archive add` does it: the file read, then added to an archive that holds
// the site already.
void addBench(benchmark::State& state, bool withCircuits) {
    const std::string bytes = inspectionBytes(TrendSite, 99, SiteCircuits);
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string file = folder().file("add" + std::to_string(made++) + ".sqlite");
        std::filesystem::copy_file(siteArchive(za::Location::Kind::Sqlite).target, file);
        auto archive = za::Archive::open({za::Location::Kind::Sqlite, file});
        state.ResumeTiming();
        auto read = za::readInspection(bytes, "added.zrn", FirstDay, namef(), 1250,
                                       withCircuits ? za::CircuitValues::Alongside
                                                    : za::CircuitValues::Skip);
        benchmark::DoNotOptimize(archive->add(read.record));
        state.PauseTiming();
        archive.reset();
        std::filesystem::remove(file);
        state.ResumeTiming();
    }
    if (withCircuits)
        state.SetLabel("goal: ratio<=1.2");
}

void Add_BaselineWithoutCircuits(benchmark::State& s) {
    addBench(s, false);
}
void Add_WithCircuits(benchmark::State& s) {
    addBench(s, true);
}

// An archive of 1,000 inspections made once; each run upgrades a copy brought back to version 5
// (the table of values dropped, every inspection computed by version 5).
const std::string& upgradeArchive() {
    static const std::string path = [] {
        const std::string file = folder().file("upgrade.sqlite");
        auto archive = za::Archive::open({za::Location::Kind::Sqlite, file});
        for (int i = 0; i < UpgradeInspections; ++i)
            archive->add(record("Site " + std::to_string(i % 50), i, UpgradeCircuits));
        return file;
    }();
    return path;
}

void upgradeBench(benchmark::State& state, bool fromVersion5) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string file = folder().file("copy.sqlite");
        std::filesystem::remove(file);
        std::filesystem::copy_file(upgradeArchive(), file);
        if (fromVersion5) {
            auto raw = za::openSqlite(file, 5000, za::SqliteOpen::Write);
            raw->exec("DROP TABLE zarn_circuit_value");
            raw->exec("UPDATE zarn_inspection SET computed = 5");
            raw->exec("UPDATE zarn_schema SET version = 5");
        }
        state.ResumeTiming();
        za::UpgradeContext context{&namef(), {}};
        benchmark::DoNotOptimize(za::Archive::open({za::Location::Kind::Sqlite, file},
                                                   za::Archive::DefaultBusyMs,
                                                   za::Archive::Access::Write, context));
    }
    if (fromVersion5)
        state.SetLabel("goal: ms<10000");
}

void Upgrade_BaselineOpen(benchmark::State& s) {
    upgradeBench(s, false);
}
void Upgrade_FromVersion5(benchmark::State& s) {
    upgradeBench(s, true);
}

} // namespace

BENCHMARK(Trend_BaselineOpen)->Name("Trend/BaselineOpen")->Unit(benchmark::kMillisecond);
BENCHMARK(Trend_Sqlite)->Name("Trend/Sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK(TrendPg_BaselineOpen)->Name("TrendPg/BaselineOpen")->Unit(benchmark::kMillisecond);
BENCHMARK(TrendPg_Postgres)->Name("TrendPg/Postgres")->Unit(benchmark::kMillisecond);
BENCHMARK(Command_BaselineHistory)
    ->Name("Command/BaselineHistory")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK(Command_Trend)
    ->Name("Command/Trend")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK(Add_BaselineWithoutCircuits)
    ->Name("Add/BaselineWithoutCircuits")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(Add_WithCircuits)
    ->Name("Add/WithCircuits")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(Upgrade_BaselineOpen)
    ->Name("Upgrade/BaselineOpen")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(Upgrade_FromVersion5)
    ->Name("Upgrade/FromVersion5")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_MAIN();
