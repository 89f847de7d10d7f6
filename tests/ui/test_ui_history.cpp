// SPDX-License-Identifier: GPL-3.0-or-later
// The History window against a site's history of four inspections (HistoryTables.h): choosing a
// site by key shows a chart per measured column with a line per circuit, insulation resistance on a
// logarithmic axis, limits dashed and failed results marked; unticking a circuit hides it in
// every chart; a warned circuit is in the warning colour and its warning is listed in words;
// the charts are exported as PNG, SVG and PDF, and a failed write keeps the earlier file; the
// protocol window's Findings list the site's trend warnings after the checks.
#include "MainWindowSteps.h"
#include "ProtocolWindowSteps.h"
#include "UiTestSupport.h"
#include "archive/Archive.h"
#include "archive/InspectionReader.h"
#include "core/base/AtomicFile.h"
#include "core/base/IniFile.h"
#include "core/inspection/CircuitHistory.h"
#include "print/HistoryPlot.h"
#include "print/PagePrinter.h"
#include "support/HistoryTables.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDocument.h"
#include "ui/ArchiveWindow.h"
#include "ui/Form1.h"
#include "ui/HistoryChart.h"
#include "ui/HistoryWindow.h"
#include "ui/JobRunner.h"
#include "ui/Preview.h"
#include "ui/protocol/FindingsDialog.h"
#include "ui/protocol/ProtocolWindow.h"

#include <QAction>
#include <QCategoryAxis>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QLogValueAxis>
#include <QProcess>
#include <QPushButton>
#include <QScatterSeries>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QValueAxis>
#include <QXmlStreamReader>
#include <QtTest>
#include <ctime>
#include <future>
#include <optional>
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

// A main window, started in the language at `language` of the list with `settings` in
// ZARN.INI, whose archive (ZARN_ARCHIVE) is a file of its own: given `archived`, it holds the
// archive tests' inspections of a site (the first `archived` of the four) and one of another
// site; else it is never made. The History window shows a table of its own (showSites).
struct Fixture {
    test::ProgramDir dir;
    QTemporaryDir archiveDir;
    ScriptedInteraction ui;
    std::unique_ptr<TForm1> form;
    HistoryTable table = test::historyTableOfASite();
    std::unique_ptr<HistoryWindow> window;

    explicit Fixture(std::optional<size_t> archived = std::nullopt, int language = 0,
                     const QByteArray& settings = {}) {
        qputenv("TZ", "UTC");
        tzset();
        qputenv("ZARN_ARCHIVE", archivePath().toUtf8());
        if (!settings.isEmpty())
            dir.writeSettings(settings);
        form = std::make_unique<TForm1>(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
        if (!form->startUp())
            qFatal("the main window did not start");
        if (language != 0)
            test::selectLanguage(*form, language);
        if (archived)
            archive(*archived);
    }
    ~Fixture() { qunsetenv("ZARN_ARCHIVE"); }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    QString archivePath() const { return archiveDir.filePath(QStringLiteral("archive.sqlite")); }
    const std::vector<std::string>& files() {
        if (files_.empty())
            files_ = test::fourInspectionsOfASite();
        return files_;
    }
    // Writes the latest inspection of the four at `path` and opens it; false when not written.
    bool openTheLatest(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::fromStdString(files()[3])) < 0)
            return false;
        f.close();
        openFile(path.toStdString());
        return true;
    }
    void openFile(const std::string& path) {
        test::waitForTheJob(form->operations(), [&] { form->openStartupFile(path); });
    }
    // File › Inspection Protocol…, the first time.
    ProtocolWindow* protocolWindow() {
        if (!form->protocolWindow())
            test::named<QAction>(*form, "InspectionProtocol1")->trigger();
        return form->protocolWindow();
    }
    TPreview* preview() { return test::named<TPreview>(*form, "TPreview"); }
    // A printing command of the protocol window or the main window, and the jobs it started.
    void print(const char* command) {
        QAction* action = protocolWindow()->findChild<QAction*>(QString::fromLatin1(command));
        if (!action)
            action = test::named<QAction>(*form, command);
        action->trigger();
        test::waitForTheJobs(form->operations());
    }

    // The History window with site A (no values) and site B (the four inspections); shows
    // `key` and waits for it.
    void showSites(const std::string& key) {
        if (!window) {
            window = std::make_unique<HistoryWindow>(
                form->session(), form->operations().interaction(), form->operations(), nullptr);
            window->show();
        }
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

private:
    void archive(size_t archived) {
        auto store = archive::Archive::open(archive::archiveLocation(std::nullopt));
        std::vector<std::string> bytes(files().begin(),
                                       files().begin() + static_cast<std::ptrdiff_t>(archived));
        bytes.push_back(test::sampleFileBytes("other site", 3, {}));
        for (size_t i = 0; i < bytes.size(); ++i)
            store->add(archive::readInspection(bytes[i], "site" + std::to_string(i) + ".zrn",
                                               1700000000 + static_cast<int64_t>(i) * 1000,
                                               form->session().program().namef(), 1250)
                           .record);
    }

    std::vector<std::string> files_;
};

} // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installWriteSignals(); }

    // Closed by its close button while a site's history is read, the window waits for the
    // reading, shows what it read, and closes then.
    void closingDuringAReadingWaitsForIt() {
        Fixture f;
        f.window = std::make_unique<HistoryWindow>(
            f.form->session(), f.form->operations().interaction(), f.form->operations(), nullptr);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QSemaphore reading;
        QSemaphore answer;
        QSignalSpy shown(f.window.get(), &HistoryWindow::historyShown);
        f.window->showSites(
            {{"b", "Site B"}},
            [&, table = f.table](const std::string&) {
                reading.release();
                answer.tryAcquire(1, 60000);
                return table;
            },
            "b");
        QVERIFY(reading.tryAcquire(1, 60000)); // the worker reads now
        test::clickCloseButton(*f.window);
        QVERIFY(f.window->isVisible());
        QVERIFY(f.form->operations().busy());
        answer.release();
        QVERIFY(shown.wait(60000));
        QVERIFY(!f.window->charts().empty());
        QTRY_VERIFY(!f.window->isVisible());
        QVERIFY(!f.form->operations().busy());
    }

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
        // The bathroom's drift goes on, dotted, from its latest value to its limit.
        QVERIFY(!riso->reachOf(keyOf(f.table, "Kitchen")));
        QLineSeries* reach = riso->reachOf(keyOf(f.table, "Bath"));
        QVERIFY(reach);
        QCOMPARE(reach->pen().style(), Qt::DotLine);
        QCOMPARE(reach->count(), 2);
        QCOMPARE(reach->at(0).y(), 3.0);
        QCOMPARE(reach->at(1).y(), 1.0);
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

    // The drifting bathroom keeps its colour, in the chart and the list, drawn heavier and
    // bold in the list, and its warning is listed in words; each circuit has one colour in
    // every chart, the list's.
    void aWarnedCircuitIsHeavierInItsOwnColour() {
        Fixture f;
        f.showSites("b");
        const size_t bath = keyOf(f.table, "Bath");
        const size_t kitchen = keyOf(f.table, "Kitchen");
        HistoryChart* riso = f.chart(TrendColumn::Riso);
        QCOMPARE(riso->valuesOf(bath)->pen().color(), historyColour(bath));
        QVERIFY(riso->valuesOf(bath)->pen().widthF() > riso->valuesOf(kitchen)->pen().widthF());
        QVERIFY(f.window->CircuitList->item(static_cast<int>(bath))->font().bold());
        QVERIFY(!f.window->CircuitList->item(static_cast<int>(kitchen))->font().bold());
        for (HistoryChart* chart : f.window->charts())
            for (size_t k = 0; k < historyCircuits(f.table).size(); ++k)
                if (QLineSeries* values = chart->valuesOf(k)) {
                    QCOMPARE(values->pen().color(), historyColour(k));
                    QCOMPARE(f.window->CircuitList->item(static_cast<int>(k))->foreground().color(),
                             historyColour(k));
                }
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
        Fixture f(std::nullopt, 1); // Slovenian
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

    // The Archive window's History shows the chosen inspection's site: a renamed circuit keeps
    // its history, one added later starts there, and the drifting one is warned of; the other
    // site is a choice in the list.
    // The archive the history is read from is no name to export to: refused as an input, the
    // dialog asks again, and the archive stays byte for byte.
    void exportNeverReplacesTheArchive() {
        Fixture f(2);
        f.showSites("b");
        const QByteArray archive = fileBytes(f.archivePath());
        QVERIFY(!archive.isEmpty());
        f.ui.answers.push_back(modal::Yes); // replace it, were it asked
        f.exportAs(f.archivePath());
        QCOMPARE(fileBytes(f.archivePath()), archive);
        QCOMPARE(f.ui.saveFileRequests.size(), size_t(2));
        QVERIFY(!f.ui.messages.empty());
    }

    // A device chosen to export to is that name, refused: no file beside it with ".png".
    void anExportToADeviceGetsNoSuffix() {
        Fixture f;
        f.showSites("b");
        QVERIFY(!QFileInfo::exists(QStringLiteral("/dev/full.png")));
        f.exportAs(QStringLiteral("/dev/full"));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/dev/full.png")));
        QCOMPARE(f.ui.saveFileRequests.size(), size_t(2));
        QVERIFY(!f.ui.messages.empty());
        QVERIFY(f.ui.messages[0].text.find("/dev/full\r") == 0);
    }

    // Twelve circuits, one with a dead short: the lines past the eighth share a colour with
    // one of the first eight but not their pattern or mark; the dead short's 0 MΩ stands at the
    // logarithmic axis's floor with its failed mark; the dates are ticks at the inspections;
    // the exported picture carries the title and the legend below the charts.
    void manyCircuitsAreToldApartAndADeadShortIsShown() {
        Fixture f;
        HistoryCircuit base = f.table.circuits.front();
        for (int n = 4; n <= 12; ++n) {
            HistoryCircuit c = base;
            c.column = TrendColumn::Riso;
            c.circuitNumber = std::to_string(n);
            c.circuitName = "Room " + std::to_string(n);
            for (auto& cell : c.cells)
                cell = HistoryCell{"200", 200.0 + n, 0, false, 1.0, false};
            if (n == 12)
                c.cells.back() = HistoryCell{"0", 0.0, 0, true, 1.0, false};
            f.table.circuits.push_back(std::move(c));
        }
        f.showSites("b");
        HistoryChart* riso = f.chart(TrendColumn::Riso);
        const size_t fourth = keyOf(f.table, "Room 4");
        const size_t twelfth = keyOf(f.table, "Room 12");
        QCOMPARE(twelfth, fourth + 8);
        QLineSeries* a = riso->valuesOf(fourth);
        QLineSeries* b = riso->valuesOf(twelfth);
        QCOMPARE(b->pen().color(), a->pen().color());
        QVERIFY(b->pen().style() != a->pen().style());
        QVERIFY(riso->marksOf(twelfth)->markerShape() != riso->marksOf(fourth)->markerShape());
        QCOMPARE(riso->marksOf(twelfth)->color(), historyColour(twelfth));
        QCOMPARE(riso->marksOf(twelfth)->count(), 4);

        auto* axis = qobject_cast<QLogValueAxis*>(riso->valueAxis());
        QVERIFY(axis);
        const size_t shorted = keyOf(f.table, "Room 12");
        QLineSeries* values = riso->valuesOf(shorted);
        QCOMPARE(values->count(), 4);
        QCOMPARE(values->at(3).y(), axis->min());
        QVERIFY(riso->failedOf(shorted));
        QCOMPARE(riso->failedOf(shorted)->at(0).y(), axis->min());

        auto* dates = qobject_cast<QCategoryAxis*>(riso->dateAxis());
        QVERIFY(dates);
        QStringList expected;
        for (const HistoryInspection& i : f.table.inspections)
            expected << QString::fromStdString(isoDate(i.date));
        QCOMPARE(dates->categoriesLabels(), expected);
        // Every chart on one date axis.
        auto* zloopDates = qobject_cast<QCategoryAxis*>(f.chart(TrendColumn::Zloop)->dateAxis());
        QCOMPARE(zloopDates->min(), dates->min());
        QCOMPARE(zloopDates->max(), dates->max());

        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("chart.svg"));
        f.exportAs(path);
        QVERIFY(f.ui.messages.empty());
        const QByteArray svg = fileBytes(path);
        QVERIFY(svg.contains("Site B"));
        QVERIFY(svg.contains("DB1 / 12 Room 12"));
        QVERIFY(svg.contains("DB2 / 1 Heating"));
    }

    // A site of 65,535 circuits, seven inspections each: while the worker reads and reduces it
    // the window says it is loading (not that the archive holds nothing); then it lists every
    // circuit but draws only those ticked at first, at most a few thousand values per chart,
    // and says so; a circuit ticked with the keyboard is drawn. A close while it loads is
    // taken at once, and the window goes when the reading has ended.
    void aSiteOfTheLargestInspectionShowsTheCircuitsChosen() {
        Fixture f;
        const auto table = std::make_shared<const HistoryTable>(test::historyTableOfSize(65535, 7));
        f.window = std::make_unique<HistoryWindow>(
            f.form->session(), f.form->operations().interaction(), f.form->operations(), nullptr);
        f.window->show();
        HistoryWindow& w = *f.window;
        // Each reading waits for the test to let it go.
        auto load = [&](std::shared_future<void> released) {
            w.showSites(
                {{"big", "Large site"}},
                [table, released](const std::string&) {
                    released.wait();
                    return *table;
                },
                "big");
        };

        std::promise<void> first;
        QSignalSpy shown(&w, &HistoryWindow::historyShown);
        load(first.get_future().share());
        QVERIFY(f.form->operations().busy());
        QVERIFY(w.NoValuesLab->isVisible());
        QCOMPARE(w.NoValuesLab->text(), QStringLiteral("Loading the history..."));
        QVERIFY(!w.ChoiceLab->isVisible());
        QVERIFY(w.charts().empty());
        first.set_value();
        QVERIFY(shown.wait(120000));
        QVERIFY(!w.NoValuesLab->isVisible());
        QVERIFY(w.ChoiceLab->isVisible());
        QCOMPARE(w.CircuitList->count(), 65535);
        QCOMPARE(w.charts().size(), size_t(2));
        for (HistoryChart* chart : w.charts()) {
            qsizetype values = 0;
            for (int k = 0; k < w.CircuitList->count(); ++k)
                if (QLineSeries* line = chart->valuesOf(static_cast<size_t>(k))) {
                    QCOMPARE(w.CircuitList->item(k)->checkState(), Qt::Checked);
                    values += line->count();
                }
            QVERIFY2(values > 0 && values <= 2000, qPrintable(QString::number(values)));
        }
        HistoryChart* riso = f.chart(TrendColumn::Riso);
        QVERIFY(riso);
        QCOMPARE(w.CircuitList->item(65534)->checkState(), Qt::Unchecked);
        QVERIFY(!riso->valuesOf(65534));
        w.CircuitList->setFocus();
        QTest::keyClick(w.CircuitList, Qt::Key_End);
        QCOMPARE(w.CircuitList->currentRow(), 65534);
        QTest::keyClick(w.CircuitList, Qt::Key_Space);
        QCOMPARE(w.CircuitList->item(65534)->checkState(), Qt::Checked);
        QVERIFY(riso->valuesOf(65534));
        QCOMPARE(riso->valuesOf(65534)->count(), 7);

        std::promise<void> second;
        load(second.get_future().share());
        QVERIFY(f.form->operations().busy());
        QCOMPARE(w.NoValuesLab->text(), QStringLiteral("Loading the history..."));
        QTest::mouseClick(w.CloseBtn, Qt::LeftButton);
        QVERIFY(w.isVisible());
        second.set_value();
        test::waitForTheJobs(f.form->operations());
        QCoreApplication::sendPostedEvents();
        QVERIFY(!w.isVisible());
    }

    void theArchiveWindowShowsTheChosenSitesHistory() {
        Fixture site(4);
        bool shown = false;
        const auto archiveStep = test::onNextModal([&](QWidget* modal) {
            auto* window = qobject_cast<ArchiveWindow*>(modal);
            QVERIFY(window);
            // The archive is opened by a job once the window shows.
            test::waitForTheJobs(site.form->operations());
            window->SiteEdit->setText(QString::fromUtf8(test::HistorySite));
            test::clickAndWaitForTheJob(site.form->operations(), window->SearchBtn);
            QCOMPARE(window->List->rowCount(), 4);
            window->List->selectRow(0);
            const auto historyStep = test::onNextModalOver(window, [&](QWidget* inner) {
                auto* history = qobject_cast<HistoryWindow*>(inner);
                QVERIFY(history);
                test::waitForTheJobs(site.form->operations());
                shown = true;
                QCOMPARE(history->SiteBox->count(), 2);
                QCOMPARE(history->SiteBox->currentText(), QString::fromUtf8(test::HistorySite));
                QCOMPARE(history->table().inspections.size(), size_t(4));
                HistoryChart* riso = nullptr;
                for (HistoryChart* c : history->charts())
                    if (c->column() == TrendColumn::Riso)
                        riso = c;
                QVERIFY(riso);
                QVERIFY(qobject_cast<QLogValueAxis*>(riso->valueAxis()));
                QCOMPARE(riso->valuesOf(keyOf(history->table(), "Kitchen sockets"))->count(), 4);
                QCOMPARE(riso->valuesOf(keyOf(history->table(), "Garage"))->count(), 2);
                QVERIFY(riso->valuesOf(keyOf(history->table(), "Kitchen sockets"))->pen().widthF() >
                        riso->valuesOf(keyOf(history->table(), "Garage"))->pen().widthF());
                QStringList listed;
                for (int i = 0; i < history->WarningList->count(); ++i)
                    listed << history->WarningList->item(i)->text();
                QVERIFY2(!listed.filter(QStringLiteral("Kitchen sockets")).isEmpty(),
                         qPrintable(listed.join('\n')));
                QTest::mouseClick(history->CloseBtn, Qt::LeftButton);
            });
            test::clickAndWaitForTheJob(site.form->operations(), window->HistoryBtn);
            QTest::mouseClick(window->CloseBtn, Qt::LeftButton);
        });
        test::chooseFromFileMenu(*site.form, "Archive1");
        QVERIFY(shown);
    }

    // With the switch on, the inspection report of the latest inspection ends with a history
    // page of its board: the three archived inspections and its own values; with it off, the
    // report is as before.
    void theInspectionReportEndsWithTheHistory() {
        Fixture site(3);
        QTemporaryDir out;
        QVERIFY(site.openTheLatest(out.filePath(QStringLiteral("latest.zrn"))));
        TPreview* preview = site.preview();
        const auto report = [&] {
            site.print("PrintInspectionReport1");
            return preview->Prn().pageCount();
        };
        const int without = report();
        QTest::mouseClick(preview->HistoryBox, Qt::LeftButton);
        test::waitForTheJobs(site.form->operations());
        QCOMPARE(preview->Prn().pageCount(), without + 1);
        QVERIFY(site.ui.messages.empty());
        const QString pdf = out.filePath(QStringLiteral("report.pdf"));
        site.ui.saveFileAnswers.push_back(pdf.toStdString());
        test::clickAndWaitForTheJob(site.form->operations(), preview->IcoSavePdf);
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-f"), QString::number(without + 1), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QString last = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        QVERIFY2(last.contains(QStringLiteral("History of the circuits")), qPrintable(last));
        QVERIFY2(last.contains(QStringLiteral("Kitchen sockets")), qPrintable(last));
        QVERIFY(last.contains(QStringLiteral("2019-05-02")));
        QVERIFY(last.contains(QStringLiteral("2025-05-05")));
        QTest::mouseClick(preview->HistoryBox, Qt::LeftButton);
        test::waitForTheJobs(site.form->operations());
        QCOMPARE(preview->Prn().pageCount(), without);
        preview->close();
    }

    // An archive that cannot be read (none made yet) is said, and the report prints without
    // the history.
    void noArchiveIsSaidAndTheReportPrintsWithout() {
        Fixture f(std::nullopt, 0, "[MARGINS]\nPrintHistory=1\n");
        f.openFile(ZARN_SOURCE_DIR "/tests/data/structfile/rich.zrn");
        f.print("PrintInspectionReport1");
        // Said once, before the pages (the file's logo is said after them).
        QVERIFY(!f.ui.messages.empty());
        QVERIFY(f.ui.messages[0].text.find("without the history") != std::string::npos);
        QVERIFY(f.ui.messages[0].text.find("archive.sqlite") != std::string::npos);
        for (size_t i = 1; i < f.ui.messages.size(); ++i)
            QVERIFY(f.ui.messages[i].text.find("without the history") == std::string::npos);
        TPreview* preview = f.preview();
        QVERIFY(preview->HistoryBox->isChecked());
        QVERIFY(preview->Prn().pageCount() >= 1);
        QVERIFY(!QFile::exists(f.archivePath()));
        preview->close();
    }

    // The inspection report's switch in the print preview: shown for the inspection report
    // alone, off at first, and remembered in ZARN.INI once clicked, for the next printout too.
    // No archive: the history is said to be missing, and the switch works all the same.
    void theSwitchIsOffAtFirstAndRemembered() {
        Fixture f;
        f.openFile(ZARN_SOURCE_DIR "/tests/data/structfile/rich.zrn");
        TPreview* preview = f.preview();
        const auto setting = [&] {
            return PrivateProfile(f.dir.file(QStringLiteral("ZARN.INI")).toStdString())
                .read("MARGINS", "PrintHistory", "");
        };

        f.print("PrintInspectionReport1");
        QVERIFY(preview->HistoryBox->isVisible());
        QVERIFY(!preview->HistoryBox->isChecked());
        QCOMPARE(preview->HistoryBox->text(), QStringLiteral("Print the &history"));
        QTest::mouseClick(preview->HistoryBox, Qt::LeftButton);
        test::waitForTheJobs(f.form->operations());
        QCOMPARE(setting(), std::string("1"));

        f.print("PrintPreview1");
        QVERIFY(!preview->HistoryBox->isVisible());
        f.print("PrintInspectionReport1");
        QVERIFY(preview->HistoryBox->isChecked());
        QTest::mouseClick(preview->HistoryBox, Qt::LeftButton);
        test::waitForTheJobs(f.form->operations());
        QCOMPARE(setting(), std::string("0"));
        preview->close();
    }
    // Protocol › Findings… of the latest inspection lists, after the checks' findings, the
    // trend warning of the drifting circuit as a "trend" finding; without an archive the checks
    // stand alone and a line says why, with no message box.
    void theFindingsListTheTrendsAfterTheChecks_data() {
        QTest::addColumn<bool>("archived");
        QTest::newRow("archive") << true;
        QTest::newRow("no archive") << false;
    }
    void theFindingsListTheTrendsAfterTheChecks() {
        QFETCH(bool, archived);
        Fixture site(archived ? std::optional<size_t>(3) : std::nullopt);
        QTemporaryDir out;
        QVERIFY(site.openTheLatest(out.filePath(QStringLiteral("latest.zrn"))));
        ProtocolWindow* p = test::openProtocolWindow(*site.form);
        QVERIFY(p);
        QStringList markers, messages;
        QString unread;
        const auto findings = test::onNextModal([&](QWidget* modal) {
            QVERIFY(qobject_cast<FindingsDialog*>(modal));
            test::waitForTheJobs(site.form->operations());
            auto* list = test::named<QTableWidget>(*modal, "FindingsList");
            for (int row = 0; row < list->rowCount(); ++row) {
                markers << list->item(row, 1)->text();
                messages << list->item(row, 2)->text();
            }
            auto* line = test::named<QLabel>(*modal, "FindingsTrends");
            if (!line->isHidden())
                unread = line->text();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        test::protocol::choose(*p, p->ProtocolMenu, p->Findings1);
        const auto checks = static_cast<qsizetype>(p->findings().size());
        for (qsizetype i = 0; i < checks; ++i)
            QVERIFY(markers[i] != QStringLiteral("trend"));
        if (archived) {
            QVERIFY2(markers.size() > checks, qPrintable(messages.join('\n')));
            const QStringList trends = messages.mid(checks);
            QCOMPARE(markers.mid(checks),
                     QStringList(QList<QString>(trends.size(), QStringLiteral("trend"))));
            QVERIFY2(!trends.filter(QStringLiteral("Trend: "))
                          .filter(QStringLiteral("Kitchen sockets"))
                          .isEmpty(),
                     qPrintable(trends.join('\n')));
            QVERIFY(unread.isEmpty());
        } else {
            QCOMPARE(markers.size(), checks);
            QVERIFY2(unread.startsWith(QStringLiteral("The trends of the circuits are left out")),
                     qPrintable(unread));
            QVERIFY(!QFile::exists(site.archivePath()));
        }
        QVERIFY(site.ui.messages.empty());
    }
};

QTEST_MAIN(HistoryWindowTest)
#include "test_ui_history.moc"
