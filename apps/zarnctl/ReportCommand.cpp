// SPDX-License-Identifier: GPL-3.0-or-later
// zarnctl report: the results report of one node, composed exactly as the print preview does,
// written as PDF or sent to a printer queue. Runs without a display.
#include "Command.h"
#include "OutputArgument.h"
#include "ReportFile.h"

namespace zarnctl {
namespace {

using namespace zarn;

int runReport(Context& ctx) {
    const ReportJob job = reportJobFromArgs(parseArgs(ctx.args, ReportFlags, ReportValues));
    LoadedDocument doc(ctx);
    messagesFor(ctx, job.pdf) << reportDoneText(job, runReportJob(doc, job, ctx.ui, ctx.err));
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
