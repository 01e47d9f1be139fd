/*
 * Carries out the actions on a flat row list in which a song's header row is followed by the rows
 * of its entries. Two cursors run through it: mCurrentItem is the loaded row and mSelectedItem the
 * highlighted one, with -1 meaning none. Loading goes through LoadItem, which moves both cursors
 * and tells the views, while the Select methods move only the highlight. Edits open a
 * PlaylistFile, change its data and end in SaveAfterChange. Row numbers and song indexes differ,
 * so methods that take a song first look up its header row.
 */
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"

#include "basictools/CLog.h"
#include "basictools/ScopeExit.h"
#include "basictools/TextHelpers.h"
#include "jucevelmoralib/src/Json/PlaylistFile.h"
#include "jucevelmoralib/src/Preset/IHardwareOutputManager.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"
#include "jucevelmoralib/src/Utils/ConfinedFiles.h"

#include <stdexcept>

namespace fs = std::filesystem;

namespace JuceVelmoraLib
{
PlaylistController::PlaylistController(PresetBrowserModel* model, IPresetManager* presetManager,
                                       PresetBrowserController* browserController, bool isLocal, PresetLoader loader,
                                       Poster poster)
    : IPlaylistController(model, presetManager, browserController, isLocal, std::move(poster)),
      mLoader(std::move(loader))
{
    // ReloadPlaylists and PasteCopiedElements use mBrowserController without testing it, so a null
    // one is refused here, before any playlist is read.
    if (!browserController)
        throw std::runtime_error("Creating a PlaylistController without a PresetBrowserController is not allowed !");
    LoadPlaylistList();
}

void PlaylistController::ReloadPlaylists()
{
    IPlaylistController::ReloadPlaylists();
    // The browse tree is the GUI thread's; a console import reloads from its own thread.
    Post([this] { mBrowserController->RefreshPlaylistCategories(); });
}

bool PlaylistController::SetCurrentPlaylist(const std::string& name)
{
    return IPlaylistController::SetCurrentPlaylist(name);
}

// Takes any number, including -1 and rows past the end, so callers can pass a cursor without
// checking it first. Song headers give false.
bool PlaylistController::IsEntryRow(int32_t row) const
{
    return row >= 0 && static_cast<size_t>(row) < mItems.size() && !mItems[static_cast<size_t>(row)].isSong;
}

// The file is written only when UpdateDatabase returns true. The playlist name serves the log line
// alone; the target path comes from the file object.
void PlaylistController::SaveAfterChange(PlaylistFile& file, const std::string& playlist)
{
    if (file.UpdateDatabase())
    {
        CLOG("playlists", LogLevel::Info, "Saving playlist ", playlist);
        PlaylistFile::SerializeJsonFile(file.mPath, file.mData);
    }
}

// Pastes the clipboard after the given row; -2 appends at the end, and an empty playlist name
// means the current playlist. False means the paste was refused as a whole. True does not promise
// that each entry was copied, since an entry that fails is skipped and the rest go on.
bool PlaylistController::PasteCopiedElements(int32_t row, const std::string& playlist)
{
    if (mClipboard.empty())
        return false;
    std::string target = playlist;
    std::vector<PlaylistItem> rows;
    if (!target.empty())
    {
        std::vector<PlaylistSong> songs;
        GetSongs(target, songs);
        rows = MakePlaylistItems(songs);
    }
    else
    {
        if (mCurrentPlaylist.empty())
            return false;
        target = mCurrentPlaylist;
        rows = mItems;
    }
    // The position comes first, and the copies go straight to the song that will hold them: a refused paste
    // leaves no copy behind, and no copy lands in a song folder the target does not have.
    const size_t position = row == -2 ? rows.size() : static_cast<size_t>(std::max<int32_t>(row, 0) + 1);
    // Row 3 gives position 4, and -1 gives position 1, just below the first header. An empty list
    // is refused here for an ordinary row, and by the missing song name for -2.
    if (rows.size() < position)
        return false;
    std::string songName;
    // Walks back from the insertion point to the header that owns it. With rows A, a1, B, b1,
    // pasting after row 1 gives position 2 and finds A; pasting after row 2 gives position 3 and
    // finds B.
    for (size_t i = position; i > 0; --i)
        if (rows[i - 1].isSong)
        {
            songName = rows[i - 1].song.name;
            break;
        }
    if (songName.empty())
        return false;
    PlaylistFile file = OpenFile(target);
    if (!file.IsValid())
        return false;
    std::vector<PlaylistItem> pasted;
    // Each item is taken by value because its uuid and path are rewritten below. The clipboard
    // keeps the source paths and can be pasted again.
    for (PlaylistItem item : mClipboard)
    {
        // Each copy gets a folder of its own named by this id, so entries with the same file name
        // can sit in one song.
        const std::string uuid = PlaylistFile::UuidSource() ? PlaylistFile::UuidSource()()
                                                            : RandomizeTemplate("%%%%-%%%%-%%%%-%%%%");
        const std::string fileName = fs::path(item.preset.filePath).filename().string();
        const fs::path destination = file.PlaylistFolder() / songName / uuid / fileName;
        std::error_code error;
        // Tested before any folder is made, so a skipped entry leaves nothing on disk.
        if (!IsSafePathName(fileName) || !IsInside(file.PlaylistFolder(), destination))
            continue;
        fs::create_directories(destination.parent_path(), error);
        // The copy runs only if the folder was made, so one error variable covers both steps. With
        // copy_options::none an existing destination is an error and is not overwritten.
        if (!error)
            fs::copy_file(item.preset.filePath, destination, fs::copy_options::none, error);
        if (error)
        {
            CLOG_AT("playlists", LogLevel::Error,
                    "[PlaylistController::PasteCopiedElements] Failed to copy file : ", item.preset.filePath, " to ",
                    destination.generic_string(), " : ", error.message());
            RemoveTreeInside(file.PlaylistFolder(), destination.parent_path());
            continue;
        }
        item.preset.uuid = uuid;
        item.preset.filePath = destination.generic_string();
        PresetDataId id;
        // An unreadable id only skips the browser update; the copied entry still joins the
        // playlist.
        if (PresetData::ReadPresetId(destination, id, PresetData::eRead_CheckFileSystem | PresetData::eRead_Convert))
            mBrowserController->AddOrUpdatePreset(id, destination.generic_string(), 0, true);
        pasted.push_back(std::move(item));
    }
    // The copies go in as one block, which keeps their clipboard order. The songs are then rebuilt
    // from the complete row list, so the insertion must come first.
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(position), pasted.begin(), pasted.end());
    file.RebuildFromRows(rows);
    SaveAfterChange(file, target);
    return true;
}

// Row -1 clears the current item. An entry row is loaded, or only marked as current with markOnly.
// A song header leaves the current item as it is and just announces it again. False means a row
// out of range, a load already running or a load that failed.
bool PlaylistController::LoadItem(int32_t row, bool markOnly)
{
    // mBusy stays set until the method returns, so a view or loader that calls back into LoadItem
    // gets false and cannot start a nested load.
    if (row < -1 || row >= static_cast<int32_t>(mItems.size()) || mBusy)
        return false;
    mBusy = true;
    const int32_t rememberedItem = mCurrentItem;
    const std::string rememberedUuid = mCurrentItemUuid;
    bool restore = false;
    // Whatever throws below, the store is not left busy, and a failed load puts back the current row.
    Velmora::ScopeExit guard([&] {
        if (restore)
        {
            mCurrentItem = rememberedItem;
            mCurrentItemUuid = rememberedUuid;
        }
        mBusy = false;
    });
    if (row == -1)
    {
        mCurrentItem = -1;
        mCurrentItemUuid.clear();
    }
    else if (!mItems[static_cast<size_t>(row)].isSong)
    {
        // A copy, so the path handed to the loader stays valid even if the row list is rebuilt
        // during the load.
        const PlaylistPresetInfo entry = mItems[static_cast<size_t>(row)].preset;
        if (markOnly)
        {
            mCurrentItem = row;
            mCurrentItemUuid = entry.uuid;
        }
        else
        {
            if (mPresetManager)
            {
                if (mPresetManager->GetCurrentPreset().mId.mPlaylistPreset == 0)
                    mCurrentItemUuid.clear();
                mPresetManager->BeginPresetLoadUndo(false);
            }
            // Set before the cursor moves, so a refused load and an exception both put the old row
            // back. The cursor moves before the loader runs, so code called from there already
            // sees the new row as current.
            restore = true;
            mCurrentItem = row;
            mCurrentItemUuid = entry.uuid;
            if (!mLoader || !mLoader(entry.filePath))
                return false;
            restore = false;
        }
    }
    if (mCurrentItem != -1)
    {
        ScrollToItem(mCurrentItem);
        // The selection must move before the popup is shown: the popup's text comes from the
        // selected row, and its loaded mark appears only when both cursors agree.
        SelectItem(mCurrentItem, false);
        if (IHardwareOutputManager* hardware = Hardware(); hardware && mSelectedItem != -1 && hardware->CanShowPopup())
            hardware->ShowPopup(GetSelectedPresetDisplayText(true), GetSelectedSongName(), "", false);
        // The loop runs over a copy of the list, so a callback that adds or removes a view does
        // not upset the iteration. The other notification loops do the same.
        const auto views = mViews;
        for (IView* view : views)
            view->OnCurrentItemChanged(mCurrentItem);
        if (mPresetManager)
            mPresetManager->PublishPlaylistPosition(static_cast<float>(mCurrentItem));
    }
    return true;
}

// Null without a preset manager or when it has no hardware output manager, so callers test the
// result.
IHardwareOutputManager* PlaylistController::Hardware() const
{
    return mPresetManager ? mPresetManager->GetHardwareOutputManager() : nullptr;
}

void PlaylistController::OnPlaylistContentChanged()
{
    if (IHardwareOutputManager* hardware = Hardware())
        hardware->OnBrowserContentChanged();
}

void PlaylistController::AddPresetsToLastSong(const std::vector<std::string>& presetPaths, const std::string& playlist)
{
    PlaylistFile file = OpenFile(playlist);
    file.AddPresetsToLastSong(presetPaths, MakeNewSongName());
    SaveAfterChange(file, playlist);
    OnPlaylistModified(playlist);
}

void PlaylistController::AddPresetToSong(const std::string& presetPath, const std::string& playlist,
                                         const std::string& song)
{
    PlaylistFile file = OpenFile(playlist);
    file.AddPresetToNamedSong(presetPath, song, -1, MakeNewSongName());
    SaveAfterChange(file, playlist);
    OnPlaylistModified(playlist);
}

void PlaylistController::AddPresetsToSong(const std::vector<std::pair<std::string, int>>& presets,
                                          const std::string& playlist, const std::string& song)
{
    // The pairs are applied in list order to one open file, then a single save and a single
    // notification cover them all.
    PlaylistFile file = OpenFile(playlist);
    for (const auto& [path, position] : presets)
        file.AddPresetToNamedSong(path, song, position, MakeNewSongName());
    SaveAfterChange(file, playlist);
    OnPlaylistModified(playlist);
}

// The entries are taken out of each song in turn, as the caller does not say which song holds
// them. Their files are deleted next, and the playlist is saved last.
void PlaylistController::DeletePresets(const std::string& playlist, const std::vector<PlaylistPresetInfo>& presets)
{
    PlaylistFile file = OpenFile(playlist);
    for (const auto& song : file.mData.songs)
        file.RemovePresets(song.name, presets);
    for (const auto& entry : presets)
        file.DeletePresetFile(entry.filePath);
    SaveAfterChange(file, playlist);
}

// Rows past the end are ignored, while -1 clears the selection. With skipSongRow a header passes
// the selection to the row below, so row 0 becomes row 1. It steps only once, and a header in the
// last row stays selected itself.
void PlaylistController::SelectItem(int32_t row, bool skipSongRow)
{
    const int32_t count = static_cast<int32_t>(mItems.size());
    if (row >= count)
        return;
    mSelectedItem = row;
    if (skipSongRow && row >= 0 && row < count - 1 && mItems[static_cast<size_t>(row)].isSong)
        mSelectedItem = row + 1;
    const auto views = mViews;
    for (IView* view : views)
        view->OnSelectionChanged(mSelectedItem);
    // ScrollToItem reads -1 as the current row, so a cleared selection must not reach it.
    if (mSelectedItem >= 0)
        ScrollToItem(mSelectedItem);
}

void PlaylistController::ScrollToItem(int32_t row)
{
    if (row == -1)
        row = mCurrentItem;
    if (row < 0 || row >= static_cast<int32_t>(mItems.size()))
        return;
    const auto views = mViews;
    for (IView* view : views)
        view->OnItemLoading(row);
}

void PlaylistController::LoadNextPreset()
{
    const int32_t count = static_cast<int32_t>(mItems.size());
    int32_t i = mCurrentItem;
    // Covers the empty list too: count - 1 is then -1, which a cursor of -1 already meets, so the
    // index below stays in range.
    if (i >= count - 1)
        return;
    // With rows A, a1, B, b1 and the cursor on row 1, it steps onto header B at row 2 and then
    // loads row 3. The cursor follows onto each header passed; if the list ends in headers, it
    // rests on the last one and nothing is loaded.
    while (mItems[static_cast<size_t>(i + 1)].isSong)
    {
        mCurrentItem = i + 1;
        if (i + 1 == count - 1)
            return;
        ++i;
    }
    LoadItem(i + 1, false);
}

void PlaylistController::LoadPreviousPreset()
{
    // The clamp keeps i - 1 inside the list: a cursor of 9 with 4 rows starts at i = 4 and looks
    // at row 3 first.
    int32_t i = std::min<int32_t>(mCurrentItem, static_cast<int32_t>(mItems.size()));
    while (i > 0)
    {
        if (!mItems[static_cast<size_t>(i - 1)].isSong)
        {
            LoadItem(i - 1, false);
            return;
        }
        mCurrentItem = i - 1;
        --i;
    }
}

// Moves the highlight past headers to the next entry without loading it. From -1 the search starts
// at row 0; with no entry left the selection stays where it was.
void PlaylistController::SelectNextPreset()
{
    const int32_t count = static_cast<int32_t>(mItems.size());
    int32_t i = mSelectedItem + 1;
    while (i < count && mItems[static_cast<size_t>(i)].isSong)
        ++i;
    if (i < 0 || i >= count)
        return;
    mSelectedItem = i;
    const auto views = mViews;
    for (IView* view : views)
        view->OnSelectionChanged(i);
    ScrollToItem(i);
}

void PlaylistController::SelectPreviousPreset()
{
    if (mSelectedItem - 1 < 0)
        return;
    int32_t i = std::min<int32_t>(mSelectedItem, static_cast<int32_t>(mItems.size())) - 1;
    while (i >= 0 && mItems[static_cast<size_t>(i)].isSong)
        --i;
    if (i < 0)
        return;
    mSelectedItem = i;
    const auto views = mViews;
    for (IView* view : views)
        view->OnSelectionChanged(i);
    ScrollToItem(i);
}

void PlaylistController::SelectNextSong()
{
    if (mItems.empty() || mSongs.empty())
        return;
    const int32_t count = static_cast<int32_t>(mItems.size());
    int32_t lastSongRow = -1;
    for (int32_t r = 0; r < count; ++r)
        if (mItems[static_cast<size_t>(r)].isSong &&
            mItems[static_cast<size_t>(r)].song.idx == static_cast<int32_t>(mSongs.size()) - 1)
            lastSongRow = r;
    // Stops when the highlight is already on the last song's header or one of its entries.
    if (lastSongRow < 0 || mSelectedItem >= lastSongRow)
        return;
    const std::string name = GetSelectedSongName();
    for (int32_t r = mSelectedItem + 1; r < count; ++r)
    {
        const auto& item = mItems[static_cast<size_t>(r)];
        // Songs are told apart by name here, and empty songs are passed over because they have no
        // entry to select.
        if (item.isSong && item.song.name != name && !item.song.presets.empty())
        {
            if (IsEntryRow(r + 1))
                SelectItem(r + 1, false);
            return;
        }
    }
}

void PlaylistController::SelectPreviousSong()
{
    // Row 0 is a header and row 1 at best its first entry, so below row 2 there is no earlier song
    // to go to.
    if (mSelectedItem < 2)
        return;
    const std::string name = GetSelectedSongName();
    int32_t selection = -1;
    // With rows A, a1, a2, B, b1 and row 4 selected, header B is passed as the selected song's
    // own, and header A gives row 1. If no earlier song has entries, the selection becomes -1 and
    // the views are told so.
    for (int32_t r = std::min<int32_t>(mSelectedItem, static_cast<int32_t>(mItems.size())) - 1; r >= 0; --r)
    {
        const auto& item = mItems[static_cast<size_t>(r)];
        if (item.isSong && item.song.name != name && !item.song.presets.empty())
        {
            selection = r + 1;
            break;
        }
    }
    mSelectedItem = selection;
    const auto views = mViews;
    for (IView* view : views)
        view->OnSelectionChanged(selection);
    if (selection >= 0)
        ScrollToItem(selection);
}

bool PlaylistController::LoadSongPreset(int32_t song, int32_t entry, bool markOnly)
{
    if (song < 0)
        return false;
    int32_t r = -1;
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].isSong && mItems[i].song.idx == song)
        {
            r = static_cast<int32_t>(i);
            break;
        }
    // The entry number is checked against the song's own list, so the computed row cannot run into
    // the next song. A header at row 3 and entry 1 give row 5.
    if (song < static_cast<int32_t>(mSongs.size()) && entry >= 0 &&
        entry < static_cast<int32_t>(mSongs[static_cast<size_t>(song)].presets.size()) && r != -1)
        return LoadItem(r + entry + 1, markOnly);
    return false;
}

void PlaylistController::LoadSongRelative(bool forward)
{
    const int32_t songs = static_cast<int32_t>(mSongs.size());
    if (songs < 2)
        return;
    const int32_t d = GetSongOfItem(mCurrentItem).idx;
    // Wraps at both ends: with three songs, forward from 2 gives 0 and backward from 0 gives 2.
    // From -1, forward gives 0 and backward gives 2.
    const auto step = [&](int32_t e) {
        e += forward ? 1 : -1;
        if (e >= songs)
            e = 0;
        if (e < 0)
            e = songs - 1;
        return e;
    };
    int32_t e = step(d);
    // At most one pass over the songs: with no current song (d = -1) e never comes back to d.
    for (int32_t tries = 0; tries < songs; ++tries)
    {
        if (e == d)
            return;
        if (!mSongs[static_cast<size_t>(e)].presets.empty())
        {
            LoadSongPreset(e, 0, false);
            return;
        }
        e = step(e);
    }
}

// Loads the entry n places, counted from 0, after the first entry of the base song. The count runs
// on into the songs that follow.
bool PlaylistController::LoadPresetByNumber(int32_t n)
{
    if (n < 0 || mNumberBaseSong >= static_cast<int32_t>(mSongs.size()))
        return false;
    if (mNumberBaseSong == -1)
        mNumberBaseSong = 0;
    int32_t c = -1;
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].isSong && mItems[i].song.idx == mNumberBaseSong)
        {
            c = static_cast<int32_t>(i);
            break;
        }
    if (c == -1)
        return false;
    int32_t target = n + c;
    // The target moves one row down for each header it reaches, including the base song's own.
    // With rows A, a1, a2, B, b1, base song 0 and n = 2, it goes from 2 to 3 at header A and to 4
    // at header B, which is b1.
    for (size_t r = 0; r < mItems.size(); ++r)
        if (mItems[r].isSong && static_cast<int32_t>(r) >= c && static_cast<int32_t>(r) <= target)
            ++target;
    if (target >= static_cast<int32_t>(mItems.size()))
        return false;
    // The answer is whether the preset was loaded: a refused load, like a base song without a row, is no success.
    return LoadItem(target, false);
}

void PlaylistController::LoadSelectedItem()
{
    if (IsEntryRow(mSelectedItem))
        LoadItem(mSelectedItem, false);
}

// Only the selection changes when the current row is no usable entry; nothing is loaded and
// mCurrentItem keeps its value.
void PlaylistController::EnsureCurrentItemValid()
{
    if (IsEntryRow(mCurrentItem) && mItems[static_cast<size_t>(mCurrentItem)].preset.idx != -1)
        return;
    SelectItem(0, true);
}

void PlaylistController::HighlightPlaylist(const std::string& name)
{
    if (mPlaylistsMenu == nullptr)
        return;
    int index = -1;
    if (!name.empty())
        for (size_t i = 0; i < mPlaylists.size(); ++i)
            if (mPlaylists[i].name == name)
            {
                index = static_cast<int>(i);
                break;
            }
    // An empty or unknown name arrives here as -1.
    mPlaylistsMenu->SetSelectedIndex(index);
}

std::string PlaylistController::GetSelectedSongName() const
{
    if (mSelectedItem == -1)
        return {};
    const int32_t idx = GetSongOfItem(mSelectedItem).idx;
    if (idx < 0 || idx >= static_cast<int32_t>(mSongs.size()))
        return {};
    return mSongs[static_cast<size_t>(idx)].name;
}

// The asterisk marks the loaded entry, but the test compares the two cursors and not the entry
// passed in, so it fits the selected row's entry. For idx 4 and the name Pad, a marked text is "*5
// Pad" on a compact keyboard and "5 *Pad" otherwise. An essential keyboard that is not compact
// gets the plain "5 Pad".
std::string PlaylistController::GetPresetDisplayText(const PlaylistPresetInfo& entry, bool withNumber) const
{
    IHardwareOutputManager* hardware = Hardware();
    const bool essential = hardware && hardware->IsEssentialKeyboard();
    const bool compact = hardware && hardware->IsCompactKeyboard();
    const bool loadedAndHighlighted = mCurrentItem == mSelectedItem;
    if (!withNumber)
        return (loadedAndHighlighted && compact ? "*" : "") + entry.name;
    const std::string number = std::to_string(entry.idx + 1);
    if (!loadedAndHighlighted || (essential && !compact))
        return number + " " + entry.name;
    return compact ? "*" + number + " " + entry.name : number + " *" + entry.name;
}

std::string PlaylistController::GetSelectedPresetDisplayText(bool withNumber) const
{
    if (!IsEntryRow(mSelectedItem))
        return {};
    return GetPresetDisplayText(mItems[static_cast<size_t>(mSelectedItem)].preset, withNumber);
}

// Gives two empty strings without a current song, and "No preset" as the second text when the
// current row is a header.
std::pair<std::string, std::string> PlaylistController::GetCurrentSongAndPreset() const
{
    if (mCurrentItem == -1)
        return {};
    const int32_t idx = GetSongOfItem(mCurrentItem).idx;
    if (idx < 0 || idx >= static_cast<int32_t>(mSongs.size()))
        return {};
    const PlaylistSong& song = mSongs[static_cast<size_t>(idx)];
    if (!IsEntryRow(mCurrentItem) || mItems[static_cast<size_t>(mCurrentItem)].preset.idx < 0)
        return {song.name, "No preset"};
    const int32_t entry = mItems[static_cast<size_t>(mCurrentItem)].preset.idx;
    if (entry < static_cast<int32_t>(song.presets.size()))
        return {song.name, song.presets[static_cast<size_t>(entry)].name};
    return {song.name, ""};
}

// Describes the selected row, whereas GetCurrentItemPath goes by the loaded one.
PresetDataId PlaylistController::GetCurrentItemId()
{
    if (!IsEntryRow(mSelectedItem))
        return {};
    const PlaylistPresetInfo& entry = mItems[static_cast<size_t>(mSelectedItem)].preset;
    PresetDataId id;
    if (fs::path(entry.filePath).is_absolute() && PresetData::ReadPresetId(entry.filePath, id, 0))
        return id;
    // Clears whatever a failed read may have left, then builds the id from the fields stored in
    // the playlist entry.
    id = {};
    id.mName = entry.name;
    id.mType = entry.type;
    id.mSubtype = entry.subtype;
    id.mInstrumentId = entry.instrumentKey;
    return id;
}

void PlaylistController::SetPlaylistMode(bool on)
{
    const bool ended = mPlaylistMode && !on;
    mPlaylistMode = on;
    // Only the change from on to off is announced. The view list is copied when the posted action
    // runs, so it reflects the views registered at that moment.
    if (ended)
        Post([this] {
            const auto views = mViews;
            for (IView* view : views)
                view->OnContentChanged();
        });
}

std::string PlaylistController::GetCurrentItemPath()
{
    return IsEntryRow(mCurrentItem) ? mItems[static_cast<size_t>(mCurrentItem)].preset.filePath : std::string();
}
} // namespace JuceVelmoraLib
