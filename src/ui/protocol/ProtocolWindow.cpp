// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/protocol/ProtocolWindow.h"

#include "core/base/TextRoutines.h"
#include "core/document/Document.h"
#include "core/document/DocumentProtocol.h"
#include "core/inspection/ProtocolDefaults.h"
#include "core/lang/LanguageKeys.h"
#include "core/structfile/StructFile.h"
#include "print/DisplayText.h"
#include "ui/ArchivedHistory.h"
#include "ui/DocumentUndo.h"
#include "ui/JobRunner.h"
#include "ui/protocol/FindingsDialog.h"
#include "ui/protocol/ProtocolCommands.h"
#include "ui/protocol/ProtocolDirectory.h"
#include "ui/protocol/ProtocolFillJob.h"
#include "ui/protocol/ProtocolPageForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <utility>

namespace zarn {

using Kind = ProtocolField::Kind;

ProtocolWindow::ProtocolWindow(DocumentUndo& undo, JobRunner& runner, QWidget* parent)
    : QMainWindow(parent), undo_(undo), document_(undo.document()), runner_(runner) {
    setObjectName(QStringLiteral("ProtocolWindow"));
    setWindowFlag(Qt::Window);
    buildMenus();

    splitter_ = new QSplitter(Qt::Horizontal, this);
    Directory = new ProtocolDirectory(document_, splitter_);
    Directory->addActions({RemovePage1, MoveUp1, MoveDown1});
    PageArea = new QScrollArea(splitter_);
    PageArea->setObjectName(QStringLiteral("PageArea"));
    PageArea->setWidgetResizable(true);
    splitter_->setStretchFactor(1, 3);
    splitter_->setChildrenCollapsible(false);
    setCentralWidget(splitter_);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { directorySized_ = true; });
    connect(Directory, &ProtocolDirectory::entryChosen, this, &ProtocolWindow::showPage);
    connect(&undo_, &DocumentUndo::edited, this, &ProtocolWindow::stepDone);
    connect(&runner_, &JobRunner::busyChanged, this, &ProtocolWindow::busyChanged);
    // A cell still being typed becomes its step before a command runs.
    connect(&undo_, &DocumentUndo::openEditsWanted, this, [this] {
        if (page_)
            for (QTableView* view : page_->tables())
                if (view)
                    DocumentUndo::commitOpenEditor(*view);
    });

    // The checks' marks show from the first page on.
    findings_ = checkProtocol(document_);
    applyTexts();
    fillDirectory();
    showPage(document_.protocol().pageCount() ? 1 : 0);
    // The frame is the main window's, as this one will have.
    QSize room = screen()->availableGeometry().size();
    if (const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        room -= main->frameGeometry().size() - main->size();
    resize(firstSize(room));
}

QSize ProtocolWindow::firstSize(QSize room) const {
    // The form pages at their natural width: edits whole, captions on one line where they fit.
    int form = 0;
    for (PageKind kind : {PageKind::Object, PageKind::Block, PageKind::LightningRod})
        form = std::max(form, ProtocolPageForm::formWidth(document_, kind));
    // The page area's frame and its vertical scroll bar, as a long page shows it.
    const int page = form + 2 * PageArea->frameWidth() +
                     PageArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, PageArea);
    // The directory takes at least 3/10 of the width beside the splitter's handle
    // (ProtocolDirectory::fitInto); never narrower than the window has always opened.
    const int wanted = std::max(1000, (page * 10 + 6) / 7 + splitter_->handleWidth());
    return {std::min(wanted, room.width()), std::min(720, room.height())};
}

ProtocolWindow::~ProtocolWindow() {
    // Children are deleted after this class is gone, and what they signal while they go must
    // not reach it: the directory is cut off, and the page with its fields (focus-out, editing
    // finished) goes first, while this window can still hear it.
    Directory->disconnect(this);
    delete takeCentralWidget();
}

// The first time it shows, the window goes beside the main window, on the side with room for
// it within the screen, narrower when it must; over it only when neither side has room.
void ProtocolWindow::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
            main && main->isVisible())
            placeBeside(*main);
        fitDirectory();
    }
    QMainWindow::showEvent(event);
}

// A fill (or the trends' reading) sees Cancel and is waited for: the pages it brings become a
// step of the history while the window still shows them. Another window's job is that
// window's to wait for: this one closes at once.
void ProtocolWindow::closeEvent(QCloseEvent* event) {
    if (runsOwnJob_ && runner_.busy()) {
        runner_.closeWhenIdle(this, [this] { close(); });
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void ProtocolWindow::placeBeside(const QWidget& main) {
    const QRect screen = main.screen()->availableGeometry();
    const QRect mainFrame = main.frameGeometry();
    // This window is not framed yet: its frame will be as wide as the main window's.
    const QMargins frame(
        main.geometry().left() - mainFrame.left(), main.geometry().top() - mainFrame.top(),
        mainFrame.right() - main.geometry().right(), mainFrame.bottom() - main.geometry().bottom());
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    const int right = screen.right() - mainFrame.right();
    const int left = mainFrame.left() - screen.left();
    const int room = std::max(left, right);
    // Narrower than half its width, the window is no use beside the main window.
    const int least = std::max(minimumSizeHint().width(), this->width() / 2) + frameWidth;
    if (room < least)
        return;
    const int width = std::min(this->width() + frameWidth, room);
    const int height = std::min(this->height() + frameHeight, screen.height());
    resize(width - frameWidth, height - frameHeight);
    const int x = right >= width ? mainFrame.right() + 1 : mainFrame.left() - width;
    const int y = std::clamp(mainFrame.top(), screen.top(), screen.bottom() + 1 - height);
    move(x, y);
}

std::string ProtocolWindow::text(const char* key) const {
    return ownKeyText(document_.program().texts(), key);
}

QString ProtocolWindow::shown(const char* key) const {
    return protocolText(document_, key);
}

void ProtocolWindow::applyTexts() {
    setWindowTitle(shown("ProtCaption_30"));
    ProtocolMenu->setTitle(shown("&ProtMenu_20"));
    AddPageMenu->setTitle(shown("&ProtAddPage_30"));
    for (int kind = 1; kind <= 6; ++kind)
        AddPage[static_cast<size_t>(kind - 1)]->setText(shown(pageKindKey(kind)));
    RemovePage1->setText(shown("&ProtRemovePage_30"));
    MoveUp1->setText(shown("&ProtMoveUp_30"));
    MoveDown1->setText(shown("&ProtMoveDown_30"));
    FillFromResults1->setText(shown("&ProtFill_30"));
    Findings1->setText(shown("&ProtFindings_30"));
    PrintProtocol1->setText(shown("&ProtPrint_30"));
    PreviewProtocol1->setText(shown("&ProtPreview_30"));
    SaveProtocolPdf1->setText(shown("&ProtSavePdf_30"));
    PrintInspectionReport1->setText(shown("&ProtPrintReport_30"));
    Close1->setText(shown("&ProtClose_20"));
    EditMenu->setTitle(shown("&Edit_20"));
    undo_.applyTexts();
    ToolBar->setWindowTitle(shown("&ProtMenu_20"));
    if (Directory) {
        fillDirectory();
        showPage(shownPage_);
    }
    showStatus();
}

void ProtocolWindow::fillDirectory() {
    Directory->fill();
    fitDirectory();
}

// The directory follows its lines until the user sets its width himself.
void ProtocolWindow::fitDirectory() {
    if (!directorySized_ && placed_)
        Directory->fitInto(*splitter_);
}

void ProtocolWindow::showPage(int n) {
    const int count = document_.protocol().pageCount();
    if (n > count)
        n = count;
    if (n < 1)
        n = count ? 1 : 0;
    shownPage_ = n;
    Directory->select(n);
    buildPage();
    updateCommands();
}

void ProtocolWindow::documentReplaced() {
    // Another document: its checks' marks at once, and no word of the one before.
    findings_ = checkProtocol(document_);
    findingToShow_.reset();
    lastFill_.reset();
    showPagesAnew(1);
    showStatus();
}

void ProtocolWindow::namesChanged() {
    showPagesAnew(std::max(currentPage(), 1));
}

// The page shown goes first: the directory's new lines lay the window out again, and the page
// it showed may be gone.
void ProtocolWindow::showPagesAnew(int show) {
    showPage(show);
    fillDirectory();
    Directory->select(shownPage_);
}

// While a job runs the page stays shown, read-only. No job changes the document: what it
// brings is given to the document on this thread, and shown then (a step of the history, or
// documentReplaced).
void ProtocolWindow::busyChanged(bool busy) {
    if (!busy)
        runsOwnJob_ = false;
    centralWidget()->setEnabled(!busy);
    if (!busy && page_ && findingToShow_)
        page_->showCell(findingToShow_->table, findingToShow_->row, findingToShow_->column);
    if (!busy)
        findingToShow_.reset();
    updateCommands();
}

void ProtocolWindow::updateCommands() {
    const bool idle = !runner_.busy();
    const int n = currentPage();
    const int count = document_.protocol().pageCount();
    for (QAction* a : AddPage)
        a->setEnabled(idle);
    AddPageMenu->menuAction()->setEnabled(idle);
    RemovePage1->setEnabled(idle && n > 0);
    MoveUp1->setEnabled(idle && n > 1);
    MoveDown1->setEnabled(idle && n > 0 && n < count);
    FillFromResults1->setEnabled(idle);
    Findings1->setEnabled(idle);
    for (QAction* a : {PrintProtocol1, PreviewProtocol1, SaveProtocolPdf1, PrintInspectionReport1})
        a->setEnabled(idle && count > 0);
}

void ProtocolWindow::buildPage() {
    page_ = new ProtocolPageForm(document_, findings_, currentPage());
    connect(page_, &ProtocolPageForm::fieldEdited, this,
            [this](const ProtocolField& f, const std::string& text) { setValueByUser(f, text); });
    connect(page_, &ProtocolPageForm::fieldLeft, this, [this] { ++typingRun_; });
    connect(page_, &ProtocolPageForm::choosePictureClicked, this,
            &ProtocolWindow::ChoosePictureClick);
    PageArea->setWidget(page_); // the page shown before goes with its widget
}

// --- steps ----------------------------------------------------------------------------------

void ProtocolWindow::setValueByUser(const ProtocolField& f, const std::string& text,
                                    std::shared_ptr<const DecodedPicture> picture) {
    if (fieldValue(document_.protocol(), f) == text)
        return;
    // A cell editor that lets go as the page turns read-only: the job may hold a copy of the
    // protocol, which the edit would not reach. The field shows what the protocol holds.
    if (runner_.busy()) {
        if (page_)
            page_->refreshField(f);
        return;
    }
    undo_.push(fieldCommand(document_, f, text, typingRun_, std::move(picture)));
}

void ProtocolWindow::stepDone(const DocumentCommand& step) {
    if (!(step.parts() & (DocumentCommand::Part::Protocol | DocumentCommand::Part::Tree)))
        return;
    const auto* mine = dynamic_cast<const ProtocolCommand*>(&step);
    if (!mine)
        namesChanged(); // a rename and its pages, or a reception's places
    else if (const auto& f = mine->shown().field)
        fieldChanged(*f);
    else
        pagesChanged(mine->shown().page);
}

void ProtocolWindow::fieldChanged(const ProtocolField& f) {
    if (f.kind == Kind::ObjectName || f.kind == Kind::BlockName) {
        Directory->updateEntry(f.page);
        fitDirectory();
    }
    if (f.page != currentPage())
        showPage(f.page);
    else if (page_)
        page_->refreshField(f);
    recheck();
}

void ProtocolWindow::pagesChanged(int show) {
    findings_ = checkProtocol(document_);
    showPagesAnew(show);
}

void ProtocolWindow::addPageOfKind(int kind) {
    if (kind < 1 || kind > 6 || runner_.busy())
        return;
    undo_.push(pagesCommand(
        document_,
        [this, kind] {
            TProtocol& p = document_.protocol();
            const RememberedDefaults defaults =
                RememberedDefaults::read(document_.program().settings());
            addNewPage(p, static_cast<PageKind>(kind), &defaults);
            return p.pageCount();
        },
        currentPage()));
}

void ProtocolWindow::RemovePage1Click() {
    const int n = currentPage();
    if (n < 1 || runner_.busy())
        return;
    const std::string question =
        text("ProtRemoveAsk_40") + "\r" + fromDisplay(Directory->entryText(n));
    // Enter keeps the page: only a deliberate Yes removes it.
    if (runner_.interaction().messageDlg(question, DialogType::Confirmation,
                                         ButtonSet{DialogButton::Yes, DialogButton::No}.defaultTo(
                                             DialogButton::No)) != modal::Yes)
        return;
    undo_.push(pagesCommand(
        document_,
        [this, n] {
            document_.protocol().removePage(n);
            return n;
        },
        n));
}

void ProtocolWindow::MoveUp1Click() {
    movePage(-1);
}

void ProtocolWindow::MoveDown1Click() {
    movePage(1);
}

void ProtocolWindow::movePage(int by) {
    const int n = currentPage();
    if (n < 1 || n + by < 1 || n + by > document_.protocol().pageCount() || runner_.busy())
        return;
    undo_.push(pagesCommand(
        document_,
        [this, n, by] {
            document_.protocol().movePage(n, n + by);
            return n + by;
        },
        n));
}

// The chosen file is decoded once: the picture shown and kept is that one.
void ProtocolWindow::ChoosePictureClick() {
    const int n = currentPage();
    if (n < 1)
        return;
    FileDialogRequest request;
    request.title = text("LoadImage_30");
    request.filterName = text("ImageFiles_13");
    request.extension = "PNG *.png *.JPG *.jpg *.JPEG *.jpeg";
    const ProtocolField f{Kind::Picture, n};
    request.proposedName = fieldValue(document_.protocol(), f);
    UserInteraction& ui = runner_.interaction();
    const auto chosen = ui.chooseOpenFile(request);
    if (!chosen)
        return;
    // The file keeps the name on one line of its own.
    const bool oneLine = chosen->find_first_of("\r\n") == std::string::npos;
    std::shared_ptr<const DecodedPicture> picture;
    if (oneLine && document_.protocol().pictureDecoder())
        if (auto bytes = readPictureFile(*chosen))
            picture = document_.protocol().pictureDecoder()->decode(*bytes);
    if (!picture) {
        ui.messageDlg(text("ProtNotPicture_40") + "\r" + *chosen, DialogType::Error,
                      {DialogButton::Ok});
        return;
    }
    setValueByUser(f, *chosen, std::move(picture));
}

// --- Fill from Results and the checks -------------------------------------------------------

void ProtocolWindow::FillFromResults1Click() {
    if (runner_.busy())
        return;
    // The test date of a new object page: the day of the file the results came from, or
    // today for results not yet saved.
    std::string date = document_.saved() ? resultsDate(document_.currentFileName()) : std::string();
    if (date.empty())
        date = todayDate();
    const int shownBefore = currentPage();
    runsOwnJob_ = runner_.start<FillOutcome>(
        fillJob(document_, std::move(date)),
        [self = QPointer<ProtocolWindow>(this), shownBefore](FillOutcome outcome) {
            if (self)
                self->fillEnded(std::move(outcome), shownBefore);
        });
}

void ProtocolWindow::fillEnded(FillOutcome outcome, int shownBefore) {
    const FillReport report = std::move(outcome.report);
    if (report.changed()) {
        // The first page the fill made is shown, else the one shown before.
        const int count = document_.protocol().pageCount();
        const int shownAfter = report.pagesAdded ? count + 1 : std::max(shownBefore, 1);
        undo_.push(pagesCommand(document_, copyPages(document_.protocol()),
                                std::move(outcome.pages), shownBefore, shownAfter));
    } else {
        findings_ = checkProtocol(document_);
        fillDirectory();
        showPage(shownBefore);
    }
    emit filled();
    // Every measured value the results replaced, and the places no longer measured, in one
    // message.
    if (const auto lines = fillReportLines(report, &document_.program().texts()); !lines.empty())
        runner_.interaction().messageDlg(text::join(lines, text::CR), DialogType::Information,
                                         {DialogButton::Ok});
    lastFill_ = report;
    showStatus();
}

// What the last fill of this document made, and what the checks find now, in the language in
// use.
void ProtocolWindow::showStatus() {
    QString status = findingsSummary();
    if (lastFill_) {
        const FillReport& report = *lastFill_;
        status =
            toDisplay(text::withArgs(text("ProtFilled_40"), {text::toText(report.pagesAdded),
                                                             text::toText(report.rowsAdded),
                                                             text::toText(report.cellsFilled)})) +
            QStringLiteral("  ") + status;
    }
    statusBar()->showMessage(status);
}

QString ProtocolWindow::findingsSummary() const {
    return findings_.empty()
               ? shown("ProtFindingsNone_30")
               : toDisplay(text::withArgs(text("ProtFindingsCount_30"),
                                          {text::toText(static_cast<int64_t>(findings_.size()))}));
}

void ProtocolWindow::Findings1Click() {
    if (runner_.busy())
        return;
    recheck();
    FindingsDialog dialog(document_, findings_, findingsSummary(), this);
    // The trends of the site come from the archive, read as a job while the dialog is up.
    std::string refusal;
    if (auto read = archivedHistoryReader(document_, refusal)) {
        QPointer<FindingsDialog> shownIn(&dialog);
        runner_.start<HistoryPrint>([read = std::move(read)](UserInteraction&) { return read(); },
                                    [shownIn](HistoryPrint history) {
                                        if (shownIn)
                                            shownIn->showTrends(history.warningTexts);
                                    },
                                    [shownIn](std::exception_ptr failure) {
                                        if (!shownIn)
                                            return;
                                        try {
                                            std::rethrow_exception(failure);
                                        } catch (const std::exception& e) {
                                            shownIn->showTrendsUnread(toDisplay(e.what()));
                                        } catch (...) {
                                            shownIn->showTrendsUnread(QString());
                                        }
                                    });
        runsOwnJob_ = runner_.busy();
    } else {
        dialog.showTrendsUnread(toDisplay(refusal));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.chosen() < 0)
        return;
    const Finding& f = findings_[static_cast<size_t>(dialog.chosen())];
    showPage(f.page);
    if (runner_.busy())
        findingToShow_ = f; // the trends are still being read: shown once the page takes input
    else if (page_)
        page_->showCell(f.table, f.row, f.column);
}

void ProtocolWindow::recheck() {
    findings_ = checkProtocol(document_);
    if (page_)
        page_->markFindings();
    // The count in the status line is the document's as it is now.
    showStatus();
}

} // namespace zarn
