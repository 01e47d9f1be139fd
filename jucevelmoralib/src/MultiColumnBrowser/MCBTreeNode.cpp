/*
 * Keeps a tree of folders and leaves in which a folder owns its children and also indexes them by
 * name, and offers ways to walk the tree and to reshape it by rules. The child list, the name
 * index and a child's parent, position and depth describe one structure, so adding, detaching,
 * removing and renaming must update them together. Detach leaves a null slot behind and positions
 * that no longer match, so a series of moves ends with PruneAndReindex, which closes the gaps and
 * drops empty folders. The rule methods move children through MoveChild, while MergeBySeparator
 * detaches and regroups leaves itself. Walk finds a node's neighbour, and Step and the two depth
 * methods build on it.
 */
#include "jucevelmoralib/src/MultiColumnBrowser/MCBTreeNode.h"

#include "basictools/CLog.h"
#include "basictools/CheckAssertion.h"
#include "basictools/stlutils.h"

#include <algorithm>
#include <cctype>

namespace JuceVelmoraLib
{
namespace
{
bool IsEmptyFolder(const MCBTreeNode* node)
{
    // Counts slots, not nodes: a folder whose children were all detached still holds null slots
    // and is not empty until it has been pruned.
    return node != nullptr && !node->IsLeaf() && node->mChildren.empty();
}

bool IsFolderWithChildren(const MCBTreeNode* node)
{
    // True is what makes front() and back() on the child list legal for the callers that descend.
    return node != nullptr && !node->IsLeaf() && !node->mChildren.empty();
}

std::uint64_t CountNodes(MCBTreeNode& node)
{
    std::uint64_t count = 0;
    node.ForEachNode([&count](MCBTreeNode&) { ++count; });
    return count;
}

MCBTreeNode* TreeRoot(MCBTreeNode* node)
{
    while (node->mParent != nullptr)
        node = node->mParent;
    return node;
}

// Lower-cased bytes compared one by one; a name before a longer one it begins.
bool LessNoCase(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The cast comes first because std::tolower is undefined for a negative char other than
        // EOF, which bytes above 127 can be.
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    // Equal means that neither sorts before the other, so grouping and sorting by these two
    // functions always agree.
    return !LessNoCase(a, b) && !LessNoCase(b, a);
}

// Two path texts joined as file-system paths.
std::string JoinPaths(const std::string& left, const std::string& right)
{
    if (left.empty())
        return right;
    const char last = left.back();
    // No second separator where one side brings it: "Bass/" and "Sub" give "Bass/Sub", "Bass" and
    // "/Sub" the same. A right side that starts with a slash is appended, it does not replace the
    // left one.
    if (last == '/' || last == '\\' || last == ':' ||
        (!right.empty() && (right.front() == '/' || right.front() == '\\')))
        return left + right;
    // An empty right side ends up here too and leaves a trailing slash: "Bass" and "" give
    // "Bass/".
    return left + "/" + right;
}

} // namespace

// The path starts as a copy of the name. It is read from mName because the parameter has already
// been moved from, which needs mName to be declared before mPath.
MCBTreeNode::MCBTreeNode(std::string name, bool isLeaf) : mName(std::move(name)), mPath(mName), mIsLeaf(isLeaf) {}

MCBTreeNode::MCBTreeNode(std::string name, const std::string& path, bool isLeaf)
    : mName(std::move(name)), mPath(path), mIsLeaf(isLeaf)
{
}

MCBTreeNode::~MCBTreeNode() = default;

std::string_view MCBTreeNode::GetName() const
{
    return mName;
}

std::string MCBTreeNode::GetDisplayName() const
{
    return mName;
}

std::string MCBTreeNode::GetFullPath(bool) const
{
    if (mParent == nullptr)
        return mPath.string();
    // The parts are strung together from the root down with no separator put in, so a part has to
    // carry its own. A node with an empty path adds nothing.
    return mParent->GetFullPath(false) + mPath.string();
}

// ---- Structure ----

void MCBTreeNode::AddChild(std::unique_ptr<MCBTreeNode> child)
{
    if (child == nullptr)
        return;
    // A leaf must not own children: the walks and queries test IsLeaf() first and would not look
    // below it.
    CheckAssertion(!IsLeaf(), "!IsLeaf()", "gui", __FILE__, __LINE__,
                   "MCBTreeNode::AddChild: node cannot be a leaf (dangles the unique_ptr)");
    child->mParent = this;
    // Taken before the push, so it is the slot the child is about to get.
    child->mIndex = mChildren.size();
    const std::uint64_t wanted = mDepth + 1;
    if (child->mDepth != wanted)
    {
        // The subtraction is unsigned and may wrap, which is intended: moving from depth 5 to 2
        // gives a shift of 2^64 - 3, and adding that to 5 wraps round to 2. The whole subtree
        // shifts by the same amount.
        const std::uint64_t shift = wanted - child->mDepth;
        child->ForEachNode([shift](MCBTreeNode& node) { node.mDepth += shift; });
    }
    // With duplicate names the newest child takes the entry; the older one stays in the list but
    // is not found by name. This must come before the move below, which empties the pointer.
    mChildrenByName[child->mName] = child.get();
    mChildren.push_back(std::move(child));
}

void MCBTreeNode::ClearChildren()
{
    // The index holds plain pointers to the children, so it goes before their owners do.
    mChildrenByName.clear();
    mChildren.clear();
}

void MCBTreeNode::Unindex(const MCBTreeNode& child)
{
    const auto entry = mChildrenByName.find(child.mName);
    // The entry may belong to another child of the same name, which must stay findable.
    if (entry == mChildrenByName.end() || entry->second != &child)
        return;
    mChildrenByName.erase(entry);
    // Another child of that name takes the entry over: the last one in the list.
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it)
        if (*it != nullptr && it->get() != &child && (*it)->mName == child.mName)
        {
            mChildrenByName[(*it)->mName] = it->get();
            break;
        }
}

std::unique_ptr<MCBTreeNode> MCBTreeNode::Detach(MCBTreeNode& child)
{
    for (auto& slot : mChildren)
        if (slot.get() == &child)
        {
            // Must run while the child still has the name it was indexed under; callers rename
            // only afterwards.
            Unindex(child);
            // The slot stays in the list as null, so a loop running over the children is not
            // invalidated. The caller has to sweep it out, and the child keeps its old parent and
            // index until it is added somewhere.
            return std::move(slot);
        }
    return nullptr;
}

void MCBTreeNode::RemoveChildAt(std::uint64_t position)
{
    if (position >= mChildren.size())
        return;
    // Searched by stored index, not by slot, since null slots can push the two apart.
    const auto found = std::find_if(mChildren.begin(), mChildren.end(), [position](const auto& child) {
        return child != nullptr && child->mIndex == position;
    });
    if (found == mChildren.end())
        return;
    Unindex(**found);
    mChildren.erase(found);
    // Closes the gap in the numbering: removing 1 from 0, 1, 2, 3 leaves 0, 1, 2.
    for (const auto& child : mChildren)
        if (child != nullptr && child->mIndex && *child->mIndex >= position)
            child->mIndex = *child->mIndex - 1;
}

// Works on this node's direct children only. A folder that holds nothing but an empty folder has a
// child and is kept, because its own children are not looked at.
void MCBTreeNode::PruneAndReindex()
{
    for (auto it = mChildren.begin(); it != mChildren.end();)
    {
        if (*it == nullptr || IsEmptyFolder(it->get()))
        {
            // Before the erase, which destroys the child that Unindex reads the name from.
            if (*it != nullptr)
                Unindex(**it);
            it = mChildren.erase(it);
        }
        else
            ++it;
    }
    // No null slot is left at this point, so each child can be dereferenced and its index equals
    // its slot again.
    for (std::uint64_t i = 0; i < mChildren.size(); ++i)
        mChildren[i]->mIndex = i;
}

MCBTreeNode* MCBTreeNode::FindChild(std::string_view name) const
{
    const auto found = mChildrenByName.find(name);
    return found == mChildrenByName.end() ? nullptr : found->second;
}

MCBTreeNode* MCBTreeNode::ChildAt(std::uint64_t position) const
{
    // Counts slots, so it matches a child's mIndex only while the list has no gaps; a detached
    // child's slot gives nullptr.
    return position < mChildren.size() ? mChildren[position].get() : nullptr;
}

void MCBTreeNode::RenameChild(MCBTreeNode& child, std::string name)
{
    // The old name is needed to find the old entry, so this precedes the rename. The new name then
    // points to this child even if a sibling already has it.
    Unindex(child);
    child.mName = std::move(name);
    mChildrenByName[child.mName] = &child;
}

// ---- Queries ----

MCBTreeNode* MCBTreeNode::GetTopLevelAncestor()
{
    MCBTreeNode* node = this;
    // Stops one level below the root. The root and its direct children return themselves.
    while (node->mParent != nullptr && node->mParent->mParent != nullptr)
        node = node->mParent;
    return node;
}

std::vector<std::uint64_t> MCBTreeNode::GetIndexPath() const
{
    // Ends the recursion at the root, which has no position. The third child of the root's second
    // folder gets {1, 2}.
    if (mParent == nullptr || !mIndex)
        return {};
    std::vector<std::uint64_t> path = mParent->GetIndexPath();
    path.push_back(*mIndex);
    return path;
}

std::vector<MCBTreeNode*> MCBTreeNode::CollectLeaves(const std::vector<MCBTreeNode*>& nodes)
{
    std::vector<MCBTreeNode*> leaves;
    for (MCBTreeNode* node : nodes)
    {
        if (node == nullptr)
            continue;
        if (node->IsLeaf())
            leaves.push_back(node);
        else
            node->FindAll([](MCBTreeNode* n) { return n->IsLeaf(); }, leaves);
    }
    return leaves;
}

MCBTreeNode* MCBTreeNode::FindByPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    stlutils::Tokenize(path, parts, "/");
    MCBTreeNode* node = this;
    for (std::string_view part : parts)
    {
        // Goes by child names, not by their paths, and the first part without a match ends the
        // search.
        node = node->FindChild(part);
        if (node == nullptr)
            return nullptr;
    }
    return node;
}

MCBTreeNode* MCBTreeNode::FindLeafByDisplayName(std::string_view text)
{
    return FindFirst([text](MCBTreeNode* node) { return node->IsLeaf() && node->GetDisplayName() == text; });
}

MCBTreeNode* MCBTreeNode::FirstLeaf()
{
    if (IsLeaf())
        return this;
    return FindFirst([](MCBTreeNode* node) { return node->IsLeaf(); });
}

MCBTreeNode* MCBTreeNode::Sibling(bool forward, bool cycle) const
{
    if (mParent == nullptr || !mIndex)
        return nullptr;
    const std::uint64_t count = mParent->mChildren.size();
    const std::uint64_t index = *mIndex;
    std::optional<std::uint64_t> position;
    if (forward)
    {
        // Without cycle the last child has no next sibling. With it the position wraps to 0, so an
        // only child is its own sibling.
        if (index + 1 < count)
            position = index + 1;
        else if (cycle)
            position = 0;
    }
    else
    {
        if (index > 0)
            position = index - 1;
        else if (cycle && count > 0)
            position = count - 1;
    }
    return position ? mParent->ChildAt(*position) : nullptr;
}

MCBTreeNode* MCBTreeNode::SkipEmptyFolders(MCBTreeNode* node, bool forward, bool cycle)
{
    // Steps from an empty folder without skipping again, so that the skip is one loop. A walk among nothing
    // but empty folders would never end: it stops where it started, and in any case after as many steps as
    // the tree has nodes.
    MCBTreeNode* const first = node;
    std::uint64_t steps = 0;
    std::uint64_t limit = 0;
    while (IsEmptyFolder(node))
    {
        node = node->Walk(forward, cycle, false);
        // Back at the first empty folder or at the node that asked: there is nothing else to find
        // in this direction.
        if (node == first || node == this)
            return nullptr;
        if (++steps > 64)
        {
            // Counting visits the tree, so it is put off until a walk has taken more than 64
            // steps, and is then done once.
            if (limit == 0)
                limit = CountNodes(*TreeRoot(this));
            if (steps > limit)
                return nullptr;
        }
    }
    return node;
}

MCBTreeNode* MCBTreeNode::Walk(bool forward, bool cycle, bool skipEmpty)
{
    if (mParent == nullptr)
        return nullptr;
    const auto descend = [forward](MCBTreeNode* node) -> MCBTreeNode* {
        // Needs at least one child and no null slot; both loops below check IsFolderWithChildren
        // first.
        return forward ? node->mChildren.front().get() : node->mChildren.back().get();
    };
    // The nearest answer is a sibling. If there is none, or only empty folders follow, the search
    // goes on through the ancestors.
    if (mIndex)
        if (MCBTreeNode* candidate = Sibling(forward, cycle))
            if (MCBTreeNode* hit = skipEmpty ? SkipEmptyFolders(candidate, forward, cycle) : candidate)
                return hit;
    // The ancestors are shallower: their walks end.
    for (MCBTreeNode* ancestor = mParent; ancestor != nullptr; ancestor = ancestor->mParent)
    {
        // Asks the ancestor for its own neighbour, which is then the place to look for this
        // node's.
        MCBTreeNode* hit = SkipEmptyFolders(ancestor->Walk(forward, cycle, true), forward, cycle);
        if (hit == nullptr)
            continue;
        // Goes down until the depth of this node is reached, by first children forwards and last
        // children backwards. From the last child of one folder, forwards, the parent's neighbour
        // is the next folder and its first child is the hit. A branch that ends earlier gives a
        // shallower node.
        while (hit != nullptr && IsFolderWithChildren(hit) && hit->mDepth + 1 < mDepth + 1)
            hit = descend(hit);
        return hit;
    }
    MCBTreeNode* node = mParent;
    // The root is left whatever its depth value is, so it is not returned while it has children.
    while (node != nullptr && IsFolderWithChildren(node) && (node->mDepth + 1 < mDepth + 1 || node->mParent == nullptr))
        node = descend(node);
    return node;
}

MCBTreeNode* MCBTreeNode::NextAtDepth(bool cycle)
{
    return Walk(true, cycle, true);
}

MCBTreeNode* MCBTreeNode::PreviousAtDepth(bool cycle)
{
    return Walk(false, cycle, true);
}

MCBTreeNode* MCBTreeNode::Step(MCBTreeNode* start, std::uint64_t count, bool forward, bool cycle, bool toLeaf)
{
    MCBTreeNode* node = start;
    if (node == nullptr)
        return nullptr;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        MCBTreeNode* next = node->Walk(forward, cycle, true);
        // Fewer steps than asked for are no failure: the last node reached is the result.
        if (next == nullptr)
            break;
        node = next;
    }
    if (!toLeaf)
        return node;
    // Can end on an empty folder instead of a leaf, and does not descend from a node at root
    // depth. It applies even when count is 0.
    while (node != nullptr && IsFolderWithChildren(node) && node->mDepth != kRootDepth)
        node = forward ? node->mChildren.front().get() : node->mChildren.back().get();
    return node;
}

// ---- Reshaping ----

MCBTreeNode* MCBTreeNode::FindOrCreatePath(std::string_view path)
{
    std::vector<std::string_view> parts;
    stlutils::Tokenize(path, parts, "/");
    MCBTreeNode* node = this;
    for (std::string_view part : parts)
    {
        MCBTreeNode* next = node->FindChild(part);
        if (next == nullptr)
        {
            // Created with an empty path, so that a folder made only for grouping adds nothing to
            // the full paths below it.
            auto folder = std::make_unique<MCBTreeNode>(std::string(part), std::string(), false);
            next = folder.get();
            node->AddChild(std::move(folder));
        }
        node = next;
    }
    return node;
}

MCBTreeNode* MCBTreeNode::MoveChild(MCBTreeNode* base, MCBTreeNode* source, const std::string& destination,
                                    const std::string& name, Children* graveyard)
{
    if (base == nullptr || source == nullptr)
        return nullptr;
    // This destination means removal, so the result is nullptr even on success.
    if (destination == kLegacyTag)
    {
        MCBTreeNode* child = source->FindChild(name);
        if (child == nullptr || !child->mIndex)
            return nullptr;
        if (graveyard == nullptr)
        {
            source->RemoveChildAt(*child->mIndex);
            return nullptr;
        }
        // Kept alive until the caller's rules are done: a later rule may still hold a pointer below it.
        const std::uint64_t position = *child->mIndex;
        std::unique_ptr<MCBTreeNode> removed = source->Detach(*child);
        // The gaps go first because the loop below dereferences every remaining slot. This also
        // sweeps out the ones left by earlier moves from the same source.
        source->mChildren.erase(std::remove(source->mChildren.begin(), source->mChildren.end(), nullptr),
                                source->mChildren.end());
        for (const auto& other : source->mChildren)
            if (other->mIndex && *other->mIndex >= position)
                other->mIndex = *other->mIndex - 1;
        graveyard->push_back(std::move(removed));
        return nullptr;
    }
    // A leaf takes no child: a destination at or below one is refused before any folder is made for it.
    std::vector<std::string_view> parts;
    stlutils::Tokenize(destination, parts, "/");
    const MCBTreeNode* along = base;
    // One round more than there are parts, so that the last node is tested as well: for "A/B" the
    // rounds test base, A and B. The walk ends early where the path does not exist yet.
    for (size_t i = 0; along != nullptr && i <= parts.size(); ++i)
    {
        if (along->IsLeaf())
        {
            CLOG("gui", LogLevel::Warning, "MCBTreeNode::MoveChild: ", name, " cannot move into the leaf ",
                 along->mName, " (", destination, ")");
            return nullptr;
        }
        along = i < parts.size() ? along->FindChild(parts[i]) : nullptr;
    }
    MCBTreeNode* target = base->FindOrCreatePath(destination);
    MCBTreeNode* child = source->FindChild(name);
    if (child == nullptr)
        return nullptr;
    // Moving a node below itself would cut it off from the tree and make it own itself, so the
    // target's whole line of ancestors is checked.
    for (const MCBTreeNode* node = target; node != nullptr; node = node->mParent)
        if (node == child)
        {
            CLOG("gui", LogLevel::Warning, "MCBTreeNode::MoveChild: ", name, " cannot move into itself (", destination,
                 ")");
            return nullptr;
        }
    std::unique_ptr<MCBTreeNode> moved = source->Detach(*child);
    if (moved == nullptr)
        return nullptr;
    // The child leaves the source folder, whose path part would no longer be added, so the part is
    // written into the child: "Sub" from a folder with path "Bass" becomes "Bass/Sub". A
    // parentless source changes nothing.
    if (!name.empty() && source->mParent != nullptr)
        moved->mPath = JoinPaths(source->mPath.string(), moved->mPath.string());
    moved->mPathIsAbsolute = true;
    target->AddChild(std::move(moved));
    return child;
}

void MCBTreeNode::ApplyReorderRules(const std::vector<MCBRuleEntry>& entries)
{
    if (IsLeaf())
        return;
    // Lives until the method returns, so removed nodes outlast all the rules.
    Children graveyard;
    for (const MCBRuleEntry& entry : entries)
    {
        // Folders are looked up anew for each entry, so an entry sees the tree as the earlier ones
        // left it.
        MCBTreeNode* folder = entry.mFolderPath == kRootTag ? this : FindByPath(entry.mFolderPath);
        if (folder == nullptr)
            continue;
        for (const auto& [first, second] : entry.mPairs)
        {
            // Two kinds of pair. With a trailing star, all children of the path in first move to
            // second, resolved below the entry's folder. Otherwise first names one child of that
            // folder and second is resolved below this node.
            if (!first.empty() && first.back() == '*')
            {
                const std::string sourcePath = first.size() < 2 ? first : first.substr(0, first.size() - 2);
                MCBTreeNode* source = FindByPath(sourcePath);
                if (source == nullptr)
                    continue;
                // The children present now: those moved back into the source are not walked again.
                std::vector<std::string> names;
                for (const auto& child : source->mChildren)
                    if (child != nullptr)
                        names.push_back(child->mPath.filename().string());
                for (const std::string& name : names)
                    MoveChild(folder, source, second, name, &graveyard);
                source->PruneAndReindex();
            }
            else
                MoveChild(this, folder, second, first, &graveyard);
        }
        folder->PruneAndReindex();
    }
    // Folders directly below this node that the rules have emptied go here, after the last lookup
    // by path.
    PruneAndReindex();
}

void MCBTreeNode::ApplyRegroupRules(const std::vector<MCBRuleEntry>& entries)
{
    if (IsLeaf())
        return;
    Children graveyard;
    for (const MCBRuleEntry& entry : entries)
    {
        MCBTreeNode* folder = FindByPath(entry.mFolderPath);
        if (folder == nullptr)
            continue;
        for (const auto& [destination, prefix] : entry.mPairs)
        {
            // Names are collected first because moving changes the list. A name that occurs twice
            // is listed twice, and Detach hands the index entry on to the other child, so both get
            // moved.
            std::vector<std::string> names;
            for (const auto& child : folder->mChildren)
                if (child != nullptr && child->mName.compare(0, prefix.size(), prefix) == 0)
                    names.push_back(child->mName);
            for (const std::string& name : names)
            {
                MCBTreeNode* moved = MoveChild(this, folder, destination, name, &graveyard);
                if (moved == nullptr)
                    continue;
                // There is nothing behind the prefix to use as a name, and substr would throw
                // std::out_of_range: with "Bass" as both, it would start at 5 in a text of 4.
                if (name.size() <= prefix.size())
                {
                    CLOG("gui", LogLevel::Warning, "MCBTreeNode::ApplyRegroupRules: ", name,
                         " is the whole prefix and keeps its name");
                    continue;
                }
                // Cuts the prefix and the one character after it: prefix "Bass" turns "Bass Sub"
                // into "Sub". It goes through the new parent, whose index must learn the new name.
                moved->mParent->RenameChild(*moved, name.substr(prefix.size() + 1));
            }
            // After each pair, so the next one starts with a list without gaps.
            folder->PruneAndReindex();
        }
    }
}

void MCBTreeNode::MergeBySeparator(const std::string& separator, MCBTreeNode& node)
{
    if (separator.empty() || node.IsLeaf())
        return;
    struct Group
    {
        std::string mName;
        Children mLeaves;
    };
    std::vector<Group> groups;
    for (auto& slot : node.mChildren)
    {
        if (slot == nullptr || !slot->IsLeaf())
            continue;
        // The first occurrence splits the name: with " - ", "Bass - Sub - Soft" gives the group
        // "Bass" and the leaf "Sub - Soft".
        const std::size_t found = slot->mName.find(separator);
        if (found == std::string::npos)
            continue;
        std::string groupName = slot->mName.substr(0, found);
        // Detached under its full name, which the index knows, and shortened after that. The null
        // slot it leaves keeps this loop valid.
        std::unique_ptr<MCBTreeNode> leaf = node.Detach(*slot);
        leaf->mName = leaf->mName.substr(found + separator.size());
        // Two levels down, below the group's folder; AddChild then has no depth to correct for a
        // new folder.
        leaf->mDepth = node.mDepth + 2;
        // Groups ignore case and take the spelling met first: "Bass - Sub" and "BASS - Deep" both
        // land in "Bass".
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [&](const Group& g) { return EqualNoCase(g.mName, groupName); });
        if (group != groups.end())
            group->mLeaves.push_back(std::move(leaf));
        else
        {
            groups.push_back({std::move(groupName), {}});
            groups.back().mLeaves.push_back(std::move(leaf));
        }
    }
    // Removes the gaps before folders are appended, so their indices come out right. Empty folders
    // already present go too.
    node.PruneAndReindex();
    // New folders follow the existing children in alphabetical order; the leaves within a group
    // keep the order they had.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return LessNoCase(a.mName, b.mName); });
    for (Group& group : groups)
    {
        MCBTreeNode* existing = node.FindChild(group.mName);
        if (existing == nullptr)
        {
            auto folder = std::make_unique<MCBTreeNode>(group.mName, std::string(), false);
            folder->mDepth = node.mDepth + 1;
            for (auto& leaf : group.mLeaves)
                folder->AddChild(std::move(leaf));
            node.AddChild(std::move(folder));
        }
        else if (!existing->IsLeaf())
        {
            // The grouped leaves bring their own paths, which the folder's part must not be put in
            // front of. The folder's path is therefore written into its present children and
            // cleared: "Sub" in "Bass" becomes "Bass/Sub".
            if (!existing->mPath.empty())
            {
                for (const auto& child : existing->mChildren)
                    if (child != nullptr)
                        child->mPath = existing->mPath.string() + "/" + child->mPath.string();
                existing->mPath.clear();
            }
            for (auto& leaf : group.mLeaves)
                existing->AddChild(std::move(leaf));
        }
        // A leaf of the group's name: the grouped leaves go.
    }
}
} // namespace JuceVelmoraLib
