// SPDX-License-Identifier: GPL-3.0-or-later
// zarnctl export FILE -o OUT [--col tab|semicolon] [--row crlf|cr|lf]: the text export of a
// structure file, as File › Export writes it.
#include "Command.h"
#include "ExportFile.h"
#include "OutputArgument.h"

namespace zarnctl {
namespace {

// Implements the export command. It parses the arguments, maps the --col and --row words to
// delimiters, and checks OUT against FILE. Only then does it start a session and hand reading and
// writing to exportStructureFile. The choose template looks an option's word up in a fixed table:
// it falls back to a default when the option is absent and lists the allowed words when none
// matches. Every argument error is raised before the session starts.
template <typename Value, size_t N>
Value choose(const ParsedArgs& args, const std::string& option,
             const std::pair<const char*, Value> (&words)[N], Value defaultValue) {
    const auto given = args.value(option);
    if (!given)
        return defaultValue;
    std::string allowed;
    for (const auto& [word, value] : words) {
        if (*given == word)
            return value;
        // After a miss, allowed holds every word of the table: for --row it reads "crlf, cr, lf".
        allowed += allowed.empty() ? word : std::string(", ") + word;
    }
    throw UsageError(option + " takes one of " + allowed + ", not \"" + shownArgument(*given) +
                     "\"");
}

int runExport(Context& ctx) {
    // --force takes no value; the other four options each take one.
    const auto args = parseArgs(ctx.args, {"--force"}, {"-o", "--output", "--col", "--row"});
    if (args.positional.size() != 1)
        throw UsageError("expected one FILE");
    const auto out = args.value("-o");
    if (!out || out->empty())
        throw UsageError("the output file is missing (-o OUT)");
    static constexpr std::pair<const char*, zarn::ColumnDelimiter> columns[] = {
        {"tab", zarn::ColumnDelimiter::Tab}, {"semicolon", zarn::ColumnDelimiter::Semicolon}};
    static constexpr std::pair<const char*, zarn::RowDelimiter> rows[] = {
        {"crlf", zarn::RowDelimiter::CrLf},
        {"cr", zarn::RowDelimiter::Cr},
        {"lf", zarn::RowDelimiter::Lf}};
    // Without options the format is TAB columns and CR LF line ends, the defaults the help text
    // names.
    const zarn::ExportFormat format{choose(args, "--col", columns, zarn::ColumnDelimiter::Tab),
                                    choose(args, "--row", rows, zarn::RowDelimiter::CrLf)};

    // OUT is checked against FILE before the session starts, so OUT being FILE is a usage error,
    // exit 2, rather than a failed write.
    checkOutputArgument(*out, {args.positional[0]});
    LoadedDocument doc(ctx);
    // args.has yields a plain bool, which requireWholeFile receives as a set optional, so a
    // refusal message names --force.
    exportStructureFile(doc, args.positional[0], format, *out, args.has("--force"), ctx.err,
                        "zarnctl export");
    return 0;
}

// The entry pairs the command's name, usage line and help text with runExport.
const RegisterCommand reg{
    {"export", "FILE -o OUT [--col tab|semicolon] [--row crlf|cr|lf] [--force]",
     "Writes the text export of a structure file, as File > Export does: heading, tree,\n"
     "numbered result lines and the protocol's measurement tables. Columns are separated by\n"
     "TAB (default) or \";\", lines end in CR LF (default), CR or LF. OUT is replaced whole\n"
     "only once complete (a link is written through); a device or FIFO such as /dev/stdout\n"
     "is written into; a folder, or OUT being FILE itself, is refused. A FILE the reader\n"
     "cannot take whole (see `convert`) is refused: stderr says what the export would lack;\n"
     "--force writes it anyway.\n"
     "Exit status: 0 written, 2 wrong arguments (OUT is FILE), 3 not written as FILE was not\n"
     "read whole, 1 other failures (FILE cannot be read or is no structure file of this\n"
     "program, OUT cannot be written: the earlier OUT stays as it was).",
     runExport}};

} // namespace
} // namespace zarnctl
