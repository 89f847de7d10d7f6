// SPDX-License-Identifier: GPL-3.0-or-later
// zarnctl report: the results report of one node, composed exactly as the print preview does,
// written as PDF or sent to a printer queue. Runs without a display.
#include "Command.h"
#include "OutputArgument.h"
#include "ReportFile.h"
#include "core/app/NumberArgument.h"

namespace zarnctl {
namespace {

using namespace zarn;

// "A-B" or "A": pages from 1.
PageRange parsePages(const std::string& text) {
    const size_t dash = text.find('-');
    const std::string from = text.substr(0, dash);
    const std::string to = dash == std::string::npos ? from : text.substr(dash + 1);
    const auto a = numberArgument(from, 1, 1'000'000);
    const auto b = numberArgument(to, 1, 1'000'000);
    if (!a || !b || *b < *a)
        throw UsageError("--pages takes a page range like 2-5 (pages from 1, A not above B), "
                         "not \"" +
                         text + "\"");
    return {*a, *b};
}

int runReport(Context& ctx) {
    const auto args =
        parseArgs(ctx.args, {"--landscape", "--no-collate", "--force"},
                  {"-o", "--output", "--node", "--pages", "--printer", "--copies", "--paper"});
    if (args.positional.size() != 1)
        throw UsageError("expected one FILE");
    auto output = args.value("-o");
    if (!output)
        output = args.value("--output");
    const auto printerName = args.value("--printer");
    if (output.has_value() == printerName.has_value())
        throw UsageError("give either -o OUT.pdf or --printer NAME");
    if (output && output->empty())
        throw UsageError("-o needs a file name");
    if (output && (args.value("--copies") || args.has("--no-collate")))
        throw UsageError("--copies and --no-collate are for --printer");
    if (printerName && args.value("--paper"))
        throw UsageError("--paper is for -o: a printer queue prints on its own paper");
    std::optional<PageRange> pages;
    if (const auto p = args.value("--pages"))
        pages = parsePages(*p);
    int copies = 1;
    if (const auto c = args.value("--copies")) {
        const auto n = numberArgument(*c, 1, 999);
        if (!n)
            throw UsageError("--copies takes a number from 1 to 999, not \"" + *c + "\"");
        copies = *n;
    }

    ReportJob job;
    job.file = args.positional[0];
    job.node = args.value("--node").value_or("1");
    job.pages = pages;
    job.landscape = args.has("--landscape");
    job.paper = args.value("--paper");
    job.pdf = output;
    job.printer = printerName;
    job.copies = copies;
    job.collate = !args.has("--no-collate");
    if (output)
        checkOutputArgument(*output, {job.file});
    job.force = args.has("--force");
    LoadedDocument doc(ctx);
    const ReportDone done = runReportJob(doc, job, ctx.ui, ctx.err);
    if (output)
        ctx.out << "wrote " << *output << ": " << done.printed << " of " << done.count
                << " pages\n";
    else
        ctx.out << "sent " << done.printed << " of " << done.count << " pages to " << *printerName
                << (copies > 1 ? ", " + std::to_string(copies) + " copies" : "") << '\n';
    return 0;
}

const RegisterCommand reg{
    {"report",
     "FILE (-o OUT.pdf [--paper NAME] | --printer NAME) [--node PATH] [--pages A-B] "
     "[--landscape] [--copies N] [--no-collate] [--force]",
     "Composes the results report of one node as the print preview does (heading, table,\n"
     "comments, the margins of ZARN.INI) and writes it as PDF (-o) or prints it on a printer\n"
     "queue (--printer, with --copies N from 1 to 999 and --no-collate). The pages are laid\n"
     "out for the paper of the queue, or for a PDF of the default printer (A4 without one);\n"
     "--paper A4|A5|A3|Letter|Legal|... lays a PDF out for that paper instead. PATH picks\n"
     "the node as in `view`; the default is the first root. --pages A-B keeps pages A to B.\n"
     "Runs without a display (QT_QPA_PLATFORM=offscreen unless set).\n"
     "A file the reader cannot take whole (see `convert`) is refused: stderr says what the\n"
     "report would lack; --force reports what was read anyway.\n"
     "Exit status: 0 written or sent, 2 wrong arguments, 3 not written as FILE was not read\n"
     "whole, 1 other failures (a printer queue that does not take the job among them).",
     runReport}};

} // namespace
} // namespace zarnctl
