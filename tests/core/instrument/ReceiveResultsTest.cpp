// SPDX-License-Identifier: GPL-3.0-or-later
// Receive Results and Receive Data against the simulated instrument on a real pseudo-terminal;
// what happens in time (retries, time-outs, Cancel) against it as a port on the test clock.
#include "core/app/InstallationTree.h"
#include "core/app/ResultsTable.h"
#include "core/base/TextRoutines.h"
#include "core/comm/ComConfiguration.h"
#include "core/comm/VaComm.h"
#include "core/document/Document.h"
#include "core/document/DocumentProtocol.h"
#include "core/instrument/AutoFind.h"
#include "core/instrument/InstrumentCommands.h"
#include "core/instrument/ResultsReception.h"
#include "core/lang/LStr.h"
#include "core/lang/NamefTables.h"
#include "sim/PseudoTerminal.h"
#include "sim/SimulatorLink.h"
#include "support/ScriptedInteraction.h"
#include "support/SimulatedPort.h"
#include "support/TestDocument.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

using namespace zarn;
using namespace std::string_literals;
using Status = ReceiveOutcome::Status;
using Clock = std::chrono::steady_clock;

namespace {

// Raises the cancel flag once the instrument has seen a given command a given number of times.
class CancellingInteraction : public ScriptedInteraction {
public:
    std::function<void()> onAskRetry; // runs when the retry question is shown
    bool askRetryTransfer(std::string_view question) override {
        if (onAskRetry)
            onAskRetry();
        return ScriptedInteraction::askRetryTransfer(question);
    }
};

DialogueTimeouts fastTimeouts() {
    DialogueTimeouts t;
    t.enterAck = 300;
    t.ack = 300;
    t.identification = 300;
    t.count = 500;
    t.recordUnit = 300;
    t.recordPayload = 300;
    t.identifyPause = 10;
    t.identifyStale = 100;
    t.staleInput = 50;
    t.retryPause = 10;
    return t;
}

std::vector<std::string> blockRecords(int blocks, int elements) {
    std::vector<std::string> r;
    for (int b = 1; b <= blocks; ++b)
        for (int e = 1; e <= elements; ++e)
            r.push_back(recordPayload(static_cast<uint16_t>(b), static_cast<uint16_t>(e), 3,
                                      {{'R', 4, 3, "> 999"}, {'T', 0, 0, "PASS"}}));
    return r;
}

class Reception : public testing::Test {
protected:
    Reception() {
        for (const char* key :
             {"CommError_40", "TerminateComm_40", "MeasuresMissing_30", "ReceiveResults_30",
              "Searching_30", "ReceivingResults_30", "Receiving_30", "Wait_25", "LineLost_40"})
            texts.set(key, std::string(key) + " text");
        namef.load({"funkcija3=Insulation$resistance"});
    }

    void start(SimulatorData data, SimulatorFaults faults = {}, SimulatorPacing pacing = {}) {
        link =
            std::make_unique<SimulatorLink>(InstrumentSimulator(std::move(data), faults), pacing);
        port.setDeviceName(link->slavePath());
    }
    void start(std::vector<std::string> records, SimulatorFaults faults = {}) {
        start(SimulatorData{defaultIdentificationPayload(), std::move(records)}, faults);
    }
    // The instrument as a port on the test clock: no wait takes time, and `elapsed` is the
    // time the dialogue waited.
    void simulate(SimulatorData data, SimulatorFaults faults = {}) {
        simulated =
            std::make_unique<test::SimulatedPort>(InstrumentSimulator(std::move(data), faults));
        timeouts.clock = test::TestClock::clock();
    }

    // Each reception starts as after a save: nothing unsaved to ask about.
    ReceiveOutcome receive() {
        ws.setSaved(true);
        const DialogueClock clock = timeouts.clock;
        const auto start = clock.now();
        auto out = simulated ? receiveResults(*simulated, ui, host, timeouts)
                             : receiveResults(port, ui, host, timeouts);
        elapsed = clock.now() - start;
        return out;
    }
    std::vector<std::string> log() const {
        return simulated ? simulated->commandLog() : link->commandLog();
    }
    // The instrument's log, once it has taken the last command sent (MEX may still travel
    // when the command returns).
    std::vector<std::string> commands() const {
        if (link && !simulated)
            link->waitForLog([](const auto& l) { return !l.empty() && l.back() == "MEX"; },
                             std::chrono::milliseconds(500));
        return log();
    }
    int count(const std::string& command, bool now = false) const {
        const auto log = now ? this->log() : commands();
        return static_cast<int>(std::count(log.begin(), log.end(), command));
    }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> t;
        for (const auto& m : ui.messages)
            t.push_back(m.text);
        return t;
    }
    std::vector<std::string> rowIds() const {
        std::vector<std::string> ids;
        for (int r = 1; r < table.rowCount(); ++r)
            ids.push_back(table.cell(col::Ids, r));
        return ids;
    }

    std::unique_ptr<SimulatorLink> link;
    std::unique_ptr<test::SimulatedPort> simulated;
    TVaComm port;
    CancellingInteraction ui;
    ProgramContext program{ZARN_BIN_DIR + std::string("/")};
    Document ws{program};
    TLStr& texts = program.texts();
    NamefTables& namef = program.namef();
    ResultsTable& table = ws.results();
    InstallationTree& tree = ws.tree();
    ResultsReception host{ws, ui};
    DialogueTimeouts timeouts = fastTimeouts();
    Clock::duration elapsed{};
};

TEST_F(Reception, ThousandRecordsInIdOrderAndShuffledGiveTheSameTable) {
    auto records = blockRecords(10, 100);
    start(records);
    auto out = receive();
    ASSERT_EQ(out.status, Status::Received) << out.error;
    EXPECT_EQ(out.count, 1000);
    EXPECT_EQ(out.received, 1000);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(table.resultCount(), 1000);
    EXPECT_TRUE(table.isSorted());
    EXPECT_EQ(table.cell(1, 0),
              "KAVOX 5\rK204B\rFirmware 2.07\r09341122\rCalibrated 2026-03-01\r\r\r");
    EXPECT_EQ(table.cell(2, 0), "Fanrik Osterlamp");
    EXPECT_EQ(table.cell(3, 0), "Training unit");
    EXPECT_EQ(tree.childCount(NoNode), 10);
    EXPECT_EQ(tree.childCount(tree.firstNode()), 100);
    EXPECT_EQ(tree.selected(), tree.firstNode());
    EXPECT_EQ(ui.positions.back(), 100);
    const auto inOrder = rowIds();
    EXPECT_EQ(commands().back(), "MEX");

    std::shuffle(records.begin(), records.end(), std::mt19937(7));
    start(records);
    out = receive();
    ASSERT_EQ(out.status, Status::Received) << out.error;
    EXPECT_EQ(rowIds(), inOrder);
    EXPECT_EQ(tree.childCount(NoNode), 10);
}

TEST_F(Reception, CountZeroStillAsksForRecordsUntilLengthZero) {
    SimulatorFaults f;
    f.countOverride = 0;
    start(blockRecords(1, 3), f);
    const auto out = receive();
    EXPECT_EQ(out.status, Status::Received);
    EXPECT_EQ(out.received, 3);
    EXPECT_EQ(count("MRE"), 4);
    EXPECT_EQ(ui.positions.back(), 100);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Reception, TypeCodeDecidesWhetherRecordsAreAsked) {
    const struct {
        uint16_t typeCode;
        int rows;
        bool asked;
    } cases[] = {{116, 2, true}, {16, 2, true}, {4, 0, false}};
    for (const auto& c : cases) {
        start(SimulatorData{defaultIdentificationPayload(c.typeCode), blockRecords(1, 2)});
        const auto out = receive();
        EXPECT_EQ(out.status, Status::Received) << c.typeCode;
        EXPECT_EQ(out.familyMatches, c.asked) << c.typeCode;
        EXPECT_EQ(table.resultCount(), c.rows) << c.typeCode;
        EXPECT_EQ(count("MRE") > 0, c.asked) << c.typeCode;
        EXPECT_EQ(table.cell(2, 0), "Fanrik Osterlamp") << "header row filled";
        EXPECT_EQ(tree.empty(), !c.asked) << "no new structure for another family";
    }
}

TEST_F(Reception, RetryDialogWaitsThreeSecondsAndYesSendsLeave) {
    timeouts.enterAck = DialogueTimeouts{}.enterAck;
    SimulatorFaults f;
    f.noAnswer = true;
    simulate(SimulatorData{defaultIdentificationPayload(), blockRecords(1, 2)}, f);
    ui.answers = {modal::Yes};
    const auto out = receive();
    EXPECT_EQ(out.status, Status::NotEntered);
    EXPECT_GE(elapsed, std::chrono::milliseconds(3000));
    EXPECT_LT(elapsed, std::chrono::milliseconds(3000 + timeouts.slice + timeouts.ack +
                                                 timeouts.retryPause + timeouts.staleInput));
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"CommError_40 text\rTerminateComm_40 text"});
    EXPECT_EQ(commands(), (std::vector<std::string>{"MRD", "MEX"}));
    EXPECT_EQ(table.resultCount(), 0);
    EXPECT_FALSE(ui.progressVisible);
}

TEST_F(Reception, RetryDialogNoRepeatsTheEntry) {
    for (bool refuse : {false, true}) {
        SimulatorFaults f;
        f.noAnswer = !refuse;
        f.refuse = refuse;
        start(blockRecords(1, 2), f);
        ui.messages.clear();
        ui.answers = {modal::No, modal::No, modal::Yes};
        EXPECT_EQ(receive().status, Status::NotEntered);
        EXPECT_EQ(ui.messages.size(), 3u);
        EXPECT_EQ(commands(), (std::vector<std::string>{"MRD", "MRD", "MRD", "MEX"}));
    }
}

// The question whether to go on trying comes by name with its text, so that a terminal needs
// not guess it from a dialog's buttons.
TEST_F(Reception, RetryQuestionComesByName) {
    class Asked : public ScriptedInteraction {
    public:
        bool askRetryTransfer(std::string_view question) override {
            questions.emplace_back(question);
            return questions.size() < 3;
        }
        std::vector<std::string> questions;
    } asked;
    SimulatorFaults f;
    f.noAnswer = true;
    start(blockRecords(1, 2), f);
    EXPECT_EQ(receiveResults(port, asked, host, timeouts).status, Status::NotEntered);
    EXPECT_EQ(asked.questions,
              std::vector<std::string>(3, "CommError_40 text\rTerminateComm_40 text"));
    EXPECT_TRUE(asked.messages.empty());
    EXPECT_EQ(commands(), (std::vector<std::string>{"MRD", "MRD", "MRD", "MEX"}));
}

TEST_F(Reception, SlowBytesKeepTheIdleTimeOutAlive) {
    // Every frame takes longer than the time-outs, but no gap between bytes does.
    timeouts = fastTimeouts();
    timeouts.enterAck = timeouts.ack = timeouts.identification = timeouts.count =
        timeouts.recordUnit = timeouts.recordPayload = 120;
    SimulatorData data{identificationPayload(16, {"a"}), blockRecords(1, 1)};
    start(data, {}, SimulatorPacing{0, 40});
    const auto out = receive();
    EXPECT_EQ(out.status, Status::Received) << out.error;
    EXPECT_EQ(table.resultCount(), 1);
}

struct FaultCase {
    const char* name;
    std::vector<std::string> records;
    SimulatorFaults faults;
    Status status;
    std::vector<std::string> ids; // ids cells of the rows kept
    std::string missing;          // "received/count" of the missing-records message
};

SimulatorFaults stopAfter(int k) {
    SimulatorFaults f;
    f.stopAfter = k;
    return f;
}
SimulatorFaults corrupt(int k) {
    SimulatorFaults f;
    f.corruptRecord = k;
    return f;
}

class RecordFaults : public Reception, public testing::WithParamInterface<FaultCase> {};

TEST_P(RecordFaults, KeepWhatArrivedAndSayWhatIsMissing) {
    const auto& c = GetParam();
    start(c.records, c.faults);
    const auto out = receive();
    EXPECT_EQ(out.status, c.status) << out.error;
    EXPECT_EQ(rowIds(), c.ids);
    if (c.missing.empty())
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
    else
        EXPECT_EQ(messageTexts(),
                  std::vector<std::string>{"MeasuresMissing_30 text\r" + c.missing});
    EXPECT_EQ(commands().back(), "MEX");
    EXPECT_EQ(tree.empty(), c.ids.empty());
    // The figures beside the gauge end at the rows kept of the records counted.
    EXPECT_EQ(ui.progressCounted,
              std::make_pair(static_cast<int>(c.ids.size()), static_cast<int>(c.records.size())));
}

std::vector<std::string> ids(int from, int to) {
    std::vector<std::string> v;
    for (int e = from; e <= to; ++e)
        v.push_back("1\r1\r" + std::to_string(e));
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordFaults,
    testing::Values(FaultCase{"StopAfterFiveOfTen", blockRecords(1, 10), stopAfter(5),
                              Status::RecordsMissing, ids(1, 5), "5/10"},
                    FaultCase{"CorruptRecord", blockRecords(1, 5), corrupt(3),
                              Status::RecordsMissing, ids(1, 2), "2/5"},
                    FaultCase{
                        "PayloadShorterThanFive",
                        {recordPayload(1, 1, 3, {}), "\x00\x01\x00"s, recordPayload(1, 3, 3, {})},
                        {},
                        Status::RecordsMissing,
                        {"1\r1\r1", "1\r1\r3"},
                        "2/3"},
                    FaultCase{"LastTextWithoutZeroByte",
                              {recordPayload(1, 1, 3, {}) + "TPA SS", recordPayload(1, 2, 3, {})},
                              {},
                              Status::Received,
                              ids(1, 2),
                              ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A step that fails shows its own number once, and the command goes on with the next one:
// the records stay and the instrument still leaves transfer mode.
struct StepFault {
    const char* name;
    std::string_view failing; // "show", "hide" (the progress dialog) or "view" (the results view)
    const char* message;
};

class StepFaults : public Reception, public testing::WithParamInterface<StepFault> {};

TEST_P(StepFaults, ShowTheirNumberAndTheCommandGoesOn) {
    class FailingInteraction : public ScriptedInteraction {
    public:
        std::string_view failing;
        void progressShow(std::string_view caption) override {
            if (failing == "show")
                throw std::runtime_error("no dialog");
            ScriptedInteraction::progressShow(caption);
        }
        void progressHide() override {
            if (failing == "hide")
                throw std::runtime_error("no dialog");
            ScriptedInteraction::progressHide();
        }
    } failing;
    const auto& c = GetParam();
    failing.failing = c.failing;
    ResultsReception failingHost{ws, failing};
    if (c.failing == "view")
        failingHost.onShown = [](bool) { throw std::runtime_error("no view"); };
    start(blockRecords(1, 3));
    ws.setSaved(true);
    const auto out = receiveResults(port, failing, failingHost, timeouts);
    EXPECT_EQ(out.status, Status::Failed);
    ASSERT_EQ(failing.messages.size(), 1u);
    EXPECT_EQ(text::field(failing.messages[0].text, 1), c.message);
    EXPECT_EQ(text::field(out.error, 1), c.message);
    EXPECT_EQ(out.received, 3);
    EXPECT_EQ(rowIds(), ids(1, 3));
    EXPECT_EQ(commands().back(), "MEX");
}

INSTANTIATE_TEST_SUITE_P(Cases, StepFaults,
                         testing::Values(StepFault{"ProgressShow", "show", "2: ERROR"},
                                         StepFault{"ResultsView", "view", "9: ERROR"},
                                         StepFault{"ProgressHide", "hide", "10: ERROR"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reception, LastTextWithoutZeroByteEndsAtThePayload) {
    start({recordPayload(1, 1, 3, {}) + "TPA SS", recordPayload(1, 2, 3, {{'T', 0, 0, "X"}})});
    ASSERT_EQ(receive().status, Status::Received);
    EXPECT_EQ(table.cell(col::TValues, 1), "PASS");
    EXPECT_EQ(table.cell(col::TValues, 2), "X");
}

TEST_F(Reception, IdentificationLongerThanItsBufferKeepsTheDialogueInStep) {
    std::vector<std::string> strings;
    for (char c = 'a'; c < 'a' + 10; ++c)
        strings.push_back(std::string(60, c));
    const auto payload = identificationPayload(116, strings); // 612 bytes
    start(SimulatorData{payload, blockRecords(1, 3)});
    const auto out = receive();
    ASSERT_EQ(out.status, Status::Received) << out.error;
    EXPECT_EQ(table.resultCount(), 3);
    // 400 bytes hold the type code and six whole strings of 61 bytes, then 32 of string 7.
    EXPECT_EQ(text::field(table.cell(1, 0), 3), std::string(60, 'c'));
    EXPECT_EQ(text::field(table.cell(1, 0), 5), std::string(32, 'g'));
    EXPECT_EQ(text::field(table.cell(1, 0), 6), "");
    EXPECT_EQ(table.cell(3, 0), std::string(60, 'f'));
}

TEST_F(Reception, UnplugMidTransferEndsWithAClearErrorAndKeepsTheRows) {
    SimulatorFaults f;
    f.hangupAfter = 5;
    timeouts = DialogueTimeouts{};
    simulate(SimulatorData{defaultIdentificationPayload(), blockRecords(1, 10)}, f);
    const auto out = receive();
    EXPECT_EQ(out.status, Status::DeviceLost);
    EXPECT_EQ(rowIds(), ids(1, 5));
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_NE(out.error, "");
    // Not a wait of the record time-out: the lost line ends the transfer at once.
    EXPECT_LT(elapsed, std::chrono::milliseconds(timeouts.recordUnit));
    EXPECT_FALSE(simulated->isOpen());
    EXPECT_EQ(tree.childCount(tree.firstNode()), 5);
}

// A line that goes dead keeps the numbered message and its system reason, and says below them
// in the language's words what happened; the records that came are kept.
struct LostLineCase {
    const char* name;
    bool duringRecords; // else: while the retry question is shown, answered "give up"
    const char* message;
};

class LostLine : public Reception, public testing::WithParamInterface<LostLineCase> {};

TEST_P(LostLine, SaysInPlainWordsThatTheLineWasLost) {
    const auto& c = GetParam();
    SimulatorFaults f;
    if (c.duringRecords)
        f.hangupAfter = 5;
    else
        f.noAnswer = true;
    start(blockRecords(1, 10), f);
    if (!c.duringRecords) {
        // The adapter is pulled while the user reads the question; then "give up" (Yes).
        ui.onAskRetry = [&] { link->stop(); };
        ui.answers = {modal::Yes};
    }
    const auto out = receive();
    EXPECT_EQ(out.status, Status::DeviceLost);
    std::vector<std::string> lost;
    for (const auto& m : messageTexts())
        if (m.find("LineLost_40 text") != std::string::npos)
            lost.push_back(m);
    ASSERT_EQ(lost.size(), 1u) << testing::PrintToString(messageTexts());
    EXPECT_EQ(lost[0], std::string(c.message) + "\rLineLost_40 text");
    EXPECT_EQ(out.error, lost[0]);
    EXPECT_EQ(rowIds(), c.duringRecords ? ids(1, 5) : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LostLine,
    testing::Values(LostLineCase{"UnpluggedDuringRecords", true,
                                 "8: ERROR\rError retrieving statistics (5), Input/output error"},
                    LostLineCase{"UnpluggedThenGivenUp", false,
                                 "12: ERROR\rWrite error (5), Input/output error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reception, PortThatDoesNotOpenGivesCommError) {
    port.setDeviceName("/dev/zarn-no-such-device");
    const auto out = receiveResults(port, ui, host, timeouts);
    EXPECT_EQ(out.status, Status::PortNotOpened);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(text::field(ui.messages[0].text, 1), "11: COMM ERROR");
    EXPECT_NE(ui.messages[0].text.find("Unable to open specified device"), std::string::npos);
}

TEST_F(Reception, DeclinedDiscardLeavesEverythingAlone) {
    start(blockRecords(1, 2));
    table.setCell(col::Ids, table.addRow(), "1\r1\r1"); // unsaved data the user keeps
    ui.answers = {modal::Cancel};
    EXPECT_EQ(receiveResults(port, ui, host, timeouts).status, Status::Declined);
    EXPECT_TRUE(commands().empty());
    EXPECT_FALSE(port.isOpen());
}

struct CancelCase {
    const char* name;
    const char* command; // cancel once the instrument saw this command ...
    int times;           // ... this often
    bool noAnswer;
    bool leaves; // MEX is sent afterwards
};

class CancelPhases : public Reception, public testing::WithParamInterface<CancelCase> {};

TEST_P(CancelPhases, EndPromptlyAndKeepWhatArrived) {
    const auto& c = GetParam();
    timeouts = DialogueTimeouts{}; // cancelling must not wait for the real time-outs
    SimulatorFaults f;
    f.noAnswer = c.noAnswer;
    simulate(SimulatorData{defaultIdentificationPayload(), blockRecords(2, 20)}, f);
    ui.cancelWhen = [&] { return count(c.command, true) >= c.times; };
    const auto out = receive();
    // Shorter than any time-out it could have waited for.
    EXPECT_LT(elapsed, std::chrono::milliseconds(timeouts.ack));
    EXPECT_EQ(count("MEX") > 0, c.leaves);
    for (const auto& m : ui.messages)
        EXPECT_NE(m.text, "CommError_40 text\rTerminateComm_40 text") << "no retry dialog";
    EXPECT_LT(out.received, 40);
    EXPECT_EQ(table.resultCount(), out.received);
    EXPECT_FALSE(ui.progressVisible);
}

INSTANTIATE_TEST_SUITE_P(Cases, CancelPhases,
                         testing::Values(CancelCase{"Entering", "MRD", 1, true, false},
                                         CancelCase{"Identifying", "MWH", 1, false, true},
                                         CancelCase{"Counting", "MNU", 1, false, true},
                                         CancelCase{"Records", "MRE", 10, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The simulated instrument that notes, at every request for a record, how many results the
// table holds.
class TableWatchingPort : public test::SimulatedPort {
public:
    TableWatchingPort(InstrumentSimulator instrument, const ResultsTable& table)
        : SimulatedPort(std::move(instrument)), table_(table) {}
    int writeBytes(const uint8_t* buffer, int n) override {
        const int written = SimulatedPort::writeBytes(buffer, n);
        if (!commandLog().empty() && commandLog().back() == "MRE")
            rowsAtRequest.push_back(table_.resultCount());
        return written;
    }
    std::vector<int> rowsAtRequest;

private:
    const ResultsTable& table_;
};

// Work between a request and its answer keeps the program runnable while the instrument
// answers, which costs a reception more than it saves: the records are decoded once the line
// is done with, and the table then holds every one of them.
TEST_F(Reception, NoRecordIsDecodedWhileTheLineIsInUse) {
    auto watching = std::make_unique<TableWatchingPort>(
        InstrumentSimulator(SimulatorData{defaultIdentificationPayload(), blockRecords(2, 5)}),
        table);
    const auto& rowsAtRequest = watching->rowsAtRequest;
    simulated = std::move(watching);
    timeouts.clock = test::TestClock::clock();
    const auto out = receive();
    ASSERT_EQ(out.status, Status::Received) << out.error;
    EXPECT_EQ(rowsAtRequest, std::vector<int>(11, 0)) << "ten records and the end";
    EXPECT_EQ(table.resultCount(), 10);
}

TEST_F(Reception, ThousandRecordsGiveFourTimesTheRecordTimeOut) {
    SimulatorFaults f;
    f.countOverride = 1000;
    f.stopAfter = 1;
    timeouts = DialogueTimeouts{};
    simulate(SimulatorData{defaultIdentificationPayload(), blockRecords(1, 2)}, f);
    const auto out = receive();
    EXPECT_EQ(out.status, Status::RecordsMissing);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"MeasuresMissing_30 text\r1/1000"});
    const auto unit = std::chrono::milliseconds(timeouts.recordUnit);
    EXPECT_GE(elapsed, 4 * unit);
    EXPECT_LT(elapsed, 5 * unit);
}

TEST_F(Reception, ReceiveDataShowsTheFixedTexts) {
    start(SimulatorData{identificationPayload(16, {"Real name", "Real code", "line3", "SN 7",
                                                   "Real firm", "user 1\ruser 2", "line7"}),
                        {}});
    const auto out = receiveInstrumentData(port, ui, texts, timeouts);
    ASSERT_TRUE(out.entered);
    ASSERT_TRUE(out.data);
    EXPECT_EQ(out.data->instrumentLines,
              (std::vector<std::string>{"KAVOX 5", "K204B", "line3", "line7", "", "", ""}));
    EXPECT_EQ(out.data->serialNumber, "SN 7");
    EXPECT_EQ(out.data->firmLines, std::vector<std::string>{"Fanrik Osterlamp"});
    EXPECT_EQ(out.data->userLines, (std::vector<std::string>{"user 1", "user 2"}));
    EXPECT_EQ(commands(), (std::vector<std::string>{"MRD", "MWH", "MEX"}));
    EXPECT_EQ(table.rowCount(), 1) << "the results table is not changed";
    EXPECT_FALSE(port.isOpen());
}

struct IdentifyFaultCase {
    const char* name;
    SimulatorFaults faults;
};

class FailedIdentification : public Reception,
                             public testing::WithParamInterface<IdentifyFaultCase> {};

TEST_P(FailedIdentification, StillGivesTheFixedTextsAndKeepsTheFamilyCode) {
    const SimulatorData data{
        identificationPayload(16, {"Real name", "Real code", "line3", "SN 7", "Real firm", "user"}),
        blockRecords(1, 2)};
    start(data, GetParam().faults);
    host.setDataFamilyCode(4); // what an earlier file left
    receive();
    EXPECT_EQ(text::field(table.cell(1, 0), 1), "KAVOX 5");
    EXPECT_EQ(text::field(table.cell(1, 0), 2), "K204B");
    EXPECT_EQ(table.cell(2, 0), "Fanrik Osterlamp");
    EXPECT_EQ(host.dataFamilyCode(), 4);
    EXPECT_EQ(table.resultCount(), 0) << "no records asked of another family";

    start(data, GetParam().faults);
    const auto shown = receiveInstrumentData(port, ui, texts, timeouts);
    ASSERT_TRUE(shown.entered);
    EXPECT_FALSE(shown.identified);
    ASSERT_TRUE(shown.data);
    EXPECT_EQ(shown.data->instrumentLines,
              (std::vector<std::string>{"KAVOX 5", "K204B", "", "", "", "", ""}));
    EXPECT_EQ(shown.data->firmLines, std::vector<std::string>{"Fanrik Osterlamp"});
    EXPECT_FALSE(port.isOpen());
}

SimulatorFaults badIdentification() {
    SimulatorFaults f;
    f.badIdentification = true;
    return f;
}
SimulatorFaults hangupOnIdentify() {
    SimulatorFaults f;
    f.hangupOnIdentify = true;
    return f;
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedIdentification,
                         testing::Values(IdentifyFaultCase{"WrongHeader", badIdentification()},
                                         IdentifyFaultCase{"LineGoesDead", hangupOnIdentify()}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST(AutoFind, FindsTheSimulatorOnComThreeAtNineteenThousandTwoHundred) {
    SimulatorPacing atSpeed;
    atSpeed.baud = 19200;
    SimulatorLink instrument(InstrumentSimulator(SimulatorData{defaultIdentificationPayload(), {}}),
                             atSpeed);
    PseudoTerminal silent; // COM1: a device where nothing answers
    silent.holdSlave();
    ComPortMap map;
    map.set(1, silent.slavePath());
    map.set(3, instrument.slavePath());
    TVaComm comm;
    comm.setPortMap(map);
    ScriptedInteraction ui;
    AutoFindOptions options;
    options.notFoundText = "not found";
    auto probe = instrumentProbe();
    // Nothing answers on COM1 and at the wrong speeds; the real 2 s per probe is not the point.
    auto enter = probe.enter;
    probe.enter = [enter](SerialPort& port, UserInteraction& ui, int) {
        return enter(port, ui, 150);
    };

    const auto r = autoFind(comm, {0, 3}, probe, ui, options);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.selection, (ComSelection{2, 2}));
    EXPECT_TRUE(ui.messages.empty());
    instrument.waitForLog([](const auto& log) { return log.size() >= 2; }, std::chrono::seconds(1));
    EXPECT_EQ(instrument.commandLog(), (std::vector<std::string>{"MRD", "MEX"}));
}

} // namespace

namespace {

TEST(ResultsReception, NothingReceivedStartsANewStructureAndRowsMakeADocumentToSave) {
    ProgramContext program(ZARN_BIN_DIR + std::string("/"));
    Document ws(program);
    program.texts().set("Object_20", "Object");
    program.loadDefaultNames();
    program.applyConfiguration();
    ws.applyConfiguration();
    ScriptedInteraction ui;
    for (const bool withRecords : {false, true}) {
        SimulatorLink link(InstrumentSimulator(
            SimulatorData{defaultIdentificationPayload(),
                          withRecords ? std::vector<std::string>{recordPayload(2, 1, 3, {})}
                                      : std::vector<std::string>{}}));
        TVaComm port;
        port.setDeviceName(link.slavePath());
        ResultsReception host(ws, ui);
        ws.setCurrentFileName("/tmp/old.zrn");
        const auto out = receiveResults(port, ui, host, fastTimeouts());
        EXPECT_EQ(out.status, Status::Received);
        EXPECT_EQ(ws.currentFileName(), ws.defaultFileName());
        ASSERT_EQ(ws.tree().childCount(NoNode), 1);
        if (withRecords) {
            EXPECT_EQ(ws.tree().text(ws.tree().firstNode()), "002");
            EXPECT_FALSE(ws.saved()) << "received rows are unsaved data";
            EXPECT_EQ(ws.results().resultCount(), 1);
        } else {
            EXPECT_EQ(ws.tree().text(ws.tree().firstNode()), "Object1");
            EXPECT_TRUE(ws.saved()) << "nothing to save";
        }
    }
    EXPECT_TRUE(ui.messages.empty());
}

} // namespace

namespace {

// The desktop and zarnctl both: a document, receiving from the
// simulated instrument and saving to a file.
class DocumentReception : public testing::Test {
protected:
    DocumentReception() {
        program.texts().set("Object_20", "Object");
        program.loadDefaultNames();
        program.applyConfiguration();
        ws.applyConfiguration();
        doc.setRememberProtocolDefaults(false);
        dir = std::filesystem::temp_directory_path() /
              ("zarn-family-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    ~DocumentReception() override { std::filesystem::remove_all(dir); }

    std::string file(const std::string& name, std::string_view bytes = {}) const {
        const auto path = (dir / name).string();
        if (!bytes.empty())
            std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    ReceiveOutcome receiveFrom(uint16_t typeCode, std::vector<std::string> records,
                               ResultsReception::Keeping keeping = {}) {
        SimulatorLink link(InstrumentSimulator(
            SimulatorData{defaultIdentificationPayload(typeCode), std::move(records)}));
        TVaComm port;
        port.setDeviceName(link.slavePath());
        ResultsReception host(ws, ui, keeping);
        return receiveResults(port, ui, host, fastTimeouts());
    }
    static std::string secondLine(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        std::getline(in, line);
        std::getline(in, line);
        return line;
    }

    ProgramContext program{ZARN_BIN_DIR + std::string("/")};
    Document ws{program};
    Document& doc = ws;
    ScriptedInteraction ui;
    std::filesystem::path dir;
};

struct EarlierFile {
    const char* name;
    const char* bytes;
    int32_t familyAfterOpen;
};

class AfterAnEarlierFile : public DocumentReception,
                           public testing::WithParamInterface<EarlierFile> {};

TEST_P(AfterAnEarlierFile, ReceivedResultsAreSavedWithTheirFamilyAndReadBackWhole) {
    const auto& c = GetParam();
    doc.openFile(file("earlier.zrn", c.bytes));
    EXPECT_EQ(doc.dataFamilyCode(), c.familyAfterOpen);

    const auto out = receiveFrom(16, blockRecords(2, 3));
    ASSERT_EQ(out.status, Status::Received) << out.error;
    EXPECT_EQ(doc.dataFamilyCode(), 16);
    const auto saved = file("received.zrn");
    ASSERT_TRUE(doc.writeTo(saved));
    EXPECT_EQ(secondLine(saved), "16\r");

    ProgramContext againProgram(ZARN_BIN_DIR + std::string("/"));
    Document again(againProgram);
    Document& reopened = again;
    reopened.setRememberProtocolDefaults(false);
    const auto read = reopened.openFile(saved);
    ASSERT_TRUE(read.productFamily());
    ASSERT_EQ(again.results().rowCount(), ws.results().rowCount());
    for (int r = 0; r < ws.results().rowCount(); ++r)
        for (int col = 0; col < ws.results().colCount(); ++col)
            EXPECT_EQ(again.results().cell(col, r), ws.results().cell(col, r)) << r << "/" << col;
    EXPECT_EQ(again.tree().nodeCount(), 2 + 6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AfterAnEarlierFile,
    testing::Values(EarlierFile{"OfAnotherFamily", "*** INSTAL STRUCTURE v11\r\n4\r\n", 4},
                    // Not a structure file: the code of the results in memory stays.
                    EarlierFile{"NotAStructureFile", "hello\r\n", 16}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentReception, TypeCodeOneHundredAndFourGivesAFileOfFamilyFour) {
    doc.openFile(file("earlier.zrn", "hello\r\n"));
    const auto out = receiveFrom(104, blockRecords(1, 2));
    ASSERT_EQ(out.status, Status::Received) << out.error;
    EXPECT_FALSE(out.familyMatches);
    EXPECT_EQ(doc.dataFamilyCode(), 4);
    EXPECT_EQ(ws.results().resultCount(), 0);
    const auto saved = file("family4.zrn");
    ASSERT_TRUE(doc.writeTo(saved));
    EXPECT_EQ(secondLine(saved), "4\r");

    // Reading it back gives the family of the file, and a file that is no structure file
    // afterwards leaves it so.
    ProgramContext againProgram(ZARN_BIN_DIR + std::string("/"));
    Document again(againProgram);
    Document& reopened = again;
    reopened.setRememberProtocolDefaults(false);
    reopened.openFile(saved);
    EXPECT_EQ(reopened.dataFamilyCode(), 4);
    reopened.openFile(file("other.zrn", "hello\r\n"));
    EXPECT_EQ(reopened.dataFamilyCode(), 4);
}

// A re-inspection: last year's file (received, its places renamed by the user, with a heading,
// comments and a protocol page of every kind) and this year's reception into it.
class ReceiveIntoThisInspection : public DocumentReception {
protected:
    using Keeping = ResultsReception::Keeping;

    ReceiveIntoThisInspection() {
        program.texts().set("ExtensionMini_3", "zrn");
        program.applyConfiguration();
        ws.applyConfiguration();
    }

    static std::string insulation(uint16_t block, uint16_t element, const char* megaohm) {
        return recordPayload(block, element, 3, {{'R', 4, 3, megaohm}});
    }
    // Last year's file, opened as the inspector opens it.
    std::string openLastYear() {
        test::TestDocument rich;
        test::fillRich(rich);
        doc.openFile(file("rich.zrn", rich.write()));
        const auto out = receiveFrom(16, {insulation(1, 1, "> 999"), insulation(1, 2, "> 999"),
                                          insulation(1, 3, "> 999"), insulation(2, 1, "> 999"),
                                          insulation(2, 2, "> 999")});
        EXPECT_EQ(out.status, Status::Received) << out.error;
        // Two boards of one name, and places renamed in both.
        const auto& tree = ws.tree();
        const NodeHandle board1 = tree.child(NoNode, 0);
        const NodeHandle board2 = tree.child(NoNode, 1);
        doc.renameNode(board1, "Board");
        doc.renameNode(board2, "Board");
        doc.renameNode(tree.child(board1, 1), "Garage");
        doc.renameNode(tree.child(board1, 2), "Kitchen");
        doc.renameNode(tree.child(board2, 0), "Sauna");
        doc.renameNode(tree.child(board2, 1), "Cellar");
        // Dated as typed on the form, with a yearly interval.
        doc.protocol().objectPage(1)->setEdit(TObjPage::TestDateEdit, "1. 3. 2025");
        doc.protocol().objectPage(1)->setEdit(TObjPage::NextTestEdit, "1. 3. 2026");
        const std::string last = file("last-year.zrn");
        EXPECT_TRUE(doc.writeTo(last));
        doc.openFile(last);
        return last;
    }
    static std::string bytesOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The heading and the comments: everything before the tree.
    static std::string headingAndComments(const std::string& bytes) {
        return bytes.substr(0, bytes.find("*** STRUCTURE DATA"));
    }
    // The protocol pages: everything from the first page on.
    static std::string pages(const std::string& bytes) {
        const size_t first = bytes.find("*** PROTOCOL DATA");
        return first == std::string::npos ? std::string() : bytes.substr(first);
    }
};

TEST_F(ReceiveIntoThisInspection, KeepsHeadingCommentsPagesAndTheNamesOfPlacesByTheirNumbers) {
    const std::string last = openLastYear();
    const std::string before = bytesOf(last);
    ASSERT_NE(pages(before), "");

    // This year: (1,1) and (2,2) are gone, (1,4) and block 3 are new, and the garage circuit
    // fails. By position, (1,2) would take the name of (1,1); by name, the boards are one.
    const auto out =
        receiveFrom(16,
                    {insulation(1, 2, "0.8"), insulation(1, 3, "> 999"), insulation(1, 4, "> 999"),
                     insulation(2, 1, "> 999"), insulation(3, 1, "> 999")},
                    Keeping::ThisInspection);
    ASSERT_EQ(out.status, Status::Received) << out.error;
    EXPECT_EQ(
        test::describeTree(ws.tree()),
        (std::vector<std::string>{"Board|1|1|", "  Garage|13|2|", "  Kitchen|13|3|", "  004|13|4|",
                                  "Board|1|2|", "  Sauna|13|1|", "003|1|3|", "  001|13|1|"}));
    // The rows carry the names as a rename gives them, and the results are this year's.
    ASSERT_EQ(ws.results().resultCount(), 5);
    EXPECT_EQ(ws.results().cell(col::Names, 1), "001\rBoard\rGarage\r6,13");
    EXPECT_EQ(ws.results().cell(col::RValues, 1), "0040030.8");
    EXPECT_EQ(ws.results().cell(col::Names, 3), "001\rBoard\r004\r6,13");
    EXPECT_EQ(ws.results().cell(col::Names, 4), "001\rBoard\rSauna\r6,13");
    EXPECT_EQ(ws.results().cell(col::Names, 5), "001\r003\r001\r6,13");
    EXPECT_EQ(ws.results().cell(2, 0), "Fanrik Osterlamp");

    // Unsaved, and not last year's file: Save asks where to write, proposing its name.
    EXPECT_FALSE(doc.saved());
    EXPECT_EQ(doc.currentFileName(), last);
    ui.saveFileAnswers.push_back(std::nullopt);
    EXPECT_FALSE(doc.save(ui));
    ASSERT_EQ(ui.saveFileRequests.size(), 1u);
    EXPECT_EQ(ui.saveFileRequests[0].proposedName, last);
    EXPECT_EQ(bytesOf(last), before) << "last year's file stays";

    const std::string now = file("this-year.zrn");
    ASSERT_TRUE(doc.writeTo(now));
    const std::string after = bytesOf(now);
    EXPECT_EQ(headingAndComments(after), headingAndComments(before));
    // The object page is dated by this reception, in the form it was typed in, and keeps its
    // yearly interval; every other byte of the pages is last year's.
    const CalendarDate today = readCalendarDate(todayDate()).value();
    TObjPage& object = *doc.protocol().objectPage(1);
    EXPECT_EQ(object.edit(TObjPage::TestDateEdit), dateWrittenAs("1. 3. 2025", today));
    EXPECT_EQ(object.edit(TObjPage::NextTestEdit),
              dateWrittenAs("1. 3. 2026", addMonths(today, 12)));
    object.setEdit(TObjPage::TestDateEdit, "1. 3. 2025");
    object.setEdit(TObjPage::NextTestEdit, "1. 3. 2026");
    ASSERT_TRUE(doc.writeTo(now));
    EXPECT_EQ(pages(bytesOf(now)), pages(before));
    EXPECT_NE(after, before);
}

// A place gone for a year keeps its name when it comes back: last year's tree lacks it, but
// the protocol's row, marked as no longer measured, still names it (else the instrument's
// "002" would). So does a whole board.
TEST_F(ReceiveIntoThisInspection, APlaceThatComesBackAfterAGoneYearKeepsItsName) {
    openLastYear();
    // Each year filled and saved.
    const auto fillAndSave = [&] {
        const FillReport report = fillProtocol(doc, {});
        EXPECT_TRUE(doc.writeTo(file("year.zrn")));
        doc.openFile(file("year.zrn"));
        return report;
    };
    fillAndSave();
    // Next year Garage (1,2) and the second board are gone; the fill marks their rows.
    ASSERT_EQ(receiveFrom(16, {insulation(1, 1, "> 999"), insulation(1, 3, "> 999")},
                          Keeping::ThisInspection)
                  .status,
              Status::Received);
    ASSERT_EQ(fillAndSave().gone.size(), 3u);
    // The year after, they are back.
    ASSERT_EQ(receiveFrom(16,
                          {insulation(1, 1, "> 999"), insulation(1, 2, "0.8"),
                           insulation(1, 3, "> 999"), insulation(2, 1, "> 999")},
                          Keeping::ThisInspection)
                  .status,
              Status::Received);
    EXPECT_EQ(test::describeTree(ws.tree()),
              (std::vector<std::string>{"Board|1|1|", "  001|13|1|", "  Garage|13|2|",
                                        "  Kitchen|13|3|", "Board|1|2|", "  Sauna|13|1|"}));
    // Only Cellar (2,2) is still gone.
    EXPECT_EQ(fillAndSave().gone, std::vector<std::string>{"Board (2) / Cellar"});
    EXPECT_EQ(ws.results().cell(col::Names, 2), "001\rBoard\rGarage\r6,13");
}

// Received apart from the document, as the desktop receives: the dates go in with the results
// and come back with them when the reception is undone.
TEST_F(ReceiveIntoThisInspection, TheDatesGoAndComeBackWithTheReception) {
    const std::string last = openLastYear();
    const std::string before = doc.fileBytes().bytes;
    SimulatorLink link(InstrumentSimulator(
        SimulatorData{defaultIdentificationPayload(16), {insulation(1, 2, "0.8")}}));
    TVaComm port;
    port.setDeviceName(link.slavePath());
    ResultsReception host(ResultsReception::startOf(doc, Keeping::ThisInspection), program, ui,
                          Keeping::ThisInspection);
    ASSERT_EQ(receiveResults(port, ui, host, fastTimeouts()).status, Status::Received);
    ASSERT_EQ(host.datesFollowed().size(),
              static_cast<size_t>(doc.protocol().countOf(PageKind::Object)));
    EXPECT_EQ(host.datesFollowed()[0].page, 1);
    EXPECT_EQ(host.datesFollowed()[0].next.how, FollowedDate::How::Moved);
    EXPECT_EQ(doc.fileBytes().bytes, before) << "nothing changes until the window thread takes it";

    const auto parts = host.received();
    takeReceived(doc, *parts);
    const CalendarDate today = readCalendarDate(todayDate()).value();
    EXPECT_EQ(doc.protocol().objectPage(1)->edit(TObjPage::TestDateEdit),
              dateWrittenAs("1. 3. 2025", today));
    takeReceived(doc, *parts);
    EXPECT_EQ(doc.fileBytes().bytes, before);
}

TEST_F(ReceiveIntoThisInspection, ReceiveResultsStaysAsItWas) {
    openLastYear();
    const auto out = receiveFrom(16, {insulation(1, 2, "0.8")});
    ASSERT_EQ(out.status, Status::Received) << out.error;
    EXPECT_EQ(test::describeTree(ws.tree()), (std::vector<std::string>{"001|1|1|", "  002|13|2|"}));
    EXPECT_EQ(doc.currentFileName(), doc.defaultFileName());
}

struct RefusedReception {
    const char* name;
    uint16_t typeCode;
    int records;
};

class ReceiveIntoRefused : public ReceiveIntoThisInspection,
                           public testing::WithParamInterface<RefusedReception> {};

// What brings no rows changes nothing of the inspection: not its tree, results, family, file
// name or saved state.
TEST_P(ReceiveIntoRefused, LeavesTheInspectionAsItWas) {
    const auto& c = GetParam();
    const std::string last = openLastYear();
    const auto before = doc.fileBytes();
    std::vector<std::string> records;
    for (int e = 1; e <= c.records; ++e)
        records.push_back(insulation(1, static_cast<uint16_t>(e), "0.8"));
    receiveFrom(c.typeCode, records, Keeping::ThisInspection);
    EXPECT_EQ(doc.fileBytes().bytes, before.bytes);
    EXPECT_TRUE(doc.saved());
    EXPECT_EQ(doc.currentFileName(), last);
    EXPECT_EQ(doc.dataFamilyCode(), 16);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReceiveIntoRefused,
                         testing::Values(RefusedReception{"NoRecord", 16, 0},
                                         RefusedReception{"AnotherFamily", 104, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The rebuild with Cancel raised at its first look: Cancel pressed during it stops it there,
// while a close of the window it runs for (closing() holds, and so does the cancel flag)
// builds the tree from every row.
class ClosingInteraction : public ScriptedInteraction {
public:
    bool closingWindow = false;
    bool closing() const override { return closingWindow; }
};

TEST(RebuildTreeFromResults, ACloseNeverCutsItShortCancelDoes) {
    InstallationTree sample;
    ResultsTable table;
    test::fillSample(sample, table, {3, 4, 2});
    table.setCell(col::Ids, 0, "16"); // the instrument's row, as a reception leaves it
    TLStr texts;
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing" : "Cancel");
        ClosingInteraction ui;
        ui.closingWindow = closing;
        ui.cancelAtCheck = 1;
        InstallationTree tree;
        rebuildTreeFromResults(table, tree, ui, texts);
        EXPECT_EQ(tree.allNodes().size(), closing ? sample.allNodes().size() : size_t(2));
    }
}

} // namespace
