// SPDX-License-Identifier: GPL-3.0-or-later
// Auto Find over pseudo-terminals: instruments that answer at one speed only, silent devices,
// Cancel and the numbered failures.
#include "core/instrument/AutoFind.h"

#include "core/comm/InstrumentDialogue.h"
#include "core/comm/VaComm.h"
#include "core/lang/LStr.h"
#include "sim/InstrumentSimulator.h"
#include "sim/PseudoTerminal.h"
#include "sim/SimulatorLink.h"
#include "support/PickyInstrument.h"
#include "support/ScriptedInteraction.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>

using namespace zarn;
using namespace std::chrono_literals;

namespace {

struct AutoFindFixture : ::testing::Test {
    AutoFindFixture() {
        // Records the time-out each probe is asked for before shortening the wait, so
        // `timeoutsAsked` shows what autoFind asked (2000 ms in the first test), not the 150 ms
        // actually waited.
        probe.enter = [this](SerialPort& port, UserInteraction&, int idleTimeoutMs) {
            timeoutsAsked.push_back(idleTimeoutMs);
            // The test's instrument answers at once or never; no need to wait 2 s.
            return commandAck(port, "MRD", std::min(idleTimeoutMs, 150));
        };
        // Counts each leave and checks that the port is still open when it runs, so autoFind must
        // call leave before it closes the port.
        probe.leave = [this](SerialPort& port, UserInteraction&) {
            ++leaves;
            EXPECT_TRUE(port.isOpen());
            EXPECT_EQ(commandAck(port, "MEX", 2000), 0) << "the instrument accepts MEX";
        };
        options.notFoundText = "Instrument not found";
        // Every selection autoFind shows is kept in order, including the final one it restores or
        // settles on.
        options.onSelect = [this](ComSelection s) { shown.push_back(s); };
        // Tests that add devices to `map` set it on `comm` again before searching.
        comm.setPortMap(map);
    }

    ComPortMap map;
    TVaComm comm;
    TransferModeProbe probe;
    AutoFindOptions options;
    ScriptedInteraction ui;
    std::vector<ComSelection> shown;
    std::vector<int> timeoutsAsked;
    int leaves = 0;
};

} // namespace

// COM1 holds a device that never answers, COM2 is unmapped and COM3 answers only at 19200, so the
// search must pass over both kinds of failure.
TEST_F(AutoFindFixture, FindsTheInstrumentOnComThreeAtNineteenThousandTwoHundred) {
    PickyInstrument instrument(19200);
    PseudoTerminal silent; // COM1: a device where nothing answers
    silent.holdSlave();
    map.set(1, silent.slavePath());
    map.set(3, instrument.path());
    comm.setPortMap(map);

    AutoFindResult r = autoFind(comm, {5, 3}, probe, ui, options);
    EXPECT_TRUE(r.found);
    // Selections are zero-based: {2, 2} is COM3 (port number 3 below) at speed index 2, which is
    // read back as 19200.
    EXPECT_EQ(r.selection, (ComSelection{2, 2}));
    // COM1: six speeds asked; COM2: nothing there; COM3: 115200, 38400, then 19200.
    EXPECT_EQ(r.attempts, 6 + 6 + 3);
    EXPECT_EQ(r.probes, 6 + 3);
    // Each of the 9 probes was asked for 2000 ms.
    EXPECT_EQ(timeoutsAsked, std::vector<int>(9, 2000));
    EXPECT_EQ(shown.back(), (ComSelection{2, 2}));
    EXPECT_EQ(instrument.entered, 1);
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(instrument.left, 1);
    EXPECT_TRUE(ui.messages.empty());
    // The search ends with the port closed, and the found port and speed are left as the settings
    // of `comm`.
    EXPECT_FALSE(comm.isOpen());
    EXPECT_EQ(comm.portNum(), 3);
    EXPECT_EQ(comm.baudrate(), TVaBaudrate::br19200);
}

// With no devices mapped, 16 ports times 6 speeds give 96 attempts. `shown` has 97 entries: the 96
// tries and then the starting selection {4, 1}, restored as port 5 at 38400.
TEST_F(AutoFindFixture, NothingAttachedTriesAllCombinationsAndRestores) {
    AutoFindResult r = autoFind(comm, {4, 1}, probe, ui, options);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.attempts, 96);
    EXPECT_EQ(r.probes, 0);
    EXPECT_EQ(r.selection, (ComSelection{4, 1}));
    EXPECT_EQ(shown.size(), 97u);
    EXPECT_EQ(shown[0], (ComSelection{0, 0}));
    EXPECT_EQ(shown[95], (ComSelection{15, 5}));
    EXPECT_EQ(shown.back(), (ComSelection{4, 1}));
    EXPECT_EQ(comm.portNum(), 5);
    EXPECT_EQ(comm.baudrate(), TVaBaudrate::br38400);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Instrument not found");
    EXPECT_EQ(ui.messages[0].type, DialogType::Error);
    EXPECT_TRUE(ui.messages[0].buttons.has(DialogButton::Help));
    // Nothing was entered, so leave is never called.
    EXPECT_EQ(leaves, 0);
}

// With the speed group off, only the port varies and speed index 4 is kept for each of the 16
// ports.
TEST_F(AutoFindFixture, FixedSpeedTriesEachPortOnce) {
    options.baudGroupEnabled = false;
    AutoFindResult r = autoFind(comm, {0, 4}, probe, ui, options);
    EXPECT_EQ(r.attempts, 16);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(shown[i], (ComSelection{static_cast<int>(i), 4}));
}

// The instrument on COM1 answers only at the last speed, so Cancel comes before any probe enters.
TEST_F(AutoFindFixture, CancelEndsTheSearchAndRestores) {
    PickyInstrument instrument(2400); // answers only on the last speed: never reached
    map.set(1, instrument.path());
    comm.setPortMap(map);
    // This cancel request is raised before the call and is cleared at the start; only the one set
    // for the third check ends the search, after two attempts.
    ui.requestCancel(); // left over from an earlier command: cleared at the start
    ui.cancelAtCheck = 3;
    AutoFindResult r = autoFind(comm, {1, 3}, probe, ui, options);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.attempts, 2);
    // After Cancel the starting selection is restored, and "not found" is still said.
    EXPECT_EQ(r.selection, (ComSelection{1, 3}));
    EXPECT_EQ(instrument.entered, 0);
    EXPECT_FALSE(comm.isOpen());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Instrument not found");
}

// Each failing step shows its own number: a throwing probe gives 14, a throwing onBegin gives 13,
// and a throwing onEnd gives 15.
TEST_F(AutoFindFixture, FailuresAreNumberedAndLeaveThePortClosed) {
    PseudoTerminal pty;
    pty.holdSlave();
    map.set(2, pty.slavePath());
    comm.setPortMap(map);
    // onBegin and onEnd each run once, even though the probe throws.
    int begun = 0, ended = 0;
    options.onBegin = [&] { ++begun; };
    options.onEnd = [&] { ++ended; };
    // The explicit `-> int` is needed because a lambda that only throws would deduce `void`.
    probe.enter = [](SerialPort&, UserInteraction&, int) -> int {
        throw EVaCommError("Write error (5), x");
    };
    AutoFindResult r = autoFind(comm, {0, 3}, probe, ui, options);
    EXPECT_FALSE(r.found);
    EXPECT_FALSE(comm.isOpen());
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "14: ERROR");
    EXPECT_EQ(ui.messages[1].text, "Instrument not found");
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);

    ui.messages.clear();
    options.onBegin = [] { throw std::runtime_error("no panel"); };
    autoFind(comm, {0, 3}, probe, ui, options);
    // When onBegin fails, its message is the only one, with no "not found" after it.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "13: ERROR");

    ui.messages.clear();
    options.onBegin = nullptr;
    options.onEnd = [] { throw std::runtime_error("no panel"); };
    // The probe returns 1 without touching the port, so this run reaches onEnd and shows its
    // failure as the second message.
    probe.enter = [](SerialPort&, UserInteraction&, int) { return 1; };
    autoFind(comm, {0, 3}, probe, ui, options);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text, "15: ERROR");
}

// A device that another program holds is there, but does not open; "not found" alone would
// send the user looking for a cable.
TEST_F(AutoFindFixture, NotFoundSaysWhichDevicesRefusedAndWhy) {
    PseudoTerminal pty;
    pty.holdSlave();
    map.set(2, pty.slavePath());
    comm.setPortMap(map);
    TVaComm other; // holds COM2 for the whole search
    other.setDeviceName(pty.slavePath());
    other.open();

    // `other` holds the device for the whole search, so every open of COM2 fails and no probe
    // runs.
    AutoFindResult r = autoFind(comm, {0, 3}, probe, ui, options);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.probes, 0);
    ASSERT_EQ(r.refused.size(), 1u); // six speeds, one reason
    EXPECT_NE(r.refused[0].find(pty.slavePath()), std::string::npos) << r.refused[0];
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "Instrument not found");
    // One refused device gives the singular heading, joined to its reason by "\r".
    EXPECT_EQ(ui.messages[1].text, "A port was found but could not be opened:\r" + r.refused[0]);
    EXPECT_EQ(ui.messages[1].type, DialogType::Error);
}

namespace {

// A port whose devices are all there and refuse the user, as /dev/ttyUSB* of mode 660 to a
// user outside their group do (a test run as root is never refused by the system itself).
class RefusingPort : public SerialPort {
public:
    void open() override {
        // COM n maps to /dev/ttyUSB(n-1), so COM1 is /dev/ttyUSB0 and COM16 is /dev/ttyUSB15.
        const std::string device = "/dev/ttyUSB" + std::to_string(portNum_ - 1);
        // The error carries EACCES and a hint naming the device, which autoFind shows after the
        // reasons.
        throw EVaCommError("Unable to open specified device " + device + " (13), Permission denied",
                           EACCES, "hint for " + device);
    }
    void close() override {}
    bool isOpen() const override { return false; }
    void setPortNum(int portNum) override { portNum_ = portNum; }
    const LineSettings& lineSettings() const override { return line_; }
    void setLineSettings(const LineSettings& line) override { line_ = line; }
    int inputCount() override { return 0; }
    int outputPending() override { return 0; }
    int readBytes(uint8_t*, int) override { return 0; }
    // Reports all n bytes written, although open always throws first.
    int writeBytes(const uint8_t*, int n) override { return n; }
    void purgeAll() override {}
    void waitForInput(int) override {}

private:
    // Starts at 1, so an open before any setPortNum names /dev/ttyUSB0.
    int portNum_ = 1;
    LineSettings line_;
};

} // namespace

TEST_F(AutoFindFixture, PermissionDeniedOnEveryPortIsSaidWithTheHint) {
    RefusingPort port;
    AutoFindResult r = autoFind(port, {0, 3}, probe, ui, options);
    EXPECT_FALSE(r.found);
    // Every one of the 96 opens is refused, yet only 16 reasons are kept, one for each port.
    EXPECT_EQ(r.attempts, 96);
    EXPECT_EQ(r.refused.size(), 16u);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "Instrument not found");
    const std::string& said = ui.messages[1].text;
    EXPECT_EQ(said.rfind("Ports were found but could not be opened:\r", 0), 0u) << said;
    EXPECT_NE(said.find("/dev/ttyUSB0 (13), Permission denied\r"), std::string::npos) << said;
    EXPECT_NE(said.find("/dev/ttyUSB15 (13), Permission denied\r"), std::string::npos) << said;
    // Only the hint of the first port is shown, and it ends the message after the last "\r".
    EXPECT_TRUE(said.ends_with("\rhint for /dev/ttyUSB0")) << said;
}

TEST_F(AutoFindFixture, FindsTheSimulatedInstrumentThroughTheDialogue) {
    SimulatorLink simulator(InstrumentSimulator({defaultIdentificationPayload(), {}}));
    map.set(3, simulator.slavePath());
    comm.setPortMap(map);
    TLStr texts;
    TransferModeProbe dialogueProbe;
    // Each probe call builds its own InstrumentDialogue on the port it is given and returns the
    // result of awaitAck.
    dialogueProbe.enter = [&](SerialPort& port, UserInteraction& searchUi, int idleTimeoutMs) {
        InstrumentDialogue dialogue(port, searchUi, texts);
        dialogue.send(frames::EnterTransferMode);
        return dialogue.awaitAck(idleTimeoutMs);
    };
    dialogueProbe.leave = [&](SerialPort& port, UserInteraction& searchUi) {
        InstrumentDialogue(port, searchUi, texts).leaveTransferMode();
    };
    options.baudGroupEnabled = false; // the speed stays as chosen: 19200
    // With the speed fixed at index 2, the search tries COM1, COM2 and COM3 at 19200, which gives
    // 3 attempts.
    AutoFindResult r = autoFind(comm, {0, 2}, dialogueProbe, ui, options);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.selection, (ComSelection{2, 2}));
    EXPECT_EQ(r.attempts, 3);
    EXPECT_EQ(comm.baudrate(), TVaBaudrate::br19200);
    // MEX may still be on its way when autoFind returns, so the test waits for the simulator to
    // see the transfer end before reading its log.
    EXPECT_TRUE(simulator.waitTransferEnded(2s));
    // Only one MRD arrives, because no device is mapped on COM1 or COM2.
    EXPECT_EQ(simulator.commandLog(), (std::vector<std::string>{"MRD", "MEX"}));
    EXPECT_TRUE(ui.messages.empty());
}
