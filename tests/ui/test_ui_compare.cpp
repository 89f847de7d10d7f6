// SPDX-License-Identifier: GPL-3.0-or-later
// File › Compare with…: the marks of the results view, the side panel, the printed
// comparison, a language switch while comparing, and leaving the comparison — all reached
// through the menus with the mouse, as a user does.
#include "MainWindowSteps.h"
#include "ReportRecorder.h"
#include "UiTestSupport.h"
#include "core/grid/CellMarkup.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDocument.h"
#include "ui/CompareMode.h"
#include "ui/Form1.h"
#include "ui/JobRunner.h"
#include "ui/Preview.h"
#include "ui/SelectLanguage.h"
#include "ui/StringGridAll.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QtTest>

using namespace zarn;

namespace {

// The earlier inspection: the sample with the first insulation result lower, the first RCD
// result passing and the voltage result of place 1.3 not yet measured.
std::string earlierBytes() {
    test::TestDocument d;
    test::fillSample(d.tree, d.table);
    d.table.setCell(col::RValues, 1, "0040031.0");
    d.table.setCell(col::RValues, 3, "012010312");
    d.table.deleteRow(5);
    return d.write();
}

struct Fixture {
    test::ProgramDir dir;
    ScriptedInteraction ui;
    std::unique_ptr<TForm1> form;
    QString earlierFile;

    Fixture() {
        form = std::make_unique<TForm1>(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
        earlierFile = dir.file(QStringLiteral("earlier.zrn"));
        QFile f(earlierFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::fromStdString(earlierBytes()));
    }
    TForm1& w() { return *form; }
    TStringGridAll& view() { return *test::named<TStringGridAll>(*form, "TabelaV"); }
    std::vector<std::string> viewCells() { return test::viewCells(*form); }
    void chooseFromFileMenu(const char* entry) { test::chooseFromFileMenu(*form, entry); }
    // The lines of the view's number column in a data row, markers laid out.
    CellMarkup numberCell(int row) { return markupCell(view().cell(0, row), TSAlign::alsCenter); }
    void clickViewRow(int row) {
        const QModelIndex index = view().model()->index(row - 1, 1);
        QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, view().visualRect(index).center());
    }
    QString label(const char* name) { return test::named<QLabel>(*form, name)->text(); }
    void selectLanguage(int index) { test::selectLanguage(*form, index); }
};

QStringList visibleTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions())
        if (a->isVisible())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

} // namespace

class CompareTest : public QObject {
    Q_OBJECT
private slots:
    void compareMarkPrintSwitchLanguageAndLeave() {
        Fixture f;
        QVERIFY(test::startWithSample(f.w()));
        TForm1& w = f.w();
        auto* panel = test::named<QWidget>(w, "PanelCompare");
        QVERIFY(!panel->isVisible());
        const auto normalCells = f.viewCells();

        f.ui.openFileAnswers = {f.earlierFile.toStdString()};
        f.chooseFromFileMenu("CompareWith1");
        QVERIFY(f.ui.openFileAnswers.empty());
        QVERIFY(f.ui.messages.empty());
        QVERIFY(panel->isVisible());
        QCOMPARE(visibleTexts(test::named<QMenu>(w, "File1")),
                 (QStringList{"&Open...", "&Save", "Save &As...", "-", "&Export...",
                              "Inspec&tion Protocol...", "-", "Print &Preview", "-", "Ar&chive...",
                              "Compare &with...", "Compare with Arc&hived Inspection...",
                              "En&d Comparison", "Print Compar&ison...", "-", "E&xit"}));
        QVERIFY(f.label("ComparedWithLab").contains(QStringLiteral("earlier.zrn")));
        QCOMPARE(f.label("SummaryLab"),
                 QStringLiteral("Summary:\n9 unchanged, 2 changed, 1 new, 0 gone; 1 new failure, "
                                "0 failure fixed, 3 still failing"));

        // Marked rows: a word under the number and a colour on every line.
        const std::vector<std::pair<QString, LineColour>> marks = {
            {"changed", LineColour::Blue},
            {"", LineColour::Default},
            {"changed, new failure", LineColour::Red},
            {"", LineColour::Default},
            {"new", LineColour::Green},
            {"still failing", LineColour::Red}};
        QCOMPARE(f.view().rowCount(), 7);
        for (int row = 1; row <= 6; ++row) {
            const auto& [word, colour] = marks[static_cast<size_t>(row - 1)];
            const CellMarkup cell = f.numberCell(row);
            QCOMPARE(QString::fromStdString(cell.lines[0].text), QString::number(row));
            if (word.isEmpty()) {
                QCOMPARE(cell.lines.size(), size_t(1));
                QCOMPARE(f.view().cell(1, row), normalCells[static_cast<size_t>(row * 5 + 1)]);
            } else {
                QCOMPARE(QString::fromStdString(cell.lines.at(1).text), word);
                for (int c = 0; c < f.view().colCount(); ++c)
                    for (const auto& line :
                         markupCell(f.view().cell(c, row), TSAlign::alsLeft).lines)
                        QCOMPARE(line.colour, colour);
            }
        }

        // The side panel follows the row the user clicks.
        f.clickViewRow(1);
        QCOMPARE(f.label("EarlierValue"),
                 QString::fromUtf8("changed\nRiso = 1.0 M\xCE\xA9\nUm = 500 V"));
        f.clickViewRow(5);
        QCOMPARE(f.label("EarlierValue"),
                 QStringLiteral("new\nNo earlier result: this result is new."));

        // The printed comparison, then the specified report again.
        auto* preview = test::named<TPreview>(w, "TPreview");
        preview->Prn().setFixedGeometry(test::a4At(300));
        f.chooseFromFileMenu("PrintComparison1");
        QVERIFY(preview->isVisible());
        test::DrawnPage page = test::drawnPage(preview->Prn(), 1);
        for (const char* text : {"Status", "Place", "Earlier", "Now", "changed, new failure",
                                 "Block 1 / Place 1.1", "Comparison of inspections"})
            QVERIFY2(page.has(QString::fromUtf8(text)), text);
        // The counts open the first page, above the table.
        const test::DrawnText* summary = nullptr;
        for (const auto& t : page.texts)
            if (t.text.startsWith(QStringLiteral("Summary: 9 unchanged")))
                summary = &t;
        QVERIFY2(summary, qPrintable(page.textList().join(QLatin1Char('|'))));
        QVERIFY(page.find(QStringLiteral("Comparison of inspections"))->at.y() < summary->at.y());
        QVERIFY(summary->at.y() < page.find(QStringLiteral("Status"))->at.y());
        // The earlier value; the unit's sign is drawn apart, in a font that has it.
        QVERIFY(page.has(QStringLiteral("Riso = 1.0 M")));
        preview->close();
        f.chooseFromFileMenu("PrintPreview1");
        page = test::drawnPage(preview->Prn(), 1);
        QVERIFY(!page.has(QStringLiteral("Status")));
        QVERIFY(!page.has(QStringLiteral("Comparison of inspections")));
        preview->close();

        // A language switch while comparing: marks, panel and commands in the new language.
        f.selectLanguage(1);
        QCOMPARE(QString::fromStdString(f.numberCell(1).lines.at(1).text),
                 QStringLiteral("spremenjeno"));
        QVERIFY(f.label("SummaryLab").startsWith(QStringLiteral("Povzetek:\n9 nespremenjeno")));
        QCOMPARE(test::named<QAction>(w, "EndComparison1")->text(),
                 QString::fromUtf8("Končaj pri&merjavo"));
        QVERIFY(f.label("EarlierLab").startsWith(QString::fromUtf8("Prejšnja vrednost")));

        // Back to English, then leaving restores the normal view cell for cell.
        f.selectLanguage(0);
        QCOMPARE(QString::fromStdString(f.numberCell(1).lines.at(1).text),
                 QStringLiteral("changed"));
        f.chooseFromFileMenu("EndComparison1");
        QVERIFY(!panel->isVisible());
        QVERIFY(!test::named<QAction>(w, "EndComparison1")->isVisible());
        QVERIFY(!test::named<QAction>(w, "PrintComparison1")->isVisible());
        QVERIFY(f.viewCells() == normalCells);
    }

    // Many results gone from a place: the side pane shows them all and scrolls, and the main
    // window's minimum height stays well within a 1080-pixel screen. The pane is wide enough
    // for its text when it comes, and goes on scrolling when the user narrows it.
    void manyGoneResultsDoNotGrowTheWindow() {
        Fixture f;
        QVERIFY(f.w().startUp());
        TForm1& w = f.w();
        test::fillSample(w.document(), {2, 3, 1});
        w.document().tree().setSelected(w.document().tree().firstNode());
        w.refreshView();
        w.resize(1366, 768);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        test::TestDocument earlier;
        test::fillSample(earlier.tree, earlier.table, {2, 3, 60});
        const QString file = f.dir.file(QStringLiteral("a long folder name/of the earlier.zrn"));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(earlier.write()));
        out.close();
        f.ui.openFileAnswers = {file.toStdString()};
        f.chooseFromFileMenu("CompareWith1");
        QVERIFY(w.compareMode()->active());
        QVERIFY(w.compareMode()->comparison()->summary.gone >= 50);
        f.clickViewRow(1);
        QVERIFY(f.label("EarlierValue").count(QStringLiteral("gone")) >= 20);
        // Each layout hands its new size up to its parent's layout, one request a level.
        const auto settle = [] {
            for (int level = 0; level < 10; ++level)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        };
        settle();

        auto* panel = test::named<QWidget>(w, "PanelCompare");
        QVERIFY(panel->isVisible());
        const auto minimumHeights = [&w] {
            return QStringLiteral("%1, %2")
                .arg(w.minimumSizeHint().height())
                .arg(w.minimumSize().height());
        };
        QVERIFY2(w.minimumSizeHint().height() < 1080 / 2, qPrintable(minimumHeights()));
        QVERIFY2(w.minimumSize().height() < 1080 / 2, qPrintable(minimumHeights()));
        // About a quarter of the window wide, and what does not fit scrolls.
        const auto widths = [&] {
            return QStringLiteral("pane %1 of %2").arg(panel->width()).arg(w.width());
        };
        QVERIFY2(panel->width() >= 200 && panel->width() > w.width() / 5 &&
                     panel->width() < w.width() / 3,
                 qPrintable(widths()));
        auto* scroll = qobject_cast<QScrollArea*>(panel);
        QVERIFY(scroll);
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);

        // Narrowed by the user dragging its edge, it wraps more and still asks for no height.
        auto* splitter = test::named<QSplitter>(w, "Splitter1");
        QWidget* edge = splitter->handle(splitter->indexOf(panel));
        const QPoint grip = edge->rect().center();
        const int wide = panel->width();
        QTest::mousePress(edge, Qt::LeftButton, {}, grip);
        QTest::mouseMove(edge, grip + QPoint(wide - 60, 0));
        QTest::mouseRelease(edge, Qt::LeftButton, {}, grip + QPoint(wide - 60, 0));
        settle();
        QVERIFY2(panel->width() < wide / 2, qPrintable(QString::number(panel->width())));
        QVERIFY2(w.minimumSizeHint().height() < 1080 / 2, qPrintable(minimumHeights()));
        QVERIFY2(w.minimumSize().height() < 1080 / 2, qPrintable(minimumHeights()));
    }

    // The commands of a comparison that starts after an instrument command (Receive Results
    // holds every command while it runs) work: they were hidden, not disabled, before.
    void comparisonCommandsWorkAfterAnInstrumentCommand() {
        Fixture f;
        QVERIFY(test::startWithSample(f.w()));
        TForm1& w = f.w();
        bool enabledWhileBusy = true;
        test::runJob(w.operations(), [&](UserInteraction&) {
            QMetaObject::invokeMethod(
                &w,
                [&] { enabledWhileBusy = test::named<QAction>(w, "CompareWith1")->isEnabled(); },
                Qt::BlockingQueuedConnection);
        });
        QVERIFY(!enabledWhileBusy);
        f.ui.openFileAnswers = {f.earlierFile.toStdString()};
        f.chooseFromFileMenu("CompareWith1");
        QVERIFY(w.compareMode()->active());
        QVERIFY(test::named<QAction>(w, "PrintComparison1")->isEnabled());
        auto* preview = test::named<TPreview>(w, "TPreview");
        f.chooseFromFileMenu("PrintComparison1");
        QVERIFY(preview->isVisible());
        preview->close();
        f.chooseFromFileMenu("EndComparison1");
        QVERIFY(!w.compareMode()->active());
    }

    // A change of the document while comparing (a renamed place) is compared again.
    void documentChangesAreComparedAgain() {
        Fixture f;
        QVERIFY(f.w().startUp());
        TForm1& w = f.w();
        test::fillSample(w.document());
        w.document().tree().setSelected(w.document().tree().firstNode());
        QVERIFY(w.compareMode()->compareWith(earlierBytes(), "earlier.zrn"));
        QCOMPARE(w.compareMode()->comparison()->summary.changed, 2);
        w.document().results().setCell(col::RValues, 2, "0230059999");
        w.refreshView();
        QCOMPARE(w.compareMode()->comparison()->summary.changed, 3);
        QCOMPARE(QString::fromStdString(f.numberCell(2).lines.at(1).text),
                 QStringLiteral("changed"));
    }

    // An earlier file whose results fail the checksum is compared, with a warning that its
    // missing results show as new.
    void damagedEarlierFileIsComparedWithAWarning() {
        Fixture f;
        QVERIFY(f.w().startUp());
        test::fillSample(f.w().document());
        f.w().document().tree().setSelected(f.w().document().tree().firstNode());
        std::string bytes = earlierBytes();
        const std::string stored = "\r\n28374623\r\n";
        bytes.replace(bytes.find(stored), stored.size(), "\r\n1\r\n");
        QVERIFY(f.w().compareMode()->compareWith(bytes, "damaged.zrn"));
        QCOMPARE(f.ui.messages.size(), size_t(1));
        QCOMPARE(f.ui.messages[0].type, DialogType::Warning);
        QCOMPARE(f.ui.messages[0].text,
                 std::string("The earlier file was not read whole: what it lacks shows as new."));
        QCOMPARE(f.w().compareMode()->comparison()->summary.added, 12);
    }

    // A file without results of this product is refused and nothing changes.
    void fileWithoutResultsIsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not a structure file") << QByteArray("hello\r\n");
        QTest::newRow("another family") << QByteArray("*** INSTAL STRUCTURE v11\r\n17\r\n");
    }
    void fileWithoutResultsIsRefused() {
        QFETCH(QByteArray, bytes);
        Fixture f;
        QVERIFY(f.w().startUp());
        test::fillSample(f.w().document());
        f.w().document().tree().setSelected(f.w().document().tree().firstNode());
        f.w().refreshView();
        const auto before = f.viewCells();
        QVERIFY(!f.w().compareMode()->compareWith(bytes.toStdString(), "other.zrn"));
        QCOMPARE(f.ui.messages.size(), size_t(1));
        QCOMPARE(f.ui.messages[0].text,
                 std::string("The file holds no results that can be compared."));
        QVERIFY(!f.w().compareMode()->active());
        QVERIFY(f.viewCells() == before);
        QVERIFY(!test::named<QWidget>(f.w(), "PanelCompare")->isVisibleTo(&f.w()));
    }
};

QTEST_MAIN(CompareTest)
#include "test_ui_compare.moc"
