// SPDX-License-Identifier: GPL-3.0-or-later
// Printing through a real CUPS queue: TPagePrinter::print → QPrinter → cupsd → cups-pdf.
//
// The queue (scripts/cups-test-queue.sh) keeps every job's document in the spool and writes
// what it printed to /var/spool/cups-pdf/<queue>/. The printed PDF went through Ghostscript
// and lost its text, so the page count is read from it and the texts from the job document.
#include "PrintTestSupport.h"
#include "support/FileEvents.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace zarn {
namespace {

QString queueName() {
    const QString name = qEnvironmentVariable("ZARN_TEST_QUEUE");
    return name.isEmpty() ? QStringLiteral("zarn-test") : name;
}

QString rejectingQueueName() {
    const QString name = qEnvironmentVariable("ZARN_REJECTING_QUEUE");
    return name.isEmpty() ? QStringLiteral("zarn-test-rejecting") : name;
}

// Job ids of the queue: not completed, completed, or all.
QSet<int> jobIds(const QString& which, const QString& queue = queueName()) {
    const test::ToolRun run = test::runTool(
        QStringLiteral("lpstat"), {QStringLiteral("-W"), which, QStringLiteral("-o"), queue});
    QSet<int> ids;
    const QRegularExpression id(
        QStringLiteral("^%1-(\\d+)\\s").arg(QRegularExpression::escape(queue)));
    for (const QString& line : run.output.split(QLatin1Char('\n'))) {
        const auto match = id.match(line);
        if (match.hasMatch())
            ids.insert(match.captured(1).toInt());
    }
    return ids;
}

TEST(CupsPrinting, ThreePagesReachTheQueueWithTheirTexts) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(queueName());
    ASSERT_FALSE(info.isNull()) << "no CUPS queue " << queueName().toStdString()
                                << "; run scripts/cups-test-queue.sh start as root";

    TPagePrinter printer;
    printer.printer().setPrinterName(queueName());
    printer.printerChanged();
    ASSERT_TRUE(printer.hasPrinter());
    EXPECT_TRUE(printer.geometry().fromPrinter);
    printer.setMeasureUnit(TMeasureUnit::muMillimeters);
    printer.setMarginLeft(20);
    printer.setMarginTop(20);
    printer.setMarginRight(20);
    printer.setMarginBottom(20);
    printer.setTitle(QStringLiteral("zarn print test %1").arg(QCoreApplication::applicationPid()));
    printer.setShowProgress(false);
    test::drawTextPages(printer, 3);
    ASSERT_EQ(printer.pageCount(), 3);

    // What the printer produced: cups-pdf writes a PDF of the job into the queue's folder.
    const QDir out(QStringLiteral("/var/spool/cups-pdf/") + queueName());
    test::FileEvents written;
    ASSERT_TRUE(written.watch(out.path().toStdString(), IN_CLOSE_WRITE | IN_MOVED_TO));
    const QSet<int> before = jobIds(QStringLiteral("all"));
    ASSERT_TRUE(printer.print());
    // The queue holds the job once print() has returned.
    const QSet<int> fresh = jobIds(QStringLiteral("all")) - before;
    ASSERT_EQ(fresh.size(), 1) << "the queue did not list the job";
    const int job = *fresh.begin();
    QString printed;
    // Looked for after each file written whole (closed or moved in), never while it is written.
    while (printed.isEmpty()) {
        ASSERT_TRUE(written.await(IN_CLOSE_WRITE | IN_MOVED_TO))
            << "cups-pdf wrote no output for job " << job << " in " << out.path().toStdString();
        const QStringList found =
            out.entryList({QStringLiteral("*job_%1.pdf").arg(job)}, QDir::Files);
        if (!found.isEmpty())
            printed = out.filePath(found.first());
    }
    EXPECT_EQ(test::pdfPageCount(printed), 3);
    QFile::remove(printed); // the spool keeps the job; the queue's output would only pile up

    // What the queue received: the job document, with the texts of every page.
    const QString spooled =
        QStringLiteral("/var/spool/cups/d%1-001").arg(job, 5, 10, QLatin1Char('0'));
    ASSERT_TRUE(QFile::exists(spooled))
        << spooled.toStdString() << " is missing (PreserveJobFiles off, or not readable)";
    EXPECT_EQ(test::pdfPageCount(spooled), 3);
    const QString text = test::pdfText(spooled);
    for (int page = 1; page <= 3; ++page)
        for (const QString& line : test::pageTexts(page, 3))
            EXPECT_TRUE(text.contains(line)) << "missing in the job: " << line.toStdString();
    // The pages arrive in order.
    EXPECT_LT(text.indexOf(QStringLiteral("Footer page 1 of 3")),
              text.indexOf(QStringLiteral("Installation report heading 2")));
    EXPECT_LT(text.indexOf(QStringLiteral("Footer page 2 of 3")),
              text.indexOf(QStringLiteral("Installation report heading 3")));
}

// A queue that rejects jobs (cupsreject) takes none: Print fails with the queue's name and
// reason, and the queue lists no new job.
TEST(CupsPrinting, ARejectingQueueIsAnError) {
    const QString rejecting = rejectingQueueName();
    ASSERT_FALSE(QPrinterInfo::printerInfo(rejecting).isNull())
        << "no CUPS queue " << rejecting.toStdString()
        << "; run scripts/cups-test-queue.sh start as root";
    TPagePrinter printer;
    printer.printer().setPrinterName(rejecting);
    printer.printerChanged();
    ASSERT_TRUE(printer.hasPrinter());
    printer.setShowProgress(false);
    test::drawTextPages(printer, 2);

    const auto before = jobIds(QStringLiteral("all"), rejecting);
    try {
        printer.print();
        FAIL() << "printing on a rejecting queue succeeded";
    } catch (const EPagePrinter& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(rejecting.toStdString()), std::string::npos) << what;
        EXPECT_NE(what.find("not accept"), std::string::npos) << what;
    }
    EXPECT_EQ(jobIds(QStringLiteral("all"), rejecting), before);
}

// Wraps the real job and closes the queue while the job is open, so the print system refuses
// the job itself as it arrives (not the queue beforehand).
class ClosingQueueJob : public PrintTarget {
public:
    ClosingQueueJob(QPrinter& printer, QString queue) : real_(printer), queue_(std::move(queue)) {}
    int copies() const override { return real_.copies(); }
    void setCopies(int copies) override { real_.setCopies(copies); }
    void beginJob(const QString& title) override {
        real_.beginJob(title);
        closed = test::runTool(QStringLiteral("cupsreject"), {queue_}).ok;
    }
    bool jobOpen() const override { return real_.jobOpen(); }
    void drawPage(const PageSource& document, int page) override { real_.drawPage(document, page); }
    void newPage() override { real_.newPage(); }
    void endJob() override { real_.endJob(); }
    void abortJob() override { real_.abortJob(); }
    bool closed = false;

private:
    QPrinterTarget real_;
    QString queue_;
};

TEST(CupsPrinting, AJobTheQueueRefusesIsAnError) {
    if (geteuid() != 0)
        GTEST_SKIP() << "adding a queue needs root";
    const QString queue = QStringLiteral("zarn-test-closing");
    const test::ToolRun added =
        test::runTool(QStringLiteral("lpadmin"),
                      {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                       QStringLiteral("cups-pdf:/") + queueName(), QStringLiteral("-P"),
                       QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")});
    ASSERT_TRUE(added.ok) << added.error.toStdString();
    struct Remove {
        QString queue;
        ~Remove() { test::runTool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue}); }
    } remove{queue};
    ASSERT_TRUE(test::runTool(QStringLiteral("cupsaccept"), {queue}).ok);

    TPagePrinter printer;
    printer.printer().setPrinterName(queue);
    printer.printerChanged();
    ASSERT_TRUE(printer.hasPrinter());
    printer.setShowProgress(false);
    test::drawTextPages(printer, 1);
    ClosingQueueJob job(printer.printer(), queue);
    try {
        printer.print(job);
        FAIL() << "a refused job passed for printed";
    } catch (const EPagePrinter& e) {
        ASSERT_TRUE(job.closed);
        EXPECT_NE(std::string(e.what()).find("refused the print job"), std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace zarn
