// SPDX-License-Identifier: GPL-3.0-or-later
// zarnctl find-port: Auto Find over COM1..COM16 and the six speeds.
#include "DocumentLoader.h"
#include "InstrumentAccess.h"
#include "core/comm/PortNames.h"

namespace zarnctl {

namespace {

// Runs Auto Find over every COM port of the port map and prints the port and speed found, then the
// adapter behind it. The session starts with a quiet interaction that allows no retries, and the
// map supplies each COM number's device path for the trace's file check. The search runs inside
// withTrace so each byte can be logged. An interruption decides the exit status before found or
// not found does.
int runFindPort(Context& ctx) {
    const auto args = parseArgs(ctx.args, {}, {"--trace"});
    if (!args.positional.empty())
        throw UsageError("unexpected argument " + shownArgument(args.positional.front()));
    InstrumentInteraction ui(ctx.err, 0);
    // The session is given ui instead of ctx.ui, so its dialogues pass through the progress-aware
    // interaction with zero retries.
    Context quiet{ctx.paths, ctx.args, ctx.out, ctx.err, ui};
    LoadedDocument loaded(quiet);
    auto& program = loaded.program();
    const auto map = loadPortMap(loaded.session(), ctx.err);
    std::vector<std::string> ports;
    // COM numbers count from 1, so the trace check gets one path per port, COM1 first.
    for (int com = 1; com <= zarn::ComPortItemCount; ++com)
        ports.push_back(map.pathOf(com));
    const auto trace = traceOption(args, "zarnctl find-port", {ports, {}, {}});
    zarn::TVaComm port;
    port.setPortMap(map);
    zarn::AutoFindOptions options;
    options.notFoundText = program.texts().text("CommError_40");
    const auto current = loaded.session().portChoice();
    const auto r = zarn::withTrace(port, trace.get(), [&](zarn::SerialPort& p) {
        return zarn::autoFind(p, current, zarn::instrumentProbe(), ui, options);
    });
    reportTrace(trace.get(), "zarnctl find-port", ctx.err);
    if (ui.interrupted())
        return ui.interruptedStatus();
    if (!r.found)
        return 1;
    // portIndex counts from 0 and pathOf from 1: index 2 is COM3. An unmapped port has an empty
    // path, and nothing is printed after the speed.
    const std::string& path = map.pathOf(r.selection.portIndex + 1);
    ctx.out << zarn::comPortItem(r.selection.portIndex) << ' '
            << zarn::comBaudItem(r.selection.baudIndex) << (path.empty() ? "" : " " + path) << '\n';
    reportAdapter(path, port.lowLatency(), ctx.out, ctx.err);
    return 0;
}

const RegisterCommand reg{{"find-port", "[--trace TRACE]",
                           "Searches COM1..COM16 at every speed for the instrument (Auto Find)\n"
                           "and prints the port, the speed and the device found, and on a\n"
                           "second line the adapter behind it (from sysfs).\n"
                           "--trace adds every byte sent and received to the text file TRACE.\n"
                           "Exit status: 0 found, 1 not found, 130 interrupted by Ctrl-C,\n"
                           "2 wrong arguments.",
                           runFindPort}};

} // namespace

} // namespace zarnctl
