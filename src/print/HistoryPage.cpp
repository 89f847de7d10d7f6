// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/HistoryPage.h"

#include "core/lang/LanguageKeys.h"
#include "print/DisplayText.h"

#include <QStringList>
#include <algorithm>
#include <map>
#include <utility>

namespace zarn {

namespace {

// Point sizes of the page title, chart texts and warning lines; the warnings' title uses
// TextPoints in bold.
constexpr double TitlePoints = 12;
constexpr double ChartPoints = 7;
constexpr double TextPoints = 9;

// The lines of `text` no wider than `width`, broken between words (a word wider than the
// width stands alone).
std::vector<QString> wrapped(const QString& text, const QFontMetrics& metrics, int width) {
    std::vector<QString> lines;
    QString line;
    // Splitting on spaces and skipping empty parts drops runs of spaces; an empty or all-space
    // text gives no lines.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // A word joins the current line while the joined width fits. Example: width 100, words 40
        // px wide and a 5 px space: "ab cd" is 85 and fits, "ab cd ef" is 130, so "ef" starts a
        // new line.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines.push_back(line);
    return lines;
}

// A board's part of the table: its circuits, with the warnings that concern them (their
// circuits counted in the part).
struct BoardPart {
    HistoryTable table;
    std::vector<HistoryWarning> warnings;
    // Parallel to warnings; a warning without a text gets an empty one.
    std::vector<QString> warningTexts;
};

std::vector<BoardPart> boardParts(const HistoryPrint& print) {
    std::vector<BoardPart> parts;
    // Keyed by the (number, name) pair, so the same number with another name makes a separate
    // part; parts follow the order in which their boards first appear.
    std::map<std::pair<std::string, std::string>, size_t> partOf;
    std::vector<std::pair<size_t, size_t>> placeOf; // per circuit: part, index in it
    for (const HistoryCircuit& circuit : print.table.circuits) {
        const auto board = std::pair{circuit.boardNumber, circuit.boardName};
        // try_emplace stores the next part index only for a new board and keeps the stored one for
        // a known board.
        auto [it, added] = partOf.try_emplace(board, parts.size());
        if (added) {
            parts.emplace_back();
            // Each part copies the site and the whole inspection list, so every board charts the
            // same inspections.
            parts.back().table.site = print.table.site;
            parts.back().table.inspections = print.table.inspections;
        }
        HistoryTable& table = parts[it->second].table;
        // placeOf is indexed like print.table.circuits and turns a table-wide circuit index into a
        // part and an index within it.
        placeOf.emplace_back(it->second, table.circuits.size());
        table.circuits.push_back(circuit);
    }
    for (size_t i = 0; i < print.warnings.size(); ++i) {
        const HistoryWarning& w = print.warnings[i];
        // A warning that points past the table's circuits is dropped.
        if (w.circuit >= placeOf.size())
            continue;
        BoardPart& part = parts[placeOf[w.circuit].first];
        part.warnings.push_back(w);
        // Renumbered to the circuit's place in its own part. Example: circuits A1, B1, A2 give
        // parts A and B, so a warning on circuit 2 (A2) goes to part A as circuit 1.
        part.warnings.back().circuit = placeOf[w.circuit].second;
        // The text is taken by the warning's index; a shorter text list gives an empty text.
        part.warningTexts.push_back(i < print.warningTexts.size() ? print.warningTexts[i]
                                                                  : QString());
    }
    // A board without a value to chart has no page.
    std::erase_if(parts, [](const BoardPart& p) { return measuredColumns(p.table).empty(); });
    return parts;
}

} // namespace

HistoryPrint historyPrint(HistoryTable table, const TrendSettings& settings, const TLStr* texts) {
    HistoryPrint print;
    // Warnings and their texts are made from the table before it is moved into the print.
    print.warnings = analyse(table, settings);
    for (const HistoryWarning& w : print.warnings)
        print.warningTexts.push_back(toDisplay(warningText(table, w, texts)));
    print.table = std::move(table);
    // Without texts, the English defaults of HistoryPrint stay.
    if (texts) {
        for (auto [key, text] : {std::pair{"HistPrnTitle_30", &print.title},
                                 std::pair{"HistPrnWarnings_30", &print.warningsTitle},
                                 std::pair{"HistPrnContinued_30", &print.continued},
                                 std::pair{"HistNoWarnings_30", &print.none}})
            *text = toDisplay(ownKeyText(*texts, key));
    }
    // Chart titles are set for every column even without texts; historyChartTitle then gets a null
    // pointer.
    for (TrendColumn column : TrendColumns)
        print.chartTitles[static_cast<size_t>(column)] = historyChartTitle(texts, column);
    return print;
}

Printout historyPrintout(const ReportContent& content, HistoryPrint history) {
    Printout printout;
    printout.content = content;
    // This printout's copy of the content carries no grid.
    printout.content.grid = nullptr;
    PrintoutPart part;
    // The print is moved into one shared const copy held by the lambda, so copies of the printout
    // and repeated layouts share the table instead of copying it.
    part.layOut = [history = std::make_shared<const HistoryPrint>(std::move(history))](
                      PrintoutComposer& composer, const ReportContent& own, UserInteraction*) {
        // Laid out with the content the composer passes in (own), not the one copied above.
        return std::make_shared<const HistoryPages>(composer.printer(), own, *history);
    };
    printout.parts.push_back(std::move(part));
    return printout;
}

HistoryPages::HistoryPages(const TPagePrinter& prn, const ReportContent& content,
                           const HistoryPrint& print)
    : PrintUnits(prn.pixelsPerInchX(), prn.pixelsPerInchY()), frame_(prn, content),
      size_(prn.pageSize()), firstNumber_(content.firstPageNumber),
      titleFont_(printFont(TitlePoints, true)), chartFont_(printFont(ChartPoints)),
      textFont_(printFont(TextPoints)) {
    // The usable area lies inside the frame by its side gap on each side, and 2 mm inside its
    // content top and bottom.
    const int left = frame_.left() + frame_.sideGap();
    const int width = frame_.width() - 2 * frame_.sideGap();
    const int top = frame_.contentTop() + mmY(2);
    const int bottom = frame_.contentBottom() - mmY(2);
    const int titleHeight = textHeight(titleFont_);
    const int line = textHeight(textFont_);
    // One date axis for every chart printed.
    const std::pair<int64_t, int64_t> days = historyDateRange(print.table, print.warnings);
    const std::vector<BoardPart> parts = boardParts(print);
    for (const BoardPart& part : parts) {
        Page page;
        // Every part holds at least one circuit, since a part is only made when a circuit is added
        // to it.
        const HistoryCircuit& first = part.table.circuits.front();
        // A board without a number is named by its name alone; otherwise the name is "number
        // name".
        const QString board =
            toDisplay(first.boardNumber.empty() ? first.boardName
                                                : first.boardNumber + " " + first.boardName);
        page.title = print.title.arg(board);
        page.titleAt = QPointF(left, top);

        // Two charts side by side, as many rows as it takes, in at most two thirds of the page,
        // all on the dates of every board's charts.
        page.columns = measuredColumns(part.table);
        // Rounded up: 3 charted columns give 2 rows.
        const int rows = static_cast<int>((page.columns.size() + 1) / 2);
        const int chartsTop = top + titleHeight + mmY(3);
        const int chartWidth = (width - mmX(6)) / 2;
        // Height is the smaller of two thirds of the space below the charts' top shared among the
        // rows, and three quarters of the chart width. Example: 1800 px below, 2 rows, width 900
        // give min(600, 675) = 600.
        const int chartHeight =
            std::min((bottom - chartsTop) * 2 / 3 / std::max(rows, 1), chartWidth * 3 / 4);
        for (size_t i = 0; i < page.columns.size(); ++i) {
            // Even indexes go left and odd ones right, 6 mm apart; each row i/2 steps down by the
            // chart height plus 3 mm.
            const QRectF rect(left + static_cast<int>(i % 2) * (chartWidth + mmX(6)),
                              chartsTop + static_cast<int>(i / 2) * (chartHeight + mmY(3)),
                              chartWidth, chartHeight);
            const TrendColumn column = page.columns[i];
            // Every chart gets the same day range, so dates line up across charts and boards.
            page.charts.push_back(layOutChart(
                rect, part.table, column, historySeries(part.table, column, part.warnings),
                print.chartTitles[static_cast<size_t>(column)], chartFont_, days));
        }

        // Which line is which circuit, in rows as wide as the page.
        int y = chartsTop + rows * (chartHeight + mmY(3));
        const int mark = textHeight(chartFont_);
        // The legend starts just below the last row of charts.
        page.legend = layOutLegend(part.table, part.warnings, chartFont_, QPointF(left, y), width,
                                   mmX(4), mmY(1));
        // y moves to the top of the last legend row; one chart-text height plus 3 mm then clears
        // that row.
        if (!page.legend.empty())
            y = static_cast<int>(page.legend.back().at.y());
        y += mark + mmY(3);

        // Every warning below, whole: one that does not fit goes on to a page of its own that
        // repeats the board's name; only one longer than a whole page is broken.
        page.warningsTitle = print.warningsTitle.arg(part.warnings.size());
        page.warningsTitleAt = QPointF(left, y);
        y += line + mmY(1);
        std::vector<std::vector<QString>> blocks;
        for (const QString& text : part.warningTexts)
            blocks.push_back(wrapped(text, metrics(textFont_), width));
        // With no warnings, the "none" text is printed as the only block.
        if (part.warnings.empty())
            blocks.push_back(wrapped(print.none, metrics(textFont_), width));
        // Where warning lines start on continuation pages: just below the title, as they carry no
        // charts.
        const int pageTop = top + titleHeight + mmY(3);
        for (const std::vector<QString>& block : blocks) {
            const int height = static_cast<int>(block.size()) * line;
            for (const QString& l : block) {
                // A page with neither charts nor warning lines counts as fresh, and a block is
                // never moved off it, since the next page would be no better.
                const bool fresh = page.warnings.empty() && page.columns.empty();
                // A new page starts when the next line would pass the bottom. It also starts at a
                // block's first line when the block does not fit here, the page already holds
                // something, and the block would fit on an empty page. So only a block taller than
                // a page is split line by line.
                if (y + line > bottom || (&l == &block.front() && y + height > bottom && !fresh &&
                                          pageTop + height <= bottom)) {
                    pages_.push_back(std::move(page));
                    page = Page{};
                    // Continuation pages get the continued title and no warnings' title, charts or
                    // legend.
                    page.title = print.continued.arg(board);
                    page.titleAt = QPointF(left, top);
                    y = pageTop;
                }
                page.warnings.push_back(l);
                page.warningsAt.push_back(QPointF(left, y));
                y += line;
            }
            // A third of a line separates one warning from the next.
            y += line / 3;
        }
        // Each board's last page is added after its last block.
        pages_.push_back(std::move(page));
    }
}

void HistoryPages::drawPage(QPainter& p, int n) const {
    // The frame is drawn first, with the page number offset by the content's first number, even
    // when n is out of range.
    frame_.draw(p, firstNumber_ - 1 + n);
    // n counts from 1; out-of-range pages show only the frame.
    if (n < 1 || n > pageCount())
        return;
    const Page& page = pages_[static_cast<size_t>(n - 1)];
    // The pen is at least 1 pixel wide, in case 0.2 mm comes to 0.
    const double pen = std::max(1, mmX(0.2));
    textOut(p, titleFont_, static_cast<int>(page.titleAt.x()), static_cast<int>(page.titleAt.y()),
            page.title);
    for (const ChartLayout& chart : page.charts)
        drawChart(p, chart, chartFont_, pen);
    drawLegend(p, page.legend, chartFont_);
    // Empty on continuation pages, so no warnings' title is drawn there.
    if (!page.warningsTitle.isEmpty())
        textOut(p, printFont(TextPoints, true), static_cast<int>(page.warningsTitleAt.x()),
                static_cast<int>(page.warningsTitleAt.y()), page.warningsTitle);
    // Both sizes are checked, so only lines that have a position are drawn.
    for (size_t i = 0; i < page.warnings.size() && i < page.warningsAt.size(); ++i)
        textOut(p, textFont_, static_cast<int>(page.warningsAt[i].x()),
                static_cast<int>(page.warningsAt[i].y()), page.warnings[i]);
}

} // namespace zarn
