// SPDX-License-Identifier: GPL-3.0-or-later
// The trace of the serial line: what a dialogue with the simulated instrument on a real
// pseudo-terminal leaves in it, the file it is appended to, and what it never writes into.
#include "core/comm/PortTrace.h"

#include "core/base/IniFile.h"
#include "core/comm/InstrumentDialogue.h"
#include "core/comm/InstrumentFrames.h"
#include "core/comm/VaComm.h"
#include "core/lang/LStr.h"
#include "sim/SimulatorLink.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

#include <array>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace zarn;

namespace {

struct TraceEvent {
    std::string head;  // the line after the time
    std::string bytes; // the bytes of its hexadecimal rows
};

// Reads a trace back: every event line starts with the time, every byte row is indented and
// holds the values, then the bytes as text. A line of any other form fails the test.
std::vector<TraceEvent> events(const std::string& trace) {
    static const std::regex event(R"(^\d\d:\d\d:\d\d\.\d\d\d  (\S.*)$)");
    static const std::regex row(R"(^ {14}((?:[0-9A-F]{2} |   ){16}) (.{1,16})$)");
    std::vector<TraceEvent> out;
    std::istringstream in(trace);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.starts_with("# "))
            continue;
        if (std::regex_match(line, m, event)) {
            out.push_back({m[1], {}});
        } else if (std::regex_match(line, m, row) && !out.empty()) {
            std::istringstream hex(m[1].str());
            std::string shown;
            for (std::string value; hex >> value;) {
                const char b = static_cast<char>(std::stoi(value, nullptr, 16));
                out.back().bytes += b;
                shown += b >= 0x20 && b < 0x7F ? b : '.';
            }
            EXPECT_EQ(m[2].str(), shown) << line;
        } else {
            ADD_FAILURE() << "not a trace line: \"" << line << '"';
        }
    }
    return out;
}

// All bytes of the events whose head contains `what`.
std::string bytesOf(const std::vector<TraceEvent>& all, std::string_view what) {
    std::string out;
    for (const auto& e : all)
        if (e.head.find(what) != std::string::npos)
            out += e.bytes;
    return out;
}

class TracedDialogue : public testing::Test {
protected:
    void start(SimulatorFaults faults = {}) {
        link = std::make_unique<SimulatorLink>(InstrumentSimulator(
            {defaultIdentificationPayload(),
             {recordPayload(1, 1, 3, {{'R', 4, 3, "> 999"}}), recordPayload(1, 2, 3, {})}},
            faults));
        port.setDeviceName(link->slavePath());
    }

    // Enter transfer mode, identify, count, two records and the end, leave.
    void converse(SerialPort& p) {
        p.open();
        InstrumentDialogue d(p, ui, texts);
        ASSERT_EQ(d.enterTransferMode(), TransferModeEntered);
        EXPECT_TRUE(d.identify().ok);
        EXPECT_EQ(d.countRecords(), 2);
        d.send(frames::StartSending);
        d.awaitAck(1000);
        std::string payloads;
        while (d.readRecord(payloads) == RecordRead) {
        }
        d.leaveTransferMode();
        p.close();
    }

    test::TempDir dir{"zarn-trace"};
    std::unique_ptr<SimulatorLink> link;
    TVaComm port;
    ScriptedInteraction ui;
    TLStr texts;
};

} // namespace

TEST_F(TracedDialogue, HoldsEveryByteBothWaysUnderItsStep) {
    start();
    const std::string file = dir.file("line.trace");
    {
        PortTrace trace(file, "test dialogue");
        ASSERT_TRUE(trace.ok()) << trace.result().message;
        withTrace(port, &trace, [&](SerialPort& p) {
            EXPECT_NE(&p, &port); // a traced port stands in
            converse(p);
        });
        EXPECT_TRUE(trace.ok()) << trace.result().message;
    }
    const std::string text = dir.read("line.trace");
    ASSERT_TRUE(text.starts_with(std::string(TraceMark) + "# ")) << text;
    EXPECT_NE(text.find("  test dialogue\n"), std::string::npos) << text;
    const auto all = events(text);
    ASSERT_GE(all.size(), 4u) << text;
    EXPECT_EQ(all.front().head,
              "open " + link->slavePath() + ": 9600 baud, 8 data bits, no parity, 2 stop bits");
    EXPECT_EQ(all.back().head, "close");

    // The bytes both ways are exactly those the instrument took and gave. The simulator counts
    // an answer once its write has returned, which may be after the port has read it: the
    // count is read once the last answer has gone.
    ASSERT_TRUE(link->waitTransferEnded(std::chrono::seconds(5)));
    const std::string sent = bytesOf(all, "  sent ");
    const std::string received = bytesOf(all, "  received ");
    EXPECT_EQ(sent.size(), link->bytesReceived());
    EXPECT_EQ(received.size(), link->bytesSent());
    EXPECT_EQ(sent, std::string(frames::EnterTransferMode) + "MWHMNUMSSMREMREMRE" +
                        std::string(frames::LeaveTransferMode));
    // Each answer is read under the step that asked for it.
    EXPECT_EQ(bytesOf(all, "enter transfer mode  received"), frames::ackFrame(0));
    EXPECT_EQ(bytesOf(all, "identify  received"),
              frames::identificationFrame(defaultIdentificationPayload()));
    EXPECT_EQ(bytesOf(all, "count records  received"), frames::countFrame(2));
    EXPECT_EQ(bytesOf(all, "next record  received").substr(0, 3), "SRE");
    for (const auto& e : all) {
        if (e.head.find(" sent ") != std::string::npos ||
            e.head.find(" received ") != std::string::npos) {
            EXPECT_NE(e.head.find(std::to_string(e.bytes.size()) + " byte"), std::string::npos)
                << e.head;
        }
    }
}

TEST_F(TracedDialogue, ALostLineAndItsErrorAreTraced) {
    SimulatorFaults f;
    f.hangupOnIdentify = true;
    start(f);
    const std::string file = dir.file("lost.trace");
    PortTrace trace(file, "lost");
    withTrace(port, &trace, [&](SerialPort& p) {
        p.open();
        InstrumentDialogue d(p, ui, texts);
        ASSERT_EQ(d.enterTransferMode(), TransferModeEntered);
        EXPECT_THROW(
            {
                d.identify();
                d.countRecords();
            },
            EVaCommError);
        p.close();
    });
    const auto all = events(dir.read("lost.trace"));
    std::vector<std::string> heads;
    for (const auto& e : all)
        heads.push_back(e.head);
    const auto lost =
        std::find(heads.begin(), heads.end(), "the line was lost (the device went away)");
    ASSERT_NE(lost, heads.end()) << testing::PrintToString(heads);
    EXPECT_EQ(std::count(heads.begin(), heads.end(), *lost), 1);
    EXPECT_NE(std::find_if(lost, heads.end(),
                           [](const std::string& h) { return h.starts_with("error: "); }),
              heads.end())
        << testing::PrintToString(heads);
    EXPECT_EQ(heads.back(), "close");
}

TEST_F(TracedDialogue, WithoutATraceTheCommandGetsThePortItself) {
    start();
    withTrace(port, nullptr, [&](SerialPort& p) {
        EXPECT_EQ(&p, &port);
        converse(p);
    });
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A second command adds to the trace: what was there stays, byte for byte, in front.
TEST_F(TracedDialogue, ALaterTraceIsAppended) {
    start();
    const std::string file = dir.file("two.trace");
    {
        PortTrace first(file, "first");
        withTrace(port, &first, [&](SerialPort& p) { converse(p); });
    }
    const std::string before = dir.read("two.trace");
    {
        PortTrace second(file, "second");
        ASSERT_TRUE(second.ok()) << second.result().message;
        withTrace(port, &second, [&](SerialPort& p) { converse(p); });
    }
    const std::string after = dir.read("two.trace");
    ASSERT_TRUE(after.starts_with(before));
    EXPECT_EQ(after.find(TraceMark, 1), std::string::npos); // one mark, at the top
    EXPECT_NE(after.find("  second\n", before.size()), std::string::npos);
    EXPECT_EQ(events(after).size(), 2 * events(before).size());
}

// What is not a trace is never written into, and the reason names the step.
TEST(PortTraceFile, RefusesWhatIsNoTraceAndLeavesIt) {
    const test::TempDir dir("zarn-trace");
    const std::string structure = dir.write("plan.zrn", "*** structure\r\n");
    const std::string empty = dir.write("empty.trace", "");
    std::filesystem::create_directory(dir.path() / "folder");
    struct Case {
        std::string path;
        std::string reason;
    };
    for (const Case& c : {Case{structure, "it is not a file of this kind"},
                          Case{dir.file("folder"), "it is a folder"},
                          Case{dir.file("missing/x.trace"), "open: No such file or directory"}}) {
        PortTrace trace(c.path, "refused");
        EXPECT_FALSE(trace.ok()) << c.path;
        EXPECT_NE(trace.result().message.find(c.reason), std::string::npos)
            << trace.result().message;
        trace.sent("MRD");
    }
    EXPECT_EQ(dir.read("plan.zrn"), "*** structure\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
    // An empty file is taken as a new one.
    PortTrace trace(empty, "empty");
    EXPECT_TRUE(trace.ok()) << trace.result().message;
    EXPECT_TRUE(dir.read("empty.trace").starts_with(TraceMark));
}

// A process that is killed leaves every event it traced.
TEST(PortTraceFile, OutlivesAKilledProcess) {
    const test::TempDir dir("zarn-trace");
    const std::string file = dir.file("killed.trace");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PortTrace trace(file, "killed");
        trace.sent(frames::EnterTransferMode);
        trace.received(frames::ackFrame(0));
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto all = events(dir.read("killed.trace"));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].head, "enter transfer mode  received 5 bytes");
    EXPECT_EQ(all[1].bytes, frames::ackFrame(0));
}

// A FIFO whose reader stopped reading never holds the trace's writer up: once it is full,
// whole events are left out and counted, and when the reader catches up a line says how many
// before the next event.
TEST(PortTraceFile, AFullFifoLeavesEventsOutAndSaysSo) {
    const test::TempDir dir("zarn-trace");
    const std::string fifo = dir.file("trace.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    PortTrace trace(fifo, "full");
    ASSERT_TRUE(trace.ok()) << trace.result().message;
    const std::string record(255, 'R');
    // Far more than any pipe holds: with a blocking trace this would never return.
    const int count = 4000;
    for (int i = 0; i < count; ++i)
        trace.received(record);
    EXPECT_TRUE(trace.ok());
    const size_t dropped = trace.droppedEvents();
    EXPECT_GT(dropped, 0u);
    EXPECT_LT(dropped, static_cast<size_t>(count));

    std::string drained;
    std::array<char, 65536> buf{};
    for (ssize_t n; (n = ::read(reader, buf.data(), buf.size())) > 0;)
        drained.append(buf.data(), static_cast<size_t>(n));
    trace.sent(frames::LeaveTransferMode);
    for (ssize_t n; (n = ::read(reader, buf.data(), buf.size())) > 0;)
        drained.append(buf.data(), static_cast<size_t>(n));
    ::close(reader);
    // Only whole events went out, then the note, then the event after it.
    const auto all = events(drained);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all.size(), static_cast<size_t>(count) - dropped + 2);
    EXPECT_EQ(all[all.size() - 2].head,
              std::to_string(dropped) + " events left out: the trace's reader fell behind");
    EXPECT_EQ(all.back().head, "leave transfer mode  sent 4 bytes");
    for (size_t i = 0; i + 2 < all.size(); ++i)
        ASSERT_EQ(all[i].bytes, record) << i;
}

TEST(PortTraceText, StepsRowsAndLines) {
    EXPECT_EQ(dialogueStep(frames::EnterTransferMode), "enter transfer mode");
    EXPECT_EQ(dialogueStep(frames::LeaveTransferMode), "leave transfer mode");
    EXPECT_EQ(dialogueStep("MRE"), "next record");
    EXPECT_EQ(dialogueStep("MR"), "sent");
    EXPECT_EQ(dialogueStep(""), "sent");
    EXPECT_EQ(hexRows("", 2), "");
    EXPECT_EQ(hexRows(std::string("A\0\x7F\xFF", 4), 1),
              " 41 00 7F FF " + std::string(12 * 3, ' ') + " A...\n");
    const std::string seventeen(17, 'z');
    EXPECT_EQ(hexRows(seventeen, 0), std::string(16 * 3, ' ')
                                             .replace(0, 48,
                                                      [] {
                                                          std::string s;
                                                          for (int i = 0; i < 16; ++i)
                                                              s += "7A ";
                                                          return s;
                                                      }()) +
                                         " " + std::string(16, 'z') + "\n7A " +
                                         std::string(15 * 3, ' ') + " z\n");
    LineSettings line;
    line.baudrate = TVaBaudrate::brUser;
    line.userBaudrate = 250000;
    line.parity = TVaParity::paEven;
    line.stopbits = TVaStopbits::sb1;
    line.databits = TVaDatabits::db7;
    line.flowControl.outCtsFlow = true;
    EXPECT_EQ(lineDescription(line),
              "250000 baud, 7 data bits, even parity, 1 stop bit, CTS flow control");
}

// The desktop's setting: section TRACE, the file kept when the trace is off.
TEST(PortTraceSettingTest, IsReadAsWritten) {
    const test::TempDir dir("zarn-trace");
    const PrivateProfile ini(dir.write("ZARN.INI", "[SETUP]\r\nCOM=2\r\n"));
    EXPECT_EQ(readPortTraceSetting(ini), PortTraceSetting{});
    for (const PortTraceSetting& s :
         {PortTraceSetting{true, "/tmp/a b.trace"}, PortTraceSetting{false, "/tmp/a b.trace"}}) {
        writePortTraceSetting(ini, s);
        EXPECT_EQ(readPortTraceSetting(ini), s);
    }
    EXPECT_EQ(ini.read("SETUP", "COM"), "2");
    ScriptedInteraction ui;
    const TLStr texts;
    EXPECT_EQ(startTrace({false, dir.file("x.trace")}, {}, "off", ui, texts), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.trace")));
    // One that cannot be written is said, and the command goes on without it.
    EXPECT_EQ(startTrace({true, dir.file("ZARN.INI")}, {}, "refused", ui, texts), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "The trace of the line cannot be written:\r" +
                                       dir.file("ZARN.INI") +
                                       ": it is not a file of this kind (it does not begin "
                                       "with \"# zarn port trace\")");
    EXPECT_NE(startTrace({true, dir.file("x.trace")}, {dir.file("ZARN.INI")}, "on", ui, texts),
              nullptr);
    EXPECT_EQ(ui.messages.size(), 1u);
}

// A trace into the port would reach the instrument as commands: a trace naming the port, by
// its name, through a link or by a name yet to be made, is refused before anything is opened.
TEST(PortTraceSettingTest, ATraceNamingThePortIsRefused) {
    const test::TempDir dir("zarn-trace");
    const std::string port = dir.write("ttyUSB0", "");
    std::filesystem::create_symlink(port, dir.file("link"));
    std::filesystem::create_symlink(dir.file("later"), dir.file("dangling"));
    const TLStr texts;
    for (const auto& [trace, ports] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {port, {port}},
             {dir.file("link"), {"", port}},
             {dir.path().string() + "/./ttyUSB0", {port}},
             {dir.file("dangling"), {dir.file("later")}}}) {
        SCOPED_TRACE(trace);
        ScriptedInteraction ui;
        EXPECT_EQ(startTrace({true, trace}, ports, "refused", ui, texts), nullptr);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "The trace of the line cannot be written:\r" + trace +
                                           ": it is the serial port, and the trace would be "
                                           "sent to the instrument: " +
                                           ports.back());
        EXPECT_FALSE(std::filesystem::exists(dir.file("later")));
    }
    EXPECT_EQ(dir.read("ttyUSB0"), "");
    ScriptedInteraction ui;
    EXPECT_NE(startTrace({true, dir.file("x.trace")}, {port}, "another file", ui, texts), nullptr);
    EXPECT_TRUE(ui.messages.empty());
}
