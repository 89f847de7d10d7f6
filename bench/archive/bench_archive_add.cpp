// SPDX-License-Identifier: GPL-3.0-or-later
// `zarnctl archive add` as a user runs it (a child process, into a new SQLite archive), each
// figure against a reference of the same run, in processor time of the child (user and system):
// the wall time of an add is mostly its writes and their fsync, which a shared disk makes noisy.
//   - the add of the 65,535 results `zarnctl demo` receives against the add of its 16,000
//     (goal: at most 5 times, as the data is 4.1 times);
//   - the add of a file whose tree is far larger than its results (300,000 places, 200
//     results), in four shapes (boards without places, boards of 100, one board, boards of 100
//     with the first one's schedule in the file), against
//     `zarnctl show` of the same file, with the peak memory of each;
//   - Ctrl-C during an add of 65,535 results, at several moments of it: the longest time from
//     the signal to the program's end (goal: under 1 s), each run checked for exit status 130
//     and an archive that holds nothing.
#include "../core/ZarnctlRun.h"
#include "archive/Archive.h"
#include "core/inspection/ProtocolFill.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace zarn;
namespace za = zarn::archive;

// A tree far larger than its results: 200 results (insulation and loop impedance) on the
// first board's 100 circuits, and the rest of the 300,000 places in one of three shapes; the
// fourth is the second with the first board's schedule in the file (filled before the others
// were added), so that its values are read from the file's own protocol.
enum class TreeShape { Boards, BoardsOf100, OneBoard, BoardsOf100WithSchedule };
constexpr int HostilePlaces = 300000;
constexpr int HostileResults = 200;

std::string hostileTreeBytes(TreeShape shape) {
    test::TestDocument doc;
    int places = 0;
    const auto board = [&](int number) {
        ++places;
        return test::addNode(doc.tree, NoNode, "Board " + std::to_string(number), kind::Object,
                             number);
    };
    const auto circuit = [&](NodeHandle on, int number) {
        ++places;
        test::addNode(doc.tree, on, "Circuit " + std::to_string(number), kind::Particular, number);
    };
    const NodeHandle first = board(1);
    for (int c = 1; c <= HostileResults / 2; ++c)
        circuit(first, c);
    doc.table.setCell(1, 0, "MI 3100\r1234\r1.0\rSN 2\r\r\r\r");
    for (int i = 0; i < HostileResults; ++i) {
        const int row = doc.table.addRow();
        const std::string element = std::to_string(1 + i / 2);
        doc.table.setCell(1, row, "1\r1\r" + element);
        doc.table.setCell(2, row, "\rBoard 1\rCircuit " + element + "\r6,13");
        doc.table.setCell(3, row, i % 2 ? "5\rLoop impedance" : "3\rInsulation resistance");
        doc.table.setCell(4, row, i % 2 ? "006001 0.4" + element : "004003 2" + element);
    }
    if (shape == TreeShape::BoardsOf100WithSchedule) {
        const NamefTables namef;
        fillProtocol(doc.protocol, {doc.tree, doc.table, doc.heading, namef}, {});
    }
    for (int b = 2; places < HostilePlaces; ++b) {
        const NodeHandle root = board(b);
        const int circuits = shape == TreeShape::Boards     ? 0
                             : shape == TreeShape::OneBoard ? HostilePlaces
                                                            : 99;
        for (int c = 1; c <= circuits && places < HostilePlaces; ++c)
            circuit(root, c);
    }
    return doc.write();
}

const test::TempDir& folder() {
    static const test::TempDir dir("zarn-bench-archive-add");
    return dir;
}

// The structure file `zarnctl demo` receives from a simulated instrument of `records` results
// (boards of a few circuits, each with a few results), made once.
const std::string& received(int records) {
    static std::map<int, std::string> paths;
    auto [at, made] = paths.try_emplace(records);
    if (made) {
        const std::string dir = folder().file("demo" + std::to_string(records));
        if (bench::runZarnctl({"demo", dir, "--records", std::to_string(records)}).status == 0)
            at->second = dir + "/demo.zrn";
    }
    return at->second;
}

const std::string& hostileTree(TreeShape shape) {
    static std::map<TreeShape, std::string> paths;
    auto [at, made] = paths.try_emplace(shape);
    if (made)
        at->second = folder().write("tree" + std::to_string(static_cast<int>(shape)) + ".zrn",
                                    hostileTreeBytes(shape));
    return at->second;
}

// One add into a new archive per iteration, timed by the child's processor time.
void addFile(benchmark::State& state, const std::string& file, const char* label) {
    int made = 0;
    double peak = 0, wall = 0;
    for (auto _ : state) {
        const std::string archive = folder().file("a" + std::to_string(made++) + ".sqlite");
        const bench::ZarnctlRun run =
            bench::runZarnctl({"archive", "add", "--archive", archive, file});
        std::filesystem::remove(archive);
        if (run.status != 0) {
            state.SkipWithError("zarnctl archive add failed");
            break;
        }
        state.SetIterationTime(run.cpuSeconds);
        peak = std::max(peak, run.peakMb);
        wall += run.seconds;
    }
    state.counters["peak_rss_mb"] = peak;
    state.counters["wall_ms"] = 1000 * wall / std::max<double>(1, static_cast<double>(made));
    state.SetLabel(label);
}

void AddScale_Baseline16000(benchmark::State& state) {
    addFile(state, received(16000), "");
}
void AddScale_Results65535(benchmark::State& state) {
    addFile(state, received(65535), "goal: ratio<=5");
}

void showTree(benchmark::State& state, TreeShape shape) {
    double peak = 0;
    for (auto _ : state) {
        const bench::ZarnctlRun run = bench::runZarnctl({"show", hostileTree(shape)});
        if (run.status != 0) {
            state.SkipWithError("zarnctl show failed");
            break;
        }
        state.SetIterationTime(run.cpuSeconds);
        peak = std::max(peak, run.peakMb);
    }
    state.counters["peak_rss_mb"] = peak;
}

// Each shape against `show` of the same file.
void AddTree_BaselineShowBoards(benchmark::State& state) {
    showTree(state, TreeShape::Boards);
}
void AddTree_Boards(benchmark::State& state) {
    addFile(state, hostileTree(TreeShape::Boards), "goal: ratio<=5 goal: peak_rss_mb<300");
}
void AddTreeOf100_BaselineShow(benchmark::State& state) {
    showTree(state, TreeShape::BoardsOf100);
}
void AddTreeOf100_Add(benchmark::State& state) {
    addFile(state, hostileTree(TreeShape::BoardsOf100), "goal: ratio<=5 goal: peak_rss_mb<300");
}
void AddTreeSchedule_BaselineShow(benchmark::State& state) {
    showTree(state, TreeShape::BoardsOf100WithSchedule);
}
void AddTreeSchedule_Add(benchmark::State& state) {
    addFile(state, hostileTree(TreeShape::BoardsOf100WithSchedule),
            "goal: ratio<=5 goal: peak_rss_mb<300");
}
void AddTreeOneBoard_BaselineShow(benchmark::State& state) {
    showTree(state, TreeShape::OneBoard);
}
void AddTreeOneBoard_Add(benchmark::State& state) {
    addFile(state, hostileTree(TreeShape::OneBoard), "goal: ratio<=5 goal: peak_rss_mb<300");
}

// Ctrl-C at `share` of an add's whole time: the time from the signal to the end.
void AddCancel(benchmark::State& state) {
    const std::string exe = std::string(ZARN_BIN_DIR) + "/zarnctl";
    const std::string file = received(65535);
    const std::string whole = folder().file("whole.sqlite");
    const bench::ZarnctlRun full = bench::runZarnctl({"archive", "add", "--archive", whole, file});
    std::filesystem::remove(whole);
    if (full.status != 0) {
        state.SkipWithError("zarnctl archive add failed");
        return;
    }
    double worst = 0;
    int made = 0, interrupted = 0;
    for (auto _ : state) {
        for (const double share : {0.1, 0.3, 0.5, 0.7, 0.85}) {
            const std::string archive = folder().file("c" + std::to_string(made++) + ".sqlite");
            const pid_t pid = ::fork();
            if (pid == 0) {
                if (!std::freopen("/dev/null", "w", stdout) ||
                    !std::freopen("/dev/null", "w", stderr))
                    ::_exit(126);
                ::execl(exe.c_str(), exe.c_str(), "archive", "add", "--archive", archive.c_str(),
                        file.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            std::this_thread::sleep_for(std::chrono::duration<double>(full.seconds * share));
            const auto signalled = std::chrono::steady_clock::now();
            ::kill(pid, SIGINT);
            int w = 0;
            ::waitpid(pid, &w, 0);
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
            const int status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
            // Interrupted, it keeps nothing; a signal that came after the commit changes
            // nothing, and says nothing of the wait.
            const size_t kept =
                std::filesystem::exists(archive)
                    ? za::Archive::open({za::Location::Kind::Sqlite, archive},
                                        za::Archive::DefaultBusyMs, za::Archive::Access::Read)
                          ->list({})
                          .size()
                    : 0;
            std::filesystem::remove(archive);
            if (status == 0 && kept == 1)
                continue;
            if (status != 130 || kept != 0) {
                state.SkipWithError("an interrupted add ended otherwise than with 130 and "
                                    "nothing kept");
                return;
            }
            ++interrupted;
            worst = std::max(worst, took);
        }
        state.SetIterationTime(worst);
    }
    state.counters["whole_add_ms"] = 1000 * full.seconds;
    state.counters["interrupted"] = interrupted;
    state.SetLabel("goal: ms<1000");
}

} // namespace

BENCHMARK(AddScale_Baseline16000)
    ->Name("AddScale/Baseline16000")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AddScale_Results65535)
    ->Name("AddScale/Results65535")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AddTree_BaselineShowBoards)
    ->Name("AddTree/BaselineShow")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AddTree_Boards)
    ->Name("AddTree/Boards300000")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AddTreeOf100_BaselineShow)
    ->Name("AddTreeOf100/BaselineShow")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AddTreeOf100_Add)
    ->Name("AddTreeOf100/Places300000")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AddTreeOneBoard_BaselineShow)
    ->Name("AddTreeOneBoard/BaselineShow")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AddTreeOneBoard_Add)
    ->Name("AddTreeOneBoard/Places300000")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AddTreeSchedule_BaselineShow)
    ->Name("AddTreeSchedule/BaselineShow")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AddTreeSchedule_Add)
    ->Name("AddTreeSchedule/Places300000")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AddCancel)
    ->Name("AddCancel/CtrlC")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
