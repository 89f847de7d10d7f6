// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PickyInstrument.h"

#include "core/base/UserInteraction.h"
#include "core/comm/LineTermios.h"
#include "core/comm/SerialPort.h"

#include <chrono>

namespace zarn {

PickyInstrument::PickyInstrument(long speed) : speed_(speed) {
    pty_.holdSlave();
    // The thread starts last, after pty_ and speed_ are set, because serve() reads both at once.
    thread_ = std::thread([this] { serve(); });
}

PickyInstrument::~PickyInstrument() {
    // serve() looks at stop_ once per pass, so the join waits for the pass in progress to finish.
    stop_ = true;
    thread_.join();
}

void PickyInstrument::serve() {
    std::string in;
    while (!stop_) {
        in += pty_.readSome(20);
        // Commands are taken in fixed 4-byte frames; a partial frame stays in `in` until the rest
        // arrives.
        while (in.size() >= 4) {
            const std::string cmd = in.substr(0, 4);
            in.erase(0, 4);
            // A frame read at a wrong speed is dropped unanswered but still uses up 4 bytes, so
            // the framing moves on as it would over garbage.
            if (speed_ == 0 || currentSpeed(pty_.masterFd()) != speed_)
                continue;
            if (cmd == std::string("MRD\0", 4))
                ++entered;
            else if (cmd == std::string("MEX\0", 4))
                ++left;
            // Every frame accepted at the right speed gets this answer, not only MRD and MEX; its
            // last byte, 0, is the result commandAck returns.
            pty_.write(std::string("SER\0\0", 5));
        }
    }
}

int commandAck(SerialPort& port, const char* command, int idleTimeoutMs, UserInteraction* ui) {
    // Only the first three letters of `command` are sent, and the fourth byte is always 0.
    const uint8_t bytes[4] = {uint8_t(command[0]), uint8_t(command[1]), uint8_t(command[2]), 0};
    port.writeBytes(bytes, 4);
    auto last = std::chrono::steady_clock::now();
    int seen = 0;
    // The idle clock restarts whenever more bytes arrive, so a slow but steady answer is not cut
    // off; only a silence longer than idleTimeoutMs ends the wait.
    while (port.inputCount() < 5) {
        if (port.inputCount() > seen) {
            seen = port.inputCount();
            last = std::chrono::steady_clock::now();
        }
        if (std::chrono::steady_clock::now() - last > std::chrono::milliseconds(idleTimeoutMs))
            return 1;
        if (ui && ui->cancelRequested())
            return 1;
        port.waitForInput(20);
    }
    uint8_t ack[5];
    port.readBytes(ack, 5);
    // The fourth byte is not checked; ack[4] is the result.
    if (ack[0] != 'S' || ack[1] != 'E' || ack[2] != 'R')
        return 2;
    return ack[4];
}

} // namespace zarn
