// The browser's filter categories and the return to filter browsing.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetPreferences.h"

namespace JuceVelmoraLib
{
void PresetBrowserController::SetBrowsingMode(int category, bool clearFilters)
{
    if (!mModel || mModel->mListFilter.category == category)
        return;
    const int previous = mModel->mListFilter.category;
    mModel->mListFilter.category = category;
    if (category != 0)
    {
        if (category != 3)
            ClearFilters(false);
        if (mBrowser)
            mBrowser->ScrollResultListToTop();
        RefreshPresetList(true, true);
    }
    else if (clearFilters && previous != 3)
        ClearFilters(true);
    else
        RefreshPresetList(true, true);
    if ((previous == 1) != (category == 1))
        if (IHardwareOutputManager* hardware = GetHardwareOutput())
            hardware->SetLikedSoundsMode(category == 1);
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
        const bool playlist = mPlaylistController && mPlaylistController->IsPlaylistMode();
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
