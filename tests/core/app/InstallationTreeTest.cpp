// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/InstallationTree.h"

#include <gtest/gtest.h>

using namespace zarn;

namespace {

// Name prefix handed to initialiseNode; the tests expect an automatic name made of this prefix
// followed by a number one past the highest number already used after it.
const std::string kObject = "OBJECT";

// Builds a node with a chosen name: it creates the node (NoNode as parent makes a root),
// initialises it with kind k, then overwrites the text. The text must be set last, because
// initialiseNode replaces the text with "xxx" or an automatic name, as the first test shows.
NodeHandle addNamed(InstallationTree& tree, NodeHandle parent, uint8_t k, std::string_view name) {
    const NodeHandle n = tree.createNode(parent);
    tree.initialiseNode(n, k);
    tree.setText(n, name);
    return n;
}

} // namespace

TEST(InstallationTree, CreateAndInitialise) {
    InstallationTree tree;
    int changes = 0;
    // Only some notification is required; the test does not fix how many createNode sends.
    tree.setChangeHandler([&] { ++changes; });
    const NodeHandle root = tree.createNode(NoNode);
    EXPECT_EQ(tree.text(root), "???");
    EXPECT_EQ(tree.image(root), -1);
    EXPECT_EQ(tree.info(root).Kind, 0);
    EXPECT_GT(changes, 0);

    // Id and Measures are filled in beforehand so the checks below can show that initialiseNode
    // puts them back to 0 and empty.
    tree.setId(root, 5);
    tree.setMeasures(root, "1");
    tree.initialiseNode(root, kind::Block);
    EXPECT_EQ(tree.text(root), "xxx");
    EXPECT_EQ(tree.info(root).Kind, kind::Block);
    EXPECT_EQ(tree.info(root).Id, 0);
    EXPECT_EQ(tree.info(root).Measures, "");
    EXPECT_EQ(tree.image(root), 1);
    EXPECT_EQ(tree.selectedImage(root), 1);

    // Initialising NoNode is ignored and adds no node, so the count stays at the one root.
    tree.initialiseNode(NoNode, kind::Object); // nothing happens
    EXPECT_EQ(tree.nodeCount(), 1u);
}

// One automatic-naming case: names planted as roots, names planted as leaves under the first root,
// and the name the next root should get.
struct NamingCase {
    const char* title;
    std::vector<std::string> roots;
    std::vector<std::string> leavesUnderFirstRoot;
    std::string expected;
};

class AutomaticRootName : public testing::TestWithParam<NamingCase> {};

TEST_P(AutomaticRootName, NextNumber) {
    const auto& c = GetParam();
    InstallationTree tree;
    NodeHandle first = NoNode;
    for (const auto& name : c.roots) {
        const NodeHandle r = addNamed(tree, NoNode, kind::Object, name);
        // Only the first root is kept, so all planted leaves hang under it.
        if (first == NoNode)
            first = r;
    }
    for (const auto& name : c.leavesUnderFirstRoot)
        addNamed(tree, first, kind::Particular, name);
    const NodeHandle n = tree.createNode(NoNode);
    // Passing the prefix asks for automatic numbering, unlike addNamed, which sets the text
    // itself.
    tree.initialiseNode(n, kind::Object, &kObject);
    EXPECT_EQ(tree.text(n), c.expected);
}

// Traced cases: with 1 and 7 the result is 8, not the free 2, so gaps are not filled. A name
// without digits adds nothing, and leaf names count as well (9 gives 10). Scattered digits join
// up, so "a1b2" reads as 12 and gives 13. The match is case-sensitive. A number too big to read is
// skipped, leaving 3 to give 4. 2147483647 still gives 2147483648.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutomaticRootName,
    testing::Values(NamingCase{"EmptyTree", {}, {}, "OBJECT1"},
                    NamingCase{"Gap", {"OBJECT1", "OBJECT7"}, {}, "OBJECT8"},
                    NamingCase{"NoDigits", {"OBJECT1", "OBJECTX"}, {}, "OBJECT2"},
                    NamingCase{"LeafAnywhere", {"OBJECT1", "OBJECT7"}, {"OBJECT9"}, "OBJECT10"},
                    NamingCase{"DigitsScattered", {"OBJECTa1b2"}, {}, "OBJECT13"},
                    NamingCase{"CaseSensitive", {"object5"}, {}, "OBJECT1"},
                    NamingCase{
                        "PastThirtyTwoBits", {"OBJECT3", "OBJECT99999999999"}, {}, "OBJECT4"},
                    NamingCase{"LargestNumber", {"OBJECT2147483647"}, {}, "OBJECT2147483648"}),
    [](const auto& info) { return std::string(info.param.title); });

// Automatic numbers count per parent: two FUSE children under A become FUSE1 and FUSE2, while the
// one under B starts again at FUSE1.
TEST(InstallationTree, ChildrenAreNumberedPerParent) {
    InstallationTree tree;
    const std::string fuse = "FUSE";
    const NodeHandle a = addNamed(tree, NoNode, kind::Block, "A");
    const NodeHandle b = addNamed(tree, NoNode, kind::Block, "B");
    NodeHandle last = NoNode;
    // B comes last in the list, so last ends up as B's only child, and lastNode must report it.
    for (NodeHandle parent : {a, a, b}) {
        last = tree.createNode(parent);
        tree.initialiseNode(last, kind::Fuse, &fuse);
    }
    EXPECT_EQ(tree.text(tree.child(a, 0)), "FUSE1");
    EXPECT_EQ(tree.text(tree.child(a, 1)), "FUSE2");
    EXPECT_EQ(tree.text(last), "FUSE1");
    EXPECT_EQ(tree.indexInParent(tree.child(a, 1)), 1);
    EXPECT_EQ(tree.parent(last), b);
    EXPECT_EQ(tree.rootOf(last), b);
    EXPECT_EQ(tree.lastNode(), last);
}

// In naming mode 1, a Particular before any Object becomes a root. Later leaves go under the most
// recent root, even after a level-2 Block. This is why l3 hangs under r2 and not under b.
TEST(InstallationTree, PlacingWithNamingModeOne) {
    InstallationTree tree;
    TreePlacer placer(tree, 1);
    // A leaf before any root becomes a root; later leaves go under the last root.
    const NodeHandle stray = placer.place(kind::Particular);
    const NodeHandle r1 = placer.place(kind::Object);
    const NodeHandle l1 = placer.place(kind::Particular);
    const NodeHandle l2 = placer.place(kind::Fuse);
    const NodeHandle r2 = placer.place(kind::Object);
    const NodeHandle b = placer.place(kind::Block); // level 2: child of the root
    const NodeHandle l3 = placer.place(kind::Particular);
    // Kinds without a level (0: a line without TAB; codes past the table) become roots.
    const NodeHandle none = placer.place(0);
    // The kind-0 node became a root, so this Fuse is placed under it.
    const NodeHandle l4 = placer.place(kind::Fuse);
    const NodeHandle unknown = placer.place(200);

    EXPECT_EQ(tree.parent(stray), NoNode);
    EXPECT_EQ(tree.parent(none), NoNode);
    EXPECT_EQ(tree.parent(l4), none);
    EXPECT_EQ(tree.parent(unknown), NoNode);
    EXPECT_EQ(tree.parent(r1), NoNode);
    EXPECT_EQ(tree.parent(l1), r1);
    EXPECT_EQ(tree.parent(l2), r1);
    EXPECT_EQ(tree.parent(r2), NoNode);
    EXPECT_EQ(tree.parent(b), r2);
    EXPECT_EQ(tree.parent(l3), r2);
    // Placed nodes are initialised without a prefix, so they get the plain "xxx" text and keep
    // their kind.
    EXPECT_EQ(tree.text(l3), "xxx");
    EXPECT_EQ(tree.info(l3).Kind, kind::Particular);
}

// In mode 0 the parent follows the levels. A Fuse straight after an Object goes under the Object.
// A Fuse after a Block goes under that Block. The next Block climbs back to the root.
TEST(InstallationTree, PlacingWithoutNamingMode) {
    InstallationTree tree;
    TreePlacer placer(tree, 0);
    const NodeHandle r = placer.place(kind::Object);
    const NodeHandle leaf = placer.place(kind::Fuse); // deeper than allowed: child of last
    const NodeHandle b = placer.place(kind::Block);
    const NodeHandle f = placer.place(kind::Fuse);
    const NodeHandle b2 = placer.place(kind::Block);
    EXPECT_EQ(tree.parent(leaf), r);
    EXPECT_EQ(tree.parent(b), r);
    EXPECT_EQ(tree.parent(f), b);
    EXPECT_EQ(tree.parent(b2), r);
}

// nodeIds lists the Ids from the root down, followed by the depth as the fourth value. With mode 1
// a leading 1 is added and the depth grows by one, so r gives {1,4,0,1} and c gives {1,4,5,2}.
TEST(InstallationTree, NodeIds) {
    InstallationTree tree;
    const NodeHandle r = addNamed(tree, NoNode, kind::Object, "r");
    const NodeHandle c = addNamed(tree, r, kind::Block, "c");
    const NodeHandle g = addNamed(tree, c, kind::Fuse, "g");
    tree.setId(r, 4);
    tree.setId(c, 5);
    tree.setId(g, 6);
    EXPECT_EQ(tree.nodeIds(r, 0), (NodeIds{4, 0, 0, 0}));
    EXPECT_EQ(tree.nodeIds(c, 0), (NodeIds{4, 5, 0, 1}));
    EXPECT_EQ(tree.nodeIds(g, 0), (NodeIds{4, 5, 6, 2}));
    EXPECT_EQ(tree.nodeIds(r, 1), (NodeIds{1, 4, 0, 1}));
    EXPECT_EQ(tree.nodeIds(c, 1), (NodeIds{1, 4, 5, 2}));
}

TEST(InstallationTree, ClearAndStableHandles) {
    // Logs each insert or remove as sign, parent handle and row, so the order of notifications can
    // be compared exactly.
    struct Recorder : TreeObserver {
        std::vector<std::string> events;
        void nodeAboutToBeInserted(NodeHandle p, int row) override {
            events.push_back("+" + std::to_string(p) + ":" + std::to_string(row));
        }
        void nodeAboutToBeRemoved(NodeHandle p, int row) override {
            events.push_back("-" + std::to_string(p) + ":" + std::to_string(row));
        }
    } rec;
    InstallationTree tree;
    tree.addObserver(&rec);
    const NodeHandle a = addNamed(tree, NoNode, kind::Object, "a");
    const NodeHandle a1 = addNamed(tree, a, kind::Particular, "a1");
    const NodeHandle b = addNamed(tree, NoNode, kind::Object, "b");
    // The selection sits on a child of the node about to be deleted; deleting the parent must
    // clear it.
    tree.setSelected(a1);
    tree.deleteNode(a);
    EXPECT_FALSE(tree.isValid(a));
    EXPECT_FALSE(tree.isValid(a1));
    EXPECT_EQ(tree.selected(), NoNode);
    // Removing a shifts b up to row 0.
    EXPECT_EQ(tree.indexInParent(b), 0);
    const NodeHandle c = addNamed(tree, NoNode, kind::Object, "c");
    // Handles are not reused after a delete, so a stale handle can never point at a new node.
    EXPECT_NE(c, a); // handles are never reused
    tree.clear();
    EXPECT_TRUE(tree.empty());
    EXPECT_EQ(tree.nodeCount(), 0u);
    // A handle from before clear reads as empty text.
    EXPECT_EQ(tree.text(b), "");
    // Trace: a is added at root row 0, a1 at row 0 under a, and b at root row 1. Deleting a gives
    // a single -0:0 for the whole subtree, and c then goes in at row 1. Clear removes the two
    // roots one at a time, each at row 0. Root-level rows are reported with parent 0.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"+0:0", "+" + std::to_string(a) + ":0", "+0:1",
                                                    "-0:0", "+0:1", "-0:0", "-0:0"}));
}

// The level, image, measurement-code and image-name tables return -1 or empty for codes they lack.
// sanitiseNodeName turns tab, CR and LF into spaces.
TEST(InstallationTree, KindTables) {
    EXPECT_EQ(kindLevel(kind::Object), 1);
    EXPECT_EQ(kindLevel(kind::Circuit), 2);
    EXPECT_EQ(kindLevel(kind::Particular), 3);
    EXPECT_EQ(kindImage(kind::Particular), 15);
    EXPECT_EQ(kindImage(kind::Circuit), 14);
    EXPECT_EQ(kindImage(99), -1);
    EXPECT_EQ(measurementCodes(kind::Rcd).size(), 3u);
    EXPECT_EQ(measurementCodes(kind::Rcd)[2], 18);
    EXPECT_TRUE(measurementCodes(kind::Object).empty());
    EXPECT_EQ(treeImageName(15), "GREEN_SMALL_KROG");
    EXPECT_EQ(treeImageName(16), "");
    EXPECT_EQ(sanitiseNodeName("a\tb\rc\nd"), "a b c d");
}
