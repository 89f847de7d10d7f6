// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated instrument on its pseudo-terminal as a program meets it through a port.
#include "sim/SimulatorLink.h"

#include "core/comm/InstrumentFrames.h"
#include "core/comm/VaComm.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace zarn;
using Clock = std::chrono::steady_clock;

// --answer-latency: no answer comes sooner than the latency after its request, as an adapter's
// timer holds it; each comes whole all the same.
TEST(SimulatorLink, AnswerLatencyHoldsEveryAnswerBack) {
    constexpr int LatencyMs = 40;
    SimulatorPacing pacing;
    pacing.answerLatencyMs = LatencyMs;
    SimulatorLink link(InstrumentSimulator({defaultIdentificationPayload(), {}}), pacing);
    TVaComm port;
    port.setDeviceName(link.slavePath());
    port.open();
    const std::vector<std::pair<std::string_view, int>> steps = {
        {frames::EnterTransferMode, frames::AckSize},
        {frames::CountRecords, frames::CountSize},
        {frames::LeaveTransferMode, frames::AckSize}};
    for (const auto& [command, size] : steps) {
        const auto sent = Clock::now();
        ASSERT_EQ(port.writeBytes(reinterpret_cast<const uint8_t*>(command.data()),
                                  static_cast<int>(command.size())),
                  static_cast<int>(command.size()));
        const auto deadline = sent + std::chrono::minutes(1); // a guard against a hang only
        while (port.inputCount() < size && Clock::now() < deadline)
            port.waitForInput(100);
        const auto waited = Clock::now() - sent;
        ASSERT_EQ(port.inputCount(), size) << command;
        EXPECT_GE(waited, std::chrono::milliseconds(LatencyMs)) << command;
        uint8_t frame[16];
        EXPECT_EQ(port.readBytes(frame, size), size);
    }
    EXPECT_TRUE(link.waitTransferEnded(std::chrono::minutes(1)));
}
