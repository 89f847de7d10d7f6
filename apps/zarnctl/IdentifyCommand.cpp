// SPDX-License-Identifier: GPL-3.0-or-later
// zarnctl identify: Receive Data, and the instrument's data as the window shows it.
#include "DocumentLoader.h"
#include "InstrumentAccess.h"
#include "core/lang/TextEncoding.h"

namespace zarnctl {

namespace {

// Asks the instrument at the given port for its identifying data and prints it. Stored bytes are
// decoded with the language's code page, then control characters are escaped. All arguments are
// checked, the port prepared and the trace opened before anything is sent. After the exchange the
// adapter line is printed whatever happened, and the outcome picks the exit status in a fixed
// order: port not opened, interrupted, transfer mode not entered, identification incomplete.
int runIdentify(Context& ctx) {
    const auto args = parseArgs(ctx.args, {}, {"--port", "--baud", "--retries", "--trace"});
    if (!args.positional.empty())
        throw UsageError("unexpected argument " + shownArgument(args.positional.front()));
    const int retries = retriesOption(args);
    // The retries value bounds how many times a failed transfer is tried again without asking.
    InstrumentInteraction ui(ctx.err, retries);
    Context quiet{ctx.paths, ctx.args, ctx.out, ctx.err, ui};
    LoadedDocument loaded(quiet);
    auto& program = loaded.program();
    zarn::TVaComm port;
    preparePort(loaded.session(), port, args, ctx.err);
    // Every argument is checked: only now is anything opened.
    const auto trace = traceOption(args, "zarnctl identify", {{port.devicePath()}, {}, {}});

    const auto out = zarn::withTrace(port, trace.get(), [&](zarn::SerialPort& p) {
        return zarn::receiveInstrumentData(p, ui, program.texts());
    });
    reportTrace(trace.get(), "zarnctl identify", ctx.err);
    // The data is printed whenever it arrived, even when the identification was not whole; the
    // checks below still report that through the status.
    if (out.portOpened && !ui.interrupted() && out.entered && out.data) {
        const auto& d = *out.data;
        // Decoding comes before escaping, so escapeControls works on UTF-8 text.
        auto show = [&](std::string_view s) { return zarn::escapeControls(loaded.display(s)); };
        ctx.out << "Instrument:\n";
        for (const auto& line : d.instrumentLines)
            ctx.out << "  " << show(line) << '\n';
        ctx.out << "Serial Number: " << show(d.serialNumber) << '\n' << "Firm Data:\n";
        for (const auto& line : d.firmLines)
            ctx.out << "  " << show(line) << '\n';
        ctx.out << "User Data:\n";
        for (const auto& line : d.userLines)
            ctx.out << "  " << show(line) << '\n';
    }
    // The adapter is named however the dialogue went: a user who troubleshoots needs it most.
    reportAdapter(port.devicePath(), port.lowLatency(), ctx.out, ctx.err);
    if (!out.portOpened) {
        ctx.err << "zarnctl identify: " << zarn::escapeControls(out.error) << '\n';
        return 1;
    }
    if (ui.interrupted())
        return ui.interruptedStatus();
    // A refused entry and data that never came both count as not entered, giving exit 4.
    if (!out.entered || !out.data) {
        ctx.err << "zarnctl identify: the instrument did not enter transfer mode\n";
        return 4;
    }
    if (!out.identified) {
        ctx.err << "zarnctl identify: the instrument's identification did not arrive whole\n";
        return 1;
    }
    return 0;
}

const RegisterCommand reg{{"identify", "--port COMn|PATH [--baud N] [--retries N] [--trace TRACE]",
                           "Asks the instrument for its data (Receive Data) and prints it,\n"
                           "and the adapter behind the port (from sysfs), also when the\n"
                           "instrument does not answer.\n"
                           "--trace adds every byte sent and received to the text file TRACE\n"
                           "(not the port; opened once every argument is checked).\n"
                           "Exit status: 0 identified, 4 transfer mode not entered, 130\n"
                           "interrupted by Ctrl-C, 2 wrong arguments, 1 other failures (a\n"
                           "failed identification prints the fixed texts all the same).",
                           runIdentify}};

} // namespace

} // namespace zarnctl
