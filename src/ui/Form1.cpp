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
#include "ui/EditCommands.h"
#include "ui/ExportDlg.h"
#include "ui/GaugeDlg.h"
#include "ui/HelpWindow.h"
#include "ui/InstrumentData.h"
#include "ui/JobRunner.h"
#include "ui/Margins.h"
#include "ui/MessageDlg.h"
#include "ui/PersonalData.h"
#include "ui/Preview.h"
#include "ui/PrintController.h"
#include "ui/QtInteraction.h"
#include "ui/ReceiveController.h"
#include "ui/SelectLanguage.h"
#include "ui/SelectPages.h"
#include "ui/StringGridAll.h"
#include "ui/ToolbarGlyphs.h"
#include "ui/TreeModel.h"
#include "ui/WindowTexts.h"
#include "ui/protocol/ProtocolWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSplitter>
#include <QStackedLayout>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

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
    connect(files_, &DocumentJobs::read, this, &TForm1::structureRead);
    connect(receiver_, &ReceiveController::received, this, &TForm1::received);
    commands_ = new QActionGroup(this);
    commands_->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    connect(operations_, &JobRunner::busyChanged, this, &TForm1::setBusy);
    undo_ = std::make_unique<DocumentUndo>(document_, *operations_);
    receiver_->setCommit([this](std::shared_ptr<ReplacedParts> parts) {
        undo_->push(receptionCommand(document_, std::move(parts)));
    });
    connect(undo_.get(), &DocumentUndo::edited, this, [this](const DocumentCommand& step) {
        if (isReception(step))
            expandFirstNode(); // a tree replaced whole shows as a reception shows it
        if (step.parts() & (DocumentCommand::Part::Tree | DocumentCommand::Part::Results))
            refreshView();
    });

    buildMenus();
    buildToolBar();
    buildClientArea();
    statusBar()->hide();
    createDialogs();
    compare_ = new CompareMode(document_, program_, *ui_, this);
    printing_ =
        new PrintController(session_, *TabelaV, *Preview, *compare_, *operations_, *ui_, this);
    connect(compare_, &CompareMode::printRequested, printing_, &PrintController::previewComparison);
    // The inspection report's history is read from the archive the Archive window uses.
    printing_->setHistorySource([this] { return archivedHistory(session_, *ui_); });
    connect(compare_, &CompareMode::viewChanged, this, &TForm1::refreshView);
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
// comparison's pane goes beside the results view and follows its chosen row.
void TForm1::placeComparison() {
    QList<QAction*> entries = compare_->fileCommands();
    entries.insert(entries.indexOf(compare_->CompareWith1), archive_->Archive1);
    entries.insert(entries.indexOf(compare_->CompareWith1) + 1, archive_->CompareWithArchive1);
    File1->insertActions(File1->actions().at(File1->actions().indexOf(Exit1) - 1), entries);
    splitter_->addWidget(compare_->PanelCompare);
    connect(TabelaV->selectionModel(), &QItemSelectionModel::currentChanged, compare_,
            [this](const QModelIndex& index) {
                compare_->viewRowChanged(index.isValid() ? index.row() : -1);
            });
    // A view filled again has no chosen row.
    connect(TabelaV->model(), &QAbstractItemModel::modelReset, compare_,
            [this] { compare_->viewRowChanged(-1); });
    // When it comes, the pane takes a quarter of the width from the results view (a file's
    // path wraps one word per line in less); the user may move the splitter.
    connect(compare_, &CompareMode::paneShown, this, [this](int minWidth) {
        QList<int> sizes = splitter_->sizes();
        const int index = splitter_->indexOf(compare_->PanelCompare);
        const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
        if (index > 0 && total > 0) {
            const int pane = std::max(minWidth, total / 4);
            sizes[index - 1] = std::max(1, sizes[index - 1] + sizes[index] - pane);
            sizes[index] = pane;
            splitter_->setSizes(sizes);
        }
    });
}

// A running job uses the session, the port and the program: it is cancelled and waited for
// before any of them goes. The tree model watches the session's tree and the protocol window
// shows the document's pages. The session is a member and goes before the window's children
// do, so they go first.
TForm1::~TForm1() {
    operations_->stop();
    delete protocol_;
    delete treeModel_;
}

namespace {

QAction* addEntry(QMenu* menu, std::vector<QAction*>& entries, const char* name,
                  const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    entries.push_back(a);
    return a;
}

void addSeparator(QMenu* menu, std::vector<QAction*>& entries, const char* name = nullptr) {
    QAction* a = menu->addSeparator();
    if (name)
        a->setObjectName(QString::fromLatin1(name));
    entries.push_back(a);
}

} // namespace

void TForm1::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    File1 = bar->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    auto& f = menuEntries_[0];
    New1 = addEntry(File1, f, "New1", QStringLiteral("&New"));
    Open1 = addEntry(File1, f, "Open1", QStringLiteral("&Open..."));
    Save1 = addEntry(File1, f, "Save1", QStringLiteral("&Save"));
    SaveAs1 = addEntry(File1, f, "SaveAs1", QStringLiteral("Save &As..."));
    addSeparator(File1, f);
    Export1 = addEntry(File1, f, "Export1", QStringLiteral("&Export..."));
    // The protocol window's entry is no part of the language file's menu plan.
    InspectionProtocol1 = File1->addAction(QStringLiteral("Inspec&tion Protocol..."));
    InspectionProtocol1->setObjectName(QStringLiteral("InspectionProtocol1"));
    addSeparator(File1, f);
    PrintPreview1 = addEntry(File1, f, "PrintPreview1", QStringLiteral("Print &Preview"));
    addSeparator(File1, f);
    Exit1 = addEntry(File1, f, "Exit1", QStringLiteral("E&xit"));
    Open1->setShortcut(QKeySequence::Open);
    Save1->setShortcut(QKeySequence::Save);
    undo_->addEditMenu(bar);

    Instrument1 = bar->addMenu(QStringLiteral("&Instrument"));
    Instrument1->setObjectName(QStringLiteral("Instrument1"));
    auto& i = menuEntries_[1];
    SendStructure1 = addEntry(Instrument1, i, "SendStructure1", QStringLiteral("Send &Structure"));
    addSeparator(Instrument1, i, "SendStructureSeparator");
    ReceiveResults1 =
        addEntry(Instrument1, i, "ReceiveResults1", QStringLiteral("Receive &Results"));
    // The re-inspection's entry is no part of the language file's menu plan.
    ReceiveInto1 = Instrument1->addAction(QStringLiteral("Receive &into This Inspection..."));
    ReceiveInto1->setObjectName(QStringLiteral("ReceiveInto1"));
    addSeparator(Instrument1, i);
    InstrumentsData1 =
        addEntry(Instrument1, i, "InstrumentsData1", QStringLiteral("Instrument's &Data..."));

    Configuration1 = bar->addMenu(QStringLiteral("&Configuration"));
    Configuration1->setObjectName(QStringLiteral("Configuration1"));
    auto& c = menuEntries_[2];
    COMPort1 = addEntry(Configuration1, c, "COMPort1", QStringLiteral("&COM Port"));
    SelectLanguage1 =
        addEntry(Configuration1, c, "SelectLanguage1", QStringLiteral("&Select Language..."));
    addSeparator(Configuration1, c, "SetDefaultNamesSeparator");
    SetDefaultNames1 =
        addEntry(Configuration1, c, "SetDefaultNames1", QStringLiteral("Set Default Names"));
    addSeparator(Configuration1, c, "CalcLengthSeparator");
    CalcLength1 = addEntry(Configuration1, c, "CalcLength1", QStringLiteral("Calculate Length"));

    PrintoutHeading1 = bar->addMenu(QStringLiteral("&Printout heading"));
    PrintoutHeading1->setObjectName(QStringLiteral("PrintoutHeading1"));
    auto& p = menuEntries_[3];
    OperatorTestSite1 = addEntry(PrintoutHeading1, p, "OperatorTestSite1",
                                 QStringLiteral("&Operator/Test site..."));
    Comments1 = addEntry(PrintoutHeading1, p, "Comments1", QStringLiteral("&Comments..."));

    Help1 = bar->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    auto& h = menuEntries_[4];
    Contents1 = addEntry(Help1, h, "Contents1", QStringLiteral("&Contents..."));
    addSeparator(Help1, h);
    addSeparator(Help1, h);
    addSeparator(Help1, h);
    About1 = addEntry(Help1, h, "About1", QStringLiteral("&About..."));
    Contents1->setShortcut(QKeySequence(Qt::Key_F1));
    Contents1->setShortcutContext(Qt::ApplicationShortcut);

    connect(New1, &QAction::triggered, this, &TForm1::New1Click);
    connect(Open1, &QAction::triggered, this, &TForm1::Open1Click);
    connect(Save1, &QAction::triggered, this, &TForm1::Save1Click);
    connect(SaveAs1, &QAction::triggered, this, &TForm1::SaveAs1Click);
    connect(Export1, &QAction::triggered, this, &TForm1::Export1Click);
    connect(InspectionProtocol1, &QAction::triggered, this, &TForm1::InspectionProtocol1Click);
    connect(PrintPreview1, &QAction::triggered, this, &TForm1::PrintPreview1Click);
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
    connect(ReceiveResults1, &QAction::triggered, this, &TForm1::ReceiveResults1Click);
    connect(ReceiveInto1, &QAction::triggered, this, &TForm1::ReceiveInto1Click);
    connect(InstrumentsData1, &QAction::triggered, this, &TForm1::InstrumentsData1Click);
    connect(COMPort1, &QAction::triggered, this, &TForm1::COMPort1Click);
    connect(SelectLanguage1, &QAction::triggered, this, &TForm1::SelectLanguage1Click);
    connect(OperatorTestSite1, &QAction::triggered, this, &TForm1::OperatorTestSite1Click);
    connect(Comments1, &QAction::triggered, this, &TForm1::Comments1Click);
    connect(Contents1, &QAction::triggered, this, &TForm1::Contents1Click);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
    // Send Structure, Set Default Names and Calculate Length belong to other editions: their
    // entries exist so that the language texts and the configuration find them, hidden and
    // without a command.
}

void TForm1::buildToolBar() {
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(24, 24));
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->toggleViewAction()->setEnabled(false);
    auto add = [this](const char* name, ToolbarGlyph glyph, void (TForm1::*slot)()) {
        QAction* a = ToolBar1->addAction(toolbarGlyph(glyph), QString());
        a->setObjectName(QString::fromLatin1(name));
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        return a;
    };
    IcoNew = add("IcoNew", ToolbarGlyph::New, &TForm1::New1Click);
    IcoOpen = add("IcoOpen", ToolbarGlyph::Open, &TForm1::Open1Click);
    IcoSave = add("IcoSave", ToolbarGlyph::Save, &TForm1::Save1Click);
    IcoSendS = add("IcoSendS", ToolbarGlyph::SendStructure, nullptr); // other editions
    IcoReceiveR = add("IcoReceiveR", ToolbarGlyph::ReceiveResults, &TForm1::ReceiveResults1Click);
    IcoPrint = add("IcoPrint", ToolbarGlyph::Print, &TForm1::PrintPreview1Click);
    IcoProtocol = add("IcoProtocol", ToolbarGlyph::Protocol, &TForm1::InspectionProtocol1Click);
    // The calibration button of other editions: never shown here.
    IcoCalib = ToolBar1->addAction(toolbarGlyph(ToolbarGlyph::Calibration), QString());
    IcoCalib->setObjectName(QStringLiteral("IcoCalib"));
}

void TForm1::buildClientArea() {
    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);

    PanelStruct = new QWidget(central);
    PanelStruct->setObjectName(QStringLiteral("PanelStruct"));
    auto* structLayout = new QVBoxLayout(PanelStruct);
    structLayout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, PanelStruct);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    splitter_->setChildrenCollapsible(false);
    structLayout->addWidget(splitter_);

    Tree = new QTreeView(splitter_);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    Tree->setIndentation(50);
    Tree->setUniformRowHeights(true);
    Tree->setIconSize(QSize(TreeImageSize, TreeImageSize));
    Tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    Tree->setSelectionMode(QAbstractItemView::SingleSelection);
    Tree->setContextMenuPolicy(Qt::PreventContextMenu);
    Tree->viewport()->installEventFilter(this);
    treeModel_ = new InstallationTreeModel(document_.tree(), images_, this);
    treeModel_->setRenameHandler(
        [this](NodeHandle node, const std::string& name) { renameNode(node, name); });
    Tree->setModel(treeModel_);
    connect(Tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { treeSelectionChanged(); });
    connect(treeModel_, &InstallationTreeModel::coreSelectionChanged, this, &TForm1::selectInTree);

    PanelTabelaV = new QWidget(splitter_);
    PanelTabelaV->setObjectName(QStringLiteral("PanelTabelaV"));
    viewStack_ = new QStackedLayout(PanelTabelaV);
    panelCaption_ = new QLabel(PanelTabelaV);
    panelCaption_->setObjectName(QStringLiteral("PanelTabelaVCaption"));
    panelCaption_->setAlignment(Qt::AlignCenter);
    panelCaption_->setWordWrap(true);
    TabelaV = new TStringGridAll(PanelTabelaV);
    TabelaV->setObjectName(QStringLiteral("TabelaV"));
    TabelaV->setContextMenuPolicy(Qt::CustomContextMenu);
    viewStack_->addWidget(panelCaption_);
    viewStack_->addWidget(TabelaV);
    viewStack_->setCurrentWidget(panelCaption_);

    Popup1 = new QMenu(this);
    Popup1->setObjectName(QStringLiteral("Popup1"));
    Copy1 = Popup1->addAction(QStringLiteral("&Copy"));
    Copy1->setObjectName(QStringLiteral("Copy1"));
    Popup1->addSeparator();
    Paste1 = Popup1->addAction(QStringLiteral("&Paste"));
    Paste1->setObjectName(QStringLiteral("Paste1"));
    Popup1->addSeparator();
    InsertRow1 = Popup1->addAction(QStringLiteral("&Insert Row"));
    InsertRow1->setObjectName(QStringLiteral("InsertRow1"));
    DeleteRow1 = Popup1->addAction(QStringLiteral("&Delete Row"));
    DeleteRow1->setObjectName(QStringLiteral("DeleteRow1"));
    connect(Copy1, &QAction::triggered, this, &TForm1::Copy1Click);
    connect(Popup1, &QMenu::aboutToShow, this, &TForm1::Popup1Popup);
    connect(TabelaV, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        TabelaV->setFocus(Qt::PopupFocusReason);
        Popup1->popup(TabelaV->viewport()->mapToGlobal(pos));
    });
    // Copy also answers the usual key while the results view has the focus.
    auto* copyKey = new QAction(TabelaV);
    copyKey->setShortcut(QKeySequence::Copy);
    copyKey->setShortcutContext(Qt::WidgetShortcut);
    connect(copyKey, &QAction::triggered, this, &TForm1::Copy1Click);
    TabelaV->addAction(copyKey);

    splitter_->addWidget(Tree);
    splitter_->addWidget(PanelTabelaV);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({300, 700});

    centralLayout->addWidget(PanelStruct);
    PanelStruct->hide();
    setCentralWidget(central);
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

QAction* TForm1::menuEntry(int menu, int item) const {
    if (menu < 0 || menu >= static_cast<int>(menuEntries_.size()))
        return nullptr;
    const auto& entries = menuEntries_[static_cast<size_t>(menu)];
    if (item < 0 || item >= static_cast<int>(entries.size()))
        return nullptr;
    return entries[static_cast<size_t>(item)];
}

std::vector<QAction*> TForm1::visibleToolButtons() const {
    std::vector<QAction*> visible;
    for (QAction* a : ToolBar1->actions()) {
        if (a->isVisible() && !a->isSeparator())
            visible.push_back(a);
    }
    return visible;
}

QString TForm1::panelCaption() const {
    return panelCaption_->text();
}

// Right-clicking the tree selects the node under the pointer; on empty space nothing
// happens and no menu opens.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            const QModelIndex index = Tree->indexAt(mouse->position().toPoint());
            if (index.isValid())
                Tree->setCurrentIndex(index);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- start-up, language, configuration ------------------------------------------------------

bool TForm1::startUp() {
    if (!takeLanguage(session_.startUp()))
        return false;
    SelectLanguage->setLanguages(session_.language().displayNames());
    SelectLanguage->setItemIndex(session_.language().itemIndex());
    afterConfiguration();
    splitter_->setSizes({Configuration::InitialTreeWidth, 700});

    Margins->load();
    session_.loadUserSettings();
    applyMenuVisibility();
    applyViewFont();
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
            if (t.window == "TForm1" && t.control == "MainMenu1") {
                const QString text = toDisplay(t.text);
                if (t.item < 0) {
                    static constexpr std::array<QMenu * TForm1::*, 5> menus = {
                        &TForm1::File1, &TForm1::Instrument1, &TForm1::Configuration1,
                        &TForm1::PrintoutHeading1, &TForm1::Help1};
                    if (t.index >= 0 && t.index < 5)
                        (this->*menus[static_cast<size_t>(t.index)])->setTitle(text);
                } else if (QAction* a = menuEntry(t.index, t.item); a && !a->isSeparator()) {
                    a->setText(text);
                }
                break;
            }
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
    const QString protocolText = toDisplay(ownKeyText(program_.texts(), "&InspectionProtocol_30"));
    InspectionProtocol1->setText(protocolText);
    ReceiveInto1->setText(toDisplay(ownKeyText(program_.texts(), "&ReceiveInto_30")));
    IcoProtocol->setToolTip(
        QString(protocolText).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    undo_->applyTexts();
    if (protocol_)
        protocol_->applyTexts();
    refreshCaption();
    refreshView();
}

// Unsaved changes show as Qt's modified mark; a "[*]" in a file name is doubled to stay text.
void TForm1::refreshCaption() {
    QString caption = toDisplay(document().caption());
    caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(caption + QStringLiteral("[*]"));
    setWindowModified(!document().saved());
}

void TForm1::applyMenuVisibility() {
    const MenuVisibility v = menuVisibility();
    for (MenuEntry e : v.hiddenMenuEntries) {
        const char* name = nullptr;
        switch (e) {
        case MenuEntry::FileNew:
            name = "New1";
            break;
        case MenuEntry::SendStructure:
            name = "SendStructure1";
            break;
        case MenuEntry::SendStructureSeparator:
            name = "SendStructureSeparator";
            break;
        case MenuEntry::SetDefaultNames:
            name = "SetDefaultNames1";
            break;
        case MenuEntry::SetDefaultNamesSeparator:
            name = "SetDefaultNamesSeparator";
            break;
        case MenuEntry::CalculateLength:
            name = "CalcLength1";
            break;
        case MenuEntry::CalculateLengthSeparator:
            name = "CalcLengthSeparator";
            break;
        }
        if (QAction* a = findChild<QAction*>(QString::fromLatin1(name)))
            a->setVisible(false);
    }
    auto action = [this](ToolButton b) {
        switch (b) {
        case ToolButton::New:
            return IcoNew;
        case ToolButton::Open:
            return IcoOpen;
        case ToolButton::Save:
            return IcoSave;
        case ToolButton::SendStructure:
            return IcoSendS;
        case ToolButton::ReceiveResults:
            return IcoReceiveR;
        case ToolButton::Print:
            return IcoPrint;
        case ToolButton::Calibration:
            return IcoCalib;
        }
        return static_cast<QAction*>(nullptr);
    };
    // The visible buttons go left to right in the configured order, the others after them.
    const QList<QAction*> all = ToolBar1->actions();
    for (QAction* a : all)
        ToolBar1->removeAction(a);
    for (ToolButton b : v.toolbar) {
        QAction* a = action(b);
        a->setVisible(true);
        ToolBar1->addAction(a);
    }
    // The inspection protocol is no part of the configured toolbar: it follows it.
    ToolBar1->addAction(IcoProtocol);
    for (ToolButton b : v.hiddenToolButtons) {
        QAction* a = action(b);
        a->setVisible(false);
        ToolBar1->addAction(a);
    }
}

void TForm1::applyViewFont() {
    // The defaults are ViewFont's, as zarnctl has them, not the desktop's own font size, so
    // the preview and `zarnctl report` compose the same pages.
    const ViewFont vf = readViewFont(program_.settings(), ViewFont{});
    QFont f(QString::fromStdString(vf.name), vf.size);
    f.setStyleHint(QFont::TypeWriter);
    f.setBold(vf.bold);
    TabelaV->setGridFont(f);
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

// --- tree and results view ---------------------------------------------------------------

void TForm1::treeSelectionChanged() {
    const NodeHandle node = treeModel_->nodeOf(Tree->currentIndex());
    // The core's own choice (selectInTree) is already shown.
    if (node == document_.tree().selected())
        return;
    document_.tree().setSelected(node);
    refreshView();
}

void TForm1::selectInTree(NodeHandle node) {
    const QModelIndex index = treeModel_->indexOf(node);
    if (index.isValid())
        Tree->setCurrentIndex(index);
    else
        Tree->selectionModel()->clearCurrentIndex();
    if (document_.tree().isValid(node) || node == NoNode) {
        PanelStruct->setVisible(!document_.tree().empty());
        refreshView();
    }
}

void TForm1::refreshView() {
    const ResultsViewContent content = document_.resultsView();
    fillViewGrid(TabelaV->cells(), content, document_.viewHeadings(), defaultColumnRoles());
    if (compare_)
        compare_->markView(TabelaV->cells(), content);
    TabelaV->reload();
    panelCaption_->setText(toDisplay(content.panelCaption));
    viewStack_->setCurrentWidget(content.rows.empty() ? static_cast<QWidget*>(panelCaption_)
                                                      : static_cast<QWidget*>(TabelaV));
}

void TForm1::renameNode(NodeHandle node, const std::string& name) {
    if (document_.tree().isValid(node) && sanitiseNodeName(name) != document_.tree().text(node))
        undo_->push(renameCommand(document_, node, name));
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
