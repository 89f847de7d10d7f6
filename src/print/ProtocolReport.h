// SPDX-License-Identifier: GPL-3.0-or-later
// The printed inspection protocol: every page of the directory in order, each on the page
// frame and printout heading of the results report (PrintoutFrame), numbered as it is, in
// the captions of the language in use as the protocol window shows them.
//
// Form pages are drawn as the paper form they replace (core/inspection/ProtocolForms.h): the
// title, every label with its value on a line to write on (an empty field is the bare line),
// check boxes as boxes with an "X" in each ticked one, the form framed, and on the object page
// room for the stamp and the signatures. A form longer than a page goes on on the next. A
// measurement page prints its two tables across the page's width, each under its title, the
// title (with the board's name) and the heading and unit rows again at the top of every page a
// table runs onto; a cell with a finding of the checks prints its marker after the value, and
// the page's findings follow its tables. The floor-plan page prints its picture at the page's
// aspect ratio.
//
// As the results report does, composing lays everything out once (texts decoded, wrapped and
// placed) and hands the page printer a document that draws any page on demand and keeps no
// reference to the protocol, which may change while the pages are shown.
#pragma once

#include "print/PagePrinter.h"
#include "print/ReportContent.h"
#include "print/ResultsReport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zarn {

class StringGridData;
class TProtocol;
class UserInteraction;

// Pages of several documents as one, in order: page n of the whole is a page of one of them.
// The parts number their own pages (ReportContent::firstPageNumber), so that numbers run on.
class ChainedPages : public PageSource {
public:
    explicit ChainedPages(std::vector<std::shared_ptr<const PageSource>> parts);
    int pageCount() const override { return count_; }
    QSize pageSize() const override;
    void drawPage(QPainter& painter, int page) const override;
    void jobEnded() const override;

private:
    std::vector<std::shared_ptr<const PageSource>> parts_;
    int count_ = 0;
};

// Lays out `count` parts as one document, the numbers running on from
// `content.firstPageNumber`: `layOutPart(i, content)` gives part i in `content`, whose comments
// (a results report's) are printed once, after the last part for which `printsComments(i)`
// holds. One part is handed back as it is.
std::shared_ptr<const PageSource>
layOutChain(ReportContent content, size_t count,
            const std::function<std::shared_ptr<const PageSource>(size_t, const ReportContent&)>&
                layOutPart,
            const std::function<bool(size_t)>& printsComments);

class ProtocolReport {
public:
    explicit ProtocolReport(TPagePrinter& printer);
    // Composing the inspection report with `results`, which composes the printer's results
    // report elsewhere too: the logo that cannot be used is then said once for both.
    ProtocolReport(TPagePrinter& printer, ResultsReport& results);

    // The protocol's pages become the page printer's document, laid out with the margins,
    // heading, comments' page-number switch and code page of `content` (whose grid is not
    // used). A margin text that is no number throws EMarginError before anything changes.
    // `ui` hears once per logo file that the logo cannot be used (may be null).
    void compose(const ReportContent& content, const TProtocol& protocol,
                 UserInteraction* ui = nullptr);
    // The same pages, handed back rather than given to the page printer.
    std::shared_ptr<const PageSource>
    layOut(const ReportContent& content, const TProtocol& protocol, UserInteraction* ui = nullptr);

    // The text drawn in a ticked box.
    static constexpr const char* Tick = "X";

private:
    class Document;

    TPagePrinter& prn_;
    // The results report of the inspection report; also the one that warns about the logo,
    // once for both parts.
    ResultsReport own_;
    ResultsReport& results_;
};

} // namespace zarn
