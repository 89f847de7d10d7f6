// SPDX-License-Identifier: GPL-3.0-or-later
// The report composed and written as a PDF on a worker thread, as the desktop's preview does
// through its operation runner: the test's thread stands for the window thread, answers the
// worker's calls and presses Cancel at a moment drawn at random. Each operation runs on a
// thread of its own that ends before the next, and the test's thread draws the composed pages
// afterwards, as the preview does. Built with the tsan preset, ThreadSanitizer checks that the
// threads share nothing but the hand-over.
#include "PrintTestSupport.h"
#include "core/grid/StringGridData.h"
#include "print/PagePrinter.h"
#include "print/PdfPrintTarget.h"
#include "print/ResultsReport.h"
#include "support/HandedOver.h"
#include "support/ScriptedInteraction.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace zarn {
namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ReportOnAWorker, ComposedAndPrintedWithCancelAtARandomPage) {
    StringGridData grid(4, 1);
    grid.setRowCount(401);
    for (int c = 0; c < 4; ++c)
        grid.setCell(c, 0, "HEAD-" + std::to_string(c));
    for (int r = 1; r <= 400; ++r) {
        grid.setCell(0, r, std::to_string(r));
        grid.setCell(1, r, "Place " + std::to_string(r % 17));
        grid.setCell(2, r, r % 2 ? "Insulation resistance" : "Loop impedance");
        grid.setCell(3, r, "Riso > " + std::to_string(r) + " M\xCE\xA9");
    }
    ReportContent content;
    content.grid = &grid;
    content.waitText = "Please wait";
    for (int i = 1; i <= 5; ++i)
        content.comments.setLine(i, "comment " + std::to_string(i));

    TPagePrinter printer;
    printer.setFixedGeometry(test::a4At300());
    printer.setAbortOnCancel(true);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    {
        QFile earlier(pdf);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("the earlier file");
    }

    ScriptedInteraction user;
    test::HandedOver composing(user);
    test::runOnWorker(
        composing, [&] { ResultsReport(printer).compose(content, &composing); }, [] {});
    const int pages = printer.pageCount();
    ASSERT_GE(pages, 5);
    EXPECT_EQ(user.labels.front(), "Please wait|");
    EXPECT_FALSE(user.progressVisible);

    // The pages are sent with Cancel pressed at a moment drawn at random: before the first
    // page, during one, or never.
    unsigned seed = 0;
    const int cancelAt = test::randomMoment(pages + 2, seed);
    SCOPED_TRACE("cancel at page " + std::to_string(cancelAt) + ", seed " + std::to_string(seed));
    user.labels.clear();
    test::HandedOver sending(user);
    bool printed = false;
    bool cancelled = false;
    test::runOnWorker(
        sending,
        [&] {
            PdfPrintTarget target(QFile::encodeName(pdf).toStdString(), printer.geometry());
            printed = printer.print(target, &sending);
        },
        [&] {
            if (!cancelled && static_cast<int>(user.labels.size()) >= cancelAt) {
                cancelled = true;
                sending.requestCancel();
            }
        });
    EXPECT_FALSE(user.progressVisible);
    if (printed) {
        EXPECT_EQ(user.labels.size(), size_t(pages));
        EXPECT_TRUE(fileBytes(pdf).startsWith("%PDF-"));
    } else {
        // A cancelled job is dropped: the earlier file stays as it was.
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(fileBytes(pdf), QByteArray("the earlier file"));
    }

    // Another job on another thread, after the first one's thread has ended.
    test::HandedOver again(user);
    test::runOnWorker(
        again, [&] { writePdfPages(printer, QFile::encodeName(pdf).toStdString()); }, [] {});
    QString error;
    EXPECT_EQ(test::pdfPageCount(pdf, &error), pages) << error.toStdString();

    // The window thread draws the pages once the workers have ended, as the preview does.
    QImage shown(printer.pageSize() / 4, QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPainter painter(&shown);
    painter.scale(0.25, 0.25);
    printer.drawPage(painter, pages);
    painter.end();
    int drawn = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            drawn += shown.pixel(x, y) != QColor(Qt::white).rgb();
    EXPECT_GT(drawn, 0);
}

} // namespace
} // namespace zarn
