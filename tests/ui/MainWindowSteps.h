// SPDX-License-Identifier: GPL-3.0-or-later
// Steps of the main window as a user takes them, shared by the window tests.
#pragma once

#include "UiTestSupport.h"
#include "support/TestDocument.h"
#include "ui/Form1.h"
#include "ui/SelectLanguage.h"
#include "ui/StringGridAll.h"
#include "ui/TreeModel.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QtTest>
#include <string>
#include <vector>

namespace zarn::test {

// Starts the window with the sample results, the first node chosen, and shows it; false when
// it did not start or show.
inline bool startWithSample(TForm1& form) {
    if (!form.startUp())
        return false;
    fillSample(form.document());
    form.document().tree().setSelected(form.document().tree().firstNode());
    form.refreshView();
    form.show();
    return QTest::qWaitForWindowExposed(&form);
}

// Opens a structure file as the start-up file is opened, and waits until the window shows it.
inline void openFile(TForm1& form, const std::string& path) {
    waitForTheJob(form.operations(), [&] { form.openStartupFile(path); });
}

// Chooses a command of the window (a menu entry or a button, by its name) and waits for the
// job it started.
inline void choose(TForm1& form, const char* action) {
    waitForTheJob(form.operations(), [&] { named<QAction>(form, action)->trigger(); });
}

// Renames a node as a user does: the window active, the node chosen in the tree, F2, the
// name typed over the old one and Enter. The view commits the name once the key is handled.
inline void renameInTree(TForm1& form, NodeHandle node, const QString& name) {
    // Another window (a closed menu, the protocol window) may be the active one offscreen.
    QApplication::setActiveWindow(&form);
    QTRY_COMPARE(QApplication::activeWindow(), &form);
    auto* tree = named<QTreeView>(form, "Tree");
    tree->setFocus();
    tree->setCurrentIndex(form.treeModel()->indexOf(node));
    QTest::keyClick(tree, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != tree);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
}

// Opens a menu of the menu bar with the mouse and clicks the entry; a job the entry starts
// (a printout's composition) is waited for.
inline void chooseFromMenu(TForm1& form, const char* menu, const char* entry) {
    QMenu* file = named<QMenu>(form, menu);
    QMenuBar* bar = form.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
    QTRY_VERIFY(file->isVisible());
    QAction* action = named<QAction>(form, entry);
    QVERIFY(action->isVisible());
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(action).center());
    QTRY_VERIFY(!file->isVisible());
    waitForTheJobs(form.operations());
}

// Opens File with the mouse and clicks the entry.
inline void chooseFromFileMenu(TForm1& form, const char* entry) {
    chooseFromMenu(form, "File1", entry);
}

// Configuration › Select Language, choosing the language at `index` of the list.
inline void selectLanguage(TForm1& form, int index) {
    const auto languageStep = onNextModal([index](QWidget* dlg) {
        auto* d = qobject_cast<TSelectLanguage*>(dlg);
        d->LangGroup->findChildren<QRadioButton*>()[index]->click();
        d->OKBtn->click();
    });
    form.SelectLanguage1Click();
}

// Every cell of the results view, row by row.
inline std::vector<std::string> viewCells(TForm1& form) {
    const auto& view = *named<TStringGridAll>(form, "TabelaV");
    std::vector<std::string> cells;
    for (int r = 0; r < view.rowCount(); ++r)
        for (int c = 0; c < view.colCount(); ++c)
            cells.push_back(view.cell(c, r));
    return cells;
}

} // namespace zarn::test
