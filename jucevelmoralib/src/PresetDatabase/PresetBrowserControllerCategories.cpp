// The browser's filter categories, the return to filter browsing and the result-list choices kept as
// preferences.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetPreferences.h"
#include "jucevelmoralib/src/PresetBrowser/PresetsResultListHeader.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

namespace JuceVelmoraLib
{
void PresetBrowserController::SetCategory(int category, bool clearFilters)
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
    if (IHardwareOutputManager* hardware = GetHardwareOutput())
        hardware->RefreshBrowsingScreen();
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
        const bool playlist = mPlaylist && mPlaylist->IsPlaylistMode();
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

void PresetBrowserController::RestoreResultListHeader(PresetsResultListHeader& header)
{
    const auto stored = [this](const char* key, float& value) {
        return mPresetManager != nullptr && GetPreferenceValue(*mPresetManager, key, value, 0);
    };
    float third = 0.0f;
    if (header.mColumns.size() >= 3)
    {
        ResultListColumn& column = header.mColumns[2];
        int alternative = stored("Pref_presetbrowserresultlist_column2_type", third) ? static_cast<int>(third) : 0;
        if (alternative < 0 || static_cast<size_t>(alternative) >= column.mOptions.size())
            alternative = 0;
        column.mOptionIndex = static_cast<std::uint64_t>(alternative);
        column.mTitle = column.mOptions[static_cast<size_t>(alternative)];
        // The rows show the stored column without a new sort.
        if (mBrowser)
            mBrowser->OnThirdColumnRestored(alternative);
    }
    float favorites = 0.0f;
    if (stored("Pref_presetbrowserresultlist_favorites", favorites) && header.GetFavoritesButton() != nullptr)
    {
        header.GetFavoritesButton()->SetToggleState(favorites > 0.0f);
        header.NotifyFavoritesFirst(favorites > 0.0f, false);
    }
    float featured = 1.0f;
    stored("Pref_presetbrowserresultlist_featured", featured);
    if (header.GetFeaturedButton() != nullptr)
    {
        header.GetFeaturedButton()->SetToggleState(featured > 0.0f);
        header.NotifyFeatured(featured > 0.0f, false);
    }
}
} // namespace JuceVelmoraLib
