// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of the main window's menus and toolbar (MainCommands wires them).
//
// Commands whose windows arrive with their own work (structure files, instrument, COM
// port, printing, export, printout heading) are wired in their slot here.
#include "core/instrument/ResultsReception.h"
#include "ui/AboutBox.h"
#include "ui/CommentBox.h"
#include "ui/ConfigureCOM.h"
#include "ui/DocumentJobs.h"
#include "ui/ExportDlg.h"
#include "ui/Form1.h"
#include "ui/HelpWindow.h"
#include "ui/InstrumentData.h"
#include "ui/JobRunner.h"
#include "ui/PersonalData.h"
#include "ui/PrintController.h"
#include "ui/ReceiveController.h"
#include "ui/ResultsPane.h"
#include "ui/SelectLanguage.h"
#include "ui/protocol/ProtocolWindow.h"

namespace zarn {

// --- File -----------------------------------------------------------------------------------

void TForm1::New1Click() {
    // Cancelled at the question, it leaves every window as it was.
    if (busy() || !document_.newStructure(*ui_))
        return;
    results_->structureMade();
    showFollowedDates(nullptr);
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
    showFollowedDates(nullptr);
    if (protocol_)
        protocol_->documentReplaced();
    results_->structureRead();
}

void TForm1::Save1Click() {
    if (results_->showsStructure())
        files_->save();
}

void TForm1::SaveAs1Click() {
    if (results_->showsStructure())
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

void TForm1::ReceiveResults1Click() {
    receiver_->receive(ResultsReception::Keeping::Nothing);
}

void TForm1::ReceiveInto1Click() {
    receiver_->receive(ResultsReception::Keeping::ThisInspection);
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

} // namespace zarn
