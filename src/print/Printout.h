// SPDX-License-Identifier: GPL-3.0-or-later
// A printout as a value: what is printed, copied when it was asked for, so that it is
// composed on another thread while the document and the windows go on changing, and so that
// the desktop's preview and zarnctl print the same pages from the same inputs.
//
// A printout is one document of parts, one after the other, the page numbers running through:
// the results report of a results view, the printed comparison, the inspection protocol (every
// page, or the chosen ones), or a chain of them (the inspection report: the protocol, then the
// results of every board). A new kind of printout is a new part: a function that makes a
// PrintoutPart whose layOut lays out its pages from what it holds.
#pragma once

#include "print/ReportContent.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zarn {

class PageSource;
class PrintoutComposer;
class ProtocolReport;
class ResultsReport;
class StringGridData;
class TPagePrinter;
class TProtocol;
class UserInteraction;

struct PrintoutPart {
    // Lays the part's pages out on the composer's page printer, in `content`: the printout's
    // content with the part's first page number and comment switches.
    using LayOut = std::function<std::shared_ptr<const PageSource>(
        PrintoutComposer& composer, const ReportContent& content, UserInteraction* ui)>;
    LayOut layOut;
    // A results table: the comments close the printout after the last of them.
    bool printsComments = false;
    // The protocol's pages: the checks' findings may be switched off.
    bool showsFindings = false;
};

struct Printout {
    // What every part shares: heading, comments, margins, the language's texts, the code page,
    // the title and the findings. Its grid is not used: each results part holds its own.
    ReportContent content;
    std::vector<PrintoutPart> parts;
    // The name Save as PDF proposes.
    std::string pdfName = "report.pdf";
    // An inspection report, which may end with the history of its circuits (the preview's
    // switch, PrintHistorySetting).
    bool offersHistory = false;

    bool showsFindings() const;
    // This printout followed by `next`'s parts, in this printout's content.
    Printout then(const Printout& next) const;
};

// The results report of `content.grid`, copied (without one, the heading alone).
Printout resultsPrintout(const ReportContent& content);
// The printed comparison: the results report of `table`, the comparison's counts as the lead
// lines above it on the first page, and no comments (the document's are not the comparison's).
Printout comparisonPrintout(const ReportContent& content, StringGridData table,
                            std::vector<std::string> counts);
// The protocol's pages in directory order, or only the entries `pages` names (from 1, in the
// order given). The pages are copied.
Printout protocolPrintout(const ReportContent& content, const TProtocol& protocol,
                          const std::vector<int>& pages = {});
// The inspection report: the protocol, then the results report of each of `boards` (each from
// a new page, every page of it titled with the board's name), or of `content.grid` without
// boards.
Printout inspectionReport(const ReportContent& content, const TProtocol& protocol,
                          std::vector<BoardResults> boards);

// Composes printouts on one page printer, with the reports' memory (a logo that cannot be
// used is said once, not at every composition).
class PrintoutComposer {
public:
    explicit PrintoutComposer(TPagePrinter& printer);
    ~PrintoutComposer();

    // The printout's pages become the page printer's document, called after the content's
    // title. A margin text that is no number throws EMarginError before anything changes.
    // `ui` shows the wait notice and the logo's warning (may be null); its Cancel stops the
    // composition with ECancelComposing, and the page printer keeps the document it had.
    void compose(const Printout& printout, UserInteraction* ui = nullptr);

    TPagePrinter& printer() { return prn_; }
    ResultsReport& results() { return *results_; }
    ProtocolReport& protocol() { return *protocol_; }

private:
    TPagePrinter& prn_;
    std::unique_ptr<ResultsReport> results_;
    std::unique_ptr<ProtocolReport> protocol_;
};

} // namespace zarn
