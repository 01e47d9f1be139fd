#pragma once

// How a browser reshapes the tree its source built: the dummy item, grouping by a separator, the reorder rules,
// the unlisted top-level content, the regroup-and-rename rules and the node filter, in that order, driven by
// plain-text rule files of the resources folder. Also the random pick of a leaf, optionally restricted to
// groups of top-level folders listed in a rule file.

#include "jucevelmoralib/src/MultiColumnBrowser/MCBTreeNode.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
// Calls back with each line of the file: lines end at a line feed, a carriage return before it is dropped.
// False, with a "gui" warning, when the file cannot be opened.
bool ReadTextFileLines(const std::string& path, const std::function<void(const std::string&)>& callback);
// The fields of a line between ";" separators, empty ones kept.
std::vector<std::string> SplitRuleFields(const std::string& line);
void LogIllFormedLine(const std::string& category, const std::string& path, const std::string& line);

// "child;folder;destination" lines (more fields ignored), one entry per folder in order of first occurrence.
// With legacyActivated, lines whose destination is "##LEGACY" are skipped.
std::vector<MCBRuleEntry> ReadReorderRules(const std::string& path, bool legacyActivated);
// "folder;destination;prefix" lines, exactly three fields, grouped by folder.
std::vector<MCBRuleEntry> ReadRegroupRules(const std::string& path);
// One top-level name a line.
std::vector<std::string> ReadUnlistedContentNames(const std::string& path);
// The one root entry that moves every top-level node the list does not name into the category folder.
MCBRuleEntry BuildUnlistedContentEntry(const MCBTreeNode& root, const std::vector<std::string>& listed,
                                       const std::string& category);
// Each line a group of top-level names.
std::vector<std::vector<std::string>> ReadRandomRestrictionGroups(const std::string& path);

// What the browser's attributes ask of the preparation; rule file names are relative to the resources folder.
struct MCBTreePreparation
{
    std::string mResourcesFolder;
    std::string mDummyItem;
    std::string mMergeSimilarNodeDelimiter;
    std::string mReorderFile;
    std::string mReorderUnlistedContent;
    std::string mUnlistedContentCategory;
    std::string mRegroupAndRenameFile;
    bool mLegacyActivated = false;
    std::function<bool(const MCBTreeNode&)> mNodeFilter;

    std::string RuleFilePath(const std::string& name) const;
};

// The "//"-separated path made to exist under the root; its last node is marked as the dummy.
void AddDummyItem(MCBTreeNode& root, const std::string& path);
// Deletes, depth first, every node the filter refuses.
void ApplyNodeFilter(MCBTreeNode& node, const std::function<bool(const MCBTreeNode&)>& filter);
// Every step after the source filled the tree, except the browser's own sort.
void PrepareTree(MCBTreeNode& root, const MCBTreePreparation& preparation);

// The leaves a random pick draws from: those of the root's children in the restriction groups that name the
// given node's top-level folder, else of the whole tree. An empty restriction path means no restriction.
std::vector<MCBTreeNode*> RandomCandidates(MCBTreeNode& root, MCBTreeNode* current, const std::string& restrictionPath);
// One candidate drawn with the source; null when there is no leaf.
MCBTreeNode* PickRandomLeaf(MCBTreeNode& root, MCBTreeNode* current, const std::string& restrictionPath,
                            const std::function<std::uint64_t()>& random);
} // namespace JuceVelmoraLib
