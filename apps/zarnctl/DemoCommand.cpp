// SPDX-License-Identifier: GPL-3.0-or-later
// zarnctl demo DIR: the program's main job in one command. A simulated instrument is started
// inside the process on a pseudo-terminal of its own, its results are received through the
// real port and dialogue (as `zarnctl receive` receives them), and the structure file, its
// text export, the report of the first block and the instrument's command log are written
// into DIR together.
#include "Command.h"
#include "DocumentLoader.h"
#include "ExportFile.h"
#include "InstrumentAccess.h"
#include "ReportFile.h"
#include "core/base/StagedFiles.h"
#include "core/instrument/ResultsReception.h"
#include "core/lang/TextEncoding.h"
#include "core/structfile/StructFile.h"
#include "sim/SimulatorLink.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <pthread.h>

namespace zarnctl {
namespace {

namespace fs = std::filesystem;

// A structure file holds its heading row and at most this many results.
constexpr int MaxRecords = zarn::structfile::MaxRows - 1;
constexpr int DefaultRecords = 200;
constexpr int MaxLanguageNumber = 999;

struct DemoOptions {
    fs::path dir;
    int records = DefaultRecords;
    std::optional<int> language; // from 1, in the order of LNG_MAIN.INI
    int baud = 0;                // 0: unpaced
};

DemoOptions parseOptions(const std::vector<std::string>& argv) {
    const auto args = parseArgs(argv, {}, {"--records", "--language", "--baud"});
    if (args.positional.size() != 1)
        throw UsageError("expected one DIR");
    DemoOptions o;
    o.dir = args.positional[0];
    if (o.dir.empty())
        throw UsageError("DIR must not be empty");
    if (const auto r = args.value("--records")) {
        try {
            o.records = numberOption("--records", *r, 1, MaxRecords);
        } catch (const UsageError& e) {
            throw UsageError(std::string(e.what()) + "; a structure file holds at most " +
                             std::to_string(MaxRecords) + " results");
        }
    }
    if (const auto l = args.value("--language"))
        o.language = numberOption("--language", *l, 1, MaxLanguageNumber);
    if (const auto b = args.value("--baud")) {
        o.baud = numberOption("--baud", *b, 1, MaxLineSpeed);
        // The instrument offers the speeds of the COM dialog, no others.
        if (std::find(zarn::ComBaudItems.begin(), zarn::ComBaudItems.end(), o.baud) ==
            zarn::ComBaudItems.end()) {
            auto speeds = zarn::ComBaudItems;
            std::sort(speeds.begin(), speeds.end());
            std::string list;
            for (int speed : speeds)
                list += (list.empty() ? "" : ", ") + std::to_string(speed);
            throw UsageError("--baud takes one of the instrument's speeds " + list + ", not " +
                             shownArgument(*b));
        }
    }
    return o;
}

// The simulated instrument's serving thread leaves Ctrl-C, SIGTERM and SIGHUP to the main
// thread, whose handler asks the reception to stop.
std::unique_ptr<zarn::SimulatorLink> startInstrument(int records, int baud) {
    zarn::SimulatorData data{zarn::defaultIdentificationPayload(), zarn::generatedRecords(records)};
    zarn::SimulatorPacing pacing;
    pacing.baud = baud;
    sigset_t interrupt;
    sigset_t before;
    sigemptyset(&interrupt);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&interrupt, sig);
    pthread_sigmask(SIG_BLOCK, &interrupt, &before);
    std::unique_ptr<zarn::SimulatorLink> link;
    try {
        link = std::make_unique<zarn::SimulatorLink>(zarn::InstrumentSimulator(std::move(data)),
                                                     pacing);
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return link;
}

// 41233 -> "41,233".
std::string grouped(uintmax_t n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

// A word as a shell takes it back.
std::string shellWord(const std::string& word) {
    // A name with control bytes is quoted as $'...', whose \xNN the shell reads back: the
    // line stays one line, and the terminal gets no control byte.
    if (const std::string escaped = zarn::escapeControls(word); escaped != word) {
        std::string quoted = "$'";
        for (char c : word)
            quoted += c == '\'' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        return zarn::escapeControls(quoted) + "'";
    }
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("/._-+,:=@%").find(c) != std::string_view::npos;
    });
    if (plain)
        return word;
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The desktop program beside this one, else as found on the PATH.
std::string desktopProgram() {
    const std::string beside = zarn::ProgramPaths::executableDir() + "zarn";
    std::error_code ec;
    return fs::is_regular_file(beside, ec) ? beside : "zarn";
}

// The folders of `dir` that are not there yet, which create_directories is about to make;
// unless kept, those that are still empty are removed again when it goes.
class MadeFolders {
public:
    explicit MadeFolders(const fs::path& dir) {
        std::error_code ec;
        for (fs::path p = dir; !p.empty() && !fs::exists(fs::symlink_status(p, ec));
             p = p.parent_path()) {
            made_.push_back(p);
            if (p == p.parent_path())
                break;
        }
    }
    ~MadeFolders() {
        std::error_code ec;
        for (const fs::path& p : made_) // the deepest first; remove() takes only an empty one
            if (fs::is_directory(fs::symlink_status(p, ec)) && !fs::remove(p, ec))
                break;
    }
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;
    void keep() { made_.clear(); }

private:
    std::vector<fs::path> made_;
};

int runDemo(Context& ctx) {
    const DemoOptions options = parseOptions(ctx.args);
    InstrumentInteraction ui(ctx.err, 0, InstrumentInteraction::PipedProgress::None);
    Context quiet{ctx.paths, ctx.args, ctx.out, ctx.err, ui};
    LoadedDocument loaded(quiet, options.language);
    // As `receive`: the file gets the heading, comments and default names of ZARN.INI.
    loaded.session().loadUserSettings();

    // Made once the arguments and the language are known to be good; a run that writes
    // nothing takes away the folders it made.
    std::error_code ec;
    const fs::path dir = fs::absolute(options.dir, ec).lexically_normal();
    MadeFolders made(dir);
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        throw CommandError("cannot make the folder " + zarn::escapeControls(dir.string()) + ": " +
                           (ec ? ec.message() : "a file of that name is in the way"));

    const std::string folder = dir.string();
    zarn::StagedFiles staged(folder);
    // A known obstacle (a folder of one of the names, a read-only folder) stops the run before
    // the instrument is asked for anything.
    if (const auto ready = staged.check({"demo.zrn", "demo.txt", "demo.pdf", "demo.log"});
        !ready.ok)
        throw CommandError("cannot write into " + zarn::escapeControls(folder) + ": " +
                           ready.message + "; nothing was replaced");
    const std::string zrn = staged.stage("demo.zrn");
    const std::string txt = staged.stage("demo.txt");
    const std::string pdf = staged.stage("demo.pdf");
    const std::string log = staged.stage("demo.log");

    std::unique_ptr<zarn::SimulatorLink> link;
    try {
        link = startInstrument(options.records, options.baud);
    } catch (const std::exception& e) {
        throw CommandError(std::string("cannot start the simulated instrument: ") + e.what());
    }
    zarn::TVaComm port;
    zarn::PortRequest request;
    request.port = link->slavePath();
    if (options.baud > 0)
        request.speed = options.baud;
    loaded.session().setPortRequest(request);
    loaded.session().preparePort(port);

    zarn::ResultsReception host(loaded.document(), ui);
    const auto out = zarn::receiveResults(port, ui, host);
    link->stop();
    std::string commandLog;
    for (const auto& command : link->commandLog())
        commandLog += command + '\n';
    const size_t commands = link->commandLog().size();
    link.reset();
    const int status = receptionStatus(out, ui.interrupted());
    if (ui.interrupted()) {
        ctx.err << "zarnctl demo: interrupted; nothing was written\n";
        return ui.interruptedStatus();
    }
    if (status != 0) {
        ctx.err << "zarnctl demo: " << receivedRecords(out) << " arrived; nothing was written\n";
        return status;
    }

    // The files are written under their staged names, which messages never show.
    if (!loaded.document().writeTo(zrn))
        throw CommandError("cannot write " + zarn::escapeControls(staged.target("demo.zrn")) +
                           ": " + loaded.document().writeError());
    if (const auto written = zarn::writeFileAtomically(log, commandLog); !written.ok)
        throw CommandError("cannot write " + zarn::escapeControls(staged.target("demo.log")) +
                           ": " + written.message);
    // The export and the report come from the file as written, as `zarnctl export` and
    // `zarnctl report` make them.
    int pages = 0;
    try {
        if (!ui.interrupted()) {
            LoadedDocument doc(ctx, options.language);
            exportStructureFile(doc, zrn, {zarn::ColumnDelimiter::Tab, zarn::RowDelimiter::CrLf},
                                txt, false, ctx.err, "zarnctl demo");
        }
        if (!ui.interrupted()) {
            LoadedDocument doc(ctx, options.language);
            ReportJob job;
            job.file = zrn;
            job.pdf = pdf;
            job.title = staged.target("demo.zrn");
            pages = runReportJob(doc, job, ctx.ui, ctx.err).count;
        }
    } catch (const CommandError& e) {
        throw CommandError(staged.named(e.what()));
    }
    if (ui.interrupted()) {
        ctx.err << "zarnctl demo: interrupted; nothing was written\n";
        return ui.interruptedStatus();
    }
    if (const auto done = staged.commit(); !done.ok)
        throw CommandError("cannot write into " + zarn::escapeControls(folder) + ": " +
                           done.message);

    auto line = [&](const std::string& name, const std::string& what) {
        const auto size = fs::file_size(dir / name, ec);
        std::string shown = ec ? std::string("?") : grouped(size);
        ctx.out << "  " << name << std::string(13 - name.size(), ' ')
                << std::string(shown.size() < 10 ? 10 - shown.size() : 0, ' ') << shown
                << " bytes  " << what << '\n';
    };
    made.keep();
    ctx.out << "Received " << out.received << " results from the simulated instrument into "
            << zarn::escapeControls(folder) << ":\n";
    line("demo.zrn", "structure file (" + std::to_string(out.received) + " results)");
    line("demo.txt", "text export (columns separated by TAB, lines ending in CR LF)");
    line("demo.pdf", "report of the first block (" + std::to_string(pages) +
                         (pages == 1 ? " page)" : " pages)"));
    line("demo.log",
         "commands the instrument received (" + std::to_string(commands) + ", one a line)");
    ctx.out << "Open it in the desktop program: " << shellWord(desktopProgram()) << ' '
            << shellWord(staged.target("demo.zrn")) << '\n';
    return 0;
}

const RegisterCommand reg{
    {"demo", "DIR [--records N] [--language N] [--baud N]",
     "Runs the main job against a simulated instrument and writes its files into DIR.\n"
     "The instrument runs inside zarnctl on a pseudo-terminal of its own; its results are\n"
     "received through the port and the instrument dialogue as `receive` receives them,\n"
     "and DIR (made when missing) gets:\n"
     "  demo.zrn  the structure file\n"
     "  demo.txt  its text export, as `export` writes it (TAB, CR LF)\n"
     "  demo.pdf  the report of the first block, as `report` composes it\n"
     "  demo.log  the commands the instrument received, one a line\n"
     "The four files replace earlier ones of these names together, once all are complete;\n"
     "other files in DIR are left alone. Every target is checked before the instrument is\n"
     "asked for anything and again before the first file is replaced: a folder of one of\n"
     "the names, a device, or a folder that cannot be written stops the run with nothing\n"
     "replaced. Not guaranteed: the four renames are one after the other, so a failure of\n"
     "the system between two of them can leave some files new and some old. Then it prints\n"
     "each file with its size, and how to open the structure file in zarn.\n"
     "  --records N   results the instrument holds, 1 to 65535 (default 200)\n"
     "  --language N  the language the files are written in, numbered from 1 as in the\n"
     "                Select Language dialog (LNG_MAIN.INI); the language stored in\n"
     "                ZARN.INI stays as it is (default: the stored one)\n"
     "  --baud N      line speed: 2400, 4800, 9600, 19200, 38400 or 115200; the instrument\n"
     "                sends no faster than a real line at that speed (default: as fast as\n"
     "                the pseudo-terminal carries it)\n"
     "On a terminal a progress line shows the records received; elsewhere nothing is shown\n"
     "until the files are written.\n"
     "Exit status: 0 written; 130 interrupted by Ctrl-C, 143 by SIGTERM, 129 by SIGHUP\n"
     "(nothing is written, earlier files stay as they were, no temporary file is left);\n"
     "2 wrong arguments; 3, 4 or 5 the reception failed, as for `receive` (nothing is\n"
     "written); 1 other failures (DIR cannot be made or written; nothing is replaced).",
     runDemo}};

} // namespace
} // namespace zarnctl
