// The browser's filter categories and the return to filter browsing.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetPreferences.h"

namespace JuceVelmoraLib
{
int PresetBrowserController::GetBrowsingMode() const
{
    return mModel ? mModel->mListFilter.category : 0;
}

int PresetBrowserController::StoreBrowsingMode(int mode)
{
    if (!mModel)
        return 0;
    const int previous = mModel->mListFilter.category;
    mModel->mListFilter.category = mode;
    TellLikedSoundsMode(previous, mode);
    return previous;
}

void PresetBrowserController::TellLikedSoundsMode(int previous, int mode)
{
    if ((previous == 1) != (mode == 1))
        if (IHardwareOutputManager* hardware = GetHardwareOutput())
            hardware->SetLikedSoundsMode(mode == 1);
}

void PresetBrowserController::SetBrowsingMode(int mode, bool clearFilters)
{
    if (!mModel || mModel->mListFilter.category == mode)
        return;
    const int previous = mModel->mListFilter.category;
    mModel->mListFilter.category = mode;
    if (mode != 0)
    {
        if (mode != 3)
            ClearFilters(false);
        if (mBrowser)
            mBrowser->ScrollResultListToTop();
        RefreshPresetList(true, true);
    }
    else if (clearFilters && previous != 3)
        ClearFilters(true);
    else
        RefreshPresetList(true, true);
    TellLikedSoundsMode(previous, mode);

    // The browse cursor stays where the new list still offers its entry, else it moves back by one.
    if (mCurrentBrowseNode != nullptr)
    {
        const BrowseNode& node = *mCurrentBrowseNode;
        const int index = node.mSelectedIndex;
        const bool usable = node.mIsList
                                ? node.mList != nullptr && node.mList->IsItemEnabled(GetHighlightedEntryText(node),
                                                                                     node.mList->mAllowEmptyNames)
                                : index >= 0 && static_cast<size_t>(index) < node.mChildren.size();
        if (usable)
            ClickNodeView(node);
        else
            MoveSelection(-1, 2, true);
    }
    ShowBrowsingTexts(GetBrowsingTexts());
    if (mModel && !mModel->GetCurrentPath().empty())
        SelectPresetByPath(mModel->GetCurrentPath());
    NotifyCurrentTagChanged();
}

PresetDataId PresetBrowserController::SwitchToFilterMode(bool closePanels)
{
    EndCategoryBrowsing();
    PresetDataId id;
    if (mModel)
    {
        // The current entry, not a row a hardware step left highlighted; without a current entry a step
        // would highlight the first row, so there is nothing to re-select.
        mModel->SetHighlightedIndex(-1);
        const bool playlist = IsPlaylistMode();
        id = playlist || mModel->GetCurrentIndex() >= 0 ? StepPreset(0, 0.0f) : mModel->GetCurrentPreset();
    }
    if (mPresetManager)
        mPresetManager->SetHardwareFilterMode(1.0f);
    if (mModel && !IsLivePlaylistActive())
        mModel->ApplyPendingIndex();
    if (closePanels && mBrowser)
    {
        mBrowser->CloseFilterPanels();
        mBrowser->OnSwitchedToFilterMode();
    }
    return id;
}
} // namespace JuceVelmoraLib
