/*
 * Builds a tree of folders and preset leaves for the current instrument and keeps a pick in it in
 * step with the filters held by the preset controller. CreateDataTree puts kAll at index 0,
 * kFilter at index 1 when the controller is filtered, and the non-empty category folders after
 * them; the other methods rely on those positions. FindSelectedNode maps the controller's state
 * back to a node, while SelectItem goes the other way, from a picked leaf to filters and the
 * model's current preset. Both share mLastCategory, which tells SelectItem whether a pick has
 * moved to another folder.
 */
#include "jucevelmoralib/src/MultiColumnBrowser/MCBToolbarBrowser.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetBrowser/BrowserToolbarPreset.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/Preset/PresetVocabulary.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/UserPresets/PlaylistSources.h"

#include <algorithm>
#include <unordered_map>
#include <stdexcept>

namespace JuceVelmoraLib
{
namespace
{
bool IsMultiInstrument(int id)
{
    return id == 1 || id == 50 || id == 60;
}

bool IsListCategory(int category)
{
    return category == 1 || category == 2;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Every ';' separates; an empty text gives nothing, an empty part between two separators an empty name.
std::vector<std::string> SplitKeepingEmpty(const std::string& text)
{
    // For example "a;;b" gives "a", "", "b", and "a;" gives "a", "". The last part is pushed
    // before the loop ends, so a text without any separator comes back whole.
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = text.find(';', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}
} // namespace

MCBToolbarBrowser::MCBToolbarBrowser(const std::string& name, const rapidxml::xml_node<char>* element,
                                     DeclarativeUI::SShared& context, IPresetManager* presetManager)
    : IMCBBrowser(name, element, context), mPresetManager(presetManager), mFixedCategories {kAll, kFilter}
{
    // Without an element the list stays empty, and then CategoryNames replaces no type by its
    // subtypes.
    if (element != nullptr)
        mShowSubtypesForTypes = SplitKeepingEmpty(
            XMLUtils::GetOptionalStringAttribute(mContext, "show-subtypes-for-types", element, nullptr, ""));
}

MCBToolbarBrowser* MCBToolbarBrowser::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                             DeclarativeUI::SShared& context, IPresetManager* presetManager)
{
    return new MCBToolbarBrowser(name, element, context, presetManager);
}

PresetBrowserController& MCBToolbarBrowser::Controller() const
{
    return RequireBrowserController(mPresetManager);
}

bool MCBToolbarBrowser::IsFiltered(PresetBrowserController& controller) const
{
    // The answer decides whether the tree gets a kFilter folder, and which folder FindSelectedNode
    // looks in. A list category other than 1 or 2 does not count as filtered by itself.
    return controller.HasActiveFilters() || IsListCategory(controller.GetModel().mListFilter.category);
}

std::unique_ptr<MCBTreeNode> MCBToolbarBrowser::MakeFolder(const std::string& name) const
{
    return std::make_unique<MCBTreeNode>(name, false);
}

void MCBToolbarBrowser::FillFromResultList(MCBTreeNode& folder, PresetBrowserController& controller) const
{
    for (const PresetListEntry& entry : controller.GetModel().GetResultList())
        folder.AddChild(std::make_unique<MCBPresetTreeNode>(entry.mId));
}

std::vector<std::string> MCBToolbarBrowser::CategoryNames(PresetBrowserController& controller) const
{
    // Types named in mShowSubtypesForTypes give way to their subtypes, which come first, in the
    // attribute's order. With types A, B, C, B listed and B's subtypes X and Y, the result is X,
    // Y, A, C.
    std::vector<std::string> types = controller.GetTypeNamesForPack(mMode, "", 2, mInstrumentId);
    // Effects have their own table; ids past the catalogue use the general one.
    const NameTable& subtypes = TypeTableFor(static_cast<std::uint32_t>(mInstrumentId));
    std::vector<std::string> names;
    for (const std::string& type : mShowSubtypesForTypes)
    {
        const auto found = std::find(types.begin(), types.end(), type);
        if (found == types.end())
            continue;
        if (const auto entry = subtypes.find(type); entry != subtypes.end())
            names.insert(names.end(), entry->second.begin(), entry->second.end());
        // Erased so that the type gets no folder of its own beside its subtypes. It also means
        // that a type listed twice is expanded once, unless the controller returned it twice.
        types.erase(found);
    }
    names.insert(names.end(), types.begin(), types.end());
    return names;
}

void MCBToolbarBrowser::CreateDataTree()
{
    PresetBrowserController& controller = Controller();
    if (mRoot != nullptr)
    {
        // Both pointers may refer to nodes of the old tree, so they are reset before those nodes
        // are destroyed.
        mSelectedNode = nullptr;
        mPreSelectedNode = nullptr;
        mRoot->ClearChildren();
    }
    auto root = std::make_unique<MCBTreeNode>("", false);
    root->mDepth = MCBTreeNode::kRootDepth;
    mRoot = std::move(root);

    const PresetData& current = mPresetManager->GetCurrentPreset();
    PresetDataId identity = current.mId;
    const unsigned part = mPresetManager->GetCurrentPart();
    // Parts count from 1 while mChildren counts from 0. Part 0, or a part past the children, keeps
    // the identity of the preset itself.
    if (IsMultiInstrument(identity.mInstrumentId) && part >= 1 && part <= current.mChildren.size())
        identity = current.mChildren[part - 1];
    mInstrumentId = identity.mInstrumentId == 0 ? kAnyInstrument : identity.mInstrumentId;
    mMode = mInstrumentId == 26 ? 1 : kAnyMode;
    mPresets = controller.GetPresets(mMode, mInstrumentId);

    // Added even when there are no presets, because index 0 has to stay kAll for FindSelectedNode.
    auto all = MakeFolder(kAll);
    for (const PresetDataId& preset : mPresets)
        all->AddChild(std::make_unique<MCBPresetTreeNode>(preset));
    mRoot->AddChild(std::move(all));
    if (IsFiltered(controller))
    {
        auto filter = MakeFolder(kFilter);
        FillFromResultList(*filter, controller);
        mRoot->AddChild(std::move(filter));
    }

    // Category folders are collected aside first, so that the empty ones can be left out once the
    // presets are sorted in.
    std::vector<std::unique_ptr<MCBTreeNode>> folders;
    std::unordered_map<std::string, MCBTreeNode*> byName;
    for (const std::string& name : CategoryNames(controller))
    {
        // Two types may share a subtype name; the first occurrence fixes the folder's place and
        // both fill the same folder.
        if (byName.count(name) != 0)
            continue;
        folders.push_back(MakeFolder(name));
        // The plain pointer stays valid while the vector grows, since only the owning pointers
        // move, not the nodes.
        byName.emplace(name, folders.back().get());
    }
    for (const PresetDataId& preset : mPresets)
    {
        // The subtype's folder wins over the type's. A preset of type B and subtype X goes under X
        // if that folder exists, otherwise under B; with neither folder it appears in kAll but in
        // no category folder.
        auto folder = byName.find(preset.mSubtype);
        if (preset.mSubtype.empty() || folder == byName.end())
            folder = byName.find(preset.mType);
        if (folder != byName.end())
            folder->second->AddChild(std::make_unique<MCBPresetTreeNode>(preset));
    }
    for (auto& folder : folders)
        if (folder->ChildCount() > 0)
            mRoot->AddChild(std::move(folder));
}

MCBTreeNode* MCBToolbarBrowser::FindSelectedNode()
{
    // This lookup can have effects: it may update mLastCategory, notify the listener, or select a
    // folder when the current preset is not in it.
    if (mRoot == nullptr)
        return nullptr;
    PresetBrowserController& controller = Controller();
    const std::vector<std::string> types = controller.GetTypesList().GetSelectedItems();
    const bool oneType = types.size() == 1 && !controller.HasFilterSelection();
    const bool filtered = IsFiltered(controller);
    const PresetDataId& current = mPresetManager->GetCurrentPreset().mId;

    const auto firstLeaf = [this]() -> MCBTreeNode* {
        for (const auto& folder : mRoot->mChildren)
            if (MCBTreeNode* leaf = folder != nullptr ? folder->FirstLeaf() : nullptr)
            {
                // SelectItem compares this name with the picked leaf's folder; recording it here
                // keeps selecting the returned leaf from counting as a change of category, which
                // could clear filters.
                mLastCategory = leaf->mParent != nullptr ? leaf->mParent->mName : std::string();
                return leaf;
            }
        return nullptr;
    };

    enum Case
    {
        kOneType,
        kAllFolder,
        kFiltered,
        kCurrent
    } which;
    MCBTreeNode* folder = nullptr;
    // The order of the tests matters. A single selected type without a filter selection wins even
    // when filtered. kCurrent is left for one selected type together with a filter selection while
    // IsFiltered is false.
    if (oneType)
    {
        which = kOneType;
        folder = mRoot->FindChild(types.front());
    }
    else if (!filtered && types.size() != 1)
    {
        which = kAllFolder;
        folder = mRoot->ChildAt(0);
    }
    else if (filtered)
    {
        which = kFiltered;
        folder = mRoot->ChildCount() > 1 ? mRoot->ChildAt(1) : nullptr;
    }
    else
    {
        which = kCurrent;
        // The first match in tree order wins, and the subtype folders stand before the remaining
        // type folders.
        for (const auto& child : mRoot->mChildren)
            if (child != nullptr && (child->mName == current.mSubtype || child->mName == current.mType))
            {
                folder = child.get();
                break;
            }
    }
    if (folder == nullptr)
        return which == kAllFolder ? firstLeaf() : nullptr;

    MCBTreeNode* leaf = folder->FindChild(current.mName);
    if (leaf == nullptr)
    {
        // A narrowed view without the current preset selects the folder itself rather than some
        // other preset. Only the kAll case falls back to the first leaf of the tree.
        if (which != kAllFolder)
        {
            SelectItem(folder, false);
            return folder;
        }
        return firstLeaf();
    }
    mLastCategory = folder->mName;
    if (mListener != nullptr)
        mListener->OnBrowserClicked(*this);
    return leaf;
}

void MCBToolbarBrowser::SelectItem(MCBTreeNode* node, bool isPreSelection)
{
    if (node == nullptr)
        return;
    // The safe pointer turns null if the component is deleted during the base call, so it has to
    // be tested before mTreeGeneration, a member, is read.
    const juce::Component::SafePointer<SmartComponent> self(this);
    const std::uint64_t generation = mTreeGeneration;
    IMCBBrowser::SelectItem(node, isPreSelection);
    // A slot of the selection's signals may have rebuilt the tree or removed the browser.
    if (self == nullptr || mTreeGeneration != generation)
        return;
    auto* leaf = dynamic_cast<MCBPresetTreeNode*>(node);
    if (leaf == nullptr || isPreSelection)
        return;

    PresetBrowserController& controller = Controller();
    PresetBrowserModel& model = controller.GetModel();
    // The leaf's own identity: the lists it came from may have been replaced since.
    const PresetDataId preset = leaf->mPreset;
    const std::string path = model.GetPresetFilePath(preset, true);
    // The identity, path and category are copies; the code below no longer reads through the leaf
    // or its parent while it changes filters and folders.
    const std::string category = leaf->mParent != nullptr ? leaf->mParent->mName : std::string();

    const auto inResultList = [&] {
        const auto& rows = model.GetResultList();
        return std::any_of(rows.begin(), rows.end(), [&](const PresetListEntry& row) { return row.mFilePath == path; });
    };
    // A preset already in the active list's results needs no filter change. Clearing mLastCategory
    // makes a later pick outside those results count as a change of category.
    if (model.mListFilter.category != 0 && !path.empty() && inResultList())
        mLastCategory.clear();
    else
    {
        bool rebuildFilter = false;
        if (category != mLastCategory && category != kFilter)
        {
            if (category == kAll || IsListCategory(model.mListFilter.category) || controller.HasFilterSelection())
            {
                // The old filters are dropped before the preset is selected by path again, and
                // before IsFiltered is asked below, so that the answer reflects the cleared state.
                controller.ClearCurrentFilterCategory();
                controller.SetBrowsingMode(0, false);
                controller.ClearFilters(true);
                controller.SelectPresetByPath(path);
            }
            rebuildFilter = true;
        }

        bool filtered = IsFiltered(controller);
        bool keep = true;
        if (category != kAll)
        {
            // The type list already selects exactly this category, so it is treated as filtered
            // and the narrowing below is skipped.
            if (!controller.HasFilterSelection() &&
                controller.GetTypesList().GetSelectedItems() == std::vector<std::string> {category})
                filtered = true;
        }
        else
        {
            keep = false;
            if (mPreSelectedNode != nullptr && mPreSelectedNode != mRoot.get())
            {
                const MCBTreeNode* top = mPreSelectedNode->GetTopLevelAncestor();
                // A kAll pick keeps the category view only if the pre-selected node's top folder
                // is a category folder. Those start at index 1 when unfiltered and at 2 when
                // filtered, so index 1 passes only when unfiltered.
                keep = top != nullptr && top->mIndex && *top->mIndex > (filtered ? 1u : 0u);
            }
        }
        if (keep && !filtered)
        {
            // The category may name a subtype or a type. It is looked up among the subtypes of the
            // expanded types first, and selected as a type only if none of them has it.
            bool subtypeSet = false;
            const NameTable& table = TypeTableFor(static_cast<std::uint32_t>(mInstrumentId));
            const std::vector<std::string> types = controller.GetTypeNamesForPack(mMode, "", 2, mInstrumentId);
            for (const std::string& type : mShowSubtypesForTypes)
            {
                if (!Contains(types, type))
                    continue;
                const auto entry = table.find(type);
                if (entry != table.end() && Contains(entry->second, category))
                {
                    controller.GetSubtypesList().SetSelectedItems({category}, false);
                    subtypeSet = true;
                    break;
                }
            }
            if (!subtypeSet && category != kAll)
                controller.GetTypesList().SetSelectedItems({category}, false);
            controller.RefreshFilterViews();
            controller.RefreshPresetList(true, true);
        }

        MCBTreeNode* filterFolder = mRoot->ChildAt(1);
        // The name is checked too, because without a kFilter folder index 1 holds a category
        // folder.
        if (rebuildFilter && filterFolder != nullptr && filterFolder->mName == kFilter)
        {
            // Nothing may point into the leaves about to go.
            for (MCBTreeNode* n = mPreSelectedNode; n != nullptr; n = n->mParent)
                if (n == filterFolder)
                {
                    mPreSelectedNode = nullptr;
                    break;
                }
            filterFolder->ClearChildren();
            // Lets a SelectItem call still waiting in its base call notice that nodes were
            // replaced, and stop.
            ++mTreeGeneration;
            if (model.mListFilter.category != 0 || keep)
                FillFromResultList(*filterFolder, controller);
            else
            {
                mRoot->RemoveChildAt(1);
                // Removing index 1 shifts the category folders down, so a folder at index 2
                // becomes 1 and the stored indices must be renewed before the columns are
                // refreshed.
                mRoot->PruneAndReindex();
                RefreshColumns();
                repaint();
            }
        }
        mLastCategory = category;
    }

    // A path with instrument id 0 matches neither branch and leaves the model's current preset as
    // it was.
    if (!path.empty() && preset.mInstrumentId != 0)
    {
        PresetListEntry entry;
        entry.mId = preset;
        entry.mFilePath = path;
        model.SetCurrentPreset(entry, path, -1);
        model.SetHighlightedIndex(-1);
    }
    else if (path.empty())
        model.ClearCurrentPreset();
    if (auto* toolbar = dynamic_cast<BrowserToolbarPreset*>(controller.GetToolbar()))
        toolbar->ShowSelectedPreset();
    if (mPreSelectedNode != nullptr)
    {
        // Read only now, since the filter folder may have gone and moved the rows. An index path
        // of 2, 5 selects row 2 in column 0 and row 5 in column 1.
        const std::vector<std::uint64_t> indexPath = mPreSelectedNode->GetIndexPath();
        for (std::uint64_t i = 0; i < indexPath.size(); ++i)
            if (MCBBrowserListContainer* column = GetColumn(i))
                column->SelectIndex(indexPath[i], false);
    }
}
} // namespace JuceVelmoraLib
