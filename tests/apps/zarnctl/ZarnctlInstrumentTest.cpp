// SPDX-License-Identifier: GPL-3.0-or-later
// zarnctl receive and identify as a user runs them, against the simulated instrument.
#include "core/base/CalendarDate.h"
#include "core/comm/InstrumentFrames.h"
#include "core/comm/VaComm.h"
#include "core/document/DocumentProtocol.h"
#include "sim/InstrumentSimulator.h"
#include "sim/SimulatorLink.h"
#include "support/FakeSysfs.h"
#include "support/TempDir.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace zarn;

namespace {

struct Run {
    int status = -1;
    std::string output; // stdout and stderr
};

// A command line run by the shell, with its standard output and error.
Run run(const std::string& command) {
    Run r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.output.append(buf.data(), n);
    const int w = ::pclose(p);
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    return r;
}

// zarnctl is built with these tests: a missing executable is a failure, not a skip. `env` goes
// before the program ("NAME=VALUE ").
Run zarnctl(const std::string& args, const std::string& env = {}) {
    const std::string exe = std::string(ZARN_BIN_DIR) + "/zarnctl";
    if (!std::filesystem::exists(exe)) {
        ADD_FAILURE() << exe << " is missing";
        return {};
    }
    return run(env + exe + " " + args);
}

struct ReceiveCase {
    const char* name;
    SimulatorFaults faults;
    const char* extra;
    int status;
    bool fileWritten;
    std::vector<std::string> commands;
    const char* says = ""; // a text the output holds
};

SimulatorFaults fault(void (*set)(SimulatorFaults&)) {
    SimulatorFaults f;
    set(f);
    return f;
}

class ZarnctlReceive : public testing::TestWithParam<ReceiveCase> {};

TEST_P(ZarnctlReceive, ExitStatusSaysHowItWent) {
    const auto& c = GetParam();
    std::vector<std::string> records;
    for (uint16_t e = 1; e <= 4; ++e)
        records.push_back(recordPayload(1, e, 3, {{'R', 4, 3, "> 999"}}));
    SimulatorLink link(InstrumentSimulator({defaultIdentificationPayload(), records}, c.faults));
    const test::TempDir dir("zarnctl-receive");
    const auto file = dir.file("received.zrn");
    const auto r = zarnctl("receive --port " + link.slavePath() + " " + c.extra + " -o " + file);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_EQ(std::filesystem::exists(file), c.fileWritten) << r.output;
    // The last command may still be on its way when zarnctl has ended.
    link.waitForLog([&](const auto& log) { return log.size() >= c.commands.size(); },
                    std::chrono::minutes(1));
    EXPECT_EQ(link.commandLog(), c.commands) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
}

const std::vector<std::string> whole = {"MRD", "MWH", "MNU", "MSS", "MRE",
                                        "MRE", "MRE", "MRE", "MRE", "MEX"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ZarnctlReceive,
    testing::Values(ReceiveCase{"AllArrived", {}, "", 0, true, whole},
                    ReceiveCase{"RecordsMissing",
                                fault([](SimulatorFaults& f) { f.stopAfter = 2; }),
                                "",
                                3,
                                true,
                                {"MRD", "MWH", "MNU", "MSS", "MRE", "MRE", "MRE", "MEX"}},
                    ReceiveCase{"RetriesThenGivesUp",
                                fault([](SimulatorFaults& f) { f.refuse = true; }),
                                "--retries 2",
                                4,
                                false,
                                {"MRD", "MRD", "MRD", "MEX"}},
                    // The numbered message keeps its reason and says what happened; the
                    // records that came are saved.
                    ReceiveCase{"Unplugged",
                                fault([](SimulatorFaults& f) { f.hangupAfter = 2; }),
                                "",
                                5,
                                true,
                                {"MRD", "MWH", "MNU", "MSS", "MRE", "MRE", "MRE"},
                                "8: ERROR\nError retrieving statistics (5), Input/output error\n"
                                "The line to the instrument was lost: the adapter was unplugged "
                                "or the instrument switched off."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZarnctlIdentify, PrintsTheInstrumentsData) {
    SimulatorLink link(InstrumentSimulator({defaultIdentificationPayload(), {}}));
    const auto r = zarnctl("identify --port " + link.slavePath());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("KAVOX 5"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Serial Number: 09341122"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Fanrik Osterlamp"), std::string::npos) << r.output;
}

// A program directory of its own: the shipped language files and a ZARN.INI of the test's.
class ProgramDir {
public:
    explicit ProgramDir(const std::string& settings) {
        for (const auto& e : std::filesystem::directory_iterator(ZARN_DATA_DIR)) {
            const auto name = e.path().filename().string();
            if (name == "LNG_MAIN.INI" || e.path().extension() == ".LNG")
                std::filesystem::copy_file(e.path(), dir_.path() / name);
        }
        dir_.write("ZARN.INI", settings);
    }
    std::string option() const { return "--program-dir " + dir_.path().string(); }
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    test::TempDir dir_{"zarnctl-dir"};
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// From an instrument of another data family no record is asked for (no MRE): an error naming the
// family, and the file is left as it was.
TEST(ZarnctlReceiveFamily, TypeCodeOneHundredAndFourIsAnErrorAndWritesNothing) {
    SimulatorLink link(InstrumentSimulator({defaultIdentificationPayload(104), {}}));
    ProgramDir dir("");
    const auto file = dir.file("family4.zrn");
    const auto r = zarnctl(dir.option() + " receive --port " + link.slavePath() + " -o " + file);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(contains(r.output, "data family 4")) << r.output;
    EXPECT_FALSE(std::filesystem::exists(file));
    link.waitForLog([](const auto& log) { return log.size() >= 4; }, std::chrono::minutes(1));
    EXPECT_EQ(link.commandLog(), (std::vector<std::string>{"MRD", "MWH", "MNU", "MEX"}))
        << r.output;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct LargeCase {
    const char* name;
    int stored;
    std::optional<int> announced;
    int status;
    const char* says;
};

class ZarnctlReceiveLarge : public testing::TestWithParam<LargeCase> {};

// The file of a reception reopens whole: converting it gives its bytes again. A reception
// larger than a file holds is refused with the reason, not saved to reopen without results.
TEST_P(ZarnctlReceiveLarge, FileReopensWithEveryRecordOrIsRefused) {
    const auto& c = GetParam();
    SimulatorFaults faults;
    faults.countOverride = c.announced;
    SimulatorLink link(
        InstrumentSimulator({defaultIdentificationPayload(), generatedRecords(c.stored)}, faults));
    ProgramDir dir("");
    const auto file = dir.file("large.zrn");
    const auto r = zarnctl(dir.option() + " receive --port " + link.slavePath() + " -o " + file);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_TRUE(contains(r.output, c.says)) << r.output;
    if (c.status != 0) {
        EXPECT_FALSE(std::filesystem::exists(file));
        return;
    }
    const auto again = dir.file("again.zrn");
    const auto converted = zarnctl(dir.option() + " convert " + file + " -o " + again);
    EXPECT_EQ(converted.status, 0) << converted.output;
    EXPECT_EQ(fileBytes(again), fileBytes(file));
}

INSTANTIATE_TEST_SUITE_P(Cases, ZarnctlReceiveLarge,
                         testing::Values(LargeCase{"TenThousand", 10000, std::nullopt, 0,
                                                   "10000 of 10000 records"},
                                         LargeCase{"MoreThanAFileHolds", 65536, 65535, 1,
                                                   "a structure file holds at most 65536 rows"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZarnctlPorts, ComNamesOutsideOneToSixteenAreRefusedAndNothingIsSent) {
    SimulatorLink link(InstrumentSimulator({defaultIdentificationPayload(), {}}));
    // COM2 is where the port number stood before it was checked.
    ProgramDir dir("[PORTS]\r\nCOM2=" + link.slavePath() + "\r\nCOM17=/dev/null\r\n");
    for (const char* name : {"COM17", "COM0", "com99"}) {
        const auto file = dir.file("refused.zrn");
        const auto r = zarnctl(dir.option() + " receive --port " + name + " -o " + file);
        EXPECT_EQ(r.status, 2) << name << ": " << r.output;
        EXPECT_TRUE(contains(r.output, "COM1 to COM16")) << r.output;
        EXPECT_FALSE(std::filesystem::exists(file)) << name;
    }
    // The line keeps its bytes in order: once the instrument has heard a command sent now,
    // it has heard anything zarnctl sent before. MSS outside transfer mode is ignored.
    {
        const int fd = ::open(link.slavePath().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, "MSS", 3), 3);
        ::close(fd);
    }
    ASSERT_TRUE(
        link.waitForLog([](const auto& log) { return !log.empty(); }, std::chrono::minutes(1)));
    EXPECT_EQ(link.commandLog(), std::vector<std::string>{"MSS"});

    // The port map's own COM17 key is ignored, and zarnctl says so.
    const auto r = zarnctl(dir.option() + " receive --port COM2 -o " + dir.file("com2.zrn"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "warning: COM17 in section PORTS")) << r.output;
}

TEST(ZarnctlPorts, SetupBaudIsReadAsTheDesktopReadsIt) {
    // The instrument runs at 19200 only; BAUD "+3" is the third list entry, 19200.
    SimulatorPacing at19200;
    at19200.baud = 19200;
    SimulatorLink link(InstrumentSimulator({defaultIdentificationPayload(), {}}), at19200);
    ProgramDir dir("[SETUP]\r\nBAUD=+3\r\n");
    const auto r =
        zarnctl(dir.option() + " receive --port " + link.slavePath() + " -o " + dir.file("b.zrn"));
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST(ZarnctlIdentify, FailedIdentificationStillPrintsTheFixedTexts) {
    SimulatorFaults wrongHeader;
    wrongHeader.badIdentification = true;
    SimulatorLink link(InstrumentSimulator(
        {identificationPayload(16, {"Real name", "Real code", "line3", "SN 7", "Real firm"}), {}},
        wrongHeader));
    const auto r = zarnctl("identify --port " + link.slavePath());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(contains(r.output, "  KAVOX 5\n  K204B\n")) << r.output;
    EXPECT_TRUE(contains(r.output, "Firm Data:\n  Fanrik Osterlamp\n")) << r.output;
    EXPECT_FALSE(contains(r.output, "Real")) << r.output;
    EXPECT_TRUE(contains(r.output, "identification did not arrive")) << r.output;
}

// What the instrument sends reaches the terminal with its control bytes escaped: an ESC
// sequence in an identification string or a value cannot clear the screen or retitle the
// window, in identify and in show and view of the file received.
TEST(ZarnctlEscapes, ControlBytesFromTheInstrumentAreShownEscaped) {
    const std::string hostile = "Line\x1b[2J\tend";
    const auto identification =
        identificationPayload(16, {"n", "c", hostile, "SN\x1b]0;title\x07", "f", hostile, hostile});
    SimulatorLink link(InstrumentSimulator(
        {identification, {recordPayload(1, 1, 3, {{'R', 4, 3, "> 9\x1b[31m99"}})}}));
    ProgramDir dir("");
    const auto file = dir.file("hostile.zrn");
    const auto received =
        zarnctl(dir.option() + " receive --port " + link.slavePath() + " -o " + file);
    ASSERT_EQ(received.status, 0) << received.output;
    struct Shown {
        std::string command;
        std::string says;
    };
    for (const auto& c : std::vector<Shown>{
             {"identify --port " + link.slavePath(), "  Line\\x1B[2J\\x09end\n"},
             {"identify --port " + link.slavePath(), "Serial Number: SN\\x1B]0;title\\x07\n"},
             {"show " + file, "Line\\x1B[2J\\x09end"},
             {"view " + file, "> 9\\x1B[31m99"}}) {
        const auto r = zarnctl(dir.option() + " " + c.command);
        EXPECT_EQ(r.status, 0) << c.command << ": " << r.output;
        EXPECT_TRUE(contains(r.output, c.says)) << c.command << ": " << r.output;
        EXPECT_FALSE(contains(r.output, "\x1b")) << c.command << ": " << r.output;
        EXPECT_FALSE(contains(r.output, "\t")) << c.command << ": " << r.output;
    }
}

// --trace: each instrument command adds its dialogue to the trace, under a heading of its own.
TEST(ZarnctlTrace, EachInstrumentCommandAddsItsDialogue) {
    SimulatorLink link(InstrumentSimulator(
        {defaultIdentificationPayload(), {recordPayload(1, 1, 3, {{'R', 4, 3, "> 999"}})}}));
    ProgramDir dir("[PORTS]\r\nCOM1=" + link.slavePath() + "\r\n");
    const auto trace = dir.file("line.trace");
    struct Step {
        std::string args;
        std::string heading;
        std::string says; // an event of this command
    };
    const std::vector<Step> steps = {
        {"receive --port COM1 -o " + dir.file("r.zrn"), "zarnctl receive", "next record  received"},
        {"identify --port " + link.slavePath(), "zarnctl identify", "identify  received"},
        {"find-port", "zarnctl find-port",
         "open " + link.slavePath() + ": 115200 baud, 8 data bits, no parity, 2 stop bits"},
    };
    size_t before = 0;
    for (const auto& s : steps) {
        const auto r = zarnctl(dir.option() + " " + s.args + " --trace " + trace);
        EXPECT_EQ(r.status, 0) << s.args << ": " << r.output;
        const std::string text = fileBytes(trace);
        ASSERT_GT(text.size(), before) << s.args;
        const std::string added = text.substr(before);
        EXPECT_TRUE(contains(added.substr(0, added.find('\n', 20)), "  " + s.heading))
            << added.substr(0, 200);
        EXPECT_TRUE(contains(added, s.says)) << s.args << ":\n" << added;
        EXPECT_TRUE(contains(added, "enter transfer mode  sent 4 bytes\n              4D 52 44 00"))
            << added;
        before = text.size();
    }
    EXPECT_TRUE(fileBytes(trace).starts_with("# zarn port trace\n# "));
}

// Garbage and names that cannot take a trace are refused before the instrument is asked, and
// what was there stays.
TEST(ZarnctlTrace, NamesThatCannotTakeATraceAreRefusedFirst) {
    SimulatorLink link(InstrumentSimulator({defaultIdentificationPayload(), {}}));
    ProgramDir dir("[PORTS]\r\nCOM1=" + link.slavePath() + "\r\n");
    const std::string structure = "*** not a trace\r\n";
    std::ofstream(dir.file("plan.zrn"), std::ios::binary) << structure;
    std::filesystem::create_directory(dir.file("folder"));
    // Links to the port and to the output that is not made yet.
    std::filesystem::create_symlink(link.slavePath(), dir.file("port-link"));
    std::filesystem::create_symlink(dir.file("out.zrn"), dir.file("out-link"));
    const std::string unmade = dir.file("never.trace");
    enum class Only { All, Receive, Ports };
    struct Case {
        std::string trace;
        int status;
        const char* says;
        Only only = Only::All;
        std::string extra = {}; // arguments a command refuses before any trace is made
    };
    const std::vector<Case> cases = {
        {"", 2, "--trace FILE needs a file name"},
        {dir.file("folder"), 1, "it is a folder"},
        {dir.file("missing/x.trace"), 1, "No such file or directory"},
        {dir.file("plan.zrn"), 1, "it is not a file of this kind"},
        {dir.file("out.zrn"), 2, "--trace and -o name the same file", Only::Receive},
        {dir.file("./out.zrn"), 2, "--trace and -o name the same file", Only::Receive},
        {dir.file("out-link"), 2, "--trace and -o name the same file", Only::Receive},
        {link.slavePath(), 2, "is the port", Only::All},
        {dir.file("port-link"), 2, "is the port", Only::All},
        {unmade, 2, "--port COM17", Only::Ports, "--port COM17"},
        {unmade, 2, "--baud needs a whole number", Only::Ports, "--baud abc"},
        {unmade, 2, "--retries needs a whole number", Only::Ports, "--retries -1"},
    };
    for (const char* command : {"receive --port COM1 -o ", "identify --port COM1", "find-port"}) {
        for (const auto& c : cases) {
            std::string args = command;
            const bool receive = args.starts_with("receive");
            if (receive)
                args += dir.file("out.zrn");
            else if (c.only == Only::Receive)
                continue; // only receive has an -o
            if (c.only == Only::Ports && args.starts_with("find-port"))
                continue; // find-port takes no port
            if (!c.extra.empty()) {
                // A port given here replaces COM1 (an option given twice is refused).
                const auto at = args.find("--port COM1");
                if (c.extra.starts_with("--port"))
                    args.replace(at, 11, c.extra);
                else
                    args += " " + c.extra;
            }
            const auto r = zarnctl(dir.option() + " " + args + " --trace '" + c.trace + "'");
            EXPECT_EQ(r.status, c.status) << args << " --trace " << c.trace << ": " << r.output;
            EXPECT_TRUE(contains(r.output, c.says)) << args << ": " << r.output;
            EXPECT_FALSE(std::filesystem::exists(unmade)) << args << ": " << r.output;
        }
        const std::string bare =
            std::string(command) +
            (std::string_view(command).starts_with("receive") ? dir.file("out.zrn") : "") +
            " --trace";
        const auto r = zarnctl(dir.option() + " " + bare);
        EXPECT_EQ(r.status, 2) << bare << ": " << r.output;
    }
    // Nothing reached the instrument: a command sent now is the first it takes (what the
    // refused runs might have sent would have come before it, on the same line).
    TVaComm port;
    port.setDeviceName(link.slavePath());
    port.open();
    ASSERT_EQ(port.writeBytes(reinterpret_cast<const uint8_t*>(frames::EnterTransferMode.data()),
                              static_cast<int>(frames::EnterTransferMode.size())),
              static_cast<int>(frames::EnterTransferMode.size()));
    EXPECT_TRUE(
        link.waitForLog([](const auto& log) { return !log.empty(); }, std::chrono::minutes(1)));
    EXPECT_EQ(link.commandLog(), std::vector<std::string>{"MRD"});
    port.close();
    EXPECT_EQ(fileBytes(dir.file("plan.zrn")), structure);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.zrn")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

} // namespace

// The adapter behind the port, from a sysfs tree of the test's own: the simulator's
// pseudo-terminal stands as an FTDI adapter there. A pseudo-terminal refuses low latency, so
// the timer stays at 16 ms, and zarnctl says so with the udev rule.
TEST(ZarnctlAdapter, FindPortAndIdentifyNameIt) {
    SimulatorLink link(InstrumentSimulator({defaultIdentificationPayload(), {}}));
    ProgramDir dir("[PORTS]\r\nCOM1=" + link.slavePath() + "\r\n");
    const test::TempDir sys("zarnctl-sysfs");
    const std::string tty = std::filesystem::path(link.slavePath()).filename().string();
    test::addUsbSerial(sys.path(), tty);
    const std::string env = "ZARN_SYSFS_ROOT=" + sys.path().string() + " ";
    const std::string named = "\nAdapter: " + tty +
                              ": FTDI FT232R USB UART (USB 0403:6001), driver ftdi_sio, latency "
                              "timer 16 ms\n";
    const std::string advice =
        "zarnctl: The latency timer of " + tty +
        " stays at 16 ms, which zarn could not lower "
        "(Inappropriate ioctl for device); as root, this udev rule lowers it for good (a file in "
        "/etc/udev/rules.d, then replug the adapter): ACTION==\"add|bind\", "
        "SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\"\n";
    for (const std::string command : {"find-port", "identify --port COM1"}) {
        const auto r = zarnctl(dir.option() + " " + command, env);
        EXPECT_EQ(r.status, 0) << command << ": " << r.output;
        EXPECT_TRUE(contains(r.output, named)) << command << ": " << r.output;
        EXPECT_TRUE(contains(r.output, advice)) << command << ": " << r.output;
        // Without the tree the pseudo-terminal is no adapter: nothing is said of one.
        const auto plain = zarnctl(dir.option() + " " + command);
        EXPECT_EQ(plain.status, 0) << command << ": " << plain.output;
        EXPECT_FALSE(contains(plain.output, "Adapter")) << plain.output;
        EXPECT_FALSE(contains(plain.output, "latency")) << plain.output;
    }
}

namespace {

std::string insulation(uint16_t block, uint16_t element, const char* megaohm) {
    return recordPayload(block, element, 3, {{'R', 4, 3, megaohm}});
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Replaces the one node line that begins `from` (name TAB kind TAB id TAB) with `to`.
void renameNodeLine(std::string& bytes, const std::string& from, const std::string& to) {
    const size_t at = bytes.find("\r\n" + from);
    ASSERT_NE(at, std::string::npos) << from;
    ASSERT_EQ(bytes.find("\r\n" + from, at + 1), std::string::npos) << from;
    bytes.replace(at + 2, from.size(), to);
}

std::string pagesOf(const std::string& bytes) {
    const size_t first = bytes.find("*** PROTOCOL DATA");
    return first == std::string::npos ? std::string() : bytes.substr(first);
}

// Last year's pages as a reception into them leaves them: every cell line holding one of
// `measured` emptied, and each table's record of filled cells without its measured columns
// (schedule: 5 to 10 of 11 columns; RCD table: 2 to 4 of 5).
std::string emptiedPages(std::string pages, const std::vector<std::string>& measured) {
    for (const std::string& value : measured) {
        const std::string line = "\r\n" + value + "\r\n";
        for (size_t at = pages.find(line); at != std::string::npos; at = pages.find(line, at + 2))
            pages.replace(at + 2, value.size(), "");
    }
    std::vector<std::string> lines;
    for (size_t at = 0, next; at <= pages.size(); at = next + 2) {
        next = pages.find("\r\n", at);
        if (next == std::string::npos)
            next = pages.size();
        lines.push_back(pages.substr(at, next - at));
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (line.starts_with("@fill") && i >= 2) {
            const int columns = std::stoi(lines[i - 2]);
            const int from = columns == 11 ? 5 : 2;
            const int to = columns == 11 ? 10 : 4;
            std::string kept = "@fill";
            for (size_t at = 6; at < line.size() + 1;) {
                size_t end = line.find(' ', at);
                if (end == std::string::npos)
                    end = line.size();
                const std::string item = line.substr(at, end - at);
                const int column = item.starts_with("x:") ? -1 : std::stoi(item);
                if (column < from || column > to)
                    kept += " " + item;
                at = end + 1;
            }
            line = line.size() > 5 ? kept : line;
        }
        out += line;
        if (i + 1 < lines.size())
            out += "\r\n";
    }
    return out;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A re-inspection from the command line: last year's file with its places renamed (two boards
// of one name) and its protocol pages; this year's reception keeps the heading of the file, not
// of ZARN.INI, the pages byte for byte, and the names by block and element numbers.
TEST(ZarnctlReceiveInto, KeepsTheEarlierInspectionAndTheNamesOfItsPlaces) {
    ProgramDir dir("[OPERATOR]\r\nOP1=Inspector of last year\r\n");
    const auto first = dir.file("first.zrn");
    {
        SimulatorLink link(InstrumentSimulator(
            {defaultIdentificationPayload(),
             {insulation(1, 1, "> 999"), insulation(1, 2, "> 999"), insulation(2, 1, "> 999")}}));
        const auto r =
            zarnctl(dir.option() + " receive --port " + link.slavePath() + " -o " + first);
        ASSERT_EQ(r.status, 0) << r.output;
    }
    const auto last = dir.file("last.zrn");
    const auto filled = zarnctl(dir.option() + " protocol fill " + first + " -o " + last);
    ASSERT_EQ(filled.status, 0) << filled.output;
    std::string bytes = fileBytes(last);
    renameNodeLine(bytes, "001\t1\t1\t", "Board\t1\t1\t");
    renameNodeLine(bytes, "002\t1\t2\t", "Board\t1\t2\t");
    renameNodeLine(bytes, "002\t13\t2\t", "Garage\t13\t2\t");
    writeBytes(last, bytes);
    ASSERT_NE(pagesOf(bytes), "");
    writeBytes(dir.file("ZARN.INI"), "[OPERATOR]\r\nOP1=Somebody else\r\n");
    const auto before = namesIn(std::filesystem::path(last).parent_path());

    SimulatorLink link(
        InstrumentSimulator({defaultIdentificationPayload(),
                             {insulation(1, 2, "0.8"), insulation(1, 3, "> 999"),
                              insulation(2, 1, "> 999"), insulation(3, 1, "> 999")}}));
    const auto now = dir.file("now.zrn");
    const auto r = zarnctl(dir.option() + " receive --port " + link.slavePath() + " --into " +
                           last + " -o " + now);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "4 of 4 records")) << r.output;
    EXPECT_EQ(fileBytes(last), bytes) << "last year's file stays";
    auto expected = before;
    expected.push_back("now.zrn");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(std::filesystem::path(last).parent_path()), expected);

    const std::string got = fileBytes(now);
    EXPECT_TRUE(contains(got, "\r\nInspector of last year\r\n"));
    EXPECT_FALSE(contains(got, "Somebody else"));
    // Every page as it was, but last year's measured values: a re-inspection starts empty.
    EXPECT_EQ(pagesOf(got), emptiedPages(pagesOf(bytes), {"> 999"}));
    EXPECT_TRUE(contains(pagesOf(bytes), "\r\n> 999\r\n"));
    const size_t tree = got.find("*** STRUCTURE DATA");
    const std::string nodes = got.substr(tree, got.find("*** TABLE DATA") - tree);
    for (const char* line :
         {"\r\nBoard\t1\t1\t\r\n", "\r\nGarage\t13\t2\t\r\n", "\r\n003\t13\t3\t\r\n",
          "\r\nBoard\t1\t2\t\r\n", "\r\n001\t13\t1\t\r\n", "\r\n003\t1\t3\t\r\n"})
        EXPECT_TRUE(contains(nodes, line)) << line << nodes;
    EXPECT_TRUE(contains(got, "\r\n001\x02"
                              "Board\x02"
                              "Garage\x02"
                              "6,13\r\n"));
    EXPECT_TRUE(contains(got, "\r\n0040030.8\r\n"));
}

struct IntoCase {
    const char* name;
    const char* into;   // the --into argument; {LAST} and {OUT} stand for the files
    const char* output; // the -o argument
    int status;
    const char* says;
};

class ZarnctlReceiveIntoRefused : public testing::TestWithParam<IntoCase> {};

// What --into cannot take is refused before anything is asked of the instrument, and nothing
// is written: not the output, not the earlier file.
TEST_P(ZarnctlReceiveIntoRefused, AsksNothingOfTheInstrumentAndWritesNothing) {
    const auto& c = GetParam();
    ProgramDir dir("");
    const auto last = dir.file("last.zrn");
    {
        SimulatorLink link(
            InstrumentSimulator({defaultIdentificationPayload(), {insulation(1, 1, "> 999")}}));
        ASSERT_EQ(
            zarnctl(dir.option() + " receive --port " + link.slavePath() + " -o " + last).status,
            0);
    }
    const auto lastBytes = fileBytes(last);
    writeBytes(dir.file("text.zrn"), "hello\r\n");
    writeBytes(dir.file("family4.zrn"), "*** INSTAL STRUCTURE v11\r\n4\r\n");
    std::filesystem::create_directory(dir.file("folder"));
    std::filesystem::create_symlink(last, dir.file("link.zrn"));
    const auto expand = [&](std::string text) {
        for (const auto& [token, path] : {std::pair{"{LAST}", last}, {"{DIR}", dir.file("")}}) {
            for (size_t at; (at = text.find(token)) != std::string::npos;)
                text.replace(at, std::string_view(token).size(), path);
        }
        return text;
    };
    const auto before = namesIn(std::filesystem::path(last).parent_path());

    SimulatorLink link(
        InstrumentSimulator({defaultIdentificationPayload(), {insulation(1, 1, "0.8")}}));
    const auto r = zarnctl(dir.option() + " receive --port " + link.slavePath() + " -o " +
                           expand(c.output) + " " + expand(c.into));
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_TRUE(contains(r.output, c.says)) << r.output;
    EXPECT_TRUE(link.commandLog().empty()) << r.output;
    EXPECT_EQ(namesIn(std::filesystem::path(last).parent_path()), before);
    EXPECT_EQ(fileBytes(last), lastBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZarnctlReceiveIntoRefused,
    testing::Values(
        IntoCase{"Empty", "--into ''", "{DIR}/now.zrn", 2, "--into needs"},
        IntoCase{"NoValue", "--into", "{DIR}/now.zrn", 2, "--into"},
        IntoCase{"SameFileAsOutput", "--into {LAST}", "{LAST}", 2,
                 "of --into; writing it would destroy"},
        IntoCase{"OutputLinksToIt", "--into {LAST}", "{DIR}/link.zrn", 2,
                 "of --into; writing it would destroy"},
        IntoCase{"Missing", "--into {DIR}/missing.zrn", "{DIR}/now.zrn", 1, "missing.zrn"},
        IntoCase{"Folder", "--into {DIR}/folder", "{DIR}/now.zrn", 1, "folder"},
        IntoCase{"NoStructureFile", "--into {DIR}/text.zrn", "{DIR}/now.zrn", 1, "text.zrn"},
        IntoCase{"AnotherFamily", "--into {DIR}/family4.zrn", "{DIR}/now.zrn", 1, "family4.zrn"}),
    [](const auto& info) { return std::string(info.param.name); });

// The re-inspection story, end to end, as an inspector runs it against the instrument on a
// pseudo-terminal. Last year: two boards of one name, received, renamed, filled and typed into.
// A circuit is renamed in the file afterwards. This year the garage's insulation resistance has
// fallen from > 999 to 0.8 MΩ, the sauna of board 1 is gone, board 1 has a new circuit, board
// 2's sauna had no insulation test and a third board is new. The reception empties every
// measured value of last year, filled and typed alike, and keeps the typed fuse data; the fill
// writes this year's values, keeps every row (the gone one marked, its values gone with last
// year), the check must name the failure, the sauna without insulation test as not measured
// (and not the gone one), and the object page's count of boards that the reception left at last
// year's. An R LOW typed this year from another instrument stays through two fills, and the
// printed protocol must show every row, the gone one apart, the failure with its mark and
// finding, and the typed value with its sign. Every file the story writes reads back to its
// own bytes, and last year's file never changes.
TEST(ZarnctlReinspection, LastYearsFileThisYearsFailureFilledCheckedPrinted) {
    ProgramDir dir("");
    const auto loop = [](uint16_t block, uint16_t element, const char* ohm) {
        return recordPayload(block, element, 5, {{'R', 6, 1, ohm}});
    };
    const auto first = dir.file("received-2025.zrn");
    {
        SimulatorLink link(InstrumentSimulator(
            {defaultIdentificationPayload(),
             {insulation(1, 1, "> 999"), loop(1, 1, "0.45"), insulation(1, 2, "> 999"),
              loop(1, 2, "0.60"), insulation(1, 3, "250"), loop(1, 3, "0.70"),
              insulation(2, 1, "> 999"), loop(2, 1, "0.50"), insulation(2, 2, "300"),
              loop(2, 2, "0.55")}}));
        const auto r =
            zarnctl(dir.option() + " receive --port " + link.slavePath() + " -o " + first);
        ASSERT_EQ(r.status, 0) << r.output;
    }
    // The tree in file order: board 1 and its circuits, then board 2 and its circuits.
    std::string bytes = fileBytes(first);
    const std::string tree = "\r\n001\t1\t1\t\r\n001\t13\t1\t\r\n002\t13\t2\t\r\n003\t13\t3\t"
                             "\r\n002\t1\t2\t\r\n001\t13\t1\t\r\n002\t13\t2\t\r\n";
    const size_t treeAt = bytes.find(tree);
    ASSERT_NE(treeAt, std::string::npos) << bytes;
    bytes.replace(treeAt, tree.size(),
                  "\r\nBoard\t1\t1\t\r\nKitchen\t13\t1\t\r\nGarage\t13\t2\t\r\nSauna\t13\t3\t"
                  "\r\nBoard\t1\t2\t\r\nCooker\t13\t1\t\r\nSauna\t13\t2\t\r\n");
    writeBytes(first, bytes);
    const auto filled2025 = dir.file("filled-2025.zrn");
    const auto lastFill = zarnctl(dir.option() + " protocol fill " + first + " -o " + filled2025);
    ASSERT_EQ(lastFill.status, 0) << lastFill.output;
    // The fuse data typed on both boards' pages (3 and 5).
    const auto last = dir.file("site-2025.zrn");
    const auto typed =
        zarnctl(dir.option() + " protocol set " + filled2025 + " -o " + last +
                " --page 3 --field cell:1,2,2 --value C --field cell:1,2,3 --value 16"
                " --field cell:1,3,2 --value C --field cell:1,3,3 --value '16 A'"
                " --field cell:1,4,2 --value B --field cell:1,4,3 --value 10"
                " --field cell:1,2,6 --value 0.31"
                " --page 5 --field cell:1,2,2 --value B --field cell:1,2,3 --value 32"
                " --field cell:1,3,2 --value C --field cell:1,3,3 --value 16"
                " --page 1 --field edit:12 --value 2025-03-01 --field edit:13 --value 2026-03-01");
    ASSERT_EQ(typed.status, 0) << typed.output;
    bytes = fileBytes(last);
    renameNodeLine(bytes, "Kitchen\t13\t1\t", "Kitchen sockets\t13\t1\t");
    writeBytes(last, bytes);

    SimulatorLink link(InstrumentSimulator(
        {defaultIdentificationPayload(),
         {insulation(1, 1, "> 999"), loop(1, 1, "0.45"), insulation(1, 2, "0.8"),
          loop(1, 2, "0.62"), insulation(1, 4, "> 999"), loop(1, 4, "0.90"),
          insulation(2, 1, "> 999"), loop(2, 1, "0.50"), loop(2, 2, "0.55"),
          insulation(3, 1, "> 999"), loop(3, 1, "0.30")}}));
    const auto now = dir.file("site-2026.zrn");
    const auto received = zarnctl(dir.option() + " receive --port " + link.slavePath() +
                                  " --into " + last + " -o " + now);
    ASSERT_EQ(received.status, 0) << received.output;
    EXPECT_EQ(fileBytes(last), bytes) << "last year's file stays";
    // The object page is dated by this reception and keeps its yearly interval, so that the
    // archive dates this inspection by this year; the reception says so. Every other byte of
    // the pages is last year's, but its measured values.
    const zarn::CalendarDate today = zarn::readCalendarDate(zarn::todayDate()).value();
    const std::string tested = zarn::isoDate(today);
    const std::string due = zarn::isoDate(zarn::addMonths(today, 12));
    EXPECT_TRUE(contains(received.output, "page 1: test date 2025-03-01 -> " + tested +
                                              ", next test 2026-03-01 -> " + due + "\n"))
        << received.output;
    std::string pages = pagesOf(bytes);
    ASSERT_NE(pages.find("\r\n2025-03-01\r\n2026-03-01\r\n"), std::string::npos) << pages;
    pages.replace(pages.find("\r\n2025-03-01\r\n2026-03-01\r\n"), 26,
                  "\r\n" + tested + "\r\n" + due + "\r\n");
    EXPECT_EQ(pagesOf(fileBytes(now)), emptiedPages(pages, {"> 999", "0.45", "0.60", "250", "0.70",
                                                            "0.50", "300", "0.55", "0.31"}));
    EXPECT_TRUE(contains(pagesOf(fileBytes(now)), "\r\nC\r\n16 A\r\n")) << "typed fuse data stays";
    const auto filled = dir.file("site-2026-filled.zrn");
    const auto fill = zarnctl(dir.option() + " protocol fill " + now + " -o " + filled);
    ASSERT_EQ(fill.status, 0) << fill.output;
    // Nothing of last year is left to replace.
    EXPECT_TRUE(contains(fill.output, " 0 values replaced, 0 values emptied, ")) << fill.output;
    EXPECT_TRUE(contains(fill.output, "Board (1) / Sauna: no longer measured")) << fill.output;

    // R LOW of board 2's cooker, measured with another instrument, stays through two fills.
    const auto typedNow = dir.file("site-2026-typed.zrn");
    ASSERT_EQ(zarnctl(dir.option() + " protocol set " + filled + " -o " + typedNow +
                      " --page 5 --field cell:1,2,6 --value 0.29")
                  .status,
              0);
    for (const char* name : {"refill-1.zrn", "refill-2.zrn"}) {
        const auto refilled = dir.file(name);
        const auto again = zarnctl(dir.option() + " protocol fill " + typedNow + " -o " + refilled);
        ASSERT_EQ(again.status, 0) << again.output;
        EXPECT_EQ(fileBytes(refilled), fileBytes(typedNow)) << name << ": " << again.output;
    }

    const auto check = zarnctl(dir.option() + " protocol check " + typedNow);
    EXPECT_EQ(check.status, 1) << check.output;
    EXPECT_TRUE(contains(check.output, "Circuit Garage: Riso 0.8 M\xCE\xA9 is below 1 M\xCE\xA9"))
        << check.output;
    // Board 2's sauna had no insulation test this year; board 1's sauna is gone: not checked.
    const std::string notMeasured = "Circuit Sauna: not measured (no insulation resistance)";
    const size_t said = check.output.find(notMeasured);
    EXPECT_NE(said, std::string::npos) << check.output;
    EXPECT_EQ(check.output.find(notMeasured, said + 1), std::string::npos) << check.output;
    // The object page keeps last year's count of boards, and the check names it.
    EXPECT_TRUE(contains(check.output, "page 1, edit 3 (") &&
                contains(check.output, "Number of switch blocks: 2 is written, the results hold 3"))
        << check.output;

    for (const auto& file : {first, filled2025, last, now, filled, typedNow}) {
        const auto again = dir.file("again.zrn");
        const auto r = zarnctl(dir.option() + " convert " + file + " -o " + again);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(fileBytes(again), fileBytes(file)) << file << " reads back to its bytes";
    }
#if ZARNCTL_HAS_DEMO
    const auto pdf = dir.file("protocol-2026.pdf");
    const auto printed = zarnctl(dir.option() + " protocol report " + typedNow + " -o " + pdf);
    ASSERT_EQ(printed.status, 0) << printed.output;
    const auto text = run("pdftotext -layout " + pdf + " -");
    ASSERT_EQ(text.status, 0) << text.output;
    // Every row, in the order of its board's schedule, each on a line of its own.
    std::vector<std::string> lines;
    for (size_t at = 0, next; at < text.output.size(); at = next + 1) {
        next = text.output.find('\n', at);
        if (next == std::string::npos)
            next = text.output.size();
        lines.push_back(text.output.substr(at, next - at));
    }
    // The gone row after its board's table, under its own caption, with last year's values
    // gone; the typed R LOW with its sign.
    const std::vector<std::vector<std::string>> rows = {
        {"1", "Kitchen sockets", "C", "16", "> 999", "0.45"},
        {"2", "Garage", "C", "16 A", "0.8 !", "0.62"},
        {"4", "004", "> 999", "0.90"},
        {"No longer measured (not checked):"},
        {"3", "Sauna (no longer measured)", "B", "10"},
        {"1", "Cooker", "B", "32", "> 999", "0.29 *", "0.50"},
        {"2", "Sauna", "C", "16", "0.55"},
        {"* entered by hand, not from this inspection's results"},
        {"1", "001", "> 999", "0.30"}};
    size_t from = 0;
    for (const auto& row : rows) {
        bool found = false;
        for (; from < lines.size() && !found; ++from) {
            size_t at = 0;
            found = true;
            for (const auto& cell : row) {
                at = lines[from].find(cell, at);
                if (at == std::string::npos) {
                    found = false;
                    break;
                }
                at += cell.size();
            }
        }
        EXPECT_TRUE(found) << "row " << row[0] << " " << row[1] << "\n" << text.output;
    }
    EXPECT_TRUE(contains(text.output, "! Circuit Garage: Riso 0.8 M\xCE\xA9 is below 1 M\xCE\xA9"))
        << text.output;
#endif
}

// Pages and rows keep their owners, on files the simulator made. Two boards of one name; their
// block pages typed (report number, remarks, a ticked box); a circuit measured with another
// tester typed in by hand as row "9" of board 2. The lights of board 2 leave the tree: their row
// is marked and listed, keeps its failing Zloop and is neither checked nor printed with "!";
// the typed row is never marked. Then board 3's block page is moved before board 2's and board
// 3 renamed, and this year's reception brings an element 9: each block page stays with its
// own board, and element 9 gets a row of its own beside the typed one.
TEST(ZarnctlReinspection, PagesAndRowsKeepTheirOwners) {
    ProgramDir dir("");
    const auto loop = [](uint16_t block, uint16_t element, const char* ohm) {
        return recordPayload(block, element, 5, {{'R', 6, 1, ohm}});
    };
    const auto first = dir.file("received.zrn");
    {
        SimulatorLink link(InstrumentSimulator(
            {defaultIdentificationPayload(),
             {insulation(2, 1, "> 999"), loop(2, 1, "0.45"), insulation(2, 2, "> 999"),
              loop(2, 2, "4.90"), insulation(3, 1, "> 999"), loop(3, 1, "0.50")}}));
        const auto r =
            zarnctl(dir.option() + " receive --port " + link.slavePath() + " -o " + first);
        ASSERT_EQ(r.status, 0) << r.output;
    }
    std::string bytes = fileBytes(first);
    renameNodeLine(bytes, "002\t1\t2\t", "DB\t1\t2\t");
    renameNodeLine(bytes, "003\t1\t3\t", "DB\t1\t3\t");
    renameNodeLine(bytes, "002\t13\t2\t", "Lights\t13\t2\t");
    writeBytes(first, bytes);
    const auto filled = dir.file("filled.zrn");
    ASSERT_EQ(zarnctl(dir.option() + " protocol fill " + first + " -o " + filled).status, 0);
    // Pages: 1 object, 2 and 3 board 2's block and schedule, 4 and 5 board 3's.
    const auto typed = dir.file("typed.zrn");
    const auto set =
        zarnctl(dir.option() + " protocol set " + filled + " -o " + typed +
                " --page 2 --field edit:2 --value R-2 --field edit:6 --value 'remarks 2'"
                " --field check:7 --value 1"
                " --page 4 --field edit:2 --value R-3 --field edit:6 --value 'remarks 3'"
                " --page 3 --field cell:1,3,2 --value B --field cell:1,3,3 --value 10"
                " --field cell:1,4,0 --value 9 --field cell:1,4,1 --value Pump --field cell:1,4,7"
                " --value 0.3");
    ASSERT_EQ(set.status, 0) << set.output;
    const auto before = zarnctl(dir.option() + " protocol check " + typed);
    EXPECT_TRUE(contains(before.output, "Circuit Lights: Zloop 4.90")) << before.output;

    // The lights leave the tree.
    bytes = fileBytes(typed);
    const size_t lights = bytes.find("\r\nLights\t13\t2\t\r\n");
    ASSERT_NE(lights, std::string::npos);
    bytes.erase(lights, std::string("\r\nLights\t13\t2\t").size());
    const auto withoutLights = dir.file("without-lights.zrn");
    writeBytes(withoutLights, bytes);
    const auto gone = dir.file("gone.zrn");
    const auto fill = zarnctl(dir.option() + " protocol fill " + withoutLights + " -o " + gone);
    ASSERT_EQ(fill.status, 0) << fill.output;
    EXPECT_TRUE(contains(fill.output, "DB (2) / Lights: no longer measured")) << fill.output;
    EXPECT_FALSE(contains(fill.output, "Pump")) << fill.output;
    const auto shown = zarnctl(dir.option() + " protocol show " + gone);
    EXPECT_TRUE(
        contains(shown.output, " | Lights (no longer measured) | B | 10 |  | > 999 |  | 4.90 |"))
        << shown.output;
    EXPECT_TRUE(contains(shown.output, "    4: 9 | Pump |")) << shown.output;
    const auto check = zarnctl(dir.option() + " protocol check " + gone);
    EXPECT_FALSE(contains(check.output, "Lights")) << check.output;
#if ZARNCTL_HAS_DEMO
    const auto pdf = dir.file("gone.pdf");
    ASSERT_EQ(zarnctl(dir.option() + " protocol report " + gone + " -o " + pdf).status, 0);
    const auto text = run("pdftotext -layout " + pdf + " -");
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_TRUE(contains(text.output, "No longer measured (not checked):")) << text.output;
    EXPECT_TRUE(contains(text.output, "4.90")) << text.output;
    EXPECT_FALSE(contains(text.output, "4.90 !")) << text.output;
#endif

    // Board 3's block page moved before board 2's (the pages renumbered as a move does), and
    // board 3 renamed.
    bytes = fileBytes(gone);
    const std::string marker = "*** PROTOCOL DATA\r\n";
    std::vector<std::string> parts;
    for (size_t at = 0, next; at < bytes.size(); at = next) {
        next = bytes.find(marker, at + 1);
        if (next == std::string::npos)
            next = bytes.size();
        parts.push_back(bytes.substr(at, next - at));
    }
    ASSERT_EQ(parts.size(), 6u); // the file up to the pages, then five pages
    ASSERT_TRUE(parts[2].starts_with(marker + "2\r\n1\r\n"));
    ASSERT_TRUE(parts[4].starts_with(marker + "2\r\n2\r\n"));
    std::string board3 = parts[4], board2 = parts[2];
    board3.replace(marker.size(), 6, "2\r\n1\r\n");
    board2.replace(marker.size(), 6, "2\r\n2\r\n");
    bytes = parts[0] + parts[1] + board3 + board2 + parts[3] + parts[5];
    renameNodeLine(bytes, "DB\t1\t3\t", "Sauna board\t1\t3\t");
    const auto moved = dir.file("moved.zrn");
    writeBytes(moved, bytes);

    SimulatorLink link(InstrumentSimulator(
        {defaultIdentificationPayload(),
         {insulation(2, 1, "> 999"), loop(2, 1, "0.47"), insulation(2, 9, "120"),
          insulation(3, 1, "> 999"), loop(3, 1, "0.52")}}));
    const auto now = dir.file("now.zrn");
    ASSERT_EQ(zarnctl(dir.option() + " receive --port " + link.slavePath() + " --into " + moved +
                      " -o " + now)
                  .status,
              0);
    const auto thisYear = dir.file("this-year.zrn");
    const auto refill = zarnctl(dir.option() + " protocol fill " + now + " -o " + thisYear);
    ASSERT_EQ(refill.status, 0) << refill.output;
    const auto pages = zarnctl(dir.option() + " protocol show " + thisYear).output;
    const auto page = [&pages](int n) {
        const size_t at = pages.find("Page " + std::to_string(n) + ": ");
        const size_t end = pages.find("\nPage ", at + 1);
        return at == std::string::npos ? std::string() : pages.substr(at, end - at);
    };
    EXPECT_TRUE(contains(page(2), "block \"Sauna board\")\n  edit 2: R-3\n")) << page(2);
    EXPECT_TRUE(contains(page(2), "  edit 6: remarks 3\n")) << page(2);
    EXPECT_TRUE(contains(page(2), "checks 1..29: 00000000000000000000000000000")) << page(2);
    EXPECT_TRUE(contains(page(3), "block \"DB\")\n  edit 2: R-2\n")) << page(3);
    EXPECT_TRUE(contains(page(3), "  edit 6: remarks 2\n")) << page(3);
    EXPECT_TRUE(contains(page(3), "checks 1..29: 00000010000000000000000000000")) << page(3);
    // Board 2's schedule: the typed row stays the user's, element 9 has its own row.
    EXPECT_TRUE(contains(page(4), "    4: 9 | Pump |")) << page(4);
    EXPECT_TRUE(contains(page(4), "    5: 9 | 009 |  |  |  | 120 |")) << page(4);
    EXPECT_FALSE(contains(refill.output, "Pump")) << refill.output;

    for (const auto& file : {filled, typed, gone, moved, now, thisYear}) {
        const auto again = dir.file("again.zrn");
        ASSERT_EQ(zarnctl(dir.option() + " convert " + file + " -o " + again).status, 0);
        EXPECT_EQ(fileBytes(again), fileBytes(file)) << file << " reads back to its bytes";
    }
}

// Answers held back as an adapter's latency timer holds them: receive says so once, names the
// adapter and where its timer is set. Answers as quick as the line get no word.
TEST(ZarnctlAdapter, ReceiveSaysOnceWhenTheAnswersAreHeldBack) {
    for (const int latencyMs : {0, 25}) {
        const test::TempDir sys("zarnctl-sysfs");
        SimulatorPacing pacing;
        pacing.answerLatencyMs = latencyMs;
        SimulatorLink link(
            InstrumentSimulator({defaultIdentificationPayload(), generatedRecords(30)}), pacing);
        ProgramDir dir("[PORTS]\r\nCOM1=" + link.slavePath() + "\r\n");
        const std::string tty = std::filesystem::path(link.slavePath()).filename().string();
        test::addUsbSerial(sys.path(), tty);
        const auto r =
            zarnctl(dir.option() + " receive --port COM1 --baud 115200 -o " + dir.file("r.zrn"),
                    "ZARN_SYSFS_ROOT=" + sys.path().string() + " ");
        EXPECT_EQ(r.status, 0) << r.output;
        size_t said = 0;
        for (size_t at = 0; (at = r.output.find("answers took", at)) != std::string::npos; ++at)
            ++said;
        EXPECT_EQ(said, latencyMs > 0 ? 1u : 0u) << r.output;
        if (latencyMs > 0) {
            EXPECT_TRUE(contains(r.output, "holds them back")) << r.output;
            EXPECT_TRUE(contains(r.output, "the adapter " + tty + ": FTDI FT232R USB UART"))
                << r.output;
            EXPECT_TRUE(contains(r.output,
                                 "/sys/bus/usb-serial/devices/" + tty + "/latency_timer) at 1 ms"))
                << r.output;
        }
    }
}
