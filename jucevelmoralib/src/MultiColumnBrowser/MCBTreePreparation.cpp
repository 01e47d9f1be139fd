/*
 * Turns plain-text rule files into MCBRuleEntry lists, runs the reshaping steps on a browser tree
 * and draws random leaves from it. PrepareTree sets the order, and each step works on the tree the
 * step before left: rules meet the folders that grouping has already made, and the filter judges
 * the final shape. The two rule readers split lines at semicolons, log a line they cannot use and
 * carry on. A file that cannot be opened counts as an empty one.
 */
#include "jucevelmoralib/src/MultiColumnBrowser/MCBTreePreparation.h"
#include "platform/SafeFile.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <istream>
#include <limits>
#include <memory>
#include <unordered_map>

namespace JuceVelmoraLib
{
namespace
{
// Groups pairs by folder path in order of first occurrence.
class RuleCollector
{
public:
    // An entry is remembered by its place in mEntries and not by pointer, since the vector may
    // move its elements as it grows. Folders A, B, A give two entries, and the third pair joins
    // entry 0.
    void Add(const std::string& folder, std::string first, std::string second)
    {
        const auto found = mPositions.find(folder);
        std::size_t position = 0;
        if (found == mPositions.end())
        {
            position = mEntries.size();
            mPositions.emplace(folder, position);
            mEntries.push_back({folder, {}});
        }
        else
            position = found->second;
        mEntries[position].mPairs.emplace_back(std::move(first), std::move(second));
    }
    // Empties the list but leaves mPositions as it was, so the collector is finished after this
    // call.
    std::vector<MCBRuleEntry> Take() { return std::move(mEntries); }

private:
    std::vector<MCBRuleEntry> mEntries;
    std::unordered_map<std::string, std::size_t> mPositions;
};
} // namespace

bool ReadTextFileLines(const std::string& path, const std::function<void(const std::string&)>& callback)
{
    std::string why;
    const std::unique_ptr<std::streambuf> file = platform::OpenRegularFileForReading(
        path, std::numeric_limits<size_t>::max(), why);
    if (file == nullptr)
    {
        CLOG("gui", LogLevel::Warning, "Unable to open file: ", path);
        return false;
    }
    std::istream in(file.get());
    std::string line;
    while (std::getline(in, line))
    {
        // A last line without a line feed sets eof, and its carriage return is then kept. Blank
        // lines reach the callback too.
        if (!line.empty() && line.back() == '\r' && !in.eof())
            line.pop_back();
        callback(line);
    }
    return true;
}

std::vector<std::string> SplitRuleFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (true)
    {
        // "a;;b;" gives four fields, two of them empty, and an empty line gives one empty field.
        const std::size_t next = line.find(';', from);
        fields.push_back(line.substr(from, next == std::string::npos ? std::string::npos : next - from));
        if (next == std::string::npos)
            return fields;
        from = next + 1;
    }
}

void LogIllFormedLine(const std::string& category, const std::string& path, const std::string& line)
{
    CLOG(category, LogLevel::Warning, "File ", path, " has an ill-formed line: ", line);
}

std::vector<MCBRuleEntry> ReadReorderRules(const std::string& path, bool legacyActivated)
{
    RuleCollector rules;
    ReadTextFileLines(path, [&](const std::string& line) {
        std::vector<std::string> fields = SplitRuleFields(line);
        // A blank line has one field and so is logged too. "Kick;Drums;Perc/Low" adds the pair
        // (Kick, Perc/Low) to the entry for Drums.
        if (fields.size() < 3)
        {
            LogIllFormedLine("gui", path, line);
            return;
        }
        // Skipping the line leaves the child where it is instead of having the move remove it.
        if (legacyActivated && fields[2] == MCBTreeNode::kLegacyTag)
            return;
        rules.Add(fields[1], std::move(fields[0]), std::move(fields[2]));
    });
    return rules.Take();
}

std::vector<MCBRuleEntry> ReadRegroupRules(const std::string& path)
{
    RuleCollector rules;
    ReadTextFileLines(path, [&](const std::string& line) {
        std::vector<std::string> fields = SplitRuleFields(line);
        // Unlike in the reorder rules, a fourth field makes the line ill-formed. The pair is the
        // destination, then the prefix.
        if (fields.size() != 3)
        {
            LogIllFormedLine("gui", path, line);
            return;
        }
        rules.Add(fields[0], std::move(fields[1]), std::move(fields[2]));
    });
    return rules.Take();
}

std::vector<std::string> ReadUnlistedContentNames(const std::string& path)
{
    std::vector<std::string> names;
    ReadTextFileLines(path, [&](const std::string& line) { names.push_back(line); });
    return names;
}

MCBRuleEntry BuildUnlistedContentEntry(const MCBTreeNode& root, const std::vector<std::string>& listed,
                                       const std::string& category)
{
    // mFolderPath stays empty, which FindByPath takes as the node itself. Names are copied into
    // the pairs, so the entry stays valid while the tree changes.
    MCBRuleEntry entry;
    for (const auto& child : root.mChildren)
    {
        if (child == nullptr)
            continue;
        const std::string name(child->GetName());
        if (std::find(listed.begin(), listed.end(), name) == listed.end())
            entry.mPairs.emplace_back(name, category);
    }
    return entry;
}

std::vector<std::vector<std::string>> ReadRandomRestrictionGroups(const std::string& path)
{
    std::vector<std::vector<std::string>> groups;
    ReadTextFileLines(path, [&](const std::string& line) { groups.push_back(SplitRuleFields(line)); });
    return groups;
}

std::string MCBTreePreparation::RuleFilePath(const std::string& name) const
{
    // "res" and "res/" both give "res/name"; without a folder the name is used as it is.
    if (mResourcesFolder.empty() || mResourcesFolder.back() == '/')
        return mResourcesFolder + name;
    return mResourcesFolder + "/" + name;
}

// For "A//B//C" the missing nodes are made as folders A and B and the leaf C. A last node that
// already exists is marked whatever its kind.
void AddDummyItem(MCBTreeNode& root, const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true)
    {
        const std::size_t next = path.find("//", from);
        parts.push_back(path.substr(from, next == std::string::npos ? std::string::npos : next - from));
        if (next == std::string::npos)
            break;
        from = next + 2;
    }
    MCBTreeNode* node = &root;
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        MCBTreeNode* next = node->FindChild(parts[i]);
        if (next == nullptr)
        {
            // Nodes made here before the last part are folders, so a leaf in the way was there
            // before, and nothing has been added yet when the path is given up.
            if (node->IsLeaf())
            {
                CLOG("gui", LogLevel::Warning, "The dummy item ", path, " passes through the leaf ", node->mName);
                return;
            }
            auto created = std::make_unique<MCBTreeNode>(parts[i], std::string(), i + 1 == parts.size());
            // The root's all-ones depth wraps to 0 here, the depth of its children.
            created->mDepth = node->mDepth + 1;
            next = created.get();
            node->AddChild(std::move(created));
        }
        node = next;
    }
    node->mIsDummy = true;
}

void ApplyNodeFilter(MCBTreeNode& node, const std::function<bool(const MCBTreeNode&)>& filter)
{
    for (auto& slot : node.mChildren)
    {
        if (slot == nullptr)
            continue;
        // Children are filtered before their parent, so a filter that refuses empty folders also
        // catches those it has just emptied. The node first passed in is not tested.
        ApplyNodeFilter(*slot, filter);
        if (filter(*slot))
            continue;
        const auto entry = node.mChildrenByName.find(slot->mName);
        // With two children of one name the entry may point at the other, which has to stay
        // findable. The key is a view that owns no text, so the entry goes before the child is
        // destroyed.
        if (entry != node.mChildrenByName.end() && entry->second == slot.get())
            node.mChildrenByName.erase(entry);
        slot.reset();
    }
    node.mChildren.erase(std::remove(node.mChildren.begin(), node.mChildren.end(), nullptr), node.mChildren.end());
    // Positions follow the list again, so that walks and lookups by position stay right without a sort.
    for (std::uint64_t i = 0; i < node.mChildren.size(); ++i)
        node.mChildren[i]->mIndex = i;
}

void PrepareTree(MCBTreeNode& root, const MCBTreePreparation& preparation)
{
    if (!preparation.mDummyItem.empty())
        AddDummyItem(root, preparation.mDummyItem);
    if (!preparation.mMergeSimilarNodeDelimiter.empty())
    {
        const std::string& separator = preparation.mMergeSimilarNodeDelimiter;
        // ForEachNode below calls back before it walks a node's children, so folders that a merge
        // has just made are visited as well.
        MCBTreeNode::MergeBySeparator(separator, root);
        // The root's children as they stand now: a merge changes only the children of the node it runs on.
        for (std::uint64_t i = 0; i < root.ChildCount(); ++i)
            if (MCBTreeNode* child = root.ChildAt(i))
                child->ForEachNode([&separator](MCBTreeNode& node) { MCBTreeNode::MergeBySeparator(separator, node); });
    }
    if (!preparation.mReorderFile.empty())
        root.ApplyReorderRules(
            ReadReorderRules(preparation.RuleFilePath(preparation.mReorderFile), preparation.mLegacyActivated));
    if (!preparation.mReorderUnlistedContent.empty())
    {
        const std::vector<std::string> listed = ReadUnlistedContentNames(
            preparation.RuleFilePath(preparation.mReorderUnlistedContent));
        // Built after the reorder rules have run, so children they moved away from the root get no
        // pair. With an empty list every top-level child gets one.
        MCBRuleEntry entry = BuildUnlistedContentEntry(root, listed, preparation.mUnlistedContentCategory);
        root.ApplyReorderRules({entry});
    }
    if (!preparation.mRegroupAndRenameFile.empty())
        root.ApplyRegroupRules(ReadRegroupRules(preparation.RuleFilePath(preparation.mRegroupAndRenameFile)));
    if (preparation.mNodeFilter)
        ApplyNodeFilter(root, preparation.mNodeFilter);
}

std::vector<MCBTreeNode*> RandomCandidates(MCBTreeNode& root, MCBTreeNode* current, const std::string& restrictionPath)
{
    std::vector<MCBTreeNode*> candidates;
    if (!restrictionPath.empty() && current != nullptr && current != &root)
    {
        const std::string topName(current->GetTopLevelAncestor()->GetName());
        // All groups that name the folder add up, and a child named in two of them becomes a
        // candidate twice.
        for (const auto& group : ReadRandomRestrictionGroups(restrictionPath))
        {
            if (std::find(group.begin(), group.end(), topName) == group.end())
                continue;
            for (const std::string& name : group)
                if (MCBTreeNode* child = root.FindChild(name))
                    candidates.push_back(child);
        }
    }
    // Reached without a restriction, and also when no group names the folder or the file cannot be
    // opened.
    if (candidates.empty())
        candidates.push_back(&root);
    return MCBTreeNode::CollectLeaves(candidates);
}

MCBTreeNode* PickRandomLeaf(MCBTreeNode& root, MCBTreeNode* current, const std::string& restrictionPath,
                            const std::function<std::uint64_t()>& random)
{
    const std::vector<MCBTreeNode*> leaves = RandomCandidates(root, current, restrictionPath);
    // An empty list would make the modulo divide by zero, and an empty function throws when
    // called. With 5 leaves a drawn 17 picks index 2.
    if (leaves.empty() || !random)
        return nullptr;
    return leaves[random() % leaves.size()];
}
} // namespace JuceVelmoraLib
