// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PrintController.h"

#include "core/app/PrintMargins.h"
#include "core/base/UserInteraction.h"
#include "core/lang/LanguageKeys.h"
#include "core/session/ProgramSession.h"
#include "print/HistoryPage.h"
#include "print/PagePrinter.h"
#include "print/Printout.h"
#include "ui/CompareMode.h"
#include "ui/JobRunner.h"
#include "ui/Preview.h"
#include "ui/ProtocolWindow.h"
#include "ui/StringGridAll.h"

namespace zarn {

// Only references are stored, so the session, view, preview, comparison, job runner and
// interaction must all outlive the controller; the history source starts empty.
PrintController::PrintController(const ProgramSession& session, const TStringGridAll& view,
                                 TPreview& preview, CompareMode& compare, JobRunner& jobs,
                                 UserInteraction& ui, QObject* parent)
    : QObject(parent), session_(session), view_(view), preview_(preview), compare_(compare),
      jobs_(jobs), ui_(ui) {}

ReportContent PrintController::content() const {
    // Each printout source calls this itself, so the shared content is built from the session and
    // the view's current cells whenever the preview runs that source.
    return reportContent(session_, view_.cells());
}

void PrintController::previewResults() {
    compose([this] { return resultsPrintout(content()); }, true);
}

void PrintController::previewComparison() {
    compose([this] { return compare_.printout(content()); }, true);
}

void PrintController::printProtocol(ProtocolPrint what) {
    const Document& document = session_.document();
    // An empty protocol stops every protocol command, the inspection report included, with a
    // message and before the preview is touched.
    if (document.protocol().pageCount() == 0) {
        ui_.messageDlg(ownKeyText(session_.program().texts(), "ProtNoPages_40"),
                       DialogType::Information, {DialogButton::Ok});
        return;
    }
    if (what == ProtocolPrint::InspectionReport) {
        compose(
            [this, &document] {
                // Built once, so the inspection report and any history printout appended to it
                // share the same content.
                const ReportContent shared = content();
                Printout report =
                    inspectionReport(shared, document.protocol(), boardResults(document));
                // History is added only when a source is set and the setting asks for it; a source
                // that returns no value leaves the report as the protocol and the board results
                // alone.
                if (history_ && PrintHistorySetting::load(session_.program().settings()))
                    if (std::optional<HistoryPrint> history = history_())
                        report = report.then(historyPrintout(shared, std::move(*history)));
                return report;
            },
            true);
        return;
    }
    const auto protocol = [this, &document] {
        return protocolPrintout(content(), document.protocol());
    };
    // Print and SavePdf compose without showing and then press the preview's own print or save
    // button; Preview, the remaining value, shows the pages.
    if (what == ProtocolPrint::Print)
        compose(protocol, false, [this] { preview_.IcoPrintClick(); });
    else if (what == ProtocolPrint::SavePdf)
        compose(protocol, false, [this] { preview_.IcoSavePdfClick(); });
    else
        compose(protocol, true);
}

void PrintController::compose(std::function<Printout()> source, bool show,
                              std::function<void()> then) {
    // The page printer is the running job's.
    if (jobs_.busy())
        return;
    preview_.setPrintoutSource(std::move(source));
    try {
        // If the page printer throws here, composing goes on in the orientation it already has.
        preview_.Prn().setOrientation(TPrinterOrientation::poPortrait);
    } catch (const EPagePrinter&) {
        // A document being printed keeps its orientation.
    }
    preview_.composeReport(show, std::move(then));
}

} // namespace zarn
