#pragma once
// The playlist store the browser uses: pasting copied entries, adding and deleting presets through the
// playlist file, live navigation (loading a row's preset, stepping through presets and songs) and the
// browser's playlist mode, in which the browser's steps and keys walk the current playlist.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/IPlaylistController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistLegacyImporter.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
class IHardwareOutputManager;

class PlaylistController : public IPlaylistController, public IBrowserPlaylist
{
public:
    // Loads the preset file at the path into the first part; false when the load was refused.
    using PresetLoader = std::function<bool(const std::string&)>;
    // Moves a folder to a path that must not exist yet; false with the error when it could not.
    using FolderMove =
        std::function<bool(const std::filesystem::path&, const std::filesystem::path&, std::error_code&)>;

    // Throws std::runtime_error without a browser controller.
    PlaylistController(PresetBrowserModel* model, IPresetManager* presetManager,
                       PresetBrowserController* browserController, bool isLocal, PresetLoader loader,
                       Poster poster = {});

    // Cancels a running import and waits for it.
    ~PlaylistController() override;

    // Also rebuilds the browser's "My Playlists" entries.
    void ReloadPlaylists() override;
    bool SetCurrentPlaylist(const std::string& name) override;
    // Tells the hardware keyboard's browsing that the content changed.
    void OnPlaylistContentChanged() override;
    // Imports a playlist archive on a task of its own and waits for it without a message loop (the task never
    // waits for the GUI thread); for the remote console. False when another import runs.
    bool Import(const std::string& path);
    // Starts the import and delivers its result to done on the GUI thread (after reloading the playlists
    // when it succeeded); false when it did not start because another import runs.
    bool ImportAsync(const std::string& path, std::function<void(bool)> done);
    // The import's work: unpack, check, install under a free name, index. Runs on the import task.
    bool ImportInNewThread(const std::string& path);
    bool ProcessPresetsFromImport();
    // Replaces the moves that install an imported playlist: its folder, then its file under a new name (null
    // restores the file system's); set it while no import runs.
    void SetInstallMove(FolderMove move) { mInstallMove = std::move(move); }
    // Installs the legacy concert folder (its "Playlist/plugin.concert.xml" and the presets it names) as a
    // playlist under a free name made from name. Runs on the import task; the folder is left to the caller.
    bool ImportLegacy(const std::string& name, const std::string& folder);
    // Writes one playlist file per legacy project: a song per legacy playlist (the song of that name when
    // there is one), holding the entries whose presets were copied.
    static void CreatePlaylistsFromLegacy(const UserPresets::LegacyImportResult& playlists,
                                          PresetBrowserController* browser, const std::string& instrument,
                                          bool isLocal);
    bool PasteCopiedElements(int32_t row, const std::string& playlist) override;
    bool LoadItem(int32_t row, bool markOnly) override;
    // Writes the playlist's folder, its links left out, as a zip archive under the root name; an older
    // archive at the path stays as it was when this fails.
    bool Export(const std::string& playlist, const std::string& archivePath, const std::string& rootName) override;

    virtual void AddPresetsToLastSong(const std::vector<std::string>& presetPaths, const std::string& playlist);
    virtual void AddPresetToSong(const std::string& presetPath, const std::string& playlist, const std::string& song);
    virtual void AddPresetsToSong(const std::vector<std::pair<std::string, int>>& presets, const std::string& playlist,
                                  const std::string& song);
    virtual void DeletePresets(const std::string& playlist, const std::vector<PlaylistPresetInfo>& presets);

    bool LoadSongPreset(int32_t song, int32_t entry, bool markOnly);
    void SelectItem(int32_t row, bool skipSongRow);
    void ScrollToItem(int32_t row);
    void LoadNextPreset() override;
    void LoadPreviousPreset() override;
    void SelectNextPreset();
    void SelectPreviousPreset();
    void SelectNextSong();
    void SelectPreviousSong();
    void LoadSongRelative(bool forward);
    bool LoadPresetByNumber(int32_t n);
    void LoadSelectedItem();
    void EnsureCurrentItemValid();
    std::string GetSelectedSongName() const;
    std::string GetPresetDisplayText(const PlaylistPresetInfo& entry, bool withNumber) const;
    std::string GetSelectedPresetDisplayText(bool withNumber) const;
    std::pair<std::string, std::string> GetCurrentSongAndPreset() const;

    int32_t mNumberBaseSong = -1;

    // ---- The browser's playlist mode: the selected row stands for the browser's highlighted preset, the
    // current row for the loaded one. ----
    // While on, the playlist drives the browser's stepping and keys; the live mode hands the toolbar's
    // previous and next steps to the playlist as well.
    // Ending it tells the views, later on the GUI thread.
    void SetPlaylistMode(bool on) override;
    void SetLiveMode(bool on) { mLiveMode = on; }
    bool IsPlaylistMode() override { return mPlaylistMode; }
    bool IsLivePlaylistActive() override { return mLiveMode; }
    void ClearSelection() override { SelectItem(-1, false); }
    void ReloadSelectedPreset() override { LoadSelectedItem(); }
    void SelectNextPresetItem() override { SelectNextPreset(); }
    void SelectPreviousPresetItem() override { SelectPreviousPreset(); }
    void ValidateCurrentItem() override { EnsureCurrentItemValid(); }
    int GetCurrentItemIndex() override { return mSelectedItem; }
    int GetItemCount() override { return static_cast<int>(mItems.size()); }
    // The selected entry's identity as its file tells it, else as its row does; empty for a song row.
    PresetDataId GetCurrentItemId() override;
    std::string GetCurrentItemText() override { return GetSelectedPresetDisplayText(true); }
    // The loaded entry's file; empty when no entry is loaded.
    std::string GetCurrentItemPath() override;
    int GetSongCount() override { return static_cast<int>(mSongs.size()); }
    std::string GetSelectedSongText() override { return GetSelectedSongName(); }
    void SelectSongStep(bool forward) override { forward ? SelectNextSong() : SelectPreviousSong(); }
    void LoadSongStep(bool forward) override { LoadSongRelative(forward); }
    void PublishCurrentItem() override
    {
        const auto views = mViews;
        for (IView* view : views)
            view->OnCurrentItemChanged(mCurrentItem);
    }
    void HighlightPlaylist(const std::string& name) override;

private:
    IHardwareOutputManager* Hardware() const;
    bool StartImport(const std::string& path, std::function<void(bool)> done);
    bool IsEntryRow(int32_t row) const;
    void SaveAfterChange(PlaylistFile& file, const std::string& playlist);
    PresetLoader mLoader;
    bool mPlaylistMode = false;
    bool mLiveMode = false;
    std::atomic<bool> mCancelImport {false};
    std::future<bool> mImportTask;
    FolderMove mInstallMove;
};
} // namespace JuceVelmoraLib
