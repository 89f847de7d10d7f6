// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/Printout.h"

#include "core/base/UserInteraction.h"
#include "core/grid/StringGridData.h"
#include "core/inspection/Protocol.h"
#include "core/lang/LStr.h"
#include "core/lang/TextEncoding.h"
#include "print/PagePrinter.h"
#include "print/ProtocolReport.h"
#include "print/ResultsReport.h"

#include <algorithm>

namespace zarn {

namespace {

// The results report of `grid`, which the part keeps (none prints the heading alone); with a
// board's name (stored bytes), every page says whose results they are.
PrintoutPart resultsPart(std::shared_ptr<const StringGridData> grid, std::string board = {}) {
    PrintoutPart part;
    part.printsComments = true;
    part.layOut = [grid = std::move(grid), board = std::move(board)](PrintoutComposer& composer,
                                                                     const ReportContent& content,
                                                                     UserInteraction* ui) {
        ReportContent own = content;
        own.grid = grid.get();
        if (!board.empty())
            own.tableTitle = content.protocolTitles.board.arg(
                QString::fromStdString(displayText(board, content.codePage)));
        return composer.results().layOut(own, ui);
    };
    return part;
}

// A copy of the protocol's entries `pages` (from 1), all of them when none are named. A copy
// adds no pages of its own, so it never asks for the measurement tables' header texts.
std::shared_ptr<const TProtocol> protocolCopy(const TProtocol& protocol,
                                              const std::vector<int>& pages) {
    static const TLStr noTexts;
    auto copy = std::make_shared<TProtocol>(noTexts);
    copy->setTemplateTexts(protocol.templateTexts());
    const auto take = [&](int n) { copy->insertPage(copy->pageCount() + 1, protocol.copyPage(n)); };
    if (pages.empty())
        for (int n = 1; n <= protocol.pageCount(); ++n)
            take(n);
    else
        for (int n : pages)
            if (n >= 1 && n <= protocol.pageCount())
                take(n);
    return copy;
}

// The findings of the entries `pages` names, numbered as the copy numbers its pages.
std::vector<Finding> findingsOfPages(const std::vector<Finding>& findings,
                                     const std::vector<int>& pages) {
    if (pages.empty())
        return findings;
    std::vector<Finding> kept;
    int number = 0;
    for (int n : pages) {
        ++number;
        for (const Finding& f : findings)
            if (f.page == n) {
                kept.push_back(f);
                kept.back().page = number;
            }
    }
    return kept;
}

PrintoutPart protocolPart(std::shared_ptr<const TProtocol> protocol,
                          const std::vector<int>& pages) {
    PrintoutPart part;
    part.showsFindings = true;
    part.layOut = [protocol = std::move(protocol),
                   pages](PrintoutComposer& composer, const ReportContent& content,
                          UserInteraction* ui) -> std::shared_ptr<const PageSource> {
        if (pages.empty())
            return composer.protocol().layOut(content, *protocol, ui);
        ReportContent own = content;
        own.findings = findingsOfPages(content.findings, pages);
        return composer.protocol().layOut(own, *protocol, ui);
    };
    return part;
}

} // namespace

bool Printout::showsFindings() const {
    return std::any_of(parts.begin(), parts.end(),
                       [](const PrintoutPart& part) { return part.showsFindings; });
}

Printout Printout::then(const Printout& next) const {
    Printout chain = *this;
    chain.parts.insert(chain.parts.end(), next.parts.begin(), next.parts.end());
    return chain;
}

Printout resultsPrintout(const ReportContent& content) {
    Printout printout;
    printout.content = content;
    printout.content.grid = nullptr;
    printout.parts.push_back(resultsPart(
        content.grid ? std::make_shared<const StringGridData>(*content.grid) : nullptr));
    return printout;
}

Printout comparisonPrintout(const ReportContent& content, StringGridData table,
                            std::vector<std::string> counts) {
    ReportContent compared = content;
    compared.leadLines = std::move(counts);
    compared.comments.clearLines();
    compared.grid = &table;
    return resultsPrintout(compared);
}

Printout protocolPrintout(const ReportContent& content, const TProtocol& protocol,
                          const std::vector<int>& pages) {
    Printout printout;
    printout.content = content;
    printout.content.grid = nullptr;
    printout.pdfName = "protocol.pdf";
    printout.parts.push_back(protocolPart(protocolCopy(protocol, pages), pages));
    return printout;
}

Printout inspectionReport(const ReportContent& content, const TProtocol& protocol,
                          std::vector<BoardResults> boards) {
    Printout printout = protocolPrintout(content, protocol);
    printout.pdfName = "inspection.pdf";
    printout.offersHistory = true;
    if (boards.empty())
        return printout.then(resultsPrintout(content));
    for (BoardResults& board : boards)
        printout.parts.push_back(resultsPart(
            std::make_shared<const StringGridData>(std::move(board.grid)), std::move(board.name)));
    return printout;
}

PrintoutComposer::PrintoutComposer(TPagePrinter& printer)
    : prn_(printer), results_(std::make_unique<ResultsReport>(printer)),
      protocol_(std::make_unique<ProtocolReport>(printer, *results_)) {}

PrintoutComposer::~PrintoutComposer() = default;

void PrintoutComposer::compose(const Printout& printout, UserInteraction* ui) {
    const std::vector<PrintoutPart>& parts = printout.parts;
    // Only a part that shows the findings gets them: every board's results of an inspection
    // report would keep a copy of all of them, as many as the results.
    ReportContent shared = printout.content;
    std::vector<Finding>().swap(shared.findings);
    // Cancel stops the composition between parts (and within a long results table); the page
    // printer keeps the document it had.
    if (ui)
        ui->clearCancel();
    prn_.setDocument(layOutChain(
        std::move(shared), parts.size(),
        [&](size_t i, const ReportContent& content) {
            if (ui && ui->cancelRequested())
                throw ECancelComposing();
            if (!parts[i].showsFindings || printout.content.findings.empty())
                return parts[i].layOut(*this, content, ui);
            ReportContent own = content;
            own.findings = printout.content.findings;
            return parts[i].layOut(*this, own, ui);
        },
        [&](size_t i) { return parts[i].printsComments; }));
    if (!printout.content.title.isEmpty())
        prn_.setTitle(printout.content.title);
}

} // namespace zarn
