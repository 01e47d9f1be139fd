#pragma once

// Small trees for the browser tests: built from a list of paths, written back as "A[x,y],B[]" with every
// folder's children in brackets, and checked for the tree's invariants on the way.

#include "jucevelmoralib/src/MultiColumnBrowser/MCBTreeNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace mcbtest
{
using JuceVelmoraLib::MCBTreeNode;

// Space-separated paths; a path ending in '/' makes its last component a folder, else a leaf.
inline std::unique_ptr<MCBTreeNode> Tree(const std::string& paths)
{
    auto root = std::make_unique<MCBTreeNode>("", std::string(), false);
    root->mDepth = MCBTreeNode::kRootDepth;
    std::istringstream in(paths);
    std::string path;
    while (in >> path)
    {
        const bool folder = path.back() == '/';
        if (folder)
            path.pop_back();
        const std::size_t slash = path.rfind('/');
        MCBTreeNode* parent = slash == std::string::npos ? root.get() : root->FindOrCreatePath(path.substr(0, slash));
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (parent->FindChild(name) == nullptr || !folder)
            parent->AddChild(std::make_unique<MCBTreeNode>(name, !folder));
    }
    return root;
}

// The children in order; checks positions, depths, parents and the name index.
inline std::string Dump(const MCBTreeNode& node)
{
    std::string out;
    for (std::uint64_t i = 0; i < node.mChildren.size(); ++i)
    {
        const MCBTreeNode* child = node.mChildren[i].get();
        if (!out.empty())
            out += ",";
        if (child == nullptr)
        {
            out += "<empty>";
            continue;
        }
        EXPECT_EQ(child->mIndex, std::optional<std::uint64_t>(i)) << child->mName;
        EXPECT_EQ(child->mDepth, node.mDepth + 1) << child->mName;
        EXPECT_EQ(child->mParent, &node) << child->mName;
        const auto entry = node.mChildrenByName.find(child->mName);
        EXPECT_TRUE(entry != node.mChildrenByName.end()) << child->mName;
        out += child->mName;
        if (!child->IsLeaf())
            out += "[" + Dump(*child) + "]";
    }
    for (const auto& [name, indexed] : node.mChildrenByName)
    {
        EXPECT_EQ(indexed->mParent, &node) << name;
        EXPECT_EQ(indexed->mName, name);
    }
    return out;
}

// The names from the root down to the node, "/"-joined.
inline std::string PathOf(const MCBTreeNode* node)
{
    if (node == nullptr)
        return "<null>";
    std::string path;
    for (const MCBTreeNode* n = node; n->mParent != nullptr; n = n->mParent)
        path = n->mName + (path.empty() ? "" : "/" + path);
    return path;
}
} // namespace mcbtest
