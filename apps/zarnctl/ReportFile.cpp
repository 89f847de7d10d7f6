// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportFile.h"

#include "core/grid/StringGridData.h"
#include "print/PagePrinter.h"
#include "print/PdfPrintTarget.h"
#include "print/ResultsReport.h"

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

// The offscreen platform unless the caller chose one: no display is needed.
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

} // namespace

ReportDone runReportJob(LoadedDocument& doc, const ReportJob& job, UserInteraction& ui,
                        std::ostream& err) {
    // The settings give the heading and comments a file does not carry.
    doc.document().loadPrintoutSettings();
    // A file of another family holds no results to report.
    const StructureReadResult read = doc.readResults(job.file);
    // A report of what was thrown away would pass for the whole installation.
    requireWholeFile(read, job.file, job.pdf ? *job.pdf : "the report for " + *job.printer,
                     job.force, err, "zarnctl report");
    Document& document = doc.document();
    const NodeHandle node = nodeAtPath(document.tree(), job.node);

    StringGridData grid;
    fillViewGrid(grid, document.resultsView(node), document.viewHeadings(), defaultColumnRoles());

    ReportContent content = reportContent(doc.session(), grid);
    // Margins that are no numbers are the settings' fault, not the command line's.
    try {
        marginsInMillimetres(content.margins);
    } catch (const EMarginError& e) {
        throw CommandError(std::string(e.what()) + " (ZARN.INI, section MARGINS)");
    }

    guiApplication();
    TPagePrinter prn;
    prn.setShowProgress(false);
    if (job.printer) {
        if (QPrinterInfo::printerInfo(QString::fromStdString(*job.printer)).isNull())
            throw UsageError("there is no printer queue named \"" + *job.printer + "\"");
        // Laid out for the paper the queue prints on.
        prn.usePrinter(QString::fromStdString(*job.printer));
    } else if (job.paper) {
        const auto paper = paperGeometry(*job.paper);
        if (!paper)
            throw UsageError("--paper takes a paper name such as A4, A5, A3, Letter or Legal, "
                             "not \"" +
                             *job.paper + "\"");
        prn.setFixedGeometry(*paper);
    }
    // Before turning: the stand-in paper of a machine without printers is A4 in millimetres.
    prn.setMeasureUnit(TMeasureUnit::muMillimeters);
    setOrientation(prn, job.landscape);

    ResultsReport report(prn);
    try {
        report.compose(content, &ui);
    } catch (const EMarginError& e) {
        throw CommandError(std::string(e.what()) + " (ZARN.INI, section MARGINS)");
    }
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

} // namespace zarnctl
