// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's client area: the installation tree beside the results view of its chosen
// place (for a place without results, the panel's caption in its stead), the view's context
// menu with Copy, and the comparison's pane beside the view once the main window places it.
//
// Both show the document. The pane keeps the view in step with the tree's selection, renames a
// place through the undo history, and decides whether the structure shows at all: it shows
// once there is a tree, and results of another instrument family are not shown (the
// family-code rule). While a job runs the tree is disabled.
#pragma once

#include "core/app/InstallationTree.h"
#include "core/grid/Odlozisce.h"

#include <QString>
#include <QWidget>
#include <optional>
#include <string>

class QLabel;
class QMenu;
class QAction;
class QSplitter;
class QStackedLayout;
class QTreeView;

namespace zarn {

class CompareMode;
class Document;
class DocumentUndo;
class InstallationTreeModel;
class JobRunner;
class PrivateProfile;
class TStringGridAll;
class TreeImages;

class ResultsPane : public QWidget {
    Q_OBJECT
public:
    ResultsPane(Document& document, DocumentUndo& undo, JobRunner& runner, TreeImages& images,
                QWidget* parent = nullptr);
    ~ResultsPane() override;

    InstallationTreeModel* treeModel() const { return treeModel_; }
    TStringGridAll& view() const { return *TabelaV; }
    // The caption shown in the view's stead while it has no rows.
    QString panelCaption() const;
    // Whether the structure shows (Save and Save As have nothing to save without it).
    bool showsStructure() const;

    // Refills the results view for the selected node.
    void refreshView();
    // Renames a node and the matching rows and pages: one step of the undo history.
    void renameNode(NodeHandle node, const std::string& name);
    // File › New made a structure: it shows.
    void structureMade();
    // A structure file was read into the document: the structure shows, its first node opened
    // and chosen, unless the results are of another instrument family.
    void structureRead();
    // A reception gave the document what came; `familyMatches` once results were shown.
    void received(std::optional<bool> familyMatches);
    // A reception's step was made or undone: the tree, replaced whole, shows as a reception
    // shows it.
    void treeReplaced();
    // The view's font, and the tree's width at start-up, from the settings.
    void applySettings(const PrivateProfile& settings);
    // The comparison's pane goes beside the results view and follows its chosen row; when it
    // comes, it takes a share of the width.
    void placeComparison(CompareMode& compare);

public slots:
    // Copies the selected cells in the clipboard format of the results table; without the
    // focus on the results view the clipboard is emptied.
    void Copy1Click();
    void Popup1Popup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTree(TreeImages& images);
    void buildView();
    void treeSelectionChanged();
    void selectInTree(NodeHandle node);
    // Opens the first node with all its descendants.
    void expandFirstNode();

    Document& document_;
    DocumentUndo& undo_;
    CompareMode* compare_ = nullptr;
    TOdlozisce Odlozisce;

    // Named as the program knows them; tests find them by these names.
    QWidget* PanelStruct = nullptr;
    QSplitter* splitter_ = nullptr;
    QTreeView* Tree = nullptr;
    InstallationTreeModel* treeModel_ = nullptr;
    QWidget* PanelTabelaV = nullptr;
    QStackedLayout* viewStack_ = nullptr;
    QLabel* panelCaption_ = nullptr;
    TStringGridAll* TabelaV = nullptr;
    QMenu* Popup1 = nullptr;
    QAction* Copy1 = nullptr;
};

} // namespace zarn
