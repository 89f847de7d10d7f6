// SPDX-License-Identifier: GPL-3.0-or-later
// The results report of one node of a structure file, composed exactly as the print preview
// does and written as PDF or sent to a printer queue: what `zarnctl report` and `zarnctl
// demo` share. Runs without a display.
#pragma once

#include "Command.h"
#include "DocumentLoader.h"
#include "core/app/PrintMargins.h"

#include <optional>
#include <ostream>
#include <set>
#include <string>

class QGuiApplication;

namespace zarnctl {

struct ReportJob {
    std::string file;                     // the structure file
    std::string node = "1";               // as `zarnctl view --node`: the first root by default
    std::optional<zarn::PageRange> pages; // from 1; all when not given
    bool landscape = false;
    std::optional<std::string> paper;   // for a PDF: a named paper instead of the default printer's
    std::optional<std::string> pdf;     // written as PDF (beside it first, then renamed)
    std::optional<std::string> printer; // or sent to this queue
    int copies = 1;
    bool collate = true;
    std::string title;  // of the print job or PDF; the file's name without folders when empty
    bool force = false; // report a file the reader could not take whole
};

struct ReportDone {
    int printed = 0; // pages written or sent
    int count = 0;   // pages of the report
};

// The application of a headless Qt run: the offscreen platform unless the caller chose one,
// so that no display is needed. Made at the first call.
QGuiApplication& guiApplication();

// The options a report command shares, beside the ones named here (for `parseArgs`).
extern const std::set<std::string> ReportFlags;
extern const std::set<std::string> ReportValues;

// The job the shared options ask for, checked before any work: FILE, either -o OUT.pdf (never
// FILE) or --printer NAME, --pages, --paper, --landscape, --copies, --no-collate, --node and
// --force. Anything that makes no sense is a UsageError.
ReportJob reportJobFromArgs(const ParsedArgs& args);

// What was done, for the command's one line of output.
std::string reportDoneText(const ReportJob& job, const ReportDone& done);

// Reads `job.file` into `doc` (with the printout settings of ZARN.INI beneath what the file
// carries) and composes the report of the node with the margins, heading font sizes and
// results-view font of ZARN.INI, measured against the default printer. A page range beyond
// the report and an unknown printer queue are UsageErrors; a file not read whole is a
// NotWholeError unless `job.force` (what it lacks goes to `err`); other failures CommandErrors.
ReportDone runReportJob(LoadedDocument& doc, const ReportJob& job, zarn::UserInteraction& ui,
                        std::ostream& err);

// What a printed protocol holds beside its pages.
struct ProtocolPrintOptions {
    // The results reports after the protocol: of `ReportJob::node`, or of every board.
    bool withResults = false;
    bool everyBoard = true;
    // The checks' findings in the tables and after each board; the setting of ZARN.INI
    // (MARGINS, PrintFindings) when not given.
    std::optional<bool> findings;
};

// The same for the inspection protocol of `job.file`: its pages in directory order, followed
// as `options` ask by results reports (one document, pages numbered through). A file without
// protocol pages is a CommandError.
ReportDone runProtocolReportJob(LoadedDocument& doc, const ReportJob& job,
                                const ProtocolPrintOptions& options, zarn::UserInteraction& ui,
                                std::ostream& err);

} // namespace zarnctl
