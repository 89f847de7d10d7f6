// SPDX-License-Identifier: GPL-3.0-or-later
// Print with CUPS queues but no default printer (scripts/cups-test-queue.sh sets none): the
// preview does not print on the first queue unasked. It says why, lets the user choose the
// printer, and the page-range dialog names the printer the pages go to.
#include "UiTestSupport.h"
#include "core/grid/StringGridData.h"
#include "core/lang/LStr.h"
#include "print/PagePrinter.h"
#include "support/ScriptedInteraction.h"
#include "ui/JobRunner.h"
#include "ui/Preview.h"
#include "ui/PrinterSetup.h"
#include "ui/SelectPages.h"

#include <QComboBox>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <optional>

using namespace zarn;

namespace {

QString queueName() {
    const QString name = qEnvironmentVariable("ZARN_TEST_QUEUE");
    return name.isEmpty() ? QStringLiteral("zarn-test") : name;
}

} // namespace

class PrintQueueTest : public QObject {
    Q_OBJECT
private slots:
    void withoutADefaultPrinterPrintAsksAndNamesThePrinter() {
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            QFAIL("no printer queue: run scripts/cups-test-queue.sh start as root");
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("a default printer is set: the preview prints there without asking");
        // The queue to choose is not the first one, which the page printer would have taken.
        const QStringList queues = QPrinterInfo::availablePrinterNames();
        QVERIFY(queues.contains(queueName()));

        TLStr texts;
        ScriptedInteraction ui;
        JobRunner operations{ui};
        TPreview preview{texts, operations};
        TSelectPages selectPages;
        preview.setDialogs(nullptr, &selectPages);
        StringGridData grid{1, 3};
        grid.setCell(0, 0, "HEAD");
        grid.setCell(0, 1, "row 1");
        grid.setCell(0, 2, "row 2");
        preview.setContentSource([&grid] {
            ReportContent content;
            content.grid = &grid;
            return content;
        });
        QVERIFY(preview.Prn().printerGuessed());
        QVERIFY(preview.composeReport());
        test::waitForTheJobs(operations);

        QString named;
        std::optional<test::ModalStep> pages;
        const auto setup = test::onNextModal([&](QWidget* dialog) {
            auto* box = dialog->findChild<QComboBox*>();
            QVERIFY(box);
            box->setCurrentIndex(box->findData(queueName()));
            // What comes after OK: the page range, which is cancelled here.
            pages.emplace(test::onNextModal([&](QWidget*) {
                named = selectPages.PrinterLab->isVisible() ? selectPages.PrinterLab->text()
                                                            : QString();
                QTest::mouseClick(selectPages.CancelBtn, Qt::LeftButton);
            }));
            QTest::mouseClick(preview.printerSetup()->OkBtn, Qt::LeftButton);
        });
        test::clickAndWaitForTheJob(operations, preview.IcoPrint);
        QCOMPARE(ui.messages.size(), size_t(1));
        QVERIFY(ui.messages[0].text.find("No printer is set as the default") == 0);
        pages.reset();
        QCOMPARE(named, QStringLiteral("Printer: %1").arg(queueName()));
        QVERIFY(!preview.Prn().printerGuessed());
        QCOMPARE(preview.Prn().printer().printerName(), queueName());

        // Chosen once, Print asks no more.
        const auto again = test::onNextModal([&](QWidget* dialog) {
            QCOMPARE(dialog, static_cast<QWidget*>(&selectPages));
            QTest::mouseClick(selectPages.CancelBtn, Qt::LeftButton);
        });
        QTest::mouseClick(preview.IcoPrint, Qt::LeftButton);
        QCOMPARE(ui.messages.size(), size_t(1));
    }
};

QTEST_MAIN(PrintQueueTest)
#include "test_ui_print_queue.moc"
