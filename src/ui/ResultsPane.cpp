// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ResultsPane.h"

#include "core/app/Configuration.h"
#include "core/app/ResultsView.h"
#include "core/base/IniFile.h"
#include "core/document/Document.h"
#include "print/DisplayText.h"
#include "ui/CompareMode.h"
#include "ui/DocumentUndo.h"
#include "ui/EditCommands.h"
#include "ui/JobRunner.h"
#include "ui/StringGridAll.h"
#include "ui/TreeImages.h"
#include "ui/TreeModel.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QStackedLayout>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

namespace zarn {

ResultsPane::ResultsPane(Document& document, DocumentUndo& undo, JobRunner& runner,
                         TreeImages& images, QWidget* parent)
    : QWidget(parent), document_(document), undo_(undo) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PanelStruct = new QWidget(this);
    PanelStruct->setObjectName(QStringLiteral("PanelStruct"));
    auto* structLayout = new QVBoxLayout(PanelStruct);
    structLayout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, PanelStruct);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    // No pane can be dragged down to zero width.
    splitter_->setChildrenCollapsible(false);
    structLayout->addWidget(splitter_);
    // The tree and the view are created with splitter_ as parent, so the splitter must exist
    // first. The addWidget calls below put the tree on the left and the view on the right.
    buildTree(images);
    buildView();
    splitter_->addWidget(Tree);
    splitter_->addWidget(PanelTabelaV);
    // On resize, the extra width goes to the results view and the tree keeps its own.
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({300, 700});
    layout->addWidget(PanelStruct);
    // Hidden until structureMade, structureRead, received or selectInTree shows it.
    PanelStruct->hide();
    runner.disableWhileBusy(Tree);
    // A name still being typed becomes its rename before a command runs.
    connect(&undo_, &DocumentUndo::openEditsWanted, this,
            [this] { DocumentUndo::commitOpenEditor(*Tree); });
}

// The tree model watches the document's tree, which may go before this pane's children do.
ResultsPane::~ResultsPane() {
    delete treeModel_;
}

void ResultsPane::buildTree(TreeImages& images) {
    Tree = new QTreeView(splitter_);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    Tree->setIndentation(50);
    Tree->setUniformRowHeights(true);
    Tree->setIconSize(QSize(TreeImageSize, TreeImageSize));
    // Editing starts by clicking an already selected node or pressing the edit key; the model
    // hands the name to renameNode.
    Tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    Tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Together with eventFilter, this ensures a right click in the tree opens no menu.
    Tree->setContextMenuPolicy(Qt::PreventContextMenu);
    // Mouse presses arrive at the viewport, not at the view itself.
    Tree->viewport()->installEventFilter(this);
    treeModel_ = new InstallationTreeModel(document_.tree(), images, this);
    treeModel_->setRenameHandler(
        [this](NodeHandle node, const std::string& name) { renameNode(node, name); });
    Tree->setModel(treeModel_);
    // The user's choice in the tree goes to the core through treeSelectionChanged.
    connect(Tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { treeSelectionChanged(); });
    // The core's own choice comes back through selectInTree.
    connect(treeModel_, &InstallationTreeModel::coreSelectionChanged, this,
            &ResultsPane::selectInTree);
}

void ResultsPane::buildView() {
    PanelTabelaV = new QWidget(splitter_);
    PanelTabelaV->setObjectName(QStringLiteral("PanelTabelaV"));
    // The stack shows either the caption or the grid, never both.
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
    // Copy1 is kept visible by Popup1Popup; the other entries are hidden there.
    Copy1 = Popup1->addAction(QStringLiteral("&Copy"));
    Copy1->setObjectName(QStringLiteral("Copy1"));
    Popup1->addSeparator();
    QAction* paste = Popup1->addAction(QStringLiteral("&Paste"));
    paste->setObjectName(QStringLiteral("Paste1"));
    Popup1->addSeparator();
    QAction* insertRow = Popup1->addAction(QStringLiteral("&Insert Row"));
    insertRow->setObjectName(QStringLiteral("InsertRow1"));
    QAction* deleteRow = Popup1->addAction(QStringLiteral("&Delete Row"));
    deleteRow->setObjectName(QStringLiteral("DeleteRow1"));
    connect(Copy1, &QAction::triggered, this, &ResultsPane::Copy1Click);
    connect(Popup1, &QMenu::aboutToShow, this, &ResultsPane::Popup1Popup);
    connect(TabelaV, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The focus is set first because Copy1Click copies only while TabelaV has the focus.
        TabelaV->setFocus(Qt::PopupFocusReason);
        Popup1->popup(TabelaV->viewport()->mapToGlobal(pos));
    });
    // Copy also answers the usual key while the results view has the focus.
    auto* copyKey = new QAction(TabelaV);
    copyKey->setShortcut(QKeySequence::Copy);
    // The key works only while TabelaV has the focus, so it does not fire in the tree.
    copyKey->setShortcutContext(Qt::WidgetShortcut);
    connect(copyKey, &QAction::triggered, this, &ResultsPane::Copy1Click);
    TabelaV->addAction(copyKey);
}

// Adds the compare panel as the splitter's third pane and keeps a pointer to it, so that
// refreshView marks the grid from then on.
void ResultsPane::placeComparison(CompareMode& compare) {
    compare_ = &compare;
    splitter_->addWidget(compare.PanelCompare);
    connect(TabelaV->selectionModel(), &QItemSelectionModel::currentChanged, &compare,
            [&compare](const QModelIndex& index) {
                // No current row is passed on as -1.
                compare.viewRowChanged(index.isValid() ? index.row() : -1);
            });
    // A view filled again has no chosen row.
    connect(TabelaV->model(), &QAbstractItemModel::modelReset, &compare,
            [&compare] { compare.viewRowChanged(-1); });
    // When it comes, the pane takes a quarter of the width from the results view (a file's
    // path wraps one word per line in less); the user may move the splitter.
    connect(&compare, &CompareMode::paneShown, this, [this, &compare](int minWidth) {
        QList<int> sizes = splitter_->sizes();
        const int index = splitter_->indexOf(compare.PanelCompare);
        const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
        // The pane needs a left neighbour, and the sizes are only meaningful once the splitter has
        // a width.
        if (index > 0 && total > 0) {
            // With sizes {300, 700, 0} and a minWidth of 200: total is 1000, and pane is max(200,
            // 250) = 250. The view becomes max(1, 700 + 0 - 250) = 450, giving {300, 450, 250}.
            const int pane = std::max(minWidth, total / 4);
            sizes[index - 1] = std::max(1, sizes[index - 1] + sizes[index] - pane);
            sizes[index] = pane;
            splitter_->setSizes(sizes);
        }
    });
    connect(&compare, &CompareMode::viewChanged, this, &ResultsPane::refreshView);
}

QString ResultsPane::panelCaption() const {
    return panelCaption_->text();
}

bool ResultsPane::showsStructure() const {
    return !PanelStruct->isHidden();
}

void ResultsPane::applySettings(const PrivateProfile& settings) {
    // The tree goes back to its configured width; the 700 only sets the view's share against it.
    splitter_->setSizes({Configuration::InitialTreeWidth, 700});
    // The defaults are ViewFont's, as zarnctl has them, not the desktop's own font size, so
    // the preview and `zarnctl report` compose the same pages.
    const ViewFont vf = readViewFont(settings, ViewFont{});
    QFont f(QString::fromStdString(vf.name), vf.size);
    // The TypeWriter hint makes Qt choose a fixed-pitch substitute when the named font is missing.
    f.setStyleHint(QFont::TypeWriter);
    f.setBold(vf.bold);
    TabelaV->setGridFont(f);
}

// Right-clicking the tree selects the node under the pointer; on empty space nothing
// happens and no menu opens.
bool ResultsPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            const QModelIndex index = Tree->indexAt(mouse->position().toPoint());
            if (index.isValid())
                Tree->setCurrentIndex(index);
            // The right press is consumed on empty space too, so the view never acts on it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- the structure shown --------------------------------------------------------------------

void ResultsPane::structureMade() {
    // Shows the panel only; unlike structureRead, it neither expands nor selects.
    PanelStruct->show();
}

void ResultsPane::structureRead() {
    PanelStruct->show();
    // Expanding and selecting come before the family check, which may hide the panel again.
    expandFirstNode();
    selectInTree(document_.tree().firstNode());
    // Results of another instrument family are not shown. A file that is no structure file
    // leaves the family of the results in memory, and with it the panel, as it was.
    PanelStruct->setVisible(document_.dataFamilyCode() == Configuration::FamilyCode);
    refreshView();
}

void ResultsPane::received(std::optional<bool> familyMatches) {
    // An empty familyMatches means no results were shown; then the view is only refreshed.
    if (familyMatches) {
        // A match shows the panel, but a mismatch does not hide one that is already shown.
        if (*familyMatches && PanelStruct->isHidden())
            PanelStruct->show();
        expandFirstNode(); // the rebuild has selected it
    }
    refreshView();
}

void ResultsPane::treeReplaced() {
    expandFirstNode();
}

void ResultsPane::expandFirstNode() {
    const NodeHandle first = document_.tree().firstNode();
    // An empty tree gives NoNode, and nothing is expanded.
    if (first != NoNode)
        Tree->expandRecursively(treeModel_->indexOf(first));
}

// --- tree and results view ------------------------------------------------------------------

void ResultsPane::treeSelectionChanged() {
    const NodeHandle node = treeModel_->nodeOf(Tree->currentIndex());
    // The core's own choice (selectInTree) is already shown.
    if (node == document_.tree().selected())
        return;
    // The core is told first, so refreshView reads the new selection.
    document_.tree().setSelected(node);
    refreshView();
}

void ResultsPane::selectInTree(NodeHandle node) {
    const QModelIndex index = treeModel_->indexOf(node);
    if (index.isValid())
        Tree->setCurrentIndex(index);
    else
        Tree->selectionModel()->clearCurrentIndex();
    // A stale handle changes neither the panel nor the view; NoNode still refreshes them.
    if (document_.tree().isValid(node) || node == NoNode) {
        // The panel is shown exactly when the tree has nodes.
        PanelStruct->setVisible(!document_.tree().empty());
        refreshView();
    }
}

void ResultsPane::refreshView() {
    const ResultsViewContent content = document_.resultsView();
    fillViewGrid(TabelaV->cells(), content, document_.viewHeadings(), defaultColumnRoles());
    // The comparison marks go into the cells after they are filled and before reload, so the
    // reload shows them.
    if (compare_)
        compare_->markView(TabelaV->cells(), content);
    TabelaV->reload();
    panelCaption_->setText(toDisplay(content.panelCaption));
    // An empty result shows the caption in place of the grid.
    viewStack_->setCurrentWidget(content.rows.empty() ? static_cast<QWidget*>(panelCaption_)
                                                      : static_cast<QWidget*>(TabelaV));
}

void ResultsPane::renameNode(NodeHandle node, const std::string& name) {
    // The name is compared after sanitising, so a name that sanitises to the current one makes no
    // undo step.
    if (document_.tree().isValid(node) && sanitiseNodeName(name) != document_.tree().text(node))
        undo_.push(renameCommand(document_, node, name));
}

void ResultsPane::Copy1Click() {
    // When the view lacks the focus, the clipboard is set to empty text.
    QGuiApplication::clipboard()->setText(
        window()->focusWidget() == TabelaV ? TabelaV->copiedText(Odlozisce) : QString());
}

// The results view offers Copy alone.
void ResultsPane::Popup1Popup() {
    const QList<QAction*> actions = Popup1->actions();
    // Separators are actions too, so they are hidden along with Paste, Insert Row and Delete Row.
    for (QAction* a : actions)
        a->setVisible(a == Copy1);
}

} // namespace zarn
