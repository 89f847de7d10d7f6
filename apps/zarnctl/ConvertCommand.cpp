// SPDX-License-Identifier: GPL-3.0-or-later
// zarnctl convert FILE -o OUT: reads a structure file and writes it again as version 11.
#include "Command.h"
#include "DocumentLoader.h"
#include "OutputArgument.h"
#include "core/lang/TextEncoding.h"

namespace zarnctl {
namespace {

int runConvert(Context& ctx) {
    const auto args = parseArgs(ctx.args, {"--force"}, {"-o", "--output"});
    if (args.positional.size() != 1)
        throw UsageError("expected one FILE");
    const auto out = args.value("-o");
    if (!out || out->empty())
        throw UsageError("the output file is missing (-o OUT)");
    const std::string& in = args.positional[0];
    checkOutputArgument(*out, {in});
    LoadedDocument doc(ctx);
    // Writing what was not read would replace the content with an empty structure.
    const auto result = doc.readResults(in);
    // A converted file must hold everything the original did, or say what it lacks.
    requireWholeFile(result, in, *out, args.has("--force"), ctx.err, "zarnctl convert");
    if (!doc.document().writeTo(*out))
        throw CommandError("cannot write " + zarn::escapeControls(*out) + ": " +
                           doc.document().writeError());
    return 0;
}

const RegisterCommand reg{
    {"convert", "FILE -o OUT [--force]",
     "Reads a structure file with every rule of the reader and writes it again (version 11).\n"
     "A version 10 file becomes version 11; a file this program wrote comes out byte for "
     "byte.\n"
     "When the reader cannot take the whole file (counts over the limits, a file that ends\n"
     "early, results that fail the checksum, damaged protocol pages, lines outside the\n"
     "layout), stderr says what would be lost and nothing is written.\n"
     "  --force     write what was read anyway\n"
     "An output that is a symbolic link keeps the link; the file it names is replaced.\n"
     "OUT being FILE itself is refused.\n"
     "Exit status: 0 written, 3 not written as the file was not taken whole, 2 wrong\n"
     "arguments (OUT is FILE), 1 other failures (the earlier OUT stays as it was).",
     runConvert}};

} // namespace
} // namespace zarnctl
