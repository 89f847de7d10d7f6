// SPDX-License-Identifier: GPL-3.0-or-later
// `zarnctl diff` of two inspections of 10,000 results each, one in ten values changed, as a
// child process, in text and as JSON: its time and peak resident set. The baseline is `zarnctl
// show` of one of the files (start-up and one read), measured the same way in the same run.
#include "ZarnctlRun.h"
#include "core/app/ResultsTable.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using namespace zarn;

// 100 blocks of 50 places with 2 results each.
constexpr test::SampleSizes Sizes{100, 50, 2};

struct Files {
    test::TempDir dir{"zarn-bench-diff"};
    std::string earlier;
    std::string later;
    Files() {
        test::TestDocument d;
        test::fillSample(d.tree, d.table, Sizes);
        earlier = dir.write("earlier.zrn", d.write());
        for (int row = 1; row < d.table.rowCount(); row += 10)
            d.table.setCell(col::RValues, row, "0040031.0");
        later = dir.write("later.zrn", d.write());
    }
};

const Files& files() {
    static const Files f;
    return f;
}

void measure(benchmark::State& state, const std::vector<std::string>& args, int wantedStatus,
             const char* label) {
    double peak = 0;
    for (auto _ : state) {
        const bench::ZarnctlRun run = bench::runZarnctl(args);
        if (run.status != wantedStatus) {
            state.SkipWithError("zarnctl exited with another status");
            break;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMb);
    }
    state.counters["peak_rss_mb"] = peak;
    state.SetLabel(label);
}

void DiffBaselineShow(benchmark::State& state) {
    measure(state, {"show", files().earlier}, 0, "");
}

void DiffTenThousand(benchmark::State& state) {
    measure(state, {"diff", files().earlier, files().later}, 1,
            "goal: ms<150 goal: peak_rss_mb<100");
}

// The same comparison as one JSON object, held to the text output's goal.
void DiffTenThousandJson(benchmark::State& state) {
    measure(state, {"diff", files().earlier, files().later, "--json"}, 1,
            "goal: ms<150 goal: peak_rss_mb<100");
}

} // namespace

BENCHMARK(DiffBaselineShow)
    ->Name("Diff/Baseline_ShowOneFile")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DiffTenThousand)
    ->Name("Diff/TenThousandResults")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DiffTenThousandJson)
    ->Name("Diff/TenThousandResults_Json")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
