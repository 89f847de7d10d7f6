// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated instrument as a port without a line, on a clock that moves only when the
// program waits: a time-out of seconds passes at once, and the time the dialogue waited is
// exact. For the tests of what happens in time (retries, time-outs, Cancel); the tests of the
// line itself use SimulatorLink on a pseudo-terminal.
#pragma once

#include "core/comm/InstrumentDialogue.h"
#include "core/comm/SerialPort.h"
#include "sim/InstrumentSimulator.h"

#include <chrono>
#include <string>
#include <vector>

namespace zarn::test {

// A clock that stands still until a wait moves it. One per process: the dialogue reads it
// through plain function pointers (DialogueClock).
struct TestClock {
    static DialogueClock::TimePoint now();
    static void sleep(std::chrono::milliseconds d);
    static DialogueClock clock() { return {&now, &sleep}; }
};

// Answers each command as it is written, so that the answer is queued before the program
// waits for it. A wait with nothing queued moves TestClock by the whole wait.
class SimulatedPort : public SerialPort {
public:
    explicit SimulatedPort(InstrumentSimulator instrument) : instrument_(std::move(instrument)) {}

    void open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    void setPortNum(int) override {}
    const LineSettings& lineSettings() const override { return line_; }
    void setLineSettings(const LineSettings& line) override { line_ = line; }
    int inputCount() override;
    int outputPending() override { return 0; }
    int readBytes(uint8_t* buffer, int n) override;
    int writeBytes(const uint8_t* buffer, int n) override;
    void purgeAll() override { input_.clear(); }
    void waitForInput(int timeoutMs) override;
    bool deviceLost() const override { return lost_; }

    const std::vector<std::string>& commandLog() const { return instrument_.commandLog(); }

private:
    InstrumentSimulator instrument_;
    LineSettings line_;
    std::string input_;
    bool open_ = false;
    bool lost_ = false;
};

} // namespace zarn::test
