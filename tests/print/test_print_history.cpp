// SPDX-License-Identifier: GPL-3.0-or-later
// The printed history of a site's circuits (HistoryTables.h) read back from its PDF and from
// its layout: a page
// per board, a chart per measured column with each circuit's limit as a dashed line at the
// limit's height, the board's warnings in words (or that there are none), and the page numbers
// running on from the pages before.
#include "PrintTestSupport.h"
#include "core/app/PrintMargins.h"
#include "core/base/IniFile.h"
#include "core/lang/LStr.h"
#include "print/HistoryPage.h"
#include "print/PdfPrintTarget.h"
#include "support/HistoryTables.h"

#include <QFontMetricsF>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace zarn;

namespace {

class HistoryPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        printer_.setFixedGeometry(test::a4At300());
        content_.comments.setSwitches("101"); // pages numbered
        content_.firstPageNumber = 7;
        applyMargins(printer_, content_.margins);
    }
    TPagePrinter printer_;
    ReportContent content_;
    QTemporaryDir dir_;
};

} // namespace

// Each board gets a page with a chart per measured column; each limit is a dashed line at
// 1 MΩ on the logarithmic axis, the garage's failed value is marked, and the warnings are
// listed in words.
TEST_F(HistoryPrintTest, APagePerBoardWithItsChartsLimitsAndWarnings) {
    const HistoryPrint print = historyPrint(test::historyTableOfASite(), TrendSettings{});
    ASSERT_FALSE(print.warnings.empty());
    const HistoryPages pages(printer_, content_, print);
    ASSERT_EQ(pages.pageCount(), 2);

    const HistoryPages::Page& first = pages.pages()[0];
    EXPECT_EQ(first.title, QStringLiteral("History of the circuits: 1 DB1"));
    ASSERT_EQ(first.columns, (std::vector{TrendColumn::Riso, TrendColumn::Zloop}));
    const ChartLayout& riso = first.charts[0];
    EXPECT_TRUE(riso.logarithmic);
    const double limitY = riso.frame.bottom() - (std::log10(1.0) - std::log10(riso.low)) /
                                                    (std::log10(riso.high) - std::log10(riso.low)) *
                                                    riso.frame.height();
    int dashed = 0;
    for (const ChartLayout::Line& line : riso.lines) {
        if (!line.dashed)
            continue;
        ++dashed;
        for (const QPointF& p : line.points)
            EXPECT_NEAR(p.y(), limitY, 0.01);
    }
    EXPECT_EQ(riso.failed.size(), size_t(1)); // the garage's 0.5 MΩ
    EXPECT_EQ(dashed, 3);                     // the kitchen's, the bathroom's and the garage's
    // The bathroom's and the garage's lines are heavier, in their own colours, as in the
    // legend; no line is in the warning colour.
    int warned = 0;
    for (const ChartLayout::Line& line : riso.lines) {
        warned += !line.dashed && !line.reach && line.warned;
        EXPECT_NE(line.colour, HistoryWarningColour);
    }
    EXPECT_EQ(warned, 2);
    // The bathroom's drift is carried on, dotted, from its latest value to the limit.
    std::vector<const ChartLayout::Line*> reach;
    for (const ChartLayout::Line& line : riso.lines)
        if (line.reach)
            reach.push_back(&line);
    ASSERT_EQ(reach.size(), size_t(1));
    ASSERT_EQ(reach[0]->points.size(), 2);
    EXPECT_NEAR(reach[0]->points[1].y(), limitY, 0.01);
    EXPECT_GT(reach[0]->points[1].x(), reach[0]->points[0].x());
    // The legend names each circuit of the board once, in the colour of its lines in every
    // chart; the bathroom and the garage are marked as warned.
    ASSERT_EQ(first.legend.size(), size_t(3));
    EXPECT_EQ(first.legend[1].text, QStringLiteral("DB1 / 2 Bath"));
    EXPECT_FALSE(first.legend[0].warned);
    EXPECT_TRUE(first.legend[1].warned);
    EXPECT_TRUE(first.legend[2].warned);
    for (size_t c = 0; c < first.charts.size(); ++c)
        for (const ChartLayout::Line& line : first.charts[c].lines) {
            const HistorySeries s =
                historySeries(test::historyTableOfASite(), first.columns[c], print.warnings)
                    .at(line.series);
            const auto entry =
                std::find_if(first.legend.begin(), first.legend.end(),
                             [&](const LegendEntry& e) { return e.text == s.label; });
            ASSERT_NE(entry, first.legend.end()) << s.label.toStdString();
            EXPECT_EQ(line.colour, entry->colour) << s.label.toStdString();
            if (!line.dashed) {
                EXPECT_EQ(line.warned, entry->warned) << s.label.toStdString();
            }
        }
    EXPECT_EQ(first.warningsTitle, QStringLiteral("Warnings: 2"));
    ASSERT_FALSE(first.warnings.empty());
    EXPECT_TRUE(first.warnings[0].contains(QStringLiteral("DB1 / 2 Bath")));

    const HistoryPages::Page& second = pages.pages()[1];
    EXPECT_EQ(second.columns, std::vector{TrendColumn::Zloop});
    EXPECT_EQ(second.warningsTitle, QStringLiteral("Warnings: 0"));
    ASSERT_FALSE(second.warnings.empty());
    EXPECT_TRUE(second.warnings[0].startsWith(QStringLiteral("No warnings")));
}

// The PDF holds the pages' titles, the charts' titles and the warnings, numbered on from the
// pages before.
TEST_F(HistoryPrintTest, ThePdfHoldsTheTitlesWarningsAndPageNumbers) {
    printer_.setDocument(std::make_shared<HistoryPages>(
        printer_, content_, historyPrint(test::historyTableOfASite(), TrendSettings{})));
    const QString path = dir_.filePath(QStringLiteral("history.pdf"));
    writePdfPages(printer_, QFile::encodeName(path).toStdString());
    ASSERT_EQ(test::pdfPageCount(path), 2);
    const QStringList pdfPages = test::pdfText(path).split(QLatin1Char('\f'));
    const QString first = pdfPages[0].simplified();
    EXPECT_TRUE(first.contains(QStringLiteral("History of the circuits: 1 DB1")))
        << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Insulation resistance Riso (MΩ)")));
    EXPECT_TRUE(first.contains(QStringLiteral("Loop impedance Zloop (Ω)")));
    EXPECT_TRUE(first.contains(QStringLiteral("DB1 / 2 Bath: Riso 800, 200, 30, 3 MΩ")));
    EXPECT_TRUE(first.contains(QStringLiteral("-7-")));
    EXPECT_TRUE(
        pdfPages[1].simplified().contains(QStringLiteral("History of the circuits: 2 DB2")));
}

// After another printout (the inspection report), the history pages follow in the same
// document, numbered on from its pages; the chain still offers the history switch.
TEST_F(HistoryPrintTest, FollowsAnotherPrintoutNumberedOn) {
    content_.firstPageNumber = 1;
    Printout report = resultsPrintout(content_);
    report.offersHistory = true;
    const Printout chain = report.then(
        historyPrintout(content_, historyPrint(test::historyTableOfASite(), TrendSettings{})));
    EXPECT_TRUE(chain.offersHistory);
    PrintoutComposer composer(printer_);
    composer.compose(chain);
    ASSERT_EQ(printer_.pageCount(), 3);
    const QString path = dir_.filePath(QStringLiteral("chain.pdf"));
    writePdfPages(printer_, QFile::encodeName(path).toStdString());
    const QStringList pdfPages = test::pdfText(path).split(QLatin1Char('\f'));
    ASSERT_GE(pdfPages.size(), 3);
    EXPECT_FALSE(pdfPages[0].contains(QStringLiteral("History of the circuits")));
    EXPECT_TRUE(pdfPages[1].contains(QStringLiteral("History of the circuits: 1 DB1")));
    EXPECT_TRUE(pdfPages[1].contains(QStringLiteral("-2-")));
    EXPECT_TRUE(pdfPages[2].contains(QStringLiteral("-3-")));
}

// The page's texts come from the language: the German file's title and warnings' heading.
TEST_F(HistoryPrintTest, TheTextsAreTheLanguages) {
    const auto german = IniDocument::load(std::string(ZARN_SOURCE_DIR) + "/data/DEUTSCH.LNG");
    ASSERT_TRUE(german.has_value());
    TLStr texts;
    for (const std::string& key : german->keys("LANGUAGE"))
        if (key.rfind("Hist", 0) == 0 || key.rfind("Trend", 0) == 0)
            texts.set(key, german->read("LANGUAGE", key));
    const HistoryPages pages(printer_, content_,
                             historyPrint(test::historyTableOfASite(), TrendSettings{}, &texts));
    ASSERT_EQ(pages.pageCount(), 2);
    EXPECT_EQ(pages.pages()[0].title, QStringLiteral("Verlauf der Stromkreise: 1 DB1"));
    EXPECT_EQ(pages.pages()[0].warningsTitle, QStringLiteral("Warnungen: 2"));
    QStringList lines;
    for (const QString& line : pages.pages()[0].warnings)
        lines << line;
    EXPECT_TRUE(lines.join(' ').contains(QStringLiteral("erreicht den Grenzwert")))
        << lines.join('\n').toStdString();
}

// A board with 60 warnings: every one is printed whole, each on one page, running on to pages
// that repeat the board's name; the PDF holds all 60.
TEST_F(HistoryPrintTest, EveryWarningIsPrintedWholeOnPagesOfTheBoard) {
    HistoryTable table;
    table.site = "Site S";
    table.inspections = {{1, {2022, 5, 2}, CalendarDate{2026, 5, 2}, "a.zrn"},
                         {2, {2026, 5, 2}, CalendarDate{2030, 5, 2}, "b.zrn"}};
    for (int n = 1; n <= 60; ++n) {
        HistoryCircuit c;
        c.boardNumber = "1";
        c.boardName = "DB";
        c.circuitNumber = std::to_string(n);
        c.circuitName = "Sockets of room number " + std::to_string(n) + " on the upper floor";
        c.column = TrendColumn::Riso;
        c.cells = {HistoryCell{"300", 300.0, 0, false, 1.0, false},
                   HistoryCell{"2", 2.0, 0, false, 1.0, false}};
        table.circuits.push_back(std::move(c));
    }
    const HistoryPrint print = historyPrint(table, TrendSettings{});
    ASSERT_EQ(print.warnings.size(), 60u);
    const HistoryPages pages(printer_, content_, print);
    ASSERT_GT(pages.pageCount(), 1);
    EXPECT_EQ(pages.pages()[0].warningsTitle, QStringLiteral("Warnings: 60"));
    int printed = 0;
    for (size_t n = 0; n < pages.pages().size(); ++n) {
        const HistoryPages::Page& page = pages.pages()[n];
        EXPECT_EQ(page.title, n == 0 ? QStringLiteral("History of the circuits: 1 DB")
                                     : QStringLiteral("History of the circuits: 1 DB (continued)"));
        ASSERT_EQ(page.warnings.size(), page.warningsAt.size());
        // Within the page's frame.
        for (const QPointF& at : page.warningsAt)
            EXPECT_LT(at.y(), pages.pageSize().height());
        QStringList lines;
        for (const QString& line : page.warnings)
            lines << line;
        const QString joined = lines.join(QLatin1Char(' '));
        for (const QString& text : print.warningTexts)
            printed += joined.contains(text);
        EXPECT_FALSE(joined.contains(QStringLiteral("more")));
    }
    EXPECT_EQ(printed, 60);

    printer_.setDocument(std::make_shared<HistoryPages>(printer_, content_, print));
    const QString path = dir_.filePath(QStringLiteral("sixty.pdf"));
    writePdfPages(printer_, QFile::encodeName(path).toStdString());
    const QString text = test::pdfText(path).simplified();
    for (int n = 1; n <= 60; ++n) {
        const QString label =
            QStringLiteral("DB / %1 Sockets of room number %1 on the upper floor: Riso").arg(n);
        EXPECT_TRUE(text.contains(label)) << label.toStdString();
    }
}

// The charts of a page stand on one date axis: each inspection's date at one place across
// them, though only the insulation's drift runs on past the latest inspection.
TEST_F(HistoryPrintTest, ThePagesChartsShareOneDateAxis) {
    const HistoryPrint print = historyPrint(test::historyTableOfASite(), TrendSettings{});
    const HistoryPages pages(printer_, content_, print);
    const HistoryPages::Page& first = pages.pages()[0];
    ASSERT_EQ(first.charts.size(), 2u);
    const auto shares = [](const ChartLayout& chart) {
        std::vector<double> out;
        for (const QLineF& l : chart.grid)
            if (l.x1() == l.x2())
                out.push_back((l.x1() - chart.frame.left()) / chart.frame.width());
        return out;
    };
    const std::vector<double> riso = shares(first.charts[0]);
    const std::vector<double> zloop = shares(first.charts[1]);
    ASSERT_EQ(riso.size(), 4u);
    ASSERT_EQ(zloop.size(), riso.size());
    for (size_t i = 0; i < riso.size(); ++i)
        EXPECT_NEAR(riso[i], zloop[i], 1e-9);
    // The drift past the latest inspection leaves room after it in both.
    EXPECT_LT(zloop.back(), 0.99);
    // The other board's page too.
    EXPECT_NEAR(shares(pages.pages()[1].charts[0]).back(), zloop.back(), 1e-9);
}

// Each of the first 32 circuits has a look of its own: past eight colours, the pattern of the
// line and the shape of the marks tell them apart.
TEST(HistoryStyleTest, ThirtyTwoCircuitsAreToldApart) {
    for (size_t a = 0; a < 32; ++a)
        for (size_t b = a + 1; b < 32; ++b)
            EXPECT_FALSE(historyStyle(a) == historyStyle(b)) << a << " and " << b;
    EXPECT_EQ(historyStyle(3).colour, historyStyle(11).colour);
    EXPECT_NE(historyStyle(3).mark, historyStyle(11).mark);
    for (size_t k = 0; k < 32; ++k)
        EXPECT_NE(historyStyle(k).colour, HistoryWarningColour);
}

// A value of 0 or below on the logarithmic axis stands at the axis's floor, with its failed
// mark.
TEST(HistoryChartLayoutTest, AValueOfZeroOnTheLogarithmicAxisIsAtItsFloor) {
    HistoryTable table = test::historyTableOfASite();
    for (HistoryCircuit& c : table.circuits)
        if (c.column == TrendColumn::Riso && c.circuitName == "Garage")
            c.cells.back() = HistoryCell{"0", 0.0, 0, true, 1.0, false};
    QFont font;
    font.setPixelSize(13);
    const ChartLayout chart =
        layOutChart(QRectF(0, 0, 600, 300), table, TrendColumn::Riso,
                    historySeries(table, TrendColumn::Riso, {}), QStringLiteral("Riso"), font);
    ASSERT_EQ(chart.failed.size(), 1u);
    EXPECT_DOUBLE_EQ(chart.failed[0].y(), chart.frame.bottom());
    EXPECT_GT(chart.low, 0);
}

// A chart's dates along the bottom never run into each other; where they would, an earlier
// one is left out, never the latest.
struct DateLabelsCase {
    const char* name;
    CalendarDate latest; // the fourth inspection's date
    double width;        // of the chart
    std::vector<std::string> labelled;
};

class HistoryDateLabelsTest : public ::testing::TestWithParam<DateLabelsCase> {};

TEST_P(HistoryDateLabelsTest, TheLatestIsAlwaysLabelled) {
    const DateLabelsCase& c = GetParam();
    HistoryTable table = test::historyTableOfASite();
    table.inspections.back().date = c.latest;
    QFont font;
    font.setPixelSize(13);
    const ChartLayout chart =
        layOutChart(QRectF(0, 0, c.width, 300), table, TrendColumn::Riso,
                    historySeries(table, TrendColumn::Riso, {}), QStringLiteral("Riso"), font);
    const QFontMetricsF metrics(font);
    std::vector<std::string> labelled;
    double right = -HUGE_VAL;
    for (const ChartLayout::Label& label : chart.labels) {
        const std::string text = label.text.toStdString();
        if (std::none_of(table.inspections.begin(), table.inspections.end(),
                         [&](const HistoryInspection& i) { return isoDate(i.date) == text; }))
            continue;
        labelled.push_back(text);
        EXPECT_GE(label.at.x(), right) << text << " runs into the date before it";
        right = label.at.x() + metrics.horizontalAdvance(label.text);
    }
    EXPECT_EQ(labelled, c.labelled);
}

INSTANTIATE_TEST_SUITE_P(
    Charts, HistoryDateLabelsTest,
    ::testing::Values(DateLabelsCase{"RoomForEveryDate",
                                     {2026, 5, 2},
                                     600,
                                     {"2014-05-02", "2018-05-02", "2022-05-02", "2026-05-02"}},
                      DateLabelsCase{"TheLatestAMonthAfterTheOneBefore",
                                     {2022, 6, 2},
                                     600,
                                     {"2014-05-02", "2018-05-02", "2022-06-02"}},
                      DateLabelsCase{"RoomForOneDate", {2026, 5, 2}, 100, {"2026-05-02"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Printing the history is off until it is switched on, and the switch is remembered.
TEST(PrintHistorySettingTest, OffByDefaultAndRemembered) {
    QTemporaryDir dir;
    const PrivateProfile settings(
        QFile::encodeName(dir.filePath(QStringLiteral("ZARN.INI"))).toStdString());
    EXPECT_FALSE(PrintHistorySetting::load(settings));
    PrintHistorySetting::save(settings, true);
    EXPECT_TRUE(PrintHistorySetting::load(settings));
    EXPECT_EQ(settings.read("MARGINS", "PrintHistory", ""), "1");
    PrintHistorySetting::save(settings, false);
    EXPECT_FALSE(PrintHistorySetting::load(settings));
    for (const char* garbage : {"", " ", "yes", "2", "-1", "0"}) {
        settings.write("MARGINS", "PrintHistory", garbage);
        EXPECT_FALSE(PrintHistorySetting::load(settings)) << garbage;
    }
    settings.write("MARGINS", "PrintHistory", " 1 ");
    EXPECT_TRUE(PrintHistorySetting::load(settings));
}
