// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputArgument.h"

#include "core/base/AtomicFile.h"
#include "core/lang/TextEncoding.h"

#include <cerrno>

namespace zarnctl {

namespace {

// How a message names an output: "the output x.zrn", "--trace x.trace".
std::string outputNamed(const NamedFile& f) {
    // The plain -o output and an unnamed FILE argument both read "the output"; any other option
    // names itself, so a clash reads "--trace x.trace is the port ...". The path is passed through
    // escapeControls, so control bytes in a name are shown escaped in the message.
    return (f.option == "-o" || f.option.empty() ? "the output" : f.option) + " " +
           zarn::escapeControls(f.path);
}

} // namespace

// Each output is checked against every port, then every input, then every earlier output, and the
// first clash throws. Comparing only with j < i tests each pair of outputs once: with three
// outputs the pairs are (1,0), (2,0) and (2,1), and the later output is named first.
void checkNamedFiles(const CommandFiles& files) {
    for (size_t i = 0; i < files.outputs.size(); ++i) {
        const NamedFile& out = files.outputs[i];
        // An empty port entry is skipped rather than compared, so it never matches an output.
        for (const std::string& port : files.ports)
            if (!port.empty() && zarn::sameFileName(out.path, port))
                throw UsageError(outputNamed(out) + " is the port " + zarn::escapeControls(port) +
                                 "; what is written there would be sent to the instrument");
        for (const NamedFile& in : files.inputs)
            if (zarn::sameFileName(out.path, in.path))
                throw UsageError(outputNamed(out) + " is the input file " +
                                 zarn::escapeControls(in.path) +
                                 (in.option.empty() ? "" : " of " + in.option) +
                                 "; writing it would destroy the input");
        // Both outputs are named by their option here, so for two FILE arguments the option text
        // is empty.
        for (size_t j = 0; j < i; ++j)
            if (zarn::sameFileName(out.path, files.outputs[j].path))
                throw UsageError(out.option + " and " + files.outputs[j].option +
                                 " name the same file " + zarn::escapeControls(out.path));
    }
}

// The inputs are given no option, so a clash with one of them is named without "of ...". The
// shared same-file check runs before checkOutput, so its wording wins. checkOutput's EEXIST still
// gets the same usage error, and any other failure is a CommandError rather than a usage error.
void checkOutputArgument(const std::string& output, const std::vector<std::string>& inputs,
                         const std::string& option) {
    CommandFiles files;
    for (const std::string& input : inputs)
        files.inputs.push_back({"", input});
    files.outputs.push_back({option, output});
    checkNamedFiles(files);
    const zarn::WriteResult usable = zarn::checkOutput(output, inputs);
    if (usable.ok)
        return;
    if (usable.error == EEXIST)
        throw UsageError("the output " + zarn::escapeControls(output) +
                         " is the input file; writing it would destroy the input");
    throw CommandError("cannot write " + zarn::escapeControls(output) + ": " + usable.message);
}

// Only a name that sameFileName matches with /dev/stdout sends the messages to ctx.err; an absent
// output, or any other one, leaves them on ctx.out.
std::ostream& messagesFor(Context& ctx, const std::optional<std::string>& output) {
    if (output && zarn::sameFileName(*output, "/dev/stdout"))
        return ctx.err;
    return ctx.out;
}

} // namespace zarnctl
