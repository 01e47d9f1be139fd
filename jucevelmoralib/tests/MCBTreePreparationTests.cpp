/*
 * Runs tree preparation on small browser trees and compares the outcome as text. Tests that use
 * rule files write them into a temporary folder, and most then build a tree with Tree, let
 * PrepareTree rewrite it in place and compare Dump's result. Dump also checks positions, depths,
 * parents and the name index, so a matching string with no failure vouches for the links too. A
 * tree that has been prepared is spent, so a second run needs a new one. The last test leaves
 * preparation aside and draws random leaves with a controlled number source.
 */
#include "jucevelmoralib/src/MultiColumnBrowser/MCBTreePreparation.h"
#include "jucevelmoralib/tests/MCBTreeTestSupport.h"

#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::MCBTreeNode;
using JuceVelmoraLib::MCBTreePreparation;
using mcbtest::Dump;
using mcbtest::PathOf;
using mcbtest::Tree;

namespace
{
// Ties rule files to the settings that look for them. The preparation holds the folder as plain
// text, so this object has to live until PrepareTree has run.
struct RuleFolder
{
    testkit::TempDir dir;
    MCBTreePreparation Preparation() const
    {
        // A new object per call: only the resources folder is set, so rules from an earlier run
        // cannot leak into the next.
        MCBTreePreparation preparation;
        preparation.mResourcesFolder = dir.Path().string();
        return preparation;
    }
};
} // namespace

TEST(MCBTreePreparationTests, ThreeRuleFilesBuildThreeFiniteTrees)
{
    struct Case
    {
        const char* name;
        const char* tree;
        const char* file;
        const char* text;
        // A plain function pointer accepts only lambdas without captures, so the file name comes
        // in as an argument.
        void (*configure)(MCBTreePreparation&, const std::string& file);
        const char* expected;
    };
    // The refused move still leaves its target behind, hence the empty Sub[] in Bass, and Lead is
    // gone once c has moved behind k. In the regroup case SQ_one loses prefix and underscore and
    // becomes one. The unlisted nodes Misc and More keep their order and their subtrees under
    // Other, which comes last.
    const Case cases[] = {
        // Reorder: a move into its own subtree is refused, "*" moves each child once, "##LEGACY" deletes;
        // carriage returns before line feeds are dropped.
        {"reorder", "Bass/a Bass/b Lead/c Old/d Keys/k", "order.txt",
         "Bass;##ROOT;Bass/Sub\r\nLead/*;Keys;\r\nOld;##ROOT;##LEGACY\r\n",
         [](MCBTreePreparation& p, const std::string& file) { p.mReorderFile = file; }, "Bass[a,b,Sub[]],Keys[k,c]"},
        // Regroup: a name equal to its prefix moves unrenamed; a line of four fields is ill-formed.
        {"regroup", "Bass/SQ_one Bass/SQ Bass/two", "regroup.txt", "Bass;Sequences;SQ\nBass;x;y;z\n",
         [](MCBTreePreparation& p, const std::string& file) { p.mRegroupAndRenameFile = file; },
         "Bass[two],Sequences[one,SQ]"},
        // Unlisted content: the top-level nodes the file does not name go into the category.
        {"unlisted", "Factory/a User/b Misc/c More/d", "listed.txt", "Factory\nUser\n",
         [](MCBTreePreparation& p, const std::string& file) {
             p.mReorderUnlistedContent = file;
             p.mUnlistedContentCategory = "Other";
         },
         "Factory[a],User[b],Other[Misc[c],More[d]]"},
    };
    for (const Case& c : cases)
    {
        // Must exist before PrepareTree runs, since the regroup case counts a message logged
        // during that call.
        testkit::LogCapture log("gui debug\n");
        RuleFolder folder;
        folder.dir.Write(c.file, c.text);
        MCBTreePreparation preparation = folder.Preparation();
        c.configure(preparation, c.file);
        auto root = Tree(c.tree);
        JuceVelmoraLib::PrepareTree(*root, preparation);
        EXPECT_EQ(Dump(*root), c.expected) << c.name;
        // Only this case has a malformed line. The count of one also shows that its well-formed
        // first line is not reported.
        if (std::string(c.name) == "regroup")
        {
            EXPECT_EQ(
                log.Starting("File " + (folder.dir.Path() / c.file).string() + " has an ill-formed line: Bass;x;y;z")
                    .size(),
                1u);
        }
    }
}

TEST(MCBTreePreparationTests, AMissingOrMalformedRuleFileIsLoggedAndSkipped)
{
    testkit::LogCapture log("gui debug\n");
    RuleFolder folder;
    // Four lines with one, two, zero and three fields; the last moves x from folder A to Z, and A
    // disappears once empty.
    folder.dir.Write("short.txt", "onlyone\nA;B\n\nx;A;Z\n");
    MCBTreePreparation preparation = folder.Preparation();
    preparation.mReorderFile = "short.txt";
    preparation.mRegroupAndRenameFile = "absent.txt";
    auto root = Tree("A/x B/y");
    JuceVelmoraLib::PrepareTree(*root, preparation);
    // Only the well-formed line applies.
    EXPECT_EQ(Dump(*root), "B[y],Z[x]");
    // One message each for "onlyone", "A;B" and the empty line, so blank lines are reported as
    // well.
    EXPECT_EQ(log.Starting("File ").size(), 3u);
    const auto unopened = log.Starting("Unable to open file: ");
    ASSERT_EQ(unopened.size(), 1u);
    EXPECT_EQ(unopened[0].message, "Unable to open file: " + (folder.dir.Path() / "absent.txt").string());
    EXPECT_EQ(unopened[0].level, "warning");

    // Unlisted content without its file: every top-level node counts as unlisted.
    preparation = folder.Preparation();
    preparation.mReorderUnlistedContent = "absent.txt";
    preparation.mUnlistedContentCategory = "Other";
    auto second = Tree("A/x B/y");
    JuceVelmoraLib::PrepareTree(*second, preparation);
    EXPECT_EQ(Dump(*second), "Other[A[x],B[y]]");
}

TEST(MCBTreePreparationTests, ReorderFilesGroupByFolderAndHonourTheLegacyFlag)
{
    testkit::LogCapture log("gui debug\n");
    RuleFolder folder;
    // The reader takes a full path, unlike the settings, which name files relative to the
    // resources folder. Rules are grouped by their second field: a and c share the entry for A
    // although b's line stands between them, giving two entries from three lines.
    const std::string path = folder.dir.Write("order.txt", "a;A;X\nb;B;Y\nc;A;##LEGACY\n").string();
    const auto entries = JuceVelmoraLib::ReadReorderRules(path, false);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mFolderPath, "A");
    ASSERT_EQ(entries[0].mPairs.size(), 2u);
    EXPECT_EQ(entries[0].mPairs[1], (std::pair<std::string, std::string>("c", "##LEGACY")));
    // With the flag on, the ##LEGACY rule is left out while reading, so A keeps the pair for a
    // alone.
    EXPECT_EQ(JuceVelmoraLib::ReadReorderRules(path, true)[0].mPairs.size(), 1u);

    // A reorder line of four fields is used.
    folder.dir.Write("four.txt", "Old;##ROOT;##LEGACY;ignored\n");
    MCBTreePreparation preparation = folder.Preparation();
    preparation.mReorderFile = "four.txt";
    auto root = Tree("Old/a New/b");
    JuceVelmoraLib::PrepareTree(*root, preparation);
    EXPECT_EQ(Dump(*root), "New[b]");
    // Same file, other flag: the deletion no longer applies and Old survives. The first tree has
    // already lost it, so a new one is built.
    preparation.mLegacyActivated = true;
    auto kept = Tree("Old/a New/b");
    JuceVelmoraLib::PrepareTree(*kept, preparation);
    EXPECT_EQ(Dump(*kept), "Old[a],New[b]");
}

TEST(MCBTreePreparationTests, DummyItemMergingAndFilterRunInOrder)
{
    RuleFolder folder;
    MCBTreePreparation preparation = folder.Preparation();
    // The doubled slash adds no nameless level: the result is Init with the leaf Default.
    preparation.mDummyItem = "Init//Default";
    preparation.mMergeSimilarNodeDelimiter = " - ";
    // True keeps a node. Pads stays although its leaf "skip" goes.
    preparation.mNodeFilter = [](const MCBTreeNode& node) { return node.mName != "skip"; };
    auto root = Tree("Pads/skip");
    // Added by hand because Tree splits its text at spaces and these names contain some. Names are
    // cut at every delimiter, so "Warm - two - b" becomes three levels and shares Warm with "Warm
    // - one".
    root->FindChild("Pads")->AddChild(std::make_unique<MCBTreeNode>("Warm - one", true));
    root->FindChild("Pads")->AddChild(std::make_unique<MCBTreeNode>("Warm - two - b", true));
    JuceVelmoraLib::PrepareTree(*root, preparation);
    EXPECT_EQ(Dump(*root), "Pads[Warm[one,two[b]]],Init[Default]");
    EXPECT_TRUE(root->FindByPath("Init/Default")->mIsDummy);
    EXPECT_TRUE(root->FindByPath("Init/Default")->IsLeaf());

    // When the path exists only the mark is set.
    auto existing = Tree("Init/Default");
    JuceVelmoraLib::AddDummyItem(*existing, "Init//Default");
    EXPECT_EQ(Dump(*existing), "Init[Default]");
    EXPECT_TRUE(existing->FindByPath("Init/Default")->mIsDummy);
}

TEST(MCBTreePreparationTests, RandomPicks)
{
    RuleFolder folder;
    // Each line is one group of top-level folders: Bass with Lead, and Pads alone.
    const std::string restriction = folder.dir.Write("random.txt", "Bass;Lead\nPads\n").string();
    auto root = Tree("Bass/a Bass/b Lead/c Pads/d Pads/e");
    std::uint64_t next = 0;
    // Captures next by reference, so each assignment below decides the following draw.
    const auto source = [&next] { return next; };

    // Without a restriction every leaf may come, in tree order.
    next = 3;
    EXPECT_EQ(PathOf(JuceVelmoraLib::PickRandomLeaf(*root, nullptr, "", source)), "Pads/d");
    // The group naming the current node's top-level folder restricts the draw.
    const auto leaves = JuceVelmoraLib::RandomCandidates(*root, root->FindByPath("Lead/c"), restriction);
    // Being in Lead admits Bass too, as both stand in one group: a, b and c.
    ASSERT_EQ(leaves.size(), 3u);
    EXPECT_EQ(PathOf(leaves[2]), "Lead/c");
    // Larger than the candidate count on purpose: Pads offers d and e, and 7 modulo 2 gives index
    // 1, which is e.
    next = 7;
    EXPECT_EQ(PathOf(JuceVelmoraLib::PickRandomLeaf(*root, root->FindByPath("Pads/e"), restriction, source)), "Pads/e");
    // No current node, or a top-level folder no group names: the whole tree.
    EXPECT_EQ(JuceVelmoraLib::RandomCandidates(*root, nullptr, restriction).size(), 5u);
    auto other = Tree("Bass/a Keys/k");
    EXPECT_EQ(JuceVelmoraLib::RandomCandidates(*other, other->FindByPath("Keys/k"), restriction).size(), 2u);

    // No leaf at all: nothing is drawn and the source is never asked.
    auto empty = Tree("Empty/");
    // The tree holds one childless folder, which does not count as a leaf. With zero candidates no
    // index would be valid, so the number source must stay untouched.
    bool asked = false;
    EXPECT_EQ(JuceVelmoraLib::PickRandomLeaf(*empty, nullptr, "",
                                             [&asked] {
                                                 asked = true;
                                                 return std::uint64_t(0);
                                             }),
              nullptr);
    EXPECT_FALSE(asked);
}
