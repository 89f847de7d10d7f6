// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: menus and toolbar of this edition, the tree and the results view, Copy,
// the language switch and closing with unsaved results.
#include "MainWindowSteps.h"
#include "UiTestSupport.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDocument.h"
#include "ui/AboutBox.h"
#include "ui/CompareMode.h"
#include "ui/Form1.h"
#include "ui/HelpWindow.h"
#include "ui/MessageDlg.h"
#include "ui/Preview.h"
#include "ui/ResultsPane.h"
#include "ui/SelectLanguage.h"
#include "ui/StringGridAll.h"
#include "ui/TreeModel.h"
#include "ui/protocol/ProtocolWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <memory>
#include <optional>

using namespace zarn;

namespace {

struct Fixture {
    test::ProgramDir dir;
    ScriptedInteraction ui;
    std::unique_ptr<TForm1> form;

    explicit Fixture(const QByteArray& settings = {}) {
        dir.writeSettings(settings);
        form = std::make_unique<TForm1>(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
    }
    bool start() { return form->startUp(); }
    // Started, filled and shown on screen, for the tests that click and type.
    bool startFilledAndShown() {
        if (!start())
            return false;
        fill();
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }
    // Received-looking data with the first root selected.
    void fill(test::SampleSizes sizes = {}) {
        test::fillSample(form->document(), sizes);
        form->document().tree().setSelected(form->document().tree().firstNode());
    }
    NodeHandle root(int i) const { return form->document().tree().child(NoNode, i); }
    NodeHandle leaf(int r, int e) const { return form->document().tree().child(root(r), e); }
    QStringList viewColumn(int col) const {
        QStringList values;
        for (int row = 1; row < test::named<TStringGridAll>(*form, "TabelaV")->rowCount(); ++row)
            values << QString::fromStdString(
                test::named<TStringGridAll>(*form, "TabelaV")->cell(col, row));
        return values;
    }
};

QStringList visibleTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) {
        if (a->isVisible())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    return texts;
}

// The letter that Alt (or the open menu) takes to an entry; none without a single "&".
QChar accelerator(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toCaseFolded();
    }
    return {};
}

std::string field(const std::string& cell, int n) {
    size_t start = 0;
    for (int i = 1; i < n; ++i)
        start = cell.find('\r', start) + 1;
    return cell.substr(start, cell.find('\r', start) - start);
}

// The language and how its code page shows the stored name "Ku\xe8a".
void codePageRows() {
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("shown");
    QTest::newRow("english, 1252") << QByteArray("1") << QString::fromUtf8("Kuèa");
    QTest::newRow("slovene, 1250") << QByteArray("2") << QString::fromUtf8("Kuča");
}

} // namespace

class FormTest : public QObject {
    Q_OBJECT
private slots:
    void menusAndToolbar() {
        Fixture f;
        QVERIFY(f.start());
        TForm1& w = *f.form;
        QCOMPARE(visibleTexts(test::named<QMenu>(w, "File1")),
                 (QStringList{"&Open...", "&Save", "Save &As...", "-", "&Export...",
                              "Inspec&tion Protocol...", "-", "Print &Preview", "-", "Ar&chive...",
                              "Compare &with...", "Compare with Arc&hived Inspection...", "-",
                              "E&xit"}));
        QCOMPARE(visibleTexts(test::named<QMenu>(w, "Instrument1")),
                 (QStringList{"Receive &Results", "Receive &into This Inspection...", "-",
                              "Instrument's &Data..."}));
        QCOMPARE(visibleTexts(test::named<QMenu>(w, "Configuration1")),
                 (QStringList{"&COM Port...", "&Select Language..."}));
        QVERIFY(!test::named<QAction>(w, "New1")->isVisible());
        QVERIFY(!test::named<QAction>(w, "SendStructure1")->isVisible());
        QVERIFY(!test::named<QAction>(w, "SetDefaultNames1")->isVisible());
        QVERIFY(!test::named<QAction>(w, "CalcLength1")->isVisible());
        QCOMPARE(w.menuBar()->actions().size(), 6);
        QCOMPARE(test::named<QMenu>(w, "File1")->title(), QStringLiteral("&File"));
        // Edit follows File; nothing to undo yet.
        QCOMPARE(visibleTexts(test::named<QMenu>(w, "Edit1")), (QStringList{"&Undo", "&Redo"}));
        QCOMPARE(w.menuBar()->actions().at(1)->menu(), test::named<QMenu>(w, "Edit1"));
        QVERIFY(!test::named<QAction>(w, "Undo1")->isEnabled());
        QVERIFY(test::named<QAction>(w, "Undo1")->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Z));
        QVERIFY(test::named<QAction>(w, "Redo1")->shortcut() ==
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        QVERIFY(test::named<QAction>(w, "Contents1")->shortcut() == QKeySequence(Qt::Key_F1));

        const std::vector<QAction*> expected = {
            test::named<QAction>(w, "IcoOpen"), test::named<QAction>(w, "IcoSave"),
            test::named<QAction>(w, "IcoReceiveR"), test::named<QAction>(w, "IcoPrint"),
            test::named<QAction>(w, "IcoProtocol")};
        QCOMPARE(w.visibleToolButtons(), expected);
        QVERIFY(!test::named<QAction>(w, "IcoOpen")->toolTip().isEmpty());
        QVERIFY(w.isMaximized() || w.windowState().testFlag(Qt::WindowMaximized));
        QCOMPARE(test::shownTitle(w), QStringLiteral("zarn"));

        // The About box: texts of the configuration and of the language.
        QCOMPARE(test::named<TAboutBox>(w, "TAboutBox")->windowTitle(), QStringLiteral("About"));
        QCOMPARE(test::named<TAboutBox>(w, "TAboutBox")->OKBtn->text(), QStringLiteral("&OK"));
        QCOMPARE(test::named<TAboutBox>(w, "TAboutBox")->Version->text(),
                 QStringLiteral("Version 4.03"));
        QCOMPARE(test::named<TAboutBox>(w, "TAboutBox")->Version2->text(),
                 QStringLiteral("Version 4.03-QZ"));
        QVERIFY(!test::named<TAboutBox>(w, "TAboutBox")->ProgramIcon->pixmap().isNull());
    }

    // A broken installation ends the program with the exact message.
    void missingLanguageIndex() {
        Fixture f;
        QFile::remove(f.dir.file(QStringLiteral("LNG_MAIN.INI")));
        QVERIFY(!f.start());
        QCOMPARE(f.ui.fatalErrors, std::vector<std::string>{"Error in LNG_MAIN.INI"});
    }

    void selectionShowsRows() {
        Fixture f;
        QVERIFY(f.start());
        f.fill();
        TForm1& w = *f.form;
        QVERIFY(!test::named<QWidget>(w, "PanelStruct")->isHidden());
        // A root shows the rows of all its places, numbered in table order.
        QCOMPARE(f.viewColumn(0), (QStringList{"1", "2", "3", "4", "5", "6"}));
        QCOMPARE(f.viewColumn(1), (QStringList{"Place 1.1", "Place 1.1", "Place 1.2", "Place 1.2",
                                               "Place 1.3", "Place 1.3"}));
        QCOMPARE(QString::fromStdString(test::named<TStringGridAll>(w, "TabelaV")->cell(2, 1)),
                 QStringLiteral("Insulation\rresistance"));
        QCOMPARE(QString::fromStdString(test::named<TStringGridAll>(w, "TabelaV")->cell(3, 2)),
                 QString::fromUtf8("U L-N = 231 V\rf = 50.0 Hz"));
        QCOMPARE(QString::fromStdString(test::named<TStringGridAll>(w, "TabelaV")->cell(0, 0)),
                 QStringLiteral("No."));

        // Selecting a leaf in the tree view shows only its rows.
        test::named<QTreeView>(w, "Tree")->setCurrentIndex(w.treeModel()->indexOf(f.leaf(1, 1)));
        QCOMPARE(w.document().tree().selected(), f.leaf(1, 1));
        QCOMPARE(f.viewColumn(0), (QStringList{"1", "2"}));
        QCOMPARE(f.viewColumn(1), (QStringList{"Place 2.2", "Place 2.2"}));

        // A node without rows hides the view behind the panel's caption.
        const NodeHandle empty = w.document().tree().createNode(f.root(0));
        w.document().tree().initialiseNode(empty, kind::Particular);
        w.document().tree().setText(empty, "Spare");
        w.document().tree().setId(empty, 9);
        test::named<QTreeView>(w, "Tree")->setCurrentIndex(w.treeModel()->indexOf(empty));
        QCOMPARE(w.resultsPane().panelCaption(), QStringLiteral("No measurements in Spare"));
        QVERIFY(!test::named<TStringGridAll>(w, "TabelaV")
                     ->isVisibleTo(test::named<QWidget>(w, "PanelTabelaV")));
    }

    void rename_data() {
        QTest::addColumn<int>("rootIndex");
        QTest::addColumn<int>("leafIndex"); // -1: rename the root
        QTest::addColumn<int>("field");
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QByteArray>("stored");
        // Č has no byte in the English code page (1252): the name stays UTF-8.
        const QByteArray utf8("Kuhinja \xc4\x8c 1");
        QTest::newRow("root") << 1 << -1 << 2 << QByteArray("1") << utf8;
        QTest::newRow("leaf") << 0 << 2 << 3 << QByteArray("1") << utf8;
        // In Slovene (1250) it has one.
        QTest::newRow("leaf, slovene")
            << 0 << 2 << 3 << QByteArray("2") << QByteArray("Kuhinja \xc8 1");
    }
    // The in-place edit renames the node and the right field of exactly its rows; the name is
    // kept in the language's code page when it fits there (TAB becomes a space).
    void rename() {
        QFETCH(int, rootIndex);
        QFETCH(int, leafIndex);
        QFETCH(int, field);
        QFETCH(QByteArray, language);
        QFETCH(QByteArray, stored);
        Fixture f("[SETUP]\r\nLanguage=" + language + "\r\n");
        QVERIFY(f.start());
        f.fill();
        TForm1& w = *f.form;
        const NodeHandle node = leafIndex < 0 ? f.root(rootIndex) : f.leaf(rootIndex, leafIndex);
        const RowIds ids{1, rootIndex + 1, leafIndex < 0 ? 0 : leafIndex + 1};
        ResultsTable& t = w.document().results();
        std::vector<std::string> before;
        for (int row = 0; row < t.rowCount(); ++row)
            before.push_back(t.cell(col::Names, row));

        w.document().setSaved(true);
        const QModelIndex index = w.treeModel()->indexOf(node);
        QVERIFY(w.treeModel()->flags(index).testFlag(Qt::ItemIsEditable));
        QVERIFY(w.treeModel()->setData(index, QString::fromUtf8("Kuhinja Č\t1"), Qt::EditRole));

        QCOMPARE(QByteArray::fromStdString(w.document().tree().text(node)), stored);
        QCOMPARE(index.data().toString(), QString::fromUtf8("Kuhinja Č 1"));
        QVERIFY(!w.document().saved());
        int renamed = 0;
        for (int row = 1; row < t.rowCount(); ++row) {
            const RowIds& r = t.ids(row);
            const bool match = r.block == ids.block && (leafIndex < 0 || r.element == ids.element);
            const std::string& names = t.cell(col::Names, row);
            for (int n = 1; n <= 4; ++n) {
                const std::string expected = match && n == field
                                                 ? stored.toStdString()
                                                 : ::field(before[static_cast<size_t>(row)], n);
                QCOMPARE(::field(names, n), expected);
            }
            renamed += match ? 1 : 0;
        }
        QCOMPARE(renamed, leafIndex < 0 ? 6 : 2);
        // The view follows: select the leaf and its rows carry the new name.
        if (leafIndex >= 0) {
            test::named<QTreeView>(w, "Tree")->setCurrentIndex(index);
            const QString cell = QString::fromStdString(stored.toStdString());
            QCOMPARE(f.viewColumn(1), (QStringList{cell, cell}));
            QCOMPARE(
                test::named<TStringGridAll>(w, "TabelaV")->model()->index(0, 1).data().toString(),
                QString::fromUtf8("Kuhinja Č 1"));
        }
    }

    // An edit left as it was keeps the name's bytes, even bytes the code page does not define.
    void renameUnchangedKeepsBytes() {
        Fixture f("[SETUP]\r\nLanguage=2\r\n");
        QVERIFY(f.start());
        f.fill();
        TForm1& w = *f.form;
        const NodeHandle leaf = f.leaf(0, 1);
        const std::string odd = "Ku\xe8"
                                "a \x98"
                                "1"; // 0x98 means nothing in 1250
        w.document().renameNode(leaf, odd);
        const QModelIndex index = w.treeModel()->indexOf(leaf);
        QVERIFY(w.treeModel()->setData(index, index.data(Qt::EditRole), Qt::EditRole));
        QCOMPARE(w.document().tree().text(leaf), odd);
        QCOMPARE(field(w.document().results().cell(col::Names, 3), 3), odd);
    }

    // Right-click selects the node under the pointer; on empty space nothing changes.
    void rightClickSelects() {
        Fixture f;
        QVERIFY(f.startFilledAndShown());
        TForm1& w = *f.form;
        test::named<QTreeView>(w, "Tree")->expandAll();
        const QModelIndex target = w.treeModel()->indexOf(f.leaf(0, 1));
        const QRect rect = test::named<QTreeView>(w, "Tree")->visualRect(target);
        QVERIFY(rect.isValid());
        QTest::mouseClick(test::named<QTreeView>(w, "Tree")->viewport(), Qt::RightButton, {},
                          rect.center());
        QCOMPARE(w.document().tree().selected(), f.leaf(0, 1));
        QCOMPARE(f.viewColumn(1), (QStringList{"Place 1.2", "Place 1.2"}));
        QTest::mouseClick(test::named<QTreeView>(w, "Tree")->viewport(), Qt::RightButton, {},
                          QPoint(5, test::named<QTreeView>(w, "Tree")->viewport()->height() - 3));
        QCOMPARE(w.document().tree().selected(), f.leaf(0, 1));
        QCOMPARE(test::named<QTreeView>(w, "Tree")->contextMenuPolicy(), Qt::PreventContextMenu);
    }

    // Copy of two rows and two columns, one cell with two lines: three clipboard lines,
    // TAB between cells, CR LF between lines and none at the end.
    void copySelection() {
        Fixture f;
        QVERIFY(f.startFilledAndShown());
        TForm1& w = *f.form;
        StringGridData& cells = test::named<TStringGridAll>(w, "TabelaV")->cells();
        cells.setCell(1, 1, "a");
        cells.setCell(2, 1, "b1\rb2");
        cells.setCell(1, 2, "c");
        cells.setCell(2, 2, "d\n");
        test::named<TStringGridAll>(w, "TabelaV")->reload();
        test::named<TStringGridAll>(w, "TabelaV")->selectRect({1, 1, 2, 2});

        test::named<QTreeView>(w, "Tree")->setFocus();
        w.resultsPane().Copy1Click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());

        test::named<TStringGridAll>(w, "TabelaV")->setFocus();
        test::named<QAction>(w, "Copy1")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\tb1\r\n\tb2\r\nc\td"));

        w.resultsPane().Popup1Popup();
        QStringList shown;
        for (QAction* a : test::named<QMenu>(w, "Popup1")->actions())
            if (a->isVisible())
                shown << a->objectName();
        QCOMPARE(shown, QStringList{"Copy1"});
        QCOMPARE(test::named<QAction>(w, "Copy1")->text(), QStringLiteral("&Copy"));
    }

    // Copy takes the whole selection, however long: a thousand rows with an "Ω" in every
    // cell, all selected and copied with the keys a user presses.
    void copyTakesTheWholeSelection() {
        Fixture f;
        QVERIFY(f.startFilledAndShown());
        TForm1& w = *f.form;
        auto* grid = test::named<TStringGridAll>(w, "TabelaV");
        grid->setRowCount(1001);
        StringGridData& cells = grid->cells();
        QStringList expected;
        for (int r = 1; r <= 1000; ++r) {
            QStringList row;
            for (int c = 0; c < cells.colCount(); ++c) {
                const std::string text = "r" + std::to_string(r) + "c" + std::to_string(c) +
                                         " Riso > 1999 M\xE2\x84\xA6";
                cells.setCell(c, r, text);
                row << QString::fromUtf8(text);
            }
            expected << row.join(QLatin1Char('\t'));
        }
        grid->reload();
        const QModelIndex first = grid->model()->index(0, 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
        QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied.count(QStringLiteral("\r\n")), 999);
        QCOMPARE(copied, expected.join(QStringLiteral("\r\n")));
        QVERIFY(f.ui.messages.empty());
    }

    // Copy decodes cell by cell, as the view shows them: a name in the code page does not
    // garble the UTF-8 text beside it.
    void copyMixedEncodings_data() { codePageRows(); }
    void copyMixedEncodings() {
        QFETCH(QByteArray, language);
        QFETCH(QString, shown);
        Fixture f("[SETUP]\r\nLanguage=" + language + "\r\n");
        QVERIFY(f.start());
        f.fill();
        TForm1& w = *f.form;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        StringGridData& cells = test::named<TStringGridAll>(w, "TabelaV")->cells();
        cells.setCell(1, 1,
                      "Ku\xe8"
                      "a");
        cells.setCell(2, 1, "Riso > 1999 M\xe2\x84\xa6\rNi\xc5\xa1");
        test::named<TStringGridAll>(w, "TabelaV")->reload();
        test::named<TStringGridAll>(w, "TabelaV")->selectRect({1, 1, 2, 1});
        test::named<TStringGridAll>(w, "TabelaV")->setFocus();
        test::named<QAction>(w, "Copy1")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 shown + QString::fromUtf8("\tRiso > 1999 M\u2126\r\n\tNi\u0161"));
    }

    // The caption is the program's name alone before there is a document, then ": " and the
    // file's name; unsaved changes show as the window system's modified mark, and a "[*]" in
    // the file's name stays text.
    void captionAndModifiedMark() {
        Fixture f;
        QVERIFY(f.start());
        TForm1& w = *f.form;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(test::shownTitle(w), QStringLiteral("zarn"));
        QVERIFY(!w.isWindowModified());

        test::TestDocument d;
        test::fillSample(d.tree, d.table);
        const QString path = f.dir.file(QStringLiteral("site[*].zrn"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(d.write()));
        file.close();
        test::waitForTheJob(w.operations(), [&] { w.openStartupFile(path.toStdString()); });
        QCOMPARE(test::shownTitle(w), QStringLiteral("zarn: ") + path);
        QVERIFY(!w.isWindowModified());

        // A place renamed in the tree: F2, the new name and Enter.
        test::renameInTree(w, w.document().tree().firstNode(), QStringLiteral("Hall"));
        // The view commits the name once the key has been handled.
        QTRY_COMPARE(
            QString::fromStdString(w.document().tree().text(w.document().tree().firstNode())),
            QStringLiteral("Hall"));
        QVERIFY(!w.document().saved());
        QVERIFY(w.isWindowModified());
        QCOMPARE(test::shownTitle(w), QStringLiteral("zarn: ") + path + QStringLiteral("*"));

        // Saved with Ctrl+S, the mark goes.
        test::waitForTheJob(w.operations(),
                            [&] { QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier); });
        QVERIFY(w.document().saved());
        QVERIFY(!w.isWindowModified());
        QCOMPARE(test::shownTitle(w), QStringLiteral("zarn: ") + path);
    }

    // In every shipped language, no two entries of one menu and no two controls of one window
    // share their accelerator: the menu bar with the main window's own controls, every menu
    // (the comparison's entries shown too, the context menus), every dialog and window, and
    // the message boxes with the buttons they are shown with.
    void acceleratorsAreUniqueInEveryWindow_data() {
        QTest::addColumn<QByteArray>("language");
        QTest::newRow("English") << QByteArray("1");
        QTest::newRow("Slovenian") << QByteArray("2");
        QTest::newRow("German") << QByteArray("3");
    }
    void acceleratorsAreUniqueInEveryWindow() {
        QFETCH(QByteArray, language);
        Fixture f("[SETUP]\nLanguage=" + language + "\n");
        QVERIFY(f.start());
        TForm1& w = *f.form;
        f.fill();
        test::TestDocument earlier;
        test::fillSample(earlier.tree, earlier.table);
        QVERIFY(w.findChild<CompareMode*>()->compareWith(earlier.write(), "earlier.zrn"));
        QVERIFY(test::named<QAction>(w, "EndComparison1")->isVisible());

        QStringList clashes;
        // Texts that are shown together; `needed` asks each of them to have an accelerator.
        const auto check = [&clashes](const QString& where, const QStringList& texts, bool needed) {
            QHash<QChar, QString> taken;
            for (const QString& text : texts) {
                const QChar key = accelerator(text);
                if (key.isNull()) {
                    if (needed)
                        clashes << where + ": no accelerator in " + text;
                    continue;
                }
                if (taken.contains(key))
                    clashes << where + ": " + taken.value(key) + " and " + text + " share " + key;
                taken.insert(key, text);
            }
        };
        // The texts of a window's controls that Alt and a letter reach.
        const auto controlTexts = [](QWidget* window) {
            QStringList texts;
            for (QWidget* c : window->findChildren<QWidget*>()) {
                if (c->window() != window || !c->isVisibleTo(window))
                    continue;
                if (auto* b = qobject_cast<QAbstractButton*>(c))
                    texts << b->text();
                else if (auto* g = qobject_cast<QGroupBox*>(c))
                    texts << g->title();
                else if (auto* l = qobject_cast<QLabel*>(c); l && l->buddy())
                    texts << l->text();
            }
            return texts;
        };

        // Configuration › COM Port takes its texts as it opens.
        {
            const auto com =
                test::onNextModal([](QWidget* dlg) { qobject_cast<QDialog*>(dlg)->reject(); });
            test::named<QAction>(w, "COMPort1")->trigger();
        }
        // The preview's printer set-up is made when first asked for.
        w.findChild<TPreview*>()->printerSetup();

        QStringList menuBar;
        for (QAction* top : w.menuBar()->actions())
            menuBar << top->menu()->title();
        check(QStringLiteral("main window"), menuBar + controlTexts(&w), false);
        check(QStringLiteral("menu bar"), menuBar, true);
        for (QMenu* menu : w.findChildren<QMenu*>()) {
            QStringList entries;
            for (QAction* a : menu->actions())
                if (a->isVisible() && !a->isSeparator())
                    entries << (a->menu() ? a->menu()->title() : a->text());
            check(menu->objectName(), entries, true);
        }
        for (QWidget* window : w.findChildren<QWidget*>())
            if (window->isWindow() && !qobject_cast<QMenu*>(window))
                check(window->objectName(), controlTexts(window), false);

        // The message boxes, with the sets of buttons the program shows them with.
        const std::vector<ButtonSet> sets = {
            {DialogButton::Yes, DialogButton::No, DialogButton::Cancel},
            {DialogButton::Yes, DialogButton::No, DialogButton::Help},
            {DialogButton::Ok, DialogButton::Yes, DialogButton::Retry},
            {DialogButton::Ok, DialogButton::Help},
            {DialogButton::Cancel, DialogButton::No, DialogButton::Ok}};
        for (const ButtonSet& set : sets) {
            TMessageForm box("?", DialogType::Confirmation, set, 0);
            check(QStringLiteral("message box"), controlTexts(&box), true);
        }
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
    }

    // Switching to Slovene renames the untitled structure, retranslates the menus, the
    // headings and the message dialog, and is stored for the next start.
    void languageSwitch() {
        Fixture f;
        QVERIFY(f.start());
        TForm1& w = *f.form;
        w.New1Click();
        QCOMPARE(test::shownTitle(w), QStringLiteral("zarn: untitled.zrn"));
        test::fillSample(w.document());
        w.document().tree().setSelected(w.document().tree().firstNode());
        w.document().setCurrentFileName(w.document().defaultFileName());

        const auto slovenianStep = test::onNextModal([](QWidget* dlg) {
            auto* d = qobject_cast<TSelectLanguage*>(dlg);
            d->LangGroup->findChildren<QRadioButton*>()[1]->click();
            d->OKBtn->click();
        });
        w.SelectLanguage1Click();
        QCOMPARE(w.windowTitle(), QStringLiteral("zarn: neimenovano.zrn[*]"));
        QCOMPARE(test::named<QMenu>(w, "File1")->title(), QStringLiteral("&Datoteka"));
        QCOMPARE(test::named<QAction>(w, "Copy1")->text(), QStringLiteral("&Kopiraj"));
        QCOMPARE(QString::fromStdString(test::named<TStringGridAll>(w, "TabelaV")->cell(0, 0)),
                 QString::fromUtf8("Št."));
        QCOMPARE(QString::fromStdString(messageDlgTexts().buttonCaptions[0]),
                 QStringLiteral("&Da"));
        QCOMPARE(test::named<TSelectLanguage>(w, "TSelectLanguage")->itemIndex(), 1);
        QCOMPARE(w.session().program().settings().read("SETUP", "Language"), std::string("2"));

        // With a saved file the name stays.
        w.document().setCurrentFileName("/data/site.zrn");
        const auto germanStep = test::onNextModal([](QWidget* dlg) {
            auto* d = qobject_cast<TSelectLanguage*>(dlg);
            d->LangGroup->findChildren<QRadioButton*>()[2]->click();
            d->OKBtn->click();
        });
        w.SelectLanguage1Click();
        QCOMPARE(w.windowTitle(), QStringLiteral("zarn: /data/site.zrn[*]"));
        QCOMPARE(test::named<QMenu>(w, "File1")->title(), QStringLiteral("&Datei"));
    }

    // Names from older files are bytes of the language's code page; new names are UTF-8.
    void displayEncoding_data() { codePageRows(); }
    void displayEncoding() {
        QFETCH(QByteArray, language);
        QFETCH(QString, shown);
        Fixture f("[SETUP]\r\nLanguage=" + language + "\r\n");
        QVERIFY(f.start());
        f.fill();
        TForm1& w = *f.form;
        const NodeHandle leaf = f.leaf(0, 0);
        w.document().renameNode(leaf, "Ku\xe8"
                                      "a");
        QCOMPARE(w.treeModel()->indexOf(leaf).data().toString(), shown);
        w.document().tree().setSelected(leaf);
        QCOMPARE(test::named<TStringGridAll>(w, "TabelaV")->model()->index(0, 1).data().toString(),
                 shown);
        QCOMPARE(test::named<TStringGridAll>(w, "TabelaV")->model()->index(0, 3).data().toString(),
                 QString::fromUtf8("Riso > 1999 MΩ"));
    }

    // Every command a user can see answers: a window, a question, a message or a file dialog.
    void everyVisibleCommandReacts() {
        Fixture f;
        QVERIFY(f.start());
        TForm1& w = *f.form;
        w.New1Click();
        test::fillSample(w.document());
        w.document().tree().setSelected(w.document().tree().firstNode());
        w.document().setSaved(true);
        w.session().setPortChoice({15, 3}); // COM16: no device, so Receive Results says so
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        std::vector<QAction*> commands;
        // Undo and Redo have nothing to take back here: the undo tests try them.
        for (QAction* a : test::menuEntries(w))
            if (a->isVisible() && !a->isSeparator() &&
                a->parent() != test::named<QMenu>(w, "Edit1"))
                commands.push_back(a);
        for (QAction* a : w.visibleToolButtons())
            commands.push_back(a);
        QVERIFY(commands.size() > 10);
        // Exit last: closing tears the document down.
        std::erase(commands, test::named<QAction>(w, "Exit1"));
        commands.push_back(test::named<QAction>(w, "Exit1"));

        for (QAction* a : commands) {
            const QString name = a->objectName();
            QVERIFY2(a->isEnabled(), qPrintable(name));
            // Whatever opens is closed again at once.
            QStringList opened;
            QTimer closer;
            connect(&closer, &QTimer::timeout, [&] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    opened << modal->metaObject()->className();
                    QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
                }
            });
            closer.start(10);
            const size_t messages = f.ui.messages.size();
            f.ui.openFileAnswers = {std::nullopt};
            f.ui.saveFileAnswers = {std::nullopt};
            const bool helpShown = test::named<HelpWindow>(w, "HelpWindow")->isVisible();
            auto* preview = test::named<TPreview>(w, "TPreview");
            const bool previewShown = preview->isVisible();
            auto protocolShown = [&w] {
                return w.protocolWindow() && w.protocolWindow()->isVisible();
            };
            const bool protocolWasShown = protocolShown();
            test::waitForTheJob(w.operations(), [a] { a->trigger(); });
            closer.stop();
            const bool reacted =
                !opened.isEmpty() || f.ui.messages.size() > messages ||
                f.ui.openFileAnswers.empty() || f.ui.saveFileAnswers.empty() ||
                (!helpShown && test::named<HelpWindow>(w, "HelpWindow")->isVisible()) ||
                (!previewShown && preview->isVisible()) || (!protocolWasShown && protocolShown()) ||
                !w.isVisible();
            QVERIFY2(reacted, qPrintable(name + QStringLiteral(" did nothing")));
            test::named<HelpWindow>(w, "HelpWindow")->hide();
            preview->hide();
            if (protocolShown())
                w.protocolWindow()->hide();
            if (!w.isVisible())
                w.show();
        }
    }

    // Help > Contents without the help file says which file is missing.
    void missingHelpFileIsNamed() {
        Fixture f;
        QVERIFY(f.start());
        TForm1& w = *f.form;
        QVERIFY(QFile::remove(f.dir.file(QStringLiteral("help/ZARN_EN.HTM"))));
        test::named<QAction>(w, "Contents1")->trigger();
        QVERIFY(!test::named<HelpWindow>(w, "HelpWindow")->isVisible());
        QCOMPARE(f.ui.messages.size(), size_t(1));
        QCOMPARE(f.ui.messages[0].type, DialogType::Error);
        QVERIFY2(QString::fromStdString(f.ui.messages[0].text).contains(QStringLiteral("missing")),
                 f.ui.messages[0].text.c_str());
        QVERIFY(f.ui.messages[0].text.find("ZARN_EN.HTM") != std::string::npos);
    }

    // An open guide follows a change of language; a closed one stays closed.
    void helpFollowsTheLanguage() {
        Fixture f;
        QVERIFY(f.start());
        TForm1& w = *f.form;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* help = test::named<HelpWindow>(w, "HelpWindow");
        QTest::keyClick(&w, Qt::Key_F1);
        QVERIFY(help->isVisible());
        QVERIFY(help->currentFile().endsWith(QStringLiteral("ZARN_EN.HTM")));
        const QString englishTitle = help->windowTitle();
        auto choose = [](int language) {
            return test::onNextModal([language](QWidget* dlg) {
                auto* d = qobject_cast<TSelectLanguage*>(dlg);
                QRadioButton* radio = d->LangGroup->findChildren<QRadioButton*>()[language];
                QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
                QTest::mouseClick(d->OKBtn, Qt::LeftButton);
            });
        };
        const auto german = choose(2);
        test::named<QAction>(w, "SelectLanguage1")->trigger();
        QVERIFY(help->isVisible());
        QVERIFY(help->currentFile().endsWith(QStringLiteral("ZARN_DE.HTM")));
        QVERIFY(help->windowTitle() != englishTitle);

        help->close();
        const auto english = choose(0);
        test::named<QAction>(w, "SelectLanguage1")->trigger();
        QVERIFY(!help->isVisible());
    }

    // ZARN.INI may live apart from the language files (a read-only installation).
    void settingsElsewhere() {
        test::ProgramDir dir;
        QTemporaryDir config;
        ScriptedInteraction ui;
        ProgramPaths paths{dir.path(), config.filePath(QStringLiteral("ZARN.INI")).toStdString()};
        TForm1 w(paths, &ui);
        QVERIFY(w.startUp());
        const auto languageStep = test::onNextModal([](QWidget* dlg) {
            auto* d = qobject_cast<TSelectLanguage*>(dlg);
            d->LangGroup->findChildren<QRadioButton*>()[2]->click();
            d->OKBtn->click();
        });
        w.SelectLanguage1Click();
        QFile settings(config.filePath(QStringLiteral("ZARN.INI")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("Language=3"));
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("ZARN.INI"))) ||
                !QFile(dir.file(QStringLiteral("ZARN.INI"))).size());
    }

    // Closing with unsaved results and the default name asks; Yes opens Save As; cancelling
    // Save As keeps the window open without asking again, as Cancel does; No lets it close.
    void closeFlow() {
        Fixture f;
        QVERIFY(f.start());
        TForm1& w = *f.form;
        w.New1Click();
        test::fillSample(w.document());
        w.document().tree().setSelected(w.document().tree().firstNode());
        w.document().setCurrentFileName(w.document().defaultFileName());
        QVERIFY(!w.document().saved());
        w.show();

        f.ui.answers = {modal::Yes};
        f.ui.saveFileAnswers = {std::nullopt};
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(f.ui.messages.size(), size_t(1));
        QCOMPARE(f.ui.messages[0].text, std::string("Save results ?"));
        QVERIFY(f.ui.messages[0].buttons.has(DialogButton::Cancel));
        QVERIFY(f.ui.saveFileAnswers.empty());
        QVERIFY(!w.document().saved());

        f.ui.answers = {modal::Cancel};
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(f.ui.messages.size(), size_t(2));

        f.ui.answers = {modal::No};
        QVERIFY(w.close());
        QCOMPARE(f.ui.messages.size(), size_t(3));
    }

    // The title bar's close while a save runs behind the program's own progress window: the
    // close reaches the window, the save sees Cancel, and the window closes at its end.
    void closeDuringSaveClosesAtItsEnd() {
        test::ProgramDir dir;
        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("plan.zrn"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::fromStdString(test::sampleFileBytes("plan", 900)));
        }
        TForm1 w(ProgramPaths::resolve("/nonexistent", dir.path()));
        QVERIFY(w.startUp());
        test::waitForTheJob(w.operations(), [&] { w.openStartupFile(path.toStdString()); });
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.document().saved());
        // Clicked while the progress window shows and the save waits for its next step.
        struct AtGauge : QObject {
            TForm1& form;
            bool clicked = false;
            bool closedAtOnce = false;
            explicit AtGauge(TForm1& f) : form(f) {}
            bool eventFilter(QObject* o, QEvent* e) override {
                if (!clicked && e->type() == QEvent::MetaCall && o->inherits("zarn::JobRunner") &&
                    test::named<QWidget>(form, "TGaugeDlg")->isVisible()) {
                    clicked = true;
                    test::clickCloseButton(form);
                    closedAtOnce = !form.isVisible();
                }
                return false;
            }
        } atGauge(w);
        qApp->installEventFilter(&atGauge);
        test::waitForTheJob((w).operations(), [&] { test::named<QAction>(w, "Save1")->trigger(); });
        qApp->removeEventFilter(&atGauge);
        QVERIFY(atGauge.clicked);
        QVERIFY(!atGauge.closedAtOnce);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!w.isVisible());
        QFile written(path); // the cancelled save left the file as it was
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll().toStdString(), test::sampleFileBytes("plan", 900));
    }

    // The same flow through the program's own dialogs.
    void closeFlowWithDialogs() {
        test::ProgramDir dir;
        TForm1 w(ProgramPaths::resolve("/nonexistent", dir.path()));
        QVERIFY(w.startUp());
        w.New1Click();
        test::fillSample(w.document());
        w.document().tree().setSelected(w.document().tree().firstNode());
        w.show();
        QStringList seen;
        // Yes -> the save dialog -> cancel it: the window stays, nothing more is asked.
        std::optional<test::ModalStep> saveStep;
        const auto question = test::onNextModal([&](QWidget* q1) {
            seen << q1->metaObject()->className();
            qobject_cast<TMessageForm*>(q1)->button(DialogButton::Yes)->click();
            saveStep.emplace(test::onNextModal([&](QWidget* save) {
                seen << save->metaObject()->className();
                QMetaObject::invokeMethod(save, "reject", Qt::QueuedConnection);
            }));
        });
        QVERIFY(!w.close());
        QCOMPARE(seen, (QStringList{"zarn::TMessageForm", "QFileDialog"}));
        QVERIFY(w.isVisible());
        w.document().setSaved(true);
        QVERIFY(w.close());
    }
};

QTEST_MAIN(FormTest)
#include "test_ui_form.moc"
