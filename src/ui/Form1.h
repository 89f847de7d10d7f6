// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1: the main window. It holds the session, the dialogs created at start-up and the job
// runner that every window shares, and wires each command to the object that does its work.
// Its menus and toolbar are MainCommands', the tree and the results view ResultsPane's; the
// commands themselves are in Form1Commands.cpp. Other windows (the archive window, the
// comparison) hand their File entries over as actions, which MainCommands places.
#pragma once

#include "core/comm/VaComm.h"
#include "core/instrument/ResultsReception.h"
#include "core/session/ProgramSession.h"
#include "ui/QtTranslations.h"
#include "ui/TreeImages.h"

#include <QMainWindow>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;

namespace zarn {

class ArchiveWindow;
class ProtocolWindow;
enum class ProtocolPrint : uint8_t;
class JobRunner;
class DocumentJobs;
class ReceiveController;
class CompareMode;
class DocumentUndo;
class HelpWindow;
class InstallationTreeModel;
class MainCommands;
class QtInteraction;
class QtPictureDecoder;
class TCommentBox;
class TExportDlg;
class TPersonalData;
class TAboutBox;
class TGaugeDlg;
class TConfigureCOM;
class TInstrumentData;
class TSelectLanguage;
class ResultsPane;
class TPreview;
class TMargins;
class TSelectPages;
class PrintController;
class UserInteraction;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `interaction` replaces the dialogs (tests); null uses the program's own dialogs.
    explicit TForm1(ProgramPaths paths, UserInteraction* interaction = nullptr,
                    QWidget* parent = nullptr);
    ~TForm1() override;

    // First activation: language, configuration, images, settings. False when the program
    // must end (a broken language installation, already reported to the user).
    bool startUp();
    // Opens the structure file named on the command line.
    void openStartupFile(const std::string& path);

    // --- state --------------------------------------------------------------------------------
    // The program, the language, the port choice and the document the window shows.
    ProgramSession& session() { return session_; }
    // Tree, results, heading, comments, protocol pages, file name, saved flag and the file
    // flows.
    Document& document() { return document_; }
    const Document& document() const { return document_; }
    // The document's one undo history: every window that edits it records its steps here.
    DocumentUndo& undo() { return *undo_; }
    InstallationTreeModel* treeModel() const;
    // The tree and the results view.
    ResultsPane& resultsPane() const { return *results_; }
    // File › Compare with… and what follows from it.
    CompareMode* compareMode() const { return compare_; }
    // File › Archive….
    ArchiveWindow* archiveWindow() const { return archive_; }
    // File › Inspection Protocol…; null until it is first chosen.
    ProtocolWindow* protocolWindow() const { return protocol_; }
    // The serial port of the instrument commands, opened by each command and closed after.
    const TVaComm& comm() const { return Comm; }

    // --- main-window services ----------------------------------------------------------------
    void refreshCaption();
    // Refills the results view for the selected node.
    void refreshView();

    // The long jobs (reception, open, save, export, the report, an archive add) run on the
    // runner's worker thread, one at a time. While one runs, the one busy state holds: every
    // command of the menus and the toolbar and the tree are disabled, and a close cancels the
    // job and closes at its end.
    JobRunner& operations() { return *operations_; }
    bool busy() const;

    // The visible toolbar buttons, left to right.
    std::vector<QAction*> visibleToolButtons() const;

    // The printouts of the document's inspection protocol (the protocol window's commands):
    // PrintController::printProtocol.
    void printProtocol(ProtocolPrint what);

public slots:
    void New1Click();
    void Open1Click();
    void Save1Click();
    void SaveAs1Click();
    void Export1Click();
    void InspectionProtocol1Click();
    void PrintPreview1Click();
    void Exit1Click();
    void ReceiveResults1Click();
    // Instrument › Receive into This Inspection…: a re-inspection that keeps the open
    // document's heading, comments, protocol pages and place names (core ResultsReception).
    void ReceiveInto1Click();
    void InstrumentsData1Click();
    void COMPort1Click();
    void SelectLanguage1Click();
    void OperatorTestSite1Click();
    void Comments1Click();
    void Contents1Click();
    void About1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createDialogs();
    void placeComparison();
    void applyUiTexts(const std::vector<UiText>& texts);
    // Takes the texts a language load produced; false when the program must end.
    bool takeLanguage(const SessionTexts& loaded);
    // The language-dependent names of the document, the caption, the About texts, headings.
    void afterConfiguration();
    void languageChosen(int index);
    // A broken language installation: leave at once, without asking about data.
    void terminate();
    // After a structure file was read: the caption, the protocol window, the tree and view.
    void structureRead(const StructureReadResult& result);
    // The status line names what a reception into this inspection made of the object pages'
    // dates (null or none: the line goes), in the language in use.
    void showFollowedDates(const std::vector<FollowedDates>* followed);
    void showDatesStatus();

    std::unique_ptr<QtInteraction> ownInteraction_;
    UserInteraction* ui_ = nullptr;
    // Outlives the session, whose protocol pages decode their pictures with it.
    std::unique_ptr<QtPictureDecoder> pictureDecoder_;
    ProgramSession session_;
    ProgramContext& program_;
    Document& document_;
    TVaComm Comm;
    std::unique_ptr<DocumentUndo> undo_; // goes before the document its steps refer to

    TreeImages images_;
    QtTranslations qtTranslations_;
    // Built before the dialogs; the pane goes before the session whose tree it shows.
    MainCommands* commands_ = nullptr;
    ResultsPane* results_ = nullptr;

    TGaugeDlg* GaugeDlg = nullptr;
    TConfigureCOM* ConfigureCOM = nullptr;
    TInstrumentData* InstrumentData = nullptr;
    TAboutBox* AboutBox = nullptr;
    TSelectLanguage* SelectLanguage = nullptr;
    TExportDlg* ExportDlg = nullptr;
    HelpWindow* Help = nullptr;
    TPersonalData* PersonalData = nullptr;
    TCommentBox* CommentBox = nullptr;
    TPreview* Preview = nullptr;
    TMargins* Margins = nullptr;
    TSelectPages* SelectPages = nullptr;

    CompareMode* compare_ = nullptr;
    ArchiveWindow* archive_ = nullptr;
    ProtocolWindow* protocol_ = nullptr;
    PrintController* printing_ = nullptr; // what the print commands print
    // In the status line: the dates the reception whose step is done followed.
    QLabel* ReceptionDates = nullptr;
    std::optional<std::vector<FollowedDates>> followedDates_;

    std::atomic<bool> cancelFallback_{false}; // cancel flag when the dialogs are replaced
    JobRunner* operations_ = nullptr;
    DocumentJobs* files_ = nullptr;         // Open, Save, Save As, Export
    ReceiveController* receiver_ = nullptr; // the instrument's commands
    bool terminating_ = false;              // a broken language installation: leave without asking
};

} // namespace zarn
