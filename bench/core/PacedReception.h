// SPDX-License-Identifier: GPL-3.0-or-later
// One `zarnctl receive` from the simulated instrument on a paced line, with the line's own
// time beside it: the bytes that went both ways at 11 bits each (8N2 with the start bit), and
// the time the simulator held its answers back.
#pragma once

#include "ZarnctlRun.h"
#include "sim/InstrumentSimulator.h"
#include "sim/SimulatorLink.h"
#include "support/TempDir.h"

#include <string>

namespace zarn::bench {

struct PacedReception {
    ZarnctlRun run;
    double lineSeconds = 0; // the bytes on the line alone
    double heldSeconds = 0; // every answer's hold
};

inline PacedReception receivePaced(const test::TempDir& dir, int records, int baud, int latencyMs) {
    SimulatorPacing pacing;
    pacing.baud = baud;
    pacing.answerLatencyMs = latencyMs;
    SimulatorLink link(
        InstrumentSimulator({defaultIdentificationPayload(), generatedRecords(records)}), pacing);
    PacedReception r;
    r.run = runZarnctl({"receive", "--port", link.slavePath(), "--baud", std::to_string(baud), "-o",
                        dir.file("received.zrn")},
                       Output::Discarded);
    r.lineSeconds = double(link.bytesSent() + link.bytesReceived()) * 11.0 / double(baud);
    r.heldSeconds = double(link.answersSent()) * latencyMs / 1000.0;
    return r;
}

} // namespace zarn::bench
