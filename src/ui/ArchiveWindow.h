// SPDX-License-Identifier: GPL-3.0-or-later
// File › Archive…: the inspections of the archive zarn uses (the one zarnctl uses too:
// $ZARN_ARCHIVE, else the default file), searched by site, operator, text and dates; "Due for
// re-test" lists instead the sites whose next test (from the protocol's object page of each
// site's latest inspection) falls before a day, and apart those whose next test is no date.
//
// Open takes the chosen inspection into the main window as a document without a file, named
// after the file it was archived from; Compare compares the document with it (CompareMode);
// Add archives the document as Save would write it; History shows the circuits' history of a
// site (HistoryWindow). The archive is open only while the window
// shows, so that the file is free for zarnctl otherwise. Until the user chooses the command,
// nothing of the main window looks or works differently.
#pragma once

#include "archive/Archive.h"
#include "archive/ArchiveAdd.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace zarn {

class CompareMode;
class HistoryWindow;
class JobRunner;
class ProgramSession;
class UserInteraction;

class ArchiveWindow : public QDialog {
    Q_OBJECT
public:
    // Archives the session's document, on the worker thread of `operations`; compares through
    // `compare`; asks and tells the user through `ui`. Its commands (Archive1,
    // CompareWithArchive1) are placed by the window whose menu shows them.
    ArchiveWindow(ProgramSession& session, UserInteraction& ui, JobRunner& operations,
                  CompareMode& compare, QWidget* parent);
    ~ArchiveWindow() override;

    // Open takes an inspection into the main window: `open` reads the bytes as a document
    // named `name` (the user was asked about unsaved data before) and calls `opened` once the
    // document holds it.
    using OpenHandler = std::function<void(std::string_view bytes, const std::string& name,
                                           std::function<void()> opened)>;
    void setOpenHandler(OpenHandler open) { open_ = std::move(open); }

    // The texts of the language in use, on the command and the window.
    void applyTexts();
    // How long a file locked by another program is waited for (milliseconds).
    void setLockWait(int ms) { lockWaitMs_ = ms; }

    QAction* Archive1 = nullptr;
    // File › Compare with Archived Inspection…: the same window, where a double click compares.
    QAction* CompareWithArchive1 = nullptr;
    QLabel* LocationLab = nullptr;
    QLabel* SiteLab = nullptr;
    QLineEdit* SiteEdit = nullptr;
    QLabel* OperatorLab = nullptr;
    QLineEdit* OperatorEdit = nullptr;
    QLabel* TextLab = nullptr;
    QLineEdit* TextEdit = nullptr;
    QLabel* FromLab = nullptr;
    QLineEdit* FromEdit = nullptr;
    QLabel* UntilLab = nullptr;
    QLineEdit* UntilEdit = nullptr;
    QCheckBox* DueCheck = nullptr;
    QLineEdit* DueEdit = nullptr; // empty: DueAheadDays from today
    QPushButton* SearchBtn = nullptr;
    QTableWidget* List = nullptr;
    QLabel* CountLab = nullptr;
    QPushButton* OpenBtn = nullptr;
    QPushButton* CompareBtn = nullptr;
    QPushButton* HistoryBtn = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

public slots:
    // File › Archive…: opens the archive and shows its inspections.
    void Archive1Click();
    void CompareWithArchive1Click();
    void SearchBtnClick();
    void OpenBtnClick();
    void CompareBtnClick();
    // History…: the circuits' history of the chosen inspection's site (any site to choose).
    void HistoryBtnClick();
    void AddBtnClick();

protected:
    void done(int result) override;

private:
    // The language's text of one of the window's own keys (English when the file lacks it).
    std::string text(const char* key) const;
    // Lists the archive's inspections and shows the window until it closes.
    void showInspections();
    // Runs `work` on the archive as a job of the shared runner, opening the archive first (and
    // bringing it up to date, with progress and Cancel) when it is not open; `then` gets its
    // result on the window thread. An error is shown after `failed` has run; a cancelled open
    // leaves the window without the archive. False when a job runs already.
    template <class Result>
    bool onArchive(std::function<Result(archive::Archive&)> work, std::function<void(Result)> then,
                   std::function<void()> failed = nullptr);
    // Shows an error of the archive.
    void showError(const archive::ArchiveError& e);
    // The search fields as a filter; nothing after showing which date is wrong.
    std::optional<archive::ListFilter> filter();
    // The day of "Due for re-test"; nothing after showing that the typed one is no date.
    std::optional<CalendarDate> dueBefore();
    // Fills the list; `select` is chosen when it is listed.
    void fill(int64_t select = 0);
    // What a search or the due list found.
    struct Listing {
        std::vector<archive::InspectionSummary> listed;
        std::optional<std::vector<QString>> nextTests;
        size_t dueCount = 0;
    };
    void showListing(Listing listing, int64_t select);
    void updateButtons();
    // Tells how the add ended, on the window thread.
    void addEnded(const archive::ArchiveAdd& added);
    // The chosen inspection's bytes and name to show, read by a job and given to `then`; false
    // when none is chosen or a job runs already.
    struct Chosen {
        std::string bytes;
        std::string fileName;
        std::string shownName;
    };
    bool readChosen(std::function<void(Chosen)> then);

    ProgramSession& session_;
    UserInteraction& ui_;
    JobRunner& operations_;
    CompareMode& compare_;
    OpenHandler open_;
    std::unique_ptr<archive::Archive> archive_;
    std::vector<archive::InspectionSummary> listed_;
    // Listed for "Due for re-test": each row's next test as shown, and how many were dates.
    std::optional<std::vector<QString>> nextTests_;
    size_t dueCount_ = 0;
    int lockWaitMs_ = archive::Archive::DefaultBusyMs;
    // Shown from Compare with Archived Inspection…: a double click compares, not opens.
    bool forComparison_ = false;
    // Closed while a job runs: the window goes once it has ended.
    bool closing_ = false;
    HistoryWindow* history_ = nullptr; // made at the first History…
};

} // namespace zarn
