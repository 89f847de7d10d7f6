// SPDX-License-Identifier: GPL-3.0-or-later
// A whole reception as a user runs it: `zarnctl receive` as its own process, start-up and the
// saved file included, from the simulated instrument on a pseudo-terminal.
// - Unpaced (`zarn-sim`, another process): the reference is `bare_receive`, a bare request and
//   answer loop over the same dialogue with the same bytes against the same simulator. The two
//   run in turn, each against a simulator of its own, and every pair gives a ratio: on a
//   shared machine only a ratio within a pair means something, and its spread says how noisy
//   the machine was. The goal holds for the worst pair.
// - The same pairs with both programs and their simulators kept on one processor: the share
//   then holds the program's own work alone. On two processors each run also depends on where
//   the kernel places the program, the simulator and the terminal's workers: when they share
//   a processor the answers come at once, when they are split every request and answer waits
//   for the other processor to wake, and a run of either program can take several times as
//   long. That placement holds for a whole run, so it varies between pairs, not within one.
// - Paced at 115200 baud with every answer held back 1 ms, as an adapter's latency timer does:
//   the reference is the line time, the bytes both ways at 11 bits each plus every hold.
#include "PacedReception.h"
#include "ZarnctlRun.h"
#include "sim/InstrumentSimulator.h"
#include "sim/SimulatorLink.h"
#include "support/TempDir.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Records = 20000;

// The processor a child is kept on, or -1 for any.
using Cpu = int;
constexpr Cpu AnyCpu = -1;

// The first processor this process may run on.
Cpu firstAllowedCpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                return cpu;
    return 0;
}

// In a child before exec: keeps it (and what it starts) on `cpu`.
void keepOn(Cpu cpu) {
    if (cpu == AnyCpu)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    ::sched_setaffinity(0, sizeof set, &set);
}

// The simulator, started for one transfer; its first output line is the device.
class Simulator {
public:
    Simulator(int records, Cpu cpu) {
        int out[2];
        if (::pipe(out) != 0)
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            keepOn(cpu);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            const std::string sim = std::string(ZARN_BIN_DIR) + "/zarn-sim";
            const std::string n = std::to_string(records);
            ::execl(sim.c_str(), sim.c_str(), "--generate", n.c_str(), "--once", nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            device_ += c;
        ::close(out[0]);
        if (device_.empty())
            throw std::runtime_error("zarn-sim did not start");
    }
    ~Simulator() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;
    const std::string& device() const { return device_; }

private:
    pid_t pid_ = -1;
    std::string device_;
};

struct Run {
    double seconds = -1; // negative: the program failed
    double cpuSeconds = 0;
};

// Runs the program with its output discarded.
Run timed(const std::vector<std::string>& argv, Cpu cpu) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        keepOn(cpu);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    Run run;
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    run.cpuSeconds = secs(usage.ru_utime) + secs(usage.ru_stime);
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Both programs in turn, several times, so that both meet the same load on a shared machine;
// each figure is the median of its runs.
struct Pairs {
    bool ok = false;
    double bare = 0, zarnctl = 0, bareCpu = 0, zarnctlCpu = 0;
    // zarnctl's speed as a share of the bare loop's (bare time / zarnctl time), pair by pair.
    double worstShare = 0, medianShare = 0, bestShare = 0;
};

Pairs measurePairs(Cpu cpu) {
    constexpr int Rounds = 7;
    const zarn::test::TempDir dir("zarn-bench-receive");
    const std::string bin = ZARN_BIN_DIR;
    // ZARNCTL in the environment names another build's zarnctl, to compare with.
    const char* other = std::getenv("ZARNCTL");
    const std::string zarnctlPath = other && *other ? other : bin + "/zarnctl";
    std::vector<double> bare, zarnctl, bareCpu, zarnctlCpu, shares;
    Pairs p;
    for (int i = 0; i < Rounds; ++i) {
        Run b, z;
        {
            const Simulator sim(Records, cpu);
            b = timed({bin + "/bare_receive", sim.device()}, cpu);
        }
        {
            const Simulator sim(Records, cpu);
            z = timed(
                {zarnctlPath, "receive", "--port", sim.device(), "-o", dir.file("received.zrn")},
                cpu);
        }
        if (b.seconds < 0 || z.seconds < 0)
            return p;
        bare.push_back(b.seconds);
        zarnctl.push_back(z.seconds);
        bareCpu.push_back(b.cpuSeconds);
        zarnctlCpu.push_back(z.cpuSeconds);
        shares.push_back(b.seconds / z.seconds);
    }
    p = {true,
         median(bare),
         median(zarnctl),
         median(bareCpu),
         median(zarnctlCpu),
         *std::min_element(shares.begin(), shares.end()),
         median(shares),
         *std::max_element(shares.begin(), shares.end())};
    return p;
}

// Two processors as the machine gives them, or one.
const Pairs& pairs(bool oneCpu) {
    static const Pairs any = measurePairs(AnyCpu);
    if (!oneCpu)
        return any;
    static const Pairs one = measurePairs(firstAllowedCpu());
    return one;
}

void report(benchmark::State& state, bool bare, bool oneCpu = false) {
    const Pairs& p = pairs(oneCpu);
    for (auto _ : state) {
        if (!p.ok) {
            state.SkipWithError("bare_receive or zarnctl receive failed");
            break;
        }
        state.SetIterationTime(bare ? p.bare : p.zarnctl);
    }
    if (p.ok) {
        state.counters["records/s"] = double(Records) / (bare ? p.bare : p.zarnctl);
        state.counters["cpu_ms"] = 1000 * (bare ? p.bareCpu : p.zarnctlCpu);
        if (!bare) {
            state.counters["share_min"] = p.worstShare;
            state.counters["share_med"] = p.medianShare;
            state.counters["share_max"] = p.bestShare;
        }
    }
}

void ReceiveBaselineBareLoop(benchmark::State& state) {
    report(state, true);
    state.SetLabel("20,000 records, same dialogue and bytes, write/poll/read only");
}

void ReceiveZarnctl(benchmark::State& state) {
    report(state, false);
    state.SetLabel("goal: share_min>=0.85 (the bare loop's time / zarnctl's, worst pair)");
}

void ReceiveOneCpuBaseline(benchmark::State& state) {
    report(state, true, true);
    state.SetLabel("the bare loop, it and its simulator on one processor");
}

void ReceiveOneCpuZarnctl(benchmark::State& state) {
    report(state, false, true);
    state.SetLabel("on one processor: zarnctl's own work, without the kernel's placement");
}

constexpr int PacedRecords = 1000;
constexpr int PacedBaud = 115200;
constexpr int PacedLatencyMs = 1;

void ReceivePaced(benchmark::State& state) {
    using namespace zarn;
    const test::TempDir dir("zarn-bench-receive-paced");
    std::vector<double> times;
    for (auto _ : state) {
        const bench::PacedReception r =
            bench::receivePaced(dir, PacedRecords, PacedBaud, PacedLatencyMs);
        if (r.run.status != 0) {
            state.SkipWithError("zarnctl receive failed");
            break;
        }
        state.SetIterationTime(r.run.seconds);
        const double lineSeconds = r.lineSeconds + r.heldSeconds;
        times.push_back(r.run.seconds / lineSeconds);
        state.counters["line_s"] = lineSeconds;
    }
    if (!times.empty()) {
        state.counters["x_line_min"] = *std::min_element(times.begin(), times.end());
        state.counters["x_line_med"] = median(times);
        state.counters["x_line_max"] = *std::max_element(times.begin(), times.end());
    }
    state.SetLabel(std::to_string(PacedRecords) + " records at 115200 baud, answers held 1 ms; " +
                   "goal: x_line_med<=1.05 (the line time counts the holds)");
}

} // namespace

BENCHMARK(ReceiveBaselineBareLoop)
    ->Name("Receive/Baseline_BareLoop20000")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ReceiveZarnctl)
    ->Name("Receive/Zarnctl20000")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(ReceiveOneCpuBaseline)
    ->Name("ReceiveOneCpu/Baseline_BareLoop20000")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ReceiveOneCpuZarnctl)
    ->Name("ReceiveOneCpu/Zarnctl20000")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(ReceivePaced)
    ->Name("Receive/Paced115200_1ms")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
