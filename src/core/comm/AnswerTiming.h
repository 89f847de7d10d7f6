// SPDX-License-Identifier: GPL-3.0-or-later
// How long the instrument's answers to "next record" take, against what the line needs for
// their bytes: a USB-serial adapter whose latency timer holds every answer back makes a
// reception many times slower than the line, and the user should hear of it once.
//
// A TimedPort passes every operation to the port, as TracedPort does, and notes for each
// "next record" the time from its write to the last byte of the answer read before the next
// command. It adds two clock readings per operation and changes nothing on the line.
#pragma once

#include "core/comm/SerialPort.h"

#include <chrono>
#include <cstdint>

namespace zarn {

struct AnswerTiming {
    int answers = 0;     // answers to "next record" that were timed
    double answerMs = 0; // their average time, from the request to the answer's end
    double lineMs = 0;   // what the line needs for a request and its answer, on average
    // Whether the answers take clearly longer than the line needs: on average at least
    // SlowAnswerMs more, over at least MinTimedAnswers answers.
    bool slow() const;
};

inline constexpr double SlowAnswerMs = 8; // half the 16 ms FTDI adapters come with
inline constexpr int MinTimedAnswers = 10;

class TimedPort : public SerialPort {
public:
    explicit TimedPort(SerialPort& port) : port_(port) {}

    AnswerTiming timing() const;

    void open() override { port_.open(); }
    void close() override { port_.close(); }
    bool isOpen() const override { return port_.isOpen(); }
    void setPortNum(int portNum) override { port_.setPortNum(portNum); }
    const LineSettings& lineSettings() const override { return port_.lineSettings(); }
    void setLineSettings(const LineSettings& line) override { port_.setLineSettings(line); }
    std::string devicePath() const override { return port_.devicePath(); }
    int inputCount() override { return port_.inputCount(); }
    int outputPending() override { return port_.outputPending(); }
    int readBytes(uint8_t* buffer, int n) override;
    int writeBytes(const uint8_t* buffer, int n) override;
    void purgeAll() override { port_.purgeAll(); }
    void waitForInput(int timeoutMs) override { port_.waitForInput(timeoutMs); }
    bool deviceLost() const override { return port_.deviceLost(); }
    LowLatency lowLatency() const override { return port_.lowLatency(); }

private:
    using Clock = std::chrono::steady_clock;
    void endAnswer();

    SerialPort& port_;
    bool timing_ = false; // a "next record" was sent and its answer is being read
    Clock::time_point sentAt_{};
    Clock::time_point lastReadAt_{};
    uint64_t requestBytes_ = 0; // of the request being answered
    uint64_t answerBytes_ = 0;  // of its answer so far
    int answers_ = 0;
    double answerMs_ = 0;    // summed over the answers
    uint64_t lineBytes_ = 0; // requests and answers timed
};

} // namespace zarn
