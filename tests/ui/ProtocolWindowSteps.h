// SPDX-License-Identifier: GPL-3.0-or-later
// Steps in the protocol window as a user takes them, shared by the window tests: menus with
// the mouse, fields and cells typed with the keyboard.
#pragma once

#include "MainWindowSteps.h"
#include "UiTestSupport.h"
#include "ui/Form1.h"
#include "ui/protocol/ProtocolDirectory.h"
#include "ui/protocol/ProtocolWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTableView>
#include <QtTest>

namespace zarn::test {

// File › Inspection Protocol… with the mouse; the window once it shows and is active.
inline ProtocolWindow* openProtocolWindow(TForm1& form) {
    chooseFromFileMenu(form, "InspectionProtocol1");
    ProtocolWindow* p = form.protocolWindow();
    if (!p || !QTest::qWaitForWindowExposed(p))
        return nullptr;
    p->activateWindow();
    if (!QTest::qWaitForWindowActive(p))
        return nullptr;
    return p;
}

namespace protocol {

// Opens `menu` of the window's menu bar with the mouse and clicks `action` in it; an action
// of a submenu is reached through the submenu's entry.
inline void choose(ProtocolWindow& p, QMenu* menu, QAction* action, QMenu* submenu = nullptr) {
    QMenuBar* bar = p.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    if (submenu) {
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(submenu->menuAction()).center());
        QTRY_VERIFY(submenu->isVisible());
        menu = submenu;
    }
    QVERIFY(action->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QTRY_VERIFY(!menu->isVisible());
}

inline QWidget* pageForm(ProtocolWindow& p) {
    return p.PageArea->widget();
}

inline QLineEdit* edit(ProtocolWindow& p, int n) {
    return test::named<QLineEdit>(*pageForm(p), qPrintable(QStringLiteral("Edit%1").arg(n)));
}

inline QCheckBox* box(ProtocolWindow& p, int n) {
    return test::named<QCheckBox>(*pageForm(p), qPrintable(QStringLiteral("Check%1").arg(n)));
}

inline QTableView* table(ProtocolWindow& p, int t) {
    return test::named<QTableView>(*pageForm(p), qPrintable(QStringLiteral("Table%1").arg(t)));
}

// Key presses that type `text`, letters beyond ASCII too.
inline void typeKeys(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Types `text` into an edit as a user does: a click into it, the keys, then Tab away.
inline void typeInto(QLineEdit* e, const QString& text) {
    QTest::mouseClick(e, Qt::LeftButton);
    QTest::keyClick(e, Qt::Key_End);
    typeKeys(e, text);
}

// Ticks or clears a box with a click on its indicator.
inline void clickBox(QCheckBox* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->height() / 2, b->height() / 2));
}

// Types into cell (row, column) of a table (model rows are the data rows, from file row 2):
// a click on it, the text, Enter.
inline void typeIntoCell(QTableView* view, int row, int column, const QString& text) {
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    // The first key opens the cell's editor, which takes the rest.
    typeKeys(view, text.left(1));
    QWidget* editor = QApplication::focusWidget();
    QVERIFY2(editor && editor != view,
             qPrintable(QStringLiteral("focus %1, active %2")
                            .arg(editor ? editor->metaObject()->className() : "none")
                            .arg(QApplication::activeWindow()
                                     ? QApplication::activeWindow()->objectName()
                                     : QStringLiteral("none"))));
    typeKeys(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), view);
}

} // namespace protocol
} // namespace zarn::test
