// SPDX-License-Identifier: GPL-3.0-or-later
// The inspection archive on SQLite and on a private PostgreSQL server (flushing to disk as a
// real one does):
//   - adding the largest inspection a file holds (65,535 results), against reading it;
//   - with 1,000 inspections of 2,000 results each (2 million result rows, one inspection a
//     day for almost three years): list --text and failures --since (the last 30 days), each
//     with the archive opened as the command opens it, against opening it alone;
//   - archive due over the same 1,000 inspections (150 sites, each with an object page whose
//     next test is 1,000 days after the inspection; one in 100 typed as no date), with the
//     archive opened as the command opens it, against opening it alone;
//   - the archive file's size against the structure files it holds.
#include "archive/Archive.h"
#include "archive/InspectionReader.h"
#include "support/PgCluster.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

using namespace zarn;
namespace za = zarn::archive;

// Times are Unix seconds, and inspection i is stamped FirstDay + i * Day, one a day. Dates come
// from dateOfDay(FirstDay / Day + …), a count of whole days.
constexpr int64_t Day = 86400;
constexpr int64_t FirstDay = 1700000000;
constexpr int Inspections = 1000;
constexpr int ResultsEach = 2000;
constexpr int NextTestAfterDays = 1000;

// The tables are built once, on first call, and shared by every read here. The two functions they
// name, 12 and 3, are the two that inspectionBytes writes.
const NamefTables& namef() {
    static const NamefTables tables = [] {
        NamefTables t;
        t.load({"funkcija12=RCD$trip time", "funkcija3=Insulation$resistance", "velicina1=R",
                "velicina4=Riso", "velicina3=U", "enota2=kOhm", "enota3=MOhm", "enota4=V",
                "enota5=ms"});
        return t;
    }();
    return tables;
}

// An inspection of `results` results on boards of 9 circuits; one result in 50 fails.
std::string inspectionBytes(int index, int results) {
    test::TestDocument doc;
    // One board per 45 results, at least one. For example, 2,000 results give 44 boards and 65,535
    // give 1,456. Each board has 9 circuits.
    const int boards = std::max(1, results / 45);
    for (int b = 1; b <= boards; ++b) {
        const NodeHandle root =
            test::addNode(doc.tree, NoNode, "Distribution board " + std::to_string(b), 1, b);
        for (int l = 1; l <= 9; ++l)
            test::addNode(doc.tree, root, "Socket circuit " + std::to_string(l), 13, l);
    }
    doc.table.setCell(1, 0, "MI 3100\r1234\r1.0\rSN " + std::to_string(index) + "\r\r\r\r");
    for (int i = 0; i < results; ++i) {
        const int row = doc.table.addRow();
        // Each run of 45 results covers one board's 9 circuits, with 5 results per circuit, and
        // the boards are visited in turn. For example, i = 47 gives block 1 + (1 % 44) = 2 and
        // element 1 + (9 % 9) = 1.
        const int block = 1 + (i / 45) % boards;
        const int element = 1 + (i / 5) % 9;
        doc.table.setCell(1, row, "1\r" + std::to_string(block) + "\r" + std::to_string(element));
        doc.table.setCell(2, row,
                          "\rDistribution board " + std::to_string(block) + "\rSocket circuit " +
                              std::to_string(element) + "\r6,13");
        // Odd results are function 12 and even ones function 3, so the two functions alternate
        // from row to row.
        doc.table.setCell(3, row, i % 2 ? "12\rRCD test" : "3\rInsulation");
        // The marked value goes to i = 7, 57, 107, …, which is 40 of each 2,000 results.
        doc.table.setCell(4, row, i % 50 == 7 ? "001002 0.41!" : "001002>999");
        doc.table.setCell(5, row, "003004 230");
        doc.table.setCell(6, row, "AAAPASS");
    }
    doc.heading.setText(PrintoutHeading::Op1, "Elektro Meritve d.o.o.");
    doc.heading.setText(PrintoutHeading::Op2, "Operator " + std::to_string(index % 7));
    // index % 150 makes 150 sites. Inspections 850 to 999 are therefore each site's latest, which
    // Search/Due relies on.
    doc.heading.setText(PrintoutHeading::Site1, "Site " + std::to_string(index % 150));
    doc.heading.setText(PrintoutHeading::Site2, "Street " + std::to_string(index % 150));
    doc.comments.setLine(1, "Periodic inspection number " + std::to_string(index));
    doc.protocol.addObjectPage();
    TObjPage* page = doc.protocol.objectPage(1);
    // The next test falls 1,000 days after the inspection's own day. For index 999 that is day
    // FirstDay / Day + 1999.
    const CalendarDate next = dateOfDay(FirstDay / Day + index + NextTestAfterDays);
    page->setEdit(TObjPage::ProtocolNumberEdit, std::to_string(index) + "/24");
    // Inspections 42, 142, …, 942 carry text instead of a date, 10 of the 1,000. The others are
    // written day.month.year without padding.
    page->setEdit(TObjPage::NextTestEdit, index % 100 == 42 ? std::string("ask the owner")
                                                            : std::to_string(next.day) + "." +
                                                                  std::to_string(next.month) + "." +
                                                                  std::to_string(next.year));
    return doc.write();
}

// The same arguments as AddLarge/BaselineRead, so the record is what that baseline reads.
za::InspectionRecord record(int index, int results) {
    auto read = za::readInspection(inspectionBytes(index, results),
                                   "inspection" + std::to_string(index) + ".zrn",
                                   FirstDay + index * Day, namef(), 1252);
    return std::move(read.record);
}

// Built on first use, before any timed loop, so its cost is in no figure.
const za::InspectionRecord& largest() {
    static const za::InspectionRecord r = record(0, 65535);
    return r;
}

// One cluster per process, started on first use and shared by the add and search benchmarks.
test::PgCluster& cluster() {
    static test::PgCluster c(true);
    return c;
}

// The reference for the adds: parsing the same bytes, with no archive involved.
void AddLarge_BaselineRead(benchmark::State& state) {
    const std::string bytes = largest().bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(za::readInspection(bytes, "large.zrn", 0, namef(), 1252));
}

void AddLarge_Sqlite(benchmark::State& state) {
    const auto& rec = largest();
    for (auto _ : state) {
        // Creating the directory and opening an empty archive are left out of the figure. Closing
        // the archive and removing the directory happen when they leave scope, while timing runs.
        state.PauseTiming();
        test::TempDir dir("zarn-bench");
        auto archive = za::Archive::open({za::Location::Kind::Sqlite, dir.file("a.sqlite")});
        state.ResumeTiming();
        benchmark::DoNotOptimize(archive->add(rec));
    }
    state.SetLabel("goal: ms<2000");
}

void AddLarge_Postgres(benchmark::State& state) {
    const auto& rec = largest();
    // A counter gives each iteration a database of its own (large1, large2, …), so every add goes
    // into an empty one.
    static int databases = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto archive =
            za::Archive::open({za::Location::Kind::Postgres,
                               cluster().createDatabase("large" + std::to_string(++databases))});
        state.ResumeTiming();
        benchmark::DoNotOptimize(archive->add(rec));
    }
    state.SetLabel("goal: ms<4000");
}

// The archive of 1,000 inspections on each engine, filled once.
struct Filled {
    za::Location location;
    // The denominator of size_ratio.
    int64_t fileBytes = 0;
};

// Each engine is filled on its first call, which every caller makes before its timed loop. Records
// are made one at a time, so only one is held in memory. Both SQLite results share one directory
// that lasts until exit.
const Filled& filled(za::Location::Kind engine) {
    static test::TempDir dir("zarn-bench-archive");
    static std::optional<Filled> sqlite, postgres;
    auto& slot = engine == za::Location::Kind::Sqlite ? sqlite : postgres;
    if (slot)
        return *slot;
    Filled f;
    f.location = engine == za::Location::Kind::Sqlite
                     ? za::Location{za::Location::Kind::Sqlite, dir.file("big.sqlite")}
                     : za::Location{za::Location::Kind::Postgres, cluster().createDatabase("big")};
    auto archive = za::Archive::open(f.location);
    for (int i = 0; i < Inspections; ++i) {
        const auto rec = record(i, ResultsEach);
        f.fileBytes += static_cast<int64_t>(rec.bytes.size());
        archive->add(rec);
    }
    slot = f;
    return *slot;
}

// what selects the query: 0 only opens, which is the baseline, 1 is list --text, 2 is failures
// --since, and 3 is due. The archive is opened inside the loop, so each figure includes the open,
// as the command does.
void searchBench(benchmark::State& state, za::Location::Kind engine, int what) {
    const Filled& f = filled(engine);
    size_t found = 0;
    for (auto _ : state) {
        auto archive = za::Archive::open(f.location);
        if (what == 1) {
            za::ListFilter filter;
            // Only inspection 517's comment line contains this text.
            filter.text = "inspection number 517";
            found = archive->list(filter).size();
        } else if (what == 2) {
            // The cut-off is FirstDay + 970 * Day, the stamp of inspection 970, so inspections 970
            // to 999 are the last 30 days.
            found = archive->failures(FirstDay + (Inspections - 30) * Day).size();
        } else if (what == 3) {
            // The latest inspections of the sites are the last 150; the first 50 of them due.
            const auto due =
                archive->due(dateOfDay(FirstDay / Day + Inspections - 100 + NextTestAfterDays));
            found = due.due.size() + due.unreadable.size();
        }
        benchmark::DoNotOptimize(found);
    }
    // The last iteration's count, kept to check that the query found what the data implies.
    state.counters["rows"] = static_cast<double>(found);
    if (what == 1)
        state.SetLabel("goal: ms<100");
    else if (what == 2)
        state.SetLabel("goal: ms<200");
    else if (what == 3)
        state.SetLabel("goal: ms<100");
}

void Search_BaselineOpen(benchmark::State& s) {
    searchBench(s, za::Location::Kind::Sqlite, 0);
}
void Search_ListText(benchmark::State& s) {
    searchBench(s, za::Location::Kind::Sqlite, 1);
}
void Search_FailuresSince(benchmark::State& s) {
    searchBench(s, za::Location::Kind::Sqlite, 2);
}
void Search_Due(benchmark::State& s) {
    searchBench(s, za::Location::Kind::Sqlite, 3);
}
void SearchPg_BaselineOpen(benchmark::State& s) {
    searchBench(s, za::Location::Kind::Postgres, 0);
}
void SearchPg_ListText(benchmark::State& s) {
    searchBench(s, za::Location::Kind::Postgres, 1);
}
void SearchPg_FailuresSince(benchmark::State& s) {
    searchBench(s, za::Location::Kind::Postgres, 2);
}

void SearchPg_Due(benchmark::State& s) {
    searchBench(s, za::Location::Kind::Postgres, 3);
}

// The archive file's size divided by the summed structure-file bytes. It is measured once, since
// Iterations(1) is set below.
void Size_ArchiveFile(benchmark::State& state) {
    const Filled& f = filled(za::Location::Kind::Sqlite);
    double ratio = 0;
    for (auto _ : state) {
        const auto size = std::filesystem::file_size(f.location.target);
        ratio = static_cast<double>(size) / static_cast<double>(f.fileBytes);
    }
    state.counters["size_ratio"] = ratio;
    state.counters["structure_mb"] = static_cast<double>(f.fileBytes) / 1e6;
    state.SetLabel("goal: size_ratio<=3");
}

} // namespace

// A fixed 3 iterations, since each add builds a whole archive.
BENCHMARK(AddLarge_BaselineRead)
    ->Name("AddLarge/BaselineRead")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(AddLarge_Sqlite)->Name("AddLarge/Sqlite")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AddLarge_Postgres)
    ->Name("AddLarge/Postgres")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// Benchmarks run in registration order. Size/ArchiveFile comes after the SQLite searches and
// reuses their filled archive. The PostgreSQL archive is filled when SearchPg/BaselineOpen first
// runs.
BENCHMARK(Search_BaselineOpen)->Name("Search/BaselineOpen")->Unit(benchmark::kMillisecond);
BENCHMARK(Search_ListText)->Name("Search/ListText")->Unit(benchmark::kMillisecond);
BENCHMARK(Search_FailuresSince)->Name("Search/FailuresSince")->Unit(benchmark::kMillisecond);
BENCHMARK(Search_Due)->Name("Search/Due")->Unit(benchmark::kMillisecond);
BENCHMARK(Size_ArchiveFile)->Name("Size/ArchiveFile")->Iterations(1);
BENCHMARK(SearchPg_BaselineOpen)->Name("SearchPg/BaselineOpen")->Unit(benchmark::kMillisecond);
BENCHMARK(SearchPg_ListText)->Name("SearchPg/ListText")->Unit(benchmark::kMillisecond);
BENCHMARK(SearchPg_FailuresSince)->Name("SearchPg/FailuresSince")->Unit(benchmark::kMillisecond);
BENCHMARK(SearchPg_Due)->Name("SearchPg/Due")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
