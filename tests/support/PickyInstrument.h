// SPDX-License-Identifier: GPL-3.0-or-later
// A fake instrument on a pseudo-terminal for the speed search (Auto Find): it acknowledges
// every 4-byte command, but only while the line runs at its one speed, as a real instrument
// does (at other speeds it sees garbage). Speed 0 never answers.
#pragma once

#include "sim/PseudoTerminal.h"

#include <atomic>
#include <string>
#include <thread>

namespace zarn {

class SerialPort;
class UserInteraction;

class PickyInstrument {
public:
    explicit PickyInstrument(long speed);
    ~PickyInstrument();
    PickyInstrument(const PickyInstrument&) = delete;
    PickyInstrument& operator=(const PickyInstrument&) = delete;

    const std::string& path() const { return pty_.slavePath(); }
    std::atomic<int> entered{0}; // MRD commands acknowledged
    std::atomic<int> left{0};    // MEX commands acknowledged

private:
    void serve();

    PseudoTerminal pty_;
    long speed_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A probe's step reduced to what the search needs: sends the 3-letter command and a 0 byte and
// awaits the 5-byte acknowledgement with an idle time-out. Returns its result byte (0
// accepted), 1 for no or an incomplete answer, 2 for a wrong header. With `ui`, its events run
// while waiting and its cancel flag ends the wait (result 1).
int commandAck(SerialPort& port, const char* command, int idleTimeoutMs,
               UserInteraction* ui = nullptr);

} // namespace zarn
