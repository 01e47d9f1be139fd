#pragma once
// The preset browser controller as the keyboards drive it: browsing steps, the filter tree and its lists, the
// playlists, the view's tabs and pages, favourites and the loads.
// The browsed part (none), the multi-part switch (off), the controlled-slot setter (accepts) and the
// keyboard-settings and edit-preset views (nothing to open) keep the interface's answers: the browser
// controller offers none of them.
#include "wrapperlib/src/Midi/IHardwareHost.h"

namespace JuceVelmoraLib
{
class PresetBrowserController;
class PlaylistController;
class IPresetBrowserView;
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class PresetBrowserHardwareLink : public IHardwareBrowser
{
public:
    explicit PresetBrowserHardwareLink(JuceVelmoraLib::PresetBrowserController& browser) : mBrowser(browser) {}

    bool IsPlaylistMode() override;
    bool IsFilterBrowsing() override;
    bool IsBrowseKeyHeld() override;
    std::optional<std::pair<std::string, int>> GetCurrentFilterNode() override;
    FilterInfo GetFilterLine(int steps, float value, bool show) override;
    JuceVelmoraLib::PresetData BrowsePreset(int steps, float value) override;
    void LoadHighlightedPresetDelayed() override;
    void LeaveFilterBrowsing() override;
    void GoUpOneFilterLevel() override;
    void ClearFilters(bool keepGenres) override;
    void SetFilterCategory(int category) override;
    void SetCharacteristicFamily(const std::string& name) override;
    void SelectTypeCategory() override;
    void RemovePart(int part) override;
    bool HasCurrentEntry() override;
    bool IsResultListEmpty() override;
    void SelectFirstPreset() override;

    bool HasPlaylist() override;
    void EnsurePlaylistItemValid() override;
    std::pair<std::string, std::string> GetCurrentSongName() override;
    std::string GetSelectedSongName() override;
    std::string GetSelectedEntryText() override;
    std::string GetCurrentEntryText() override;

    bool HasView() override;
    bool IsAllSoundsTabActive() override;
    bool IsLikedTabActive() override;
    void OpenBrowseView() override;
    void OpenLikedView() override;
    void SetCurrentPresetFavorite(bool favorite) override;
    void LoadPresetFromPath(const std::string& path) override;
    void RefreshPresetList() override;
    std::vector<std::string> GetFilterNames(int mode) override;
    std::vector<std::string> GetSubtypeNames(const std::string& type) override;
    std::vector<std::string> GetPlaylistNames() override;

    JuceVelmoraLib::PresetBrowserController& Browser() { return mBrowser; }

private:
    // Null without a playlist store or a view.
    JuceVelmoraLib::PlaylistController* Playlists() const;
    JuceVelmoraLib::IPresetBrowserView* View() const;

    JuceVelmoraLib::PresetBrowserController& mBrowser;
    // The characteristics family the genre list shows; empty: every characteristic.
    std::string mCharacteristicFamily;
};
} // namespace WrapperLib
