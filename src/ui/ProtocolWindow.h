// SPDX-License-Identifier: GPL-3.0-or-later
// File › Inspection Protocol…: the protocol's pages shown and typed into.
//
// Left, the page directory in order (kind, number, object and block name) with the commands
// that add, remove and move pages (their keys, Del and Ctrl+Up/Down, work in the directory
// alone); right, the chosen page: a form page's edits and check boxes beside the wrapping
// captions of the language in use (in the order of formLayout), a measurement
// page's two tables cell by cell under their fixed header and unit rows, the floor plan's
// picture. Every change is a command of one undo stack and clears the document's saved flag.
//
// The window works on the document itself and holds no copy: it shows what the protocol holds
// whenever it shows, so an open, a reception or New is simply shown again (documentReplaced
// forgets the undo steps of the pages that went). Fill from Results runs on the operation
// runner's worker; its checks mark the cells they concern and list them in Findings.
//
// The Protocol menu and the toolbar take further commands (printing) before `PrintSection`.
#pragma once

#include "core/inspection/Protocol.h"
#include "core/inspection/ProtocolCheck.h"
#include "core/inspection/ProtocolFill.h"

#include <QMainWindow>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTableView;
class QToolBar;
class QUndoStack;

namespace zarn {

class Document;
class JobRunner;
class ProtocolTableModel;

// The printing commands of the window: Print Protocol… (the pages asked for, then printed),
// Preview, Save Protocol as PDF… and Print Inspection Report (the protocol and the results
// report in the preview, to print or save as one).
enum class ProtocolPrint : uint8_t { Print, Preview, SavePdf, InspectionReport };

class ProtocolWindow : public QMainWindow {
    Q_OBJECT
public:
    ProtocolWindow(Document& document, JobRunner& runner, QWidget* parent = nullptr);
    ~ProtocolWindow() override;

    // The texts of the language in use: commands, directory and the page shown.
    void applyTexts();
    // The document holds other pages now (New, Open, a reception): they are shown and the undo
    // steps of the earlier ones are forgotten.
    void documentReplaced();
    // A place of the tree was renamed, and its pages and rows with it: the directory and the
    // page shown take the new names.
    void namesChanged();
    // Shows directory entry n (from 1).
    void showPage(int n);
    // The entry shown, from 1; 0 when there is none.
    int currentPage() const;
    QUndoStack& undoStack() const { return *undo_; }
    // The findings of the last checks, as shown.
    const std::vector<Finding>& findings() const { return findings_; }

    // A field of a page: what one undo step changes.
    struct Field {
        enum class Kind { Edit, Check, Cell, ObjectName, BlockName, Picture };
        Kind kind = Kind::Edit;
        int page = 0;   // directory entry, from 1
        int number = 0; // edit or check box
        int table = 0;
        int row = 0; // as the file stores it: data rows from 2
        int column = 0;
    };
    // The field's value as text ("1" / "0" for a check box).
    std::string value(const Field& f) const;
    // Sets the field (an undo step's work) and shows it.
    void setValue(const Field& f, const std::string& text);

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
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    QListWidget* Directory = nullptr;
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
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class FieldCommand;
    class PagesCommand;

    std::string text(const char* key) const;
    QString shown(const char* key) const;
    // The directory's line of entry n.
    QString entryText(int n) const;
    void fillDirectory();
    void fitDirectory();
    // Beside `main` within the screen, when one side has room.
    void placeBeside(const QWidget& main);
    void showFillStatus();
    void buildPage();
    void buildFormPage(QWidget* form, TFormPage& page, PageKind kind);
    void buildMeasurementPage(QWidget* form);
    QLineEdit* addLineEdit(QWidget* parent, const Field& f);
    void refreshField(const Field& f);
    // A change the user made: one undo step (nothing when the value is the same).
    void setValueByUser(const Field& f, const std::string& text);
    void updateCommands();
    void busyChanged(bool busy);
    // The pages as they are now, to be put back by an undo step.
    std::vector<TProtocol::DetachedPage> snapshot() const;
    void restore(const std::vector<TProtocol::DetachedPage>& pages);
    // Runs the checks again when they are shown, and marks their cells.
    void recheck();
    void markFindings();
    void changed();
    // After the pages themselves changed: the directory anew, entry `show` shown.
    void pagesChanged(int show);
    // How many findings the checks gave, in words.
    QString findingsSummary() const;
    // Shows the page and the cell of a finding.
    void showFinding(const Finding& f);

    Document& document_;
    JobRunner& runner_;
    QUndoStack* undo_ = nullptr;
    int shownPage_ = 0;
    bool building_ = false;
    int typingRun_ = 0; // a new undo step starts when the user leaves a field
    bool checksShown_ = false;
    std::vector<Finding> findings_;
    std::optional<FillReport> lastFill_; // shown in the status line
    QSplitter* splitter_ = nullptr;
    bool placed_ = false;         // placed beside the main window on the first show
    bool directorySized_ = false; // the user set the directory's width
    std::map<std::pair<int, int>, QWidget*> fieldWidgets_; // (kind, number) on the page shown
    std::array<ProtocolTableModel*, 2> models_{};
    std::array<QTableView*, 2> tables_{};
    QLabel* picture_ = nullptr;
    QPushButton* choosePicture_ = nullptr;

    friend class ProtocolTableModel;
};

} // namespace zarn
