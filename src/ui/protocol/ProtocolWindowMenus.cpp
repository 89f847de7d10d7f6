// SPDX-License-Identifier: GPL-3.0-or-later
// The protocol window's menus and toolbar. Each command first has what is still being typed
// made a step (DocumentUndo::bindCommand), the cell being edited included.
#include "core/document/Document.h"
#include "ui/DocumentUndo.h"
#include "ui/protocol/ProtocolWindow.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace zarn {

void ProtocolWindow::buildMenus() {
    ProtocolMenu = menuBar()->addMenu(QString());
    ProtocolMenu->setObjectName(QStringLiteral("ProtocolMenu"));
    AddPageMenu = ProtocolMenu->addMenu(QString());
    AddPageMenu->setObjectName(QStringLiteral("AddPageMenu"));
    for (int kind = 1; kind <= 6; ++kind) {
        QAction* a = AddPageMenu->addAction(QString());
        a->setObjectName(QStringLiteral("AddPage%1").arg(kind));
        undo_.bindCommand(a, this, [this, kind] { addPageOfKind(kind); });
        AddPage[static_cast<size_t>(kind - 1)] = a;
    }
    auto command = [this](QMenu* menu, const char* name, void (ProtocolWindow::*slot)()) {
        QAction* a = menu->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        undo_.bindCommand(a, this, [this, slot] { (this->*slot)(); });
        return a;
    };
    RemovePage1 = command(ProtocolMenu, "RemovePage1", &ProtocolWindow::RemovePage1Click);
    MoveUp1 = command(ProtocolMenu, "MoveUp1", &ProtocolWindow::MoveUp1Click);
    MoveDown1 = command(ProtocolMenu, "MoveDown1", &ProtocolWindow::MoveDown1Click);
    // The page commands' keys work in the directory alone: in a field or a cell editor Del and
    // Ctrl+Del delete text, and Alt+Shift+arrows belong to many window managers.
    RemovePage1->setShortcut(QKeySequence(Qt::Key_Delete));
    MoveUp1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    MoveDown1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    for (QAction* a : {RemovePage1, MoveUp1, MoveDown1})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ProtocolMenu->addSeparator();
    FillFromResults1 =
        command(ProtocolMenu, "FillFromResults1", &ProtocolWindow::FillFromResults1Click);
    Findings1 = command(ProtocolMenu, "Findings1", &ProtocolWindow::Findings1Click);
    ProtocolMenu->addSeparator();
    PrintSection = ProtocolMenu->addSeparator();
    PrintSection->setObjectName(QStringLiteral("PrintSection"));
    const auto printCommand = [this](const char* name, ProtocolPrint what) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        ProtocolMenu->insertAction(PrintSection, a);
        undo_.bindCommand(a, this, [this, what] { emit printRequested(what); });
        return a;
    };
    PreviewProtocol1 = printCommand("PreviewProtocol1", ProtocolPrint::Preview);
    PrintProtocol1 = printCommand("PrintProtocol1", ProtocolPrint::Print);
    SaveProtocolPdf1 = printCommand("SaveProtocolPdf1", ProtocolPrint::SavePdf);
    PrintInspectionReport1 =
        printCommand("PrintInspectionReport1", ProtocolPrint::InspectionReport);
    PrintProtocol1->setShortcut(QKeySequence::Print);
    Close1 = ProtocolMenu->addAction(QString());
    Close1->setObjectName(QStringLiteral("Close1"));
    Close1->setShortcut(QKeySequence::Close);
    undo_.bindCommand(Close1, this, [this] { close(); });

    EditMenu = menuBar()->addMenu(QString());
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    // The main window's entries are Undo1 and Redo1.
    Undo1 = undo_.makeUndoAction(this);
    Undo1->setObjectName(QStringLiteral("ProtocolUndo1"));
    Redo1 = undo_.makeRedoAction(this);
    Redo1->setObjectName(QStringLiteral("ProtocolRedo1"));
    EditMenu->addAction(Undo1);
    EditMenu->addAction(Redo1);

    ToolBar = addToolBar(QString());
    ToolBar->setObjectName(QStringLiteral("ProtocolToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar->addAction(AddPageMenu->menuAction());
    ToolBar->addActions({RemovePage1, MoveUp1, MoveDown1});
    ToolBar->addSeparator();
    ToolBar->addActions({FillFromResults1, Findings1});
    ToolBar->addSeparator();
    ToolBar->addActions({PreviewProtocol1, PrintProtocol1, PrintInspectionReport1});
    ToolBar->addSeparator();
    undo_.bindCommand(AddPageMenu->menuAction(), this, [this] {
        // The button itself adds a page of the kind shown, or an object page.
        const int n = currentPage();
        addPageOfKind(n ? static_cast<int>(document_.protocol().entry(n).kind) : 1);
    });
}

} // namespace zarn
