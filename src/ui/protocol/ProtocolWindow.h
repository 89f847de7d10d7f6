// SPDX-License-Identifier: GPL-3.0-or-later
// File › Inspection Protocol…: the protocol's pages shown and typed into.
//
// Left, the page directory in order (kind, number, object and block name) with the commands
// that add, remove and move pages (their keys, Del and Ctrl+Up/Down, work in the directory
// alone); right, the chosen page (ProtocolPageForm). Every change is a step of the document's
// one undo history (ProtocolCommands.h), which Edit › Undo and Redo here and in the main window
// take back and make again.
//
// The window works on the document itself and holds no copy: it shows what the protocol holds
// whenever it shows, so an open, a reception or New is simply shown again. While a job runs
// the page stays shown, read-only; what the job brings is shown when the document takes it. Fill
// from Results is a job of the runner on a copy of what it reads (ProtocolFillJob.h); its pages
// become the document's as one step, and its checks mark the cells they concern and list them in
// Findings.
//
// The Protocol menu and the toolbar take further commands (printing) before `PrintSection`.
#pragma once

#include "core/inspection/ProtocolCheck.h"
#include "core/inspection/ProtocolFill.h"
#include "ui/protocol/ProtocolField.h"

#include <QMainWindow>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QScrollArea;
class QSplitter;
class QToolBar;

namespace zarn {

class Document;
class DocumentCommand;
class DocumentUndo;
class JobRunner;
class ProtocolDirectory;
class ProtocolPageForm;
struct FillOutcome;

// The printing commands of the window: Print Protocol… (the pages asked for, then printed),
// Preview, Save Protocol as PDF… and Print Inspection Report (the protocol and the results
// report in the preview, to print or save as one).
enum class ProtocolPrint : uint8_t { Print, Preview, SavePdf, InspectionReport };

class ProtocolWindow : public QMainWindow {
    Q_OBJECT
public:
    ProtocolWindow(DocumentUndo& undo, JobRunner& runner, QWidget* parent = nullptr);
    ~ProtocolWindow() override;

    // The texts of the language in use: commands, directory and the page shown.
    void applyTexts();
    // The document holds other pages now (New, Open, a reception): they are shown, from the
    // first, and the findings of the earlier ones go.
    void documentReplaced();
    // A place of the tree was renamed, and its pages and rows with it: the directory and the
    // page shown take the new names.
    void namesChanged();
    // Shows directory entry n (from 1).
    void showPage(int n);
    // The entry shown, from 1; 0 when there is none.
    int currentPage() const { return shownPage_; }
    // The findings of the last checks, as shown.
    const std::vector<Finding>& findings() const { return findings_; }
    // The size the window first opens with where `room` is free for it (without its frame):
    // wide enough for the directory and, beside it, the widest form page without scrolling
    // sideways; within the room.
    QSize firstSize(QSize room) const;

    QMenu* ProtocolMenu = nullptr;
    QMenu* AddPageMenu = nullptr;
    QMenu* EditMenu = nullptr;
    QToolBar* ToolBar = nullptr;
    std::array<QAction*, 6> AddPage{}; // by kind 1..6
    QAction* RemovePage1 = nullptr;
    QAction* MoveUp1 = nullptr;
    QAction* MoveDown1 = nullptr;
    QAction* FillFromResults1 = nullptr;
    QAction* Findings1 = nullptr;
    QAction* PrintSection = nullptr; // a separator: printing commands go before it
    QAction* PrintProtocol1 = nullptr;
    QAction* PreviewProtocol1 = nullptr;
    QAction* SaveProtocolPdf1 = nullptr;
    QAction* PrintInspectionReport1 = nullptr;
    QAction* Close1 = nullptr;
    QAction* Undo1 = nullptr; // the document's history, as in the main window
    QAction* Redo1 = nullptr;
    ProtocolDirectory* Directory = nullptr;
    QScrollArea* PageArea = nullptr;

signals:
    // A printing command: the main window prints the protocol through its print preview, as
    // it prints the results report.
    void printRequested(ProtocolPrint what);
    // Fill from Results has ended.
    void filled();

public slots:
    void addPageOfKind(int kind);
    void RemovePage1Click();
    void MoveUp1Click();
    void MoveDown1Click();
    void FillFromResults1Click();
    void Findings1Click();
    void ChoosePictureClick();

protected:
    void showEvent(QShowEvent* event) override;
    // Closed while a job of its own runs, the window closes once the job has ended.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    std::string text(const char* key) const;
    QString shown(const char* key) const;
    void fillDirectory();
    void fitDirectory();
    // Beside `main` within the screen, when one side has room.
    void placeBeside(const QWidget& main);
    void showStatus();
    // The page shown, built anew.
    void buildPage();
    // A change the user made: one step (nothing when the value is the same).
    void setValueByUser(const ProtocolField& f, const std::string& text,
                        std::shared_ptr<const DecodedPicture> picture = nullptr);
    // Moves the page shown `by` entries down (up when negative): one step.
    void movePage(int by);
    void updateCommands();
    void busyChanged(bool busy);
    // A step of the history was made, undone or redone: what it changed is shown.
    void stepDone(const DocumentCommand& step);
    void fieldChanged(const ProtocolField& f);
    // After the pages themselves changed: the directory anew, entry `show` shown.
    void pagesChanged(int show);
    // The document's pages changed: entry `show` (the nearest there is) built and shown before
    // the directory takes the new pages.
    void showPagesAnew(int show);
    // The pages of a fill become the document's; `shownBefore` was shown when it started.
    void fillEnded(FillOutcome outcome, int shownBefore);
    // Runs the checks again when they are shown, and marks their cells.
    void recheck();
    // How many findings the checks gave, in words.
    QString findingsSummary() const;

    DocumentUndo& undo_;
    Document& document_;
    JobRunner& runner_;
    ProtocolPageForm* page_ = nullptr;
    int shownPage_ = 0;
    int typingRun_ = 0; // a new step starts when the user leaves a field
    // The job running is this window's (a fill, the trends' reading), not another window's.
    bool runsOwnJob_ = false;
    std::vector<Finding> findings_;
    std::optional<FillReport> lastFill_; // shown in the status line
    // A finding chosen in the Findings while a job ran (the trends' reading): its cell or field
    // is shown once the page takes input again.
    std::optional<Finding> findingToShow_;
    QSplitter* splitter_ = nullptr;
    bool placed_ = false;         // placed beside the main window on the first show
    bool directorySized_ = false; // the user set the directory's width
};

} // namespace zarn
