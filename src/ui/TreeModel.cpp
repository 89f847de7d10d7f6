// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TreeModel.h"

#include "print/DisplayText.h"

namespace zarn {

// Registers as an observer at once, so every tree change from then on reaches the model's signals.
InstallationTreeModel::InstallationTreeModel(InstallationTree& tree, const TreeImages& images,
                                             QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), images_(images) {
    tree_.addObserver(this);
}

// Unregisters only while attached, because detach() has already removed the observer.
InstallationTreeModel::~InstallationTreeModel() {
    if (!detached_)
        tree_.removeObserver(this);
}

// Removes the observer and sets detached_ inside one reset. When endResetModel makes the view ask
// again, rowCount returns 0 and index() returns nothing. A second call does nothing.
void InstallationTreeModel::detach() {
    if (detached_)
        return;
    beginResetModel();
    tree_.removeObserver(this);
    detached_ = true;
    endResetModel();
}

// Mirror of detach(): after the reset, the view reads the tree as it is now.
void InstallationTreeModel::attach() {
    if (!detached_)
        return;
    beginResetModel();
    tree_.addObserver(this);
    detached_ = false;
    endResetModel();
    // The view lost its current node with the reset; the tree's own choice comes back.
    if (tree_.selected() != NoNode)
        emit coreSelectionChanged(tree_.selected());
}

// The internal id carries the node handle. An invalid parent maps to NoNode, which the tree takes
// as the root. A parent whose node has gone invalid yields no children.
QModelIndex InstallationTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (detached_ || column != 0 || row < 0)
        return {};
    const NodeHandle p = nodeOf(parent);
    if (parent.isValid() && p == NoNode)
        return {};
    if (row >= tree_.childCount(p))
        return {};
    return createIndex(row, 0, static_cast<quintptr>(tree_.child(p, row)));
}

// When the tree reports NoNode as the parent, indexOf returns an invalid index, which is the
// model's root.
QModelIndex InstallationTreeModel::parent(const QModelIndex& child) const {
    const NodeHandle node = nodeOf(child);
    if (node == NoNode)
        return {};
    return indexOf(tree_.parent(node));
}

// Only column 0 has children, so any parent in a later column reports none.
int InstallationTreeModel::rowCount(const QModelIndex& parent) const {
    if (detached_ || parent.column() > 0)
        return 0;
    const NodeHandle p = nodeOf(parent);
    if (parent.isValid() && p == NoNode)
        return 0;
    return tree_.childCount(p);
}

int InstallationTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

// Display and edit roles give the same converted name, so the editor opens on the text that was
// shown. The image index from the tree goes through TreeImages, which gives a null icon when it is
// out of range.
QVariant InstallationTreeModel::data(const QModelIndex& index, int role) const {
    const NodeHandle node = nodeOf(index);
    if (node == NoNode)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return toDisplay(tree_.text(node));
    case Qt::DecorationRole:
        return images_.icon(tree_.image(node));
    default:
        return {};
    }
}

// Converts the edited text back to stored form, passing the node's current stored text along. The
// tree itself is not changed here; the handler must rename the node. Returns true even when no
// handler is set.
bool InstallationTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const NodeHandle node = nodeOf(index);
    if (role != Qt::EditRole || node == NoNode)
        return false;
    const std::string name = toStored(value.toString(), tree_.text(node));
    if (onRename_)
        onRename_(node, name);
    return true;
}

Qt::ItemFlags InstallationTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Names are always edited in place (this family's configuration allows it); the tree is
    // disabled while a job runs.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// The row comes from the node's place in its parent. A stale or removed handle gives an invalid
// index.
QModelIndex InstallationTreeModel::indexOf(NodeHandle node) const {
    if (detached_ || node == NoNode || !tree_.isValid(node))
        return {};
    return createIndex(tree_.indexInParent(node), 0, static_cast<quintptr>(node));
}

// Rechecks the handle, so an index kept across a removal resolves to NoNode and not to a dead
// node.
NodeHandle InstallationTreeModel::nodeOf(const QModelIndex& index) const {
    if (detached_ || !index.isValid())
        return NoNode;
    const auto node = static_cast<NodeHandle>(index.internalId());
    return tree_.isValid(node) ? node : NoNode;
}

// The tree calls this before an insert and nodeInserted after it; each pair covers exactly one
// row.
void InstallationTreeModel::nodeAboutToBeInserted(NodeHandle parent, int row) {
    beginInsertRows(indexOf(parent), row, row);
}

void InstallationTreeModel::nodeInserted(NodeHandle) {
    endInsertRows();
}

void InstallationTreeModel::nodeAboutToBeRemoved(NodeHandle parent, int row) {
    beginRemoveRows(indexOf(parent), row, row);
}

// Closes the removal opened by nodeAboutToBeRemoved.
void InstallationTreeModel::nodeRemoved(NodeHandle, int) {
    endRemoveRows();
}

// Closes the reset that treeAboutToBeReplaced opened.
void InstallationTreeModel::treeReplaced() {
    endResetModel();
    // The view lost its current node with the reset; the tree's own choice comes back.
    if (tree_.selected() != NoNode)
        emit coreSelectionChanged(tree_.selected());
}

// Emits only for a node that has a valid index; nothing is sent for unknown handles.
void InstallationTreeModel::nodeChanged(NodeHandle node) {
    const QModelIndex i = indexOf(node);
    if (i.isValid())
        emit dataChanged(i, i);
}

} // namespace zarn
