// SPDX-License-Identifier: GPL-3.0-or-later
// The printout as a value: the desktop's print preview and zarnctl compose the same pages
// from one document, and what the user does to the results view while a report composes does
// not reach the report, whose copy was taken when it started.
#include "MainWindowSteps.h"
#include "ReportRecorder.h"
#include "UiTestSupport.h"
#include "print/PagePrinter.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDocument.h"
#include "ui/Form1.h"
#include "ui/JobRunner.h"
#include "ui/Preview.h"
#include "ui/StringGridAll.h"
#include "ui/protocol/ProtocolWindow.h"

#include <QAction>
#include <QHeaderView>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

using namespace zarn;

namespace {

// The text of every page the preview composed, page by page.
std::vector<QStringList> composedTexts(TPagePrinter& prn) {
    std::vector<QStringList> pages;
    for (int n = 1; n <= prn.pageCount(); ++n)
        pages.push_back(test::drawnPage(prn, n).textList());
    return pages;
}

// Drags the right edge of column `col` of `view`'s header `by` pixels with the mouse.
void dragColumnEdge(TStringGridAll& view, int col, int by) {
    QHeaderView* header = view.horizontalHeader();
    QWidget* target = header->viewport();
    const int edge = header->sectionViewportPosition(col) + header->sectionSize(col) - 1;
    const QPoint from(edge, header->height() / 2);
    const QPoint to = from + QPoint(by, 0);
    const auto send = [target](QEvent::Type type, QPoint at, Qt::MouseButton button,
                               Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, from + QPoint(by / 2, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

} // namespace

class PrintoutTest : public QObject {
    Q_OBJECT
private slots:
    // One document printed by the desktop's commands (the preview's pages saved as PDF) and by
    // the zarnctl command of the same printout: the same pages, text, layout and drawing.
    void desktopAndZarnctlComposeTheSamePages_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("zarnctl");
        QTest::newRow("results report") << "PrintPreview1" << QStringList{"report"};
        QTest::newRow("protocol") << "PreviewProtocol1" << QStringList{"protocol", "report"};
        QTest::newRow("inspection report")
            << "PrintInspectionReport1" << QStringList{"protocol", "report", "--with-results"};
    }
    void desktopAndZarnctlComposeTheSamePages() {
        QFETCH(QString, command);
        QFETCH(QStringList, zarnctl);
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QSKIP("python3 and poppler-utils are needed to compare the pages");
        test::ProgramDir dir;
        const QString plan = QStringLiteral(ZARN_SOURCE_DIR "/tests/data/structfile/rich.zrn");
        ScriptedInteraction ui;
        TForm1 form(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
        QVERIFY(form.startUp());
        test::waitForTheJob(form.operations(), [&] { form.openStartupFile(plan.toStdString()); });
        test::named<QAction>(form, "InspectionProtocol1")->trigger();
        auto* preview = test::named<TPreview>(form, "TPreview");

        // The protocol window's commands are its own; the results report is the main window's.
        auto* window = test::named<ProtocolWindow>(form, "ProtocolWindow");
        QAction* action = window->findChild<QAction*>(command);
        if (!action)
            action = test::named<QAction>(form, qPrintable(command));
        action->trigger();
        test::waitForTheJobs(form.operations());
        QVERIFY(preview->isVisible());
        QVERIFY(preview->Prn().pageCount() >= 1);
        const QString desktop = dir.file(QStringLiteral("desktop.pdf"));
        ui.saveFileAnswers.push_back(desktop.toStdString());
        test::clickAndWaitForTheJob(form.operations(), preview->IcoSavePdf);

        const QString cli = dir.file(QStringLiteral("cli.pdf"));
        QProcess run;
        run.start(QStringLiteral(ZARN_BIN_DIR "/zarnctl"),
                  QStringList{QStringLiteral("--program-dir"), QString::fromStdString(dir.path())} +
                      zarnctl + QStringList{plan, QStringLiteral("-o"), cli});
        QVERIFY(run.waitForFinished(60000));
        QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());

        QProcess compare;
        compare.start(python, {QStringLiteral(ZARN_SOURCE_DIR "/scripts/compare-pdf-pages.py"),
                               desktop, cli, QStringLiteral("--all-pages")});
        QVERIFY(compare.waitForFinished(120000));
        QVERIFY2(compare.exitCode() == 0, compare.readAllStandardOutput().constData());
    }

    // The report is composed from the results view as it was when Print was chosen: a column
    // dragged wider and a cell changed while the composition runs reach the view, not the
    // report.
    void theViewChangedWhileComposingLeavesTheReport() {
        test::ProgramDir dir;
        ScriptedInteraction ui;
        TForm1 form(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
        QVERIFY(test::startWithSample(form));
        auto* preview = test::named<TPreview>(form, "TPreview");
        preview->Prn().setFixedGeometry(test::a4At(300));
        auto* view = test::named<TStringGridAll>(form, "TabelaV");
        QAction* print = test::named<QAction>(form, "PrintPreview1");
        print->trigger();
        test::waitForTheJobs(form.operations());
        const std::vector<QStringList> before = composedTexts(preview->Prn());
        QVERIFY(!before.empty());
        const QString shown = QString::fromStdString(view->cell(1, 1));
        QVERIFY(!shown.isEmpty());
        QVERIFY(before[0].contains(shown));

        const int width = view->horizontalHeader()->sectionSize(1);
        bool changedWhileComposing = false;
        ui.whenProgressShows = [&] {
            if (!form.operations().busy() || changedWhileComposing)
                return;
            changedWhileComposing = true;
            dragColumnEdge(*view, 1, 60);
            view->setCell(1, 1, "changed while composing");
        };
        print->trigger();
        test::waitForTheJobs(form.operations());
        ui.whenProgressShows = nullptr;
        QVERIFY(changedWhileComposing);
        QVERIFY(view->horizontalHeader()->sectionSize(1) > width);
        QCOMPARE(view->cell(1, 1), std::string("changed while composing"));
        QVERIFY(composedTexts(preview->Prn()) == before);

        // The next printout takes the view as it is now.
        print->trigger();
        test::waitForTheJobs(form.operations());
        QVERIFY(
            composedTexts(preview->Prn())[0].contains(QStringLiteral("changed while composing")));
    }
};

QTEST_MAIN(PrintoutTest)
#include "test_ui_printout.moc"
