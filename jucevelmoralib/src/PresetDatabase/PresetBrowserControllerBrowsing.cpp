// Step-wise browsing for hardware encoders and buttons: a tree of filter categories, their values and the
// preset list, walked by a cursor that applies each entered value as a filter.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/DeclarativeUI/FakeMouseEvent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace JuceVelmoraLib
{
namespace
{
using Category = SearchFilters::FiltersCategories;

// Folds an index into 0..count-1 even when it is negative, since % in C++ keeps the sign of the
// dividend: for -1 and a count of 5, -1 % 5 is -1, adding 5 gives 4, and the last % leaves 4.
// count must not be zero; MoveSelection returns early on an empty node before it gets here.
int Wrapped(long long value, int count)
{
    return static_cast<int>(((value % count) + count) % count);
}

// Whether node lies in the subtree of root (root included).
bool IsWithin(const BrowseNode* node, const BrowseNode* root)
{
    // Climbs the parent links, so the cost is the depth of the node and not the size of the tree.
    // A null node is within nothing. Each link must still be alive, so this has to run before the
    // nodes under test are cleared.
    for (; node != nullptr; node = node->mParent)
        if (node == root)
            return true;
    return false;
}
} // namespace

// Gives null when there is no preset manager, which is why the forwarding methods below test the
// pointer and quietly do nothing without hardware.
IHardwareOutputManager* PresetBrowserController::GetHardwareOutput() const
{
    return mPresetManager ? mPresetManager->GetHardwareOutputManager() : nullptr;
}

void PresetBrowserController::NotifyCurrentTagChanged()
{
    if (IHardwareOutputManager* hardware = GetHardwareOutput())
        hardware->RefreshBrowsingScreen();
}

// The text is remembered even with no browser open to receive the signal. SetBrowserValue does the
// same for its number.
void PresetBrowserController::SetBrowserText(const std::string& name)
{
    if (mBrowser != nullptr)
    {
        mBrowser->EmitTextSignal("ChangeMidiController", name);
        mBrowser->EmitIntSignal("ShowLinkMidiControllerBtn", mBrowseOptions.mSingleInstanceLink ? 1 : 0);
    }
    mBrowserText = name;
}

void PresetBrowserController::SetBrowserValue(int value)
{
    if (mBrowser != nullptr)
        mBrowser->EmitIntSignal("ChangeMidiFocusBtnState", value);
    mBrowserValue = value;
}

void PresetBrowserController::FireBrowserSignalA()
{
    if (mBrowser != nullptr)
        mBrowser->EmitVoidSignal("FlashMidiLed");
}

void PresetBrowserController::FireBrowserSignalB()
{
    if (mBrowser != nullptr)
        mBrowser->EmitVoidSignal("OpenGuiPageLibrary");
}

void PresetBrowserController::RefreshPresetDisplay(bool enterBrowsing)
{
    if (IHardwareOutputManager* hardware = GetHardwareOutput())
        hardware->RefreshPresetDisplay(enterBrowsing);
}

void PresetBrowserController::StartAddingOrReplacingPart(int part)
{
    if (IHardwareOutputManager* hardware = GetHardwareOutput())
        hardware->StartAddingOrReplacingPart(static_cast<unsigned>(part));
}

void PresetBrowserController::ResetControlledPart()
{
    if (IHardwareOutputManager* hardware = GetHardwareOutput())
        hardware->ResetControlledPart();
}

void PresetBrowserController::ShowPresetOnHardware(const PresetDataId& id)
{
    if (IHardwareOutputManager* hardware = GetHardwareOutput())
        hardware->ShowPreset(id);
}

void PresetBrowserController::ShowBrowsingTexts(const BrowsingTexts& texts)
{
    if (IHardwareOutputManager* hardware = GetHardwareOutput())
        hardware->ShowBrowsingTexts(texts);
}

bool PresetBrowserController::IsBrowserPanelShowing()
{
    return mToolbar != nullptr && mToolbar->IsBrowserPanelShowing();
}

bool PresetBrowserController::SelectPreset(int index)
{
    return LoadPresetOfRow(index);
}

// The returned pointer is not owning: mChildren holds the node through a unique_ptr. It stays
// valid when the vector grows, because the node itself does not move, and ends with Clear() on
// this node or the destruction of an ancestor.
BrowseNode* BrowseNode::AddChild(const std::string& name, int category, SmartFilledController* list,
                                 juce::Component* view)
{
    auto child = std::make_unique<BrowseNode>();
    child->mName = name;
    child->mCategory = category;
    child->mList = list;
    child->mView = view;
    child->mParent = this;
    mChildren.push_back(std::move(child));
    return mChildren.back().get();
}

// Both category and name must match. Reusing the found node keeps its address, its selected index
// and its place among its siblings when a category is filled again.
BrowseNode* BrowseNode::GetOrAddChild(const std::string& name, int category)
{
    for (const auto& child : mChildren)
        if (child->mCategory == category && child->mName == name)
            return child.get();
    return AddChild(name, category, nullptr);
}

// Turns this node into a list whose entries come from its mList, not from its children. The one
// child added here stands for whichever value is entered, and Enter() writes the value's name into
// it. autoEnter applies to this node, while the child is returned, so chained calls build one
// level below another.
BrowseNode* BrowseNode::AddValueChild(int category, int autoEnter, SmartFilledController* list, juce::Component* view)
{
    mIsList = true;
    mAutoEnter = autoEnter;
    return AddChild("", category, list, view);
}

// The selected index is left alone on purpose of the refreshes: KeepCursorIn() clamps it to the
// new number of children afterwards. Pointers to the former children dangle from here on.
void BrowseNode::Clear()
{
    mChildren.clear();
    mIsList = false;
}

// A list node counts the enabled values of its list and not its single child. A node with neither
// list nor children counts 0, and that is how the other methods recognise the level where presets
// are stepped.
int PresetBrowserController::CountBrowseEntries(const BrowseNode& node)
{
    if (node.mIsList)
        return node.mList ? static_cast<int>(node.mList->GetEnabledIndexes().size()) : 0;
    return static_cast<int>(node.mChildren.size());
}

// Empty text means that nothing is highlighted: an index of -1, a list node without a list, or an
// index past the children of a fixed node.
std::string PresetBrowserController::GetHighlightedEntryText(const BrowseNode& node)
{
    const int index = node.mSelectedIndex;
    if (node.mIsList)
        return node.mList && index >= 0 ? node.mList->GetItem(index) : std::string();
    if (index < 0 || static_cast<size_t>(index) >= node.mChildren.size())
        return {};
    return node.mChildren[static_cast<size_t>(index)]->mName;
}

// Expects a cursor that points at a living node. The refresh methods therefore set it to the
// category before they call this, as the parent links of a destroyed node could not be followed.
void PresetBrowserController::KeepCursorIn(BrowseNode* category)
{
    if (mCurrentBrowseNode == nullptr || !IsWithin(mCurrentBrowseNode, category))
        return;
    // The nodes below the category are gone: the cursor stays on the category itself.
    mCurrentBrowseNode = category;
    const int count = CountBrowseEntries(*category);
    // With index 7 and four entries left the cursor lands on 3, and an index of -1 becomes 0. An
    // empty category gets -1, because clamping to 0..-1 is not a valid range.
    category->mSelectedIndex = count == 0 ? -1 : std::clamp(category->mSelectedIndex, 0, count - 1);
    category->mShowingBack = false;
}

// The order of the AddChild calls is the order in which the categories are stepped through. A
// category that is not browsable gets no node, so positions under the root vary and a category has
// to be looked up by its number, not by a fixed index.
void PresetBrowserController::RebuildBrowseTree()
{
    // Nothing the cursor stood on survives: browsing becomes idle.
    if (mCurrentBrowseNode != nullptr)
        LeaveBrowseNode(*mCurrentBrowseNode);
    mCurrentBrowseNode = nullptr;
    mFilterBrowsingActive = false;
    mBrowseRoot.Clear();
    mBrowseRoot.mChildren.reserve(5);
    // ValidateFilter() compares a parent's name with this exact text to tell whether the cursor is
    // directly below the root.
    mBrowseRoot.mName = "Root";
    mBrowseRoot.mCategory = Category::Item;
    const auto view = [this](int category) { return GetCategoryView(category); };
    // The list is browsable when the instrument has variations (decided at start), selected or not.
    if (mVariationsController.mBrowsable)
        mBrowseRoot.AddChild("Instruments", Category::Instruments, &mVariationsController, view(Category::Instruments))
            ->AddValueChild(Category::Item, 0, nullptr);
    // Three levels: the types, the subtypes of the entered type, then the presets. The value 2
    // lets Enter() pass through the subtypes when there is at most one, so such a type leads
    // straight to its presets.
    if (mTypesController.mBrowsable)
        mBrowseRoot.AddChild("Types", Category::Types, &mTypesController, view(Category::Types))
            ->AddValueChild(Category::Subtypes, 0, &mSubtypesController, view(Category::Types))
            ->AddValueChild(Category::Item, 2, nullptr);
    RefreshFavoriteCategories();
    RefreshPlaylistCategories();
    if (mCharacteristicsController.mBrowsable)
        mBrowseRoot
            .AddChild("Characteristics", Category::Characteristics, &mCharacteristicsController,
                      view(Category::Characteristics))
            ->AddValueChild(Category::Item, 2, nullptr);
    if (mPacksController.mBrowsable)
        mBrowseRoot.AddChild("Sound Banks", Category::SoundBanks, &mPacksController, view(Category::SoundBanks))
            ->AddValueChild(Category::Item, 0, nullptr);
    if (mArtistsController.mBrowsable)
        mBrowseRoot.AddChild("Artists", Category::Artists, &mArtistsController, view(Category::Artists))
            ->AddValueChild(Category::Item, 2, nullptr);
}

void PresetBrowserController::RefreshFavoriteCategories()
{
    BrowseNode* favorites = mBrowseRoot.GetOrAddChild("My Favorites", Category::MyFavorites);
    // Must be worked out before Clear(), as the cursor may stand on a tag node that is about to be
    // destroyed. The answer is used afterwards to put the cursor on the category itself.
    const bool inside = mCurrentBrowseNode != nullptr && IsWithin(mCurrentBrowseNode, favorites);
    favorites->Clear();
    favorites->mChildren.reserve(8);
    // The liked sounds come first and are present without a model too, so this category has at
    // least one entry.
    favorites->AddChild("Liked Sounds", Category::LikedSounds, nullptr, GetCategoryView(Category::LikedSounds));
    if (mModel)
        for (const TagRecord& tag : mModel->GetTags(true))
            favorites->AddChild(tag.displayName, Category::Tag, nullptr);
    if (inside)
    {
        mCurrentBrowseNode = favorites;
        KeepCursorIn(favorites);
    }
}

void PresetBrowserController::RefreshPlaylistCategories()
{
    const std::vector<std::string> playlists = mModel ? mModel->GetPlaylistNames(std::to_string(mInstrumentId))
                                                      : std::vector<std::string>();
    if (playlists.empty())
        return;
    BrowseNode* node = mBrowseRoot.GetOrAddChild("My Playlists", Category::MyPlaylists);
    // As for the favorites, the test has to precede Clear(), which destroys the playlist nodes the
    // cursor may stand on.
    const bool inside = mCurrentBrowseNode != nullptr && IsWithin(mCurrentBrowseNode, node);
    node->Clear();
    for (const std::string& name : playlists)
        node->AddChild(name, Category::Playlist, nullptr);
    if (inside)
    {
        mCurrentBrowseNode = node;
        KeepCursorIn(node);
    }
}

// Undoes the visible marks of the node but does not move the cursor; the callers set
// mCurrentBrowseNode afterwards. The node must still exist, so a rebuild calls this before it
// clears the tree.
void PresetBrowserController::LeaveBrowseNode(BrowseNode& node)
{
    // The list's views no longer show a highlighted value, nor the views a hover, nor the playlists menu a mark.
    if (node.mIsList && node.mList != nullptr)
        node.mList->SetFocusedIndex(-1, 0.0f);
    HoverBrowseView(mHoveredBrowseView.getComponent(), false);
    HighlightTagRow({});
    if (mPlaylistController != nullptr)
        mPlaylistController->HighlightPlaylist({});
}

juce::Component* PresetBrowserController::GetCategoryView(int category) const
{
    return mBrowser != nullptr ? mBrowser->GetCategoryView(category) : nullptr;
}

// A node whose view is missing, deleted or disabled is skipped silently. The SafePointer is a
// copy, so after the click neither the node nor the component has to exist any more: the handlers
// run arbitrary code and may remove either.
void PresetBrowserController::ClickNodeView(const BrowseNode& node)
{
    const juce::Component::SafePointer<juce::Component> view = node.mView;
    if (view == nullptr || !view->isEnabled())
        return;
    // The view's handlers can tell the click came from the hardware.
    view->getProperties().set(kHardwareClickProperty, true);
    ClickComponent(view);
    if (view != nullptr)
        view->getProperties().remove(kHardwareClickProperty);
}

// Keeps at most one view hovered and sends it matching enter and exit events. A request to end the
// hover of a view other than the current one is ignored.
void PresetBrowserController::HoverBrowseView(juce::Component* view, bool hovered)
{
    juce::Component* current = mHoveredBrowseView.getComponent();
    if (!hovered)
    {
        if (current == nullptr || current != view)
            return;
        // Cleared before mouseExit() runs, so that code called from the handler already finds no
        // hovered view and cannot end the same hover twice.
        mHoveredBrowseView = nullptr;
        FakeMouseEventSpec spec;
        spec.eventComponent = current;
        current->mouseExit(MakeFakeMouseEvent(spec));
        return;
    }
    if (view == current)
        return;
    HoverBrowseView(current, false);
    if (view == nullptr)
        return;
    mHoveredBrowseView = view;
    FakeMouseEventSpec spec;
    spec.eventComponent = view;
    view->mouseEnter(MakeFakeMouseEvent(spec));
}

// Brings the list focus, the hovered view and the marked rows in line with the cursor, and changes
// no selection or filter. Call it while the cursor is still set: with a null cursor it returns at
// once and old marks would stay.
void PresetBrowserController::RefreshBrowseHighlight()
{
    BrowseNode* node = mCurrentBrowseNode;
    if (node == nullptr)
        return;
    // The unfinished part of an encoder turn goes along with the index, so the list receives the
    // position between two entries as well.
    if (node->mList != nullptr && node->mIsList)
        node->mList->SetFocusedIndex(node->mSelectedIndex, mStepAccumulator);
    // A list node hovers its value's view while its first value is highlighted; a fixed node the view of
    // its highlighted child.
    const int index = node->mIsList ? (node->mSelectedIndex == 0 ? 0 : -1) : node->mSelectedIndex;
    // A list node has just one child, so its index has been reduced to 0 or -1 above. Any index
    // outside the children gives no view, and the branch below then ends the present hover.
    juce::Component* view = index >= 0 && static_cast<size_t>(index) < node->mChildren.size()
                                ? node->mChildren[static_cast<size_t>(index)]->mView.getComponent()
                                : nullptr;
    if (view != nullptr)
        HoverBrowseView(view, true);
    else
        HoverBrowseView(mHoveredBrowseView.getComponent(), false);
    // The tag list marks the tag under the cursor of "My Favorites", the playlists menu the playlist under that
    // of "My Playlists"; anywhere else neither marks a row.
    const BrowseNode* child = !node->mIsList && node->mSelectedIndex >= 0 &&
                                      static_cast<size_t>(node->mSelectedIndex) < node->mChildren.size()
                                  ? node->mChildren[static_cast<size_t>(node->mSelectedIndex)].get()
                                  : nullptr;
    const bool onTag = child != nullptr && node->mCategory == Category::MyFavorites &&
                       child->mCategory == Category::Tag;
    HighlightTagRow(onTag ? child->mName : std::string());
    if (mPlaylistController != nullptr)
    {
        const bool onPlaylist = child != nullptr && node->mCategory == Category::MyPlaylists;
        mPlaylistController->HighlightPlaylist(onPlaylist ? child->mName : std::string());
    }
}

// Moves the highlight within the current level and applies no filter itself; that is left to
// Enter(). Turning back past the start is the way out of a level, and what happens then depends on
// the browse options.
void PresetBrowserController::MoveSelection(int delta, int enterKind, bool /*wrap*/)
{
    if (mCurrentBrowseNode == nullptr)
    {
        // The first turn starts browsing on the types.
        mCurrentBrowseNode = &mBrowseRoot;
        const auto types = std::find_if(mBrowseRoot.mChildren.begin(), mBrowseRoot.mChildren.end(),
                                        [](const auto& child) { return child->mCategory == Category::Types; });
        if (types == mBrowseRoot.mChildren.end())
        {
            GoUp(true);
            return;
        }
        mBrowseRoot.mSelectedIndex = static_cast<int>(types - mBrowseRoot.mChildren.begin());
        Enter(enterKind, true);
        return;
    }
    BrowseNode& node = *mCurrentBrowseNode;
    const int count = CountBrowseEntries(node);
    if (count == 0)
    {
        // Nothing to highlight at this level, as on the preset level below a value: the turn steps
        // through the presets, or leaves the level when the options do not allow that.
        if (mBrowseOptions.mCanSelectFilteringMode)
            StepPreset(delta, 0.0f);
        else
            GoUp(true);
        return;
    }
    const int old = node.mSelectedIndex;
    int index = old;
    // A list steps as its own wrap setting says; a fixed node wraps only when its list would.
    if (node.mIsList)
        index = node.mList->StepIndex(old, delta, false);
    else if (node.mList != nullptr && node.mList->mWrapNavigation)
        index = Wrapped(static_cast<long long>(count) + old + delta, count);
    else
        index = std::clamp(old + delta, 0, count - 1);
    // True when turning back did not move the highlight or when nothing was highlighted. For a
    // clamped node at index 0, a delta of -1 gives max(-1, 0) = 0, the same index, and so counts
    // as leaving.
    if (delta < 0 && (index == old || old == -1))
    {
        if (mBrowseOptions.mAddBackButtonInCategory && node.mCategory == Category::Subtypes)
        {
            // "Back" is a state beside the entries and not an entry, hence the index of -1.
            // Another turn back finds -1 and stays on it, Enter() goes up from it, and a step that
            // reaches the end of this method clears it.
            node.mShowingBack = true;
            node.mSelectedIndex = -1;
            return;
        }
        if (mBrowseOptions.mIncludeAllTypeSubtypeOnlyOnController && node.mCategory == Category::Subtypes)
            return;
        if (!mBrowseOptions.mCanSelectFilteringMode)
        {
            // From the types, turning back ends browsing instead of moving to the root. The cursor
            // becomes null, so the next turn starts on the types again.
            if (node.mCategory == Category::Types)
            {
                LeaveBrowseNode(node);
                mCurrentBrowseNode = nullptr;
            }
            else
                GoUp(true);
            return;
        }
    }
    node.mShowingBack = false;
    node.mSelectedIndex = index;
    ClickNodeView(node);
    RefreshBrowseHighlight();
}

// Applies the highlighted entry, then moves the cursor one level down. A kind of 3 stops at the
// child even if it would be passed through automatically; other kinds are treated alike here.
// applyList tells whether the highlighted list value becomes the filter.
void PresetBrowserController::Enter(int kind, bool applyList)
{
    if (mCurrentBrowseNode == nullptr)
        return;
    BrowseNode& node = *mCurrentBrowseNode;
    if (node.mShowingBack)
    {
        node.mShowingBack = false;
        GoUp(true);
        return;
    }
    ResetStepAccumulator();
    // Read before ApplySelection(), which changes the selection of the same list. The text names
    // the child below, so it must be the value that was highlighted when the entry was made.
    const std::string text = GetHighlightedEntryText(node);
    ApplySelection(applyList);
    // On the preset level the work ends here: there is nothing further down, and ApplySelection()
    // has already validated the preset if the options ask for it.
    if (node.mChildren.empty())
        return;

    BrowseNode* child = nullptr;
    if (node.mIsList)
    {
        child = node.mChildren.front().get();
        // After entering "Bass" in the types, the subtypes node is named "Bass". This name is
        // shown as the category text and is also how the locked case below knows which type the
        // subtypes belong to.
        child->mName = text;
    }
    else
    {
        const int index = std::clamp(node.mSelectedIndex, 0, static_cast<int>(node.mChildren.size()) - 1);
        child = node.mChildren[static_cast<size_t>(index)].get();
    }
    // With the lock the cursor does not descend to the presets: the value is applied and the
    // cursor stays in its list. On the subtypes, the type named by the node is selected again.
    // Playlists, tags and liked sounds have other categories and are not held back.
    if (mBrowseOptions.mLockInCategory && child->mCategory == Category::Item)
    {
        if (node.mCategory == Category::Subtypes)
        {
            mTypesController.SetSelectedItems({node.mName}, false);
            if (!mBrowseOptions.mCanSelectFilteringMode)
            {
                mFilterBrowsingActive = false;
                RefreshPresetList(true, true);
            }
        }
        return;
    }

    mCurrentBrowseNode = child;
    // A child without children is the preset level: no entry to highlight, so the preset list is
    // refreshed and the hardware's browsing entry reset instead.
    if (child->mChildren.empty())
    {
        StepPreset(0, 0.0f);
        RefreshPresetList(false, true);
        if (IHardwareOutputManager* hardware = GetHardwareOutput())
            hardware->ResetBrowsingEntry(0);
        // A playlist entered is the playlist shown.
        if (child->mCategory == Category::Playlist && mPlaylistController != nullptr)
            mPlaylistController->SetCurrentPlaylist(child->mName);
        return;
    }
    // A list is asked for the first stop after -1 and not given index 0, so the list itself
    // decides where stepping begins.
    if (child->mSelectOnEntry)
        child->mSelectedIndex = child->mIsList && child->mList ? child->mList->StepIndex(-1, 1, true) : 0;
    RefreshBrowseHighlight();
    if (kind != 3 && child->mIsList)
    {
        // Passes through a level that offers no real choice. With mode 1 a single value is entered
        // and applied; with mode 2 a level of one or no values is entered without applying it, so
        // the filter of the level above stays in force.
        const int values = CountBrowseEntries(*child);
        if (child->mAutoEnter == 1 && values == 1)
            Enter(1, true);
        else if (child->mAutoEnter == 2 && values <= 1)
            Enter(1, false);
    }
}

// Needs a non-null cursor, which Enter() checks. List nodes are finished once their value is
// applied; for a fixed node the highlighted child's view is clicked, and liked sounds and tags
// also switch the browsing mode.
void PresetBrowserController::ApplySelection(bool applyList)
{
    BrowseNode& node = *mCurrentBrowseNode;
    if (CountBrowseEntries(node) == 0)
    {
        if (mBrowseOptions.mCanSelectFilteringMode)
            ValidatePreset();
        return;
    }
    if (applyList)
        ApplyListSelection(node);
    if (node.mIsList || node.mSelectedIndex < 0 || static_cast<size_t>(node.mSelectedIndex) >= node.mChildren.size())
        return;
    const BrowseNode& child = *node.mChildren[static_cast<size_t>(node.mSelectedIndex)];
    ClickNodeView(child);
    if (child.mCategory == Category::LikedSounds)
    {
        SetBrowsingMode(1, false);
    }
    else if (child.mCategory == Category::Tag && mModel)
    {
        // The node carries the name shown to the user, so it is translated to the tag's own name,
        // and this is set before the mode that shows the tag's sounds is switched on.
        SetCurrentTagName(mModel->GetTagNameFromDisplayName(child.mName));
        SetBrowsingMode(2, false);
    }
}

// Replaces the filters by the one highlighted value rather than adding to them. Used on the way
// down by Enter() and on the way up by GoUp() and BackOut(). The filter views are refreshed even
// when no value was applied.
void PresetBrowserController::ApplyListSelection(const BrowseNode& node)
{
    if (node.mList != nullptr && node.mIsList)
    {
        // No highlighted value is no filter; "All" leaves the list as it is.
        const std::string text = GetHighlightedEntryText(node);
        if (!text.empty() && !(text == "All" && node.mList->HasAllEntry()))
        {
            ClearFilters(false);
            node.mList->SetSelectedItems({text}, true);
        }
    }
    mFilterViews.RefreshFilterViews();
}

// Goes up one level, and further past levels that Enter() would have passed through by itself.
// resetMode concerns the first level alone: for each further one the mode and filters are reset in
// either case. An idle cursor skips the loop and ends at the root.
void PresetBrowserController::GoUp(bool resetMode)
{
    bool first = true;
    while (mCurrentBrowseNode != nullptr && mCurrentBrowseNode != &mBrowseRoot)
    {
        if (!first || resetMode)
        {
            // The mode alone: the row and the filters follow here.
            StoreBrowsingMode(0);
            if (mModel && !mModel->GetCurrentPath().empty())
                SelectPresetByPath(mModel->GetCurrentPath());
            ClearFilters(true);
            // Those who heard of the reset may have ended the browsing meanwhile.
            if (mCurrentBrowseNode == nullptr || mCurrentBrowseNode == &mBrowseRoot)
                break;
        }
        first = false;
        LeaveBrowseNode(*mCurrentBrowseNode);
        // Not null here: the cursor is not the root, and AddChild() gives each node below it a
        // parent.
        BrowseNode* reached = mCurrentBrowseNode->mParent;
        mCurrentBrowseNode = reached;
        ClickNodeView(*reached);
        ResetStepAccumulator();
        RefreshBrowseHighlight();
        // Back on a value of a list: that value is the filter again.
        BrowseNode* parent = reached->mParent;
        // Going up from the presets of a subtype of "Bass" reaches the subtypes, whose parent is
        // the types list with "Bass" highlighted. Applying it once more restores the filter of
        // that level, which a reset above may have cleared.
        if (parent != nullptr && parent->mIsList && parent->mList != nullptr)
            ApplyListSelection(*parent);
        // Without this test, a type with a single subtype would hold the user on a level that was
        // never shown on the way down.
        if (reached->mAutoEnter == 0 || CountBrowseEntries(*reached) > 1)
            break;
    }
    if (mCurrentBrowseNode == nullptr || mCurrentBrowseNode == &mBrowseRoot)
    {
        mCurrentBrowseNode = &mBrowseRoot;
        // The highlight is refreshed with -1 first to drop any hover or marked row, and then 0 is
        // set so that the first category is the one to be entered.
        mBrowseRoot.mSelectedIndex = -1;
        RefreshBrowseHighlight();
        mBrowseRoot.mSelectedIndex = 0;
        IHardwareOutputManager* hardware = GetHardwareOutput();
        // Hardware that handles the root itself keeps the cursor there. Otherwise the first
        // category is entered, with kind 3 so that it is not passed through at once.
        if (!mPresetManager || (hardware && !hardware->HandlesRootEntry()))
            Enter(3, true);
    }
}

// Goes from the present level to the neighbouring entry of the level above and enters it. While
// the presets of one type value are shown, a delta of 1 thus leads to the next value and its
// content. At the root, which has no parent, the move happens on the root's own categories.
void PresetBrowserController::BackOut(int delta)
{
    if (mCurrentBrowseNode == nullptr)
        return;
    mCurrentBrowseNode->mSelectedIndex = -1;
    RefreshBrowseHighlight();
    if (mCurrentBrowseNode->mParent != nullptr)
    {
        mCurrentBrowseNode = mCurrentBrowseNode->mParent;
        BrowseNode* grandparent = mCurrentBrowseNode->mParent;
        // The parent level was itself reached through a value, so that value becomes the filter
        // again before the step is made.
        if (grandparent != nullptr && grandparent->mIsList && grandparent->mList != nullptr)
            ApplyListSelection(*grandparent);
    }
    MoveSelection(delta, 0, true);
    Enter(2, true);
}

// Jumps straight to a category by its number. Its first entry is highlighted but not applied, as
// Enter() is not called for it. If no node has the number, an error is logged and the cursor stays
// where GoUp() left it.
void PresetBrowserController::SetCurrentFilterCategory(int category)
{
    mFilterBrowsingActive = false;
    GoUp(false);
    for (size_t i = 0; i < mBrowseRoot.mChildren.size(); ++i)
    {
        BrowseNode* child = mBrowseRoot.mChildren[i].get();
        if (child->mCategory != category)
            continue;
        // Keeps the root's highlight in step with the cursor, which is placed here directly and
        // not by Enter().
        mBrowseRoot.mSelectedIndex = static_cast<int>(i);
        // Going up may have entered the root's first category again.
        if (mCurrentBrowseNode != nullptr && mCurrentBrowseNode != child)
            LeaveBrowseNode(*mCurrentBrowseNode);
        mCurrentBrowseNode = child;
        child->mSelectedIndex = 0;
        RefreshBrowseHighlight();
        ClickNodeView(*child);
        const BrowsingTexts texts = GetBrowsingTexts();
        if (mSeams.announce)
            mSeams.announce("Browsing " + texts.category + ", " + texts.label);
        ShowBrowsingTexts(texts);
        return;
    }
    CLOG_AT("controllers", LogLevel::Error, " [SetCurrentFilterCategory] : Subvisitable not found - ", category);
}

// Does nothing while idle or on the root itself. The highlight is refreshed with -1 before the
// cursor becomes null, since the refresh needs the cursor to find the marks to remove.
void PresetBrowserController::ClearCurrentFilterCategory()
{
    if (mCurrentBrowseNode == nullptr || mCurrentBrowseNode == &mBrowseRoot)
        return;
    mCurrentBrowseNode->mSelectedIndex = -1;
    RefreshBrowseHighlight();
    mFilterBrowsingActive = false;
    ResetStepAccumulator();
    mCurrentBrowseNode = nullptr;
}

// Adds partial turns until the threshold is reached, then counts one step and takes a whole 1 off:
// once a sum of 1.2 has counted as a step, 0.2 remains for the next call. At most one step per
// call comes from the fraction, on top of the whole steps passed in.
BrowsingTexts PresetBrowserController::BrowseFilter(int steps, float fraction, bool wrap)
{
    mStepAccumulator += fraction;
    if (mStepAccumulator >= kStepThreshold)
    {
        mStepAccumulator -= 1.0f;
        ++steps;
    }
    else if (mStepAccumulator <= -kStepThreshold)
    {
        mStepAccumulator += 1.0f;
        --steps;
    }
    if (IsPlaylistMode())
    {
        // The songs of a playlist that has several, else its presets.
        const bool presetSteps = mPlaylistController->GetSongCount() <= 1 ||
                                 (mCurrentBrowseNode != nullptr && CountBrowseEntries(*mCurrentBrowseNode) == 0);
        // In playlist mode the direction alone counts: a turn of 3 steps selects the next item
        // just as a turn of 1 does.
        if (presetSteps && steps >= 1)
            mPlaylistController->SelectNextPresetItem();
        else if (presetSteps && steps < 0)
            mPlaylistController->SelectPreviousPresetItem();
        else if (!presetSteps && steps != 0)
            mPlaylistController->SelectSongStep(steps > 0);
        const BrowsingTexts texts {mPlaylistController->GetCurrentItemText(),
                                   mPlaylistController->GetSelectedSongText(), "", false};
        if (mSeams.announce)
            mSeams.announce(texts.category);
        return texts;
    }
    // A turn below the threshold moves nothing: a move by 0 would click the node's view again, and on a node
    // without entries it would leave the node and clear its filters.
    if (steps != 0 || mCurrentBrowseNode == nullptr)
        MoveSelection(steps, 1, wrap);
    const BrowsingTexts texts = GetBrowsingTexts();
    AnnounceBrowsingState(texts, mCurrentBrowseNode ? mCurrentBrowseNode->mCategory : -1);
    return texts;
}

// In playlist mode the selected preset is loaded again and the tree is not touched. Otherwise the
// texts are taken after entering but before the first preset is selected, so they describe the
// level just entered.
BrowsingTexts PresetBrowserController::ValidateFilter(bool applyList)
{
    if (IsPlaylistMode())
    {
        mPlaylistController->ReloadSelectedPreset();
        return GetBrowsingTexts();
    }
    Enter(1, applyList);
    const BrowsingTexts texts = GetBrowsingTexts();
    // A parent other than the root means that a value has been entered and not just a category.
    if (mBrowseOptions.mSelectFirstPresetOnCategoryChange && mCurrentBrowseNode != nullptr &&
        mCurrentBrowseNode->mParent != nullptr && mCurrentBrowseNode->mParent->mName != "Root")
        SelectFirstPreset();
    return texts;
}

// The cursor is cleared last, as RefreshBrowseHighlight() needs it to remove the focus, hover and
// row marks. Unlike ClearCurrentFilterCategory(), this also ends browsing that stands on the root.
void PresetBrowserController::EndCategoryBrowsing()
{
    mFilterBrowsingActive = false;
    ResetStepAccumulator();
    if (mCurrentBrowseNode != nullptr)
    {
        mCurrentBrowseNode->mSelectedIndex = -1;
        RefreshBrowseHighlight();
    }
    mCurrentBrowseNode = nullptr;
}

PresetDataId PresetBrowserController::ResetBrowsing(bool refreshBrowser)
{
    EndCategoryBrowsing();
    // A step of 0 moves nothing and serves to obtain the highlighted preset, which is shown on the
    // hardware and returned.
    const PresetDataId highlighted = StepPreset(0, 0.0f);
    if (mPresetManager)
        mPresetManager->SetPresetBrowsingValue(1.0f);
    if (!IsPlaylistMode())
        ShowPresetOnHardware(highlighted);
    if (refreshBrowser)
    {
        RefreshPresetList(false, true);
        // Not from inside the hardware's own click on the liked-sounds or banks view.
        const auto markedAndShowing = [this](int category) {
            const juce::Component* view = GetCategoryView(category);
            return view != nullptr && view->isShowing() && view->getProperties()[kHardwareClickProperty];
        };
        if (mBrowser != nullptr && !markedAndShowing(Category::LikedSounds) && !markedAndShowing(Category::SoundBanks))
            mBrowser->RefreshFilterPanelState();
    }
    return highlighted;
}

// Starts browsing in the tree, or on the playlist if one is shown. The flag is set after the
// playlist tests, since its old value tells a second press from a first.
void PresetBrowserController::EnterBrowsing()
{
    ResetStepAccumulator();
    if (mPlaylistController && (!mPlaylistController->IsPlaylistMode() || mFilterBrowsingActive))
        mPlaylistController->HighlightPlaylist({});
    if (IsPlaylistMode())
    {
        // A second press leaves the playlist for the category tree; the first starts on a preset item.
        if (mFilterBrowsingActive)
            mPlaylistController->SetPlaylistMode(false);
        else if (mPlaylistController->GetCurrentItemIndex() < 0)
            mPlaylistController->SelectNextPresetItem();
    }
    mFilterBrowsingActive = true;
    GoUp(true);
    const BrowsingTexts texts = GetBrowsingTexts();
    if (mSeams.announce)
        mSeams.announce("Browsing " + texts.category + ", " + texts.label);
    ShowBrowsingTexts(texts);
    if (mPresetManager)
        mPresetManager->SetPresetBrowsingValue(0.0f);
}

// Asking for the current type again switches it off: 5 while 5 is current gives 0, as does a
// number outside 0..9. 5 while 2 is current selects the fifth name, "Bass". 0 leaves no type
// selected, and 9 is not a type but the "Multi" variation.
bool PresetBrowserController::SelectInstrumentType(int current, int requested)
{
    static const char* const kTypeNames[] = {"Piano", "Electric Piano", "Organ",    "Pad",
                                             "Bass",  "Lead",           "Sequence", "Keys"};
    const int type = requested == current || requested < 0 || requested > 9 ? 0 : requested;
    if (mBrowser)
        mBrowser->ResetSearchBar();
    mTypesController.ClearSelection(false);
    if (IsPlaylistMode())
        mPlaylistController->SetPlaylistMode(false);
    ClearFilters(false);
    if (type >= 1 && type <= 8)
        mTypesController.SetSelectedItems({kTypeNames[type - 1]}, false);
    else if (type == 9)
        mVariationsController.SetSelectedItems({"Multi"}, false);
    if (mSeams.announce)
    {
        const std::vector<std::string> types = mTypesController.GetSelectedItems();
        const std::vector<std::string> variations = mVariationsController.GetSelectedItems();
        if (types.size() == 1)
            mSeams.announce("Select " + types.front());
        else if (variations.size() == 1)
            mSeams.announce("Select " + variations.front());
    }
    // Called once after the old selection is cleared and the new one is set, so the result
    // reflects the finished combination.
    OnFilterChanged();
    RefreshFilterViews();
    if (mPresetManager)
        mPresetManager->SetHardwareFilterDisplay(static_cast<float>(type));
    SelectPresetAt(0);
    return true;
}

// Goes up with a reset and does not end browsing: the cursor stays in the tree and its texts are
// returned.
BrowsingTexts PresetBrowserController::LeaveBrowsing()
{
    GoUp(true);
    return GetBrowsingTexts();
}

void PresetBrowserController::BrowseSoundBanks()
{
    SetCurrentFilterCategory(Category::SoundBanks);
}

// What is stepped depends on the state: songs or presets of a playlist, the presets of the list,
// or the neighbouring filter value by way of BackOut(). presetsOnly forces preset steps even while
// filters are browsed. BrowseNext() mirrors this in the other direction.
void PresetBrowserController::BrowsePrevious(bool presetsOnly)
{
    if (IsPlaylistMode())
    {
        if (mFilterBrowsingActive && !presetsOnly && mPlaylistController->GetSongCount() > 1)
            mPlaylistController->LoadSongStep(false);
        else
            mPlaylistController->LoadPreviousPreset();
        mPlaylistController->PublishCurrentItem();
        return;
    }
    if (mPresetManager)
        mPresetManager->ForwardBrowseEvent(juce::KeyPress::upKey);
    if (!mFilterBrowsingActive || presetsOnly)
        SelectPresetAt(-1);
    else
        BackOut(-1);
}

void PresetBrowserController::BrowseNext(bool presetsOnly)
{
    if (IsPlaylistMode())
    {
        if (mFilterBrowsingActive && !presetsOnly && mPlaylistController->GetSongCount() > 1)
            mPlaylistController->LoadSongStep(true);
        else
            mPlaylistController->LoadNextPreset();
        mPlaylistController->PublishCurrentItem();
        return;
    }
    if (mPresetManager)
        mPresetManager->ForwardBrowseEvent(juce::KeyPress::downKey);
    if (!mFilterBrowsingActive || presetsOnly)
        SelectPresetAt(1);
    else
        BackOut(1);
}

// Not a pure query: in playlist mode with no current item it selects one first, so that there is
// something to show. While idle the texts come back with nothing filled in.
BrowsingTexts PresetBrowserController::GetBrowsingTexts()
{
    BrowsingTexts texts;
    if (IsPlaylistMode())
    {
        if (mPlaylistController->GetCurrentItemIndex() < 0)
            mPlaylistController->SelectNextPresetItem();
        texts.label = mPlaylistController->GetCurrentItemText();
        texts.category = mPlaylistController->GetSelectedSongText();
        return texts;
    }
    if (mCurrentBrowseNode == nullptr)
        return texts;
    const BrowseNode& node = *mCurrentBrowseNode;
    texts.category = node.mName;
    if (node.mShowingBack)
    {
        texts.label = "Back";
        return texts;
    }
    if (CountBrowseEntries(node) == 0 && mBrowseOptions.mCanSelectFilteringMode && mModel)
    {
        const PresetDataId highlighted = GetHighlightedPresetId();
        texts.label = highlighted.mName;
        if (highlighted.mFavorite)
            if (IHardwareOutputManager* hardware = GetHardwareOutput())
                texts.detail = hardware->GetLikedPresetText();
        // The first test matters when nothing is highlighted and nothing loaded: two equal
        // negative indexes must not count as the loaded preset.
        texts.isLoadedPreset = mModel->GetHighlightedIndex() >= 0 &&
                               mModel->GetHighlightedIndex() == mModel->GetCurrentIndex();
        return texts;
    }
    texts.label = GetHighlightedEntryText(node);
    return texts;
}
} // namespace JuceVelmoraLib
