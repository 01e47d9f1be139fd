#pragma once

// The stage view of the current playlist: a column of large song entries (the panel), a column with the
// entries of the song on show (the live component) and a button choosing the playlist. Keys, slots and
// clicks move through songs and presets; every load goes through the playlist store, whose notifications
// the panel follows. Four text signals carry the song and preset names and the preset's comment.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Playlists/PlaylistRecords.h"
#include "jucevelmoralib/src/UserPresets/IPlaylistController.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class IPresetManager;
class PlaylistController;
class ZoomableComponent;

// The look of the live entries.
struct PlaylistLiveItemAttributes
{
    // Each attribute on the element, else on its style; an absent one keeps the current value.
    void Read(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context);
    void ApplyTo(Button& entry, float scale) const;

    juce::Colour mItemTextActive {0u};
    juce::Colour mItemTextInactive {0u};
    juce::Colour mItemBgActive {0u};
    // Transparent white: no hover colour.
    juce::Colour mItemHover {0u};
    int mItemHeight = 60;
    int mItemTextX = 0;
};

// One song of the panel.
class PlaylistLiveItem : public Button
{
public:
    explicit PlaylistLiveItem(const std::string& name) : Button(name, false) {}
};

// One preset of the song on show.
class PresetLiveComponent : public Button
{
public:
    PresetLiveComponent(const std::string& name, std::int32_t songIndex, std::int32_t entryIndex)
        : Button(name, false), mSongIndex(songIndex), mEntryIndex(entryIndex)
    {
    }
    std::int32_t mSongIndex = -1;
    std::int32_t mEntryIndex = -1;
    juce::Colour mUntoggledBackground {0u};
};

class PlaylistLiveComponent : public DeclarativeUI::SmartComponent, public PlaylistLiveItemAttributes
{
public:
    static constexpr const char* kZoomableName = "Playlist Content Viewport";

    explicit PlaylistLiveComponent(const std::string& name);
    ~PlaylistLiveComponent() override;
    // The "liveplaylistcomponent" element.
    static PlaylistLiveComponent* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                         DeclarativeUI::SShared& context);

    // Shows the song's complete records (a name and a file path), one entry each.
    void SetSong(const std::string& songName, std::int32_t songIndex, const std::vector<PlaylistPresetInfo>& presets);
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void LayoutChildren() override;

    const std::vector<std::unique_ptr<PresetLiveComponent>>& GetEntries() const { return mEntries; }
    // The entry of the song's preset at that position in the song (its entry index); records without a
    // name or a path have no entry, so this is not always the entry at that position in the column.
    PresetLiveComponent* EntryOf(std::int32_t entryIndex) const;
    ZoomableComponent* GetZoomable() const { return mZoomable; }

private:
    int FitToEntries(int y);

    std::vector<PlaylistPresetInfo> mPresets;
    std::vector<std::unique_ptr<PresetLiveComponent>> mEntries;
    ZoomableComponent* mZoomable = nullptr;
};

class PlaylistLivePanel : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public IPlaylistController::IView,
                          public PlaylistLiveItemAttributes
{
public:
    static constexpr const char* kCreatorTag = "liveplaylistpanel";
    static constexpr const char* kViewportName = "Playlist Live Viewport";
    static constexpr const char* kChooserName = "Stage Choose Playlist Menu Button";
    static constexpr const char* kLiveComponentName = "Live Playlist Component";

    PlaylistLivePanel(const std::string& name, IPresetManager* presetManager, IPlaylistController* store);
    ~PlaylistLivePanel() override;
    // The "liveplaylistpanel" element. Throws std::runtime_error without a browser controller.
    static PlaylistLivePanel* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context, IPresetManager* presetManager);

    void InitAfterAllGUILoaded(BasicShared& context) override;
    void LayoutChildren() override;
    bool keyPressed(const juce::KeyPress& key) override;

    void OnContentChanged() override;
    void OnCurrentItemChanged(int index) override;
    void OnItemLoading(int index) override;
    void OnSelectionChanged(int index) override;

    // (song idx, entry idx) of the row's entry; (-1, -1) for a song row or an index that is no row.
    std::pair<std::int32_t, std::int32_t> GetItemSongAndEntry(int index) const;
    void SelectSong(std::int32_t index, bool load);
    void RevealItem(std::int32_t song, std::int32_t entry);
    void StepToPreviousItem();
    void ShowPlaylistChooser();

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    const std::vector<std::unique_ptr<PlaylistLiveItem>>& GetSongEntries() const { return mSongEntries; }
    PlaylistLiveComponent* GetLiveComponent() const { return mLive; }
    ZoomableComponent* GetViewport() const { return mViewport; }

    std::int32_t mShownSong = 0;
    bool mPendingScroll = false;
    DeclarativeUI::Signal<void(const std::string&)> mSongNameChanged;
    DeclarativeUI::Signal<void(const std::string&)> mPresetNameChanged;
    DeclarativeUI::Signal<void(const std::string&)> mPresetCommentsChanged;
    DeclarativeUI::Signal<void(const std::string&)> mSongPresetNameChanged;

private:
    template <class Action>
    void Guarded(const char* what, Action&& action);
    template <class Action>
    void PostWhileAlive(Action action);
    PlaylistController* Live() const;
    void RecolourPresetEntries();
    void StopListeningToEntries();

    IPresetManager* mPresetManager = nullptr;
    IPlaylistController* mStore = nullptr;
    ZoomableComponent* mViewport = nullptr;
    DeclarativeUI::SmartComponent* mChooser = nullptr;
    PlaylistLiveComponent* mLive = nullptr;
    std::vector<std::unique_ptr<PlaylistLiveItem>> mSongEntries;
};
} // namespace JuceVelmoraLib
