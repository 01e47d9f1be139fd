#pragma once

// The tree a multi-column browser shows: named folders and leaves, each folder owning its children in display
// order and finding them by name through a hash index. The root of a browser tree has the all-ones depth, so
// that a node's depth is the index of the column that shows it. Besides the queries and the keyboard walks at
// one depth, the tree offers the reshaping operations a browser runs while it prepares the tree: moves by
// rule, regrouping by name prefix and grouping leaves by the text before a separator.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
// One rule of a reorder or regroup-and-rename file: the folder it applies to and its pairs of texts, whose
// meaning depends on the operation that consumes it.
struct MCBRuleEntry
{
    std::string mFolderPath;
    std::vector<std::pair<std::string, std::string>> mPairs;
};

class MCBTreeNode
{
public:
    using Children = std::vector<std::unique_ptr<MCBTreeNode>>;

    static constexpr std::uint64_t kRootDepth = ~std::uint64_t(0);
    // As the folder of a reorder rule: the root itself.
    static constexpr std::string_view kRootTag = "##ROOT";
    // As the destination of a move: the child is deleted.
    static constexpr std::string_view kLegacyTag = "##LEGACY";

    // The path is built from the name.
    MCBTreeNode(std::string name, bool isLeaf);
    MCBTreeNode(std::string name, const std::string& path, bool isLeaf);
    virtual ~MCBTreeNode();
    MCBTreeNode(const MCBTreeNode&) = delete;
    MCBTreeNode& operator=(const MCBTreeNode&) = delete;

    virtual std::string_view GetName() const;
    // The text shown for the node; the name here.
    virtual std::string GetDisplayName() const;
    // The parent's full path followed by this node's path, without a separator; the root's own path.
    virtual std::string GetFullPath(bool forDisplay) const;

    // ---- Structure ----
    // Appends the child, numbers it and fixes the depths of its subtree. A leaf takes no child: that is logged
    // as a failed assertion and, where the "gui" category admits exceptions, thrown as std::logic_error.
    void AddChild(std::unique_ptr<MCBTreeNode> child);
    bool IsLeaf() const { return mIsLeaf; }
    void ClearChildren();
    // Deletes the child numbered position; nothing when the position is not below the child count.
    void RemoveChildAt(std::uint64_t position);
    // Drops empty slots and folders without children (one level deep) and numbers the rest again.
    void PruneAndReindex();
    // The child of that name (the one added last when two share it), or null.
    MCBTreeNode* FindChild(std::string_view name) const;
    // The child in the slot, or null (an emptied slot, or past the end).
    MCBTreeNode* ChildAt(std::uint64_t position) const;
    std::uint64_t ChildCount() const { return mChildren.size(); }
    // Gives a child a new name, keeping the name index right.
    void RenameChild(MCBTreeNode& child, std::string name);

    // ---- Queries ----
    // The node, then every descendant in pre-order.
    template <class Call>
    void ForEachNode(Call&& call);
    // The ancestor (or the node itself) whose parent is the root; the root answers itself.
    MCBTreeNode* GetTopLevelAncestor();
    // The positions from the root down to the node; empty for a node without parent or position.
    std::vector<std::uint64_t> GetIndexPath() const;
    // Each given leaf, and every leaf below each given folder, in pre-order.
    static std::vector<MCBTreeNode*> CollectLeaves(const std::vector<MCBTreeNode*>& nodes);
    // Components split at '/' (empty ones skipped), each looked up by exact name; an empty path is this node.
    MCBTreeNode* FindByPath(std::string_view path);
    // The descendants (never the node itself) in pre-order.
    template <class Predicate>
    void FindAll(Predicate&& predicate, std::vector<MCBTreeNode*>& out);
    template <class Predicate>
    MCBTreeNode* FindFirst(Predicate&& predicate);
    template <class Predicate>
    bool AnyOf(Predicate&& predicate)
    {
        return FindFirst(std::forward<Predicate>(predicate)) != nullptr;
    }
    MCBTreeNode* FindLeafByDisplayName(std::string_view text);
    // The node when it is a leaf, else the first leaf below it; null when there is none.
    MCBTreeNode* FirstLeaf();
    // The next or previous node at this node's depth across folder boundaries (within the folder when
    // cycling); empty folders are stepped over. Null when there is none.
    MCBTreeNode* NextAtDepth(bool cycle);
    MCBTreeNode* PreviousAtDepth(bool cycle);
    // Up to count steps (stopping where a step finds nothing), then, with toLeaf, down to a leaf.
    static MCBTreeNode* Step(MCBTreeNode* start, std::uint64_t count, bool forward, bool cycle, bool toLeaf);

    // ---- Reshaping ----
    // The node of the path's last component, creating missing folders.
    MCBTreeNode* FindOrCreatePath(std::string_view path);
    // Moves the named child of the source folder to the destination path resolved from the base; with the
    // destination "##LEGACY" the child is removed instead (into the graveyard when one is given, else
    // deleted). Null when nothing moved. A destination at or below the moved node, or at or below a leaf, is
    // refused.
    static MCBTreeNode* MoveChild(MCBTreeNode* base, MCBTreeNode* source, const std::string& destination,
                                  const std::string& name, Children* graveyard = nullptr);
    // Run on the root.
    void ApplyReorderRules(const std::vector<MCBRuleEntry>& entries);
    void ApplyRegroupRules(const std::vector<MCBRuleEntry>& entries);
    // Groups the node's leaves by the text before the separator into folders of that name.
    static void MergeBySeparator(const std::string& separator, MCBTreeNode& node);

    Children mChildren;
    std::unordered_map<std::string_view, MCBTreeNode*> mChildrenByName;
    std::optional<std::uint64_t> mIndex;
    bool mPathIsAbsolute = false;
    std::string mName;
    std::filesystem::path mPath;
    MCBTreeNode* mParent = nullptr;
    std::uint64_t mDepth = 0;
    const bool mIsLeaf;
    bool mIsFactory = true;
    bool mIsDummy = false;

private:
    // Takes the child out of the list (its slot stays empty) and out of the name index.
    std::unique_ptr<MCBTreeNode> Detach(MCBTreeNode& child);
    // Drops the child's index entry, pointing it at another child of that name when there is one.
    void Unindex(const MCBTreeNode& child);
    MCBTreeNode* Walk(bool forward, bool cycle, bool skipEmpty);
    MCBTreeNode* Sibling(bool forward, bool cycle) const;
    MCBTreeNode* SkipEmptyFolders(MCBTreeNode* node, bool forward, bool cycle);
    template <class Predicate>
    MCBTreeNode* SearchFirst(Predicate& predicate);
    template <class Predicate>
    void SearchAll(Predicate& predicate, std::vector<MCBTreeNode*>& out);
};

template <class Call>
void MCBTreeNode::ForEachNode(Call&& call)
{
    call(*this);
    for (const auto& child : mChildren)
        if (child != nullptr)
            child->ForEachNode(call);
}

template <class Predicate>
MCBTreeNode* MCBTreeNode::SearchFirst(Predicate& predicate)
{
    for (const auto& child : mChildren)
    {
        if (child == nullptr)
            continue;
        if (predicate(child.get()))
            return child.get();
        if (MCBTreeNode* found = child->SearchFirst(predicate))
            return found;
    }
    return nullptr;
}

template <class Predicate>
void MCBTreeNode::SearchAll(Predicate& predicate, std::vector<MCBTreeNode*>& out)
{
    for (const auto& child : mChildren)
    {
        if (child == nullptr)
            continue;
        if (predicate(child.get()))
            out.push_back(child.get());
        child->SearchAll(predicate, out);
    }
}

template <class Predicate>
void MCBTreeNode::FindAll(Predicate&& predicate, std::vector<MCBTreeNode*>& out)
{
    SearchAll(predicate, out);
}

template <class Predicate>
MCBTreeNode* MCBTreeNode::FindFirst(Predicate&& predicate)
{
    return SearchFirst(predicate);
}
} // namespace JuceVelmoraLib
