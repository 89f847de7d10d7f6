// SPDX-License-Identifier: GPL-3.0-or-later
// The History window against a site's history of four inspections (HistoryTables.h): choosing a
// site by key shows a chart per measured column with a line per circuit, insulation resistance on a
// logarithmic axis, limits dashed and failed results marked; unticking a circuit hides it in
// every chart; a warned circuit is in the warning colour and its warning is listed in words;
// the charts are exported as PNG, SVG and PDF, and a failed write keeps the earlier file.
#include "MainWindowSteps.h"
#include "UiTestSupport.h"
#include "core/base/AtomicFile.h"
#include "core/base/IniFile.h"
#include "core/inspection/CircuitHistory.h"
#include "print/HistoryPlot.h"
#include "support/HistoryTables.h"
#include "support/ScriptedInteraction.h"
#include "ui/Form1.h"
#include "ui/HistoryChart.h"
#include "ui/HistoryWindow.h"
#include "ui/JobRunner.h"
#include "ui/Preview.h"
#include "ui/ProtocolWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QLogValueAxis>
#include <QPushButton>
#include <QScatterSeries>
#include <QValueAxis>
#include <QXmlStreamReader>
#include <QtTest>
#include <sys/resource.h>

using namespace zarn;

namespace {

// The place of a circuit in the window's list (and its key in the charts).
size_t keyOf(const HistoryTable& table, const char* name) {
    const auto keys = historyCircuits(table);
    for (size_t k = 0; k < keys.size(); ++k)
        if (keys[k].circuitName == name)
            return k;
    qFatal("no circuit %s", name);
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Fixture {
    test::ProgramDir dir;
    ScriptedInteraction ui;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<HistoryWindow> window;
    HistoryTable table = test::historyTableOfASite();

    // In the language at `language` of the list.
    explicit Fixture(int language = 0) {
        form = std::make_unique<TForm1>(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
        if (!form->startUp())
            qFatal("the main window did not start");
        if (language != 0)
            test::selectLanguage(*form, language);
        window = std::make_unique<HistoryWindow>(form->session(), form->operations().interaction(),
                                                 form->operations(), nullptr);
        window->show();
    }
    // Site A has no values; site B the four inspections. Shows `key` and waits for it.
    void showSites(const std::string& key) {
        QSignalSpy shown(window.get(), &HistoryWindow::historyShown);
        window->showSites(
            {{"a", "Site A"}, {"b", "Site B\nMain street 1"}},
            [table = table](const std::string& site) {
                return site == "b" ? table : HistoryTable{};
            },
            key);
        QVERIFY(shown.count() == 1 || shown.wait(60000));
    }
    HistoryChart* chart(TrendColumn column) {
        for (HistoryChart* c : window->charts())
            if (c->column() == column)
                return c;
        return nullptr;
    }
    void exportAs(const QString& path) {
        ui.saveFileAnswers.push_back(path.toStdString());
        QTest::mouseClick(window->ExportBtn, Qt::LeftButton);
    }
};

} // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installWriteSignals(); }

    // A site without values shows no chart but says so; choosing the other site with the
    // keyboard reads its history and shows one chart per measured column, a line per circuit
    // measured in it, insulation resistance on a logarithmic axis.
    void choosingASiteShowsAChartPerColumn() {
        Fixture f;
        f.showSites("a");
        QVERIFY(f.window->charts().empty());
        QVERIFY(f.window->NoValuesLab->isVisible());
        QVERIFY(!f.window->ExportBtn->isEnabled());

        QSignalSpy shown(f.window.get(), &HistoryWindow::historyShown);
        f.window->SiteBox->setFocus();
        QTest::keyClick(f.window->SiteBox, Qt::Key_Down);
        QVERIFY(shown.wait(60000));
        QCOMPARE(f.window->SiteBox->currentText(), QStringLiteral("Site B, Main street 1"));
        QVERIFY(!f.window->NoValuesLab->isVisible());
        QCOMPARE(f.window->charts().size(), size_t(2));
        HistoryChart* riso = f.chart(TrendColumn::Riso);
        HistoryChart* zloop = f.chart(TrendColumn::Zloop);
        QVERIFY(riso && zloop);
        for (const char* name : {"Kitchen", "Bath", "Garage"})
            QVERIFY2(riso->valuesOf(keyOf(f.table, name)), name);
        QCOMPARE(riso->valuesOf(keyOf(f.table, "Bath"))->count(), 4);
        // The garage starts in the third inspection.
        QCOMPARE(riso->valuesOf(keyOf(f.table, "Garage"))->count(), 2);
        QVERIFY(zloop->valuesOf(keyOf(f.table, "Kitchen")));
        QVERIFY(zloop->valuesOf(keyOf(f.table, "Heating")));
        QVERIFY(!zloop->valuesOf(keyOf(f.table, "Bath")));
        QVERIFY(qobject_cast<QLogValueAxis*>(riso->valueAxis()));
        QVERIFY(qobject_cast<QValueAxis*>(zloop->valueAxis()));
        QCOMPARE(f.window->CircuitList->count(), 4);
        QVERIFY(f.window->ExportBtn->isEnabled());
    }

    // Each circuit's limit is a dashed line at the limit; a failed result is a marked point.
    void limitsAreDashedAndFailedResultsMarked() {
        Fixture f;
        f.showSites("b");
        HistoryChart* riso = f.chart(TrendColumn::Riso);
        QVERIFY(riso);
        QLineSeries* limit = riso->limitOf(keyOf(f.table, "Kitchen"));
        QVERIFY(limit);
        QCOMPARE(limit->pen().style(), Qt::DashLine);
        for (const QPointF& p : limit->points())
            QCOMPARE(p.y(), 1.0);
        QScatterSeries* failed = riso->failedOf(keyOf(f.table, "Garage"));
        QVERIFY(failed);
        QCOMPARE(failed->count(), 1);
        QCOMPARE(failed->at(0).y(), 0.5);
        QVERIFY(!riso->failedOf(keyOf(f.table, "Kitchen")));
    }

    // Space on a circuit of the list unticks it: its lines go from every chart, the others
    // stay; ticked again, they come back.
    void untickingACircuitHidesItsSeries() {
        Fixture f;
        f.showSites("b");
        const size_t kitchen = keyOf(f.table, "Kitchen");
        f.window->CircuitList->setFocus();
        f.window->CircuitList->setCurrentRow(static_cast<int>(kitchen));
        QTest::keyClick(f.window->CircuitList, Qt::Key_Space);
        QCOMPARE(f.window->CircuitList->item(static_cast<int>(kitchen))->checkState(),
                 Qt::Unchecked);
        for (HistoryChart* chart : f.window->charts()) {
            QVERIFY(!chart->valuesOf(kitchen)->isVisible());
            QVERIFY(!chart->limitOf(kitchen)->isVisible());
        }
        QVERIFY(f.chart(TrendColumn::Riso)->valuesOf(keyOf(f.table, "Bath"))->isVisible());
        QTest::keyClick(f.window->CircuitList, Qt::Key_Space);
        QVERIFY(f.chart(TrendColumn::Zloop)->valuesOf(kitchen)->isVisible());
    }

    // The drifting bathroom is in the warning colour, in the chart and the list, and its
    // warning is listed in words; the steady kitchen keeps its own colour.
    void aWarnedCircuitIsInTheWarningColour() {
        Fixture f;
        f.showSites("b");
        const size_t bath = keyOf(f.table, "Bath");
        const size_t kitchen = keyOf(f.table, "Kitchen");
        HistoryChart* riso = f.chart(TrendColumn::Riso);
        QCOMPARE(riso->valuesOf(bath)->pen().color(), HistoryWarningColour);
        QVERIFY(riso->valuesOf(kitchen)->pen().color() != HistoryWarningColour);
        QCOMPARE(f.window->CircuitList->item(static_cast<int>(bath))->foreground().color(),
                 HistoryWarningColour);
        QVERIFY(!f.window->warnings().empty());
        QStringList listed;
        for (int i = 0; i < f.window->WarningList->count(); ++i)
            listed << f.window->WarningList->item(i)->text();
        QVERIFY2(listed.filter(QStringLiteral("DB1 / 2 Bath")).size() >= 1,
                 qPrintable(listed.join('\n')));
        QVERIFY(listed.filter(QStringLiteral("Kitchen")).isEmpty());
    }

    // In another language the window, the charts' titles and the warnings are that language's.
    void theWindowSpeaksTheLanguageInUse() {
        Fixture f(1); // Slovenian
        f.showSites("b");
        QCOMPARE(f.window->windowTitle(), QStringLiteral("Zgodovina tokokrogov"));
        QCOMPARE(f.window->ExportBtn->text(), QStringLiteral("&Izvozi graf..."));
        QCOMPARE(f.chart(TrendColumn::Riso)->chart()->title(),
                 QStringLiteral("Izolacijska upornost Riso (MΩ)"));
        QVERIFY(f.window->WarningList->item(0)->text().contains(QStringLiteral("doseže mejo")));
    }

    void exportWritesAPicture_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("png") << QStringLiteral("chart.png");
        QTest::newRow("svg") << QStringLiteral("chart.svg");
        QTest::newRow("pdf") << QStringLiteral("chart.pdf");
        QTest::newRow("bare name is a PNG") << QStringLiteral("chart");
    }
    // Export writes the charts in the format the name's extension asks for, offering all three.
    void exportWritesAPicture() {
        QFETCH(QString, name);
        Fixture f;
        f.showSites("b");
        QTemporaryDir out;
        f.exportAs(out.filePath(name));
        QVERIFY(f.ui.messages.empty());
        QCOMPARE(f.ui.saveFileRequests.back().moreExtensions,
                 (std::vector<std::string>{"svg", "pdf"}));
        const QString written = out.filePath(name.contains('.') ? name : name + ".png");
        const QByteArray bytes = fileBytes(written);
        if (written.endsWith(".png")) {
            QImage image;
            QVERIFY(image.loadFromData(bytes, "PNG"));
            QVERIFY(image.height() >= 2 * 240);
        } else if (written.endsWith(".svg")) {
            QXmlStreamReader xml(bytes);
            bool svg = false;
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::StartElement && !svg)
                    svg = xml.name() == QStringLiteral("svg");
            QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
            QVERIFY(svg);
        } else {
            QVERIFY(bytes.startsWith("%PDF-"));
            QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        }
    }

    // A write that fails (the file size limit) is said, and the earlier file stays byte for
    // byte.
    void aFailedExportKeepsTheEarlierFile() {
        Fixture f;
        f.showSites("b");
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("chart.png"));
        const QByteArray earlier = "an earlier picture";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        rlimit old{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        const rlimit tight{1024, old.rlim_max};
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &tight) == 0);
        f.ui.answers.push_back(modal::Yes); // replace it
        f.exportAs(path);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &old) == 0);
        QCOMPARE(f.ui.messages.size(), size_t(2));
        QVERIFY(f.ui.messages[1].text.find("The chart cannot be written") != std::string::npos);
        QCOMPARE(fileBytes(path), earlier);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // The inspection report's switch in the print preview: shown for the inspection report
    // alone, off at first, and remembered in ZARN.INI once clicked, for the next printout too.
    void theSwitchIsOffAtFirstAndRemembered() {
        test::ProgramDir dir;
        ScriptedInteraction ui;
        TForm1 form(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
        QVERIFY(form.startUp());
        test::waitForTheJob(form.operations(), [&] {
            form.openStartupFile(ZARN_SOURCE_DIR "/tests/data/structfile/rich.zrn");
        });
        test::named<QAction>(form, "InspectionProtocol1")->trigger();
        auto* preview = test::named<TPreview>(form, "TPreview");
        auto* protocol = test::named<ProtocolWindow>(form, "ProtocolWindow");
        const auto print = [&](const char* command) {
            QAction* action = protocol->findChild<QAction*>(QString::fromLatin1(command));
            if (!action)
                action = test::named<QAction>(form, command);
            action->trigger();
            test::waitForTheJobs(form.operations());
        };
        const auto setting = [&] {
            return PrivateProfile(dir.file(QStringLiteral("ZARN.INI")).toStdString())
                .read("MARGINS", "PrintHistory", "");
        };

        print("PrintInspectionReport1");
        QVERIFY(preview->HistoryBox->isVisible());
        QVERIFY(!preview->HistoryBox->isChecked());
        QCOMPARE(preview->HistoryBox->text(), QStringLiteral("Print the &history"));
        QTest::mouseClick(preview->HistoryBox, Qt::LeftButton);
        test::waitForTheJobs(form.operations());
        QCOMPARE(setting(), std::string("1"));

        print("PrintPreview1");
        QVERIFY(!preview->HistoryBox->isVisible());
        print("PrintInspectionReport1");
        QVERIFY(preview->HistoryBox->isChecked());
        QTest::mouseClick(preview->HistoryBox, Qt::LeftButton);
        test::waitForTheJobs(form.operations());
        QCOMPARE(setting(), std::string("0"));
        preview->close();
    }
};

QTEST_MAIN(HistoryWindowTest)
#include "test_ui_history.moc"
