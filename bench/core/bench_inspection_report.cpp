// SPDX-License-Identifier: GPL-3.0-or-later
// The inspection report's memory: `zarnctl protocol report FILE --with-results -o OUT.pdf` of
// the files `zarnctl demo` receives with 2,000, 8,000 and 16,000 results (boards of a few
// circuits), each filled from its results by `zarnctl protocol fill`, as a user runs them (a
// child process, with its peak memory). The goal: 4 times the results take at most 4.5 times the
// memory of 2,000 (memory_ratio, measured in the same run).
#include "ZarnctlRun.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <map>
#include <string>

namespace {

using namespace zarn;

const test::TempDir& folder() {
    static const test::TempDir dir("zarn-bench-inspection-report");
    return dir;
}

// The received file of `records` results with its protocol filled; empty when it could not be
// made.
const std::string& filledFile(int records) {
    static std::map<int, std::string> files;
    auto [at, made] = files.try_emplace(records);
    if (made) {
        const std::string n = std::to_string(records);
        const std::string dir = folder().file("demo" + n);
        const std::string filled = folder().file("filled" + n + ".zrn");
        if (bench::runZarnctl({"demo", dir, "--records", n}, bench::Output::Discarded).status ==
                0 &&
            bench::runZarnctl({"protocol", "fill", dir + "/demo.zrn", "-o", filled},
                              bench::Output::Discarded)
                    .status == 0)
            at->second = filled;
    }
    return at->second;
}

// One run of the report.
bench::ZarnctlRun report(int records) {
    const std::string& file = filledFile(records);
    if (file.empty())
        return {};
    return bench::runZarnctl({"protocol", "report", file, "--with-results", "-o",
                              folder().file("out" + std::to_string(records) + ".pdf")},
                             bench::Output::Discarded);
}

void reportOf(benchmark::State& state, int records, bool withRatio) {
    double peak = 0, base = 0;
    for (auto _ : state) {
        const bench::ZarnctlRun run = report(records);
        if (run.status != 0) {
            state.SkipWithError("zarnctl protocol report failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMb);
        if (withRatio) {
            const bench::ZarnctlRun reference = report(2000);
            if (reference.status != 0) {
                state.SkipWithError("zarnctl protocol report of 2,000 results failed");
                return;
            }
            base = std::max(base, reference.peakMb);
        }
    }
    state.counters["peak_rss_mb"] = peak;
    if (withRatio) {
        state.counters["memory_ratio"] = base > 0 ? peak / base : 0;
        state.SetLabel(records == 8000 ? "goal: memory_ratio<=4.5" : "");
    }
}

void InspectionReport_Baseline2000(benchmark::State& state) {
    reportOf(state, 2000, false);
}
void InspectionReport_Results8000(benchmark::State& state) {
    reportOf(state, 8000, true);
}
void InspectionReport_Results16000(benchmark::State& state) {
    reportOf(state, 16000, true);
}

} // namespace

BENCHMARK(InspectionReport_Baseline2000)
    ->Name("InspectionReport/Baseline2000")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(InspectionReport_Results8000)
    ->Name("InspectionReport/Results8000")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(InspectionReport_Results16000)
    ->Name("InspectionReport/Results16000")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
