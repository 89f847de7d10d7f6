// SPDX-License-Identifier: GPL-3.0-or-later
// The printout as a value, read back from its PDF: it prints what it copied when it was made,
// whatever changes afterwards; the protocol's chosen pages print alone, in the order asked,
// with their findings; a chain prints the same pages as the inspection report.
#include "PrintTestSupport.h"
#include "core/grid/StringGridData.h"
#include "core/inspection/Protocol.h"
#include "core/lang/LStr.h"
#include "print/PdfPrintTarget.h"
#include "print/Printout.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zarn;

namespace {

class PrintoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        printer_.setFixedGeometry(test::a4At300());
        content_.comments.setSwitches("101"); // pages numbered
        content_.comments.setLine(1, "closingcomment");
        // 1 object, 2 block, 3 floor plan, 4 block measurements.
        protocol_.addObjectPage();
        protocol_.objectPage(1)->setEdit(1, "objectvalue");
        protocol_.addBlockPage();
        protocol_.blockPage(1)->setEdit(1, "blockvalue");
        protocol_.addFloorPlanPage();
        protocol_.floorPlanPage(1)->setEdit(1, "planvalue");
        protocol_.addBlockMeasurementPage();
        protocol_.blockMeasurementPage(1)->setTableCell(0, 1, 2, "circuitone");
        grid_.setCell(0, 0, "No.");
        grid_.setCell(1, 0, "Results");
        grid_.setCell(0, 1, "1");
        grid_.setCell(1, 1, "resultvalue");
    }

    // The page printer's pages as PDF text, page by page.
    QStringList printedPages() {
        const QString path = dir_.filePath(QStringLiteral("printout.pdf"));
        writePdfPages(printer_, QFile::encodeName(path).toStdString());
        QStringList pages = test::pdfText(path).split(QLatin1Char('\f'));
        if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }
    QStringList composed(const Printout& printout) {
        PrintoutComposer(printer_).compose(printout);
        return printedPages();
    }

    TLStr texts_;
    TProtocol protocol_{texts_};
    StringGridData grid_{2, 2};
    TPagePrinter printer_;
    ReportContent content_;
    QTemporaryDir dir_;
};

// What changes after the printout was made does not reach its pages: the results view's
// cells, the protocol's fields and pages.
TEST_F(PrintoutTest, PrintsWhatItCopied) {
    ReportContent content = content_;
    content.grid = &grid_;
    const Printout results = resultsPrintout(content);
    const Printout protocol = protocolPrintout(content, protocol_);
    grid_.setCell(1, 1, "laterresult");
    protocol_.objectPage(1)->setEdit(1, "laterobject");
    protocol_.removePage(2);

    const QString resultPages = composed(results).join(QLatin1Char('\n'));
    EXPECT_TRUE(resultPages.contains(QStringLiteral("resultvalue")));
    EXPECT_FALSE(resultPages.contains(QStringLiteral("laterresult")));
    const QStringList protocolPages = composed(protocol);
    ASSERT_EQ(protocolPages.size(), 4);
    EXPECT_TRUE(protocolPages[0].contains(QStringLiteral("objectvalue")));
    EXPECT_TRUE(protocolPages[1].contains(QStringLiteral("blockvalue")));
    EXPECT_FALSE(protocolPages.join(QLatin1Char('\n')).contains(QStringLiteral("laterobject")));
}

// Chosen pages print alone, in the order asked and numbered from 1; a page named that the
// protocol lacks is left out; a finding goes with its page.
TEST_F(PrintoutTest, ChosenPagesPrintInTheOrderAsked) {
    ReportContent content = content_;
    Finding finding;
    finding.page = 4;
    finding.row = 2;
    finding.column = 1;
    finding.marker = "!";
    finding.message = "findingofpagefour";
    content.findings = {finding};
    const QStringList pages = composed(protocolPrintout(content, protocol_, {4, 9, 1}));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("circuitone")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("findingofpagefour")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("-1-")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("objectvalue")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("-2-")));
    for (const char* other : {"blockvalue", "planvalue"})
        EXPECT_FALSE(pages.join(QLatin1Char('\n')).contains(QLatin1String(other))) << other;
}

// The inspection report prints the protocol chained with the results of its boards: numbers
// running through, the comments once at the end.
TEST_F(PrintoutTest, AChainPrintsAsTheInspectionReport) {
    ReportContent content = content_;
    content.grid = &grid_;
    const Printout board = resultsPrintout(content);
    const QStringList expected =
        composed(protocolPrintout(content, protocol_).then(board).then(board));
    ASSERT_EQ(expected.size(), 6);
    EXPECT_EQ(composed(inspectionReport(content, protocol_, {{"", grid_}, {"", grid_}})), expected);
    EXPECT_EQ(expected.join(QLatin1Char('\n')).count(QStringLiteral("closingcomment")), 1);
    for (int n = 1; n <= 6; ++n)
        EXPECT_TRUE(expected[n - 1].contains(QStringLiteral("-%1-").arg(n))) << n;

    const QStringList one = composed(protocolPrintout(content, protocol_).then(board));
    EXPECT_EQ(composed(inspectionReport(content, protocol_, {})), one);
}

// Every results page of the inspection report names its board, in the language's words, also
// the pages a board's table runs onto; the protocol's pages name none.
TEST_F(PrintoutTest, EveryResultsPageNamesItsBoard) {
    StringGridData longBoard(2, 151);
    longBoard.setCell(0, 0, "No.");
    longBoard.setCell(1, 0, "Results");
    for (int r = 1; r <= 150; ++r) {
        longBoard.setCell(0, r, std::to_string(r));
        longBoard.setCell(1, r, "mainvalue" + std::to_string(r));
    }
    for (const char* words : {"Board: %1", "Verteiler: %1"}) {
        ReportContent content = content_;
        content.protocolTitles.board = QString::fromUtf8(words);
        const QStringList pages = composed(
            inspectionReport(content, protocol_, {{"Main DB", longBoard}, {"Garage", grid_}}));
        const auto says = [&](const char* board) {
            return QString::fromUtf8(words).arg(QLatin1String(board));
        };
        ASSERT_GE(pages.size(), 7) << words; // 4 protocol pages, 2 or more of Main DB, Garage
        int mainPages = 0;
        for (qsizetype n = 0; n < pages.size(); ++n) {
            const QString& page = pages[n];
            const bool main = page.contains(QStringLiteral("mainvalue"));
            const bool garage = page.contains(QStringLiteral("resultvalue"));
            mainPages += main;
            EXPECT_EQ(page.contains(says("Main DB")), main) << words << " page " << n + 1;
            EXPECT_EQ(page.contains(says("Garage")), garage) << words << " page " << n + 1;
        }
        EXPECT_GE(mainPages, 2) << words;
        // The last row and the comments still fit below the title.
        EXPECT_TRUE(pages.join(QLatin1Char('\n')).contains(QStringLiteral("mainvalue150")));
        EXPECT_TRUE(pages.back().contains(QStringLiteral("closingcomment")));
    }
}

} // namespace
