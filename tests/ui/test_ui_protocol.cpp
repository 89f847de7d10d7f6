// SPDX-License-Identifier: GPL-3.0-or-later
// File › Inspection Protocol…, driven as a user drives it: pages added from the menu, fields
// typed, boxes ticked and cells edited with the keyboard and the mouse, undo and redo with
// their keys, the file saved and opened again byte for byte, a file made by hand shown field
// for field, a language switch, and Fill from Results with its message of replaced values and
// its checks.
#include "MainWindowSteps.h"
#include "ProtocolWindowSteps.h"
#include "UiTestSupport.h"
#include "core/inspection/ProtocolForms.h"
#include "core/inspection/ProtocolMapping.h"
#include "print/DisplayText.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDocument.h"
#include "ui/DocumentUndo.h"
#include "ui/Form1.h"
#include "ui/protocol/ProtocolPageForm.h"
#include "ui/protocol/ProtocolWindow.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QtTest>

using namespace zarn;
using namespace zarn::test::protocol;

namespace {

std::string fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The lines of a file, without their CR LF.
QStringList fileLines(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()))
        .split(QStringLiteral("\r\n"));
}

struct Fixture {
    test::ProgramDir dir;
    QTemporaryDir work;
    ScriptedInteraction ui;
    std::unique_ptr<TForm1> form;

    Fixture() {
        form = std::make_unique<TForm1>(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
    }
    TForm1& w() { return *form; }
    QString path(const char* name) const { return work.filePath(QString::fromLatin1(name)); }

    // File › Inspection Protocol… with the mouse; the window once it shows.
    ProtocolWindow* open() { return test::openProtocolWindow(*form); }
    // The main window with the sample results, then the protocol window opened from it.
    ProtocolWindow* start() { return test::startWithSample(*form) ? open() : nullptr; }
};

// Protocol › Fill from Results, until it has ended.
void fillFromResults(ProtocolWindow& p) {
    QSignalSpy filled(&p, &ProtocolWindow::filled);
    choose(p, p.ProtocolMenu, p.FillFromResults1);
    QVERIFY(filled.count() == 1 || filled.wait(10000));
}

void addPage(ProtocolWindow& p, int kind) {
    choose(p, p.ProtocolMenu, p.AddPage[static_cast<size_t>(kind - 1)], p.AddPageMenu);
}

// The caption beside a check box.
QLabel* boxLabel(ProtocolWindow& p, int n) {
    for (QLabel* l : pageForm(p)->findChildren<QLabel*>())
        if (l->buddy() == box(p, n))
            return l;
    return nullptr;
}
QString boxCaption(ProtocolWindow& p, int n) {
    const QLabel* l = boxLabel(p, n);
    return l ? l->text() : QString();
}

// Makes the window the active one, as a desktop does when it is clicked, so that keys reach it.
bool activate(ProtocolWindow& p) {
    QApplication::setActiveWindow(&p); // at once: no waiting for the platform
    return QApplication::activeWindow() == &p;
}

// A cell's text as the window shows it.
QString cellShown(const std::string& bytes) {
    return toDisplay(bytes).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QString cellText(QTableView* view, int row, int column) {
    return view->model()->index(row, column).data(Qt::EditRole).toString();
}

void undoKey(ProtocolWindow& p) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &p, Qt::Key_Z,
                    Qt::ControlModifier);
}
void redoKey(ProtocolWindow& p) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &p, Qt::Key_Z,
                    Qt::ControlModifier | Qt::ShiftModifier);
}

// The window shows an entry the protocol has (none when it has no pages): its line in the
// directory, its form and, on a measurement page, both tables as the page holds them. It paints.
void showsAPageThatIsThere(ProtocolWindow& p, const TProtocol& protocol) {
    const int n = p.currentPage();
    const int count = protocol.pageCount();
    QVERIFY2(n <= count && (n >= 1 || count == 0),
             qPrintable(QStringLiteral("page %1 of %2").arg(n).arg(count)));
    QCOMPARE(p.Directory->count(), count);
    QCOMPARE(p.Directory->currentRow(), n - 1);
    auto* form = qobject_cast<ProtocolPageForm*>(pageForm(p));
    QVERIFY(form);
    QCOMPARE(form->page(), n);
    if (n > 0)
        if (const TMeasurementPage* m = protocol.measurementPage(protocol.entry(n)))
            for (int t = 0; t < 2; ++t) {
                const QAbstractItemModel* model = table(p, t + 1)->model();
                QCOMPARE(model->rowCount(), std::max(m->table(t).rowCount() - 2, 0) + 1);
                QCOMPARE(model->columnCount(), m->table(t).colCount());
            }
    QVERIFY(!p.grab().isNull());
}

} // namespace

class ProtocolWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The window comes from the File menu and from its toolbar button, beside the specified
    // entries, which stay as they were; the hidden commands stay hidden.
    void opensFromMenuAndToolbar() {
        Fixture f;
        QVERIFY(test::startWithSample(f.w()));
        QAction* entry = test::named<QAction>(f.w(), "InspectionProtocol1");
        QCOMPARE(entry->text(), QStringLiteral("Inspec&tion Protocol..."));
        ProtocolWindow* p = f.open();
        QVERIFY(p);
        QCOMPARE(p->windowTitle(), QStringLiteral("Inspection protocol"));
        QCOMPARE(p->Directory->count(), 0);
        p->close();
        QTRY_VERIFY(!p->isVisible());
        auto* bar = test::named<QToolBar>(f.w(), "ToolBar1");
        QAction* button = test::named<QAction>(f.w(), "IcoProtocol");
        QTest::mouseClick(bar->widgetForAction(button), Qt::LeftButton);
        QTRY_VERIFY(p->isVisible());
        QCOMPARE(f.w().protocolWindow(), p); // one window, shown again
    }

    // Pages of every kind made in the window, typed into with the keyboard and the mouse,
    // saved, opened again and saved again: the two files are the same bytes, the check-box
    // lines have 29 and 24 characters and the tables keep both header rows.
    void pagesMadeInTheWindowAreAFixedPoint() {
        Fixture f;
        QVERIFY(test::startWithSample(f.w()));
        ProtocolWindow* p = f.open();
        QVERIFY(p);
        for (int kind = 1; kind <= 6; ++kind)
            addPage(*p, kind);
        QCOMPARE(p->Directory->count(), 6);
        QVERIFY(!f.w().document().saved());

        p->showPage(1);
        typeInto(edit(*p, 1), QStringLiteral("17/2026"));
        typeInto(edit(*p, 12), QStringLiteral("2026-12-13"));
        typeInto(test::named<QLineEdit>(*pageForm(*p), "ObjectName"), QStringLiteral("Šola"));
        p->showPage(2);
        typeInto(edit(*p, 3), QStringLiteral("R1"));
        clickBox(box(*p, 1));
        QTest::mouseClick(boxLabel(*p, 29), Qt::LeftButton); // its caption ticks it too
        p->showPage(3);
        clickBox(box(*p, 24));
        typeInto(edit(*p, 20), QStringLiteral("35"));
        p->showPage(5);
        typeIntoCell(table(*p, 1), 0, 1, QStringLiteral("L1"));
        typeIntoCell(table(*p, 1), 1, 1, QStringLiteral("L2")); // the row after the last
        typeIntoCell(table(*p, 2), 0, 0, QStringLiteral("1"));

        const TProtocol& protocol = f.w().document().protocol();
        QCOMPARE(protocol.objectPage(1)->edit(1), std::string("17/2026"));
        QCOMPARE(toDisplay(protocol.objectPage(1)->objectName), QStringLiteral("Šola"));
        QVERIFY(protocol.blockPage(1)->check(1) && protocol.blockPage(1)->check(29));
        QCOMPARE(std::as_const(*protocol.blockMeasurementPage(1)).table(0).cell(1, 3),
                 std::string("L2"));

        const QString first = f.path("first.zrn");
        const QString second = f.path("second.zrn");
        QVERIFY(f.w().document().writeTo(first.toStdString()));
        test::waitForTheJob(f.w().operations(),
                            [&] { f.w().openStartupFile(first.toStdString()); });
        QCOMPARE(f.w().document().protocol().pageCount(), 6);
        QCOMPARE(p->Directory->count(), 6); // the window shows the file read
        QVERIFY(f.w().document().writeTo(second.toStdString()));
        const std::string bytes = fileBytes(first);
        QCOMPARE(fileBytes(second), bytes);

        // The block page's and the lightning-rod page's check-box lines.
        const QStringList lines = fileLines(bytes);
        const qsizetype block = lines.indexOf(QStringLiteral("R1"));
        QVERIFY(block > 0);
        QCOMPARE(lines[block + 4],
                 QStringLiteral("1") + QString(27, QLatin1Char('0')) + QStringLiteral("1"));
        const qsizetype rod = lines.indexOf(QStringLiteral("35"));
        QVERIFY(rod > 0);
        QCOMPARE(lines[rod + 1], QString(23, QLatin1Char('0')) + QStringLiteral("1"));
        // Both header rows of the first table are kept, and shown as the fixed header.
        p->showPage(5);
        const auto& t =
            std::as_const(*f.w().document().protocol().blockMeasurementPage(1)).table(0);
        QCOMPARE(t.rowCount(), 4);
        QVERIFY(!t.cell(1, 0).empty() && !t.cell(1, 1).empty());
        const QString header =
            table(*p, 1)->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString();
        QVERIFY(header.contains(toDisplay(t.cell(1, 1))));
        QCOMPARE(cellText(table(*p, 1), 1, 1), QStringLiteral("L2"));
    }

    // Ctrl+Z and Ctrl+Shift+Z take back and bring again every kind of change, also while an
    // edit has the focus; the pages come back as they were.
    void undoAndRedoCoverEveryEdit() {
        Fixture f;
        QVERIFY(test::startWithSample(f.w()));
        ProtocolWindow* p = f.open();
        QVERIFY(p);
        addPage(*p, 2);
        addPage(*p, 5);
        p->showPage(1);
        typeInto(edit(*p, 2), QStringLiteral("abc"));
        QTest::keyClick(edit(*p, 2), Qt::Key_Tab); // leaving the field ends its step
        clickBox(box(*p, 3));
        p->showPage(2);
        typeIntoCell(table(*p, 1), 0, 2, QStringLiteral("C16"));
        choose(*p, p->ProtocolMenu, p->MoveUp1);
        QCOMPARE(static_cast<int>(f.w().document().protocol().entry(1).kind), 5);

        const TProtocol& protocol = f.w().document().protocol();
        auto state = [&protocol] {
            QStringList s;
            for (const TPages& e : protocol.directory())
                s << QString::number(static_cast<int>(e.kind));
            if (const TBlokPage* b = protocol.blockPage(1))
                s << QString::fromStdString(b->edit(2)) << QString::fromStdString(b->checksText());
            if (const TMeasurementPage* m = protocol.blockMeasurementPage(1))
                s << QString::fromStdString(m->table(0).cell(2, 2))
                  << QString::number(m->table(0).rowCount());
            return s.join(QLatin1Char('|'));
        };
        const QString zeros(29, QLatin1Char('0'));
        QString ticked = zeros;
        ticked[2] = QLatin1Char('1');
        const QStringList states = {
            QString(),                                                   // nothing
            QStringLiteral("2|") + QStringLiteral("|") + zeros,          // block page
            QStringLiteral("2|5||") + zeros + QStringLiteral("||3"),     // measurement page
            QStringLiteral("2|5|abc|") + zeros + QStringLiteral("||3"),  // typed
            QStringLiteral("2|5|abc|") + ticked + QStringLiteral("||3"), // ticked
            QStringLiteral("2|5|abc|") + ticked + QStringLiteral("|C16|3"),
            QStringLiteral("5|2|abc|") + ticked + QStringLiteral("|C16|3"), // moved
        };
        QCOMPARE(f.w().undo().count(), states.size() - 1);
        QCOMPARE(state(), states.last());
        // Back to the start with Ctrl+Z, the focus in an edit of the page shown.
        p->showPage(2);
        edit(*p, 1)->setFocus();
        for (qsizetype i = states.size() - 2; i >= 0; --i) {
            undoKey(*p);
            QCOMPARE(state(), states[i]);
        }
        QCOMPARE(p->Directory->count(), 0);
        for (qsizetype i = 1; i < states.size(); ++i) {
            redoKey(*p);
            QCOMPARE(state(), states[i]);
        }
        // What is shown follows: the block page is entry 2 again, with its typed text.
        p->showPage(2);
        QCOMPARE(edit(*p, 2)->text(), QStringLiteral("abc"));
        QVERIFY(box(*p, 3)->isChecked());
    }

    // Closing the main window empties the protocol: the protocol window goes with it and
    // never paints the pages it showed.
    void closingTheMainWindowClosesTheProtocolWindow() {
        Fixture f;
        ProtocolWindow* p = f.start();
        QVERIFY(p);
        addPage(*p, 5);
        QVERIFY(p->isVisible());
        f.w().document().setSaved(true);
        test::clickCloseButton(f.w());
        QVERIFY(!f.w().isVisible());
        QCOMPARE(f.w().document().protocol().pageCount(), 0);
        QVERIFY(!p->isVisible());
        p->grab(); // what it shows paints without the old pages
    }

    // Every change of the pages while a page of each kind is shown: undo in either window with
    // its menu and with Ctrl+Z, redo with Ctrl+Shift+Z, File › Open of a file with fewer pages
    // and File › Exit of a saved file. The window shows a page that is there, its tables read
    // that page, and it paints.
    void aChangeOfThePagesNeverShowsAPageThatIsGone_data() {
        QTest::addColumn<int>("kind");
        for (int kind = 1; kind <= 6; ++kind)
            QTest::addRow("page kind %d shown", kind) << kind;
    }
    void aChangeOfThePagesNeverShowsAPageThatIsGone() {
        QFETCH(int, kind);
        Fixture f;
        ProtocolWindow* p = f.start();
        QVERIFY(p);
        // In a narrow window the fill's lines widen the directory: a change of the pages lays
        // the window out anew.
        p->resize(640, 600);
        QTRY_COMPARE(p->width(), 640);
        addPage(*p, 1);
        const QString fewer = f.path("fewer.zrn");
        QVERIFY(f.w().document().writeTo(fewer.toStdString()));
        fillFromResults(*p);
        // A page of the kind comes last, and is shown.
        for (int other = 1; other <= 6; ++other)
            if (other != kind)
                addPage(*p, other);
        addPage(*p, kind);
        const TProtocol& protocol = f.w().document().protocol();
        QCOMPARE(p->currentPage(), protocol.pageCount());
        QCOMPARE(static_cast<int>(protocol.entry(p->currentPage()).kind), kind);
        const int pages = protocol.pageCount();
        const QString full = f.path("full.zrn");
        QVERIFY(f.w().document().writeTo(full.toStdString()));
        const int steps = f.w().undo().count();

        for (int step = 0; f.w().undo().canUndo(); ++step) {
            const int before = f.w().undo().index();
            if (step % 3 == 0) {
                choose(*p, p->EditMenu, p->Undo1);
            } else if (step % 3 == 1) {
                test::chooseFromMenu(f.w(), "Edit1", "Undo1");
            } else {
                QVERIFY(activate(*p));
                undoKey(*p);
            }
            QCOMPARE(f.w().undo().index(), before - 1);
            showsAPageThatIsThere(*p, protocol);
        }
        QVERIFY(activate(*p));
        while (f.w().undo().canRedo()) {
            redoKey(*p);
            showsAPageThatIsThere(*p, protocol);
        }
        QCOMPARE(f.w().undo().index(), steps);
        QCOMPARE(p->currentPage(), protocol.pageCount());

        f.ui.answers = {modal::No}; // the unsaved pages are not saved
        f.ui.openFileAnswers = {fewer.toStdString()};
        test::chooseFromFileMenu(f.w(), "Open1");
        QCOMPARE(protocol.pageCount(), 1);
        showsAPageThatIsThere(*p, protocol);

        f.ui.openFileAnswers = {full.toStdString()};
        test::chooseFromFileMenu(f.w(), "Open1");
        QCOMPARE(protocol.pageCount(), pages);
        QListWidget* directory = p->Directory;
        const QRect last = directory->visualItemRect(directory->item(pages - 1));
        QTest::mouseClick(directory->viewport(), Qt::LeftButton, {}, last.center());
        QCOMPARE(p->currentPage(), protocol.pageCount());
        QCOMPARE(static_cast<int>(protocol.entry(p->currentPage()).kind), kind);
        QVERIFY(f.w().document().saved());
        test::chooseFromFileMenu(f.w(), "Exit1");
        QVERIFY(!f.w().isVisible());
        QCOMPARE(protocol.pageCount(), 0);
        showsAPageThatIsThere(*p, protocol);
    }

    // Remove asks first, and No keeps the page; the directory names kind, number and names.
    void removeAsksAndMovesFollowTheDirectory() {
        Fixture f;
        QVERIFY(test::startWithSample(f.w()));
        ProtocolWindow* p = f.open();
        QVERIFY(p);
        addPage(*p, 1);
        addPage(*p, 2);
        addPage(*p, 2);
        typeInto(test::named<QLineEdit>(*pageForm(*p), "BlockName"), QStringLiteral("R2"));
        QCOMPARE(p->Directory->item(2)->text(), QStringLiteral("3. Block page 2 \u2013 R2"));
        choose(*p, p->ProtocolMenu, p->MoveUp1);
        QCOMPARE(p->Directory->item(1)->text(), QStringLiteral("2. Block page 1 \u2013 R2"));
        QCOMPARE(p->currentPage(), 2);
        QVERIFY(p->MoveDown1->isEnabled());

        f.ui.answers = {modal::No};
        choose(*p, p->ProtocolMenu, p->RemovePage1);
        QCOMPARE(f.ui.messages.size(), size_t(1));
        QCOMPARE(f.ui.messages[0].type, DialogType::Confirmation);
        QCOMPARE(p->Directory->count(), 3);
        f.ui.answers = {modal::Yes};
        choose(*p, p->ProtocolMenu, p->RemovePage1);
        QCOMPARE(p->Directory->count(), 2);
        QCOMPARE(p->Directory->item(1)->text(), QStringLiteral("2. Block page 1"));
        QCOMPARE(f.w().document().protocol().blockPage(1)->blockName, std::string());
    }

    // Del, Ctrl+Up and Ctrl+Down remove and move pages in the directory alone: in a field and
    // in a cell's editor Ctrl+Del and Del delete text and no page goes. Enter at the question
    // keeps the page; only Yes removes it.
    void pageKeysWorkInTheDirectoryAlone() {
        Fixture f;
        ProtocolWindow* p = f.start();
        QVERIFY(p);
        addPage(*p, 2);
        addPage(*p, 5);
        const TProtocol& protocol = f.w().document().protocol();
        QVERIFY(activate(*p));

        p->showPage(1);
        QLineEdit* field = edit(*p, 2);
        typeInto(field, QStringLiteral("one two"));
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClick(field, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("two"));
        QTest::keyClick(field, Qt::Key_Delete);
        QCOMPARE(field->text(), QStringLiteral("wo"));
        for (auto arrow : {Qt::Key_Up, Qt::Key_Down})
            QTest::keyClick(field, arrow, Qt::ControlModifier);
        p->showPage(2);
        QTableView* view = table(*p, 1);
        const QModelIndex cell = view->model()->index(0, 1);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        typeKeys(view, QStringLiteral("a"));
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != view);
        typeKeys(editor, QStringLiteral("b cd"));
        QTest::keyClick(editor, Qt::Key_Home);
        QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), view);
        QCOMPARE(cellText(view, 0, 1), QStringLiteral("cd"));
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(f.ui.messages.size(), size_t(0));
        QCOMPARE(protocol.pageCount(), 2);
        QCOMPARE(static_cast<int>(protocol.entry(1).kind), 2);

        // In the directory the keys work on the page chosen there.
        p->Directory->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), p->Directory);
        QTest::keyClick(p->Directory, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(static_cast<int>(protocol.entry(1).kind), 5);
        QCOMPARE(p->currentPage(), 1);
        QTest::keyClick(p->Directory, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(static_cast<int>(protocol.entry(1).kind), 2);
        QCOMPARE(p->currentPage(), 2);
        QTest::keyClick(p->Directory, Qt::Key_Delete); // Enter at the question: No
        QCOMPARE(f.ui.messages.size(), size_t(1));
        QCOMPARE(f.ui.messages[0].result, modal::No);
        QCOMPARE(protocol.pageCount(), 2);
        f.ui.answers = {modal::Yes};
        QTest::keyClick(p->Directory, Qt::Key_Delete);
        QCOMPARE(protocol.pageCount(), 1);
        QCOMPARE(static_cast<int>(protocol.entry(1).kind), 2);
        // The menu names the keys.
        QCOMPARE(p->RemovePage1->shortcut(), QKeySequence(Qt::Key_Delete));
    }

    // At 1024 x 768 every form page fits the window's width in every language: long captions
    // wrap, and tabbing through every field and box never scrolls sideways.
    void formPagesFitTheWindowWidth() {
        Fixture f;
        ProtocolWindow* p = f.start();
        QVERIFY(p);
        for (int kind = 1; kind <= 3; ++kind)
            addPage(*p, kind);
        p->resize(1024, 768);
        QTRY_COMPARE(p->size(), QSize(1024, 768));
        QVERIFY(activate(*p));
        QScrollBar* sideways = p->PageArea->horizontalScrollBar();
        for (int language : {0, 1, 2}) {
            test::selectLanguage(f.w(), language);
            QVERIFY(activate(*p));
            for (int page = 1; page <= 3; ++page) {
                p->showPage(page);
                QWidget* form = pageForm(*p);
                const QString where =
                    QStringLiteral("language %1, page %2").arg(language).arg(page);
                QWidget* viewport = p->PageArea->viewport();
                QVERIFY2(form->minimumSizeHint().width() <= viewport->width(), qPrintable(where));
                QTRY_VERIFY2(form->width() <= viewport->width(), qPrintable(where));
                QWidget* first = test::named<QLineEdit>(*form, "ObjectName");
                first->setFocus();
                QTRY_COMPARE(QApplication::focusWidget(), first);
                QSet<QWidget*> visited;
                while (!visited.contains(QApplication::focusWidget())) {
                    QWidget* now = QApplication::focusWidget();
                    visited.insert(now);
                    QCOMPARE(sideways->value(), 0);
                    QVERIFY2(now->mapTo(viewport, QPoint(now->width(), 0)).x() <= viewport->width(),
                             qPrintable(where + QStringLiteral(": ") + now->objectName()));
                    QTest::keyClick(now, Qt::Key_Tab);
                    if (!form->isAncestorOf(QApplication::focusWidget()))
                        break;
                }
                QVERIFY(visited.size() > 6);
            }
        }
    }

    // The window's first size fits the room the screen leaves it, and shows the object page
    // without a scroll bar sideways, its widest edit whole, in every language; at 1024 x 768
    // the page has its natural width.
    void firstSizeShowsTheObjectPageWhole_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("natural");
        QTest::newRow("1024 x 768") << QSize(1024, 768) << true;
        QTest::newRow("800 x 600") << QSize(800, 600) << false;
    }
    void firstSizeShowsTheObjectPageWhole() {
        QFETCH(QSize, screen);
        QFETCH(bool, natural);
        Fixture f;
        ProtocolWindow* opened = f.start();
        QVERIFY(opened);
        addPage(*opened, 1);
        opened->close();
        const QSize frame = f.w().frameGeometry().size() - f.w().size();
        for (int language : {0, 1, 2}) {
            test::selectLanguage(f.w(), language);
            // A window of its own, not placed beside the main window, opens at its first size.
            ProtocolWindow window(f.w().undo(), f.w().operations());
            const QSize first = window.firstSize(screen - frame);
            window.resize(first);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_COMPARE(window.size(), first);
            const QString where = QStringLiteral("language %1: %2 x %3")
                                      .arg(language)
                                      .arg(first.width())
                                      .arg(first.height());
            QVERIFY2(window.frameGeometry().width() <= screen.width() &&
                         window.frameGeometry().height() <= screen.height(),
                     qPrintable(where));
            QWidget* form = pageForm(window);
            QWidget* viewport = window.PageArea->viewport();
            QTRY_VERIFY2(form->width() <= viewport->width(), qPrintable(where));
            QVERIFY2(!window.PageArea->horizontalScrollBar()->isVisible(), qPrintable(where));
            if (natural)
                QVERIFY2(form->width() >= form->sizeHint().width(), qPrintable(where));
            int widest = 0;
            for (QLineEdit* edit : form->findChildren<QLineEdit*>())
                widest = std::max(widest, edit->mapTo(viewport, QPoint(edit->width(), 0)).x());
            QVERIFY2(widest > 0 && widest <= viewport->width(), qPrintable(where));
        }
    }

    // The directory is wide enough for its lines, and each line's tool tip gives it whole.
    void directoryShowsBlockNamesWhole() {
        Fixture f;
        ProtocolWindow* p = f.start();
        QVERIFY(p);
        // As wide as on a screen with room for it: the test platform's screen is narrow.
        p->resize(1000, 720);
        QTRY_COMPARE(p->size(), QSize(1000, 720));
        addPage(*p, 1);
        for (const QString& name :
             {QStringLiteral("Board A, ground floor"), QStringLiteral("Board B, ground floor")}) {
            addPage(*p, 5);
            typeInto(test::named<QLineEdit>(*pageForm(*p), "ObjectName"),
                     QStringLiteral("Town hall"));
            typeInto(test::named<QLineEdit>(*pageForm(*p), "BlockName"), name);
        }
        const QFontMetrics metrics(p->Directory->font());
        for (int row = 0; row < p->Directory->count(); ++row) {
            const QListWidgetItem* item = p->Directory->item(row);
            QCOMPARE(item->toolTip(), item->text());
            QVERIFY2(metrics.horizontalAdvance(item->text()) < p->Directory->viewport()->width(),
                     qPrintable(item->text()));
        }
        QVERIFY(p->Directory->item(2)->text().endsWith(QStringLiteral("B, ground floor")));
    }

    // The window opens beside the main window, on the side with room, within the screen.
    void opensBesideTheMainWindow_data() {
        QTest::addColumn<bool>("mainAtLeft");
        QTest::newRow("room on the right") << true;
        QTest::newRow("room on the left") << false;
    }
    void opensBesideTheMainWindow() {
        QFETCH(bool, mainAtLeft);
        Fixture f;
        QVERIFY(test::startWithSample(f.w()));
        const QRect screen = f.w().screen()->availableGeometry();
        f.w().setWindowState(Qt::WindowNoState);
        const int width = screen.width() / 4;
        const QRect main(mainAtLeft ? screen.left() : screen.right() + 1 - width, screen.top(),
                         width, screen.height() * 2 / 3);
        f.w().setGeometry(main);
        QTRY_COMPARE(f.w().geometry(), main);
        ProtocolWindow* p = f.open();
        QVERIFY(p);
        const QRect frame = p->frameGeometry();
        QVERIFY2(!frame.intersects(f.w().frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                          .arg(frame.x())
                                                                          .arg(frame.y())
                                                                          .arg(frame.width())
                                                                          .arg(frame.height())));
        QVERIFY(screen.contains(frame));
        QCOMPARE(frame.left() > f.w().frameGeometry().left(), mainAtLeft);
    }

    // A file opened shows the checks' marks at once, and the status line counts the findings
    // of the file shown, not of the one before; the tables' headings are those of the
    // language in use, as on the printout, whichever language made the page.
    void marksCountAndHeadingsAreTheDocumentsShown() {
        Fixture f;
        ProtocolWindow* p = f.start();
        QVERIFY(p);
        const std::string bare = f.path("bare.zrn").toStdString();
        QVERIFY(f.w().document().writeTo(bare));
        fillFromResults(*p);
        const size_t found = p->findings().size();
        QVERIFY(found > 0);
        const std::string filled = f.path("filled.zrn").toStdString();
        QVERIFY(f.w().document().writeTo(filled));
        f.w().document().setSaved(true);
        const QString count = QStringLiteral("Findings of the checks: %1").arg(found);

        test::openFile(f.w(), bare);
        QCOMPARE(p->findings().size(), size_t(0));
        QCOMPARE(p->statusBar()->currentMessage(), QStringLiteral("The checks found nothing."));
        test::openFile(f.w(), filled);
        QCOMPARE(p->findings().size(), found);
        QCOMPARE(p->statusBar()->currentMessage(), count);
        const Finding first = p->findings().front();
        p->showPage(first.page);
        const QModelIndex cell =
            table(*p, first.table + 1)->model()->index(first.row - 2, first.column);
        QCOMPARE(cell.data(Qt::UserRole + 1).toString(), toDisplay(first.marker));

        int page = 0;
        const TProtocol& protocol = f.w().document().protocol();
        for (int n = 1; n <= protocol.pageCount() && !page; ++n)
            if (protocol.entry(n).kind == PageKind::BlockMeasurement)
                page = n;
        p->showPage(page);
        auto heading = [&] {
            return table(*p, 1)
                ->model()
                ->headerData(schedule::Zloop, Qt::Horizontal)
                .toString()
                .section(QLatin1Char('\n'), 0, 0);
        };
        QCOMPARE(heading(), QStringLiteral("Zloop"));
        test::selectLanguage(f.w(), 2);
        p->showPage(page);
        QCOMPARE(heading(), QStringLiteral("Zschleife"));
        QVERIFY(p->statusBar()->currentMessage().startsWith(QStringLiteral("Befunde der Pr")));
    }

    // A language switch relabels the status line that a fill left.
    void statusLineFollowsTheLanguage() {
        Fixture f;
        ProtocolWindow* p = f.start();
        QVERIFY(p);
        fillFromResults(*p);
        QVERIFY(
            p->statusBar()->currentMessage().startsWith(QStringLiteral("Filled from the results")));
        test::selectLanguage(f.w(), 2);
        const QString german = p->statusBar()->currentMessage();
        QVERIFY2(german.startsWith(QStringLiteral("Aus den Ergebnissen gefüllt")),
                 qPrintable(german));
        QVERIFY(german.contains(QStringLiteral("Prüfungen")));
    }

    // Tab goes through the fields in reading order: the names, then each line of the form.
    void tabFollowsTheReadingOrder() {
        Fixture f;
        QVERIFY(test::startWithSample(f.w()));
        ProtocolWindow* p = f.open();
        QVERIFY(p);
        addPage(*p, 3);
        std::vector<QWidget*> expected = {test::named<QLineEdit>(*pageForm(*p), "ObjectName"),
                                          test::named<QLineEdit>(*pageForm(*p), "BlockName")};
        for (const FormLine& line : formLayout(PageKind::LightningRod)) {
            if (line.check)
                expected.push_back(box(*p, line.check));
            if (line.edit)
                expected.push_back(edit(*p, line.edit));
        }
        expected.front()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), expected.front());
        for (size_t i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected[i]);
        }
    }

    // A file with pages made by hand in the exact layout shows in the window field for field.
    void handMadeFileShowsFieldForField() {
        Fixture f;
        QVERIFY(test::startWithSample(f.w()));
        std::string bytes;
        {
            test::TestDocument d;
            test::fillSample(d.tree, d.table);
            bytes = d.write();
        }
        std::string tail;
        for (int i = 0; i < 25; ++i)
            tail += "\r\n";
        tail += "*** KONEC\r\n";
        QVERIFY(bytes.ends_with(tail));
        bytes.resize(bytes.size() - tail.size());
        auto page = [&bytes](int kind, int index, const std::vector<std::string>& lines) {
            for (int i = 0; i < 25; ++i)
                bytes += "\r\n";
            bytes += "*** PROTOCOL DATA\r\n" + std::to_string(kind) + "\r\n" +
                     std::to_string(index) + "\r\n";
            for (const auto& l : lines)
                bytes += l + "\r\n";
        };
        std::vector<std::string> object = {"Hall"};
        for (int e = 1; e <= 14; ++e)
            object.push_back("o" + std::to_string(e));
        page(1, 1, object);
        std::vector<std::string> block = {"Hall", "R1"};
        for (int e = 1; e <= 6; ++e)
            block.push_back("b" + std::to_string(e));
        block.push_back("10100000000000000000000000001");
        page(2, 1, block);
        std::vector<std::string> rod = {"Hall", "S1"};
        for (int e = 1; e <= 20; ++e)
            rod.push_back("s" + std::to_string(e));
        rod.push_back("010000000000000000000011");
        page(3, 1, rod);
        page(4, 1, {"Hall", "S1", "plan", ""});
        // A block measurement page: the schedule with its two header rows and one data row,
        // the RCD table with its header rows alone.
        std::vector<std::string> m = {"Hall", "R1",      "3", "2", "sub1", "sub2",
                                      "No.",  "Circuit", "",  "",  "1",    "Kitchen"};
        for (const char* l : {"Hall", "R1", "2", "2", "", "", "No.", "IdN", "", "mA"})
            m.push_back(l);
        page(5, 1, m);
        bytes += tail;
        const QString file = f.path("hand.zrn");
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
        test::waitForTheJob(f.w().operations(), [&] { f.w().openStartupFile(file.toStdString()); });
        ProtocolWindow* p = f.open();
        QVERIFY(p);
        QCOMPARE(p->Directory->count(), 5);
        QCOMPARE(p->Directory->item(1)->text(), QStringLiteral("2. Block page 1 \u2013 Hall / R1"));
        struct Form {
            int page;
            int edits;
            const char* prefix;
            QString ticks;
        } forms[] = {{1, 14, "o", {}},
                     {2, 6, "b", QStringLiteral("10100000000000000000000000001")},
                     {3, 20, "s", QStringLiteral("010000000000000000000011")}};
        for (const Form& form : forms) {
            p->showPage(form.page);
            QCOMPARE(test::named<QLineEdit>(*pageForm(*p), "ObjectName")->text(),
                     QStringLiteral("Hall"));
            for (int e = 1; e <= form.edits; ++e)
                QCOMPARE(edit(*p, e)->text(),
                         QString::fromLatin1(form.prefix) + QString::number(e));
            for (qsizetype c = 0; c < form.ticks.size(); ++c)
                QCOMPARE(box(*p, static_cast<int>(c + 1))->isChecked(),
                         form.ticks[c] == QLatin1Char('1'));
        }
        p->showPage(4);
        QCOMPARE(edit(*p, 1)->text(), QStringLiteral("plan"));
        p->showPage(5);
        QTableView* schedule = table(*p, 1);
        QCOMPARE(schedule->model()->rowCount(), 2); // the data row and the row for a new one
        QCOMPARE(cellText(schedule, 0, 0), QStringLiteral("1"));
        QCOMPARE(cellText(schedule, 0, 1), QStringLiteral("Kitchen"));
        // The headings are the language's, as the printout gives them, not the file's own.
        QCOMPARE(schedule->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Circuit\n-"));
        QCOMPARE(table(*p, 2)->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("RCD\ntype\n-"));
        QVERIFY(f.w().document().saved()); // looking changes nothing
    }

    // A language switch relabels the open window: its commands, the directory and the captions
    // of the page shown. In every shipped language each command has a text, and no two entries
    // of one menu, and no two controls of a page, share an accelerator.
    void languageSwitchRelabels() {
        Fixture f;
        QVERIFY(test::startWithSample(f.w()));
        ProtocolWindow* p = f.open();
        QVERIFY(p);
        addPage(*p, 2);
        addPage(*p, 4);
        p->showPage(1);
        const QString english = boxCaption(*p, 1);
        QCOMPARE(english, QStringLiteral("The size of the switch block is adequate"));
        for (int language : {0, 1, 2}) {
            test::selectLanguage(f.w(), language);
            auto accelerator = [](const QString& text) {
                const qsizetype at = text.indexOf(QLatin1Char('&'));
                return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
            };
            auto checkUnique = [&](const QStringList& texts, const QString& where) {
                QSet<QChar> seen;
                for (const QString& t : texts) {
                    QVERIFY2(!t.isEmpty(), qPrintable(where + QStringLiteral(": an empty text")));
                    const QChar a = accelerator(t);
                    if (a.isNull())
                        continue;
                    QVERIFY2(!seen.contains(a), qPrintable(where + QStringLiteral(": ") + t));
                    seen.insert(a);
                }
            };
            QStringList titles;
            for (QAction* top : p->menuBar()->actions()) {
                titles << top->text();
                QStringList entries;
                for (QAction* a : top->menu()->actions())
                    if (!a->isSeparator())
                        entries << a->text();
                checkUnique(entries, top->text());
            }
            checkUnique(titles, QStringLiteral("menu bar"));
            QStringList kinds;
            for (QAction* a : p->AddPageMenu->actions())
                kinds << a->text();
            checkUnique(kinds, p->AddPageMenu->title());
            for (int page : {1, 2}) {
                p->showPage(page);
                QStringList controls;
                for (QLabel* l : pageForm(*p)->findChildren<QLabel*>())
                    if (l->buddy())
                        controls << l->text();
                for (QAbstractButton* b : pageForm(*p)->findChildren<QAbstractButton*>())
                    if (b->text().contains(QLatin1Char('&')))
                        controls << b->text();
                checkUnique(controls, QStringLiteral("page %1").arg(page));
            }
        }
        // German last: the window speaks it.
        test::selectLanguage(f.w(), 2);
        p->showPage(1);
        QCOMPARE(p->windowTitle(), QStringLiteral("Prüfprotokoll"));
        QCOMPARE(p->ProtocolMenu->title(), QStringLiteral("&Protokoll"));
        QCOMPARE(p->RemovePage1->text(), QStringLiteral("Seite &entfernen"));
        QVERIFY(p->Directory->item(0)->text().contains(QStringLiteral("Verteilerseite")));
        QVERIFY(boxCaption(*p, 1) != english && !boxCaption(*p, 1).isEmpty());
        QCOMPARE(test::named<QAction>(f.w(), "InspectionProtocol1")->text(),
                 QStringLiteral("&Prüfprotokoll..."));
    }

    // Fill from Results makes the pages and fills the schedule on the worker, without a
    // question; the results own the measured columns, so a value typed into one is replaced
    // and named in one message after the fill; what the results do not fill stays as typed;
    // Ctrl+Z takes a fill back. The checks mark their cells with a colour and a text marker.
    void fillFromResultsOwnsMeasuredCellsAndTellsWhatItReplaced() {
        Fixture f;
        QVERIFY(test::startWithSample(f.w()));
        ProtocolWindow* p = f.open();
        QVERIFY(p);
        f.w().document().setSaved(true);
        fillFromResults(*p);
        const TProtocol& protocol = f.w().document().protocol();
        QCOMPARE(protocol.countOf(PageKind::Object), 1);
        QVERIFY(protocol.countOf(PageKind::BlockMeasurement) >= 1);
        QVERIFY(!f.w().document().saved());
        QVERIFY(f.w().isWindowModified()); // the main window's caption follows
        QVERIFY(
            p->statusBar()->currentMessage().contains(QStringLiteral("Filled from the results")));
        QCOMPARE(f.ui.messages.size(), size_t(0));          // nothing replaced: nothing said
        QVERIFY(!protocol.objectPage(1)->edit(12).empty()); // the test date

        // The first schedule: its Riso is filled; the user types another value there and a
        // fuse type and rating where the results give nothing.
        int page = 0;
        for (int n = 1; n <= protocol.pageCount() && !page; ++n)
            if (protocol.entry(n).kind == PageKind::BlockMeasurement)
                page = n;
        p->showPage(page);
        // The offscreen platform leaves the closed menu the active window; a desktop gives
        // the window back, and the keys go to it.
        QApplication::setActiveWindow(p);
        QTRY_COMPARE(QApplication::activeWindow(), p);
        QTableView* schedule = table(*p, 1);
        const QString filled = cellText(schedule, 0, schedule::Riso);
        QVERIFY(!filled.isEmpty());
        typeIntoCell(schedule, 0, schedule::Riso, QStringLiteral("555"));
        typeIntoCell(schedule, 0, schedule::FuseType, QStringLiteral("C"));
        typeIntoCell(schedule, 0, schedule::RatedCurrent, QStringLiteral("16"));
        const int pages = protocol.pageCount();

        fillFromResults(*p);
        QCOMPARE(f.ui.messages.size(), size_t(1));
        QCOMPARE(f.ui.messages.back().type, DialogType::Information);
        const std::string told = f.ui.messages.back().text;
        QVERIFY2(told.find("1 measured value(s)") != std::string::npos, told.c_str());
        QVERIFY2(told.find("Riso: 555 \xE2\x86\x92 " + filled.toStdString()) != std::string::npos,
                 told.c_str());
        QCOMPARE(protocol.pageCount(), pages); // found again, none made twice
        p->showPage(page);
        schedule = table(*p, 1);
        QCOMPARE(cellText(schedule, 0, schedule::Riso), filled);
        QCOMPARE(cellText(schedule, 0, schedule::FuseType), QStringLiteral("C"));
        QCOMPARE(cellText(schedule, 0, schedule::RatedCurrent), QStringLiteral("16"));
        // Again: nothing replaced, nothing said.
        fillFromResults(*p);
        QCOMPARE(f.ui.messages.size(), size_t(1));

        // Ctrl+Z takes the fill back: the typed value is there again.
        QApplication::setActiveWindow(p);
        QTRY_COMPARE(QApplication::activeWindow(), p);
        schedule = table(*p, 1);
        schedule->setFocus();
        undoKey(*p);
        QCOMPARE(cellText(table(*p, 1), 0, schedule::Riso), QStringLiteral("555"));

        // The checks: a finding marks its cell with a colour, and its text marker follows the
        // cell's text; the text itself stays as it is.
        QVERIFY(!p->findings().empty());
        const Finding first = p->findings().front();
        p->showPage(first.page);
        QTableView* view = table(*p, first.table + 1);
        const QModelIndex cell = view->model()->index(first.row - 2, first.column);
        QVERIFY(cell.data(Qt::BackgroundRole).value<QColor>().isValid());
        QCOMPARE(cell.data(Qt::UserRole + 1).toString(), toDisplay(first.marker));
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), toDisplay(first.message));
        QCOMPARE(cell.data(Qt::EditRole).toString(),
                 cellShown(std::as_const(*protocol.measurementPage(protocol.entry(first.page)))
                               .table(first.table)
                               .cell(first.column, first.row)));
    }

    // A place renamed in the tree with F2 renames its row of the schedule, which the open
    // window shows at once; no second row is made by the next fill.
    void renamedPlaceRenamesItsRowInTheWindow() {
        Fixture f;
        QVERIFY(test::startWithSample(f.w()));
        ProtocolWindow* p = f.open();
        QVERIFY(p);
        fillFromResults(*p);
        const TProtocol& protocol = f.w().document().protocol();
        int page = 0;
        for (int n = 1; n <= protocol.pageCount() && !page; ++n)
            if (protocol.entry(n).kind == PageKind::BlockMeasurement)
                page = n;
        QVERIFY(page);
        p->showPage(page);
        const int rows =
            std::as_const(*protocol.measurementPage(protocol.entry(page))).table(0).rowCount();

        const InstallationTree& tree = f.w().document().tree();
        const NodeHandle place = tree.child(tree.firstNode(), 0);
        test::renameInTree(f.w(), place, QStringLiteral("Kitchen"));
        QTRY_COMPARE(QString::fromStdString(tree.text(place)), QStringLiteral("Kitchen"));
        QCOMPARE(cellText(table(*p, 1), 0, schedule::Circuit), QStringLiteral("Kitchen"));

        fillFromResults(*p);
        QCOMPARE(std::as_const(*protocol.measurementPage(protocol.entry(page))).table(0).rowCount(),
                 rows);
    }

    // Choose Picture… takes a PNG or JPEG and shows it; a file that is no picture is refused
    // with its name and the page keeps what it had. Each file chosen is decoded once: the step
    // keeps the picture, and undo and redo decode nothing.
    void floorPlanPicture() {
        Fixture f;
        QVERIFY(test::startWithSample(f.w()));
        ProtocolWindow* p = f.open();
        QVERIFY(p);
        addPage(*p, 4);
        // Counts the decodes of the program's decoder, for as long as the test runs.
        struct Counting : PictureDecoder {
            explicit Counting(TProtocol& p) : protocol(p), real(p.pictureDecoder()) {
                protocol.setPictureDecoder(this);
            }
            ~Counting() override { protocol.setPictureDecoder(real); }
            std::shared_ptr<const DecodedPicture> decode(std::string_view bytes) override {
                ++calls;
                return real->decode(bytes);
            }
            TProtocol& protocol;
            PictureDecoder* real;
            int calls = 0;
        } counting(f.w().document().protocol());
        const QString png = f.path("plan.png");
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(png));
        const QString broken = f.path("broken.png");
        {
            QFile out(broken);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("not a picture");
        }
        f.ui.openFileAnswers = {png.toStdString(), broken.toStdString()};
        auto* button = test::named<QPushButton>(*pageForm(*p), "ChoosePicture");
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(f.ui.openFileRequests.size(), size_t(1));
        QVERIFY(f.ui.openFileRequests[0].extension.find("png") != std::string::npos);
        const TTlorisPage* plan = f.w().document().protocol().floorPlanPage(1);
        QCOMPARE(plan->pictureFile, png.toStdString());
        QVERIFY(plan->picture);
        auto* shownPicture = test::named<QLabel>(*pageForm(*p), "Picture");
        QVERIFY(!shownPicture->pixmap().isNull());
        QVERIFY(shownPicture->pixmap().width() <= TTlorisPage::PictureWidth);

        QTest::mouseClick(test::named<QPushButton>(*pageForm(*p), "ChoosePicture"), Qt::LeftButton);
        QCOMPARE(f.ui.messages.size(), size_t(1));
        QVERIFY(f.ui.messages[0].text.find(broken.toStdString()) != std::string::npos);
        QCOMPARE(plan->pictureFile, png.toStdString());
        QCOMPARE(counting.calls, 2); // the picture, then the file that is none
        undoKey(*p);
        QCOMPARE(f.w().document().protocol().floorPlanPage(1)->pictureFile, std::string());
        QVERIFY(!f.w().document().protocol().floorPlanPage(1)->picture);
        redoKey(*p);
        QVERIFY(f.w().document().protocol().floorPlanPage(1)->picture);
        QVERIFY(!test::named<QLabel>(*pageForm(*p), "Picture")->pixmap().isNull());
        QCOMPARE(counting.calls, 2);
    }

    // A finding of a form's field (the object page's number of boards, typed wrong) shows the
    // field: a double click on it in Findings… turns to its page and gives its edit the focus.
    void aFindingOfAFormFieldShowsTheField() {
        Fixture f;
        ProtocolWindow* p = f.start();
        QVERIFY(p);
        fillFromResults(*p);
        QVERIFY(activate(*p));
        p->showPage(1);
        typeInto(edit(*p, TObjPage::BlockCountEdit), QStringLiteral("9"));
        p->showPage(2);
        bool listed = false;
        const auto findings = test::onNextModal([&listed](QWidget* dialog) {
            auto* list = test::named<QTableWidget>(*dialog, "FindingsList");
            for (int r = 0; r < list->rowCount() && !listed; ++r)
                if (list->item(r, 2)->text().startsWith(
                        QStringLiteral("Number of switch blocks: "))) {
                    listed = true;
                    // A double click: the first click chooses the row, the second shows it.
                    const QPoint at = list->visualItemRect(list->item(r, 2)).center();
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                }
            if (dialog->isVisible())
                dialog->close();
        });
        choose(*p, p->ProtocolMenu, p->Findings1);
        QVERIFY(listed);
        // The window's focus, which its edit takes back as the Findings close; when the trends
        // were still being read, as the page comes back.
        QTRY_VERIFY(pageForm(*p) && pageForm(*p)->findChild<QLineEdit*>(QStringLiteral("Edit3")) &&
                    p->focusWidget() == edit(*p, TObjPage::BlockCountEdit));
    }

    // Protocol › Findings… names the limits of ZARN.INI that cannot be read; the checks took
    // their defaults.
    void findingsNameSettingsThatCannotBeRead() {
        Fixture f;
        f.dir.writeSettings("[PROTOCOLCHECK]\r\nU0=400 V\r\nCmin=0.95\r\n");
        ProtocolWindow* p = f.start();
        QVERIFY(p);
        fillFromResults(*p);
        QString named;
        const auto findings = test::onNextModal([&named](QWidget* dialog) {
            named = test::named<QLabel>(*dialog, "FindingsSettings")->text();
            dialog->close();
        });
        choose(*p, p->ProtocolMenu, p->Findings1);
        QCOMPARE(named,
                 QStringLiteral("ZARN.INI [PROTOCOLCHECK] U0=400 V cannot be read; 230 is used."));
    }
};

QTEST_MAIN(ProtocolWindowTest)
#include "test_ui_protocol.moc"
