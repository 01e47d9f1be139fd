// The result-list header's choices restored from the preferences: the part of the browser's controller that
// knows the header view, kept beside it.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetPreferences.h"
#include "jucevelmoralib/src/PresetBrowser/PresetsResultListHeader.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

namespace JuceVelmoraLib
{
// Bind calls this once the browser is the header's listener and the controller's view, so the
// restored choices reach it.
void PresetBrowserController::ApplyResultListPreferences(PresetsResultListHeader& header)
{
    const auto stored = [this](const char* key, float& value) {
        return mPresetManager != nullptr && GetPreferenceValue(*mPresetManager, key, value, 0);
    };
    float third = 0.0f;
    if (header.mColumns.size() >= 3)
    {
        ResultListColumn& column = header.mColumns[2];
        // The number is stored as a float and cut to an index. A missing value, a negative one or
        // one past the options selects option 0; with three options, 1.0 picks the second and 7.0
        // the first.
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
    // Nothing is applied without a stored value, so the button then keeps the state it was built
    // with.
    if (stored(kFavoritesFirstPreference, favorites) && header.GetFavoritesButton() != nullptr)
    {
        header.GetFavoritesButton()->SetToggleState(favorites > 0.0f);
        header.NotifyFavoritesFirst(favorites > 0.0f, false);
    }
    // The default is on, so unlike the favourites choice this one is applied even when nothing was
    // stored.
    float featured = 1.0f;
    stored(kFeaturedOrderPreference, featured);
    if (header.GetFeaturedButton() != nullptr)
    {
        header.GetFeaturedButton()->SetToggleState(featured > 0.0f);
        header.NotifyFeatured(featured > 0.0f, false);
    }
}
} // namespace JuceVelmoraLib
