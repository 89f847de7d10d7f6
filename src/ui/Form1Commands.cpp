// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of the main window's menu, toolbar and context menu.
//
// Commands whose windows arrive with their own work (structure files, instrument, COM
// port, printing, export, printout heading) are wired in their slot here.
#include "core/app/Configuration.h"
#include "core/comm/ComConfiguration.h"
#include "core/comm/PortTrace.h"
#include "core/instrument/ResultsReception.h"
#include "core/lang/LanguageKeys.h"
#include "print/DisplayText.h"
#include "print/PagePrinter.h"
#include "ui/AboutBox.h"
#include "ui/CommentBox.h"
#include "ui/ConfigureCOM.h"
#include "ui/DocumentJobs.h"
#include "ui/DocumentUndo.h"
#include "ui/ExportDlg.h"
#include "ui/Form1.h"
#include "ui/HelpWindow.h"
#include "ui/InstrumentData.h"
#include "ui/JobRunner.h"
#include "ui/Margins.h"
#include "ui/MessageDlg.h"
#include "ui/PersonalData.h"
#include "ui/PrintController.h"
#include "ui/ReceiveController.h"
#include "ui/SelectLanguage.h"
#include "ui/StringGridAll.h"
#include "ui/TreeModel.h"
#include "ui/protocol/ProtocolWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeView>

namespace zarn {

// --- File -----------------------------------------------------------------------------------

void TForm1::New1Click() {
    // Cancelled at the question, it leaves every window as it was.
    if (busy() || !document_.newStructure(*ui_))
        return;
    PanelStruct->show();
    if (protocol_)
        protocol_->documentReplaced();
}

void TForm1::InspectionProtocol1Click() {
    if (busy())
        return;
    if (!protocol_) {
        protocol_ = new ProtocolWindow(*undo_, *operations_, this);
        connect(protocol_, &ProtocolWindow::printRequested, this, &TForm1::printProtocol);
    }
    protocol_->show();
    protocol_->raise();
    protocol_->activateWindow();
}

void TForm1::Open1Click() {
    files_->open();
}

void TForm1::openStartupFile(const std::string& path) {
    files_->openFile(path);
}

void TForm1::structureRead(const StructureReadResult& result) {
    refreshCaption();
    // A file that could not be read, or is no structure file, left everything as it was.
    if (!result.opened || result.version == 0)
        return;
    if (protocol_)
        protocol_->documentReplaced();
    PanelStruct->show();
    expandFirstNode();
    selectInTree(document_.tree().firstNode());
    // Results of another instrument family are not shown. A file that is no structure file
    // leaves the family of the results in memory, and with it the panel, as it was.
    PanelStruct->setVisible(document_.dataFamilyCode() == Configuration::FamilyCode);
    refreshView();
}

void TForm1::expandFirstNode() {
    const NodeHandle first = document_.tree().firstNode();
    if (first != NoNode)
        Tree->expandRecursively(treeModel_->indexOf(first));
}

void TForm1::Save1Click() {
    if (!PanelStruct->isHidden())
        files_->save();
}

void TForm1::SaveAs1Click() {
    if (!PanelStruct->isHidden())
        files_->saveAs();
}

void TForm1::Export1Click() {
    if (!busy() && ExportDlg->exec() == QDialog::Accepted)
        files_->exportText(ExportDlg->format());
}

// The Print button and File > Print Preview.
void TForm1::PrintPreview1Click() {
    printing_->previewResults();
}

void TForm1::printProtocol(ProtocolPrint what) {
    printing_->printProtocol(what);
}

void TForm1::Exit1Click() {
    close();
}

// --- Instrument -----------------------------------------------------------------------------

bool TForm1::busy() const {
    return operations_->busy();
}

void TForm1::setBusy(bool busy) {
    // Every command of the menus and the toolbar, those that later windows add included. A
    // disabled group keeps each action's own state, so that what was disabled or hidden
    // before stays so after.
    auto take = [this](QAction* a) {
        if (!a->isSeparator() && !a->actionGroup())
            commands_->addAction(a);
    };
    for (QAction* top : menuBar()->actions())
        if (QMenu* menu = top->menu())
            for (QAction* a : menu->actions())
                take(a);
    for (QAction* a : ToolBar1->actions())
        take(a);
    commands_->setEnabled(!busy);
    Tree->setEnabled(!busy);
    // What an operation changed shows in the caption at its end, also one that another window
    // ran (the protocol window's fill).
    if (!busy)
        refreshCaption();
}

void TForm1::ReceiveResults1Click() {
    receiver_->receive(ResultsReception::Keeping::Nothing);
}

void TForm1::ReceiveInto1Click() {
    receiver_->receive(ResultsReception::Keeping::ThisInspection);
}

void TForm1::received(std::optional<bool> familyMatches) {
    if (familyMatches) {
        if (*familyMatches && PanelStruct->isHidden())
            PanelStruct->show();
        expandFirstNode(); // the rebuild has selected it
    }
    refreshView();
}

void TForm1::InstrumentsData1Click() {
    InstrumentData->exec();
}

// --- Configuration --------------------------------------------------------------------------

void TForm1::COMPort1Click() {
    ConfigureCOM->editPortChoice(session_);
}

void TForm1::SelectLanguage1Click() {
    SelectLanguage->exec();
}

// --- Printout heading -----------------------------------------------------------------------

void TForm1::OperatorTestSite1Click() {
    PersonalData->exec();
}

void TForm1::Comments1Click() {
    CommentBox->exec();
}

// --- Help -----------------------------------------------------------------------------------

void TForm1::Contents1Click() {
    Help->showGuide(session_, *ui_);
}

void TForm1::About1Click() {
    AboutBox->exec();
}

// --- Results view ---------------------------------------------------------------------------

// Copies the selected cells in the clipboard format of the results table; without the focus
// on the results view the clipboard is emptied.
void TForm1::Copy1Click() {
    QGuiApplication::clipboard()->setText(focusWidget() == TabelaV ? TabelaV->copiedText(Odlozisce)
                                                                   : QString());
}

// The results view offers Copy alone.
void TForm1::Popup1Popup() {
    const QList<QAction*> actions = Popup1->actions();
    for (QAction* a : actions)
        a->setVisible(a == Copy1);
}

} // namespace zarn
