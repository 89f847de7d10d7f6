// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1: the main window. It shows the session's document (the tree and the results view),
// owns the menus, the toolbar and the dialogs created at start-up, and the job runner that
// every window shares. Its commands are in Form1Commands.cpp; other windows (the archive
// window, the comparison) add their own entries to its File menu.
#pragma once

#include "core/app/Configuration.h"
#include "core/comm/VaComm.h"
#include "core/grid/Odlozisce.h"
#include "core/instrument/ResultsReception.h"
#include "core/session/ProgramSession.h"
#include "ui/QtTranslations.h"
#include "ui/TreeImages.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QStackedLayout;
class QToolBar;
class QTreeView;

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
class TStringGridAll;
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
    InstallationTreeModel* treeModel() const { return treeModel_; }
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
    // Renames a node and the matching rows and pages: one step of the undo history.
    void renameNode(NodeHandle node, const std::string& name);
    // The caption shown by the panel of the results view while it has no rows.
    QString panelCaption() const;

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
    void Copy1Click();
    void Popup1Popup();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The entry of a menu at a position (separators included), as the language file places
    // its texts; null outside the menu.
    QAction* menuEntry(int menu, int item) const;
    void buildMenus();
    void buildToolBar();
    void buildClientArea();
    void createDialogs();
    void placeComparison();
    void applyUiTexts(const std::vector<UiText>& texts);
    void applyMenuVisibility();
    void applyViewFont();
    // Takes the texts a language load produced; false when the program must end.
    bool takeLanguage(const SessionTexts& loaded);
    // The language-dependent names of the document, the caption, the About texts, headings.
    void afterConfiguration();
    void treeSelectionChanged();
    void selectInTree(NodeHandle node);
    void languageChosen(int index);
    // A broken language installation: leave at once, without asking about data.
    void terminate();
    // After a structure file was read: panel, tree expansion and selection, view.
    void structureRead(const StructureReadResult& result);
    // Opens the first node with all its descendants.
    void expandFirstNode();
    // After a reception gave the document what came: the panel, the tree's expansion, the
    // view.
    void received(std::optional<bool> familyMatches);
    void setBusy(bool busy);

    std::unique_ptr<QtInteraction> ownInteraction_;
    UserInteraction* ui_ = nullptr;
    // Outlives the session, whose protocol pages decode their pictures with it.
    std::unique_ptr<QtPictureDecoder> pictureDecoder_;
    ProgramSession session_;
    ProgramContext& program_;
    Document& document_;
    TVaComm Comm;
    std::unique_ptr<DocumentUndo> undo_; // goes before the document its steps refer to

    TOdlozisce Odlozisce;
    TreeImages images_;
    QtTranslations qtTranslations_;
    InstallationTreeModel* treeModel_ = nullptr;

    // Windows and controls, named as the program knows them; tests find them by these names.
    QMenu* File1 = nullptr;
    QMenu* Instrument1 = nullptr;
    QMenu* Configuration1 = nullptr;
    QMenu* PrintoutHeading1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* New1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* Export1 = nullptr;
    QAction* InspectionProtocol1 = nullptr; // beyond the language file's menu plan
    QAction* PrintPreview1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* SendStructure1 = nullptr;
    QAction* ReceiveResults1 = nullptr;
    QAction* ReceiveInto1 = nullptr; // beyond the language file's menu plan
    QAction* InstrumentsData1 = nullptr;
    QAction* COMPort1 = nullptr;
    QAction* SelectLanguage1 = nullptr;
    QAction* SetDefaultNames1 = nullptr;
    QAction* CalcLength1 = nullptr;
    QAction* OperatorTestSite1 = nullptr;
    QAction* Comments1 = nullptr;
    QAction* Contents1 = nullptr;
    QAction* About1 = nullptr;

    QToolBar* ToolBar1 = nullptr;
    QAction* IcoNew = nullptr;
    QAction* IcoOpen = nullptr;
    QAction* IcoSave = nullptr;
    QAction* IcoSendS = nullptr;
    QAction* IcoReceiveR = nullptr;
    QAction* IcoPrint = nullptr;
    QAction* IcoCalib = nullptr;
    QAction* IcoProtocol = nullptr;

    QWidget* PanelStruct = nullptr;
    QTreeView* Tree = nullptr;
    QWidget* PanelTabelaV = nullptr;
    TStringGridAll* TabelaV = nullptr;
    QMenu* Popup1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;
    QAction* InsertRow1 = nullptr;
    QAction* DeleteRow1 = nullptr;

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

    QLabel* panelCaption_ = nullptr;
    QStackedLayout* viewStack_ = nullptr;
    QSplitter* splitter_ = nullptr;
    std::array<std::vector<QAction*>, 5> menuEntries_;

    std::atomic<bool> cancelFallback_{false}; // cancel flag when the dialogs are replaced
    JobRunner* operations_ = nullptr;
    DocumentJobs* files_ = nullptr;         // Open, Save, Save As, Export
    ReceiveController* receiver_ = nullptr; // the instrument's commands
    QActionGroup* commands_ = nullptr;      // every command of the menus and the toolbar
    bool terminating_ = false;              // a broken language installation: leave without asking
};

} // namespace zarn
