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
    // The bathroom's and the garage's lines are the warning colour's, the kitchen's not.
    int warned = 0;
    for (const ChartLayout::Line& line : riso.lines)
        warned += !line.dashed && !line.reach && line.colour == HistoryWarningColour;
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
    // The legend names each circuit of the board once, the bathroom in the warning colour.
    ASSERT_EQ(first.legend.size(), size_t(3));
    EXPECT_EQ(first.legend[1].text, QStringLiteral("DB1 / 2 Bath"));
    EXPECT_EQ(first.legend[1].colour, HistoryWarningColour);
    EXPECT_NE(first.legend[0].colour, HistoryWarningColour);
    EXPECT_EQ(first.legend[2].colour, HistoryWarningColour);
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
