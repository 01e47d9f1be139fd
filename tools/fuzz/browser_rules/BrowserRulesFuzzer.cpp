// The multi-column browser's rule files (reorder, unlisted content, regroup-and-rename, random restriction): the
// bytes as each file of the preparation, run on a small tree. Every line reaches the readers as the file holds it,
// and the reshaped tree is well formed: each child in its slot, numbered by its place, its parent's child.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/MultiColumnBrowser/MCBTreePreparation.h"

#include <memory>
#include <string>

namespace
{
using JuceVelmoraLib::MCBTreeNode;

std::unique_ptr<MCBTreeNode> SmallTree()
{
    auto root = std::make_unique<MCBTreeNode>("", std::string(), false);
    root->mDepth = MCBTreeNode::kRootDepth;
    for (const char* path : {"Bass/Acid/Lead", "Bass/Acid/Sub", "Bass/Deep", "Pads/Warm - one", "Pads/Warm - two",
                             "Keys/Old/Organ", "Init"})
    {
        const std::string text = path;
        const size_t slash = text.rfind('/');
        MCBTreeNode* folder = slash == std::string::npos ? root.get() : root->FindOrCreatePath(text.substr(0, slash));
        folder->AddChild(std::make_unique<MCBTreeNode>(text.substr(slash + 1), true));
    }
    return root;
}

void CheckShape(MCBTreeNode& node)
{
    for (std::uint64_t i = 0; i < node.ChildCount(); ++i)
    {
        MCBTreeNode* child = node.ChildAt(i);
        if (child == nullptr)
            fuzz::Fail("an empty slot left in a reshaped tree");
        if (child->mIndex != i || child->mParent != &node)
            fuzz::Fail("a child that is not numbered by its place or not its parent's");
        if (node.IsLeaf())
            fuzz::Fail("a leaf with children");
        CheckShape(*child);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = fuzz::Scratch().Path().string() + "/rules";
    const std::string path = fuzz::WriteInput("rules/rules.txt", data, size).string();

    // The lines, each with the line feed that ended it, give the file back (a carriage return before a line
    // feed aside).
    std::string joined;
    JuceVelmoraLib::ReadTextFileLines(path, [&](const std::string& line) { joined += line + "\n"; });
    std::string expected;
    for (size_t i = 0; i < size; ++i)
        if (!(data[i] == '\r' && i + 1 < size && data[i + 1] == '\n'))
            expected += static_cast<char>(data[i]);
    if (!expected.empty() && expected.back() != '\n')
        expected += '\n';
    if (joined != expected)
        fuzz::Fail("the lines read are not the file's");

    for (const bool legacy : {false, true})
    {
        auto root = SmallTree();
        JuceVelmoraLib::MCBTreePreparation preparation;
        preparation.mResourcesFolder = folder;
        preparation.mDummyItem = "Init//Default";
        preparation.mMergeSimilarNodeDelimiter = " - ";
        preparation.mReorderFile = "rules.txt";
        preparation.mReorderUnlistedContent = "rules.txt";
        preparation.mUnlistedContentCategory = "Other";
        preparation.mRegroupAndRenameFile = "rules.txt";
        preparation.mLegacyActivated = legacy;
        JuceVelmoraLib::PrepareTree(*root, preparation);
        CheckShape(*root);
        MCBTreeNode* current = root->FirstLeaf();
        std::uint64_t draw = size;
        JuceVelmoraLib::PickRandomLeaf(*root, current, path, [&draw] { return draw++; });
    }
    return 0;
}
