#pragma once

// The list of the user's playlists beside the browser: a click opens a playlist, a right click renames,
// duplicates, deletes or exports it, entries are reordered by dragging, and presets dropped on an entry join
// that playlist (a preset drag resting over an entry opens it). The playlist store keeps it registered and
// refreshes it.

#include "jucevelmoralib/src/Playlists/PlaylistRecords.h"
#include "jucevelmoralib/src/UserPresets/IPlaylistController.h"
#include "jucevelmoralib/src/UserPresets/UserPresetsViewBase.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <cstdint>
#include <optional>
#include <string>

namespace JuceVelmoraLib
{
class IPresetDragSource;
class IPresetManager;

// One playlist of the menu.
class PlaylistDetailComponent : public Button
{
public:
    PlaylistDetailComponent(const std::string& name, const PlaylistInfo& playlist);
    ~PlaylistDetailComponent() override;

    const PlaylistInfo& GetPlaylist() const { return mPlaylist; }

private:
    PlaylistInfo mPlaylist;
};

class PlaylistsMenu : public IPlaylistsMenu, public UserPresetsViewBase, public juce::Timer
{
public:
    static constexpr const char* kDragDescription = "DRAG_PLAYLISTS_IN_MENU";
    static constexpr const char* kEntryDragDescription = "DRAG_PRESETS_FROM_PLAYLISTS";
    static constexpr const char* kPresetDragDescription = "ROW_PRESET_DRAG";
    static constexpr int kOpenDelayMs = 400;
    static constexpr int kDragThreshold = 7;
    // The product GUI's menu, as the console finds it.
    static constexpr const char* kGuiName = "Playlist Titles";

    // store may be null: the menu then stays empty and its actions do nothing.
    PlaylistsMenu(const std::string& name, IPresetManager* presetManager, IPlaylistController* store);
    ~PlaylistsMenu() override;

    // The "playlistsmenu" element. Throws std::runtime_error without a browser controller.
    static PlaylistsMenu* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                 DeclarativeUI::SShared& context, IPresetManager* presetManager);

    void Refresh(bool rebuild) override;
    void SetSelectedIndex(int index) override;
    void OpenPlaylistsView() override;
    virtual bool CanExport() const { return true; }
    virtual void OnDeleteConfirmed(const std::string& name);
    virtual void OnRenameConfirmed(const std::string& oldName, const std::string& newName);

    void InitAfterAllGUILoaded(BasicShared& context) override;
    void LayoutChildren() override;
    bool IsItemSelected(std::int32_t index) const override;
    void OnItemClicked(std::int32_t index) override;
    void OnItemRightClicked(Button* item) override;
    // Opens the playlist at that position of the store's list, when there is one, then refreshes the menu.
    void SelectPlaylist(std::int32_t index);

    void ShowRenamePopup(const std::string& name);
    void ShowDuplicatePopup(const std::string& name);
    void ShowDeleteConfirmation(const std::string& name);
    void Export(const std::string& name);
    // The entry after which a drop at the position goes; -1 before the first, -2 nowhere.
    std::int32_t GetDropIndex(juce::Point<int> position) const;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    // An entry under the drag, its opening pending, or the dragging line.
    bool IsDraggedOver() const override;
    void timerCallback() override;

    Button::IconAttributes mIcon;
    std::int32_t mSelectedIndex = -1;
    std::optional<std::int32_t> mHover;
    std::optional<std::int32_t> mOpened;
    std::int32_t mDragIndex = -1;
    IPresetDragSource* mPresetSource = nullptr;
    juce::Component::SafePointer<juce::Component> mPresetSourceComponent;
    DeclarativeUI::Signal<void()> mOpenPlaylistsView;
    DeclarativeUI::Signal<void()> mOpenAllSoundsView;

private:
    template <class Action>
    void Guarded(const char* what, Action&& action);
    void DragEnded();
    void DropPresets(const SourceDetails& details);

    IPresetManager* mPresetManager = nullptr;
    IPlaylistController* mStore = nullptr;
};
} // namespace JuceVelmoraLib
