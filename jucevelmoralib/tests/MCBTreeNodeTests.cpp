#include "jucevelmoralib/tests/MCBTreeTestSupport.h"

#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using JuceVelmoraLib::MCBRuleEntry;
using JuceVelmoraLib::MCBTreeNode;
using mcbtest::Dump;
using mcbtest::PathOf;
using mcbtest::Tree;

TEST(MCBTreeNodeTests, ChildrenAreNumberedIndexedAndTakeTheirParentsDepth)
{
    auto root = Tree("A/x A/y B/ C");
    EXPECT_EQ(Dump(*root), "A[x,y],B[],C");
    MCBTreeNode* y = root->FindByPath("A/y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->mDepth, 1u);
    EXPECT_EQ(y->GetIndexPath(), (std::vector<std::uint64_t> {0, 1}));
    EXPECT_TRUE(root->GetIndexPath().empty());
    EXPECT_EQ(root->FindChild("C")->GetIndexPath().size(), 1u);
    EXPECT_EQ(y->GetTopLevelAncestor()->mName, "A");

    // A subtree built apart takes its new depths when added.
    auto folder = std::make_unique<MCBTreeNode>("D", false);
    folder->AddChild(std::make_unique<MCBTreeNode>("z", true));
    root->FindChild("A")->AddChild(std::move(folder));
    EXPECT_EQ(root->FindByPath("A/D/z")->mDepth, 2u);
    // Folders made from a path have no path text of their own.
    EXPECT_EQ(root->FindByPath("A/D/z")->GetFullPath(false), "Dz");
}

TEST(MCBTreeNodeTests, PathLookupSkipsEmptyComponents)
{
    auto root = Tree("A/B/x");
    EXPECT_EQ(root->FindByPath(""), root.get());
    EXPECT_EQ(root->FindByPath("///"), root.get());
    EXPECT_EQ(PathOf(root->FindByPath("A//B/x/")), "A/B/x");
    EXPECT_EQ(root->FindByPath("a/B"), nullptr);
    EXPECT_EQ(root->FindByPath("A/C"), nullptr);
}

TEST(MCBTreeNodeTests, TwoChildrenOfOneNameAreBothListedAndTheLastIsFound)
{
    auto root = Tree("A");
    auto second = std::make_unique<MCBTreeNode>("A", true);
    MCBTreeNode* last = second.get();
    root->AddChild(std::move(second));
    EXPECT_EQ(root->ChildCount(), 2u);
    EXPECT_EQ(root->FindChild("A"), last);
    // Removing the one found leaves the other findable.
    root->RemoveChildAt(1);
    EXPECT_EQ(root->FindChild("A"), root->ChildAt(0));
    EXPECT_EQ(Dump(*root), "A");
}

TEST(MCBTreeNodeTests, RemovalAndPruning)
{
    auto root = Tree("A/x B/ C/D/ E");
    root->RemoveChildAt(9);
    EXPECT_EQ(Dump(*root), "A[x],B[],C[D[]],E");
    root->RemoveChildAt(0);
    EXPECT_EQ(Dump(*root), "B[],C[D[]],E");
    // One level deep only: a folder holding an empty folder stays.
    root->PruneAndReindex();
    EXPECT_EQ(Dump(*root), "C[D[]],E");
    root->ClearChildren();
    EXPECT_EQ(root->ChildCount(), 0u);
    EXPECT_TRUE(root->mChildrenByName.empty());
}

TEST(MCBTreeNodeTests, AddingToALeafIsAFailedAssertion)
{
    testkit::LogCapture log("gui debug\n");
    auto leaf = std::make_unique<MCBTreeNode>("leaf", true);
    EXPECT_THROW(leaf->AddChild(std::make_unique<MCBTreeNode>("x", true)), std::logic_error);
    ASSERT_FALSE(log.Starting("assert fail  => !IsLeaf()").empty());
    EXPECT_NE(log.Starting("assert fail").front().message.find("node cannot be a leaf"), std::string::npos);
}

TEST(MCBTreeNodeTests, SearchesVisitDescendantsInPreOrder)
{
    auto root = Tree("A/x A/B/y C/x");
    std::vector<MCBTreeNode*> found;
    root->FindAll([](MCBTreeNode* n) { return n->IsLeaf(); }, found);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(PathOf(found[1]), "A/B/y");
    EXPECT_EQ(PathOf(root->FindLeafByDisplayName("x")), "A/x");
    EXPECT_EQ(root->FindLeafByDisplayName("B"), nullptr);
    EXPECT_FALSE(root->FindChild("A")->AnyOf([](MCBTreeNode* n) { return n->mName == "A"; }));
    EXPECT_EQ(PathOf(root->FindChild("A")->FirstLeaf()), "A/x");
    const auto leaves = MCBTreeNode::CollectLeaves({root->FindByPath("C/x"), root->FindChild("A")});
    ASSERT_EQ(leaves.size(), 3u);
    EXPECT_EQ(PathOf(leaves[0]), "C/x");
    EXPECT_EQ(PathOf(leaves[2]), "A/B/y");
}

TEST(MCBTreeNodeTests, WalksAtOneDepth)
{
    struct Case
    {
        const char* tree;
        const char* start;
        bool forward;
        bool cycle;
        const char* expected;
    };
    const Case cases[] = {
        // Without cycling the walk crosses folders and starts again from the top past the end.
        {"A/x A/y B/z", "A/y", true, false, "B/z"},
        {"A/x A/y B/z", "B/z", true, false, "A/x"},
        {"A/x A/y B/z", "B", true, false, "A"},
        {"A/x A/y B/z", "A/x", false, false, "B/z"},
        // With cycling it wraps within the folder.
        {"A/x A/y B/z", "A/y", true, true, "A/x"},
        {"A/x A/y B/z", "A/x", false, true, "A/y"},
        // Empty folders met as siblings are stepped over.
        {"A/x A/E/ A/y", "A/x", true, false, "A/y"},
        {"A/x A/E/ A/y", "A/y", false, false, "A/x"},
        {"A/x A/y A/E/", "A/y", true, true, "A/x"},
        // A descent into the next folder may end on an empty folder.
        {"A/x B/E/ B/w", "A/x", true, false, "B/E"},
        // Nothing but empty folders: the walk ends instead of going round for ever.
        {"E/ F/", "E", true, false, "E"},
        {"E/ F/", "F", false, true, "F"},
    };
    for (const Case& c : cases)
    {
        auto root = Tree(c.tree);
        MCBTreeNode* start = root->FindByPath(c.start);
        ASSERT_NE(start, nullptr) << c.start;
        MCBTreeNode* next = c.forward ? start->NextAtDepth(c.cycle) : start->PreviousAtDepth(c.cycle);
        EXPECT_EQ(PathOf(next), c.expected)
            << c.tree << " from " << c.start << (c.forward ? " forward" : " back") << (c.cycle ? " cycling" : "");
    }
}

TEST(MCBTreeNodeTests, StepsCountAndDescendToALeaf)
{
    auto root = Tree("A/x A/y B/C/z B/C/w D/E/");
    MCBTreeNode* a = root->FindChild("A");
    EXPECT_EQ(MCBTreeNode::Step(a, 0, true, false, false), a);
    EXPECT_EQ(PathOf(MCBTreeNode::Step(a, 0, true, false, true)), "A/x");
    EXPECT_EQ(PathOf(MCBTreeNode::Step(a, 1, true, false, true)), "B/C/z");
    EXPECT_EQ(PathOf(MCBTreeNode::Step(a, 1, false, false, true)), "D/E");
    EXPECT_EQ(PathOf(MCBTreeNode::Step(root->FindByPath("A/x"), 3, true, false, false)), "D/E");
    EXPECT_EQ(MCBTreeNode::Step(nullptr, 1, true, false, false), nullptr);
}

TEST(MCBTreeNodeTests, MovesRebaseTheirPathAndRefuseTheirOwnSubtree)
{
    testkit::LogCapture log("gui debug\n");
    auto root = Tree("A/x A/Sub/ B");
    root->FindChild("A")->mPath = "folderA";
    MCBTreeNode* moved = MCBTreeNode::MoveChild(root.get(), root->FindChild("A"), "B2/C", "x");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->mPath.string(), "folderA/x");
    EXPECT_TRUE(moved->mPathIsAbsolute);
    EXPECT_EQ(root->FindChild("A")->ChildAt(0), nullptr);
    root->FindChild("A")->PruneAndReindex();
    EXPECT_EQ(Dump(*root), "A[],B,B2[C[x]]");

    // A folder cannot go below itself.
    EXPECT_EQ(MCBTreeNode::MoveChild(root.get(), root.get(), "A/Deeper", "A"), nullptr);
    EXPECT_EQ(MCBTreeNode::MoveChild(root.get(), root.get(), "A", "A"), nullptr);
    EXPECT_FALSE(log.Starting("MCBTreeNode::MoveChild: A cannot move into itself").empty());
    EXPECT_EQ(Dump(*root), "A[Deeper[]],B,B2[C[x]]");

    // Nor can anything go into or below a leaf; no folder is made for it.
    log.Clear();
    EXPECT_EQ(MCBTreeNode::MoveChild(root.get(), root.get(), "B", "A"), nullptr);
    EXPECT_EQ(MCBTreeNode::MoveChild(root.get(), root->FindChild("A"), "B2/C/x/Inside", "Deeper"), nullptr);
    EXPECT_EQ(log.Starting("MCBTreeNode::MoveChild: ").size(), 2u);
    EXPECT_FALSE(log.Starting("MCBTreeNode::MoveChild: Deeper cannot move into the leaf x").empty());
    EXPECT_EQ(Dump(*root), "A[Deeper[]],B,B2[C[x]]");

    EXPECT_EQ(MCBTreeNode::MoveChild(root.get(), root.get(), "##LEGACY", "B"), nullptr);
    EXPECT_EQ(MCBTreeNode::MoveChild(root.get(), root.get(), "Z", "missing"), nullptr);
    EXPECT_EQ(Dump(*root), "A[Deeper[]],B2[C[x]],Z[]");
}

TEST(MCBTreeNodeTests, ReorderRules)
{
    struct Case
    {
        const char* tree;
        std::vector<MCBRuleEntry> rules;
        const char* expected;
    };
    const Case cases[] = {
        {"A/x A/y B", {{"##ROOT", {{"B", "A"}}}}, "A[x,y,B]"},
        {"A/x A/y B", {{"A", {{"y", "C/D"}}}}, "A[x],B,C[D[y]]"},
        {"A/x B", {{"##ROOT", {{"B", "##LEGACY"}}}}, "A[x]"},
        // "A/*" moves every child of A, resolved from the entry's folder.
        {"A/x A/y B/", {{"B", {{"A/*", "In"}}}}, "B[In[x,y]]"},
        // Into its own source folder: each child moves once and the walk ends.
        {"A/x A/y", {{"##ROOT", {{"A/*", "A"}}}}, "A[x,y]"},
        {"A/x A/y", {{"A", {{"A/*", "."}}}}, "A[.[x,y]]"},
        // A folder moved below itself is refused and stays.
        {"A/x", {{"##ROOT", {{"A", "A/Sub"}}}}, "A[x,Sub[]]"},
        // A rule deleting a folder that a later pair names leaves nothing dangling.
        {"A/B/x C", {{"A/B", {{"x", "C2"}}}, {"##ROOT", {{"A", "##LEGACY"}}}}, "C,C2[x]"},
        {"A/B/ A/B/x", {{"A/B", {{"A/*", "##LEGACY"}, {"x", "Y"}}}}, "Y[x]"},
        {"A", {{"missing", {{"A", "B"}}}}, "A"},
    };
    for (const Case& c : cases)
    {
        auto root = Tree(c.tree);
        root->ApplyReorderRules(c.rules);
        EXPECT_EQ(Dump(*root), c.expected) << c.tree;
    }
}

TEST(MCBTreeNodeTests, RegroupRulesMoveAndRenameByPrefix)
{
    testkit::LogCapture log("gui debug\n");
    auto root = Tree("Bass/SUB_deep Bass/SUB_wide Bass/Lead Bass/SUB");
    root->ApplyRegroupRules({{"Bass", {{"Sub Bass", "SUB"}}}});
    EXPECT_EQ(Dump(*root), "Bass[Lead],Sub Bass[deep,wide,SUB]");
    EXPECT_FALSE(log.Starting("MCBTreeNode::ApplyRegroupRules: SUB is the whole prefix").empty());
    EXPECT_EQ(PathOf(root->FindByPath("Sub Bass/wide")), "Sub Bass/wide");
}

namespace
{
std::unique_ptr<MCBTreeNode> WithLeaves(std::unique_ptr<MCBTreeNode> root, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        root->AddChild(std::make_unique<MCBTreeNode>(name, true));
    return root;
}
} // namespace

TEST(MCBTreeNodeTests, MergeBySeparatorGroupsLeavesCaseInsensitively)
{
    auto root = WithLeaves(Tree(""), {"drum - kick", "Zap", "Drum - snare", "bass - one"});
    MCBTreeNode::MergeBySeparator(" - ", *root);
    EXPECT_EQ(Dump(*root), "Zap,bass[one],drum[kick,snare]");

    // A folder of the group's name takes the leaves and pushes its own path down first.
    auto withFolder = WithLeaves(Tree("Pad/old"), {"Pad - new"});
    withFolder->FindChild("Pad")->mPath = "pads";
    MCBTreeNode::MergeBySeparator(" - ", *withFolder);
    EXPECT_EQ(Dump(*withFolder), "Pad[old,new]");
    EXPECT_EQ(withFolder->FindByPath("Pad/old")->mPath.string(), "pads/old");
    EXPECT_TRUE(withFolder->FindChild("Pad")->mPath.empty());

    // A leaf of the group's name: the grouped leaves disappear.
    auto withLeaf = WithLeaves(Tree("Pad"), {"Pad - new", "Other"});
    MCBTreeNode::MergeBySeparator(" - ", *withLeaf);
    EXPECT_EQ(Dump(*withLeaf), "Pad,Other");
}
