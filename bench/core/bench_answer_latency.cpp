// SPDX-License-Identifier: GPL-3.0-or-later
// What an adapter's latency timer costs a reception: `zarnctl receive` as its own process from
// the simulated instrument on a line paced at 115200 baud, with every answer held back by 0,
// 1 and 16 ms, as an adapter in low-latency mode, an adapter whose timer is 1 ms and one at
// its default of 16 ms hold it. The reference is the line time: the bytes that went both ways
// at 11 bits each (8N2 with the start bit), which no program can beat.
#include "PacedReception.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace zarn;

constexpr int Records = 300;
constexpr int Baud = 115200;

void AnswerLatency(benchmark::State& state) {
    const int latencyMs = static_cast<int>(state.range(0));
    const test::TempDir dir("zarn-bench-latency");
    for (auto _ : state) {
        const bench::PacedReception r = bench::receivePaced(dir, Records, Baud, latencyMs);
        if (r.run.status != 0) {
            state.SkipWithError("zarnctl receive failed");
            break;
        }
        state.SetIterationTime(r.run.seconds);
        state.counters["line_s"] = r.lineSeconds;
        state.counters["x_line"] = r.run.seconds / r.lineSeconds;
        state.counters["ms/record"] = 1000.0 * r.run.seconds / Records;
    }
    state.SetLabel(std::to_string(Records) + " records at " + std::to_string(Baud) +
                   " baud, every answer held back " + std::to_string(latencyMs) + " ms");
}

} // namespace

BENCHMARK(AnswerLatency)
    ->Name("AnswerLatency/ms")
    ->Arg(0)
    ->Arg(1)
    ->Arg(16)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
