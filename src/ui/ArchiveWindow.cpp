// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ArchiveWindow.h"

#include "archive/ArchiveAdd.h"
#include "archive/ArchiveTexts.h"
#include "core/base/CalendarDate.h"
#include "core/lang/LanguageKeys.h"
#include "core/session/ProgramSession.h"
#include "print/DisplayText.h"
#include "ui/CompareMode.h"
#include "ui/HistoryWindow.h"
#include "ui/JobRunner.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdlib>

namespace zarn {

namespace za = zarn::archive;

namespace {

// The next test is a column of its own only in the list of sites due for re-test.
enum Column {
    // Columns counts the six fixed columns (0 to 5) and is the width the table starts with.
    // NextTestCol reuses the value 6, so the due list's extra column sits right after FailedCol.
    // It exists only while showListing has widened the table to Columns + 1.
    DateCol,
    SiteCol,
    OperatorCol,
    FileCol,
    ResultsCol,
    FailedCol,
    Columns,
    NextTestCol = Columns
};

// Adds DueAheadDays to today's day number and turns the sum back into a date, so month and year
// ends roll over. The same day is DueEdit's placeholder and the day used when DueEdit is left
// empty, so the hint shows exactly what a blank field searches with.
CalendarDate defaultDueDay() {
    return dateOfDay(dayNumber(za::localToday()) + za::DueAheadDays);
}

// The lines of a heading field that hold text, joined into one.
QString joinedLines(const std::string& lines, bool firstOnly) {
    // Each line is trimmed and blank ones are skipped; with firstOnly the loop stops after the
    // first line that holds text. Example: "\n Main St \n\nFloor 2" gives "Main St, Floor 2", or
    // "Main St" with firstOnly. An all-blank field gives an empty string.
    QStringList parts;
    for (const QString& line : toDisplay(lines).split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        parts << line.trimmed();
        if (firstOnly)
            break;
    }
    return parts.join(QStringLiteral(", "));
}

// A blank or whitespace-only field gives nothing, so the filter leaves that criterion out instead
// of searching for an empty text. Otherwise the trimmed text is turned back into the document's
// bytes.
std::optional<std::string> searchText(const QLineEdit* edit) {
    const QString typed = edit->text().trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    return fromDisplay(typed);
}

// The archive as the window names it: a file in the home folder as ~/...
std::string shownLocation(const za::Location& location) {
    // Only a Sqlite location is shortened. Any other kind, or a missing or relative HOME, is shown
    // as the location itself names it.
    std::string shown = location.shown();
    const char* home = std::getenv("HOME");
    // A home of "/" would make every path look as if it were in it.
    if (location.kind == za::Location::Kind::Sqlite && home && *home == '/' &&
        std::string_view(home).find_first_not_of('/') != std::string_view::npos) {
        // The prefix always ends in one slash, so HOME=/home/u matches /home/u/x.db, shown as
        // ~/x.db, but not /home/u2/x.db.
        const std::string prefix =
            std::string(home) + (std::string_view(home).ends_with('/') ? "" : "/");
        if (shown.starts_with(prefix))
            shown = "~/" + shown.substr(prefix.size());
    }
    return shown;
}

} // namespace

// Every widget is built before applyTexts and updateButtons run at the end, since both touch every
// pointer member. The two actions are only created and connected here.
ArchiveWindow::ArchiveWindow(ProgramSession& session, UserInteraction& ui, JobRunner& operations,
                             CompareMode& compare, QWidget* parent)
    : QDialog(parent), session_(session), ui_(ui), operations_(operations), compare_(compare) {
    setObjectName(QStringLiteral("ArchiveWindow"));
    Archive1 = new QAction(this);
    Archive1->setObjectName(QStringLiteral("Archive1"));
    connect(Archive1, &QAction::triggered, this, &ArchiveWindow::Archive1Click);
    CompareWithArchive1 = new QAction(this);
    CompareWithArchive1->setObjectName(QStringLiteral("CompareWithArchive1"));
    connect(CompareWithArchive1, &QAction::triggered, this,
            &ArchiveWindow::CompareWithArchive1Click);

    auto* layout = new QVBoxLayout(this);
    LocationLab = new QLabel(this);
    LocationLab->setObjectName(QStringLiteral("LocationLab"));
    LocationLab->setTextFormat(Qt::PlainText);
    LocationLab->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(LocationLab);

    auto* fields = new QGridLayout;
    layout->addLayout(fields);
    // Field pair number `column` takes grid columns 2*column (label) and 2*column+1 (edit), so
    // each row holds two pairs. The buddy lets the label's mnemonic move focus to its edit.
    auto field = [&](const char* labelName, const char* editName, QLabel*& label, QLineEdit*& edit,
                     int row, int column) {
        label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(labelName));
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(editName));
        label->setBuddy(edit);
        fields->addWidget(label, row, column * 2);
        fields->addWidget(edit, row, column * 2 + 1);
    };
    field("SiteLab", "SiteEdit", SiteLab, SiteEdit, 0, 0);
    field("OperatorLab", "OperatorEdit", OperatorLab, OperatorEdit, 1, 0);
    field("TextLab", "TextEdit", TextLab, TextEdit, 2, 0);
    field("FromLab", "FromEdit", FromLab, FromEdit, 0, 1);
    field("UntilLab", "UntilEdit", UntilLab, UntilEdit, 1, 1);
    // The due check box and its day share row 3, under the left field pair.
    DueCheck = new QCheckBox(this);
    DueCheck->setObjectName(QStringLiteral("DueCheck"));
    fields->addWidget(DueCheck, 3, 0);
    DueEdit = new QLineEdit(this);
    DueEdit->setObjectName(QStringLiteral("DueEdit"));
    fields->addWidget(DueEdit, 3, 1);
    // Of the two edit columns, the left one grows three times as much as the right one.
    fields->setColumnStretch(1, 3);
    fields->setColumnStretch(3, 1);
    SearchBtn = new QPushButton(this);
    SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
    // Enter in a search field searches.
    SearchBtn->setDefault(true);
    fields->addWidget(SearchBtn, 2, 3, Qt::AlignRight);

    // Starts with the six fixed columns; showListing sets the count for each listing.
    List = new QTableWidget(0, Columns, this);
    List->setObjectName(QStringLiteral("List"));
    // Read-only rows, chosen whole and one at a time, so currentRow names the chosen inspection.
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->verticalHeader()->hide();
    List->horizontalHeader()->setStretchLastSection(false);
    List->horizontalHeader()->setSectionResizeMode(SiteCol, QHeaderView::Stretch);
    layout->addWidget(List, 1);
    CountLab = new QLabel(this);
    CountLab->setObjectName(QStringLiteral("CountLab"));
    layout->addWidget(CountLab);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    // autoDefault is off so that Enter never presses a focused button instead of SearchBtn, the
    // default.
    auto button = [&](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    OpenBtn = button("OpenBtn");
    CompareBtn = button("CompareBtn");
    HistoryBtn = button("HistoryBtn");
    AddBtn = button("AddBtn");
    buttons->addStretch(1);
    CloseBtn = button("CloseBtn");

    connect(SearchBtn, &QPushButton::clicked, this, &ArchiveWindow::SearchBtnClick);
    // Ticking or clearing the box searches again at once, switching between the plain list and the
    // due list.
    connect(DueCheck, &QCheckBox::toggled, this, &ArchiveWindow::SearchBtnClick);
    connect(OpenBtn, &QPushButton::clicked, this, &ArchiveWindow::OpenBtnClick);
    connect(CompareBtn, &QPushButton::clicked, this, &ArchiveWindow::CompareBtnClick);
    connect(HistoryBtn, &QPushButton::clicked, this, &ArchiveWindow::HistoryBtnClick);
    connect(AddBtn, &QPushButton::clicked, this, &ArchiveWindow::AddBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    // A change of selection can enable or disable Open and Compare.
    connect(List, &QTableWidget::itemSelectionChanged, this, &ArchiveWindow::updateButtons);
    // The archive is the add's while it runs: nothing else reads or writes it meanwhile.
    connect(&operations_, &JobRunner::busyChanged, this, &ArchiveWindow::updateButtons);
    // forComparison_ is true only while the window runs from Compare with Archived Inspection…, so
    // a double click does what that command is for.
    connect(List, &QTableWidget::cellDoubleClicked, this, [this] {
        if (forComparison_)
            CompareBtnClick();
        else
            OpenBtnClick();
    });
    resize(860, 480);
    applyTexts();
    updateButtons();
}

ArchiveWindow::~ArchiveWindow() = default;

// Looks the key up in the program's texts through ownKeyText; the result is bytes of the language
// in use.
std::string ArchiveWindow::text(const char* key) const {
    return ownKeyText(session_.program().texts(), key);
}

// Can run at any time, including after each listing and each job. Besides the fixed labels it
// rewrites the header row and the count line from the current listing.
void ArchiveWindow::applyTexts() {
    auto shown = [this](const char* key) { return toDisplay(text(key)); };
    Archive1->setText(shown("&Archive_30"));
    CompareWithArchive1->setText(shown("&CompareWithArchive_30"));
    setWindowTitle(shown("ArcCaption_30"));
    SiteLab->setText(shown("ArcSite_20"));
    OperatorLab->setText(shown("ArcOperator_20"));
    TextLab->setText(shown("ArcText_20"));
    FromLab->setText(shown("ArcFrom_20"));
    UntilLab->setText(shown("ArcUntil_20"));
    FromEdit->setPlaceholderText(shown("ArcDateForm_20"));
    UntilEdit->setPlaceholderText(shown("ArcDateForm_20"));
    DueCheck->setText(shown("ArcDue_20"));
    // Computed afresh on each call, so the hint follows the current day.
    DueEdit->setPlaceholderText(QString::fromStdString(isoDate(defaultDueDay())));
    SearchBtn->setText(shown("ArcSearch_20"));
    QStringList headers = {shown("ArcDate_20"), shown("ArcSiteCol_20"), shown("ArcOperatorCol_20"),
                           shown("ArcFile_20"), shown("ArcResults_20"), shown("ArcFailed_20")};
    // QTableWidget widens the table to as many columns as it gets labels. The seventh label is
    // therefore added only when showListing has already widened the table for the due list.
    if (List->columnCount() > Columns)
        headers << shown("ArcNextTest_20");
    List->setHorizontalHeaderLabels(headers);
    OpenBtn->setText(shown("ArcOpen_20"));
    CompareBtn->setText(shown("ArcCompare_20"));
    HistoryBtn->setText(shown("&History_30"));
    AddBtn->setText(shown("ArcAdd_30"));
    CloseBtn->setText(shown("ArcClose_20"));
    // For the due list, dueCount_ rows have a dated next test and the rest are the undated ones.
    // Example: 7 listed with 5 due shows 5 and 2. With no archive open, CountLab keeps whatever it
    // holds, such as the reading or not-opened text.
    if (archive_ && nextTests_)
        CountLab->setText(shown("ArcDueFound_30") + QLatin1Char(' ') + QString::number(dueCount_) +
                          QStringLiteral(", ") + shown("ArcUnreadable_30") + QLatin1Char(' ') +
                          QString::number(listed_.size() - dueCount_));
    else if (archive_)
        CountLab->setText(shown("ArcFound_30") + QLatin1Char(' ') +
                          QString::number(listed_.size()));
}

// showInspections returns only when the window closes.
void ArchiveWindow::Archive1Click() {
    forComparison_ = false;
    showInspections();
}

// Because exec blocks inside showInspections, forComparison_ stays true for the whole showing. It
// is cleared afterwards so that a later Archive… opens on double click.
void ArchiveWindow::CompareWithArchive1Click() {
    forComparison_ = true;
    showInspections();
    forComparison_ = false;
}

// Rows, next tests and the count line of an earlier showing are dropped first, so they never flash
// up. fill only starts a job; its result arrives inside the modal loop that exec runs.
void ArchiveWindow::showInspections() {
    listed_.clear();
    nextTests_.reset();
    List->setRowCount(0);
    CountLab->clear();
    LocationLab->setText(
        toDisplay(text("ArcLocation_30") + " " + shownLocation(za::archiveLocation(std::nullopt))));
    // The window shows at once; the archive is opened and listed by a job meanwhile.
    fill();
    updateButtons();
    exec();
}

// Returns false, doing nothing, while any job of the shared runner runs, the add included.
template <class Result>
bool ArchiveWindow::onArchive(std::function<Result(za::Archive&)> work,
                              std::function<void(Result)> then, std::function<void()> failed) {
    if (operations_.busy())
        return false;
    // Passed from the worker to the window thread through a shared_ptr. The archive opened by this
    // job is moved into archive_ only there, on the window thread.
    struct Outcome {
        std::unique_ptr<za::Archive> opened; // when this job opened it
        std::optional<Result> result;        // nothing: the open was cancelled
    };
    // Everything the worker needs is read here on the window thread: the open archive (null when
    // none), the location, the lock wait, the tables and the caption.
    za::Archive* open = archive_.get();
    const za::Location location = za::archiveLocation(std::nullopt);
    const int lockWait = lockWaitMs_;
    // An upgrade computes the values again from the bytes, with the language's units.
    const NamefTables* namef = &session_.program().namef();
    const std::string caption = text("ArcUpgrading_30");
    // A Cancel left over from an earlier job must not stop this one.
    ui_.clearCancel();
    CountLab->setText(toDisplay(text("ArcReading_30")));
    return operations_.start<std::shared_ptr<Outcome>>(
        [open, location, lockWait, namef, caption,
         work = std::move(work)](UserInteraction& worker) {
            auto out = std::make_shared<Outcome>();
            za::Archive* archive = open;
            // The archive is opened for writing only when the window has none yet, so later jobs
            // of the same showing reuse it.
            if (!archive) {
                // The progress shows once an upgrade has begun, each percent once; Cancel is
                // looked at after every inspection.
                const auto shown = za::progressShownBy(worker);
                // Locals of the worker lambda, written by the progress callback through
                // references. percent starts at -1 so the first report always gets through.
                bool showing = false;
                int percent = -1;
                // The archive keeps its context: what the progress reaches goes with this job.
                using Progress = std::function<bool(int64_t, int64_t)>;
                // The first call shows the progress with the caption. The percent is
                // 100*done/total, and 100 when total is 0. Example: done=37, total=200 gives 18. A
                // repeated 18 only checks Cancel; a new value goes to `shown`, whose answer says
                // whether to go on.
                auto progress = std::make_shared<Progress>([&](int64_t done, int64_t total) {
                    if (!showing) {
                        worker.progressShow(caption);
                        showing = true;
                    }
                    const int now = total > 0 ? static_cast<int>(100 * done / total) : 100;
                    if (now == percent)
                        return !worker.cancelRequested();
                    percent = now;
                    return shown(done, total);
                });
                // The callback kept by the archive goes through the shared pointer. Once Ended has
                // emptied it, the callback just returns true and no longer touches the worker's
                // locals.
                const za::UpgradeContext upgrade{namef, [progress](int64_t done, int64_t total) {
                                                     return !*progress || (*progress)(done, total);
                                                 }};
                // Its destructor runs whether open returns or throws: it empties the progress and
                // hides the progress window if it was shown. It is declared inside the try, so
                // this happens before the catch runs.
                struct Ended {
                    UserInteraction& worker;
                    std::shared_ptr<Progress> progress;
                    const bool& showing;
                    ~Ended() {
                        *progress = nullptr;
                        if (showing)
                            worker.progressHide();
                    }
                };
                try {
                    const Ended ended{worker, progress, showing};
                    out->opened =
                        za::Archive::open(location, lockWait, za::Archive::Access::Write, upgrade);
                } catch (const za::ArchiveCancelled&) {
                    // The upgrade's transaction is rolled back: the archive is as it was.
                    return out;
                }
                // out->opened keeps ownership until the window thread takes it.
                archive = out->opened.get();
            }
            // Runs on the worker thread against the open archive, new or reused.
            out->result = work(*archive);
            return out;
        },
        [this, then = std::move(then)](std::shared_ptr<Outcome> out) {
            // The opened archive is kept even when the window is closing, so that done's later
            // reset closes it.
            if (out->opened)
                archive_ = std::move(out->opened);
            // Closed while it ran: what it found is for no one (no Open, no History).
            if (closing_)
                return;
            CountLab->clear();
            // No result means the open was cancelled: the window stays without an archive and says
            // so.
            if (out->result)
                then(std::move(*out->result));
            else
                CountLab->setText(toDisplay(text("ArcNotOpened_30")));
            applyTexts();
            updateButtons();
        },
        [this, failed = std::move(failed)](std::exception_ptr failure) {
            // `failed` runs first, for example to clear the list; an ArchiveError is then shown.
            // Both texts and buttons are brought up to date afterwards.
            CountLab->clear();
            if (failed)
                failed();
            try {
                std::rethrow_exception(failure);
            } catch (const za::ArchiveError& e) {
                showError(e);
            }
            applyTexts();
            updateButtons();
        });
}

// "\r" separates the heading text from the error's own message, as in the other messages of the
// window.
void ArchiveWindow::showError(const za::ArchiveError& e) {
    ui_.messageDlg(text("ArcCannotUse_40") + "\r" + e.what(), DialogType::Error,
                   {DialogButton::Ok});
}

// Each blank field leaves its criterion unset.
std::optional<za::ListFilter> ArchiveWindow::filter() {
    za::ListFilter f;
    f.site = searchText(SiteEdit);
    f.operatorText = searchText(OperatorEdit);
    f.text = searchText(TextEdit);
    // Only Until is parsed with endOfDay set, and the same flag picks which bound of the filter
    // the time goes to.
    for (auto [edit, endOfDay] : {std::pair{FromEdit, false}, std::pair{UntilEdit, true}}) {
        const auto typed = searchText(edit);
        if (!typed)
            continue;
        const auto date = za::parseArchiveDate(*typed, endOfDay);
        // The first unreadable date stops everything: a message, focus on that field, and no
        // search.
        if (!date.time) {
            ui_.messageDlg(text("ArcNotDate_40") + "\r" + *typed, DialogType::Error,
                           {DialogButton::Ok});
            edit->setFocus();
            return std::nullopt;
        }
        (endOfDay ? f.until : f.since) = date.time;
    }
    return f;
}

// A blank field means the default day, the one its placeholder shows. Unreadable text gives a
// message, focus on the field, and nothing.
std::optional<CalendarDate> ArchiveWindow::dueBefore() {
    const auto typed = searchText(DueEdit);
    if (!typed)
        return defaultDueDay();
    if (const auto date = readCalendarDate(*typed))
        return date;
    ui_.messageDlg(text("ArcDueNotDate_40") + "\r" + *typed, DialogType::Error, {DialogButton::Ok});
    DueEdit->setFocus();
    return std::nullopt;
}

// Also reached when DueCheck is toggled.
void ArchiveWindow::SearchBtnClick() {
    if (!operations_.busy())
        fill();
}

// Also called from showInspections and addEnded, hence the busy check here too. The filter is
// checked before the due day, so a bad From or Until is reported first.
void ArchiveWindow::fill(int64_t select) {
    if (operations_.busy())
        return;
    const auto f = filter();
    if (!f)
        return;
    std::optional<CalendarDate> before;
    // The due day is read only when the box is ticked; the assignment sits inside the condition so
    // that a bad day stops the search.
    if (DueCheck->isChecked() && !(before = dueBefore()))
        return;
    // Read on the window thread, since text() reads the session; the worker gets only a copy.
    const QString noDate = toDisplay(text("ArcNoDate_20"));
    onArchive<Listing>(
        [f = *f, before, noDate](za::Archive& archive) {
            Listing out;
            // For the due list, the dated rows come first and the undated ones after them.
            // nextTests runs parallel to listed, one entry per row at the same index.
            if (!before) {
                out.listed = archive.list(f);
                return out;
            }
            const za::DueList due = archive.due(*before, f);
            out.nextTests.emplace();
            for (const za::DueRow& r : due.due) {
                out.listed.push_back(r.inspection);
                out.nextTests->push_back(QString::fromStdString(isoDate(*r.nextTest)));
            }
            // The count of leading dated rows, which applyTexts uses for the count line.
            out.dueCount = due.due.size();
            for (const za::DueRow& r : due.unreadable) {
                out.listed.push_back(r.inspection);
                // The stored text is followed by the no-date label and trimmed, so an empty stored
                // text shows just the label.
                out.nextTests->push_back(
                    (toDisplay(r.texts.nextTest) + QLatin1Char(' ') + noDate).trimmed());
            }
            return out;
        },
        [this, select](Listing listing) { showListing(std::move(listing), select); },
        [this] {
            listed_.clear();
            nextTests_.reset();
            List->setRowCount(0);
        });
}

// Row n shows listed_[n]. The columns are set before the rows and cells, so the next-test cells
// have a column to go into.
void ArchiveWindow::showListing(Listing listing, int64_t select) {
    listed_ = std::move(listing.listed);
    nextTests_ = std::move(listing.nextTests);
    dueCount_ = listing.dueCount;
    List->clearSelection();
    // Going back from the due list to a plain search drops the seventh column.
    List->setColumnCount(nextTests_ ? Columns + 1 : Columns);
    List->setRowCount(static_cast<int>(listed_.size()));
    for (int row = 0; row < List->rowCount(); ++row) {
        const za::InspectionSummary& s = listed_[static_cast<size_t>(row)];
        auto cell = [&](int column, const QString& value, bool number) {
            auto* item = new QTableWidgetItem(value);
            if (number)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            List->setItem(row, column, item);
            return item;
        };
        cell(DateCol, QString::fromStdString(za::localArchiveTime(s.takenAt)), false);
        cell(SiteCol, joinedLines(s.siteLines, false), false)->setToolTip(toDisplay(s.siteLines));
        cell(OperatorCol, joinedLines(s.operatorLines, true), false)
            ->setToolTip(toDisplay(s.operatorLines));
        cell(FileCol, toDisplay(s.fileName), false);
        cell(ResultsCol, QString::number(s.results), true);
        cell(FailedCol, QString::number(s.failures), true);
        if (nextTests_)
            cell(NextTestCol, (*nextTests_)[static_cast<size_t>(row)], false);
        // After an add, fill(added.id) marks the archived inspection's row this way.
        if (s.id == select)
            List->selectRow(row);
    }
    // Done after all cells exist, so widths fit the longest text.
    List->resizeColumnsToContents();
    applyTexts();
    updateButtons();
}

// Runs after every job, selection change and listing.
void ArchiveWindow::updateButtons() {
    const bool idle = !operations_.busy();
    // Needs both a current row and a selection: clearSelection can leave a current row behind.
    const bool one = idle && List->currentRow() >= 0 && !List->selectedItems().isEmpty();
    OpenBtn->setEnabled(one);
    CompareBtn->setEnabled(one);
    // Add and History need the archive, which exists only once a job has opened it.
    AddBtn->setEnabled(idle && archive_ != nullptr);
    HistoryBtn->setEnabled(idle && archive_ != nullptr);
    SearchBtn->setEnabled(idle);
    DueCheck->setEnabled(idle);
    // While a job runs the list is disabled, so the choice cannot change under it.
    List->setEnabled(idle);
}

// The row is checked against listed_ as well as the table. The id and both names are taken when
// the user clicks; the bytes are read by a job.
bool ArchiveWindow::readChosen(std::function<void(Chosen)> then) {
    const int row = List->currentRow();
    if (!archive_ || operations_.busy() || row < 0 || static_cast<size_t>(row) >= listed_.size() ||
        List->selectedItems().isEmpty())
        return false;
    const za::InspectionSummary& s = listed_[static_cast<size_t>(row)];
    return onArchive<std::optional<std::string>>(
        [id = s.id](za::Archive& archive) { return archive.bytes(id); },
        [this, fileName = s.fileName, shownName = za::archivedInspectionName(s),
         then = std::move(then)](std::optional<std::string> bytes) {
            // No bytes means the inspection is no longer in the archive.
            if (!bytes) {
                ui_.messageDlg(text("ArcGone_40"), DialogType::Error, {DialogButton::Ok});
                return;
            }
            then(Chosen{std::move(*bytes), fileName, shownName});
        });
}

// Without an open handler, or when the user cancels keeping unsaved data, nothing happens. Through
// the QPointer, the window is closed only if it still exists once the document holds the
// inspection.
void ArchiveWindow::OpenBtnClick() {
    readChosen([this](Chosen inspection) {
        if (!open_ || session_.document().askToKeepData(ui_) == modal::Cancel)
            return;
        open_(inspection.bytes, inspection.fileName, [window = QPointer<ArchiveWindow>(this)] {
            if (window)
                window->accept();
        });
    });
}

// The window closes only when compareWith reports true; otherwise it stays for another choice.
void ArchiveWindow::CompareBtnClick() {
    readChosen([this](Chosen inspection) {
        if (compare_.compareWith(inspection.bytes, inspection.shownName))
            accept();
    });
}

// Works without a chosen row too: the key is then empty.
void ArchiveWindow::HistoryBtnClick() {
    if (operations_.busy() || !archive_)
        return;
    // The chosen inspection's site first; any other is a choice away.
    const int row = List->currentRow();
    std::string chosen =
        row >= 0 && static_cast<size_t>(row) < listed_.size() && !List->selectedItems().isEmpty()
            ? za::siteKeyOf(listed_[static_cast<size_t>(row)].siteLines)
            : std::string();
    // Lists the archive's sites on the worker, moving each key and its lines into a HistorySite.
    onArchive<std::vector<HistorySite>>(
        [](za::Archive& archive) {
            std::vector<HistorySite> sites;
            for (za::SiteName& site : archive.sites(""))
                sites.push_back({std::move(site.key), std::move(site.lines)});
            return sites;
        },
        [this, chosen = std::move(chosen)](std::vector<HistorySite> sites) {
            // Made once with this window as its parent and reused for each later History….
            if (!history_)
                history_ = new HistoryWindow(session_, ui_, operations_, this);
            // The query runs on the worker; the archive stays while it runs (done waits for it).
            za::Archive* archive = archive_.get();
            history_->showSites(
                std::move(sites),
                [archive](const std::string& siteKey) { return archive->circuitHistory(siteKey); },
                chosen);
            history_->exec();
        });
}

// Nothing is started when the document refuses to give its bytes; the refusal is shown instead.
void ArchiveWindow::AddBtnClick() {
    if (operations_.busy() || !archive_)
        return;
    UserInteraction& ui = ui_;
    Document& doc = session_.document();
    Document::FileBytes file = doc.fileBytes();
    if (!file.refusal.empty()) {
        ui.messageDlg(text("ArcNotWhole_40") + "\r" + file.refusal, DialogType::Error,
                      {DialogButton::Ok});
        return;
    }
    // The inspection's date is its file's when the document is that file unchanged.
    const std::optional<int64_t> fileTime = doc.unchangedFileTime(file.bytes);
    ui.clearCancel();
    // The job takes the bytes and the archive; the archive stays while it runs (done waits).
    za::Archive* archive = archive_.get();
    // The request takes the bytes, the current file name, the unchanged file's time and the
    // caption. codePage and the tables are read here on the window thread.
    za::AddRequest request{std::move(file.bytes), doc.currentFileName(), fileTime, false,
                           text("ArcAdding_30")};
    const NamefTables& namef = session_.program().namef();
    const int codePage = doc.codePage();
    operations_.start<za::ArchiveAdd>(
        [archive, request = std::move(request), &namef, codePage](UserInteraction& worker) mutable {
            // The archive is handed over through a function that returns it, not as the reference
            // itself.
            return za::addToArchive([archive]() -> za::Archive& { return *archive; },
                                    std::move(request), namef, codePage, worker);
        },
        [this](za::ArchiveAdd added) { addEnded(added); },
        [this](std::exception_ptr failure) {
            // Only an ArchiveError is shown; buttons are updated after it.
            try {
                std::rethrow_exception(failure);
            } catch (const za::ArchiveError& e) {
                showError(e);
                updateButtons();
            }
        });
}

// Runs on the window thread once the add job has returned.
void ArchiveWindow::addEnded(const za::ArchiveAdd& added) {
    UserInteraction& ui = ui_;
    using Status = za::ArchiveAdd::Status;
    switch (added.status) {
    case Status::Refused:
        // A refusal for lack of results is only information; any other refusal is an error that
        // shows its reason.
        if (added.refusalKind == za::ArchiveAdd::Refusal::NoResults)
            ui.messageDlg(text("ArcNothing_40"), DialogType::Information, {DialogButton::Ok});
        else
            ui.messageDlg(text("ArcNotWhole_40") + "\r" + added.refusal, DialogType::Error,
                          {DialogButton::Ok});
        break;
    case Status::NotWhole: {
        // Each unread part goes on its own "\r" line after the heading.
        std::string why;
        for (const auto& lost : added.unread)
            why += "\r" + lost;
        ui.messageDlg(text("ArcNotWhole_40") + why, DialogType::Error, {DialogButton::Ok});
        break;
    }
    // A cancelled add says nothing.
    case Status::Cancelled:
        break;
    case Status::Added:
    case Status::Present:
        // Present wins over cancelledTooLate, which wins over plain Added. Both cases list again
        // and mark the inspection.
        ui.messageDlg(text(added.status == Status::Present ? "ArcPresent_40"
                           : added.cancelledTooLate        ? "ArcAddedDespiteCancel_40"
                                                           : "ArcAdded_40"),
                      DialogType::Information, {DialogButton::Ok});
        fill(added.id);
        break;
    }
}

// Reached by every way of closing: Close, Escape, accept and reject.
void ArchiveWindow::done(int result) {
    // Closed while its add runs (the close button, Escape): the add sees Cancel, and the window
    // closes once it has ended.
    if (operations_.busy()) {
        closing_ = true;
        operations_.closeWhenIdle(this, [this, result] { done(result); });
        return;
    }
    // A later showing handles job results again.
    closing_ = false;
    // The file is free again for other programs.
    archive_.reset();
    // The next showing starts from an empty list.
    listed_.clear();
    nextTests_.reset();
    List->setRowCount(0);
    QDialog::done(result);
}

} // namespace zarn
