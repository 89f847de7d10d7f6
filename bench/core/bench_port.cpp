// SPDX-License-Identifier: GPL-3.0-or-later
// What an idle wait on the serial port costs: the dialogue waits up to 3 s for an
// acknowledgement that may never come, polling the input count between sleeps on the device.
#include "core/comm/VaComm.h"
#include "sim/PseudoTerminal.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <sys/resource.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// CPU seconds of the whole process (all threads, the port's writer included).
double processCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto secs = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return secs(u.ru_utime) + secs(u.ru_stime);
}

void IdleCpu_AckWait3s(benchmark::State& state) {
    zarn::PseudoTerminal pty;
    zarn::TVaComm port;
    port.setDeviceName(pty.slavePath());
    port.open();
    double cpu = 0;
    for (auto _ : state) {
        double before = processCpuSeconds();
        auto end = Clock::now() + std::chrono::seconds(3);
        // The acknowledgement wait: look at the input count, sleep on the device, repeat.
        while (Clock::now() < end && port.inputCount() < 5)
            port.waitForInput(20);
        cpu = processCpuSeconds() - before;
        state.SetIterationTime(cpu);
    }
    state.counters["cpu_s"] = cpu;
    state.SetLabel("goal: ms<150 (CPU during a 3 s idle wait)");
}
BENCHMARK(IdleCpu_AckWait3s)
    ->Name("IdleCpu/AckWait3s")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// For comparison: the same 3 s spent in one sleep.
void IdleCpu_Sleep3s(benchmark::State& state) {
    double cpu = 0;
    for (auto _ : state) {
        double before = processCpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        cpu = processCpuSeconds() - before;
        state.SetIterationTime(cpu);
    }
    state.counters["cpu_s"] = cpu;
}
BENCHMARK(IdleCpu_Sleep3s)
    ->Name("IdleCpu/Sleep3s")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
