// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/InstallationTree.h"

#include "core/base/TextRoutines.h"

#include <algorithm>
#include <array>

namespace zarn {

namespace {

// `level` is the tree level a kind belongs on: 1 is a root, 2 is under a root, 3 is one further
// down. `image` indexes kImageNames, and -1 means no image.
struct KindRow {
    int level;
    int image;
};

// Index = kind code.
constexpr std::array<KindRow, 14> kKinds{{
    {1, -1}, // 0: not initialised, or a file line without TAB: no level, placed as a root
    {1, 0},  // OBJECT
    {1, 0},  // OBJECTIT
    {2, 1},  // BLOCK
    {2, 2},  // STRELOVOD
    {2, 3},  // GIP
    {2, 14}, // CIRCUIT
    {3, 4},  // FUSE
    {3, 5},  // STEBER
    {3, 6},  // POVEZAVA 1
    {3, 7},  // POVEZAVA 2
    {3, 8},  // OZEMLJITEV
    {3, 9},  // RCD
    {3, 15}, // PARTICULAR
}};

// The measurement codes allowed per leaf kind, returned by measurementCodes; PARTICULAR accepts
// every code from 1 to 16.
constexpr std::array<int, 8> kFuseCodes{1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<int, 3> kSteberCodes{11, 12, 13};
constexpr std::array<int, 1> kPovezava1Codes{14};
constexpr std::array<int, 2> kPovezava2Codes{15, 16};
constexpr std::array<int, 1> kOzemljitevCodes{17};
constexpr std::array<int, 3> kRcdCodes{9, 10, 18};
constexpr std::array<int, 16> kParticularCodes{1, 2,  3,  4,  5,  6,  7,  8,
                                               9, 10, 11, 12, 13, 14, 15, 16};

// Indexed by image number from kKinds.
constexpr std::array<std::string_view, TreeImageCount> kImageNames{
    "HISA", "BLOK", "STRELA", "GIP",       "FUSE",       "STEBER",   "CONN1",   "CONN2",
    "GND",  "RCD",  "CANCEL", "BLUE_KROG", "GREEN_KROG", "RED_KROG", "KVADRAT", "GREEN_SMALL_KROG"};

} // namespace

// Kinds past the table get level 1, so TreePlacer places them as roots.
int kindLevel(uint8_t kind) {
    return kind < kKinds.size() ? kKinds[kind].level : 1;
}

int kindImage(uint8_t kind) {
    return kind < kKinds.size() ? kKinds[kind].image : -1;
}

// Relies on the leaf kinds having the contiguous codes kind::Fuse through kind::Particular.
bool isLeafKind(uint8_t kind) {
    return kind >= kind::Fuse && kind <= kind::Particular;
}

// The spans view static arrays, so they stay valid; non-leaf kinds get an empty span.
std::span<const int> measurementCodes(uint8_t k) {
    switch (k) {
    case kind::Fuse:
        return kFuseCodes;
    case kind::Steber:
        return kSteberCodes;
    case kind::Povezava1:
        return kPovezava1Codes;
    case kind::Povezava2:
        return kPovezava2Codes;
    case kind::Ozemljitev:
        return kOzemljitevCodes;
    case kind::Rcd:
        return kRcdCodes;
    case kind::Particular:
        return kParticularCodes;
    default:
        return {};
    }
}

// An out-of-range index gives an empty view.
std::string_view treeImageName(int index) {
    return index >= 0 && index < TreeImageCount ? kImageNames[static_cast<size_t>(index)]
                                                : std::string_view{};
}

// `row` must always equal the node's index in its parent's children, or in roots_ for a root;
// deleteNode renumbers later siblings to keep this.
struct InstallationTree::Node {
    std::string text;
    TMyElementInfo info;
    int image = -1;
    int selectedImage = -1;
    NodeHandle parent = NoNode;
    int row = 0; // index among the parent's children
    std::vector<NodeHandle> children;
};

InstallationTree::InstallationTree() = default;
InstallationTree::~InstallationTree() = default;

// Null and already registered observers are ignored, so each observer hears each event once.
void InstallationTree::addObserver(TreeObserver* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void InstallationTree::removeObserver(TreeObserver* observer) {
    std::erase(observers_, observer);
}

// Handle h lives at nodes_[h - 1]. A deleted node's slot is reset to null, and createNode only
// appends, so a deleted handle is never reused and stays invalid.
InstallationTree::Node* InstallationTree::node(NodeHandle h) {
    return h != NoNode && h <= nodes_.size() ? nodes_[h - 1].get() : nullptr;
}

const InstallationTree::Node* InstallationTree::node(NodeHandle h) const {
    return h != NoNode && h <= nodes_.size() ? nodes_[h - 1].get() : nullptr;
}

// NoNode, or an invalid parent, selects the root list.
std::vector<NodeHandle>& InstallationTree::childList(NodeHandle parent) {
    Node* p = node(parent);
    return p ? p->children : roots_;
}

bool InstallationTree::isValid(NodeHandle h) const {
    return node(h) != nullptr;
}

// The revision grows on every structural or content change, together with the change handler.
void InstallationTree::changed() {
    ++revision_;
    if (onChange_)
        onChange_();
}

void InstallationTree::notifyChanged(NodeHandle h) {
    changed();
    for (auto* o : observers_)
        o->nodeChanged(h);
}

NodeHandle InstallationTree::parent(NodeHandle h) const {
    const Node* n = node(h);
    return n ? n->parent : NoNode;
}

// An invalid handle yields the root list; childCount and child check for that case first.
const std::vector<NodeHandle>& InstallationTree::children(NodeHandle h) const {
    const Node* n = node(h);
    return n ? n->children : roots_;
}

// A stale handle reports no children rather than the number of roots.
int InstallationTree::childCount(NodeHandle h) const {
    if (h != NoNode && !node(h))
        return 0;
    return static_cast<int>(children(h).size());
}

NodeHandle InstallationTree::child(NodeHandle h, int row) const {
    if (h != NoNode && !node(h))
        return NoNode;
    const auto& list = children(h);
    return row >= 0 && static_cast<size_t>(row) < list.size() ? list[static_cast<size_t>(row)]
                                                              : NoNode;
}

int InstallationTree::indexInParent(NodeHandle h) const {
    const Node* n = node(h);
    return n ? n->row : -1;
}

// A root has depth 0 and a child of a root has depth 1; an invalid handle gives -1.
int InstallationTree::depth(NodeHandle h) const {
    int d = -1;
    for (const Node* n = node(h); n; n = node(n->parent))
        ++d;
    return d;
}

// The last node in display order: the deepest last descendant of the last root.
NodeHandle InstallationTree::lastNode() const {
    if (roots_.empty())
        return NoNode;
    NodeHandle h = roots_.back();
    while (!node(h)->children.empty())
        h = node(h)->children.back();
    return h;
}

NodeHandle InstallationTree::rootOf(NodeHandle h) const {
    const Node* n = node(h);
    if (!n)
        return NoNode;
    while (n->parent != NoNode) {
        h = n->parent;
        n = node(h);
    }
    return h;
}

// Pre-order without recursion. Children are pushed in reverse, so the first child pops first:
// roots A and B, with A having A1, give A, A1, B.
std::vector<NodeHandle> InstallationTree::allNodes() const {
    std::vector<NodeHandle> out;
    out.reserve(nodeCount_);
    std::vector<NodeHandle> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        NodeHandle h = stack.back();
        stack.pop_back();
        out.push_back(h);
        const auto& ch = node(h)->children;
        stack.insert(stack.end(), ch.rbegin(), ch.rend());
    }
    return out;
}

const std::string& InstallationTree::text(NodeHandle h) const {
    static const std::string empty;
    const Node* n = node(h);
    return n ? n->text : empty;
}

void InstallationTree::setText(NodeHandle h, std::string_view text) {
    if (Node* n = node(h)) {
        n->text.assign(text);
        notifyChanged(h);
    }
}

const TMyElementInfo& InstallationTree::info(NodeHandle h) const {
    static const TMyElementInfo none;
    const Node* n = node(h);
    return n ? n->info : none;
}

void InstallationTree::setInfo(NodeHandle h, TMyElementInfo info) {
    if (Node* n = node(h)) {
        n->info = std::move(info);
        notifyChanged(h);
    }
}

void InstallationTree::setId(NodeHandle h, int32_t id) {
    if (Node* n = node(h)) {
        n->info.Id = id;
        notifyChanged(h);
    }
}

void InstallationTree::setMeasures(NodeHandle h, std::string_view measures) {
    if (Node* n = node(h)) {
        n->info.Measures.assign(measures);
        notifyChanged(h);
    }
}

int InstallationTree::image(NodeHandle h) const {
    const Node* n = node(h);
    return n ? n->image : -1;
}

int InstallationTree::selectedImage(NodeHandle h) const {
    const Node* n = node(h);
    return n ? n->selectedImage : -1;
}

// An invalid parent makes the new node a root. Observers hear the insertion row, which is the end
// of the list, before the node exists. The new handle is nodes_.size() after the push.
NodeHandle InstallationTree::createNode(NodeHandle parent) {
    if (!node(parent))
        parent = NoNode;
    auto& list = childList(parent);
    const int row = static_cast<int>(list.size());
    for (auto* o : observers_)
        o->nodeAboutToBeInserted(parent, row);
    auto n = std::make_unique<Node>();
    n->text = "???";
    n->parent = parent;
    n->row = row;
    nodes_.push_back(std::move(n));
    const auto h = static_cast<NodeHandle>(nodes_.size());
    childList(parent).push_back(h);
    ++nodeCount_;
    changed();
    for (auto* o : observers_)
        o->nodeInserted(h);
    return h;
}

// For a node below a root, only its siblings count; for a root or an invalid handle, every node
// counts. The result is one more than the largest number read after `base` among names starting
// with it, and base + "1" when none is 1 or more.
std::string InstallationTree::automaticName(NodeHandle h, std::string_view base) const {
    // Wide enough that a candidate numbered INT32_MAX still gets a successor.
    int64_t number = 1;
    auto consider = [&](NodeHandle c) {
        const std::string& name = node(c)->text;
        if (c == h || name.size() < base.size() || name.compare(0, base.size(), base) != 0)
            return;
        const int64_t n = text::digitsToInt(std::string_view(name).substr(base.size()));
        if (n >= number)
            number = n + 1;
    };
    const Node* self = node(h);
    if (self && self->parent != NoNode) {
        for (NodeHandle c : node(self->parent)->children)
            consider(c);
    } else {
        for (NodeHandle c : allNodes())
            consider(c);
    }
    return std::string(base) + text::toText(number);
}

// Resets the id and measures as well, and gives the node the kind's image. Without a base name the
// text is "xxx".
void InstallationTree::initialiseNode(NodeHandle h, uint8_t kind, const std::string* baseName) {
    Node* n = node(h);
    if (!n)
        return;
    n->info.Kind = kind;
    n->info.Id = 0;
    n->info.Measures.clear();
    n->image = kindImage(kind);
    n->selectedImage = n->image;
    // The node's own name does not count in its numbering (automaticName skips it).
    n->text = baseName ? automaticName(h, *baseName) : std::string("xxx");
    notifyChanged(h);
}

// Requires a valid handle. Frees the node and all its descendants and clears the selection if it
// lies inside. It does not touch the parent's child list; deleteNode does that for the top node
// only.
void InstallationTree::eraseSubtree(NodeHandle h) {
    Node* n = node(h);
    for (NodeHandle c : n->children)
        eraseSubtree(c);
    if (selected_ == h)
        selected_ = NoNode;
    nodes_[h - 1].reset();
    --nodeCount_;
}

// Observers get the parent and row before the erase. After the erase, later siblings are
// renumbered: deleting row 1 of [a, b, c] makes c row 1. selectionChanged follows nodeRemoved only
// when the selected node was inside the subtree.
void InstallationTree::deleteNode(NodeHandle h) {
    Node* n = node(h);
    if (!n)
        return;
    const NodeHandle parent = n->parent;
    const int row = n->row;
    for (auto* o : observers_)
        o->nodeAboutToBeRemoved(parent, row);
    const NodeHandle oldSelection = selected_;
    eraseSubtree(h);
    auto& list = childList(parent);
    list.erase(list.begin() + row);
    for (size_t i = static_cast<size_t>(row); i < list.size(); ++i)
        node(list[i])->row = static_cast<int>(i);
    changed();
    for (auto* o : observers_)
        o->nodeRemoved(parent, row);
    if (oldSelection != selected_)
        for (auto* o : observers_)
            o->selectionChanged(selected_);
}

// Every node is deleted root by root, so the selection ends as NoNode.
void InstallationTree::clear() {
    setSelected(lastNode());
    while (!roots_.empty())
        deleteNode(roots_.front());
}

// Swaps the contents only: observers, handler and revision stay with each tree. The observers of
// both trees are told before and after the swap. Exchanging a tree with itself does nothing.
void InstallationTree::exchange(InstallationTree& other) {
    if (&other == this)
        return;
    for (auto* tree : {this, &other})
        for (auto* o : tree->observers_)
            o->treeAboutToBeReplaced();
    std::swap(nodes_, other.nodes_);
    std::swap(roots_, other.roots_);
    std::swap(nodeCount_, other.nodeCount_);
    std::swap(selected_, other.selected_);
    for (auto* tree : {this, &other}) {
        tree->changed();
        for (auto* o : tree->observers_)
            o->treeReplaced();
    }
}

// Recreates the nodes in pre-order, so each parent exists in the copy before its children.
// `handles` maps this tree's handles to the copy's, which may differ. Fields are set directly on
// the new nodes without per-node notices, hence the single copy.changed() at the end.
void InstallationTree::copyInto(InstallationTree& copy) const {
    copy.clear();
    std::vector<NodeHandle> handles(nodes_.size() + 1, NoNode); // ours -> the copy's
    for (const NodeHandle h : allNodes()) {
        const Node& n = *node(h);
        const NodeHandle c = copy.createNode(handles[n.parent]);
        Node& made = *copy.node(c);
        made.text = n.text;
        made.info = n.info;
        made.image = n.image;
        made.selectedImage = n.selectedImage;
        handles[h] = c;
    }
    copy.changed();
    copy.setSelected(handles[selected_]);
}

// An invalid handle selects NoNode; observers hear only a real change.
void InstallationTree::setSelected(NodeHandle h) {
    if (!node(h))
        h = NoNode;
    if (h == selected_)
        return;
    selected_ = h;
    for (auto* o : observers_)
        o->selectionChanged(h);
}

// In naming mode 1, object is always 1. A root gives block = its own id at level 1. A deeper node
// gives block = its parent's id, element = its own id and level = depth + 1, so 2 for a child of a
// root. Other modes use up to three ancestors' ids, and a root is level 0.
NodeIds InstallationTree::nodeIds(NodeHandle h, int namingMode) const {
    NodeIds ids;
    const Node* n = node(h);
    if (!n)
        return ids;
    const Node* p = node(n->parent);
    const Node* g = p ? node(p->parent) : nullptr;
    if (namingMode == 1) {
        ids.object = 1;
        if (!p) {
            ids.block = n->info.Id;
            ids.level = 1;
        } else {
            ids.block = p->info.Id;
            ids.element = n->info.Id;
            ids.level = depth(h) + 1;
        }
        return ids;
    }
    if (!p) {
        ids.object = n->info.Id;
        ids.level = 0;
    } else if (!g) {
        ids.object = p->info.Id;
        ids.block = n->info.Id;
        ids.level = 1;
    } else {
        ids.object = g->info.Id;
        ids.block = p->info.Id;
        ids.element = n->info.Id;
        ids.level = depth(h);
    }
    return ids;
}

// Naming mode 1 moves level-3 kinds to level 2. Starting from the last placed node, the walk
// climbs to level wanted - 1. After a FUSE at level 3, a BLOCK (wanted 2) climbs two steps to the
// root and goes under it. Level-1 kinds, or a walk with no node left, make a root. When the last
// node is shallower than wanted - 1, the new node goes directly below it.
NodeHandle TreePlacer::place(uint8_t kind) {
    int wanted = kindLevel(kind);
    if (namingMode_ == 1 && wanted == 3)
        wanted = 2;
    NodeHandle at = last_;
    int level = lastLevel_;
    while (at != NoNode && level > wanted - 1) {
        at = tree_.parent(at);
        --level;
    }
    if (wanted == 1 || at == NoNode) {
        at = NoNode;
        level = 0;
    }
    const NodeHandle h = tree_.createNode(at);
    tree_.initialiseNode(h, kind);
    last_ = h;
    lastLevel_ = level + 1;
    return h;
}

// Tabs and line breaks become spaces, one for one, so the length is unchanged.
std::string sanitiseNodeName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return out;
}

} // namespace zarn
