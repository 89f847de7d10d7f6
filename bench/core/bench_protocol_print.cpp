// SPDX-License-Identifier: GPL-3.0-or-later
// `zarnctl protocol report FILE -o PDF` on a protocol of 1 object page, 50 block pages and 50
// block measurement pages of 40 rows each (goal: under 1 s and 150 MB), as a user runs it: a
// child process, timed from start to exit, with its peak memory. The baseline is the results
// report of the same file's 2,000 results (`zarnctl report`), the printing the program had
// before; the inspection report (protocol and results in one PDF) is measured beside them.
#include "ZarnctlRun.h"
#include "core/structfile/StructFile.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using namespace zarn;

constexpr int BlockPages = 50;
constexpr int Rows = 40;

std::string fixture(const test::TempDir& dir) {
    test::TestDocument doc;
    // The schedule's heading and unit rows, as a language file gives them.
    const char* headings[] = {"No.",  "Circuit", "Fuse\rtype", "In",   "Cable\rsection",
                              "Riso", "R LOW",   "Zloop",      "Ipsc", "IΔN",
                              "tΔ"};
    const char* units[] = {"", "-", "-", "A", "mm²", "MΩ", "Ω", "Ω", "A", "mA", "ms"};
    for (int c = 0; c < 11; ++c) {
        doc.texts.set("Glava" + std::to_string(c) + "_0", headings[c]);
        if (c > 0)
            doc.texts.set("GlavaE" + std::to_string(c) + "_0", units[c]);
    }
    test::fillSample(doc.tree, doc.table, {1, 5, BlockPages * Rows / 5});
    doc.protocol.addObjectPage();
    for (int e = 1; e <= TObjPage::Edits; ++e)
        doc.protocol.objectPage(1)->setEdit(e, "Object field " + std::to_string(e));
    for (int b = 1; b <= BlockPages; ++b) {
        doc.protocol.addBlockPage();
        TBlokPage& page = *doc.protocol.blockPage(b);
        for (int e = 1; e <= TBlokPage::Edits; ++e)
            page.setEdit(e, "Block " + std::to_string(b) + " field " + std::to_string(e));
        for (int c = 1; c <= TBlokPage::Checks; c += 2)
            page.setCheck(c, true);
        doc.protocol.addBlockMeasurementPage();
        TMeasurementPage& m = *doc.protocol.blockMeasurementPage(b);
        for (int r = 0; r < Rows; ++r) {
            const int row = r + 2;
            m.setTableCell(0, 0, row, std::to_string(r + 1));
            m.setTableCell(0, 1, row, "Circuit " + std::to_string(b) + "." + std::to_string(r + 1));
            m.setTableCell(0, 2, row, "B");
            m.setTableCell(0, 3, row, "16");
            m.setTableCell(0, 4, row, "2.5");
            m.setTableCell(0, 5, row, r % 7 == 0 ? "> 999" : std::to_string(200 + r));
            m.setTableCell(0, 6, row, "0." + std::to_string(10 + r));
            m.setTableCell(0, 7, row, "0." + std::to_string(40 + r));
            m.setTableCell(0, 8, row, std::to_string(500 + 3 * r));
            m.setTableCell(0, 9, row, "30");
            m.setTableCell(0, 10, row, std::to_string(18 + r));
        }
    }
    return dir.write("protocol.zrn", doc.write());
}

void runPrint(benchmark::State& state, const std::vector<std::string>& args, const char* label) {
    const test::TempDir dir("zarn-bench-protocol-print");
    const std::string file = fixture(dir);
    std::vector<std::string> command = args;
    command.insert(command.begin() + (command.front() == "protocol" ? 2 : 1), file);
    command.push_back("-o");
    command.push_back(dir.file("out.pdf"));
    double peak = 0;
    for (auto _ : state) {
        const bench::ZarnctlRun run = bench::runZarnctl(command, bench::Output::Discarded);
        if (run.status != 0) {
            state.SkipWithError("zarnctl failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMb);
    }
    state.counters["peak_MB"] = peak;
    state.SetLabel(label);
}

void ProtocolPrint_BaselineResults2000Rows(benchmark::State& state) {
    runPrint(state, {"report", "--node", "1"}, "");
}

void ProtocolPrint_Protocol101Pages(benchmark::State& state) {
    runPrint(state, {"protocol", "report"}, "goal: ms<1000 goal: peak_MB<150");
}

void ProtocolPrint_InspectionReport(benchmark::State& state) {
    runPrint(state, {"protocol", "report", "--with-results", "--node", "1"}, "");
}

} // namespace

BENCHMARK(ProtocolPrint_BaselineResults2000Rows)
    ->Name("ProtocolPrint/BaselineResults2000Rows")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ProtocolPrint_Protocol101Pages)
    ->Name("ProtocolPrint/Protocol101Pages")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ProtocolPrint_InspectionReport)
    ->Name("ProtocolPrint/InspectionReport")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
