/*
 * Runs the changes to one instrument's playlists and keeps the in-memory lists in step with the
 * database. A typical change checks the name, opens a PlaylistFile, alters it, saves it, and then
 * rereads the lists by query instead of patching them. LoadPlaylistList fills mPlaylists;
 * RefreshCurrentPlaylist fills mSongs and the flat rows in mItems for mCurrentPlaylist and then
 * calls the views directly. Work on the playlists menu is posted instead, guarded by the mAlive
 * token. Row numbers last until the next refresh, so the current entry is remembered by uuid.
 */
#include "jucevelmoralib/src/UserPresets/IPlaylistController.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Json/PlaylistFile.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetDatabase/Database.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Utils/NameValidation.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <ctime>

namespace JuceVelmoraLib
{
namespace
{
// Reads the leading integer and never fails: std::from_chars leaves value at 0 when there is no
// number or it overflows. "87" gives 87, "12abc" gives 12, and "abc", " 5" or a null pointer give
// 0, so a caller cannot tell a bad text from a real zero.
int32_t LenientInt(const char* text)
{
    if (!text)
        return 0;
    int32_t value = 0;
    const std::string_view view(text);
    std::from_chars(view.data(), view.data() + view.size(), value);
    return value;
}

// Building a std::string from a null pointer is undefined behaviour, so a null column value is
// turned into an empty text first.
std::string Text(const char* text)
{
    return text ? text : "";
}

std::string WithNumber(const std::string& name, int n)
{
    return name + " (" + std::to_string(n) + ")";
}

// Checks a new name for a playlist or song ("word" names the kind in the messages); a taken name is refused or,
// with makeUnique, becomes "name (n)" with the first free n.
bool ValidateNewName(std::string& name, std::string& error, bool makeUnique, const std::string& word,
                     const std::function<bool(const std::string&)>& taken)
{
    // The path check runs after ValidateName has passed, so the first failure found decides which
    // message the user sees.
    int code = ValidateName(name);
    if (code == 0 && !IsSafePathName(name))
        code = 6;
    if (code != 0)
    {
        error = GetNameErrorMessage(code, word);
        return false;
    }
    // Asked after the checks above, because the callers' predicates join the name to a folder path
    // and look on disk.
    if (taken(name))
    {
        if (!makeUnique)
        {
            error = GetNameErrorMessage(5, word);
            return false;
        }
        // With "Live" and "Live (1)" taken, n stops at 2 and name becomes "Live (2)". The caller's
        // string is rewritten in place, so code that stores the name has to use that string
        // afterwards.
        int n = 1;
        while (taken(WithNumber(name, n)))
            ++n;
        name = WithNumber(name, n);
    }
    return true;
}
} // namespace

IPlaylistController::IPlaylistController(PresetBrowserModel* model, IPresetManager* presetManager,
                                         PresetBrowserController* browserController, bool isLocal, Poster poster)
    : mModel(model), mPresetManager(presetManager), mBrowserController(browserController), mIsLocal(isLocal),
      mPoster(std::move(poster))
{
    // An empty std::function would throw when called, so the JUCE message queue stands in when no
    // poster is given.
    if (!mPoster)
        mPoster = [](std::function<void()> call) { return juce::MessageManager::callAsync(std::move(call)); };
}

IPlaylistController::~IPlaylistController() = default;

// The queued call holds a weak token, not a shared one, so it does not prolong the store's life.
// The token is tested when the call runs, not when it is queued; after the store is destroyed the
// call is dropped, which is what lets callers capture this.
void IPlaylistController::Post(std::function<void()> call)
{
    std::weak_ptr<int> alive = mAlive;
    mPoster([alive, call = std::move(call)] {
        if (alive.lock())
            call();
    });
}

void IPlaylistController::RecordUsage(const std::string& event, const std::string& playlist)
{
    // The name is wrapped as a JSON string value and not parsed, so quotes or braces in it stay
    // plain text.
    if (mPresetManager)
        mPresetManager->AddStatisticsEvent("Playlist", event, nlohmann::json(playlist), 1);
}

// Makes the same check as Post, but with a token the caller obtained earlier through Liveness()
// instead of one read from mAlive here.
void IPlaylistController::PostIfAlive(std::weak_ptr<int> alive, std::function<void()> call)
{
    mPoster([alive = std::move(alive), call = std::move(call)] {
        if (alive.lock())
            call();
    });
}

// Each call builds a new object for the instrument named by mInstrumentName at that moment.
// Changes made to it stay separate from mSongs and mItems, which is why the callers refresh after
// saving.
PlaylistFile IPlaylistController::OpenFile(const std::string& playlist)
{
    return PlaylistFile(playlist, mInstrumentName, mBrowserController, mModel, mIsLocal, false);
}

// Null and repeated registrations are ignored, so a view is told once per change and one
// RemoveView is enough to take it out.
void IPlaylistController::AddView(IView* view)
{
    if (view && std::find(mViews.begin(), mViews.end(), view) == mViews.end())
        mViews.push_back(view);
}

void IPlaylistController::RemoveView(IView* view)
{
    std::erase(mViews, view);
}

// A new menu may register before the old one goes away; the comparison keeps the old one from
// wiping out its successor.
void IPlaylistController::ClearPlaylistsMenu(IPlaylistsMenu* menu)
{
    if (mPlaylistsMenu == menu)
        mPlaylistsMenu = nullptr;
}

// The instrument id is derived here from mInstrumentName, while the list queries use
// mInstrumentKey. The two members must describe the same instrument, or the existence check and
// the lists would look at different playlists.
bool IPlaylistController::PlaylistExists(const std::string& name)
{
    return !mModel->GetPlaylistKey(name, std::to_string(InstrumentCatalog::FindIdByDisplayName(mInstrumentName)))
                .empty();
}

// The index is a position in mPlaylists, not the idx field. Out of range gives an error line and a
// default PlaylistInfo, so the caller gets a value in either case.
PlaylistInfo IPlaylistController::GetPlaylist(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mPlaylists.size())
    {
        CLOG_AT("playlists", LogLevel::Error, "[PlaylistController] Error : GetPlaylist() called with argument ", index,
                " when there is only ", mPlaylists.size(), " playlists.");
        return {};
    }
    return mPlaylists[static_cast<size_t>(index)];
}

// The pointer leads into mPlaylists and dangles as soon as LoadPlaylistList clears the vector;
// copy what is needed before any reload.
const PlaylistInfo* IPlaylistController::GetPlaylist(const std::string& name) const
{
    const auto found = std::find_if(mPlaylists.begin(), mPlaylists.end(),
                                    [&](const PlaylistInfo& p) { return p.name == name; });
    if (found != mPlaylists.end())
        return &*found;
    CLOG_AT("playlists", LogLevel::Error, "[PlaylistController] Error : GetPlaylist() called with argument ", name,
            " which does not exist.");
    return nullptr;
}

bool IPlaylistController::ValidatePlaylistName(std::string& name, std::string& error, bool makeUnique)
{
    // A folder on disk that the database does not know yet counts as taken as well.
    return ValidateNewName(name, error, makeUnique, GetPlaylistWord(false), [this](const std::string& candidate) {
        // With an error_code, exists() answers false instead of throwing when the path cannot be
        // examined, so the database alone decides in that case.
        std::error_code ignored;
        return PlaylistExists(candidate) ||
               std::filesystem::exists(mModel->GetPresetRoot() / mInstrumentName / "Playlists" / candidate, ignored);
    });
}

bool IPlaylistController::MakeNewPlaylistFolder(const std::string& name)
{
    if (!IsSafePathName(name))
        return false;
    std::error_code error;
    // A folder that is already there is no error, so the answer is true for it as well.
    std::filesystem::create_directories(mModel->GetPresetRoot() / mInstrumentName / "Playlists" / name, error);
    if (error)
        CLOG_AT("playlists", LogLevel::Warning, "The folder of the playlist ", name,
                " could not be made: ", error.message());
    return !error;
}

void IPlaylistController::RemoveEmptyPlaylistFolder(const std::string& name)
{
    if (!IsSafePathName(name))
        return;
    std::error_code ignored;
    const std::filesystem::path folder = mModel->GetPresetRoot() / mInstrumentName / "Playlists" / name;
    // is_empty() answers false when the folder is missing or unreadable, so nothing is removed
    // then. remove(), unlike remove_all(), refuses a folder with content, so a file that appears
    // between the two calls is kept.
    if (std::filesystem::is_empty(folder, ignored))
        std::filesystem::remove(folder, ignored);
}

// Replaces the list completely, which invalidates pointers and references into mPlaylists. Sorting
// by idx makes the position in the vector agree with idx as long as the numbers run 0, 1, 2
// without gaps, which MovePlaylist and DeletePlaylist see to.
void IPlaylistController::LoadPlaylistList()
{
    mPlaylists.clear();
    mModel->GetDatabase().Execute(
        SqlText("SELECT p.name, p.idx FROM Playlists_V2 p WHERE instrument_key = ? ORDER BY p.idx",
                {int64_t(LenientInt(mInstrumentKey.c_str()))}),
        [this](int columns, char** values, char**) {
            if (columns >= 2)
                mPlaylists.push_back({Text(values[0]), LenientInt(values[1])});
            return 0;
        });
}

// The list is up to date on return; just the menu's refresh is put off. The menu pointer is tested
// inside the posted call because the menu may be unregistered in the meantime.
void IPlaylistController::ReloadPlaylists()
{
    LoadPlaylistList();
    Post([this] {
        if (mPlaylistsMenu)
            mPlaylistsMenu->Refresh(true);
    });
}

bool IPlaylistController::CreatePlaylist(std::string& name, std::string& error, bool makeUnique,
                                         const std::vector<std::string>& presetPaths)
{
    // With makeUnique the name may change here, and everything below, as well as the caller, goes
    // on with the changed one.
    if (!ValidatePlaylistName(name, error, makeUnique))
        return false;
    RecordUsage("Add", name);
    MakeNewPlaylistFolder(name);
    PlaylistFile file = OpenFile(name);
    file.AddPresetsToLastSong(presetPaths, MakeNewSongName());
    if (!file.Save(true))
    {
        error = "The playlist file could not be written.";
        // Takes back the folder made above, then rereads the list so that it shows what the
        // database holds after the failed write.
        RemoveEmptyPlaylistFolder(name);
        ReloadPlaylists();
        return false;
    }
    ReloadPlaylists();
    return true;
}

bool IPlaylistController::RenamePlaylist(const std::string& oldName, const std::string& newName, std::string& error)
{
    // An unchanged name skips the checks, which would report it as taken by itself, and goes on to
    // save the file again.
    if (newName != oldName)
    {
        if (!PlaylistExists(oldName))
        {
            error = "This playlist does not exist";
            return false;
        }
        // ValidatePlaylistName takes a string it may rewrite. With makeUnique false it does not
        // add a number, so newName itself can be used below.
        std::string candidate = newName;
        if (PlaylistExists(newName))
        {
            error = "This playlist already exists";
            return false;
        }
        if (!ValidatePlaylistName(candidate, error, false))
            return false;
    }
    PlaylistFile file = OpenFile(oldName);
    file.Rename(newName);
    const bool written = file.Save(false);
    mModel->TouchPlaylist(newName);
    ReloadPlaylists();
    // mCurrentPlaylist still holds the old name up to here. The switch comes after the rename
    // because it queries songs by the new name; it also resets mCurrentItem, which the refresh
    // sets again if the remembered uuid is found.
    if (oldName == mCurrentPlaylist)
        SetCurrentPlaylist(newName);
    // Reported last, so that the list and the current playlist have been brought up to date
    // whether or not the file was written.
    if (!written)
    {
        error = "The playlist file could not be written.";
        return false;
    }
    return true;
}

bool IPlaylistController::DuplicatePlaylist(const std::string& source, const std::string& newName, std::string& error)
{
    if (newName == source)
    {
        error = "You must select a different name";
        return false;
    }
    if (!PlaylistExists(source))
    {
        error = "This playlist you try to duplicate does not exist";
        return false;
    }
    // These tests come before ValidatePlaylistName to give a more specific message than its
    // general one for a taken name.
    if (PlaylistExists(newName))
    {
        error = "This playlist already exists";
        return false;
    }
    std::string candidate = newName;
    if (!ValidatePlaylistName(candidate, error, false))
        return false;
    MakeNewPlaylistFolder(newName);
    PlaylistFile file = OpenFile(source);
    // The copy is an object of its own and the one that is saved; the source's object is not
    // written back.
    PlaylistFile copy = file.Duplicate(newName);
    const bool written = copy.Save(true);
    ReloadPlaylists();
    SetCurrentPlaylist(newName);
    if (!written)
    {
        RemoveEmptyPlaylistFolder(newName);
        error = "The playlist file could not be written.";
        return false;
    }
    return true;
}

// The two arguments count differently: idx is matched against the playlist's idx field, after is a
// position in mPlaylists, with -1 for the front. For A, B, C, D, moving idx 0 after 2 gives B, C,
// A, D.
void IPlaylistController::MovePlaylist(int32_t idx, int32_t after)
{
    if (!MoveAfter(mPlaylists, after, [idx](const PlaylistInfo& p) { return p.idx == idx; }))
    {
        CLOG_AT("playlists", LogLevel::Error, "Trying to move playlist to invalid index ", after);
        return;
    }
    // Renumbers the whole list from 0, not just the moved playlist, because a move shifts its
    // neighbours too. In the example above B, C, A, D get 0, 1, 2, 3, so every playlist's file is
    // opened and saved.
    for (size_t i = 0; i < mPlaylists.size(); ++i)
    {
        PlaylistFile file = OpenFile(mPlaylists[i].name);
        file.SetIndex(static_cast<int>(i));
        file.Save(false);
        mPlaylists[i].idx = static_cast<int32_t>(i);
    }
    Post([this] {
        if (mPlaylistsMenu)
            mPlaylistsMenu->Refresh(true);
    });
}

bool IPlaylistController::DeletePlaylist(const std::string& name)
{
    const PlaylistInfo* found = GetPlaylist(name);
    if (found == nullptr)
    {
        CLOG_AT("playlists", LogLevel::Warning, "Error: The playlist ", name, " does not exist");
        return false;
    }
    // Copied now because found points into mPlaylists, which is cleared further down.
    const int32_t deletedIdx = found->idx;
    if (!name.empty())
        OpenFile(name).Delete();
    else
    {
        // An empty name joined to the Playlists path is the Playlists folder itself, so this
        // branch removes the row by its key and the file called just ".json" instead of going
        // through PlaylistFile.
        CLOG_AT("playlists", LogLevel::Warning, "Cleaning an empty playlist. That should not be possible.");
        mModel->DeletePlaylist(mModel->GetPlaylistKey(name, mInstrumentKey));
        std::error_code ignored;
        std::filesystem::remove(mModel->GetPresetRoot() / mInstrumentName / "Playlists" / ".json", ignored);
    }
    if (name == mCurrentPlaylist)
        SetCurrentPlaylist("");
    LoadPlaylistList();
    // Closes the gap in the numbering: with 0, 1, 2, 3 and playlist 1 deleted, 2 becomes 1 and 3
    // becomes 2. The list was reloaded just before so that the deleted playlist is not opened
    // again.
    for (const auto& playlist : mPlaylists)
        if (playlist.idx > deletedIdx)
        {
            PlaylistFile file = OpenFile(playlist.name);
            file.SetIndex(playlist.idx - 1);
            file.Save(false);
        }
    // The loop changed the files but not the idx values in mPlaylists, so the list is read once
    // more, and the menu is told.
    ReloadPlaylists();
    return true;
}

// Answers whether the menu's follow-up call was posted. False also comes back when the playlist is
// already current and its view is open, where nothing needs doing; it does not mean that the
// playlist is missing.
bool IPlaylistController::SetCurrentPlaylist(const std::string& name)
{
    RecordUsage("Set", name);
    if (mPlaylistsViewOpen && name == mCurrentPlaylist)
        return false;
    // Rows and songs belong to the old playlist and are dropped at once, so an empty name leaves
    // empty lists. mCurrentItemUuid is kept, and the refresh below looks for it among the new
    // rows.
    if (name != mCurrentPlaylist)
    {
        mCurrentPlaylist = name;
        mCurrentItem = -1;
        mSongs.clear();
        mItems.clear();
    }
    if (!mCurrentPlaylist.empty())
        RefreshCurrentPlaylist();
    // Repeats what Post does because the poster's answer is needed as the return value, and Post
    // does not pass it on.
    std::weak_ptr<int> alive = mAlive;
    return mPoster([this, alive] {
        if (!alive.lock())
            return;
        if (!mCurrentPlaylist.empty() && mPlaylistsMenu)
        {
            mPlaylistsMenu->OpenPlaylistsView();
            // Set when the view has really been opened, so a second call for the same playlist
            // before that still goes through instead of returning early.
            mPlaylistsViewOpen = true;
        }
        if (mPlaylistsMenu)
            mPlaylistsMenu->Refresh(false);
    });
}

// The change is marked first, so that views asking for the playlist's info during the refresh find
// the new state.
void IPlaylistController::OnPlaylistModified(const std::string& playlist)
{
    mModel->TouchPlaylist(playlist);
    if (playlist == mCurrentPlaylist)
        RefreshCurrentPlaylist();
}

std::string IPlaylistController::GetCurrentPlaylistInfo()
{
    if (mCurrentPlaylist.empty())
        return {};
    PlaylistFile file = OpenFile(mCurrentPlaylist);
    const std::string stamp = mModel->GetDatabase().ExecuteText(
        SqlText("SELECT last_change FROM Playlists_V2 WHERE key_id = ?", {int64_t(LenientInt(file.mKey.c_str()))}));
    const size_t count = file.mData.songs.size();
    // The word follows the count: 0 gives "0 Songs", 1 gives "1 Song", 2 gives "2 Songs".
    std::string text = std::to_string(count) + " " + GetSongWord(count != 1);
    uint64_t seconds = 0;
    const auto [end, code] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), seconds);
    // The whole stamp has to be digits. One such as "12x" stops the parse before the end, and the
    // text is then returned with the song count alone.
    if (stamp.empty() || code != std::errc() || end != stamp.data() + stamp.size())
        return text;
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local {};
    char buffer[64] = {};
    // strftime answers 0 when the result does not fit the buffer, whose content is then
    // unspecified and must not be used.
    if (!localtime_r(&time, &local) || std::strftime(buffer, sizeof(buffer), "%d/%m/%Y - %H:%M", &local) == 0)
    {
        CLOG_AT("playlists", LogLevel::Error,
                "[PlaylistController] Error : GetCurrentPlaylistInfo() could not get the right time ", stamp);
        return text;
    }
    return text + " - Last updated on " + buffer;
}

// ---- Songs and entries. ----

bool IPlaylistController::GetSongs(const std::string& playlist, std::vector<PlaylistSong>& songs)
{
    if (playlist.empty())
        return false;
    // Songs are collected first and their entries queried afterwards, so no query is started from
    // inside another query's row callback. The results are appended to songs without clearing it;
    // RefreshCurrentPlaylist empties the list beforehand.
    std::vector<PlaylistSong> found;
    const int result = mModel->GetDatabase().Execute(
        SqlText("SELECT ps.idx, ps.name, ps.key_id FROM Playlist_Songs ps INNER JOIN Playlists_V2 p ON p.key_id = "
                "ps.playlist_key WHERE p.name = ? AND p.instrument_key = ? ORDER BY ps.idx",
                {playlist, int64_t(LenientInt(mInstrumentKey.c_str()))}),
        [&found](int columns, char** values, char**) {
            // The columns arrive as idx, name, key_id, but the record takes the key before the
            // name, hence values[2] ahead of values[1]. Keep both orders in mind when changing the
            // query.
            if (columns > 2)
                found.push_back({LenientInt(values[0]), LenientInt(values[2]), Text(values[1]), {}});
            return 0;
        });
    for (auto& song : found)
    {
        song.presets = GetSongPresets(playlist, song.key_id);
        songs.push_back(std::move(song));
    }
    // Rows received before an error have already been handed over, so a false answer can come with
    // a partly filled list.
    return result == 0;
}

std::vector<PlaylistPresetInfo> IPlaylistController::GetSongPresets(const std::string& playlist, int32_t songKey)
{
    return QueryPlaylistPresets(playlist, std::to_string(songKey));
}

std::vector<PlaylistPresetInfo> IPlaylistController::QueryPlaylistPresets(const std::string& playlist,
                                                                          const std::string& songKey)
{
    std::vector<PlaylistPresetInfo> presets;
    // The inner joins leave out an entry whose preset, song, type or subtype row is missing. Two
    // idx columns are selected: pp.idx is the entry's position and ps.idx that of its song.
    const SqlText query(
        "SELECT pp.idx, pi.name, pi.file_path, t.name, st.name, pi.instrument_key, ps.idx, ps.name, pp.uuid, "
        "pi.instrument_key_part1, pi.instrument_key_part2, pi.instrument_version, pi.instrument_version_part1, "
        "pi.instrument_version_part2 FROM Preset_Id pi "
        "INNER JOIN Playlist_Presets pp ON pp.preset_key = pi.key_id "
        "INNER JOIN Playlists_V2 p ON p.key_id = pp.playlist_key "
        "INNER JOIN Playlist_Songs ps ON ps.key_id = pp.song_key "
        "INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 "
        "INNER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 "
        "WHERE p.name = ? AND p.instrument_key = ? AND ps.key_id = ? ORDER BY pp.idx",
        {playlist, int64_t(LenientInt(mInstrumentKey.c_str())), int64_t(LenientInt(songKey.c_str()))});
    mModel->GetDatabase().Execute(query, [&presets](int columns, char** values, char**) {
        // The highest column read below is values[13], so a row needs at least 14. A new column
        // means changing the SELECT, this limit and the assignments together.
        if (columns < 14)
            return 0;
        PlaylistPresetInfo info;
        info.idx = LenientInt(values[0]);
        info.name = Text(values[1]);
        info.filePath = Text(values[2]);
        info.type = Text(values[3]);
        info.subtype = Text(values[4]);
        info.instrumentKey = LenientInt(values[5]);
        info.songIdx = LenientInt(values[6]);
        info.songName = Text(values[7]);
        info.uuid = Text(values[8]);
        info.instrumentKeyPart1 = LenientInt(values[9]);
        info.instrumentKeyPart2 = LenientInt(values[10]);
        info.instrumentVersion = Text(values[11]);
        info.instrumentVersionPart1 = Text(values[12]);
        info.instrumentVersionPart2 = Text(values[13]);
        presets.push_back(std::move(info));
        return 0;
    });
    return presets;
}

void IPlaylistController::RefreshCurrentPlaylist()
{
    // While mBusy is set the old rows stay as they are and no view is told, so whoever sets it has
    // to refresh after clearing it.
    if (mBusy)
        return;
    mItems.clear();
    mSongs.clear();
    GetSongs(mCurrentPlaylist, mSongs);
    mItems = MakePlaylistItems(mSongs);
    // Iterates over a copy because a view may register or unregister from inside the callback,
    // which would invalidate iterators into mViews.
    const auto views = mViews;
    for (IView* view : views)
        view->OnContentChanged();
    // Row numbers may have shifted with the rebuild, so the current entry is found again by its
    // uuid and marked without loading its preset.
    if (!mCurrentItemUuid.empty())
        SelectItemByUuid(mCurrentItemUuid);
}

bool IPlaylistController::SelectItemByUuid(const std::string& uuid)
{
    const int32_t row = FindItemByUuid(mItems, uuid);
    if (row < 0)
        return false;
    LoadItem(row, true);
    return true;
}

bool IPlaylistController::MarkCurrentItem(int32_t row)
{
    if (row < 0 || static_cast<size_t>(row) >= mItems.size())
        return false;
    mCurrentItem = row;
    // A song row becomes current without replacing the uuid, so GetStateKeys goes on reporting the
    // last entry that was marked.
    if (!mItems[static_cast<size_t>(row)].isSong)
        mCurrentItemUuid = mItems[static_cast<size_t>(row)].preset.uuid;
    const auto views = mViews;
    for (IView* view : views)
        view->OnCurrentItemChanged(row);
    return true;
}

// Tries numbers from 1 upwards in mCurrentPlaylist and takes the first gap: with "Song 1" and
// "Song 3" present the answer is "Song 2".
std::string IPlaylistController::MakeNewSongName()
{
    for (int n = 1;; ++n)
    {
        const std::string name = GetSongWord(false) + " " + std::to_string(n);
        if (!mModel->GetPlaylistSongKey(mCurrentPlaylist, mInstrumentKey, name))
            return name;
    }
}

// Besides the song's database row, a file or folder of that name inside the playlist's folder
// counts as taken.
bool IPlaylistController::ValidateSongName(const std::string& playlist, std::string& name, std::string& error,
                                           bool makeUnique)
{
    return ValidateNewName(name, error, makeUnique, GetSongWord(false), [&](const std::string& candidate) {
        std::error_code ignored;
        return mModel->GetPlaylistSongKey(playlist, mInstrumentKey, candidate) ||
               std::filesystem::exists(mModel->GetPresetRoot() / mInstrumentName / "Playlists" / playlist / candidate,
                                       ignored);
    });
}

bool IPlaylistController::AddSong(const std::string& playlist, const std::string& name, std::string& error,
                                  bool makeUnique)
{
    // Works on a copy, so with makeUnique the song may be stored as "name (n)" while the caller's
    // name stays unchanged.
    std::string candidate = name;
    if (!ValidateSongName(playlist, candidate, error, makeUnique))
        return false;
    PlaylistFile file = OpenFile(playlist);
    file.AddSong(candidate, -1);
    const bool written = file.Save(false);
    OnPlaylistModified(playlist);
    if (!written)
        error = "The playlist file could not be written.";
    return written;
}

bool IPlaylistController::RenameSong(const std::string& playlist, const std::string& oldName,
                                     const std::string& newName, std::string& error)
{
    // An unchanged name counts as success and writes nothing; further down it would be refused as
    // already existing.
    if (newName == oldName)
        return true;
    if (!mModel->GetPlaylistSongKey(playlist, mInstrumentKey, oldName))
    {
        error = "This song does not exist";
        return false;
    }
    std::string candidate = newName;
    if (mModel->GetPlaylistSongKey(playlist, mInstrumentKey, newName))
    {
        error = "This song already exists";
        return false;
    }
    if (!ValidateSongName(playlist, candidate, error, false))
        return false;
    PlaylistFile file = OpenFile(playlist);
    file.RenameSong(oldName, newName);
    const bool written = file.Save(false);
    OnPlaylistModified(playlist);
    if (!written)
        error = "The playlist file could not be written.";
    return written;
}

void IPlaylistController::DeleteSongs(const std::string& playlist, const std::vector<std::string>& names)
{
    PlaylistFile file = OpenFile(playlist);
    // All the songs are taken out of the same object before the single save, so the file is
    // written once for the whole group.
    for (const auto& name : names)
        file.DeleteSong(name);
    file.Save(true);
    OnPlaylistModified(playlist);
}

void IPlaylistController::OrderSongs(const std::string& playlist, std::vector<PlaylistSong>& songs,
                                     const std::vector<PlaylistSong>& moving, int32_t after)
{
    // Both idx and key_id must match. The idx values are rewritten below, so moving has to
    // describe the songs as they were numbered before the call.
    const auto isMoving = [&moving](const PlaylistSong& song) {
        return std::any_of(moving.begin(), moving.end(),
                           [&](const PlaylistSong& m) { return m.idx == song.idx && m.key_id == song.key_id; });
    };
    if (!MoveAfter(songs, after, isMoving))
    {
        CLOG_AT("playlists", LogLevel::Error, "Trying to move songs to invalid index ", after);
        return;
    }
    PlaylistFile file = OpenFile(playlist);
    // Position in the reordered list becomes the new idx: moving C to the front of A, B, C gives C
    // 0, A 1, B 2. The number goes to the caller's list, to the file's song, matched by name, and
    // to the database row.
    for (size_t d = 0; d < songs.size(); ++d)
    {
        songs[d].idx = static_cast<int32_t>(d);
        for (auto& song : file.mData.songs)
            if (song.name == songs[d].name)
            {
                song.idx = static_cast<int>(d);
                mModel->SetPlaylistSongIndex(file.mKey, song.name, static_cast<int>(d));
            }
    }
    file.Save(false);
}

void IPlaylistController::AddPresets(const std::vector<std::string>& presetPaths, const std::string& playlist,
                                     int32_t index)
{
    PlaylistFile file = OpenFile(playlist);
    if (index == -1)
        file.AddPresetsToLastSong(presetPaths, MakeNewSongName());
    file.Save(true);
    TouchCurrentPlaylist();
}

bool IPlaylistController::RenamePreset(const std::string& playlist, const std::string& oldName, const std::string& uuid,
                                       const std::string& newName, std::string& error)
{
    if (newName == oldName)
        return true;
    // The new name's form is checked, but not whether it is taken; the entry itself is identified
    // by uuid.
    int code = ValidateName(newName);
    if (code == 0 && !IsSafePathName(newName))
        code = 6;
    if (code != 0)
    {
        error = GetNameErrorMessage(code, GetPresetWord(false));
        return false;
    }
    PlaylistFile file = OpenFile(playlist);
    if (!file.RenamePreset(uuid, newName))
    {
        error = "This preset does not exist.";
        return false;
    }
    const bool written = file.Save(false);
    OnPlaylistModified(playlist);
    if (!written)
        error = "The playlist file could not be written.";
    return written;
}

void IPlaylistController::DeleteItems(const std::set<int32_t>& rows)
{
    // Takes copies of the entries first, because their uuids and file paths are still needed after
    // they have left the songs.
    const auto entries = GetPresetsAt(rows);
    // Deleted entries also leave the clipboard, so that a later paste does not refer to a preset
    // file that is gone.
    for (const auto& entry : entries)
        std::erase_if(mClipboard,
                      [&](const PlaylistItem& item) { return !item.isSong && item.preset.uuid == entry.uuid; });
    PlaylistFile file = OpenFile(mCurrentPlaylist);
    // The chosen rows may lie in several songs, so each song is offered the complete set of
    // entries.
    for (const auto& song : file.mData.songs)
        file.RemovePresets(song.name, entries);
    for (const auto& entry : entries)
        file.DeletePresetFile(entry.filePath);
    file.Save(true);
}

void IPlaylistController::OrderPresets(const std::string& playlist, std::vector<PlaylistItem>& rows,
                                       const std::vector<PlaylistPresetInfo>& moving, int32_t after)
{
    CLOG("playlists", LogLevel::Info, "Order Presets in playlist ", playlist, " moving to index ", after);
    // Song rows are excluded, so they keep their order and entries move around them. With rows
    // Song 1, a, b, Song 2, c, moving a after position 3 gives Song 1, b, Song 2, a, c, which puts
    // a under Song 2.
    const auto isMoving = [&moving](const PlaylistItem& row) {
        return !row.isSong && std::any_of(moving.begin(), moving.end(),
                                          [&](const PlaylistPresetInfo& m) { return m.uuid == row.preset.uuid; });
    };
    if (!MoveAfter(rows, after, isMoving))
    {
        CLOG_AT("playlists", LogLevel::Error, "Trying to move presets to invalid index ", after);
        return;
    }
    PlaylistFile file = OpenFile(playlist);
    file.RebuildFromRows(rows);
    file.Save(true);
}

void IPlaylistController::MoveLastPresets(const std::string& playlist, int32_t count, int32_t after)
{
    // Here -2 means that the entries stay at the end, where they already are.
    if (after == -2)
        return;
    // Has to come first, since the row numbers below are counted in the mItems of this playlist.
    SetCurrentPlaylist(playlist);
    std::set<int32_t> last;
    // With 10 rows and a count of 3 this picks rows 7, 8 and 9. The lower bound of 0 covers a
    // count larger than the list.
    for (int32_t i = std::max<int32_t>(0, static_cast<int32_t>(mItems.size()) - count);
         i < static_cast<int32_t>(mItems.size()); ++i)
        last.insert(i);
    const auto entries = GetPresetsAt(last);
    OrderPresets(mCurrentPlaylist, mItems, entries, after);
    TouchCurrentPlaylist();
}

void IPlaylistController::CopyItems(const std::set<int32_t>& rows)
{
    mClipboardPlaylist = mCurrentPlaylist;
    mClipboard.clear();
    // A std::set runs in ascending order, so the clipboard follows the playlist's order and not
    // the order of clicking. Song rows and rows out of range are passed over, and the items are
    // copies that outlast a refresh.
    for (const int32_t row : rows)
        if (row >= 0 && static_cast<size_t>(row) < mItems.size() && !mItems[static_cast<size_t>(row)].isSong)
            mClipboard.push_back(mItems[static_cast<size_t>(row)]);
}

void IPlaylistController::TouchCurrentPlaylist()
{
    if (mCurrentPlaylist.empty())
        return;
    // A current playlist that is no longer in the list, for instance one just deleted, is not
    // touched.
    if (std::any_of(mPlaylists.begin(), mPlaylists.end(),
                    [this](const PlaylistInfo& p) { return p.name == mCurrentPlaylist; }))
        OnPlaylistModified(mCurrentPlaylist);
}

bool IPlaylistController::GetStateKeys(std::string& playlist, std::string& uuid) const
{
    // On false both output strings are left as the caller passed them.
    if (mCurrentItemUuid.empty())
        return false;
    playlist = mCurrentPlaylist;
    uuid = mCurrentItemUuid;
    return true;
}

void IPlaylistController::RestoreStateKeys(const std::string& playlist, const std::string& uuid)
{
    if (playlist.empty() || !PlaylistExists(playlist))
        return;
    // Fills mItems, which the uuid search below runs through.
    SetCurrentPlaylist(playlist);
    if (SelectItemByUuid(uuid))
        return;
    // Falls back to the first entry of the song with idx 0 when the uuid is not found. If that
    // song is empty, the next row is another song or the list's end, and no entry is marked.
    for (size_t row = 0; row < mItems.size(); ++row)
        if (mItems[row].isSong && mItems[row].song.idx == 0)
        {
            if (row + 1 < mItems.size() && !mItems[row + 1].isSong)
                LoadItem(static_cast<int32_t>(row + 1), true);
            return;
        }
}
} // namespace JuceVelmoraLib
