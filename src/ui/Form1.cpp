// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Form1.h"

#include "core/instrument/InstrumentCommands.h"
#include "core/lang/LanguageKeys.h"
#include "core/lang/TextEncoding.h"
#include "print/DisplayText.h"
#include "print/FloorPlanPictures.h"
#include "ui/AboutBox.h"
#include "ui/ArchiveWindow.h"
#include "ui/ArchivedHistory.h"
#include "ui/CommentBox.h"
#include "ui/CompareMode.h"
#include "ui/ConfigureCOM.h"
#include "ui/DocumentJobs.h"
#include "ui/DocumentUndo.h"
#include "ui/ExportDlg.h"
#include "ui/GaugeDlg.h"
#include "ui/HelpWindow.h"
#include "ui/InstrumentData.h"
#include "ui/JobRunner.h"
#include "ui/MainCommands.h"
#include "ui/Margins.h"
#include "ui/MessageDlg.h"
#include "ui/PersonalData.h"
#include "ui/Preview.h"
#include "ui/PrintController.h"
#include "ui/QtInteraction.h"
#include "ui/ReceiveController.h"
#include "ui/ResultsPane.h"
#include "ui/SelectLanguage.h"
#include "ui/SelectPages.h"
#include "ui/WindowTexts.h"
#include "ui/protocol/ProtocolWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

namespace zarn {

TForm1::TForm1(ProgramPaths paths, UserInteraction* interaction, QWidget* parent)
    : QMainWindow(parent),
      ownInteraction_(interaction ? nullptr : std::make_unique<QtInteraction>(this)),
      ui_(interaction ? interaction : ownInteraction_.get()),
      pictureDecoder_(std::make_unique<QtPictureDecoder>()), session_(std::move(paths), *ui_),
      program_(session_.program()), document_(session_.document()) {
    setObjectName(QStringLiteral("TForm1"));
    document_.protocol().setPictureDecoder(pictureDecoder_.get());
    // A change made by an operation on the worker thread shows in the caption at its end.
    document_.setChangeHandler([this] {
        if (QThread::currentThread() == thread())
            refreshCaption();
    });
    operations_ = new JobRunner(*ui_, this);
    files_ = new DocumentJobs(session_, *operations_, this);
    receiver_ = new ReceiveController(session_, Comm, *operations_, this);
    undo_ = std::make_unique<DocumentUndo>(document_, *operations_);
    commands_ = new MainCommands(*this, *undo_, *operations_);
    results_ = new ResultsPane(document_, *undo_, *operations_, images_, this);
    setCentralWidget(results_);
    // The status line shows what a reception into this inspection made of the dates: the
    // label gives up width rather than widen the window, and keeps its text while a menu's
    // entries pass theirs through the line.
    ReceptionDates = new QLabel(statusBar());
    ReceptionDates->setObjectName(QStringLiteral("ReceptionDates"));
    ReceptionDates->setTextFormat(Qt::PlainText);
    ReceptionDates->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(ReceptionDates, 1);
    statusBar()->hide();
    connect(files_, &DocumentJobs::read, this, &TForm1::structureRead);
    connect(receiver_, &ReceiveController::received, results_, &ResultsPane::received);
    // What a job changed shows in the caption at its end, also one that another window ran.
    connect(operations_, &JobRunner::busyChanged, this, [this](bool busy) {
        if (!busy)
            refreshCaption();
    });
    receiver_->setCommit(
        [this](std::shared_ptr<ReplacedParts> parts, std::vector<FollowedDates> followed) {
            undo_->push(receptionCommand(document_, std::move(parts), std::move(followed)));
        });
    connect(undo_.get(), &DocumentUndo::edited, this, [this](const DocumentCommand& step) {
        if (isReception(step)) {
            results_->treeReplaced();
            showFollowedDates(followedDates(step));
        }
        if (step.parts() & (DocumentCommand::Part::Tree | DocumentCommand::Part::Results))
            refreshView();
    });

    createDialogs();
    compare_ = new CompareMode(document_, program_, *ui_, this);
    printing_ = new PrintController(session_, results_->view(), *Preview, *compare_, *operations_,
                                    *ui_, this);
    connect(compare_, &CompareMode::printRequested, printing_, &PrintController::previewComparison);
    // The inspection report's history is read from the archive the Archive window uses.
    printing_->setHistorySource([this] { return archivedHistory(session_, *ui_); });
    archive_ = new ArchiveWindow(session_, *ui_, *operations_, *compare_, this);
    placeComparison();
    archive_->setOpenHandler(
        [this](std::string_view bytes, const std::string& name, std::function<void()> opened) {
            files_->openBytes(std::string(bytes), name, [opened](bool ok) {
                if (ok)
                    opened();
            });
        });
    resize(1000, 700);
}

// The comparison's and the archive's commands go before the separator above Exit, File ›
// Archive… before Compare with… and Compare with Archived Inspection… after it; the
// comparison's pane goes beside the results view.
void TForm1::placeComparison() {
    QList<QAction*> entries = compare_->fileCommands();
    entries.insert(entries.indexOf(compare_->CompareWith1), archive_->Archive1);
    entries.insert(entries.indexOf(compare_->CompareWith1) + 1, archive_->CompareWithArchive1);
    commands_->placeFileCommands(entries);
    results_->placeComparison(*compare_);
}

// A running job uses the session, the port and the program: it is cancelled and waited for
// before any of them goes. The tree and the protocol window show the session's document, a
// member, which goes before the window's children do: they go first.
TForm1::~TForm1() {
    operations_->stop();
    delete protocol_;
    delete results_;
}

InstallationTreeModel* TForm1::treeModel() const {
    return results_->treeModel();
}

void TForm1::refreshView() {
    results_->refreshView();
}

void TForm1::createDialogs() {
    // The dialogs are created once, in this order: progress, COM configuration, print
    // preview, margins, protocol, operator/test site, select pages, About, select language,
    // export, instrument data, comments.
    GaugeDlg =
        new TGaugeDlg(ownInteraction_ ? ownInteraction_->cancelFlag() : cancelFallback_, this);
    if (ownInteraction_)
        ownInteraction_->setGauge(GaugeDlg);
    ConfigureCOM = new TConfigureCOM(Comm, *operations_, this);
    ConfigureCOM->setProbe(instrumentProbe());
    Preview = new TPreview(program_.texts(), *operations_, this);
    Margins = new TMargins(program_.settings(), this);
    Margins->setSavedHandler([this] { document_.printoutEdited(); });
    AboutBox = new TAboutBox(this);
    AboutBox->loadPicture(QString::fromStdString(session_.paths().dataFile("images/PRODUCT.JPG")));
    SelectLanguage = new TSelectLanguage(this);
    ExportDlg = new TExportDlg(this);
    InstrumentData = new TInstrumentData(*receiver_, this);
    SelectLanguage->setOkHandler([this](int index) { languageChosen(index); });
    Help = new HelpWindow(this);
    PersonalData = new TPersonalData(*undo_, *ui_, this);
    SelectPages = new TSelectPages(this);
    Preview->setDialogs(Margins, SelectPages);
    CommentBox = new TCommentBox(*undo_, this);
    setMessageHelpHandler([this](int, const std::string&) { Contents1Click(); });
}

std::vector<QAction*> TForm1::visibleToolButtons() const {
    return commands_->visibleToolButtons();
}

// --- start-up, language, configuration ------------------------------------------------------

bool TForm1::startUp() {
    if (!takeLanguage(session_.startUp()))
        return false;
    SelectLanguage->setLanguages(session_.language().displayNames());
    SelectLanguage->setItemIndex(session_.language().itemIndex());
    afterConfiguration();
    Margins->load();
    session_.loadUserSettings();
    commands_->applyVisibility(menuVisibility());
    results_->applySettings(program_.settings());
    setWindowState(windowState() | Qt::WindowMaximized);
    return true;
}

bool TForm1::takeLanguage(const SessionTexts& loaded) {
    if (!loaded.ok())
        return false;
    setDisplayCodePage(document_.codePage());
    qtTranslations_.use(languageCodeForLcid(session_.language().lcid()));
    applyUiTexts(loaded.uiTexts);
    return true;
}

void TForm1::applyUiTexts(const std::vector<UiText>& texts) {
    MessageDlgTexts dialogTexts = messageDlgTexts();
    for (const UiText& t : texts) {
        switch (t.role) {
        case TextRole::DialogButton:
            if (t.index >= 0 && t.index < MessageButtonCount)
                dialogTexts.buttonCaptions[static_cast<size_t>(t.index)] = t.text;
            break;
        case TextRole::DialogTitle:
            if (t.index >= 0 && t.index < MessageTypeCount)
                dialogTexts.dialogTitles[static_cast<size_t>(t.index)] = t.text;
            break;
        case TextRole::MenuItem:
            if (commands_->applyMenuText(t))
                break;
            [[fallthrough]];
        default: {
            QWidget* window = t.window == "TForm1"
                                  ? static_cast<QWidget*>(this)
                                  : findChild<QWidget*>(QString::fromStdString(t.window));
            applyUiTextTo(window, t);
            break;
        }
        }
    }
    setMessageDlgTexts(dialogTexts);
}

void TForm1::afterConfiguration() {
    AboutBox->setTexts(program_.productName(), program_.versionLine(), program_.versionLine2());
    if (compare_)
        compare_->applyTexts();
    if (archive_)
        archive_->applyTexts();
    commands_->applyOwnTexts(program_.texts());
    undo_->applyTexts();
    if (protocol_)
        protocol_->applyTexts();
    refreshCaption();
    refreshView();
    showDatesStatus();
}

// What the reception whose step is done made of the object pages' dates, in the status line,
// which shows only then; undone, or with another document, it goes.
void TForm1::showFollowedDates(const std::vector<FollowedDates>* followed) {
    if (followed && !followed->empty())
        followedDates_ = *followed;
    else
        followedDates_.reset();
    showDatesStatus();
}

void TForm1::showDatesStatus() {
    if (!followedDates_) {
        ReceptionDates->clear();
        statusBar()->hide();
        return;
    }
    const auto lines =
        followedDatesLines(*followedDates_, &program_.texts(), [this](std::string_view date) {
            return displayText(date, document_.codePage());
        });
    QStringList shown;
    for (const std::string& line : lines)
        shown.push_back(toDisplay(line));
    ReceptionDates->setText(shown.join(QStringLiteral("; ")));
    ReceptionDates->setToolTip(shown.join(QLatin1Char('\n')));
    statusBar()->show();
}

// Unsaved changes show as Qt's modified mark; a "[*]" in a file name is doubled to stay text.
void TForm1::refreshCaption() {
    QString caption = toDisplay(document().caption());
    caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(caption + QStringLiteral("[*]"));
    setWindowModified(!document().saved());
}

void TForm1::languageChosen(int index) {
    if (!takeLanguage(session_.changeLanguage(index))) {
        terminate();
        return;
    }
    afterConfiguration();
    Help->followLanguage(session_);
}

void TForm1::terminate() {
    terminating_ = true;
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The document and the port stay with the running operation: it sees Cancel, and the
    // window closes when it has ended.
    if (busy()) {
        operations_->closeWhenIdle(this, [this] { close(); });
        event->ignore();
        return;
    }
    if (!terminating_ && document_.askToKeepData(*ui_) == modal::Cancel) {
        event->ignore();
        return;
    }
    Help->close();
    if (!terminating_)
        document_.close();
    // The protocol is empty now: its window lets go of the pages it showed.
    if (protocol_) {
        protocol_->documentReplaced();
        protocol_->close();
    }
    event->accept();
}

} // namespace zarn
