// SPDX-License-Identifier: GPL-3.0-or-later
// Puts an InstrumentSimulator on a pseudo-terminal, as if the instrument hung on a cable:
// the program opens the slave device like any serial port.
//
// A thread serves the master side until stopped. The link keeps the slave open itself, so
// that the program may open and close its port between commands without the line going dead.
#pragma once

#include "sim/CommandLogFile.h"
#include "sim/InstrumentSimulator.h"
#include "sim/PseudoTerminal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace zarn {

struct SimulatorPacing {
    // > 0: output paced at baud / 11 bytes per second (8N2 with start bit), and only a PC
    // whose line runs at this speed is understood.
    int baud = 0;
    int slowMs = 0; // > 0: this pause between any two bytes sent
    // > 0: every answer is held back this many milliseconds before its first byte goes, as a
    // USB-serial adapter holds a short answer until its latency timer runs out.
    int answerLatencyMs = 0;
};

class SimulatorLink {
public:
    // Opens the pseudo-terminal and starts serving; throws std::runtime_error on failure.
    explicit SimulatorLink(InstrumentSimulator simulator, SimulatorPacing pacing = {},
                           const std::string& logPath = {});
    ~SimulatorLink();
    SimulatorLink(const SimulatorLink&) = delete;
    SimulatorLink& operator=(const SimulatorLink&) = delete;

    // The device the program opens, e.g. /dev/pts/3.
    const std::string& slavePath() const { return pty_.slavePath(); }

    // Stops serving and closes the pseudo-terminal (idempotent).
    void stop();
    // Waits until a transfer ended with MEX, or the line hung up; false on time-out.
    bool waitTransferEnded(std::chrono::milliseconds timeout);
    bool hungUp() const { return hungUp_; }
    std::vector<std::string> commandLog() const;
    // Waits until `done` holds for the commands received so far (it is asked again after each
    // piece the instrument takes); false on time-out.
    bool waitForLog(const std::function<bool(const std::vector<std::string>&)>& done,
                    std::chrono::milliseconds timeout) const;
    // Waits until the command log (logPath) holds every command so far; why a write of it
    // failed, else empty.
    std::string flushLog();
    // Bytes sent to and received from the program so far.
    uint64_t bytesSent() const { return bytesSent_; }
    uint64_t bytesReceived() const { return bytesReceived_; }
    // Answers sent so far (each one held back by answerLatencyMs).
    uint64_t answersSent() const { return answersSent_; }

private:
    void serve();
    bool send(const std::string& bytes);
    bool writeSome(const char* data, size_t n);
    bool pauseFor(std::chrono::steady_clock::duration d);
    void hangUp();

    InstrumentSimulator simulator_;
    SimulatorPacing pacing_;
    std::unique_ptr<CommandLogFile> log_; // --log FILE
    size_t logged_ = 0;
    PseudoTerminal pty_;
    int wake_[2] = {-1, -1}; // stop request
    std::chrono::steady_clock::time_point lineFree_{};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> hungUp_{false};
    std::atomic<uint64_t> bytesSent_{0};
    std::atomic<uint64_t> bytesReceived_{0};
    std::atomic<uint64_t> answersSent_{0};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_; // a command came, the transfer ended, the line died
    bool transferEnded_ = false;
    std::thread thread_;
};

// A symbolic link to the simulator's device under a name of the user's choice (a port name
// such as ./ttyUSB-sim). It is made only where nothing is, and removed only while it is still
// the link made: a file, a folder or anyone's link at that name is never replaced or removed.
class DeviceLink {
public:
    // Makes the link `path` -> `device`; throws std::runtime_error naming what stands there.
    DeviceLink(std::string path, std::string device);
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Removes the link if it is still the one made (the same inode and target); idempotent.
    void remove();

private:
    std::string path_;
    std::string device_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool made_ = false;
};

} // namespace zarn
