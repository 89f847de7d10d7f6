// SPDX-License-Identifier: GPL-3.0-or-later
// The printed history of a site's circuits: a page per board, on the printout frame and
// heading of the other pages, with the charts of the board's measured columns (HistoryPlot,
// the History window's charts drawn by the page itself, on one date axis) and every one of the
// board's warnings in words below them, whole, running on to pages that repeat the board's
// name. It is composed from values alone (the table, its warnings and the texts): the
// archive is read before, by whoever prints.
#pragma once

#include "core/inspection/CircuitHistory.h"
#include "print/HistoryPlot.h"
#include "print/PagePrinter.h"
#include "print/Printout.h"
#include "print/PrintoutFrame.h"

#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace zarn {

class TLStr;

// What the history pages print: the site's table, its warnings, each warning's text and the
// page's own texts, in the language in use.
struct HistoryPrint {
    HistoryTable table;
    std::vector<HistoryWarning> warnings;
    std::vector<QString> warningTexts;                             // parallel to warnings
    QString title = QStringLiteral("History of the circuits: %1"); // %1 the board
    QString warningsTitle = QStringLiteral("Warnings: %1");        // %1 their count
    QString continued = QStringLiteral("History of the circuits: %1 (continued)"); // %1 the board
    QString none = QStringLiteral("No warnings: no circuit drifts towards its limit or changed "
                                  "by a step.");
    std::array<QString, TrendColumns.size()> chartTitles;
};

// The print of `table`: its warnings by `settings`, their texts and the page's texts in the
// language of `texts` (English without).
HistoryPrint historyPrint(HistoryTable table, const TrendSettings& settings,
                          const TLStr* texts = nullptr);

// The history pages as a printout of their own, to follow another (Printout::then): the
// inspection report with its circuits' history. `content` is the report's.
Printout historyPrintout(const ReportContent& content, HistoryPrint history);

// The pages, one per board of the table that has values with a number, in the table's order,
// and after a board's page the pages its warnings run on to.
class HistoryPages : public PageSource, private PrintUnits {
public:
    // Laid out with the page printer's geometry and margins and the heading, code page and
    // first page number of `content`.
    HistoryPages(const TPagePrinter& prn, const ReportContent& content, const HistoryPrint& print);

    struct Page {
        QString title;
        std::vector<TrendColumn> columns; // of the charts, in order; none on a continuation
        std::vector<ChartLayout> charts;
        std::vector<LegendEntry> legend; // the circuits in their colours below the charts
        QString warningsTitle;           // on the board's first page only
        std::vector<QString> warnings;   // the lines printed, each warning's lines on one page
        // Where the title, the warnings' title and each warning line go (their tops' left
        // ends); warningsAt parallel to warnings.
        QPointF titleAt;
        QPointF warningsTitleAt;
        std::vector<QPointF> warningsAt;
    };
    const std::vector<Page>& pages() const { return pages_; }

    int pageCount() const override { return static_cast<int>(pages_.size()); }
    QSize pageSize() const override { return size_; }
    void drawPage(QPainter& painter, int page) const override;

private:
    PrintoutFrame frame_;
    QSize size_;
    int firstNumber_;
    QFont titleFont_;
    QFont chartFont_;
    QFont textFont_;
    std::vector<Page> pages_;
};

} // namespace zarn
