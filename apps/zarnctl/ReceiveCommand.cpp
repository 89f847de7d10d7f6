// SPDX-License-Identifier: GPL-3.0-or-later
// zarnctl receive: Receive Results from an instrument into a structure file.
#include "DocumentLoader.h"
#include "InstrumentAccess.h"
#include "ModuleCommands.h"
#include "core/base/AtomicFile.h"
#include "core/comm/AnswerTiming.h"
#include "core/instrument/ResultsReception.h"
#include "core/lang/TextEncoding.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace zarnctl {

namespace {

namespace fs = std::filesystem;

// The user's data folder: $XDG_DATA_HOME/zarn, else ~/.local/share/zarn; empty when neither
// is known.
fs::path userDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return fs::path(xdg) / "zarn";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return fs::path(home) / ".local/share/zarn";
    return {};
}

// A name of its own for a recovery file in `folder`: STEM-recovered-STAMP.EXT, else with -2, -3,
// ... before the extension, so that two recoveries within a second keep apart. The name is
// taken by making an empty file (O_EXCL), which the records then replace.
std::optional<std::string> claimRecoveryName(const fs::path& folder, const std::string& stem,
                                             const std::string& extension, std::string& why) {
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local))
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    constexpr int MaxTries = 1000;
    for (int n = 1; n <= MaxTries; ++n) {
        const std::string path = (folder / (stem + "-recovered-" + stamp +
                                            (n > 1 ? "-" + std::to_string(n) : "") + extension))
                                     .string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            why = std::strerror(errno);
            return std::nullopt;
        }
    }
    why = "every name is taken";
    return std::nullopt;
}

// Records that could not be saved as asked are kept in a file of their own: beside the target,
// else in the user's data folder. A device or FIFO has no folder of files beside it (/dev):
// its records go to the data folder only. The file's name, or nothing when all failed, with
// the reasons in `why`.
std::optional<std::string> saveRecovery(zarn::Document& document, const std::string& output,
                                        const std::string& extension, std::string& why) {
    const fs::path target(output);
    // A target without an extension (/dev/full) gives a name with the structure files' own.
    const std::string stem = target.stem().string();
    const std::string ext = target.has_extension() ? target.extension().string() : "." + extension;
    std::vector<fs::path> folders;
    if (zarn::inspectOutput(output).kind != zarn::OutputKind::Stream)
        folders.push_back(target.parent_path().empty() ? fs::path(".") : target.parent_path());
    const fs::path data = userDataFolder();
    if (!data.empty())
        folders.push_back(data);
    else
        why = "no data folder is known (neither XDG_DATA_HOME nor HOME is set)";
    for (const auto& folder : folders) {
        // Only the data folder is made; a target folder that went away stays away.
        std::error_code ec;
        if (folder == data)
            fs::create_directories(folder, ec);
        std::string failed;
        if (const auto path = claimRecoveryName(folder, stem, ext, failed)) {
            if (document.writeTo(*path))
                return path;
            failed = document.writeError();
            ::unlink(path->c_str());
        }
        why += (why.empty() ? "" : "; ") + folder.string() + ": " + failed;
    }
    return std::nullopt;
}

// The object pages' dates, by which the archive, its trends and the due list date the
// inspection: what the reception moved, and what it left as it was and why, in English as
// every message of zarnctl.
void reportFollowedDates(const std::vector<zarn::FollowedDates>& followed, LoadedDocument& loaded,
                         std::ostream& err) {
    const auto lines = zarn::followedDatesLines(followed, nullptr, [&](std::string_view date) {
        return zarn::escapeControls(loaded.display(date));
    });
    for (const std::string& line : lines)
        err << "zarnctl receive: " << line << '\n';
}

int runReceive(Context& ctx) {
    const auto args =
        parseArgs(ctx.args, {"--archive-add", "--progress"},
                  {"--port", "--baud", "--retries", "-o", "--archive", "--trace", "--into"});
    const auto output = args.value("-o");
    if (!output || output->empty())
        throw UsageError("-o FILE is needed");
    if (!args.positional.empty())
        throw UsageError("unexpected argument " + shownArgument(args.positional.front()));
    const int retries = retriesOption(args);
    const auto into = args.value("--into");
    if (into && into->empty())
        throw UsageError("--into needs the structure file of the earlier inspection");
    // The archive the file is added to is an output of its own: -o must not be it.
    const ReceivedFileArchiving* archiving = nullptr;
    std::vector<std::string> inputs;
    if (args.has("--archive-add")) {
        const auto archive = archiveOption(args);
        archiving = &loadedFileArchiving();
        inputs = archiving->files(archive);
    }
    zarn::TVaComm port;
    // Progress lines off a terminal only when asked for: a script's log or a file of errors
    // takes no "0%", "27%" ...
    InstrumentInteraction ui(ctx.err, retries,
                             args.has("--progress") ? InstrumentInteraction::PipedProgress::Lines
                                                    : InstrumentInteraction::PipedProgress::None);
    Context quiet{ctx.paths, ctx.args, ctx.out, ctx.err, ui};
    // The received document is never freed: its memory goes back with the process.
    auto& loaded = keepUntilExit(std::make_unique<LoadedDocument>(quiet));
    // The heading, comments and default names of ZARN.INI go into the file, as the desktop's
    // Receive Results puts them there; with --into, the earlier inspection's heading and
    // comments do.
    loaded.session().loadUserSettings();
    preparePort(loaded.session(), port, args, ctx.err);
    // Every argument is checked: the files named are none of each other or the port (the
    // earlier inspection of --into stays as it was, the new one needs a file of its own).
    CommandFiles files{{port.devicePath()}, {}, {{"-o", *output}}};
    if (into)
        files.inputs.push_back({"--into", *into});
    for (const std::string& file : inputs)
        files.outputs.push_back({"--archive", file});
    checkNamedFiles(files);
    if (into) {
        const auto read = loaded.readResults(*into);
        reportUnread(read, *into, ctx.err, "zarnctl receive");
        if (!read.tookWholeFile())
            throw CommandError(zarn::escapeControls(*output) +
                               " not written, as the inspection of " + zarn::escapeControls(*into) +
                               " would lack the above; nothing was asked of the instrument");
        // What was read is that file, unchanged: there is nothing to ask about before the
        // results are replaced.
        loaded.document().setSaved(true);
    }
    auto& document = loaded.document();
    // A target that cannot be written is found before the instrument is asked for anything,
    // and only then is the trace opened.
    if (const auto probe = zarn::probeOutput(*output, inputs); !probe.ok)
        throw CommandError("cannot write " + zarn::escapeControls(*output) + ": " + probe.message +
                           "; nothing was asked of the instrument");
    const auto trace = traceOption(args, "zarnctl receive", files);

    zarn::ResultsReception host(document, ui,
                                into ? zarn::ResultsReception::Keeping::ThisInspection
                                     : zarn::ResultsReception::Keeping::Nothing);
    zarn::AnswerTiming timing;
    const auto out = zarn::withTrace(port, trace.get(), [&](zarn::SerialPort& p) {
        zarn::TimedPort timed(p);
        auto received = zarn::receiveResults(timed, ui, host);
        timing = timed.timing();
        return received;
    });
    reportTrace(trace.get(), "zarnctl receive", ctx.err);
    reportSlowAnswers(port.devicePath(), port.lowLatency(), timing, ctx.err);
    int status = receptionStatus(out, ui.interrupted());
    if (status == InterruptedStatus)
        status = ui.interruptedStatus();
    using Status = zarn::ReceiveOutcome::Status;
    switch (out.status) {
    case Status::PortNotOpened:
    case Status::Declined:
        return status;
    case Status::NotEntered:
        if (!ui.interrupted())
            ctx.err << "zarnctl receive: the instrument did not enter transfer mode\n";
        return status;
    default:
        break;
    }
    // The name as every line shows it: its control bytes escaped, a newline too.
    const std::string shownOutput = zarn::escapeControls(*output);
    if (!out.identified && !ui.interrupted()) {
        ctx.err << "zarnctl receive: the instrument's identification did not arrive whole; "
                << shownOutput << " is left as it was\n";
        return status == 0 ? 1 : status;
    }
    if (out.identified && !out.familyMatches) {
        ctx.err << "zarnctl receive: the instrument holds results of data family " << out.familyCode
                << ", which this program does not read; " << shownOutput << " is left as it was\n";
        return 1;
    }
    if (out.received == 0) {
        ctx.err << "zarnctl receive: no record was received";
        if (out.count == 0 && status == 0)
            ctx.err << " (the instrument holds none)";
        ctx.err << "; " << shownOutput << " is left as it was\n";
        return status;
    }
    if (!document.writeTo(*output)) {
        ctx.err << "zarnctl receive: cannot write " << shownOutput << ": " << document.writeError()
                << '\n';
        std::string why;
        if (const auto kept = saveRecovery(document, *output, document.extension(), why))
            ctx.err << "zarnctl receive: the " << out.received << " records are kept in "
                    << zarn::escapeControls(*kept) << '\n';
        else
            ctx.err << "zarnctl receive: the records could not be kept anywhere ("
                    << zarn::escapeControls(why) << ")\n";
        return 1;
    }
    ctx.err << "zarnctl receive: " << receivedRecords(out) << " in " << shownOutput << '\n';
    if (into)
        reportFollowedDates(host.datesFollowed(), loaded, ctx.err);
    if (archiving && !ui.interrupted()) {
        if (const auto failed =
                archiving->add(archiveOption(args), loaded, *output, ui, ctx.err, status))
            return *failed;
    }
    if (ui.interrupted())
        ctx.err << "zarnctl receive: interrupted; the records that came are kept\n";
    else if (status == 5)
        ctx.err << "zarnctl receive: the device went away; the records that came are kept\n";
    return status;
}

const RegisterCommand reg{
    {"receive",
     "--port COMn|PATH [--baud N] [--retries N] [--trace TRACE] [--into EARLIER] -o FILE "
     "[--archive-add [--archive URL]] [--progress]",
     "Receives the results stored in the instrument into a structure file.\n"
     "  --port      COM1..COM16 (see the PORTS section of ZARN.INI) or a device path\n"
     "  --baud      line speed (default: the COM choice of ZARN.INI, else 9600)\n"
     "  --retries   answer the instrument-not-answering question N times with \"try again\"\n"
     "  --trace     add every byte sent and received, with the time and the dialogue step,\n"
     "              to the text file TRACE (for support; see the README); TRACE may not be\n"
     "              the port, FILE, EARLIER or the archive; a FIFO whose reader falls behind gets\n"
     "              no more than it takes, and the events left out are counted\n"
     "  --into      a re-inspection: FILE keeps the heading, the comments and the protocol\n"
     "              pages of the structure file EARLIER, and the names of the places whose\n"
     "              block and element numbers the instrument sends again; new places get\n"
     "              the names of any reception, and the results are all the new ones.\n"
     "              EARLIER is read first and stays as it was: FILE being EARLIER is\n"
     "              refused (exit 2), and an EARLIER that cannot be read whole, or holds\n"
     "              results of another family, is an error before the instrument is asked\n"
     "              (exit 1). Then run zarnctl protocol fill on FILE. Each object page's\n"
     "              test date becomes the day the results came, written as it was, and\n"
     "              its next test keeps the interval it had (by these the archive dates\n"
     "              an inspection); an empty date, or one that is no date, stays as it\n"
     "              was. A line per page names what changed and what stayed.\n"
     "  --archive-add  add the saved file to the archive (see zarnctl archive --help);\n"
     "              a failure to archive it leaves the file saved and exits 1\n"
     "  --progress  progress on standard error when it is no terminal too, a line per step\n"
     "              and quarter (on a terminal it is one line rewritten in place anyway)\n"
     "PATH may be relative (mylink is ./mylink); FILE, TRACE and the archive may not\n"
     "be the port, EARLIER or each other (exit 2).\n"
     "FILE is checked before anything is asked of the instrument (a folder, a read-only or\n"
     "full folder is an error at once; FILE being the archive of --archive-add is refused,\n"
     "exit 2). When no record arrives, FILE is left as it was. Every argument is checked\n"
     "before TRACE or anything else is opened.\n"
     "When the instrument's answers take clearly longer than the line needs, a line says so\n"
     "once and names the adapter and its latency timer.\n"
     "When FILE cannot be written at the end, the records are kept in FILE's folder (not\n"
     "beside a device or FIFO) or in the user's data folder ($XDG_DATA_HOME/zarn) as\n"
     "NAME-recovered-DATE-TIME.zrn (-2, -3, ... added when that name is taken), and its\n"
     "name is printed; when neither can be written, the reasons are.\n"
     "Exit status: 0 all records arrived, 3 records missing (the file holds what came),\n"
     "4 transfer mode not entered, 5 the device went away (the file holds what came),\n"
     "130 interrupted by Ctrl-C, 143 by SIGTERM, 129 by SIGHUP (the file holds what came),\n"
     "2 wrong arguments, 1 other failures (the identification failed, results of another\n"
     "data family, FILE cannot be written). Ctrl-C, SIGTERM and SIGHUP cancel and still\n"
     "leave the instrument's transfer mode.",
     runReceive}};

} // namespace

} // namespace zarnctl
