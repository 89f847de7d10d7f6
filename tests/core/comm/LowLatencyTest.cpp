// SPDX-License-Identifier: GPL-3.0-or-later
// Low latency on open: what a port asks of the device through the two ioctls, what it puts
// back on close, and that a device that refuses opens as before and says so in the trace.
#include "core/comm/LowLatency.h"

#include "core/comm/PortTrace.h"
#include "core/comm/VaComm.h"
#include "sim/PseudoTerminal.h"
#include "support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <linux/serial.h>
#include <string>
#include <vector>

using namespace zarn;

namespace {

// The device's serial flags as a driver keeps them, with every call recorded.
class FakeIoctls : public SerialInfoIoctls {
public:
    int get(int, serial_struct& info) override {
        calls.push_back("get");
        info = {};
        info.flags = flags;
        info.baud_base = 24000000; // a field the port must pass back untouched
        return getError;
    }
    int set(int, const serial_struct& info) override {
        calls.push_back("set " + std::to_string(info.flags));
        EXPECT_EQ(info.baud_base, 24000000);
        if (setError)
            return setError;
        flags = info.flags;
        return 0;
    }

    int flags = 0;
    int getError = 0;
    int setError = 0;
    std::vector<std::string> calls;
};

struct LatencyCase {
    const char* name;
    int flags;
    int getError;
    int setError;
    LowLatency outcome;
    std::vector<std::string> atOpen;
    std::vector<std::string> atClose;
};

class LowLatencyOnOpen : public testing::TestWithParam<LatencyCase> {};

const int Low = ASYNC_LOW_LATENCY;
const int Other = ASYNC_SPD_HI | ASYNC_SKIP_TEST; // flags of someone else's that stay

} // namespace

TEST_P(LowLatencyOnOpen, AsksOnOpenAndPutsTheEarlierSettingBackOnClose) {
    const auto& c = GetParam();
    FakeIoctls io;
    io.flags = c.flags;
    io.getError = c.getError;
    io.setError = c.setError;
    PseudoTerminal pty;
    TVaComm port;
    port.setDeviceName(pty.slavePath());
    port.setSerialInfoIoctls(io);

    port.open(); // never refused for want of low latency
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(port.lowLatency(), c.outcome);
    EXPECT_EQ(io.calls, c.atOpen);
    io.calls.clear();
    port.close();
    EXPECT_EQ(io.calls, c.atClose);
    EXPECT_EQ(io.flags, c.flags); // the device is as it was before the open
    EXPECT_EQ(port.lowLatency(), c.outcome) << "the outcome is kept for reporting after close";
}

INSTANTIATE_TEST_SUITE_P(Cases, LowLatencyOnOpen,
                         testing::Values(LatencyCase{"LoweredThenRestored",
                                                     Other,
                                                     0,
                                                     0,
                                                     {LowLatency::State::Set, 0},
                                                     {"get", "set " + std::to_string(Other | Low)},
                                                     {"get", "set " + std::to_string(Other)}},
                                         LatencyCase{"AlreadyOnIsLeftAlone",
                                                     Other | Low,
                                                     0,
                                                     0,
                                                     {LowLatency::State::AlreadyOn, 0},
                                                     {"get"},
                                                     {}},
                                         LatencyCase{"NoPermission",
                                                     0,
                                                     0,
                                                     EPERM,
                                                     {LowLatency::State::Refused, EPERM},
                                                     {"get", "set " + std::to_string(Low)},
                                                     {}},
                                         LatencyCase{"DriverWithoutTheIoctls",
                                                     0,
                                                     ENOTTY,
                                                     0,
                                                     {LowLatency::State::Refused, ENOTTY},
                                                     {"get"},
                                                     {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pseudo-terminal has neither ioctl: it opens as before, works, and the trace says why low
// latency is not there in one line right after the open.
TEST(LowLatencyOnAPty, OpensAsBeforeAndTheTraceSaysSo) {
    PseudoTerminal pty;
    TVaComm port;
    port.setDeviceName(pty.slavePath());
    const test::TempDir dir("zarn-latency");
    {
        PortTrace trace(dir.file("line.trace"), "latency");
        withTrace(port, &trace, [&](SerialPort& p) {
            p.open();
            EXPECT_EQ(p.lowLatency(), (LowLatency{LowLatency::State::Refused, ENOTTY}));
            const uint8_t b = 'x';
            EXPECT_EQ(p.writeBytes(&b, 1), 1);
            p.close();
        });
    }
    const std::string text = dir.read("line.trace");
    const auto open = text.find("  open " + pty.slavePath());
    ASSERT_NE(open, std::string::npos) << text;
    const auto next = text.find('\n', open) + 1;
    EXPECT_EQ(text.substr(next + 12, text.find('\n', next) - next - 12),
              "  low latency: not available (25, Inappropriate ioctl for device); the port "
              "works as before")
        << text;
}

TEST(LowLatencyText, NamesEachOutcome) {
    EXPECT_EQ(lowLatencyText({LowLatency::State::Set, 0}), "low latency: on until close");
    EXPECT_EQ(lowLatencyText({LowLatency::State::AlreadyOn, 0}), "low latency: on already");
    EXPECT_EQ(lowLatencyText({LowLatency::State::Refused, EPERM}),
              "low latency: not available (1, Operation not permitted); the port works as "
              "before");
}
