// SPDX-License-Identifier: GPL-3.0-or-later
// zarn-sim: a simulated instrument of family 16 on a pseudo-terminal.
//
// It prints the device path to open on its first output line, then answers the program's
// commands until killed (or, with --once, until one transfer has ended).
#include "Fixture.h"
#include "core/app/CommandOptions.h"
#include "core/app/Configuration.h"
#include "core/app/NumberArgument.h"
#include "core/base/AtomicFile.h"
#include "sim/SimulatorLink.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Printed on stdout for --help, and on stderr after every startup error, which exits with 2.
const char* usage =
    "Usage: zarn-sim [OPTIONS]\n"
    "A simulated installation tester (family 16) on a pseudo-terminal. The first output line\n"
    "is the device to open, e.g. zarnctl receive --port /dev/pts/3 -o out.zrn\n"
    "An option's value follows it (--generate 20) or is joined to it (--generate=20);\n"
    "each option is given at most once.\n\n"
    "Contents:\n"
    "  --fixture FILE       instrument contents from a JSON description\n"
    "  --generate N         N plausible records over several blocks (default 20)\n"
    "Line:\n"
    "  --link PATH          also create a symbolic link PATH to the device; PATH must be\n"
    "                       free (a file, folder or link there is refused, exit 2), and\n"
    "                       the link is removed at exit while it is still this one\n"
    "  --baud B             pace the output at B/11 bytes per second, as a real line\n"
    "  --slow-ms MS         pause MS milliseconds between any two bytes sent\n"
    "  --answer-latency MS  hold every answer back MS milliseconds, as a USB-serial\n"
    "                       adapter's latency timer does (16 for FTDI's default)\n"
    "  --log FILE           write every command received, one a line\n"
    "  --once               exit after one transfer (MRD ... MEX)\n"
    "Faults:\n"
    "  --no-answer          never acknowledge MRD\n"
    "  --refuse             acknowledge MRD with a non-zero status\n"
    "  --stop-after K       stop answering MRE after K records\n"
    "  --corrupt-record K   send record K with a wrong header\n"
    "  --count N            report N records whatever is stored\n"
    "  --hangup-after K     close the line after K records, as an unplugged cable\n"
    "  --bad-identification answer MWH with a wrong header\n"
    "  --hangup-on-identify close the line when MWH comes\n"
    "Other:\n"
    "  -h, --help           this help\n"
    "  --version            the program's version\n";

// The checked command line. No fixture means records are generated, `generate` of them. An empty
// log name means no log. Pacing and faults start at their types' defaults and go to the simulator
// as they are.
struct Options {
    std::optional<std::string> fixture;
    int generate = 20;
    std::optional<std::string> link;
    std::string log;
    bool once = false;
    zarn::SimulatorPacing pacing;
    zarn::SimulatorFaults faults;
};

// Options in `flags` take no value and those in `valued` take one; -h stands for --help. --help
// and --version print and exit 0 from here. Each number is range-checked by parseNumberArgument.
// An option that is not given keeps its default.
Options parse(int argc, char** argv) {
    // zarnctl's rules: "--opt VALUE" or "--opt=VALUE", each option at most once.
    const zarn::CommandOptions args = zarn::parseCommandOptions(
        std::vector<std::string>(argv + 1, argv + argc),
        {"--help", "-h", "--version", "--once", "--no-answer", "--refuse", "--bad-identification",
         "--hangup-on-identify"},
        {"--fixture", "--generate", "--link", "--log", "--baud", "--slow-ms", "--answer-latency",
         "--stop-after", "--corrupt-record", "--count", "--hangup-after"},
        {}, {{"-h", "--help"}});
    // The simulator takes no positional arguments at all.
    if (!args.positional.empty())
        throw std::invalid_argument("unexpected argument " + args.positional.front());
    if (args.has("--help")) {
        std::cout << usage;
        std::exit(0);
    }
    if (args.has("--version")) {
        std::cout << "zarn-sim " << zarn::Configuration::Version << '\n';
        std::exit(0);
    }
    // Gives nullopt when the option is absent, so a fault like --stop-after stays off instead of
    // meaning "after 0 records".
    auto number = [&](const std::string& option, int min, int max) -> std::optional<int> {
        const auto text = args.value(option);
        if (!text)
            return std::nullopt;
        return zarn::parseNumberArgument(option, *text, min, max);
    };
    // An empty name would be no log, or a link made after the device was announced.
    for (const char* option : {"--fixture", "--link", "--log"})
        if (const auto name = args.value(option); name && name->empty())
            throw std::invalid_argument(std::string(option) + " needs a file name");
    Options o;
    o.fixture = args.value("--fixture");
    // The accepted range is 0..65535, so --generate 0 gives an instrument with no records.
    o.generate = number("--generate", 0, 65535).value_or(o.generate);
    o.link = args.value("--link");
    o.log = args.value("--log").value_or("");
    o.once = args.has("--once");
    o.pacing.baud = number("--baud", 1, 4000000).value_or(o.pacing.baud);
    o.pacing.slowMs = number("--slow-ms", 0, 60000).value_or(o.pacing.slowMs);
    o.pacing.answerLatencyMs =
        number("--answer-latency", 0, 60000).value_or(o.pacing.answerLatencyMs);
    o.faults.noAnswer = args.has("--no-answer");
    o.faults.refuse = args.has("--refuse");
    o.faults.stopAfter = number("--stop-after", 0, 65535);
    // Record numbers start at 1 here, whereas --stop-after and --hangup-after accept 0.
    o.faults.corruptRecord = number("--corrupt-record", 1, 65535);
    o.faults.countOverride = number("--count", 0, 65535);
    o.faults.hangupAfter = number("--hangup-after", 0, 65535);
    o.faults.badIdentification = args.has("--bad-identification");
    o.faults.hangupOnIdentify = args.has("--hangup-on-identify");
    return o;
}

} // namespace

// Startup runs in a fixed order: options, contents, signals, simulator, link, announcement,
// polling loop, shutdown. Argument and fixture errors and a refused --link exit with 2. Other
// failures once the simulator exists exit with 1, as does a log that cannot be written.
int main(int argc, char** argv) {
    Options options;
    zarn::SimulatorData data;
    try {
        options = parse(argc, argv);
        if (options.fixture) {
            std::string json;
            // The fixture is read whole, then parsed; a file that cannot be read is reported like
            // any other startup error.
            if (!zarn::readWholeFile(*options.fixture, json))
                throw std::runtime_error("cannot read " + *options.fixture);
            data = zarnsim::parseFixture(json);
        } else {
            // Without a fixture, the instrument has the default identification and `generate`
            // generated records.
            data.identification = zarn::defaultIdentificationPayload();
            data.records = zarn::generatedRecords(options.generate);
        }
    } catch (const std::exception& e) {
        std::cerr << "zarn-sim: " << e.what() << "\n" << usage;
        return 2;
    }

    // The log is written by the one write path, with its rules for signals.
    zarn::installWriteSignals();
    // Signals are taken synchronously below; the serving thread inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // With these three signals blocked they are never delivered asynchronously, so their default
    // action cannot end the process. Each is instead picked up by sigtimedwait, and the loop goes
    // on to the shutdown steps below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        // The simulator, with its data moved in, and the fault settings are owned by the link from
        // here on. The pacing and the log path go along with them.
        zarn::SimulatorLink link(zarn::InstrumentSimulator(std::move(data), options.faults),
                                 options.pacing, options.log);
        // The link is there before the device is announced: whoever reads the first line may
        // open either name.
        std::optional<zarn::DeviceLink> deviceLink;
        if (options.link) {
            try {
                // A --link path that is taken throws here, before anything is printed, and ends
                // the program with 2 as the usage text says.
                deviceLink.emplace(*options.link, link.slavePath());
            } catch (const std::exception& e) {
                std::cerr << "zarn-sim: " << e.what() << '\n';
                return 2;
            }
        }
        // std::endl flushes, so a reader on a pipe gets the device path at once instead of when
        // the buffer fills.
        std::cout << link.slavePath() << std::endl;
        int status = 0;
        while (true) {
            // A 200 ms slice: the loop wakes five times a second to look for a hangup or the end
            // of a transfer, and a signal ends the wait early.
            const timespec slice{0, 200 * 1000 * 1000};
            const int sig = sigtimedwait(&stopSignals, nullptr, &slice);
            // A timeout or an interruption returns -1, so only a real signal number leaves the
            // loop.
            if (sig > 0)
                break;
            if (link.hungUp()) {
                std::cerr << "zarn-sim: line closed after the records asked for\n";
                break;
            }
            // A zero timeout only polls whether the transfer has ended; it never blocks the loop.
            if (options.once && link.waitTransferEnded(std::chrono::milliseconds(0))) {
                // Let the acknowledgement of MEX leave before the line goes away.
                const timespec drain{0, 100 * 1000 * 1000};
                nanosleep(&drain, nullptr);
                break;
            }
        }
        // Serving stops before the link is removed and the log is flushed.
        link.stop();
        if (deviceLink)
            deviceLink->remove();
        // flushLog returns an empty text on success and a failure message otherwise; a failure
        // changes the exit status to 1.
        if (const std::string failed = link.flushLog(); !failed.empty()) {
            std::cerr << "zarn-sim: cannot write the log file " << options.log << ": " << failed
                      << '\n';
            status = 1;
        }
        return status;
    } catch (const std::exception& e) {
        std::cerr << "zarn-sim: " << e.what() << '\n';
        return 1;
    }
}
