#pragma once
// The instrument's playlist store: the list of playlists, the current playlist with its songs, entries and
// flat rows, and every change to them, made both in the database and in the playlist's files.
#include "jucevelmoralib/src/Playlists/PlaylistRecords.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace juce
{
class Component;
class PopupMenu;
} // namespace juce

namespace JuceVelmoraLib
{
class IPresetManager;
class PlaylistFile;
class PresetBrowserController;
class PresetBrowserModel;

// The playlists menu as the store sees it; at most one is registered.
class IPlaylistsMenu
{
public:
    virtual ~IPlaylistsMenu() = default;
    virtual void Refresh(bool rebuild) = 0;
    virtual void SetSelectedIndex(int index) = 0;
    virtual void OpenPlaylistsView() = 0;
};

class IPlaylistController
{
public:
    class IView
    {
    public:
        virtual ~IView() = default;
        virtual void OnContentChanged() = 0;
        virtual void OnCurrentItemChanged(int row) = 0;
        virtual void OnItemLoading(int row) = 0;
        virtual void OnSelectionChanged(int row) = 0;
    };

    // Runs a call later on the GUI thread; empty: juce::MessageManager::callAsync. Answers whether it was
    // posted.
    using Poster = std::function<bool(std::function<void()>)>;

    IPlaylistController(PresetBrowserModel* model, IPresetManager* presetManager,
                        PresetBrowserController* browserController, bool isLocal, Poster poster = {});
    virtual ~IPlaylistController();
    IPlaylistController(const IPlaylistController&) = delete;
    IPlaylistController& operator=(const IPlaylistController&) = delete;

    virtual std::string GetPlaylistWord(bool plural) const { return plural ? "Playlists" : "Playlist"; }
    virtual std::string GetSongWord(bool plural) const { return plural ? "Songs" : "Song"; }
    virtual std::string GetPlaylistFileExtension() const { return ".vplst"; }
    virtual bool GetSongs(const std::string& playlist, std::vector<PlaylistSong>& songs);
    virtual bool HasFixedLayout() const { return false; }
    virtual std::optional<int32_t> GetFixedSongCount() const { return std::nullopt; }
    virtual std::optional<int32_t> GetFixedPresetCount() const { return std::nullopt; }
    virtual std::string GetCurrentPlaylistInfo();
    virtual void OnPlaylistModified(const std::string& playlist);
    virtual void ReloadPlaylists();
    virtual bool CreatePlaylist(std::string& name, std::string& error, bool makeUnique,
                                const std::vector<std::string>& presetPaths);
    virtual bool DuplicatePlaylist(const std::string& source, const std::string& newName, std::string& error);
    virtual bool SetCurrentPlaylist(const std::string& name);
    virtual void MovePlaylist(int32_t idx, int32_t after);
    virtual void OrderPresets(const std::string& playlist, std::vector<PlaylistItem>& rows,
                              const std::vector<PlaylistPresetInfo>& moving, int32_t after);
    virtual void OrderSongs(const std::string& playlist, std::vector<PlaylistSong>& songs,
                            const std::vector<PlaylistSong>& moving, int32_t after);
    virtual void OnPlaylistContentChanged() {}
    virtual void OnPlaylistImported(const std::string&) {}
    virtual bool AddSong(const std::string& playlist, const std::string& name, std::string& error, bool makeUnique);
    virtual bool RenameSong(const std::string& playlist, const std::string& oldName, const std::string& newName,
                            std::string& error);
    virtual bool RenamePreset(const std::string& playlist, const std::string& oldName, const std::string& uuid,
                              const std::string& newName, std::string& error);
    virtual bool RenamePlaylist(const std::string& oldName, const std::string& newName, std::string& error);
    virtual bool DeletePlaylist(const std::string& name);
    virtual void DeleteSongs(const std::string& playlist, const std::vector<std::string>& names);
    virtual void AddPresets(const std::vector<std::string>& presetPaths, const std::string& playlist, int32_t index);
    // Pastes the clipboard's entries after the row (-2: at the end) of the playlist (empty: the current one).
    virtual bool PasteCopiedElements(int32_t row, const std::string& playlist) = 0;
    virtual void DeleteItems(const std::set<int32_t>& rows);
    // Makes the row current; with markOnly its preset is not loaded.
    virtual bool LoadItem(int32_t row, bool markOnly) = 0;
    // Writes the playlist's folder as a zip archive under the root name; false when that failed.
    virtual bool Export(const std::string& playlist, const std::string& archivePath, const std::string& rootName) = 0;
    // Entries a store of another kind adds to the playlist context menus; none here.
    virtual void AddPlaylistMenuItems(juce::PopupMenu&, juce::Component*, const std::string&) {}
    virtual std::vector<PlaylistPresetInfo> GetSongPresets(const std::string& playlist, int32_t songKey);

    void LoadPlaylistList();
    bool PlaylistExists(const std::string& name);
    PlaylistInfo GetPlaylist(int32_t index) const;
    std::string GetPresetWord(bool plural) const { return plural ? "Presets" : "Preset"; }
    void RefreshCurrentPlaylist();
    bool SelectItemByUuid(const std::string& uuid);
    std::string MakeNewSongName();
    bool ValidateSongName(const std::string& playlist, std::string& name, std::string& error, bool makeUnique);
    void MoveLastPresets(const std::string& playlist, int32_t count, int32_t after);
    void CopyItems(const std::set<int32_t>& rows);
    void TouchCurrentPlaylist();
    PlaylistSong GetSongOfItem(int32_t row) const { return SongOfItem(mItems, row); }
    std::vector<PlaylistPresetInfo> GetPresetsAt(const std::set<int32_t>& rows) const
    {
        return PresetsAt(mItems, rows);
    }
    std::vector<PlaylistSong> GetSongsAt(const std::set<int32_t>& rows) const { return SongsAt(mItems, rows); }

    void AddView(IView* view);
    void RemoveView(IView* view);
    void SetPlaylistsMenu(IPlaylistsMenu* menu) { mPlaylistsMenu = menu; }
    // Clears the registration only when it is this menu's.
    void ClearPlaylistsMenu(IPlaylistsMenu* menu);
    // Posts a call that runs only while this store lives.
    void Post(std::function<void()> call);

    // The plug-in state's playlist keys: written only while an entry is loaded.
    static constexpr const char* kStateKeyPlaylist = "__STATE__RESERVED__PL";
    static constexpr const char* kStateKeyUuid = "__STATE__RESERVED__PL__UUID";
    // Fills the two keys (playlist, uuid); false when no entry is loaded.
    bool GetStateKeys(std::string& playlist, std::string& uuid) const;
    // Restores the current playlist and marks the entry current without loading it; nothing when the
    // playlist no longer exists.
    void RestoreStateKeys(const std::string& playlist, const std::string& uuid);

    PresetBrowserModel* mModel = nullptr;
    IPresetManager* mPresetManager = nullptr;
    PresetBrowserController* mBrowserController = nullptr;
    IPlaylistsMenu* mPlaylistsMenu = nullptr;
    std::vector<IView*> mViews;
    std::string mInstrumentKey = "87";
    std::string mInstrumentName = "Zorvek";
    bool mIsLocal = true;

    std::vector<PlaylistInfo> mPlaylists;
    std::string mCurrentPlaylist;
    std::vector<PlaylistSong> mSongs;
    std::vector<PlaylistItem> mItems;
    int32_t mCurrentItem = -1;
    int32_t mSelectedItem = -1;
    std::string mCurrentItemUuid;
    std::set<int32_t> mSelection;
    std::vector<PlaylistItem> mClipboard;
    std::string mClipboardPlaylist;
    bool mBusy = false;
    bool mPlaylistsViewOpen = false;

protected:
    PlaylistFile OpenFile(const std::string& playlist);
    // The usage event of the preset manager, when there is one.
    void RecordUsage(const std::string& event, const std::string& playlist);
    bool ValidatePlaylistName(std::string& name, std::string& error, bool makeUnique);
    // Makes a new playlist's folder before its rows: the population drops rows whose folder is missing, and may
    // run while a playlist is being made. False when the folder could not be made.
    bool MakeNewPlaylistFolder(const std::string& name);
    // Removes that folder again when the playlist's file could not be written and the folder stayed empty.
    void RemoveEmptyPlaylistFolder(const std::string& name);
    // The token posted calls hold to see whether the store still lives, and a post checked against it
    // (callable from any thread).
    std::weak_ptr<int> Liveness() const { return mAlive; }
    void PostIfAlive(std::weak_ptr<int> alive, std::function<void()> call);
    // Marks the row current (its entry's uuid kept) and tells the views.
    bool MarkCurrentItem(int32_t row);
    std::vector<PlaylistPresetInfo> QueryPlaylistPresets(const std::string& playlist, const std::string& songKey);

private:
    // The playlist of that exact name in the list; null, with an error line, when there is none.
    const PlaylistInfo* GetPlaylist(const std::string& name) const;

    Poster mPoster;
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

// Moves the elements for which isMoving holds so that they follow position after (-1: first), keeping the
// order of the others. False when after is out of range.
template <typename T, typename Pred>
bool MoveAfter(std::vector<T>& list, int32_t after, Pred isMoving)
{
    if (after < -1 || after >= static_cast<int32_t>(list.size()))
        return false;
    const auto split = list.begin() + (after + 1);
    std::stable_partition(split, list.end(), isMoving);
    std::stable_partition(list.begin(), split, [&](const T& item) { return !isMoving(item); });
    return true;
}
} // namespace JuceVelmoraLib
