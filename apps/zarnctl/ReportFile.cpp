// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportFile.h"

#include "OutputArgument.h"
#include "core/app/NumberArgument.h"
#include "core/document/DocumentProtocol.h"
#include "core/grid/StringGridData.h"
#include "core/inspection/Protocol.h"
#include "core/lang/TextEncoding.h"
#include "print/FloorPlanPictures.h"
#include "print/HistoryPage.h"
#include "print/PagePrinter.h"
#include "print/PdfPrintTarget.h"
#include "print/Printout.h"

#include <QGuiApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstdio>
#include <filesystem>

namespace zarnctl {
namespace {

using namespace zarn;

QtMessageHandler qtHandler = nullptr;

// A headless run keeps nothing in the session's runtime folder, so Qt's notice that there is
// none (root at a console, CI) would only clutter the command's output.
void withoutRuntimeFolderNotice(QtMsgType type, const QMessageLogContext& context,
                                const QString& message) {
    if (type == QtWarningMsg && message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"))
        return;
    if (qtHandler)
        qtHandler(type, context, message);
    else
        std::fputs(qPrintable(qFormatLogMessage(type, context, message) + u'\n'), stderr);
}

// A machine without printers cannot turn its stand-in paper, so the stand-in is turned here.
void setOrientation(TPagePrinter& prn, bool landscape) {
    const auto orientation =
        landscape ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
    prn.setOrientation(orientation);
    if (!landscape || prn.orientation() == orientation)
        return;
    PrinterGeometry g = prn.geometry();
    if (g.paperWidth < g.paperHeight) {
        std::swap(g.paperWidth, g.paperHeight);
        std::swap(g.offsetX, g.offsetY);
        std::swap(g.dpiX, g.dpiY);
        prn.setFixedGeometry(g);
    }
}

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
                         shownArgument(text) + "\"");
    return {*a, *b};
}

// The file as a report takes it: `results` asks for results of the program's family, else any
// structure file; what it lacks stops the report unless --force.
void readForReport(LoadedDocument& doc, const ReportJob& job, bool results, std::ostream& err,
                   std::string_view command) {
    // The settings give the heading and comments a file does not carry.
    doc.document().loadPrintoutSettings();
    const StructureReadResult read =
        results ? doc.readResults(job.file) : doc.readStructure(job.file);
    // A report of what was thrown away would pass for the whole installation.
    requireWholeFile(read, job.file, job.pdf ? *job.pdf : "the report for " + *job.printer,
                     job.force, err, command);
}

// Margins that are no numbers are the settings' fault, not the command line's.
template <typename Step>
void withMarginsOfSettings(Step&& step) {
    try {
        step();
    } catch (const EMarginError& e) {
        throw CommandError(std::string(e.what()) + " (ZARN.INI, section MARGINS)");
    }
}

// The page printer measured against the queue, or the paper, turned as asked.
void preparePrinter(TPagePrinter& prn, const ReportJob& job) {
    prn.setShowProgress(false);
    if (job.printer) {
        if (QPrinterInfo::printerInfo(QString::fromStdString(*job.printer)).isNull())
            throw UsageError("there is no printer queue named \"" + shownArgument(*job.printer) +
                             "\"");
        // Laid out for the paper the queue prints on.
        prn.usePrinter(QString::fromStdString(*job.printer));
    } else if (job.paper) {
        const auto paper = paperGeometry(*job.paper);
        if (!paper)
            throw UsageError("--paper takes a paper name such as A4, A5, A3, Letter or Legal, "
                             "not \"" +
                             shownArgument(*job.paper) + "\"");
        prn.setFixedGeometry(*paper);
    }
    // Before turning: the stand-in paper of a machine without printers is A4 in millimetres.
    prn.setMeasureUnit(TMeasureUnit::muMillimeters);
    setOrientation(prn, job.landscape);
}

// The composed document's page range written as PDF or sent to the queue.
ReportDone sendPages(TPagePrinter& prn, const ReportJob& job, UserInteraction& ui) {
    const auto& pages = job.pages;
    ReportDone done;
    done.count = prn.pageCount();
    if (pages && pages->to > done.count)
        throw UsageError("--pages " + std::to_string(pages->from) + "-" +
                         std::to_string(pages->to) + ": the report has " +
                         std::to_string(done.count) + " pages");
    prn.setPrintFromPage(pages ? pages->from : 0);
    prn.setPrintToPage(pages ? pages->to : 0);
    done.printed = pages ? pages->to - pages->from + 1 : done.count;

    // The job's and the PDF's title: what the file is called, not where it lies.
    prn.setTitle(QString::fromStdString(
        job.title.empty() ? std::filesystem::path(job.file).filename().string() : job.title));
    try {
        if (job.pdf) {
            writePdfPages(prn, *job.pdf, pages ? pages->from : 0, pages ? pages->to : 0);
        } else {
            prn.setCopies(job.copies);
            prn.setCollate(job.collate);
            if (!prn.print(&ui))
                throw CommandError("printing was cancelled");
        }
    } catch (const EPagePrinter& e) {
        throw CommandError(e.what());
    }
    return done;
}

// The results view of the job's node.
void fillNodeGrid(LoadedDocument& doc, const ReportJob& job, StringGridData& grid) {
    Document& document = doc.document();
    const NodeHandle node = nodeAtPath(document.tree(), job.node);
    fillViewGrid(grid, document.resultsView(node), document.viewHeadings(), defaultColumnRoles());
}

} // namespace

QGuiApplication& guiApplication() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return *app;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qtHandler = qInstallMessageHandler(withoutRuntimeFolderNotice);
    static int argc = 1;
    static char name[] = "zarnctl";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

const std::set<std::string> ReportFlags = {"--landscape", "--no-collate", "--force"};
const std::set<std::string> ReportValues = {"-o",        "--output", "--node", "--pages",
                                            "--printer", "--copies", "--paper"};

ReportJob reportJobFromArgs(const ParsedArgs& args) {
    if (args.positional.size() != 1)
        throw UsageError("expected one FILE");
    const auto output = args.value("-o");
    const auto printerName = args.value("--printer");
    if (output.has_value() == printerName.has_value())
        throw UsageError("give either -o OUT.pdf or --printer NAME");
    if (output && output->empty())
        throw UsageError("-o needs a file name");
    if (output && (args.value("--copies") || args.has("--no-collate")))
        throw UsageError("--copies and --no-collate are for --printer");
    if (printerName && args.value("--paper"))
        throw UsageError("--paper is for -o: a printer queue prints on its own paper");
    ReportJob job;
    if (const auto p = args.value("--pages"))
        job.pages = parsePages(*p);
    if (const auto c = args.value("--copies")) {
        const auto n = numberArgument(*c, 1, 999);
        if (!n)
            throw UsageError("--copies takes a number from 1 to 999, not \"" + shownArgument(*c) +
                             "\"");
        job.copies = *n;
    }
    job.file = args.positional[0];
    job.node = args.value("--node").value_or("1");
    job.landscape = args.has("--landscape");
    job.paper = args.value("--paper");
    job.pdf = output;
    job.printer = printerName;
    job.collate = !args.has("--no-collate");
    if (output)
        checkOutputArgument(*output, {job.file});
    job.force = args.has("--force");
    return job;
}

std::string reportDoneText(const ReportJob& job, const ReportDone& done) {
    if (job.pdf)
        return "wrote " + zarn::escapeControls(*job.pdf) + ": " + std::to_string(done.printed) +
               " of " + std::to_string(done.count) + " pages\n";
    return "sent " + std::to_string(done.printed) + " of " + std::to_string(done.count) +
           " pages to " + zarn::escapeControls(*job.printer) +
           (job.copies > 1 ? ", " + std::to_string(job.copies) + " copies" : "") + '\n';
}

ReportDone runReportJob(LoadedDocument& doc, const ReportJob& job, UserInteraction& ui,
                        std::ostream& err) {
    // A file of another family holds no results to report.
    readForReport(doc, job, true, err, "zarnctl report");
    StringGridData grid;
    fillNodeGrid(doc, job, grid);
    const ReportContent content = reportContent(doc.session(), grid);
    withMarginsOfSettings([&] { marginsInMillimetres(content.margins); });

    guiApplication();
    TPagePrinter prn;
    preparePrinter(prn, job);
    PrintoutComposer composer(prn);
    withMarginsOfSettings([&] { composer.compose(resultsPrintout(content), &ui); });
    return sendPages(prn, job, ui);
}

ReportDone runProtocolReportJob(LoadedDocument& doc, const ReportJob& job,
                                const ProtocolPrintOptions& options, UserInteraction& ui,
                                std::ostream& err) {
    // Pictures are decoded as the file is read: the floor plans print them.
    guiApplication();
    QtPictureDecoder pictures;
    doc.document().protocol().setPictureDecoder(&pictures);
    readForReport(doc, job, options.withResults, err, "zarnctl protocol report");
    doc.document().protocol().setPictureDecoder(nullptr);
    const TProtocol& protocol = doc.document().protocol();
    if (protocol.pageCount() == 0)
        throw CommandError(zarn::escapeControls(job.file) + " holds no protocol pages");
    StringGridData grid;
    std::vector<BoardResults> boards;
    if (options.withResults && options.everyBoard)
        boards = boardResults(doc.document());
    else if (options.withResults)
        fillNodeGrid(doc, job, grid);
    ReportContent content = reportContent(doc.session(), grid);
    if (options.findings == false)
        content.findings.clear();
    else if (options.findings == true && content.findings.empty())
        content.findings = checkProtocol(doc.document());
    withMarginsOfSettings([&] { marginsInMillimetres(content.margins); });

    Printout printout = options.withResults ? inspectionReport(content, protocol, std::move(boards))
                                            : protocolPrintout(content, protocol);
    if (options.withResults && options.history)
        if (std::optional<HistoryTable> table = options.history(doc))
            printout = printout.then(
                historyPrintout(content, historyPrint(std::move(*table),
                                                      readTrendSettings(doc.program().settings()),
                                                      &doc.program().texts())));
    TPagePrinter prn;
    preparePrinter(prn, job);
    PrintoutComposer composer(prn);
    withMarginsOfSettings([&] { composer.compose(printout, &ui); });
    return sendPages(prn, job, ui);
}

} // namespace zarnctl
