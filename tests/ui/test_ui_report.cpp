// SPDX-License-Identifier: GPL-3.0-or-later
// The results report as composed on the page printer: table fitting, page frame and shading,
// comments, margins, the wait notice, the logo and the PDF output. Pages are checked by
// replaying them onto a recording paint engine.
#include "ReportRecorder.h"
#include "core/grid/StringGridData.h"
#include "core/structfile/StructFile.h"
#include "print/PagePrinter.h"
#include "print/PdfPrintTarget.h"
#include "print/ResultsReport.h"
#include "support/ScriptedInteraction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace zarn;
using namespace zarn::test;

namespace {

// A results view of three columns: a heading row and `rows` rows "row N".
struct View {
    StringGridData grid{3, 1};
    // content.grid points at this View's own grid, so a View must stay where it was built. A copy
    // of the View would still point at the original's grid.
    ReportContent content;

    // Row 0 is the heading row, so View(3) gives four grid rows. The middle column holds two lines
    // joined by a carriage return, and the tests later find them as the separate texts "first" and
    // "second".
    explicit View(int rows, int comments = 0) {
        grid.setRowCount(rows + 1);
        grid.setCell(0, 0, "HEAD-A");
        grid.setCell(1, 0, "HEAD-B");
        grid.setCell(2, 0, "HEAD-C");
        // Only the first column is centred; the other columns keep the grid's default alignment.
        grid.setColAlignment(0, TSAlign::alsCenter);
        for (int r = 1; r <= rows; ++r) {
            grid.setCell(0, r, "row " + std::to_string(r));
            grid.setCell(1, r, "first\rsecond");
            grid.setCell(2, r, "x");
        }
        content.grid = &grid;
        // waitNoticeWhileComposing expects this text to be the first progress label, with "|"
        // appended.
        content.waitText = "Please wait";
        for (int i = 1; i <= comments; ++i)
            content.comments.setLine(i, "comment " + std::to_string(i));
    }
};

// Gives the view's heading a logo: a picture of `size` in one colour, saved in `dir`.
bool useLogo(View& view, const QTemporaryDir& dir, QSize size, const QColor& colour) {
    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    // The picture has one colour at the requested size, so only its proportions matter for the
    // scaling checks.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // The path is set in the heading before the picture is saved. A failed save still leaves the
    // path set, which is why the caller checks the returned result.
    view.content.heading.setText(PrintoutHeading::Logo, logo.toStdString());
    // Mode 1 turns the logo on. logoReplacesOperatorLines shows that mode 0 brings the operator
    // lines back.
    view.content.heading.setLogoMode(1);
    return image.save(logo);
}

// The lowest a table or text line may reach: the footers' 10 mm stay free.
int lowestLine(const TPagePrinter& prn) {
    // Example: origin y plus the printable height in pixels, minus 10 mm in pixels, which is about
    // 118 pixels at 300 dpi (10 / 25.4 × 300 = 118.1).
    return prn.drawOrigin().y() + prn.unitsToPixelsY(prn.printableHeight()) -
           prn.unitsToPixelsY(10);
}

// Millimetres to vertical printer pixels. This shorthand is used for the heading's 30 mm line.
int pixelsY(const TPagePrinter& prn, double mm) {
    return prn.unitsToPixelsY(mm);
}

} // namespace

// Every slot composes onto the shared page printer prn_ and then replays pages through drawnPage
// to inspect what was drawn. Tests that compose twice read the pages right after each compose,
// because a successful compose replaces the printer's document.
class ReportTest : public QObject {
    Q_OBJECT
private:
    // Shared by all slots. init puts the geometry and orientation back before each one, because
    // some rows switch the dpi or turn the page to landscape.
    TPagePrinter prn_;

private slots:
    void init() {
        // QtTest calls init before every test function, so a dpi changed by shadingOnlyAbove250Dpi
        // does not carry into the next test.
        prn_.setFixedGeometry(a4At(300));
        prn_.setOrientation(TPrinterOrientation::poPortrait);
    }

    // Both columns have the same width at each step, so the expected table width is 2 × (width −
    // shrink × step).
    void fitColumns_data() {
        QTest::addColumn<int>("width");     // each of two columns at step 0
        QTest::addColumn<int>("shrink");    // less per font step
        QTest::addColumn<int>("available"); // for the whole table
        QTest::addColumn<int>("step");
        QTest::newRow("fits at once") << 100 << 5 << 500 << 0;
        // 200 needed against 200 available is accepted at step 0, so a table exactly as wide as
        // the room counts as fitting.
        QTest::newRow("fits exactly") << 100 << 5 << 200 << 0;
        // 150 available: step 4 gives 2 × 80 = 160, which is too wide, and step 5 gives 2 × 75 =
        // 150, which fits.
        QTest::newRow("fits after five steps") << 100 << 5 << 150 << 5;
        // The search stops at MaxFontStep, and the width reported is the one at that step even
        // though it still exceeds the room.
        QTest::newRow("never fits") << 1000 << 5 << 10 << ResultsReport::MaxFontStep;
    }
    void fitColumns() {
        QFETCH(int, width);
        QFETCH(int, shrink);
        QFETCH(int, available);
        QFETCH(int, step);
        const ColumnFit fit =
            ResultsReport::fitColumns(2, available, [&](int, int s) { return width - shrink * s; });
        QCOMPARE(fit.fontStep, step);
        // The width is checked at the chosen step, not at step 0, so fitColumns must report the
        // width it actually settled on.
        QCOMPARE(fit.tableWidth, 2 * (width - shrink * step));
    }

    // Narrowing the widest columns to one common width; the others keep theirs.
    void narrowWidest_data() {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("available");
        QTest::addColumn<QList<int>>("narrowed");
        // 100 + 200 = 300 exactly fills the room, so nothing changes.
        QTest::newRow("fits") << QList<int>{100, 200} << 300 << QList<int>{100, 200};
        // 50 and 60 keep their widths, which leaves 310 − 110 = 200 for the widest column.
        QTest::newRow("one wide") << QList<int>{50, 1000, 60} << 310 << QList<int>{50, 200, 60};
        // Only 50 stays. The remaining 250 − 50 = 200 is shared by both wide columns, giving 100
        // each, so 900 is narrowed too because it exceeds that share.
        QTest::newRow("two wide") << QList<int>{50, 1000, 900} << 250 << QList<int>{50, 100, 100};
        // Two equal columns share 100 as 50 each.
        QTest::newRow("all alike") << QList<int>{100, 100} << 100 << QList<int>{50, 50};
        // With no room the test expects a floor of 1 per column, not 0.
        QTest::newRow("no room") << QList<int>{100, 100} << 0 << QList<int>{1, 1};
    }
    void narrowWidest() {
        QFETCH(QList<int>, widths);
        QFETCH(int, available);
        QFETCH(QList<int>, narrowed);
        const std::vector<int> out =
            ResultsReport::narrowWidest(std::vector<int>(widths.begin(), widths.end()), available);
        QCOMPARE(QList<int>(out.begin(), out.end()), narrowed);
    }

    // One long cell neither shrinks the table below the least font size nor reaches past the
    // margins: its column is narrowed and its text wrapped at word boundaries (inside a word
    // only when the word alone is too wide), and no character is lost.
    void longCellWrapsInItsColumn_data() {
        QTest::addColumn<QString>("place");
        const QString words = QStringLiteral("Sub-distribution board in the cellar beside the "
                                             "boiler room, circuit 3 ");
        // left(120) cuts the repeated phrase to 120 characters, and trimmed drops a space at
        // either end.
        QTest::newRow("120 characters") << words.repeated(2).left(120).trimmed();
        QTest::newRow("840 characters") << words.repeated(12).left(840).trimmed();
        // 2000 copies of one letter with no space, so the wrap has to break inside the word.
        QTest::newRow("one long word") << QString(2000, QLatin1Char('W'));
    }
    void longCellWrapsInItsColumn() {
        QFETCH(QString, place);
        View view(3);
        // The font starts at 10 points; the font step counts down from this size.
        view.content.gridFont = FontSpec{"DejaVu Sans Mono", 10};
        // The long text goes into the middle column of the second data row.
        view.grid.setCell(1, 2, place.toStdString());
        ResultsReport report(prn_);
        report.compose(view.content);
        const int x0 = prn_.drawOrigin().x();
        const int pw = prn_.unitsToPixelsX(prn_.printableWidth());
        // The test expects 2 mm kept free on each side of the printable width.
        const int sideGap = prn_.unitsToPixelsX(2);
        QVERIFY(report.tableX() >= x0 + sideGap);
        QVERIFY(report.tableX() + report.columns().tableWidth <= x0 + pw - sideGap);
        // The font step may not shrink the 10-point table font below LeastTablePoints.
        QVERIFY(report.columns().fontStep <= 10 - ResultsReport::LeastTablePoints);
        QString printed;
        for (int p = 1; p <= prn_.pageCount(); ++p) {
            for (const auto& t : drawnPage(prn_, p).texts) {
                if (t.at.y() < prn_.drawOrigin().y() + prn_.unitsToPixelsY(30))
                    continue; // the heading
                // Table texts stay at 7 points or more, inside the table.
                if (t.font.pixelSize() > 0)
                    QVERIFY2(t.font.pixelSize() >= qRound(7 * 300 / 72.0), qPrintable(t.text));
                // The right end is measured with the metrics of the font each text was drawn with.
                const int right = qRound(t.at.x()) + QFontMetrics(t.font).horizontalAdvance(t.text);
                QVERIFY2(right <= report.tableX() + report.columns().tableWidth,
                         qPrintable(t.text));
                // Only pieces of the long cell are collected: in the one-word case by the letter
                // W, otherwise as substrings of place.
                if (t.text.contains(QLatin1Char('W')) || place.contains(t.text))
                    printed += t.text;
            }
        }
        // Spaces are removed from both sides because breaks at word boundaries may drop them.
        // Every other character must come back, in order.
        QCOMPARE(printed.remove(QLatin1Char(' ')), QString(place).remove(QLatin1Char(' ')));
    }

    void shadingOnlyAbove250Dpi_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("shaded");
        // Shading is expected strictly above 250 dpi, so 250 itself is unshaded.
        QTest::newRow("300 dpi") << 300 << true;
        QTest::newRow("250 dpi") << 250 << false;
        QTest::newRow("200 dpi") << 200 << false;
    }
    void shadingOnlyAbove250Dpi() {
        QFETCH(int, dpi);
        QFETCH(bool, shaded);
        // Replaces the 300 dpi geometry that init set.
        prn_.setFixedGeometry(a4At(dpi));
        View view(3);
        ResultsReport(prn_).compose(view.content);
        const DrawnPage page = drawnPage(prn_, 1);
        // The grey is compared by exact colour value against the recorded fills.
        const QColor grey(229, 229, 229);
        QCOMPARE(page.fillsOf(grey) > 0, shaded);
        // The heading row's cells are shaded like the frame.
        const int headerTop = prn_.drawOrigin().y() + pixelsY(prn_, 30);
        int headerFills = 0;
        for (const auto& [rect, colour] : page.fills)
            headerFills += colour == grey && qRound(rect.top()) == headerTop;
        QCOMPARE(headerFills, shaded ? 3 : 0);
        // Lines and texts stay either way.
        QVERIFY(page.lines > 0);
        for (const char* text : {"HEAD-A", "row 1", "row 3", "second", "Operator:"})
            QVERIFY2(page.has(QString::fromLatin1(text)), text);
    }

    void commentsSpillOntoPagesWithoutHeadingRow() {
        // Every comment line is filled, far more than fit under a three-row table.
        View view(3, PrintoutComments::LineCount);
        ResultsReport(prn_).compose(view.content);
        // The test expects the comments to need at least two pages after the first.
        QVERIFY(prn_.pageCount() >= 3);
        const DrawnPage first = drawnPage(prn_, 1);
        QCOMPARE(first.count(QStringLiteral("HEAD-A")), 1);
        QCOMPARE(first.count(QStringLiteral("Operator:")), 1);
        // With this many comments none are placed on page 1; compare fewCommentsGoBelowTheTable.
        QVERIFY(!first.has(QStringLiteral("comment 1")));
        // expected carries the next comment number across pages, so order is checked across page
        // breaks and not only within a page.
        int expected = 1;
        for (int p = 2; p <= prn_.pageCount(); ++p) {
            const DrawnPage page = drawnPage(prn_, p);
            QVERIFY(!page.has(QStringLiteral("HEAD-A")));
            // Frame and heading once per page, so a PDF holds each text once.
            QCOMPARE(page.count(QStringLiteral(" -%1- ").arg(p)), 1);
            QCOMPARE(page.count(QStringLiteral("Operator:")), 1);
            double lastY = 0;
            for (const auto& t : page.texts) {
                if (!t.text.startsWith(QLatin1String("comment ")))
                    continue;
                QCOMPARE(t.text, QStringLiteral("comment %1").arg(expected));
                // lastY restarts at 0 on each page, and every comment must sit lower than the one
                // before it.
                QVERIFY(t.at.y() > lastY);
                lastY = t.at.y();
                ++expected;
            }
        }
        // expected reaches LineCount + 1 only if comments 1 to LineCount were each seen once, in
        // sequence.
        QCOMPARE(expected, PrintoutComments::LineCount + 1); // each once, in order
    }

    void fewCommentsGoBelowTheTable() {
        View view(3, 3);
        ResultsReport(prn_).compose(view.content);
        // Three comments fit under a three-row table, so a single page is expected.
        QCOMPARE(prn_.pageCount(), 1);
        const DrawnPage page = drawnPage(prn_, 1);
        QVERIFY(page.has(QStringLiteral("comment 3")));
        // find returns the drawn text. The comparison uses baseline y values, so comment 1 must
        // lie below the last row.
        QVERIFY(page.find(QStringLiteral("comment 1"))->at.y() >
                page.find(QStringLiteral("row 3"))->at.y());
    }

    // Lead lines (a printed comparison's counts) open the first page between the heading and
    // the table, each once and in order; more than a page holds go on to the next page, and
    // the comments still follow the table.
    void leadLinesOpenTheFirstPage_data() {
        QTest::addColumn<int>("lines");
        QTest::newRow("a few") << 3;
        // 150 lead lines are more than one page holds, which forces a break inside the lead block.
        QTest::newRow("more than a page") << 150;
    }
    void leadLinesOpenTheFirstPage() {
        QFETCH(int, lines);
        View view(3, 2);
        for (int i = 1; i <= lines; ++i)
            view.content.leadLines.push_back("lead " + std::to_string(i));
        ResultsReport(prn_).compose(view.content);
        // Lead lines must not enter the footers' 10 mm.
        const int limit = lowestLine(prn_);
        // The texts as drawn, page by page and from the top.
        QStringList order;
        for (int p = 1; p <= prn_.pageCount(); ++p) {
            const DrawnPage page = drawnPage(prn_, p);
            double lastY = 0;
            for (const auto& t : page.texts) {
                const bool lead = t.text.startsWith(QLatin1String("lead "));
                // Within a page each lead line must lie lower than the previous one and above the
                // footer limit.
                if (lead) {
                    QVERIFY(t.at.y() > lastY);
                    QVERIFY2(t.at.y() <= limit, qPrintable(t.text));
                    lastY = t.at.y();
                }
                // Only lead lines, the heading row's first cell, the data rows' first cells and
                // the comments are gathered, so their order in the document can be compared.
                if (lead || t.text == QLatin1String("HEAD-A") ||
                    t.text.startsWith(QLatin1String("row ")) ||
                    t.text.startsWith(QLatin1String("comment ")))
                    order << t.text;
            }
        }
        QStringList expected;
        for (int i = 1; i <= lines; ++i)
            expected << QStringLiteral("lead %1").arg(i);
        expected << QStringLiteral("HEAD-A") << QStringLiteral("row 1") << QStringLiteral("row 2")
                 << QStringLiteral("row 3") << QStringLiteral("comment 1")
                 << QStringLiteral("comment 2");
        // The expected order is every lead line, then the heading row, the three rows, then the
        // two comments.
        QCOMPARE(order, expected);
        // Even with 150 lead lines, the first one is on page 1.
        QVERIFY(drawnPage(prn_, 1).has(QStringLiteral("lead 1")));
    }

    void emptyCommentLinesPrintNothing() {
        View off(3);
        // Switches "001" for the reference view, which has no comment lines filled.
        off.content.comments.setSwitches("001");
        ResultsReport(prn_).compose(off.content);
        // Read immediately, because the next compose replaces prn_'s document.
        const QStringList withoutComments = drawnPage(prn_, 1).textList();

        View empty(3);
        // Every comment line is set to an empty string, and the switches start with 1 instead of
        // 0.
        for (int i = 1; i <= PrintoutComments::LineCount; ++i)
            empty.content.comments.setLine(i, "");
        empty.content.comments.setSwitches("101");
        ResultsReport(prn_).compose(empty.content);
        QCOMPARE(prn_.pageCount(), 1);
        QStringList withEmpty = drawnPage(prn_, 1).textList();
        // Identical text lists on identical single pages mean the empty lines added neither text
        // nor space that moved other texts. Positions are not compared.
        QCOMPARE(withEmpty, withoutComments);
    }

    void pageNumbersFollowTheSwitch() {
        View view(2);
        // Only the third switch character differs between the two composes: "100" prints no page
        // number, and "101" prints " -1- ".
        view.content.comments.setSwitches("100");
        ResultsReport(prn_).compose(view.content);
        QVERIFY(!drawnPage(prn_, 1).has(QStringLiteral(" -1- ")));
        view.content.comments.setSwitches("101");
        ResultsReport(prn_).compose(view.content);
        QVERIFY(drawnPage(prn_, 1).has(QStringLiteral(" -1- ")));
    }

    void invalidMarginComposesNothing_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("text");
        // named is the wording the error message must contain.
        QTest::addColumn<QString>("named");
        QTest::newRow("letters") << int(MarginSide::Left) << "abc"
                                 << "left margin";
        // An empty margin text is refused rather than read as zero.
        QTest::newRow("empty") << int(MarginSide::Bottom) << ""
                               << "bottom margin";
        // A text with both a comma and a point holds two decimal marks.
        QTest::newRow("two marks") << int(MarginSide::Top) << "1,2.3"
                                   << "top margin";
    }
    void invalidMarginComposesNothing() {
        QFETCH(int, side);
        QFETCH(QString, text);
        QFETCH(QString, named);
        View view(2);
        ResultsReport report(prn_);
        report.compose(view.content);
        QCOMPARE(prn_.pageCount(), 1);
        // The document pointer from the valid compose, kept to show that a refused compose leaves
        // it in place.
        const PageSource* before = prn_.document();

        view.content.margins.setText(static_cast<MarginSide>(side), text.toStdString());
        try {
            // compose must throw EMarginError; if it returns normally, QFAIL is reached.
            report.compose(view.content);
            QFAIL("no error");
        } catch (const EMarginError& e) {
            QVERIFY2(QString::fromStdString(e.what()).contains(named), e.what());
        }
        QCOMPARE(prn_.pageCount(), 1);
        // Pointer equality shows the failed compose did not replace the document.
        QCOMPARE(prn_.document(), before); // the previous document stays as it was
    }

    void decimalCommaOrPointGiveTheSameMargin() {
        for (const char* text : {"2,5", "2.5"}) {
            View view(1);
            view.content.margins.setText(MarginSide::Left, text);
            ResultsReport(prn_).compose(view.content);
            // 2.5 in either notation gives marginLeft 25.0, ten times the typed value. Each pass
            // composes a fresh View.
            QCOMPARE(prn_.marginLeft(), 25.0);
        }
    }

    // A view without rows still prints the page frame and heading, comments below it.
    void emptyViewKeepsHeading() {
        // No data rows, only the grid's heading row, and one comment.
        View view(0, 1);
        ResultsReport(prn_).compose(view.content);
        QCOMPARE(prn_.pageCount(), 1);
        const DrawnPage page = drawnPage(prn_, 1);
        QVERIFY(page.has(QStringLiteral("Operator:")));
        QVERIFY(page.has(QStringLiteral("comment 1")));
        // Without data rows the table's heading row is not printed either.
        QVERIFY(!page.has(QStringLiteral("HEAD-A")));
        // The comment still has to start below the heading's 30 mm line.
        QVERIFY(page.find(QStringLiteral("comment 1"))->at.y() >
                prn_.drawOrigin().y() + pixelsY(prn_, 30));
    }

    void waitNoticeWhileComposing() {
        // 40 rows give the composition enough work to report several progress steps.
        View view(40);
        ScriptedInteraction ui;
        ResultsReport(prn_).compose(view.content, &ui);
        // The first label is waitText with "|" appended.
        QCOMPARE(ui.labels.front(), std::string("Please wait|"));
        // Positions must end at 100 and never go back. After compose the progress is hidden, and
        // the cancel button flag remains set.
        QCOMPARE(ui.positions.back(), 100);
        QVERIFY(std::is_sorted(ui.positions.begin(), ui.positions.end()));
        QVERIFY(!ui.progressVisible);
        QVERIFY(ui.cancelButtonVisible);
    }

    void logoReplacesOperatorLines() {
        QTemporaryDir dir;
        View view(1);
        view.content.heading.setText(PrintoutHeading::Op1, "OPERATOR-LINE");
        // Confirms the picture file was written before composing.
        QVERIFY(useLogo(view, dir, {80, 40}, Qt::red));
        // Kept so a path that was never saved can be built from it.
        const std::string logo = view.content.heading.text(PrintoutHeading::Logo);
        ResultsReport(prn_).compose(view.content);
        DrawnPage page = drawnPage(prn_, 1);
        // One image is drawn, and the operator line is gone.
        QCOMPARE(page.images, 1);
        QVERIFY(!page.has(QStringLiteral("OPERATOR-LINE")));

        // Appending x names a file that does not exist, so no logo is read and the operator line
        // returns.
        view.content.heading.setText(PrintoutHeading::Logo, logo + "x");
        ResultsReport(prn_).compose(view.content);
        page = drawnPage(prn_, 1);
        QCOMPARE(page.images, 0);
        QVERIFY(page.has(QStringLiteral("OPERATOR-LINE")));

        // Mode 0 with the path still pointing at the missing file also prints the operator line.
        view.content.heading.setLogoMode(0);
        ResultsReport(prn_).compose(view.content);
        QVERIFY(drawnPage(prn_, 1).has(QStringLiteral("OPERATOR-LINE")));
    }

    // The logo's path comes with any structure file: only a regular file under the picture
    // limit is read. A FIFO (which would block the open), a folder, a device, a file over the
    // limit, a file that is no picture and a missing one give no logo: the heading shows the
    // operator lines instead, and the user is told once, naming the file, however often the
    // report is composed.
    void unusableLogo_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << QStringLiteral("fifo");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("device") << QStringLiteral("device");
        QTest::newRow("over the limit") << QStringLiteral("large");
        QTest::newRow("no picture") << QStringLiteral("junk");
        QTest::newRow("missing") << QStringLiteral("missing");
    }
    void unusableLogo() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString logo = dir.filePath(QStringLiteral("logo.png"));
        if (kind == QStringLiteral("fifo")) {
            // mkfifo returns 0 on success. Opening a FIFO for reading waits until a writer
            // appears.
            QCOMPARE(::mkfifo(QFile::encodeName(logo).constData(), 0600), 0);
        } else if (kind == QStringLiteral("folder")) {
            // A folder carrying the picture's file name.
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("logo.png")));
        } else if (kind == QStringLiteral("device")) {
            // A character device that yields data without end.
            logo = QStringLiteral("/dev/zero");
        } else if (kind == QStringLiteral("junk")) {
            QFile junk(logo);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            // 5000 identical bytes, which is no picture.
            junk.write(QByteArray(5000, '\x7f'));
        } else if (kind == QStringLiteral("large")) {
            QImage image(80, 40, QImage::Format_RGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(logo));
            QFile grown(logo);
            // A valid PNG is padded by resize to one byte over MaxPictureBytes, so only its size
            // rules it out. The "missing" case creates nothing.
            QVERIFY(grown.resize(qint64(structfile::MaxPictureBytes) + 1));
        }
        View view(1);
        view.content.heading.setText(PrintoutHeading::Op1, "OPERATOR-LINE");
        view.content.heading.setText(PrintoutHeading::Op2, "Street 5");
        view.content.heading.setText(PrintoutHeading::Logo, logo.toStdString());
        view.content.heading.setLogoMode(1);
        ScriptedInteraction ui;
        ResultsReport report(prn_);
        report.compose(view.content, &ui);
        // Composed twice with the same interaction, so a message count of 1 shows the warning is
        // not repeated.
        report.compose(view.content, &ui);
        const DrawnPage page = drawnPage(prn_, 1);
        QCOMPARE(page.images, 0);
        QVERIFY(page.has(QStringLiteral("OPERATOR-LINE")));
        QVERIFY(page.has(QStringLiteral("Street 5")));
        QCOMPARE(ui.messages.size(), size_t(1));
        QCOMPARE(ui.messages[0].type, DialogType::Warning);
        // The warning must contain the full path of the file that was refused.
        QVERIFY2(ui.messages[0].text.find(logo.toStdString()) != std::string::npos,
                 ui.messages[0].text.c_str());
    }

    // A comment line longer than the printable width is wrapped at spaces (inside a word only
    // when the word alone is too wide): every part stays inside the frame, no character is
    // lost, the parts keep their order, and the page break rule holds for the parts.
    void longCommentLinesWrap_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("count"); // comment lines of that text
        const QString words = QStringLiteral("Insulation of the sub-distribution board measured "
                                             "after the repair of the kitchen circuit ");
        // About four times the phrase on one comment line, too wide for one printed line.
        QTest::newRow("words") << words.repeated(4).trimmed() << 1;
        QTest::newRow("one long word") << QString(300, QLatin1Char('W')) << 1;
        // 200 wrapping lines cross page breaks, so the break rule is checked on the wrapped parts.
        QTest::newRow("200 long lines") << words.repeated(2).trimmed() << 200;
    }
    void longCommentLinesWrap() {
        QFETCH(QString, line);
        QFETCH(int, count);
        View view(3);
        for (int i = 1; i <= count; ++i)
            view.content.comments.setLine(i, line.toStdString());
        ResultsReport report(prn_);
        report.compose(view.content);
        // Read after compose; the measurements below use this font.
        const QFont font = report.commentFont();
        const QFontMetrics fm(font);
        // The right limit is the printable right edge minus 2 mm.
        const int right = prn_.drawOrigin().x() + prn_.unitsToPixelsX(prn_.printableWidth()) -
                          prn_.unitsToPixelsX(2);
        const int limit = lowestLine(prn_);
        QString printed;
        int parts = 0;
        for (int p = 1; p <= prn_.pageCount(); ++p) {
            for (const auto& t : drawnPage(prn_, p).texts) {
                // Table and heading texts that are not comments.
                static const QStringList others = {
                    QStringLiteral("HEAD-A"),    QStringLiteral("HEAD-B"),
                    QStringLiteral("HEAD-C"),    QStringLiteral("first"),
                    QStringLiteral("second"),    QStringLiteral("x"),
                    QStringLiteral("Operator:"), QStringLiteral("Test Site:")};
                if (t.text.isEmpty() || others.contains(t.text) ||
                    t.text.startsWith(QLatin1String("row ")) || t.text.startsWith(QLatin1Char(' ')))
                    continue; // not a comment (the page number is " -n- ")
                // One pixel of slack allows for the rounding between positions and metrics.
                QVERIFY2(t.at.x() + fm.horizontalAdvance(t.text) <= right + 1, qPrintable(t.text));
                QVERIFY(t.at.y() <= limit);
                printed += t.text;
                ++parts;
            }
        }
        QString expected;
        for (int i = 0; i < count; ++i)
            expected += line;
        // The spaces at the breaks are dropped; every other character is there, in order.
        QCOMPARE(QString(printed).remove(QLatin1Char(' ')), expected.remove(QLatin1Char(' ')));
        // More parts than lines shows at least one line was wrapped.
        QVERIFY(parts > count);
    }

    // The comment font is the comments dialog's, or the nearest font of its metrics; never a
    // monospaced one.
    void commentFontIsTheDialogsFont() {
        View view(1, 1);
        ResultsReport report(prn_);
        report.compose(view.content);
        const QFont font = report.commentFont();
        // Only the requested family is compared here.
        QCOMPARE(font.families().front(), QStringLiteral("MS Sans Serif"));
        // At 300 dpi this is 11 × 300 / 96 = 34.375, rounded to 34 pixels.
        QCOMPARE(font.pixelSize(), qRound(11 * prn_.pixelsPerInchY() / 96.0));
        // QFontInfo reports the font actually matched on this system, which may differ from the
        // requested family.
        const QFontInfo used(font);
        QVERIFY2(!used.fixedPitch(), qPrintable(used.family()));
        // The matched family must be one of commentFontFamilies or have "Sans" in its name.
        QVERIFY(ResultsReport::commentFontFamilies().contains(used.family()) ||
                used.family().contains(QLatin1String("Sans")));
        const DrawnPage page = drawnPage(prn_, 1);
        QVERIFY(!QFontInfo(page.find(QStringLiteral("comment 1"))->font).fixedPitch());
        // The heading is printed in the font of the same metrics, not a wider stand-in.
        QCOMPARE(QFontInfo(page.find(QStringLiteral("Operator:"))->font).family(), used.family());
    }

    // A row taller than a page is split over pages, each with the heading row; no line of any
    // cell is lost, no page is blank, and nothing goes below the footer reserve.
    void rowTallerThanAPageIsSplit_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("lines");
        // 80 lines per cell in ten rows; several rows are each taller than a page.
        QTest::newRow("10 rows of 80 lines") << 10 << 80;
        QTest::newRow("one row of 300 lines") << 1 << 300;
        // Rows that fit their pages without splitting.
        QTest::newRow("rows that just fit") << 6 << 40;
    }
    void rowTallerThanAPageIsSplit() {
        QFETCH(int, rows);
        QFETCH(int, lines);
        View view(rows);
        for (int r = 1; r <= rows; ++r) {
            std::string cell;
            for (int l = 1; l <= lines; ++l)
                cell += (l > 1 ? "\r" : "") + ("r" + std::to_string(r) + "l" + std::to_string(l));
            view.grid.setCell(1, r, cell);
        }
        ResultsReport(prn_).compose(view.content);
        const int limit = lowestLine(prn_);
        QStringList seen;
        for (int p = 1; p <= prn_.pageCount(); ++p) {
            const DrawnPage page = drawnPage(prn_, p);
            // The heading row is repeated exactly once on every page.
            QCOMPARE(page.count(QStringLiteral("HEAD-A")), 1);
            int onPage = 0;
            for (const auto& t : page.texts) {
                // Keeps the "r<row>l<line>" texts. "row N" is excluded explicitly because it also
                // starts with r.
                if (t.text.startsWith(QLatin1Char('r')) && t.text.contains(QLatin1Char('l')) &&
                    !t.text.startsWith(QLatin1String("row"))) {
                    seen << t.text;
                    ++onPage;
                    QVERIFY2(t.at.y() <= limit, qPrintable(t.text));
                    // A row continued here names itself again: its number and last column.
                    const QString row = t.text.mid(1, t.text.indexOf(QLatin1Char('l')) - 1);
                    QVERIFY2(page.has(QStringLiteral("row ") + row),
                             qPrintable(QStringLiteral("page %1 lacks row %2").arg(p).arg(row)));
                }
            }
            int rowsOnPage = 0;
            for (const auto& t : page.texts)
                rowsOnPage += t.text.startsWith(QLatin1String("row "));
            // The last column's "x" is printed once for each row shown on the page, continued rows
            // included.
            QCOMPARE(page.count(QStringLiteral("x")), rowsOnPage);
            QVERIFY2(onPage > 0, qPrintable(QStringLiteral("page %1 has no row line").arg(p)));
        }
        QStringList expected;
        for (int r = 1; r <= rows; ++r)
            for (int l = 1; l <= lines; ++l)
                expected << QStringLiteral("r%1l%2").arg(r).arg(l);
        // Every cell line must appear exactly once, in row and line order, across all pages.
        QCOMPARE(seen, expected);
    }

    // The operator's and the test site's blocks each keep to their column (the operator from
    // the indent to the middle, the test site from the middle to the frame's right band), so
    // they never overlap nor leave the paper; a line too long for its column wraps, and the
    // table starts below the heading. Footers wrap within the frame. No word is lost.
    void headingBlocksKeepToTheirColumns_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<bool>("landscape");
        const QString op120 = QStringLiteral(
            "Elektro Müller GmbH & Co. KG, Niederlassung Süd, Hauptstraße 12, 80331 München, "
            "Telefon 089 1234567, Fax 089 12345");
        const QString site120 = QStringLiteral(
            "Wohnanlage Sonnenhof, Block B, 3. OG, Eingang Nord über den Innenhof, Wohnungen "
            "3.01 bis 3.12 und Gemeinschaftsraum");
        // Three copies of the sentence cut to 200 characters.
        const QString footer200 =
            QStringLiteral("Prüfung nach DIN VDE 0100-600 und DIN VDE 0105-100; die Messwerte "
                           "gelten für den Zustand am Prüftag. ")
                .repeated(3)
                .left(200);
        QTest::newRow("two 36-character lines")
            << QStringLiteral("Elektro Müller GmbH, Hauptstraße 12")
            << QStringLiteral("Wohnanlage Sonnenhof, Block B, 3. OG") << QStringLiteral("Footer")
            << false;
        QTest::newRow("120 characters, portrait") << op120 << site120 << footer200 << false;
        QTest::newRow("120 characters, landscape") << op120 << site120 << footer200 << true;
        // Words of 80 and 300 letters force breaks inside a word.
        QTest::newRow("one long word")
            << QString(80, QLatin1Char('O')) << QString(80, QLatin1Char('S'))
            << QString(300, QLatin1Char('F')) << false;
    }
    void headingBlocksKeepToTheirColumns() {
        QFETCH(QString, op);
        QFETCH(QString, site);
        QFETCH(QString, footer);
        QFETCH(bool, landscape);
        if (landscape)
            prn_.setOrientation(TPrinterOrientation::poLandscape);
        // 40 rows spread over several pages, so every page's heading and footers are checked.
        View view(40);
        using H = PrintoutHeading;
        // The same text on all three operator lines, so the expected block is "Operator:" followed
        // by op three times.
        for (auto t : {H::Op1, H::Op2, H::Op3})
            view.content.heading.setText(t, op.toStdString());
        for (auto t : {H::Site1, H::Site2, H::Site3})
            view.content.heading.setText(t, site.toStdString());
        for (auto t : {H::Footer, H::Footer2, H::Footer3})
            view.content.heading.setText(t, footer.toStdString());
        ResultsReport(prn_).compose(view.content);
        const int x0 = prn_.drawOrigin().x();
        const int y0 = prn_.drawOrigin().y();
        const int pw = prn_.unitsToPixelsX(prn_.printableWidth());
        const int ph = prn_.unitsToPixelsY(prn_.printableHeight());
        const int middle = x0 + pw / 2;
        // 7 points in printer pixels (29 at 300 dpi); texts of exactly this pixel size are counted
        // as footers.
        const int footerPixels = qRound(7 * prn_.pixelsPerInchY() / 72.0);
        const QStringList table = {QStringLiteral("HEAD-A"), QStringLiteral("HEAD-B"),
                                   QStringLiteral("HEAD-C"), QStringLiteral("first"),
                                   QStringLiteral("second"), QStringLiteral("x")};
        for (int p = 1; p <= prn_.pageCount(); ++p) {
            const DrawnPage page = drawnPage(prn_, p);
            const DrawnText* headRow = page.find(QStringLiteral("HEAD-A"));
            QVERIFY(headRow);
            QString ops, sites, footers;
            std::vector<QRect> boxes;
            for (const auto& t : page.texts) {
                const QFontMetrics fm(t.font);
                // The box is built from the baseline: top is y minus the ascent, and height is the
                // font's line height.
                const QRect box(qRound(t.at.x()), qRound(t.at.y()) - fm.ascent(),
                                fm.horizontalAdvance(t.text), fm.height());
                // Every text, table texts included, must lie within the printable width.
                QVERIFY2(box.left() >= x0 && box.right() <= x0 + pw, qPrintable(t.text));
                if (table.contains(t.text) || t.text.startsWith(QLatin1String("row ")))
                    continue;
                if (t.text.startsWith(QLatin1Char(' ')) || t.text.isEmpty())
                    continue; // the page number
                // The table starts below the heading.
                QVERIFY2(box.bottom() < headRow->at.y() || box.top() > y0 + ph / 2,
                         qPrintable(t.text));
                if (t.font.pixelSize() == footerPixels) {
                    footers += t.text;
                } else if (box.right() < middle) {
                    ops += t.text;
                } else {
                    QVERIFY2(box.left() >= middle, qPrintable(t.text));
                    sites += t.text;
                }
                // Only heading and footer boxes are compared with each other for overlap.
                for (const QRect& other : boxes)
                    QVERIFY2(!other.intersects(box), qPrintable(t.text));
                boxes.push_back(box);
            }
            const auto bare = [](QString text) { return text.remove(QLatin1Char(' ')); };
            // Each page must repeat the complete operator, test site and footer texts.
            QCOMPARE(bare(ops), bare(QStringLiteral("Operator:") + op + op + op));
            QCOMPARE(bare(sites), bare(QStringLiteral("Test Site:") + site + site + site));
            QCOMPARE(bare(footers), bare(footer + footer + footer));
        }
    }

    // A logo far wider than high is scaled into the operator's column, its aspect ratio kept;
    // it never reaches the test site's column.
    void wideLogoFitsTheOperatorsColumn_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("400 x 100") << QSize(400, 100);
        QTest::newRow("4000 x 40") << QSize(4000, 40);
    }
    void wideLogoFitsTheOperatorsColumn() {
        QFETCH(QSize, size);
        QTemporaryDir dir;
        View view(1);
        view.content.heading.setText(PrintoutHeading::Site1,
                                     "Wohnanlage Sonnenhof, Block B, 3. OG");
        QVERIFY(useLogo(view, dir, size, Qt::blue));
        ResultsReport(prn_).compose(view.content);
        const DrawnPage page = drawnPage(prn_, 1);
        QCOMPARE(page.imageRects.size(), size_t(1));
        const QRectF r = page.imageRects.front();
        const int x0 = prn_.drawOrigin().x();
        const int middle = x0 + prn_.unitsToPixelsX(prn_.printableWidth()) / 2;
        // The image must end at or before the middle of the printable width.
        QVERIFY2(r.right() <= middle,
                 qPrintable(QStringLiteral("%1 > %2").arg(r.right()).arg(middle)));
        // Its left edge is within a pixel of x0 plus 104/3 mm, the same x as the operator rule
        // sought in noOperatorLinesNoDot.
        QVERIFY(qAbs(r.left() - (x0 + prn_.unitsToPixelsX(104.0 / 3.0))) <= 1);
        const double ratio = double(size.width()) / size.height();
        // Width divided by the original ratio must match the height within one pixel.
        QVERIFY(qAbs(r.width() / ratio - r.height()) <= 1.0); // the ratio kept, to a pixel
        const DrawnText* siteLine =
            page.find(QStringLiteral("Wohnanlage Sonnenhof, Block B, 3. OG"));
        QVERIFY(siteLine);
        QVERIFY(siteLine->at.x() > r.right());

        // Scaling 80 × 40 to height 100 gives 200 × 100, within the width bound of 1000.
        QCOMPARE(ResultsReport::logoSize({80, 40}, 100, 1000), QSize(200, 100));
        // Height 100 would need a width of 10000, so the width is capped at 1000 and the height
        // follows at 10.
        QCOMPARE(ResultsReport::logoSize({4000, 40}, 100, 1000), QSize(1000, 10));
        // A zero width gives an empty QSize.
        QCOMPARE(ResultsReport::logoSize({0, 40}, 100, 1000), QSize());
    }

    // Without operator lines there is no underline of length zero (a dot on paper).
    void noOperatorLinesNoDot() {
        View view(1);
        const int middle = prn_.drawOrigin().x() + prn_.unitsToPixelsX(prn_.printableWidth()) / 2;
        // Horizontal rules above this line belong to the heading.
        const int tableTop = prn_.drawOrigin().y() + prn_.unitsToPixelsY(30);
        // The test site's underline: a rule in the heading's right half.
        const auto siteRule = [&] {
            const auto segments = drawnPage(prn_, 1).segments;
            return std::any_of(segments.begin(), segments.end(), [&](const QLineF& l) {
                return l.dy() == 0 && l.y1() < tableTop && std::min(l.x1(), l.x2()) >= middle;
            });
        };
        ResultsReport(prn_).compose(view.content);
        for (const QLineF& line : drawnPage(prn_, 1).segments)
            QVERIFY2(line.length() > 0, "a line of length zero");
        QVERIFY(!siteRule()); // an empty test site has nothing to underline
        // Op1 and Site1 stay empty; lines set further down the blocks still have to be underlined.
        view.content.heading.setText(PrintoutHeading::Op2, "second");
        view.content.heading.setText(PrintoutHeading::Site3, "third");
        ResultsReport(prn_).compose(view.content);
        const auto segments = drawnPage(prn_, 1).segments;
        // The operator rule is sought below 4 mm from the origin, starting exactly at x0 plus
        // 104/3 mm.
        const int y = prn_.drawOrigin().y() + prn_.unitsToPixelsY(4);
        QVERIFY(std::any_of(segments.begin(), segments.end(), [&](const QLineF& l) {
            return l.dy() == 0 && l.length() > 0 && l.y1() > y &&
                   l.x1() == prn_.drawOrigin().x() + prn_.unitsToPixelsX(104.0 / 3.0);
        }));
        QVERIFY(siteRule());
    }

    // Margins that leave less than the least printable area are refused, naming the margin,
    // and the previous document stays.
    void marginsThatLeaveNoRoom_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("bottom");
        QTest::addColumn<QString>("named"); // empty: accepted
        // Top plus bottom is 30 cm, more than the A4 page height; the test expects the top margin
        // to be named.
        QTest::newRow("millimetres typed as centimetres") << "2.54"
                                                          << "2.54"
                                                          << "15"
                                                          << "15"
                                                          << "top margin";
        // Top plus bottom is 20 cm; here the bottom margin is named.
        QTest::newRow("a bottom too deep") << "2.54"
                                           << "2.54"
                                           << "2"
                                           << "18"
                                           << "bottom margin";
        // Left plus right is 14 cm, leaving about 7 cm of A4 width; the left margin is named.
        QTest::newRow("left and right") << "12"
                                        << "2"
                                        << "2.54"
                                        << "2.54"
                                        << "left margin";
        QTest::newRow("larger than the paper") << "2.54"
                                               << "30"
                                               << "2.54"
                                               << "2.54"
                                               << "right margin";
        // Top plus bottom of 19.7 cm is still accepted.
        QTest::newRow("just enough height") << "2.54"
                                            << "2.54"
                                            << "9.85"
                                            << "9.85"
                                            << "";
        // Side margins totalling 12.8 cm are accepted.
        QTest::newRow("just enough width") << "6.4"
                                           << "6.4"
                                           << "2.54"
                                           << "2.54"
                                           << "";
        // A4 is 209.97 mm wide in whole pixels at 300 dpi.
        QTest::newRow("exactly 8 cm wide") << "6.5"
                                           << "6.5"
                                           << "2.54"
                                           << "2.54"
                                           << "";
        // 13.02 cm of side margins is refused while 13 cm is accepted, so the limit lies between
        // the two.
        QTest::newRow("a fifth of a millimetre short") << "6.5"
                                                       << "6.52"
                                                       << "2.54"
                                                       << "2.54"
                                                       << "right margin";
        // Margins of zero are accepted.
        QTest::newRow("zero is raised to the offsets") << "0"
                                                       << "0"
                                                       << "0"
                                                       << "0"
                                                       << "";
    }
    void marginsThatLeaveNoRoom() {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(QString, top);
        QFETCH(QString, bottom);
        QFETCH(QString, named);
        // 200 rows give many pages, so a change in the page count can be seen.
        View view(200);
        ResultsReport report(prn_);
        report.compose(view.content);
        const int pages = prn_.pageCount();
        const PageSource* before = prn_.document();
        view.content.margins.setText(MarginSide::Left, left.toStdString());
        view.content.margins.setText(MarginSide::Right, right.toStdString());
        view.content.margins.setText(MarginSide::Top, top.toStdString());
        view.content.margins.setText(MarginSide::Bottom, bottom.toStdString());
        try {
            report.compose(view.content);
            QVERIFY2(named.isEmpty(), "accepted");
            // Accepted margins must still give fewer than 50 pages for 200 rows, that is, more
            // than four rows a page on average.
            QVERIFY(prn_.pageCount() < 200 / 4);
        } catch (const EMarginError& e) {
            QVERIFY2(!named.isEmpty(), e.what());
            QVERIFY2(QString::fromStdString(e.what()).contains(named), e.what());
            // e.side() must name the same margin through marginName.
            QCOMPARE(QString::fromLatin1(marginName(e.side()).data()) + " margin", named);
            // When a margin is refused, both the page count and the document stay unchanged.
            QCOMPARE(prn_.pageCount(), pages);
            QCOMPARE(prn_.document(), before);
        }
    }

    // The desktop composes and writes each PDF on a worker thread that ends afterwards: text a
    // job shaped in its thread's fonts is not carried into the next job on another thread.
    void pdfJobsOnThreadsThatEnd() {
        View view(40, 3);
        // Runs work on a new QThread and stores any exception it throws. It waits up to 120 s and
        // returns true only if the thread finished in time and nothing was thrown.
        const auto onThread = [](const std::function<void()>& work) {
            std::exception_ptr failure;
            std::unique_ptr<QThread> thread(QThread::create([&] {
                try {
                    work();
                } catch (...) {
                    failure = std::current_exception();
                }
            }));
            thread->start();
            return thread->wait(QDeadlineTimer(120000)) && !failure;
        };
        // Compose on one thread, then write each PDF on a fresh thread that ends afterwards.
        QVERIFY(onThread([&] { ResultsReport(prn_).compose(view.content); }));
        QTemporaryDir dir;
        std::vector<qint64> sizes;
        for (int job = 0; job < 3; ++job) {
            const QString pdf = dir.filePath(QStringLiteral("job%1.pdf").arg(job));
            QVERIFY(onThread([&] { writePdfPages(prn_, QFile::encodeName(pdf).toStdString()); }));
            sizes.push_back(QFileInfo(pdf).size());
        }
        QVERIFY(sizes[0] > 0);
        // Equal file sizes show that the later jobs write the same output as the first.
        QCOMPARE(sizes[1], sizes[0]);
        QCOMPARE(sizes[2], sizes[0]);
    }

    // The PDF holds the pages as composed: their texts at their places, and only the range.
    void pdfHoldsThePages() {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        // The PDF checks need the external poppler tools; without them the test is skipped.
        if (pdftotext.isEmpty() || pdfinfo.isEmpty())
            QSKIP("poppler-utils (pdftotext, pdfinfo) are not installed");
        View view(3, PrintoutComments::LineCount);
        ResultsReport(prn_).compose(view.content);
        QTemporaryDir dir;
        const QString all = dir.filePath(QStringLiteral("all.pdf"));
        const QString second = dir.filePath(QStringLiteral("second.pdf"));
        writePdfPages(prn_, QFile::encodeName(all).toStdString());
        // Writes pages 2 to 2 only.
        writePdfPages(prn_, QFile::encodeName(second).toStdString(), 2, 2);
        // The ranged write must leave the page printer's own range at 0.
        QCOMPARE(prn_.printFromPage(), 0); // the page printer's own range is kept
        QCOMPARE(prn_.printToPage(), 0);

        // Starts the program, waits up to 30 s, and returns its standard output.
        const auto run = [](const QString& program, const QStringList& args) {
            QProcess p;
            p.start(program, args);
            p.waitForFinished(30000);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        // pdfinfo's "Pages:" line must equal the composed page count.
        QVERIFY(run(pdfinfo, {all})
                    .contains(QRegularExpression(
                        QStringLiteral("Pages:\\s+%1\\n").arg(prn_.pageCount()))));
        QVERIFY(
            run(pdfinfo, {second}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
        // The -layout text of the whole document must include the table, heading, the first and
        // last comment, and the page number.
        const QString text = run(pdftotext, {QStringLiteral("-layout"), all, QStringLiteral("-")});
        for (const char* t : {"HEAD-A", "row 3", "comment 1", "comment 200", "Operator:", "-1-"})
            QVERIFY2(text.contains(QString::fromLatin1(t)), t);
        const QString secondText = run(pdftotext, {second, QStringLiteral("-")});
        QVERIFY(secondText.contains(QStringLiteral("-2-")));
        // Page 2 holds only comments, so the heading row is absent.
        QVERIFY(!secondText.contains(QStringLiteral("HEAD-A")));
    }

    // The logo is one image in the PDF, which every page shows: not one copy per page.
    void pdfHoldsTheLogoOnce() {
        const QString pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
        if (pdfimages.isEmpty())
            QSKIP("poppler-utils (pdfimages) are not installed");
        QTemporaryDir dir;
        // 60 rows give at least three pages, each showing the logo.
        View view(60);
        QVERIFY(useLogo(view, dir, {400, 100}, Qt::darkCyan));
        ResultsReport(prn_).compose(view.content);
        QVERIFY(prn_.pageCount() >= 3);
        const QString pdf = dir.filePath(QStringLiteral("logo.pdf"));
        writePdfPages(prn_, QFile::encodeName(pdf).toStdString());

        QProcess list;
        list.start(pdfimages, {QStringLiteral("-list"), pdf});
        QVERIFY(list.waitForFinished(30000));
        // "page num type width height color comp bpc enc interp object ID ...", two heading
        // lines, then one line per image shown on a page.
        QStringList shown = QString::fromUtf8(list.readAllStandardOutput())
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                .mid(2);
        QSet<QString> objects;
        for (const QString& line : shown)
            objects.insert(line.simplified().section(QLatin1Char(' '), 10, 10));
        // One listed line per page, and every line refers to the same object number.
        QCOMPARE(shown.size(), prn_.pageCount());
        QCOMPARE(objects.size(), 1);
    }
};

// QTEST_MAIN creates the application and runs each private slot. The moc include is needed because
// ReportTest is declared with Q_OBJECT in this .cpp.
QTEST_MAIN(ReportTest)
#include "test_ui_report.moc"
