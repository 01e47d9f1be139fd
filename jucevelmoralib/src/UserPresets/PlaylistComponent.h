#pragma once

// The editable view of the current playlist: each song is a header row followed by the rows of its entries.
// Rows are selected, loaded, dragged, copied, pasted, renamed and deleted; every change goes to the playlist
// store, which writes it, refreshes the playlist and tells the view to rebuild its rows. Presets dragged from
// another preset source can be dropped into a song; the view's own entries can be dragged to other targets.

#include "jucevelmoralib/src/Preset/IPresetDragSource.h"
#include "jucevelmoralib/src/UserPresets/IPlaylistController.h"
#include "jucevelmoralib/src/UserPresets/UserPresetsViewBase.h"

#include <cstdint>
#include <string>

namespace JuceVelmoraLib
{
class IPresetManager;
class ZoomableComponent;

class PlaylistComponent : public UserPresetsViewBase, public IPlaylistController::IView, public IPresetDragSource
{
public:
    static constexpr const char* kDragDescription = "DRAG_PRESETS_FROM_PLAYLISTS";
    static constexpr const char* kNewIcon = "\xEE\xAC\xAB";
    static constexpr const char* kRenameIcon = "\xEE\xA7\xBE";
    static constexpr int kMaxDragImageHeight = 2048;
    static constexpr int kDragThreshold = 6;
    enum SelectionKind : std::int32_t
    {
        kNothingSelected = 0,
        kEntriesSelected = 1,
        kSongsSelected = 2
    };

    // store may be null: the view then stays empty.
    PlaylistComponent(const std::string& name, IPlaylistController* store);
    ~PlaylistComponent() override;

    // The "playlistcomponent" element, over the browser controller's playlist store. Throws
    // std::runtime_error without a browser controller.
    static PlaylistComponent* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context, IPresetManager* presetManager);

    bool keyPressed(const juce::KeyPress& key) override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void LayoutChildren() override;

    void UpdateItemsSelection() override;
    bool IsItemSelected(std::int32_t index) const override;
    void OnItemClicked(std::int32_t index) override;
    void OnItemRightClicked(Button* item) override;

    void RebuildRows();
    void ShowPlaylistMenu();
    // The row after which a drop at the drag's position goes; -1 before the first row, -2 nowhere.
    std::int32_t GetRowIndexAt(const SourceDetails& details, bool forSongs) const;
    // As GetRowIndexAt, with dragged songs snapping to the nearer song boundary.
    std::int32_t GetDropIndex(const SourceDetails& details) const;
    void MoveSelectionTo(std::int32_t drop);
    void DropPresetsFrom(const SourceDetails& details, IPresetDragSource& source);
    void PasteAt(std::int32_t drop);
    void DeleteRows(std::int32_t count);
    void CopySelection();
    // Asks whether to delete the selected rows (or the row the last action applied to).
    void ShowDeleteConfirmation();
    // Selects the loaded entry's row, then asks whether to delete it.
    void DeleteLoadedEntry();
    void ShowRenamePopup(std::int32_t row);
    void ShowNewSongPopup();
    void ShowSaveAsPopup();

    void OnContentChanged() override;
    void OnCurrentItemChanged(int index) override;
    void OnItemLoading(int index) override;
    void OnSelectionChanged(int index) override;

    std::string GetFirstPresetPath() const override;
    std::vector<DraggedPreset> GetDraggedPresets() const override;
    int GetDraggedPresetCount() const override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDoubleClick(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    // 1 for an entry row, 2 for a song row, 0 for an index that is no row.
    std::int32_t KindOfRow(std::int32_t index) const;
    // The drag image of the selected rows and the dragged row's offset in it (at most kMaxDragImageHeight
    // high).
    juce::Image MakeDragImage(std::int32_t draggedRow, int& draggedRowTop) const;
    ZoomableComponent* GetZoomable() const { return mZoomable; }

    std::int32_t mSelectionKind = kNothingSelected;
    std::string mDragSourcePlaylist;
    DeclarativeUI::Signal<void()> mItemDropped;
    DeclarativeUI::Signal<void(const std::string&)> mRenamePresetDone;
    DeclarativeUI::Signal<void()> mRenamePlaylist;
    DeclarativeUI::Signal<void()> mDeletePlaylist;
    DeclarativeUI::Signal<void()> mExportPlaylist;

private:
    // Runs the action, logging and showing "Error" with the text of what it throws.
    template <class Action>
    void Guarded(const char* what, Action&& action);
    // Posts the action for after the current event; nothing when the view or the store has gone meanwhile.
    template <class Action>
    void PostWhileAlive(Action action);
    void PostDuplicate();
    void SelectRowsAfterClick(std::int32_t index, std::int32_t kind, const juce::ModifierKeys& mods);
    std::int32_t SongRowOf(std::int32_t songIdx) const;
    juce::Rectangle<int> RowBounds(std::int32_t index) const;
    void ShowStoreError(bool succeeded, const std::string& error);

    IPlaylistController* mStore = nullptr;
    ZoomableComponent* mZoomable = nullptr;
    DeclarativeUI::SmartComponent* mNameLabel = nullptr;
    DeclarativeUI::SmartComponent* mInfoLabel = nullptr;
};
} // namespace JuceVelmoraLib
