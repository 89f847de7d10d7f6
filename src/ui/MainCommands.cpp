// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MainCommands.h"

#include "core/lang/LStr.h"
#include "print/DisplayText.h"
#include "ui/DocumentUndo.h"
#include "ui/Form1.h"
#include "ui/JobRunner.h"
#include "ui/ToolbarGlyphs.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace zarn {

namespace {

using Command = void (TForm1::*)();

// The menu's object name is its name in the language file and the configuration; the title given
// here stays until applyMenuText sets the language's own.
QMenu* addMenu(QMenuBar* bar, const char* name, const QString& title) {
    QMenu* menu = bar->addMenu(title);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

// An entry of the language file's menu plan; without a command, it exists so that the
// language texts and the configuration find it.
QAction* addEntry(QMenu* menu, std::vector<QAction*>& entries, const char* name,
                  const QString& caption) {
    // Every planned entry is pushed to `entries`, whether or not it has a command, so its index
    // there is its position in the language file's menu plan (see menuEntry).
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    entries.push_back(a);
    return a;
}

// Separators take a position in the plan too, so they are pushed like entries; only those that
// applyVisibility hides by name get an object name.
void addSeparator(QMenu* menu, std::vector<QAction*>& entries, const char* name = nullptr) {
    QAction* a = menu->addSeparator();
    if (name)
        a->setObjectName(QString::fromLatin1(name));
    entries.push_back(a);
}

} // namespace

MainCommands::MainCommands(TForm1& form, DocumentUndo& undo, JobRunner& runner)
    : QObject(&form), form_(form), undo_(undo) {
    // Exclusion policy None makes the group only bundle enabling: its checkable actions are not
    // made mutually exclusive.
    commands_ = new QActionGroup(this);
    commands_->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    // The menus and the toolbar are built before busyChanged is connected, so setBusy always finds
    // ToolBar1 and every menu in place.
    buildMenus(form.menuBar(), undo);
    buildToolBar();
    connect(&runner, &JobRunner::busyChanged, this, &MainCommands::setBusy);
}

void MainCommands::buildMenus(QMenuBar* bar, DocumentUndo& undo) {
    // applyMenuText takes only texts whose control is this name.
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // A null slot leaves the entry without a command, but it still counts as a position of the
    // plan.
    const auto command = [this](QMenu* menu, std::vector<QAction*>& entries, const char* name,
                                const QString& caption, Command slot) {
        QAction* a = addEntry(menu, entries, name, caption);
        if (slot)
            bind(a, slot);
        return a;
    };
    // An entry beyond the language file's menu plan: the plan's positions skip it.
    const auto extra = [this](QMenu* menu, const char* name, const QString& caption, Command slot) {
        // Not pushed to any menuEntries_ list, so it takes no position; its text comes from
        // applyOwnTexts.
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        bind(a, slot);
        return a;
    };

    // The indices 0 to 4 of menus_ and menuEntries_ follow the order of the menus on the bar.
    QMenu* file = menus_[0] = addMenu(bar, "File1", QStringLiteral("&File"));
    // File's plan is New 0, Open 1, Save 2, Save As 3, separator 4, Export 5, separator 6, Print
    // Preview 7, separator 8, Exit 9; the extra Inspection Protocol sits between Export and the
    // separator but has no number.
    auto& f = menuEntries_[0];
    command(file, f, "New1", QStringLiteral("&New"), &TForm1::New1Click);
    command(file, f, "Open1", QStringLiteral("&Open..."), &TForm1::Open1Click)
        ->setShortcut(QKeySequence::Open);
    command(file, f, "Save1", QStringLiteral("&Save"), &TForm1::Save1Click)
        ->setShortcut(QKeySequence::Save);
    command(file, f, "SaveAs1", QStringLiteral("Save &As..."), &TForm1::SaveAs1Click);
    addSeparator(file, f);
    command(file, f, "Export1", QStringLiteral("&Export..."), &TForm1::Export1Click);
    InspectionProtocol1 =
        extra(file, "InspectionProtocol1", QStringLiteral("Inspec&tion Protocol..."),
              &TForm1::InspectionProtocol1Click);
    addSeparator(file, f);
    command(file, f, "PrintPreview1", QStringLiteral("Print &Preview"),
            &TForm1::PrintPreview1Click);
    addSeparator(file, f);
    Exit1 = command(file, f, "Exit1", QStringLiteral("E&xit"), &TForm1::Exit1Click);
    // The Edit menu is DocumentUndo's and is not in menus_, so applyMenuText and applyVisibility
    // leave it alone; setBusy walks the menu bar itself and so takes its entries too.
    undo.addEditMenu(bar);

    QMenu* instrument = menus_[1] = addMenu(bar, "Instrument1", QStringLiteral("&Instrument"));
    auto& i = menuEntries_[1];
    // Send Structure, Set Default Names and Calculate Length belong to other editions: hidden
    // and without a command.
    command(instrument, i, "SendStructure1", QStringLiteral("Send &Structure"), nullptr);
    // Named so that applyVisibility can hide it together with Send Structure.
    addSeparator(instrument, i, "SendStructureSeparator");
    command(instrument, i, "ReceiveResults1", QStringLiteral("Receive &Results"),
            &TForm1::ReceiveResults1Click);
    ReceiveInto1 =
        extra(instrument, "ReceiveInto1", QStringLiteral("Receive &into This Inspection..."),
              &TForm1::ReceiveInto1Click);
    addSeparator(instrument, i);
    command(instrument, i, "InstrumentsData1", QStringLiteral("Instrument's &Data..."),
            &TForm1::InstrumentsData1Click);

    QMenu* configuration = menus_[2] =
        addMenu(bar, "Configuration1", QStringLiteral("&Configuration"));
    auto& c = menuEntries_[2];
    command(configuration, c, "COMPort1", QStringLiteral("&COM Port"), &TForm1::COMPort1Click);
    command(configuration, c, "SelectLanguage1", QStringLiteral("&Select Language..."),
            &TForm1::SelectLanguage1Click);
    addSeparator(configuration, c, "SetDefaultNamesSeparator");
    command(configuration, c, "SetDefaultNames1", QStringLiteral("Set Default Names"), nullptr);
    addSeparator(configuration, c, "CalcLengthSeparator");
    command(configuration, c, "CalcLength1", QStringLiteral("Calculate Length"), nullptr);

    QMenu* heading = menus_[3] =
        addMenu(bar, "PrintoutHeading1", QStringLiteral("&Printout heading"));
    auto& p = menuEntries_[3];
    command(heading, p, "OperatorTestSite1", QStringLiteral("&Operator/Test site..."),
            &TForm1::OperatorTestSite1Click);
    command(heading, p, "Comments1", QStringLiteral("&Comments..."), &TForm1::Comments1Click);

    QMenu* help = menus_[4] = addMenu(bar, "Help1", QStringLiteral("&Help"));
    auto& h = menuEntries_[4];
    QAction* contents =
        command(help, h, "Contents1", QStringLiteral("&Contents..."), &TForm1::Contents1Click);
    contents->setShortcut(QKeySequence(Qt::Key_F1));
    // With the application context, F1 works in every window of the application, not only while
    // the main window is active.
    contents->setShortcutContext(Qt::ApplicationShortcut);
    // The three separators are positions 1 to 3 of Help's plan, so About is item 4.
    addSeparator(help, h);
    addSeparator(help, h);
    addSeparator(help, h);
    command(help, h, "About1", QStringLiteral("&About..."), &TForm1::About1Click);
}

void MainCommands::bind(QAction* action, void (TForm1::*slot)()) {
    // The form pointer and the member pointer are captured by value, so the bound call always
    // reaches this form's slot.
    TForm1* form = &form_;
    undo_.bindCommand(action, form, [form, slot] { (form->*slot)(); });
}

void MainCommands::buildToolBar() {
    ToolBar1 = form_.addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // Not movable or floatable, no context menu and a disabled toggle action: the user can neither
    // move nor hide the toolbar; only applyVisibility changes its buttons.
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(24, 24));
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->toggleViewAction()->setEnabled(false);
    auto add = [this](const char* name, ToolbarGlyph glyph, Command slot) {
        // The buttons have no text, only a glyph; a null slot leaves the button without a command.
        QAction* a = ToolBar1->addAction(toolbarGlyph(glyph), QString());
        a->setObjectName(QString::fromLatin1(name));
        if (slot)
            bind(a, slot);
        return a;
    };
    IcoNew = add("IcoNew", ToolbarGlyph::New, &TForm1::New1Click);
    IcoOpen = add("IcoOpen", ToolbarGlyph::Open, &TForm1::Open1Click);
    IcoSave = add("IcoSave", ToolbarGlyph::Save, &TForm1::Save1Click);
    IcoSendS = add("IcoSendS", ToolbarGlyph::SendStructure, nullptr); // other editions
    IcoReceiveR = add("IcoReceiveR", ToolbarGlyph::ReceiveResults, &TForm1::ReceiveResults1Click);
    IcoPrint = add("IcoPrint", ToolbarGlyph::Print, &TForm1::PrintPreview1Click);
    IcoProtocol = add("IcoProtocol", ToolbarGlyph::Protocol, &TForm1::InspectionProtocol1Click);
    // The calibration button of other editions: never shown here.
    IcoCalib = add("IcoCalib", ToolbarGlyph::Calibration, nullptr);
}

void MainCommands::placeFileCommands(const QList<QAction*>& entries) {
    QMenu* file = menus_[0];
    // Exit's index minus one is the separator built just above Exit, and insertActions puts
    // `entries` before it in their order; with the menu as built, Exit is at 10 and the entries go
    // before index 9. They are not pushed to menuEntries_, so the plan's positions stay as they
    // were.
    file->insertActions(file->actions().at(file->actions().indexOf(Exit1) - 1), entries);
}

QAction* MainCommands::menuEntry(int menu, int item) const {
    // Either index out of range gives null; with the built menus, menuEntry(0, 9) is Exit1.
    if (menu < 0 || menu >= static_cast<int>(menuEntries_.size()))
        return nullptr;
    const auto& entries = menuEntries_[static_cast<size_t>(menu)];
    if (item < 0 || item >= static_cast<int>(entries.size()))
        return nullptr;
    return entries[static_cast<size_t>(item)];
}

bool MainCommands::applyMenuText(const UiText& t) {
    // Any other text is refused with false; a text for this menu returns true even when its
    // position is out of range and nothing changes.
    if (t.role != TextRole::MenuItem || t.window != "TForm1" || t.control != "MainMenu1")
        return false;
    const QString text = toDisplay(t.text);
    // An item below zero names a menu's title by its index; otherwise index and item name a
    // planned entry, and a separator at that position keeps no text.
    if (t.item < 0) {
        if (t.index >= 0 && t.index < static_cast<int>(menus_.size()))
            menus_[static_cast<size_t>(t.index)]->setTitle(text);
    } else if (QAction* a = menuEntry(t.index, t.item); a && !a->isSeparator()) {
        a->setText(text);
    }
    return true;
}

void MainCommands::applyOwnTexts(const TLStr& texts) {
    // The one text serves twice: as the menu text and, with every '&' and every "..." removed, as
    // the toolbar tooltip, so "Inspec&tion Protocol..." gives "Inspection Protocol".
    const QString protocolText = toDisplay(ownKeyText(texts, "&InspectionProtocol_30"));
    InspectionProtocol1->setText(protocolText);
    ReceiveInto1->setText(toDisplay(ownKeyText(texts, "&ReceiveInto_30")));
    IcoProtocol->setToolTip(
        QString(protocolText).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
}

QAction* MainCommands::toolButton(ToolButton button) const {
    // IcoProtocol has no ToolButton of its own and is reached by its member only.
    switch (button) {
    case ToolButton::New:
        return IcoNew;
    case ToolButton::Open:
        return IcoOpen;
    case ToolButton::Save:
        return IcoSave;
    case ToolButton::SendStructure:
        return IcoSendS;
    case ToolButton::ReceiveResults:
        return IcoReceiveR;
    case ToolButton::Print:
        return IcoPrint;
    case ToolButton::Calibration:
        return IcoCalib;
    }
    // Reached only by a value outside the listed ones.
    return nullptr;
}

void MainCommands::applyVisibility(const MenuVisibility& v) {
    // Hidden entries stay in menuEntries_, so the plan's positions of the entries after them do
    // not shift.
    for (MenuEntry e : v.hiddenMenuEntries) {
        const char* name = nullptr;
        switch (e) {
        case MenuEntry::FileNew:
            name = "New1";
            break;
        case MenuEntry::SendStructure:
            name = "SendStructure1";
            break;
        case MenuEntry::SendStructureSeparator:
            name = "SendStructureSeparator";
            break;
        case MenuEntry::SetDefaultNames:
            name = "SetDefaultNames1";
            break;
        case MenuEntry::SetDefaultNamesSeparator:
            name = "SetDefaultNamesSeparator";
            break;
        case MenuEntry::CalculateLength:
            name = "CalcLength1";
            break;
        case MenuEntry::CalculateLengthSeparator:
            name = "CalcLengthSeparator";
            break;
        }
        // The entry is looked up by object name among the children of every menu in menus_, so the
        // caller need not know which menu holds it.
        for (QMenu* menu : menus_)
            if (QAction* a = menu->findChild<QAction*>(QString::fromLatin1(name)))
                a->setVisible(false);
    }
    // The visible buttons go left to right in the configured order, the others after them.
    const QList<QAction*> all = ToolBar1->actions();
    // removeAction only takes the buttons off the toolbar; the actions stay alive and are added
    // back in the new order below.
    for (QAction* a : all)
        ToolBar1->removeAction(a);
    // Each configured button is made visible, undoing an earlier hiding.
    for (ToolButton b : v.toolbar) {
        QAction* a = toolButton(b);
        a->setVisible(true);
        ToolBar1->addAction(a);
    }
    // The inspection protocol is no part of the configured toolbar: it follows it.
    ToolBar1->addAction(IcoProtocol);
    // Hidden buttons are added back invisible, after the protocol button, so they keep their place
    // in actions() without showing.
    for (ToolButton b : v.hiddenToolButtons) {
        QAction* a = toolButton(b);
        a->setVisible(false);
        ToolBar1->addAction(a);
    }
}

std::vector<QAction*> MainCommands::visibleToolButtons() const {
    std::vector<QAction*> visible;
    // The order of actions() is the order applyVisibility added them, which is left to right on
    // the toolbar.
    for (QAction* a : ToolBar1->actions()) {
        if (a->isVisible() && !a->isSeparator())
            visible.push_back(a);
    }
    return visible;
}

void MainCommands::setBusy(bool busy) {
    // Every command of the menus and the toolbar, those that later windows add included. A
    // disabled group keeps each action's own state, so that what was disabled or hidden
    // before stays so after.
    auto take = [this](QAction* a) {
        // Actions already in a group are skipped: those taken by an earlier call, and any that
        // belong to another group, which this call leaves alone.
        if (!a->isSeparator() && !a->actionGroup())
            commands_->addAction(a);
    };
    // The actions are gathered on every call, so entries placed after construction
    // (placeFileCommands, the Edit menu) are disabled as well; only the entries directly in each
    // top-level menu are taken.
    for (QAction* top : form_.menuBar()->actions())
        if (QMenu* menu = top->menu())
            for (QAction* a : menu->actions())
                take(a);
    for (QAction* a : ToolBar1->actions())
        take(a);
    commands_->setEnabled(!busy);
}

} // namespace zarn
