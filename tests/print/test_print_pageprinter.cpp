// SPDX-License-Identifier: GPL-3.0-or-later
// TPagePrinter without a printer job: geometry, margins, the document, page ranges, copies
// and collation through a target that records what a printer would get, and PDF output.
#include "PrintTestSupport.h"
#include "print/PdfPrintTarget.h"
#include "support/ScriptedInteraction.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

namespace zarn {
namespace {

// A printer job that writes down what it gets: "1" for page 1 drawn, "|" for a page break,
// "begin", "end" and "abort" for the job.
class RecordingTarget : public PrintTarget {
public:
    // Keeps a reference to the page printer only to tell its document apart in drawPage, so the
    // printer must outlive the target; every test here declares the target after the printer.
    explicit RecordingTarget(const TPagePrinter& printer) : printer_(printer) {}

    // Each job step appends one entry in call order, so tests can compare the whole sequence,
    // including where begin, end and abort fall.
    std::vector<std::string> events;
    // Starts at 7 rather than 1 so the tests can tell whether print put its own copy count back:
    // they expect 7 after every job, whether finished, cancelled or failed.
    int copies_ = 7;
    // Snapshot of copies_ taken in beginJob; the tests expect 1 there, since print sends the pages
    // again for each copy.
    int copiesDuringJob = 0;
    bool failBegin = false;
    int failNewPageAt = 0; // the n-th page break fails

    int copies() const override { return copies_; }
    void setCopies(int copies) override { copies_ = copies; }
    // Throws before marking the job open or recording anything, so a refused job leaves events
    // empty and jobOpen false.
    void beginJob(const QString&) override {
        if (failBegin)
            throw EPagePrinter("printer refused");
        open_ = true;
        copiesDuringJob = copies_;
        events.push_back("begin");
    }
    bool jobOpen() const override { return open_; }
    // Records the page only if it comes from the printer's current document; drawing from any
    // other page source leaves no trace in events.
    void drawPage(const PageSource& document, int page) override {
        if (&document == printer_.document())
            events.push_back(std::to_string(page));
    }
    void newPage() override {
        // breaks_ is raised before the compare, so the first break counts as 1 and a failNewPageAt
        // of 0 never matches; the failing break itself is not recorded.
        if (++breaks_ == failNewPageAt)
            throw EPagePrinter("paper jam");
        events.push_back("|");
    }
    // endJob and abortJob both close the job and differ only in the word recorded, which is what
    // CancelTest tells apart.
    void endJob() override {
        open_ = false;
        events.push_back("end");
    }
    void abortJob() override {
        open_ = false;
        events.push_back("abort");
    }

    // The pages and breaks between begin and end, e.g. "1|2|3".
    std::string pages() const {
        // Drops the job words and joins the rest, so a job of "begin", "1", "|", "2", "end" gives
        // "1|2".
        std::string out;
        for (const auto& e : events)
            if (e != "begin" && e != "end" && e != "abort")
                out += e;
        return out;
    }

private:
    const TPagePrinter& printer_;
    bool open_ = false;
    int breaks_ = 0;
};

// Each test gets a printer with fixed A4 geometry at 300 dpi and millimetres as unit, so the pixel
// and millimetre numbers below do not depend on an installed printer.
class PagePrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        printer.setFixedGeometry(test::a4At300());
        printer.setMeasureUnit(TMeasureUnit::muMillimeters);
    }
    void recordPages(int count) { test::blankPages(printer, count); }
    TPagePrinter printer;
};

// --- geometry and margins ---------------------------------------------------------------

TEST(PrinterGeometryTest, StandInIsA4OrLetterAt300Dpi) {
    // The fallback geometry at 300 dpi: 210 / 25.4 × 300 = 2480.3, kept as 2480 px; 297 mm gives
    // 3507.9, so 3508; 6 mm gives 70.9, so 71. In inches the numbers are exact: 8.5 × 300 = 2550,
    // 11 × 300 = 3300, 0.25 × 300 = 75.
    const PrinterGeometry mm = fallbackGeometry(TMeasureUnit::muMillimeters);
    EXPECT_EQ(mm.dpiX, 300);
    EXPECT_EQ(mm.dpiY, 300);
    EXPECT_EQ(mm.paperWidth, 2480);  // 210 mm
    EXPECT_EQ(mm.paperHeight, 3508); // 297 mm
    EXPECT_EQ(mm.offsetX, 71);       // 6 mm
    EXPECT_EQ(mm.offsetY, 71);
    const PrinterGeometry in = fallbackGeometry(TMeasureUnit::muInches);
    EXPECT_EQ(in.paperWidth, 2550);  // 8.5 in
    EXPECT_EQ(in.paperHeight, 3300); // 11 in
    EXPECT_EQ(in.offsetX, 75);       // 0.25 in
}

TEST(PrinterGeometryTest, WithoutAPrinterThePreviewAndPdfStillHaveAResolution) {
    TPagePrinter printer;
    // The test needs the state without a printer; where a system printer is set up, it is switched
    // to PDF output and printerChanged is called, after which hasPrinter must report false.
    if (printer.hasPrinter()) {
        printer.printer().setOutputFormat(QPrinter::PdfFormat); // no system printer in use
        printer.printerChanged();
    }
    ASSERT_FALSE(printer.hasPrinter());
    EXPECT_EQ(printer.pixelsPerInchX(), 300);
    EXPECT_EQ(printer.pixelsPerInchY(), 300);
    EXPECT_EQ(printer.title(), QStringLiteral("<Unknown>"));
    // Orientation cannot change without a printer.
    printer.setOrientation(TPrinterOrientation::poLandscape);
    EXPECT_EQ(printer.orientation(), TPrinterOrientation::poPortrait);
    EXPECT_LT(printer.paperWidth(), printer.paperHeight());
}

// One parameterized case per margin: member pointers to the setter and getter let a single test
// body drive all four margins.
struct MarginCase {
    const char* name;
    void (TPagePrinter::*set)(double);
    double (TPagePrinter::*get)() const;
    double value;
    double expected; // mm; NAN: the paper size minus the offset on that axis
    // Picks the paper side for the NaN expectation: width for left and right, height for top and
    // bottom.
    bool horizontal;
};
// Lets googletest print the case by its name instead of raw bytes.
void PrintTo(const MarginCase& c, std::ostream* os) {
    *os << c.name;
}

class MarginClampTest : public PagePrinterTest, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(MarginClampTest, ClampsBetweenOffsetAndPaperMinusOffset) {
    const MarginCase& c = GetParam();
    const double offset = 71 * 25.4 / 300; // 6.011 mm
    (printer.*c.set)(c.value);
    // Turns the two markers into numbers. LeftBeyondPaper sets 500 mm and expects 210 − 6.011 =
    // 203.989 mm; TopNegativeIsOffset sets −3 and expects 6.011. NaN is tested with isnan because
    // it never compares equal.
    double expected = c.expected;
    if (std::isnan(expected))
        expected = (c.horizontal ? printer.paperWidth() : printer.paperHeight()) - offset;
    else if (expected == 0)
        expected = offset;
    EXPECT_NEAR((printer.*c.get)(), expected, 1e-9);
}

// kNaN serves twice: as the expected-value marker and, in TopNotANumber, as an input, which the
// printer clamps to the offset.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The lambda names each instantiated test after its case, so those names must stay unique and be
// made of letters, digits and underscores. Infinity is clamped like any other too-large value, to
// the paper size minus the offset.
INSTANTIATE_TEST_SUITE_P(Margins, MarginClampTest,
                         ::testing::Values(
                             // expected 0 stands for the offset, NaN for paper minus offset
                             MarginCase{"LeftZeroIsOffset", &TPagePrinter::setMarginLeft,
                                        &TPagePrinter::marginLeft, 0, 0, true},
                             MarginCase{"TopNegativeIsOffset", &TPagePrinter::setMarginTop,
                                        &TPagePrinter::marginTop, -3, 0, false},
                             MarginCase{"RightInsideKept", &TPagePrinter::setMarginRight,
                                        &TPagePrinter::marginRight, 25.4, 25.4, true},
                             MarginCase{"BottomInsideKept", &TPagePrinter::setMarginBottom,
                                        &TPagePrinter::marginBottom, 20, 20, false},
                             MarginCase{"LeftBeyondPaper", &TPagePrinter::setMarginLeft,
                                        &TPagePrinter::marginLeft, 500, kNaN, true},
                             MarginCase{"BottomBeyondPaper", &TPagePrinter::setMarginBottom,
                                        &TPagePrinter::marginBottom, 1e9, kNaN, false},
                             MarginCase{"RightInfinite", &TPagePrinter::setMarginRight,
                                        &TPagePrinter::marginRight, kInf, kNaN, true},
                             MarginCase{"TopNotANumber", &TPagePrinter::setMarginTop,
                                        &TPagePrinter::marginTop, kNaN, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PagePrinterTest, UnitsAndOriginInDevicePixels) {
    EXPECT_EQ(printer.unitsToPixelsX(25.4), 300);
    EXPECT_EQ(printer.unitsToPixelsY(2), 24); // 23.6 rounds up
    printer.setMarginLeft(25.4);
    printer.setMarginTop(30);
    printer.setMarginRight(20);
    printer.setMarginBottom(15);
    const double offset = 71 * 25.4 / 300;
    EXPECT_EQ(printer.drawOrigin(),
              QPoint(printer.unitsToPixelsX(25.4 - offset), printer.unitsToPixelsY(30 - offset)));
    // Worked origin: the left margin of 25.4 mm less the 6.011 mm offset is 19.389 mm, and 19.389
    // / 25.4 × 300 = 229 px (300 − 71). The top margin gives 30 − 6.011 = 23.989 mm, which is
    // 283.3, so 283 px.
    EXPECT_EQ(printer.drawOrigin(), QPoint(229, 283));
    // The printable size is the paper less both margins on that axis: 25.4 + 20 = 45.4 mm across
    // and 30 + 15 = 45 mm down.
    EXPECT_NEAR(printer.printableWidth(), printer.paperWidth() - 45.4, 1e-9);
    EXPECT_NEAR(printer.printableHeight(), printer.paperHeight() - 45, 1e-9);
    // The page size is the paper in pixels less one offset per axis, 2409 × 3437, and does not
    // move with the margins.
    EXPECT_EQ(printer.pageSize(), QSize(2480 - 71, 3508 - 71));

    // Inches turn the margins with them.
    printer.setMeasureUnit(TMeasureUnit::muInches);
    EXPECT_NEAR(printer.marginLeft(), 1.0, 1e-9);
    EXPECT_EQ(printer.unitsToPixelsX(1.0), 300);
    EXPECT_EQ(printer.drawOrigin(), QPoint(229, 283));
}

// --- the document -------------------------------------------------------------------------

TEST_F(PagePrinterTest, ANewDocumentShowsItsFirstPage) {
    EXPECT_EQ(printer.pageCount(), 0);
    EXPECT_EQ(printer.currentPage(), 0);
    std::vector<int> shown;
    // Records each pageShown signal. Traced: three pages show 1, showPage(3) shows 3, a new
    // two-page document shows 1 and an empty one shows 0, giving {1, 3, 1, 0}.
    QObject::connect(&printer, &TPagePrinter::pageShown,
                     [&shown](int page) { shown.push_back(page); });
    recordPages(3);
    printer.showPage(3);
    recordPages(2);
    EXPECT_EQ(printer.pageCount(), 2);
    EXPECT_EQ(printer.currentPage(), 1);
    recordPages(0);
    EXPECT_EQ(printer.currentPage(), 0);
    EXPECT_EQ(shown, (std::vector<int>{1, 3, 1, 0}));
}

TEST_F(PagePrinterTest, ShowPageOutOfRange) {
    recordPages(3);
    // 0, one past the count and a negative number are each rejected with a message naming the
    // range from 1 to the page count.
    for (int page : {0, 4, -1}) {
        try {
            printer.showPage(page);
            FAIL() << "page " << page << " accepted";
        } catch (const EPagePrinter& e) {
            EXPECT_STREQ(e.what(), "PageNumber must be between 1 and 3");
        }
    }
    printer.showPage(3);
    EXPECT_EQ(printer.currentPage(), 3);

    // A printer with no pages takes any page number without an error and keeps showing page 0.
    TPagePrinter empty;
    EXPECT_NO_THROW(empty.showPage(1));
    EXPECT_EQ(empty.currentPage(), 0);
}

// --- page range, copies and collation -------------------------------------------------------

TEST(PrintRangeOrder, ToBelowFromLowersFromAndFromAboveToRaisesTo) {
    // Traced: to 5, from 3, then to 2 lowers from to 2; from 4 then raises to to 4, so from never
    // ends up above to.
    TPagePrinter printer;
    printer.setPrintToPage(5);
    printer.setPrintFromPage(3);
    printer.setPrintToPage(2);
    EXPECT_EQ(printer.printFromPage(), 2);
    EXPECT_EQ(printer.printToPage(), 2);
    printer.setPrintFromPage(4);
    EXPECT_EQ(printer.printFromPage(), 4);
    EXPECT_EQ(printer.printToPage(), 4);
}

struct PrintCase {
    const char* name;
    int from;
    int to;
    int copies;
    bool collate;
    const char* pages; // what the printer gets, "|" being a page break
};
void PrintTo(const PrintCase& c, std::ostream* os) {
    *os << c.name;
}

class PrintOrderTest : public PagePrinterTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintOrderTest, PagesAndBreaks) {
    const PrintCase& c = GetParam();
    recordPages(3);
    printer.setPrintFromPage(c.from);
    printer.setPrintToPage(c.to);
    printer.setCopies(c.copies);
    printer.setCollate(c.collate);
    RecordingTarget target(printer);
    EXPECT_TRUE(printer.print(target));
    EXPECT_EQ(target.pages(), c.pages);
    EXPECT_EQ(target.events.front(), "begin");
    EXPECT_EQ(target.events.back(), "end");
    // Copies are made by sending pages again: the printer prints each page once.
    EXPECT_EQ(target.copiesDuringJob, 1);
    EXPECT_EQ(target.copies(), 7);
}

// Read off the cases: a from or to of 0 means the whole document, and a range past the page count
// is cut at the last page (7 to 9 gives "3"). 0 copies print once, and a break goes between pages
// but never after the last one. When not collated, each page is repeated copies times before the
// next.
INSTANTIATE_TEST_SUITE_P(
    Print, PrintOrderTest,
    ::testing::Values(PrintCase{"AllByZeroes", 0, 0, 1, true, "1|2|3"},
                      PrintCase{"ToBeyondCount", 1, 9, 1, true, "1|2|3"},
                      PrintCase{"FromBeyondCount", 7, 9, 1, true, "3"},
                      PrintCase{"FromAndToPast", 2, 5, 1, true, "2|3"},
                      // Setting 0 as the to-page lowers the from-page to 0 as well.
                      PrintCase{"ToZeroAfterFrom", 2, 0, 1, true, "1|2|3"},
                      PrintCase{"OnePage", 2, 2, 1, true, "2"},
                      PrintCase{"Collated", 0, 0, 2, true, "1|2|3|1|2|3"},
                      PrintCase{"NotCollated", 0, 0, 2, false, "1|1|2|2|3|3"},
                      PrintCase{"ZeroCopiesIsOne", 0, 0, 0, false, "1|2|3"},
                      PrintCase{"RangeNotCollated", 2, 3, 3, false, "2|2|2|3|3|3"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no pages, print succeeds without opening a job at all.
TEST_F(PagePrinterTest, PrintWithoutPagesSendsNothing) {
    RecordingTarget target(printer);
    EXPECT_TRUE(printer.print(target));
    EXPECT_TRUE(target.events.empty());
}

// abortOnCancel selects whether a cancelled job is ended or aborted; events is the expected event
// list, each word followed by one space.
struct CancelCase {
    const char* name;
    bool abortOnCancel;
    const char* events;
};
void PrintTo(const CancelCase& c, std::ostream* os) {
    *os << c.name;
}

class CancelTest : public PagePrinterTest, public ::testing::WithParamInterface<CancelCase> {};

// The expected events show page 1 and the break after it going out before printing stops; page 2
// is never drawn.
TEST_P(CancelTest, StopsAtTheNextPage) {
    recordPages(3);
    printer.setCopies(2);
    printer.setAbortOnCancel(GetParam().abortOnCancel);
    printer.setTitle(QStringLiteral("Report"));
    ScriptedInteraction ui;
    ui.requestCancel();   // a Cancel left over from earlier work does not count
    ui.cancelAtCheck = 2; // Cancel pressed while page 1 is sent
    RecordingTarget target(printer);
    // A cancelled print reports false, and the copy count is still put back.
    EXPECT_FALSE(printer.print(target, &ui));
    std::string events;
    for (const auto& e : target.events)
        events += e + " ";
    EXPECT_EQ(events, GetParam().events);
    EXPECT_EQ(target.copies(), 7);
    EXPECT_EQ(ui.caption, "Report");
    EXPECT_FALSE(ui.progressVisible);
    ASSERT_FALSE(ui.labels.empty());
    // The last label is for page 1, the page being sent when Cancel came; it gives the total and
    // the copies because the range starts at page 1.
    EXPECT_EQ(ui.labels.back(), "Sending Pages To Printer|Page 1 of 3 x 2 Copies");
}

INSTANTIATE_TEST_SUITE_P(Print, CancelTest,
                         ::testing::Values(CancelCase{"EndsTheJob", false, "begin 1 | end "},
                                           CancelCase{"AbortsTheJob", true, "begin 1 | abort "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PagePrinterTest, ProgressCountsPagesSent) {
    recordPages(3);
    printer.setPrintFromPage(2);
    printer.setPrintToPage(3);
    ScriptedInteraction ui;
    RecordingTarget target(printer);
    EXPECT_TRUE(printer.print(target, &ui));
    // Positions are the percent of the range sent: with two pages, 1 of 2 gives 50 and 2 of 2
    // gives 100.
    EXPECT_EQ(ui.positions, (std::vector<int>{50, 100}));
    // No total when the range does not start at page 1.
    EXPECT_EQ(ui.labels, (std::vector<std::string>{"Sending Pages To Printer|Page 2",
                                                   "Sending Pages To Printer|Page 3"}));
    EXPECT_FALSE(ui.progressVisible);

    // Without the progress display nothing is shown and Cancel is not looked at.
    printer.setShowProgress(false);
    ScriptedInteraction quiet;
    // This would cancel at the first check; the print still succeeds because no check is made
    // without the progress display.
    quiet.cancelAtCheck = 1;
    RecordingTarget again(printer);
    EXPECT_TRUE(printer.print(again, &quiet));
    EXPECT_TRUE(quiet.positions.empty());
}

TEST_F(PagePrinterTest, PrinterErrorsPassOnAndNothingHalfPrintedGoesOut) {
    recordPages(3);
    // The refused job throws from beginJob, and print lets that exception out with its own
    // message; the copy count is 7 afterwards all the same.
    RecordingTarget refusing(printer);
    refusing.failBegin = true;
    try {
        printer.print(refusing);
        FAIL() << "no error";
    } catch (const EPagePrinter& e) {
        EXPECT_STREQ(e.what(), "printer refused");
    }
    EXPECT_EQ(refusing.copies(), 7);

    RecordingTarget jamming(printer);
    // The second break fails after pages 1 and 2 are drawn; print aborts the open job, hides the
    // progress and passes the error on.
    jamming.failNewPageAt = 2;
    ScriptedInteraction ui;
    EXPECT_THROW(printer.print(jamming, &ui), EPagePrinter);
    EXPECT_EQ(jamming.events.back(), "abort");
    EXPECT_FALSE(jamming.jobOpen());
    EXPECT_EQ(jamming.copies(), 7);
    EXPECT_FALSE(ui.progressVisible);
}

// --- PDF ------------------------------------------------------------------------------------

TEST_F(PagePrinterTest, PdfHasEveryPageWithItsTexts) {
    // The pages are drawn with 20 mm margins, then written as PDF and read back for page count,
    // paper name and text.
    printer.setMarginLeft(20);
    printer.setMarginTop(20);
    test::drawTextPages(printer, 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    writePdfPages(printer, QFile::encodeName(path).toStdString());
    QString error;
    EXPECT_EQ(test::pdfPageCount(path, &error), 3) << error.toStdString();
    const test::ToolRun info = test::runTool(test::popplerTool("ZARN_PDFINFO", "pdfinfo"), {path});
    EXPECT_TRUE(info.output.contains(QStringLiteral("(A4)"))) << info.output.toStdString();
    const QString text = test::pdfText(path);
    // Every line that test::pageTexts gives for each of the three pages has to appear in the
    // extracted text.
    for (int page = 1; page <= 3; ++page)
        for (const QString& line : test::pageTexts(page, 3))
            EXPECT_TRUE(text.contains(line)) << line.toStdString();
    // No leftovers beside the file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Two targets that cannot be written: one in a folder that does not exist and one whose name is
// taken by a folder.
TEST_F(PagePrinterTest, PdfToAnUnwritablePlaceFailsNamingTheTargetAndLeavesNothing) {
    recordPages(1);
    QTemporaryDir dir;
    struct Case {
        QString target;
        const char* reason;
    } cases[] = {{dir.filePath(QStringLiteral("missing/report.pdf")), "No such file or directory"},
                 {dir.filePath(QStringLiteral("folder.pdf")), "it is a folder"}};
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.pdf")));
    for (const auto& c : cases) {
        try {
            writePdfPages(printer, QFile::encodeName(c.target).toStdString());
            // ADD_FAILURE rather than FAIL, so the loop goes on to the other case.
            ADD_FAILURE() << c.target.toStdString() << " was written";
        } catch (const EPagePrinter& e) {
            const std::string message = e.what();
            // The message has to name the target path and the reason, and must not contain ".tmp".
            EXPECT_NE(message.find(c.target.toStdString()), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_EQ(message.find(".tmp"), std::string::npos) << message;
        }
    }
    // The folder in the way is left as it was, and no other entry, hidden ones included, remains
    // in the directory.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder.pdf"))).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("folder.pdf")});
}

} // namespace
} // namespace zarn
