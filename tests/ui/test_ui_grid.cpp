// SPDX-License-Identifier: GPL-3.0-or-later
// TStringGridAll: markers drawn as colours, rows and columns that grow to fit and never
// shrink, the heading row, and selections in grid coordinates.
#include "ui/StringGridAll.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace zarn;

namespace {

// Draws one cell into an image and counts the pixels of a colour.
int pixelsOf(TStringGridAll& grid, int col, int row, bool selected, QColor colour,
             QColor background = Qt::white) {
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(background);
    {
        // The painter lives in its own scope so painting ends before the pixels are read back
        // below.
        QPainter p(&image);
        grid.drawCell(p, col, row, image.rect(), selected);
    }
    // Pixels are counted by exact colour, so any antialiased edge would not count; the tests turn
    // antialiasing off for this reason.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += QColor(image.pixel(x, y)) == colour ? 1 : 0;
    return n;
}

// Repaints the cells and the heading at once, then runs the event loop twice so that work posted
// by the first pass also runs before sizes are checked.
void settle(TStringGridAll& grid) {
    grid.viewport()->repaint();
    grid.horizontalHeader()->viewport()->repaint();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class GridTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a cell's text, whether it is drawn selected, a colour that must cover more
    // than ten pixels and a colour that must not appear at all.
    void lineColours_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("expected");
        QTest::addColumn<QColor>("absent");
        QTest::newRow("C1 red") << QByteArray("\xff"
                                              "C\x01"
                                              "Fail")
                                << false << QColor(255, 0, 0) << QColor(0, 0, 0);
        QTest::newRow("C3 green") << QByteArray("\xff"
                                                "C\x03"
                                                "Pass*")
                                  << false << QColor(0, 128, 0) << QColor(255, 0, 0);
        // The row's name says a trailing "!" takes precedence over the marker's green, so red is
        // expected and no green may appear.
        QTest::newRow("! beats green") << QByteArray("\xff"
                                                     "C\x03"
                                                     "0.41 s !")
                                       << false << QColor(255, 0, 0) << QColor(0, 128, 0);
        // Text without a marker is drawn in the palette's Text colour, set to black below.
        QTest::newRow("plain text")
            << QByteArray("Plain") << false << QColor(0, 0, 0) << QColor(255, 0, 0);
    }
    void lineColours() {
        QFETCH(QByteArray, text);
        QFETCH(bool, selected);
        QFETCH(QColor, expected);
        QFETCH(QColor, absent);
        TStringGridAll grid;
        // Fixing Text to black makes the plain-text row independent of the platform style.
        QPalette pal = grid.palette();
        pal.setColor(QPalette::Text, Qt::black);
        grid.setPalette(pal);
        grid.setRowCount(2);
        grid.setCell(0, 1, text.toStdString());
        QFont f = grid.font();
        // A 20-pixel font without antialiasing gives solid glyph pixels, well above the threshold
        // of ten, in exactly the expected colour.
        f.setPixelSize(20);
        f.setStyleStrategy(QFont::NoAntialias);
        grid.setGridFont(f);
        QVERIFY(pixelsOf(grid, 0, 1, selected, expected) > 10);
        QCOMPARE(pixelsOf(grid, 0, 1, selected, absent), 0);
    }

    // A selected cell without a colour marker uses the highlight text colour.
    void selectedCellUsesHighlightText() {
        TStringGridAll grid;
        QPalette pal = grid.palette();
        pal.setColor(QPalette::HighlightedText, QColor(0, 0, 255));
        pal.setColor(QPalette::Text, Qt::black);
        grid.setPalette(pal);
        grid.setRowCount(2);
        grid.setCell(0, 1, "Selected");
        QFont f = grid.font();
        f.setPixelSize(20);
        f.setStyleStrategy(QFont::NoAntialias);
        grid.setGridFont(f);
        QVERIFY(pixelsOf(grid, 0, 1, true, QColor(0, 0, 255)) > 10);
        // The same cell drawn unselected must show no blue, so the blue above comes only from the
        // selection.
        QCOMPARE(pixelsOf(grid, 0, 1, false, QColor(0, 0, 255)), 0);
    }

    // Hidden text is not drawn: x H2 yzw shows as xw, the same width as "xw" drawn plainly.
    void hiddenText() {
        TStringGridAll grid;
        grid.setRowCount(3);
        // Tiny default sizes force drawing to widen each column to its text, which makes the width
        // comparison below meaningful.
        grid.setDefaultSizes(4, 4);
        grid.setCell(0, 1,
                     std::string("x\xff"
                                 "H\x02"
                                 "yzw"));
        grid.setCell(1, 1, "xw");
        QImage image(100, 40, QImage::Format_RGB32);
        QPainter p(&image);
        grid.drawCell(p, 0, 1, image.rect(), false);
        grid.drawCell(p, 1, 1, image.rect(), false);
        p.end();
        // Widths are compared through the grid's stored column widths, not through pixels.
        QCOMPARE(grid.cells().colWidth(0), grid.cells().colWidth(1));
    }

    // Two lines grow the row to two line heights + 2 and the column to the wider line + 5;
    // shorter text later leaves both as they are.
    void growsAndNeverShrinks() {
        TStringGridAll grid;
        grid.resize(400, 300);
        grid.setColCount(2);
        grid.setRowCount(3);
        // Defaults of 30 by 10 are below what the text needs, so the growth is visible.
        grid.setDefaultSizes(30, 10);
        // The "\r" splits the cell into two lines; with a font height of 16 the row must become
        // 2*16+2 = 34.
        grid.setCell(1, 1, "a\rbbbbbbbbbbbbbbbbbbbb");
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        settle(grid);
        const QFontMetrics fm(grid.font());
        const int height = 2 * fm.height() + 2;
        const int width = fm.horizontalAdvance(QStringLiteral("bbbbbbbbbbbbbbbbbbbb")) + 5;
        QCOMPARE(grid.cells().rowHeight(1), height);
        QCOMPARE(grid.cells().colWidth(1), width);
        // The vertical header has no heading row, so its section 0 is grid row 1.
        QCOMPARE(grid.verticalHeader()->sectionSize(0), height); // model row 0 = grid row 1
        QCOMPARE(grid.horizontalHeader()->sectionSize(1), width);
        // An untouched row takes the larger of the default 10 and one line plus 2; with a font
        // height of 16 that is 18.
        QCOMPARE(grid.cells().rowHeight(2), 10 > fm.height() + 2 ? 10 : fm.height() + 2);

        // Shorter text must leave both sizes as they are, because sizes only grow.
        grid.setCell(1, 1, "c");
        settle(grid);
        QCOMPARE(grid.cells().rowHeight(1), height);
        QCOMPARE(grid.horizontalHeader()->sectionSize(1), width);
    }

    // Row 0 is the heading: it stays out of the scrolled rows and grows like any row.
    void headingRow() {
        TStringGridAll grid;
        grid.resize(400, 300);
        grid.setColCount(2);
        grid.setRowCount(4);
        grid.setDefaultSizes(30, 10);
        grid.setCell(0, 0, "Function\rname");
        grid.setCell(0, 1, "first");
        // Four grid rows give three model rows, because row 0 is served as horizontal header data.
        QCOMPARE(grid.model()->rowCount(), 3);
        QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Function\rname"));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        settle(grid);
        const int height = 2 * QFontMetrics(grid.font()).height() + 2;
        QCOMPARE(grid.cells().rowHeight(0), height);
        // QTRY is used because the header's height follows the layout only after events run.
        QTRY_VERIFY(grid.horizontalHeader()->height() >= height);
    }

    void alignmentsAndSelection() {
        TStringGridAll grid;
        grid.setColCount(3);
        grid.setRowCount(5);
        // setAlignment changes the default for columns without their own alignment;
        // setColAlignment overrides one column; fixed alignments are kept separately, so column
        // 2's fixed alignment stays right.
        QCOMPARE(grid.colAlignment(2), TSAlign::alsLeft);
        grid.setAlignment(TSAlign::alsRight);
        QCOMPARE(grid.colAlignment(2), TSAlign::alsRight);
        grid.setColAlignment(2, TSAlign::alsCenter);
        grid.setFixedAlignment(1, TSAlign::alsLeft);
        QCOMPARE(grid.colAlignment(2), TSAlign::alsCenter);
        QCOMPARE(grid.fixedAlignment(2), TSAlign::alsRight);
        QCOMPARE(grid.fixedAlignment(1), TSAlign::alsLeft);

        // The braces are left, top, right, bottom, as the checks below read them back.
        grid.selectRect({1, 2, 2, 3});
        const auto r = grid.selectionRect();
        QCOMPARE(r.left, 1);
        QCOMPARE(r.top, 2);
        QCOMPARE(r.right, 2);
        QCOMPARE(r.bottom, 3);
    }
};

QTEST_MAIN(GridTest)
#include "test_ui_grid.moc"
