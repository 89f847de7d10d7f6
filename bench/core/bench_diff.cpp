// SPDX-License-Identifier: GPL-3.0-or-later
// `zarnctl diff` of two inspections of 10,000 results each, one in ten values changed, as a
// child process: its time and peak resident set. The baseline is `zarnctl show` of one of the
// files (start-up and one read), measured the same way in the same run.
#include "core/app/ResultsTable.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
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

struct Run {
    int status = -1;
    double seconds = 0;
    double peakMb = 0;
};

// zarnctl with its output discarded. ZARNCTL in the environment names another build's
// zarnctl, to compare with.
Run zarnctl(const std::vector<std::string>& args) {
    const char* other = std::getenv("ZARNCTL");
    const std::string program =
        other && *other ? std::string(other) : std::string(ZARN_BIN_DIR) + "/zarnctl";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    Run run;
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    return run;
}

void measure(benchmark::State& state, const std::vector<std::string>& args, int wantedStatus,
             const char* label) {
    double peak = 0;
    for (auto _ : state) {
        const Run run = zarnctl(args);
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

BENCHMARK_MAIN();
