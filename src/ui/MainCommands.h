// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands: its menu bar and toolbar, built once with the entries that the
// language file and the tests know by name, each wired to its command of the main window;
// their texts in the language in use; what this edition hides; and the one busy state over
// them all.
//
// Every command first has what is still being typed in any window made a step
// (DocumentUndo::bindCommand).
//
// Other windows do not reach into the menus: the comparison and the archive window make their
// commands as actions, and the main window hands them here (placeFileCommands). Whatever is
// placed is disabled while a job runs, like the main window's own entries.
#pragma once

#include "core/app/Configuration.h"
#include "core/lang/LanguageKeys.h"

#include <QList>
#include <QObject>
#include <array>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QToolBar;

namespace zarn {

class DocumentUndo;
class JobRunner;
class TForm1;
class TLStr;

class MainCommands : public QObject {
    Q_OBJECT
public:
    // Builds the menu bar (Edit is `undo`'s) and the toolbar of `form`. Every command is
    // disabled while `runner` is busy; each keeps its own state for when it is idle again.
    MainCommands(TForm1& form, DocumentUndo& undo, JobRunner& runner);

    // Places other windows' File entries, in their order, before the separator above Exit.
    void placeFileCommands(const QList<QAction*>& entries);
    // A text of the main menu from the language file (a menu's title or an entry's text, as
    // the language file places them, separators counted); false when it is none.
    bool applyMenuText(const UiText& text);
    // The texts of the entries beyond the language file's menu plan.
    void applyOwnTexts(const TLStr& texts);
    // What this edition hides, and the toolbar's buttons in their configured order.
    void applyVisibility(const MenuVisibility& visibility);
    // The visible toolbar buttons, left to right.
    std::vector<QAction*> visibleToolButtons() const;

private:
    void buildMenus(QMenuBar* bar, DocumentUndo& undo);
    void buildToolBar();
    // The command runs `slot` of the main window, once what is still being typed is a step.
    void bind(QAction* action, void (TForm1::*slot)());
    // The entry of a menu at a position (separators included); null outside the menu.
    QAction* menuEntry(int menu, int item) const;
    QAction* toolButton(ToolButton button) const;
    void setBusy(bool busy);

    TForm1& form_;
    DocumentUndo& undo_;
    std::array<QMenu*, 5> menus_{}; // File, Instrument, Configuration, Printout heading, Help
    std::array<std::vector<QAction*>, 5> menuEntries_;
    QAction* Exit1 = nullptr;
    QAction* InspectionProtocol1 = nullptr; // beyond the language file's menu plan
    QAction* ReceiveInto1 = nullptr;        // beyond the language file's menu plan
    QToolBar* ToolBar1 = nullptr;
    QAction* IcoNew = nullptr;
    QAction* IcoOpen = nullptr;
    QAction* IcoSave = nullptr;
    QAction* IcoSendS = nullptr;
    QAction* IcoReceiveR = nullptr;
    QAction* IcoPrint = nullptr;
    QAction* IcoCalib = nullptr;
    QAction* IcoProtocol = nullptr;
    QActionGroup* commands_ = nullptr; // every command of the menus and the toolbar
};

} // namespace zarn
