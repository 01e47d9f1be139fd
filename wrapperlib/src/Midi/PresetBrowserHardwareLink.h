#pragma once
// The preset browser controller as the keyboards drive it: browsing steps, the filter tree and the loads.
#include "wrapperlib/src/Midi/IHardwareHost.h"

namespace JuceVelmoraLib
{
class PresetBrowserController;
}

namespace WrapperLib
{
class PresetBrowserHardwareLink : public IHardwareBrowser
{
public:
    explicit PresetBrowserHardwareLink(JuceVelmoraLib::PresetBrowserController& browser) : mBrowser(browser) {}

    bool IsPlaylistMode() override;
    bool IsFilterBrowsing() override;
    std::optional<std::pair<std::string, int>> GetCurrentFilterNode() override;
    FilterInfo GetFilterLine(int steps, float value, bool show) override;
    JuceVelmoraLib::PresetData BrowsePreset(int steps, float value) override;
    void LoadHighlightedPresetDelayed() override;
    void LeaveFilterBrowsing() override;
    void GoUpOneFilterLevel() override;
    void ClearFilters(bool keepGenres) override;
    void SetFilterCategory(int category) override;
    bool HasCurrentEntry() override;
    bool IsResultListEmpty() override;
    void SelectFirstPreset() override;
    bool HasView() override;

    JuceVelmoraLib::PresetBrowserController& Browser() { return mBrowser; }

private:
    JuceVelmoraLib::PresetBrowserController& mBrowser;
};
} // namespace WrapperLib
