// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Preview.h"

#include "core/app/Configuration.h"
#include "core/app/FileToWrite.h"
#include "core/base/TextRoutines.h"
#include "core/base/UserInteraction.h"
#include "core/lang/LStr.h"
#include "core/lang/LanguageKeys.h"
#include "print/DisplayText.h"
#include "print/PagePrinter.h"
#include "print/PdfPrintTarget.h"
#include "ui/JobRunner.h"
#include "ui/Margins.h"
#include "ui/PagePrinterView.h"
#include "ui/PrinterSetup.h"
#include "ui/QtInteraction.h"
#include "ui/SelectPages.h"
#include "ui/ToolbarGlyphs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zarn {

// Runs the print preview window: a toolbar row above a PagePrinterView that draws the pages of the
// preview's own TPagePrinter. composeReport asks source_ for a Printout, checks its margins
// against the paper, then hands composition to the job runner through startJob; printing and
// writing PDF go the same way, and busyChanged disables the toolbar and holds the view while any
// job runs. The zoom lives in an editable combo box: preset items map to ZoomPresets, two further
// items fit the width or the whole page, and typed text goes through typedZoom. updateNavigation
// refreshes the arrows, zoom buttons and page label after page changes, zoom changes and job ends.
// The margins and page-range dialogs come from setDialogs; the printer set-up dialog is made at
// first use.
int TPreview::zoomInItem(int z) {
    // The first preset above z: z 110 gives item 4 (125 %); z at 400 or more gives the last item,
    // 11.
    for (size_t i = 0; i < ZoomPresets.size(); ++i) {
        if (ZoomPresets[i] > z)
            return static_cast<int>(i);
    }
    return static_cast<int>(ZoomPresets.size()) - 1;
}

int TPreview::zoomOutItem(int z) {
    // Scans down for the largest preset below z: z 100 gives item 2 (75 %), z 30 gives item 0, and
    // z at or below 25 also gives 0.
    for (size_t i = ZoomPresets.size(); i-- > 0;) {
        if (ZoomPresets[i] < z)
            return static_cast<int>(i);
    }
    return 0;
}

// composer_ is built over *prn_, which already exists because prn_ is declared before composer_.
TPreview::TPreview(const TLStr& texts, JobRunner& operations, QWidget* parent)
    : QWidget(parent, Qt::Window), texts_(texts), operations_(operations),
      ui_(operations.interaction()), prn_(std::make_unique<TPagePrinter>()),
      composer_(std::make_unique<PrintoutComposer>(*prn_)) {
    setObjectName(QStringLiteral("TPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    prn_->setMeasureUnit(TMeasureUnit::muMillimeters);
    prn_->setShowProgress(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PanelIcons = new QWidget(this);
    PanelIcons->setObjectName(QStringLiteral("PanelIcons"));
    auto* icons = new QHBoxLayout(PanelIcons);
    icons->setContentsMargins(4, 2, 4, 2);
    // SP_CustomBase stands for no standard icon: such a button shows its text only, unless an icon
    // is set afterwards, as for printer set-up, margins and print, which then switch to icon only.
    const auto button = [this, icons](const char* name, QStyle::StandardPixmap pixmap,
                                      const QString& text, void (TPreview::*slot)()) {
        auto* b = new QToolButton(PanelIcons);
        b->setObjectName(QString::fromLatin1(name));
        if (pixmap != QStyle::SP_CustomBase)
            b->setIcon(style()->standardIcon(pixmap));
        b->setText(text);
        b->setToolButtonStyle(pixmap == QStyle::SP_CustomBase ? Qt::ToolButtonTextOnly
                                                              : Qt::ToolButtonIconOnly);
        b->setAutoRaise(true);
        icons->addWidget(b);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    IcoLeftK = button("IcoLeftK", QStyle::SP_MediaSkipBackward, QStringLiteral("|<"),
                      &TPreview::IcoLeftKClick);
    IcoLeft = button("IcoLeft", QStyle::SP_MediaSeekBackward, QStringLiteral("<"),
                     &TPreview::IcoLeftClick);
    IcoRight = button("IcoRight", QStyle::SP_MediaSeekForward, QStringLiteral(">"),
                      &TPreview::IcoRightClick);
    IcoRightK = button("IcoRightK", QStyle::SP_MediaSkipForward, QStringLiteral(">|"),
                       &TPreview::IcoRightKClick);
    IcoZoomOut = button("IcoZoomOut", QStyle::SP_CustomBase, QStringLiteral("\u2212"),
                        &TPreview::IcoZoomOutClick);
    Zoom = new QComboBox(PanelIcons);
    Zoom->setObjectName(QStringLiteral("Zoom"));
    Zoom->setEditable(true);
    Zoom->setInsertPolicy(QComboBox::NoInsert);
    // Items 0 to 11 are the presets, then 12 and 13 are Page Width and Whole Page, as
    // PageWidthItem and WholePageItem expect; adding an item before them shifts those numbers.
    for (int z : ZoomPresets)
        Zoom->addItem(QStringLiteral("%1%").arg(z));
    Zoom->addItem(QStringLiteral("Page Width"));
    Zoom->addItem(QStringLiteral("Whole Page"));
    Zoom->setMinimumContentsLength(10);
    // No completion: it would fill in the first preset that begins with what was typed before
    // Enter is handled, so that 15 became 150 % and 5 became 50 %.
    Zoom->setCompleter(nullptr);
    // Enter reaches the line edit whether the user types into the box or its edit field.
    connect(Zoom->lineEdit(), &QLineEdit::returnPressed, this, &TPreview::ZoomEntered);
    icons->addWidget(Zoom);
    // activated comes only from the user's choice in the list, not from setCurrentIndex, so the
    // zoom buttons call ZoomChange themselves.
    connect(Zoom, &QComboBox::activated, this, &TPreview::ZoomChange);
    IcoZoomIn =
        button("IcoZoomIn", QStyle::SP_CustomBase, QStringLiteral("+"), &TPreview::IcoZoomInClick);
    IcoPrintSet = button("IcoPrintSet", QStyle::SP_CustomBase, QStringLiteral("Printer set-up"),
                         &TPreview::IcoPrintSetClick);
    IcoMargins = button("IcoMargins", QStyle::SP_CustomBase, QStringLiteral("Margins"),
                        &TPreview::IcoMarginsClick);
    // A printer with its cog, and the page with its margins (the theme's page set-up).
    IcoPrintSet->setIcon(toolbarGlyph(ToolbarGlyph::PrinterSetup));
    IcoMargins->setIcon(QIcon::fromTheme(QStringLiteral("document-page-setup"),
                                         toolbarGlyph(ToolbarGlyph::Margins)));
    for (QToolButton* b : {IcoPrintSet, IcoMargins})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    IcoPrint = button("IcoPrint", QStyle::SP_CustomBase, QStringLiteral("Print"),
                      &TPreview::IcoPrintClick);
    // The theme's printer, else the main window's own printer picture: never a floppy disk.
    IcoPrint->setIcon(
        QIcon::fromTheme(QStringLiteral("document-print"), toolbarGlyph(ToolbarGlyph::Print)));
    IcoPrint->setToolButtonStyle(Qt::ToolButtonIconOnly);
    IcoSavePdf = button("IcoSavePdf", QStyle::SP_CustomBase, QString(), &TPreview::IcoSavePdfClick);
    FindingsBox = new QCheckBox(PanelIcons);
    FindingsBox->setObjectName(QStringLiteral("FindingsBox"));
    // Hidden until composeReport sees a printout that shows findings; the history box likewise.
    FindingsBox->setVisible(false);
    icons->addWidget(FindingsBox);
    connect(FindingsBox, &QCheckBox::clicked, this, &TPreview::FindingsBoxClick);
    HistoryBox = new QCheckBox(PanelIcons);
    HistoryBox->setObjectName(QStringLiteral("HistoryBox"));
    HistoryBox->setVisible(false);
    icons->addWidget(HistoryBox);
    connect(HistoryBox, &QCheckBox::clicked, this, &TPreview::HistoryBoxClick);
    IcoExit = button("IcoExit", QStyle::SP_DialogCloseButton, QStringLiteral("Stop"),
                     &TPreview::IcoExitClick);
    IcoExit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Page = new QLabel(PanelIcons);
    Page->setObjectName(QStringLiteral("Page"));
    icons->addSpacing(12);
    icons->addWidget(Page);
    icons->addStretch();
    layout->addWidget(PanelIcons);

    PrnView = new PagePrinterView(*prn_, this);
    PrnView->setObjectName(QStringLiteral("Prn"));
    layout->addWidget(PrnView, 1);
    PrnView->setZoomPercent(100);
    // Item 3 is 100 %, matching the view's zoom set just above.
    Zoom->setCurrentIndex(3);
    applyTexts();
    resize(900, 700);
    // Every job of the runner, not only the preview's, disables the toolbar.
    connect(&operations_, &JobRunner::busyChanged, this, &TPreview::busyChanged);
}

TPreview::~TPreview() = default;

void TPreview::setDialogs(TMargins* margins, TSelectPages* selectPages) {
    margins_ = margins;
    selectPages_ = selectPages;
    // They open from the preview, so they belong to it and show in front of it.
    for (QDialog* dialog : {static_cast<QDialog*>(margins), static_cast<QDialog*>(selectPages)})
        if (dialog && dialog->parentWidget() != this)
            dialog->setParent(this, dialog->windowFlags());
    if (margins_)
        margins_->setPaperCheck([this] { return prn_->paperMillimetres(); }, &ui_);
    if (selectPages_) {
        selectPages_->setPrintHandler([this] { printPages(); });
        selectPages_->setRefusedHandler([this](int pageCount) {
            const QString message = ownText("PagesRange_40").arg(pageCount);
            ui_.messageDlg(fromDisplay(message), DialogType::Warning, {DialogButton::Ok});
        });
    }
}

void TPreview::applyTexts() {
    IcoSavePdf->setText(ownText("SaveAsPdf_30"));
    IcoSavePdf->setToolTip(ownText("HintSaveAsPdf_30"));
    FindingsBox->setText(ownText("ProtPrnFindings_30"));
    FindingsBox->setToolTip(ownText("HintProtPrnFindings_40"));
    HistoryBox->setText(ownText("ProtPrnHistory_30"));
    HistoryBox->setToolTip(ownText("HintProtPrnHistory_40"));
}

void TPreview::setContentSource(std::function<ReportContent()> source) {
    // source is called again at each composition, so every composition takes fresh content.
    setPrintoutSource([source = std::move(source)] { return resultsPrintout(source()); });
}

// The switch is a setting: the next printout, here or from zarnctl, follows it too.
void TPreview::FindingsBoxClick(bool on) {
    // Without the margins dialog there are no settings to keep the switch; the click changes
    // nothing else.
    if (!margins_)
        return;
    PrintFindingsSetting::save(margins_->settings(), on);
    // Composes again; the window is shown only when it was already visible.
    composeReport(isVisible());
}

void TPreview::HistoryBoxClick(bool on) {
    if (!margins_)
        return;
    PrintHistorySetting::save(margins_->settings(), on);
    composeReport(isVisible());
}

bool TPreview::composeReport(bool show, std::function<void()> then) {
    Page->clear();
    // Nothing to compose, or a job runs: false, with the page label already empty.
    if (!source_ || operations_.busy())
        return false;
    std::shared_ptr<const Printout> printout;
    try {
        // Shared, so the job keeps the printout alive until composition ends.
        printout = std::make_shared<const Printout>(source_());
        // Margins that are no numbers, or leave no room, stop here, before the window shows.
        requirePrintableArea(marginsInMillimetres(printout->content.margins),
                             prn_->paperMillimetres());
    } catch (const std::exception& e) {
        // The page printer keeps whatever it held; the buttons follow it.
        ui_.messageDlg(e.what(), DialogType::Error, {DialogButton::Ok});
        updateNavigation();
        return false;
    }
    // Every composition takes the language's texts, so a language change shows here.
    applyTexts();
    FindingsBox->setVisible(printout->showsFindings());
    HistoryBox->setVisible(printout->offersHistory);
    if (margins_) {
        // The boxes follow the settings at every composition, also after zarnctl or another window
        // changed them.
        FindingsBox->setChecked(PrintFindingsSetting::load(margins_->settings()));
        HistoryBox->setChecked(PrintHistorySetting::load(margins_->settings()));
    }
    pdfName_ = printout->pdfName;
    if (show)
        showInFront();
    // The wait notice belongs to the preview, which the window manager may not have
    // activated yet.
    work_.reset();
    // Made after the old one is gone, so at most one wait window exists; startJob's completion
    // discards it.
    work_ = std::make_unique<WorkWindow>(ui_, this);
    return startJob([this, printout](UserInteraction& ui) { composer_->compose(*printout, &ui); },
                    [this, show, then = std::move(then)] {
                        // The wait notice had the keys; they come back to the pages.
                        if (show)
                            activateWindow();
                        if (then)
                            then();
                    });
}

// Shown again while it is open behind the main window, it comes to the front all the same.
void TPreview::showInFront() {
    showMaximized();
    raise();
    activateWindow();
}

// Esc closes the preview as Stop does, when the control with the focus has no use for it.
void TPreview::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape closes; with a modifier the key goes on to the widget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        IcoExitClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

int TPreview::zoomValue() const {
    return text::digitsToInt(fromDisplay(Zoom->currentText()));
}

void TPreview::updateNavigation() {
    const int page = prn_->currentPage();
    const int count = prn_->pageCount();
    // A single page disables all four arrows; the right ones stay disabled on the last page.
    IcoLeftK->setEnabled(page > 1);
    IcoLeft->setEnabled(page > 1);
    IcoRightK->setEnabled(page < count);
    IcoRight->setEnabled(page < count);
    const int z = zoomValue();
    IcoZoomIn->setEnabled(z < MaxZoom);
    // Zoom in stops at 400 % and zoom out at 25 %, the largest and smallest presets.
    IcoZoomOut->setEnabled(z > ZoomPresets.front());
    Page->setText(
        QStringLiteral("%1 %2 %3").arg(page).arg(toDisplay(texts_.text("of_5"))).arg(count));
}

void TPreview::showPage(int page) {
    try {
        // A page the printer refuses shows its error; the buttons are refreshed either way.
        prn_->showPage(page);
    } catch (const EPagePrinter& e) {
        ui_.messageDlg(e.what(), DialogType::Error, {DialogButton::Ok});
    }
    updateNavigation();
}

void TPreview::IcoLeftKClick() {
    // Each arrow acts only when it leads to another page, so the page shown is not drawn again.
    if (prn_->currentPage() != 1)
        showPage(1);
}

void TPreview::IcoLeftClick() {
    if (prn_->currentPage() >= 2)
        showPage(prn_->currentPage() - 1);
}

void TPreview::IcoRightClick() {
    if (prn_->currentPage() < prn_->pageCount())
        showPage(prn_->currentPage() + 1);
}

void TPreview::IcoRightKClick() {
    if (prn_->currentPage() != prn_->pageCount())
        showPage(prn_->pageCount());
}

void TPreview::ZoomChange(int item) {
    // Any other item, such as -1, changes no zoom but still refreshes the buttons.
    if (item >= 0 && item < static_cast<int>(ZoomPresets.size()))
        PrnView->setZoomPercent(ZoomPresets[static_cast<size_t>(item)]);
    else if (item == PageWidthItem)
        PrnView->zoomToWidth();
    else if (item == WholePageItem)
        PrnView->zoomToFit();
    updateNavigation();
}

// A typed number of percent within what the view draws is taken; anything else is refused
// with a message, and the box shows the zoom in effect again.
void TPreview::ZoomEntered() {
    // "150%" or "15" is taken; "5%" is below MinZoom and "abc" is no number, so both are refused.
    const std::optional<int> typed = typedZoom(fromDisplay(Zoom->currentText()));
    if (!typed) {
        const QString message = ownText("ZoomRange_40").arg(MinZoom).arg(MaxZoom);
        ui_.messageDlg(fromDisplay(message), DialogType::Warning, {DialogButton::Ok});
        Zoom->setEditText(QStringLiteral("%1%").arg(PrnView->zoomPercent()));
        updateNavigation();
        return;
    }
    // Written back with "%", so zoomValue reads the same number.
    Zoom->setEditText(QStringLiteral("%1%").arg(*typed));
    PrnView->setZoomPercent(*typed);
    updateNavigation();
}

std::optional<int> TPreview::typedZoom(std::string_view text) {
    // A whole number with an optional "%" after it; nothing else.
    std::string_view t = text::trim(text);
    // Only one "%" is removed, so "150%%" stays no number.
    if (!t.empty() && t.back() == '%')
        t.remove_suffix(1);
    const std::optional<int> value = text::strictInt(t);
    if (!value || *value < MinZoom || *value > MaxZoom)
        return std::nullopt;
    return value;
}

QString TPreview::ownText(std::string_view key) const {
    return toDisplay(ownKeyText(texts_, key));
}

void TPreview::IcoZoomInClick() {
    const int item = zoomInItem(zoomValue());
    // setCurrentIndex emits no activated, hence the direct ZoomChange call.
    Zoom->setCurrentIndex(item);
    ZoomChange(item);
}

void TPreview::IcoZoomOutClick() {
    const int item = zoomOutItem(zoomValue());
    Zoom->setCurrentIndex(item);
    ZoomChange(item);
}

// Orientation and paper may change, so the report is composed again.
void TPreview::IcoPrintSetClick() {
    // The set-up's answer is not used here; the report is composed again in both cases.
    printerSetup()->run(*prn_);
    composeReport();
}

TPrinterSetup* TPreview::printerSetup() {
    // Made once as the preview's child; the texts are applied at every call, after a language
    // change too.
    if (!printerSetup_)
        printerSetup_ = new TPrinterSetup(this);
    printerSetup_->applyTexts(texts_);
    return printerSetup_;
}

void TPreview::IcoMarginsClick() {
    if (!margins_)
        return;
    margins_->exec();
    // Only saved margins are loaded and composed again; a cancelled dialog changes nothing.
    if (margins_->saved()) {
        margins_->load();
        composeReport();
    }
}

void TPreview::IcoPrintClick() {
    // No pages, or no page-range dialog: Print does nothing.
    if (prn_->pageCount() == 0 || !selectPages_)
        return;
    if (!printTarget_ && prn_->printerGuessed()) {
        // Without a default printer, the first queue would print unasked.
        ui_.messageDlg(fromDisplay(ownText("NoDefaultPrinter_40")), DialogType::Information,
                       {DialogButton::Ok});
        // A cancelled set-up prints nothing.
        if (!printerSetup()->run(*prn_))
            return;
        // The paper may have changed.
        composeReport(isVisible(), [this] { choosePagesAndPrint(); });
        return;
    }
    choosePagesAndPrint();
}

void TPreview::choosePagesAndPrint() {
    // A printer name is offered only when the pages go to the page printer's own printer.
    const QString name =
        printTarget_ || !prn_->hasPrinter() ? QString() : prn_->printer().printerName();
    selectPages_->prepare(*prn_, name.isEmpty() ? QString() : ownText("PrintOn_30").arg(name));
    selectPages_->exec();
}

void TPreview::printPages() {
    // The target is captured when the job starts, so a later setPrintTarget does not redirect it.
    startJob([this, target = printTarget_](UserInteraction& ui) {
        if (target)
            prn_->print(*target, &ui);
        else
            prn_->print(&ui);
    });
}

bool TPreview::startJob(std::function<void(UserInteraction&)> job, std::function<void()> then) {
    if (operations_.busy()) {
        // A refused start discards the wait window composeReport made for it.
        work_.reset();
        return false;
    }
    return operations_.start(
        std::move(job), [this, then = std::move(then)](std::exception_ptr failure) {
            work_.reset();
            updateNavigation();
            if (!failure) {
                if (then)
                    then();
                return;
            }
            try {
                std::rethrow_exception(failure);
            } catch (const ECancelComposing&) {
                // The pages were not composed: the preview shows none of another printout.
                close();
            } catch (const std::exception& e) {
                ui_.messageDlg(e.what(), DialogType::Error, {DialogButton::Ok});
            }
        });
}

void TPreview::busyChanged(bool busy) {
    // Navigation is refreshed only after the job, since the page printer is not read while it
    // runs.
    PanelIcons->setEnabled(!busy);
    PrnView->setHeld(busy);
    if (!busy)
        updateNavigation();
}

void TPreview::IcoSavePdfClick() {
    // No pages, nothing to save.
    if (prn_->pageCount() == 0)
        return;
    FileDialogRequest request;
    request.title = fromDisplay(ownText("SaveAsPdfTitle_30"));
    request.filterName = fromDisplay(ownText("PdfFiles_13"));
    request.extension = "pdf";
    // The last composed printout's name.
    request.proposedName = pdfName_;
    const auto file = chooseFileToWrite(ui_, texts_, request);
    if (!file)
        return;
    // The chosen file is copied into the job, which writes the pages on the worker.
    startJob([this, file = *file](UserInteraction&) { writePdfPages(*prn_, file); });
}

// The composed document stays for the next showing.
void TPreview::IcoExitClick() {
    close();
}

void TPreview::closeEvent(QCloseEvent* event) {
    // The window closes now either way; the runner is told to close it when idle, with nothing
    // more to run.
    if (operations_.busy())
        operations_.closeWhenIdle(this, [] {});
    QWidget::closeEvent(event);
}

} // namespace zarn
