/*
 * Builds and edits one playlist: a JSON document, a folder tree of preset copies and matching
 * database rows. Construction checks the names, filters the parsed document and makes sure
 * playlist and song rows exist; a refused name leaves the object invalid with an empty path. Edits
 * change the in-memory document, mostly moving files before rows and paths, so that a failed move
 * leaves both as they were. The JSON reaches disk only through Save, and the entry rows are
 * rewritten by UpdateDatabase. Folder and path helpers all derive from the current name and
 * instrument, so the order of steps matters during a rename.
 */
#include "jucevelmoralib/src/Json/PlaylistFile.h"

#include "basictools/CLog.h"
#include "basictools/TextHelpers.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/PresetDatabase/Database.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Utils/NameValidation.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"
#include "jucevelmoralib/src/Utils/ConfinedFiles.h"

#include <algorithm>
#include <charconv>

namespace fs = std::filesystem;

namespace JuceVelmoraLib
{
namespace
{
// Conversion compares both the preset's and the playlist's instrument id with this value to decide
// whether a preset must change between slot and single form.
constexpr int32_t kMultiHostId = 60;

// The folder and the document share the playlist's name: root "/p", instrument "X" and name "Live"
// give "/p/X/Playlists/Live/Live.json". Rename therefore has to deal with both.
std::string FilePathOf(const PresetBrowserModel* model, const std::string& name, const std::string& instrument)
{
    const std::string root = model->GetPresetRoot().generic_string();
    return root + "/" + instrument + "/Playlists/" + name + "/" + name + ".json";
}

// Accepts the text only when all of it is a number that fits 64 bits. "12" gives 12; "12a" stops
// before the end, "" has no digits and a value too large reports an error, so these give no
// number.
std::optional<int64_t> KeyNumber(const std::string& text)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Keys travel as text but are bound to SQL as integers. Text that is no number, such as the empty
// key of a playlist without a row, is bound as a default SqlValue instead.
SqlValue KeyValue(const std::string& text)
{
    const auto number = KeyNumber(text);
    return number ? SqlValue(*number) : SqlValue();
}
} // namespace

// A name that sanitising would alter is refused rather than corrected, so the same text can serve
// in the document, in the rows and as the folder name.
bool IsSafePathName(const std::string& name)
{
    return ValidateName(name) == 0 && SanitizePathComponent(name) == name;
}

// One function object is shared by the whole program and handed out by reference, so assigning to
// the result installs a generator. It starts empty, which is why callers test it before calling
// it.
std::function<std::string()>& PlaylistFile::UuidSource()
{
    static std::function<std::string()> source;
    return source;
}

// Both names are checked before a path is built from them. If either fails, the private
// constructor receives an empty path and a false valid flag.
PlaylistFile::PlaylistFile(const std::string& name, const std::string& instrument, PresetBrowserController* owner,
                           PresetBrowserModel* model, bool isLocal, bool keepIndices)
    : PlaylistFile(IsSafePathName(name) && IsSafePathName(instrument) ? FilePathOf(model, name, instrument) : "", name,
                   instrument, owner, model, isLocal, keepIndices, IsSafePathName(name) && IsSafePathName(instrument))
{
}

PlaylistFile::PlaylistFile(const std::string& path, const std::string& name, const std::string& instrument,
                           PresetBrowserController* owner, PresetBrowserModel* model, bool isLocal, bool keepIndices,
                           bool valid)
    : JsonFile(path, owner, model), mPresetRoot(model->GetPresetRoot()),
      mPresetRootText(model->GetPresetRoot().generic_string()), mIsLocal(isLocal), mKeepIndices(keepIndices),
      mValid(valid)
{
    // Name and instrument must be set before InitDatabaseRows, which builds the expected entry
    // paths from them. The caller's instrument replaces the one read from the document.
    mName = name;
    mData.instrument = instrument;
    // Returning here skips InitDatabaseRows, so a refused name adds no rows and mKey stays empty.
    if (!mValid)
    {
        CLOG_AT("playlists", LogLevel::Error, "[PlaylistFile] Invalid playlist name : ", name);
        mData = {};
        mData.name = name;
        mData.instrument = instrument;
        return;
    }
    InitDatabaseRows();
}

// The instrument id as decimal text, the form in which the model's playlist functions take it;
// KeyValue turns it back into a number for SQL.
std::string PlaylistFile::InstrumentKey() const
{
    return std::to_string(InstrumentCatalog::FindIdByDisplayName(mData.instrument));
}

fs::path PlaylistFile::PlaylistsFolder() const
{
    return mPresetRoot / mData.instrument / "Playlists";
}

fs::path PlaylistFile::PlaylistFolder() const
{
    return PlaylistsFolder() / mName;
}

std::string PlaylistFile::RelativeOf(const fs::path& fullPath) const
{
    return mModel->GetRelativePresetPath(fullPath.generic_string());
}

std::string PlaylistFile::ExpectedRelative(const std::string& song, const std::string& uuid,
                                           const std::string& file) const
{
    return "/" + mData.instrument + "/Playlists/" + mName + "/" + song + "/" + uuid + "/" + file;
}

// The same layout as ExpectedRelative, but as a full path. Both must change together, or copies
// would be written where the path checks reject them.
fs::path PlaylistFile::CopyPath(const std::string& song, const std::string& uuid, const std::string& file) const
{
    return PlaylistFolder() / song / uuid / file;
}

// Filters the songs and entries in memory only; files belonging to a dropped item stay on disk. It
// relies on mName and the instrument being set already.
void PlaylistFile::DropUnsafeContent()
{
    std::vector<JsonData::Song> kept;
    for (auto& song : mData.songs)
    {
        // Songs are looked up by name and own a folder of that name, so names must be unique. The
        // first one wins: of Intro, Solo, Intro the last is dropped together with its entries.
        if (!IsSafePathName(song.name) ||
            std::any_of(kept.begin(), kept.end(), [&](const JsonData::Song& s) { return s.name == song.name; }))
        {
            CLOG_AT("playlists", LogLevel::Error, "[PlaylistFile] Invalid song name : ", song.name, " in ", mPath);
            continue;
        }
        std::vector<JsonData::PlaylistPreset> entries;
        for (auto& entry : song.presets)
        {
            // The stored path must equal the one rebuilt from the entry's own uuid and name. This
            // rejects paths into another playlist or song as well as any with extra or parent
            // components.
            if (!IsEntryUuid(entry.uuid) || !IsSafePathName(entry.name) ||
                entry.path != ExpectedRelative(song.name, entry.uuid, entry.name))
            {
                CLOG_AT("playlists", LogLevel::Error,
                        "[PlaylistFile] Entry outside its playlist folder : ", entry.path);
                continue;
            }
            entries.push_back(entry);
        }
        // Entries are renumbered only if some were dropped and indices need not be kept; otherwise
        // the idx values from the document stay, even if they have gaps.
        if (entries.size() != song.presets.size() && !mKeepIndices)
        {
            song.presets = std::move(entries);
            Renumber(song);
        }
        else
            song.presets = std::move(entries);
        kept.push_back(std::move(song));
    }
    mData.songs = std::move(kept);
}

void PlaylistFile::InitDatabaseRows()
{
    // The parse state, the instrument and the file version are saved first because the lines below
    // reset or overwrite the fields they come from.
    const bool hadDocument = mParsed;
    const std::string instrument = mData.instrument;
    if (!hadDocument)
        mData = {};
    // A document that could not be parsed counts as version 0, so its default idx is not taken for
    // a stored one further down.
    const int fileVersion = hadDocument ? mData.version : 0;
    mData.version = 2;
    mData.name = mName;
    mData.instrument = instrument;
    DropUnsafeContent();

    Database& db = mModel->GetDatabase();
    const std::string instrumentKey = InstrumentKey();
    mKey = mModel->GetPlaylistKey(mName, instrumentKey);
    // An index is chosen only for a playlist that has no row yet; for a known one, mData.idx stays
    // as the document had it.
    if (mKey.empty())
    {
        const SqlText count("SELECT count(*) FROM Playlists_V2 WHERE instrument_key = ?", {KeyValue(instrumentKey)});
        const SqlText taken("SELECT count(*) FROM Playlists_V2 WHERE instrument_key = ? AND idx = ?",
                            {KeyValue(instrumentKey), int64_t(mData.idx)});
        // The document's idx is used if it is version 2 or later, not negative and free for this
        // instrument. Otherwise the playlist goes to the end: with rows at 0, 1 and 2, a file idx
        // of 1 becomes 3, while 5 is kept.
        if (!hadDocument || fileVersion < 2 || mData.idx < 0 || db.ExecuteInt(taken) > 0)
            mData.idx = db.ExecuteInt(count);
        mModel->AddPlaylist(mName, instrumentKey, mData.idx);
        // The key is queried again because the row exists only after AddPlaylist; later statements
        // use mKey to address it.
        mKey = mModel->GetPlaylistKey(mName, instrumentKey);
    }
    // This runs at each valid construction, so it is also called for songs that were registered by
    // an earlier object.
    for (const auto& song : mData.songs)
        mModel->AddPlaylistSong(mKey, song.name, song.idx);
}

bool PlaylistFile::Save(bool updateDatabaseFirst)
{
    if (!mValid)
        return false;
    // UpdateDatabase goes first because its CheckPresets call removes lost entries from mData, and
    // the file written afterwards then lists the same entries as the rows. Without the flag the
    // entries are written as they stand.
    if (updateDatabaseFirst && !UpdateDatabase())
        return false;
    CLOG("playlists", LogLevel::Info, "Saving playlist ", mData.name);
    return SerializeJsonFile(mPath, mData);
}

// Works on mData itself, so a later Save also loses the dropped entries. The returned map spares
// UpdateDatabase a second key lookup.
std::map<std::string, std::string> PlaylistFile::CheckPresets()
{
    std::map<std::string, std::string> keys;
    for (auto& song : mData.songs)
    {
        std::vector<JsonData::PlaylistPreset> kept;
        for (const auto& entry : song.presets)
        {
            const std::string full = FullPath(entry.path);
            const std::string key = mModel->GetPresetKey(full);
            std::error_code error;
            // The file's presence is tested only for a local playlist; for others a preset row is
            // enough.
            if (key.empty() || (mIsLocal && !fs::exists(full, error)))
            {
                CLOG_AT("playlists", LogLevel::Error,
                        "[PlaylistFile::CheckPresets] Couldn't find preset key or file : ", full);
                // A key without a file means the row is stale, so it is deleted here. Without a
                // key there is no row to remove.
                if (!key.empty())
                    DeletePresetFile(full);
                continue;
            }
            keys[entry.path] = key;
            kept.push_back(entry);
        }
        const bool lost = kept.size() != song.presets.size();
        song.presets = std::move(kept);
        if (lost && !mKeepIndices)
            Renumber(song);
    }
    return keys;
}

bool PlaylistFile::UpdateDatabase()
{
    if (!mValid)
        return false;
    // The check runs before the transaction opens, so the stale rows it deletes are not part of
    // that transaction.
    const auto keys = CheckPresets();
    Database& db = mModel->GetDatabase();
    ScopedTransaction transaction(db);
    // All entry rows are deleted and inserted again, which covers moved, removed and renumbered
    // entries without comparing old and new.
    mModel->DeletePlaylistPresets(mKey);
    const std::string sql =
        "INSERT INTO Playlist_Presets (preset_key, playlist_key, song_key, idx, uuid) VALUES (?, ?, ?, ?, ?)";
    for (const auto& song : mData.songs)
    {
        const std::string songKey = mModel->GetSongKey(mKey, song.name);
        for (const auto& entry : song.presets)
        {
            const auto found = keys.find(entry.path);
            // The end test must come before found->second is read. A missing song key, a missing
            // preset key or a failed insert ends the whole update, and Commit is not reached.
            if (songKey.empty() || found == keys.end() ||
                db.Execute(SqlText(sql, {KeyValue(found->second), KeyValue(mKey), KeyValue(songKey), int64_t(entry.idx),
                                         entry.uuid})) != 0)
            {
                CLOG_AT("playlists", LogLevel::Error, "[PlaylistFile] The entries of ", mName,
                        " could not be written to the database");
                return false;
            }
        }
    }
    return transaction.Commit();
}

// The order in the vector decides: after the second of four entries is removed, idx values 0, 2, 3
// become 0, 1, 2.
void PlaylistFile::Renumber(JsonData::Song& song)
{
    for (size_t i = 0; i < song.presets.size(); ++i)
        song.presets[i].idx = static_cast<int>(i);
}

// The pointer refers into mData.songs, so adding or erasing songs can invalidate it; search again
// after such a change.
JsonData::Song* PlaylistFile::FindSong(const std::string& name)
{
    for (auto& song : mData.songs)
        if (song.name == name)
            return &song;
    return nullptr;
}

// Returns a copy of the new song, or one with an empty name when refused, which is what Duplicate
// tests for. The song is appended to the vector whatever its index; a negative index means the
// current song count.
JsonData::Song PlaylistFile::AddSong(const std::string& name, int index)
{
    if (!mValid || !IsSafePathName(name))
    {
        CLOG_AT("playlists", LogLevel::Error, "[PlaylistFile] Invalid song name : ", name);
        return {};
    }
    JsonData::Song song;
    song.name = name;
    song.idx = index < 0 ? static_cast<int>(mData.songs.size()) : index;
    mData.songs.push_back(song);
    std::error_code error;
    fs::create_directories(PlaylistFolder() / name, error);
    // A folder failure is only logged: the song and its row are still added, and
    // ConvertPresetToPlaylistPreset creates missing folders when it writes a copy.
    if (error)
        CLOG_AT("playlists", LogLevel::Error, "[PlaylistFile] Could not create the song folder ",
                (PlaylistFolder() / name).string(), " : ", error.message());
    mModel->AddPlaylistSong(mKey, name, song.idx);
    return song;
}

// Reads a preset, marks it as a playlist copy in user ownership, adapts it to the playlist's
// instrument and writes it. Source and destination may be the same path, as in AddFoundPresets,
// which rewrites the file in place.
bool PlaylistFile::ConvertPresetToPlaylistPreset(PresetData& record, const std::string& source,
                                                 const std::string& destination)
{
    if (!PresetData::ReadPresetFile(source, record, PresetData::eRead_CheckFileSystem | PresetData::eRead_Convert))
    {
        CLOG_AT("internal", LogLevel::Error, "Preset ", source, " could not be read");
        return false;
    }
    PresetDataId& id = record.mId;
    const auto target = static_cast<int32_t>(InstrumentCatalog::FindIdByDisplayName(mData.instrument));
    SetTonariumVersionStamps(target, id, false);
    // The factory origin must be recorded before the lines below clear mIsFactory and replace the
    // pack name, or it would be lost.
    if (id.mIsFactory)
    {
        id.mOriginalFactory = true;
        id.mOriginalPackName = id.mPackName;
        id.mOriginalPresetName = id.mName;
    }
    id.mPlaylistPreset = 1;
    id.mIsFactory = false;
    id.mFavorite = false;
    id.mPackName = "User";
    // Such a preset holds child parts with ids of their own, so each part needs the same marks as
    // the parent.
    if (id.mInstrumentId == kMultiHostId)
    {
        for (auto& part : record.mChildren)
        {
            part.mIsFactory = false;
            part.mPackName = "User";
            part.mPlaylistPreset = 1;
        }
        // A playlist of another instrument cannot keep the slot form, so the record is reduced to
        // a single preset. The opposite case below wraps a single into a slot and adjusts the
        // effect selectors only if that succeeded.
        if (target != kMultiHostId)
        {
            CLOG_AT("playlists", LogLevel::Warning, "[Playlist] Convert preset ", id.mName,
                    " from a (by mistake) Tonarium preset to a ", mData.instrument, " preset.");
            record.ConvertTonariumSlotToPluginSingle(1, false);
        }
    }
    else if (target == kMultiHostId && record.ConvertPresetToTonariumSlot(1, PresetDataId::eMode_Single))
        record.AdjustFxSelectors();
    std::error_code error;
    // The conditions run in order, so no folder is created for a destination outside the playlist.
    // The comma expression tests the error code, because create_directories also returns false
    // when the folder already exists.
    if (!IsInside(PlaylistFolder(), destination) ||
        (fs::create_directories(fs::path(destination).parent_path(), error), error) ||
        !PresetData::WritePresetFile(destination, record))
    {
        CLOG_AT("internal", LogLevel::Error, "Preset ", destination, " could not be written");
        return false;
    }
    return true;
}

// Goes through the controller when there is one; without an owner the model is updated directly,
// with its current time.
void PlaylistFile::RegisterCopy(const PresetData& record, const std::string& destination)
{
    if (mOwner)
        mOwner->AddOrUpdatePreset(record.mId, destination, 0, true);
    else
        mModel->AddOrUpdatePreset(record.mId, destination, static_cast<uint64_t>(mModel->Now()));
}

// Adds a preset under a fresh uuid folder. The song must exist already, and the entry is added to
// the list only after the copy and its registration.
bool PlaylistFile::AddPresetToSong(const std::string& presetPath, const std::string& songName, int index)
{
    JsonData::Song* song = mValid ? FindSong(songName) : nullptr;
    const std::string fileName = fs::path(presetPath).filename().string();
    if (!song || !IsSafePathName(fileName))
        return false;
    // The source has to lie below the preset root, both by its relative path and by the IsInside
    // test.
    if (!mModel->GetRelativePresetPath(presetPath).starts_with("/") || !IsInside(mPresetRoot, presetPath))
    {
        CLOG_AT("playlists", LogLevel::Error, "[PlaylistFile] Preset outside the preset root : ", presetPath);
        return false;
    }
    const std::string uuid = UuidSource() ? UuidSource()() : RandomizeTemplate("%%%%-%%%%-%%%%-%%%%");
    const std::string destination = CopyPath(songName, uuid, fileName).generic_string();
    PresetData record;
    // Only a local playlist gets a converted copy on disk. Otherwise just the id is read from the
    // source, while row and entry still use the destination path.
    if (mIsLocal)
    {
        if (!ConvertPresetToPlaylistPreset(record, presetPath, destination))
            return false;
    }
    else if (!PresetData::ReadPresetId(presetPath, record.mId, PresetData::eRead_CheckFileSystem))
        return false;
    RegisterCopy(record, destination);
    const int count = static_cast<int>(song->presets.size());
    // With three entries, index 1 inserts there and renumbers the rest, and -1 appends as 3. Index
    // 7 also appends as 3, unless indices are kept: then the entry goes to the end but carries idx
    // 7.
    int position = count;
    if (index >= 0 && (mKeepIndices || index <= count))
        position = index;
    JsonData::PlaylistPreset entry {fileName, uuid, RelativeOf(destination), position};
    if (position >= count)
        song->presets.push_back(entry);
    else
    {
        song->presets.insert(song->presets.begin() + position, entry);
        if (!mKeepIndices)
            Renumber(*song);
    }
    return true;
}

// Falls back to the last song if the named one does not exist. The index is dropped in that case,
// since it referred to a position in the other song.
bool PlaylistFile::AddPresetToNamedSong(const std::string& presetPath, const std::string& songName, int index,
                                        const std::string& defaultSongName)
{
    if (FindSong(songName))
        return AddPresetToSong(presetPath, songName, index);
    if (mData.songs.empty())
        AddSong(defaultSongName, -1);
    // AddSong may have refused the default name, so the list can still be empty here and back()
    // would be undefined.
    if (mData.songs.empty())
        return false;
    return AddPresetToSong(presetPath, mData.songs.back().name, -1);
}

void PlaylistFile::AddPresetsToLastSong(const std::vector<std::string>& presetPaths, const std::string& defaultSongName)
{
    if (presetPaths.empty())
        return;
    if (mData.songs.empty())
        AddSong(defaultSongName, -1);
    if (mData.songs.empty())
        return;
    const std::string last = mData.songs.back().name;
    // Results are ignored on purpose of the loop: a preset that cannot be added is skipped and the
    // following ones are still tried.
    for (const auto& path : presetPaths)
        AddPresetToSong(fs::path(path).generic_string(), last, -1);
}

// The files already sit in their uuid folders, so they are converted in place and only listed. No
// preset rows are written here.
void PlaylistFile::AddFoundPresets(const std::string& songName,
                                   const std::vector<std::pair<std::string, std::string>>& found)
{
    JsonData::Song* song = mValid ? FindSong(songName) : nullptr;
    if (!song)
        return;
    for (const auto& [uuid, fullPath] : found)
    {
        const std::string fileName = fs::path(fullPath).filename().string();
        const std::string relative = RelativeOf(fullPath);
        if (!IsEntryUuid(uuid) || !IsSafePathName(fileName) || relative != ExpectedRelative(songName, uuid, fileName))
        {
            CLOG_AT("playlists", LogLevel::Error, "[PlaylistFile] Entry outside its playlist folder : ", relative);
            continue;
        }
        // All songs are searched, not just the named one, so that a file is not listed twice.
        bool listed = false;
        for (const auto& s : mData.songs)
            for (const auto& entry : s.presets)
                listed = listed || entry.path == relative;
        PresetData record;
        // A listed file gets no second entry. It is rewritten only if a local playlist of another
        // instrument still holds a copy with the multi-host id.
        if (listed)
        {
            if (mIsLocal && PresetData::ReadPresetId(fullPath, record.mId, PresetData::eRead_CheckFileSystem) &&
                record.mId.mInstrumentId == kMultiHostId &&
                static_cast<int32_t>(InstrumentCatalog::FindIdByDisplayName(mData.instrument)) != kMultiHostId)
                ConvertPresetToPlaylistPreset(record, fullPath, fullPath);
            continue;
        }
        if (mIsLocal && !ConvertPresetToPlaylistPreset(record, fullPath, fullPath))
            continue;
        song = FindSong(songName);
        song->presets.push_back({fileName, uuid, relative, static_cast<int>(song->presets.size())});
    }
}

// Copies each preset under a new uuid into a playlist with its own folder. The new document is not
// saved here, so the caller has to save the result.
PlaylistFile PlaylistFile::Duplicate(const std::string& newName)
{
    // The result is then a copy of this object, still naming the original playlist and its folder.
    if (!mIsLocal)
    {
        CLOG_AT("playlists", LogLevel::Error, "Cannot duplicate a non local playlist");
        return *this;
    }
    // The constructor already adds the new playlist's row, before the transaction below opens.
    PlaylistFile copy(newName, mData.instrument, mOwner, mModel, true, false);
    if (!copy.IsValid() || !mValid)
        return copy;
    ScopedTransaction transaction(mModel->GetDatabase());
    for (const auto& song : mData.songs)
    {
        if (copy.AddSong(song.name, song.idx).name.empty())
            continue;
        JsonData::Song* target = copy.FindSong(song.name);
        for (const auto& entry : song.presets)
        {
            const std::string uuid = UuidSource() ? UuidSource()() : RandomizeTemplate("%%%%-%%%%-%%%%-%%%%");
            const std::string destination = copy.CopyPath(song.name, uuid, entry.name).generic_string();
            PresetData record;
            if (!copy.ConvertPresetToPlaylistPreset(record, FullPath(entry.path), destination))
                continue;
            copy.RegisterCopy(record, destination);
            target = copy.FindSong(song.name);
            target->presets.push_back({entry.name, uuid, copy.RelativeOf(destination), entry.idx});
        }
    }
    transaction.Commit();
    return copy;
}

void PlaylistFile::Rename(const std::string& newName)
{
    if (!mValid)
        return;
    if (!IsSafePathName(newName))
        throw fs::filesystem_error("invalid playlist name", std::make_error_code(std::errc::invalid_argument));
    // Both folders are computed before mName changes, because PlaylistFolder always reflects the
    // current name.
    const fs::path oldFolder = PlaylistFolder();
    const fs::path newFolder = PlaylistsFolder() / newName;
    const std::string oldName = mName;
    // With an unchanged name only the move is skipped; the row and entry paths are still brought
    // in line.
    if (newName != oldName)
    {
        std::error_code error;
        if (fs::exists(oldFolder, error))
            MoveNoReplace(oldFolder, newFolder);
        std::error_code ignored;
        // The old document moved along with the folder. Renaming Live to Tour leaves
        // Tour/Live.json, which is removed here; Tour.json appears with the next Save.
        fs::remove(newFolder / (oldName + ".json"), ignored);
    }
    mName = newName;
    mPath = JsonDocument::NormalisePath((newFolder / (newName + ".json")).string());
    mModel->GetDatabase().Execute(
        SqlText("UPDATE Playlists_V2 SET name = ? WHERE key_id = ?", {newName, KeyValue(mKey)}));
    mData.name = newName;
    for (auto& song : mData.songs)
        for (auto& entry : song.presets)
        {
            // The old path is composed by hand, since the helpers already answer with the new
            // name. Entry files keep their song and uuid folders.
            const fs::path from = oldFolder / song.name / entry.uuid / entry.name;
            const fs::path to = newFolder / song.name / entry.uuid / entry.name;
            mModel->UpdatePresetFilePath(from.generic_string(), to.generic_string());
            entry.path = ExpectedRelative(song.name, entry.uuid, entry.name);
        }
}

// Changes only this playlist's row and document; shifting the others is left to the caller.
void PlaylistFile::SetIndex(int index)
{
    mData.idx = index;
    mModel->GetDatabase().Execute(
        SqlText("UPDATE Playlists_V2 SET idx = ? WHERE key_id = ?", {int64_t(index), KeyValue(mKey)}));
}

void PlaylistFile::RenameSong(const std::string& oldName, const std::string& newName)
{
    JsonData::Song* song = mValid ? FindSong(oldName) : nullptr;
    if (!song || oldName == newName)
        return;
    if (!IsSafePathName(newName))
        throw fs::filesystem_error("invalid song name", std::make_error_code(std::errc::invalid_argument));
    const fs::path oldFolder = PlaylistFolder() / oldName;
    const fs::path newFolder = PlaylistFolder() / newName;
    std::error_code error;
    // The move comes before the changes to names, rows and paths, so an exception leaves them
    // untouched. A song without a folder is renamed in the document and rows only.
    if (fs::exists(oldFolder, error))
        MoveNoReplace(oldFolder, newFolder);
    song->name = newName;
    for (auto& entry : song->presets)
    {
        mModel->UpdatePresetFilePath((oldFolder / entry.uuid / entry.name).generic_string(),
                                     (newFolder / entry.uuid / entry.name).generic_string());
        entry.path = ExpectedRelative(newName, entry.uuid, entry.name);
    }
    mModel->RenamePlaylistSong(mKey, oldName, newName);
}

void PlaylistFile::DeleteSong(const std::string& name)
{
    JsonData::Song* song = mValid ? FindSong(name) : nullptr;
    if (!song)
        return;
    // Copies go first, while the entries still tell where they are; the song folder is then
    // removed with whatever remains in it.
    for (const auto& entry : song->presets)
        DeletePresetFile(FullPath(entry.path));
    mModel->GetDatabase().Execute(
        SqlText("DELETE FROM Playlist_Songs WHERE name = ? AND playlist_key = ?", {name, KeyValue(mKey)}));
    RemoveTreeInside(PlaylistFolder(), PlaylistFolder() / name);
    // Saved before the erase, after which the song pointer no longer refers to this song.
    const int removedIdx = song->idx;
    mData.songs.erase(mData.songs.begin() + (song - mData.songs.data()));
    // Closes the gap in document and rows: removing idx 1 from 0, 1, 2, 3 turns 2 into 1 and 3
    // into 2.
    for (auto& other : mData.songs)
        if (other.idx > removedIdx)
        {
            --other.idx;
            mModel->SetPlaylistSongIndex(mKey, other.name, other.idx);
        }
}

// The new name comes without an extension: "Lead" applied to "Bass.ext" gives the file "Lead.ext".
// The first entry with the uuid is renamed; false means none was found or the playlist is invalid.
bool PlaylistFile::RenamePreset(const std::string& uuid, const std::string& newName)
{
    if (!mValid)
        return false;
    for (auto& song : mData.songs)
        for (auto& entry : song.presets)
        {
            if (entry.uuid != uuid)
                continue;
            const std::string extension = fs::path(entry.name).extension().string();
            const std::string newFile = newName + extension;
            if (!IsSafePathName(newFile))
                throw fs::filesystem_error("invalid preset name", std::make_error_code(std::errc::invalid_argument));
            const fs::path folder = PlaylistFolder() / song.name / entry.uuid;
            const fs::path oldPath = folder / entry.name;
            const fs::path newPath = folder / newFile;
            // Files are moved only for a local playlist; row and entry take the new name in either
            // case.
            if (mIsLocal && newFile != entry.name)
            {
                MoveNoReplace(oldPath, newPath);
                PresetDataId id;
                PresetData::ReadPresetId(newPath, id, PresetData::eRead_CheckFileSystem);
            }
            mModel->RenamePreset(oldPath.generic_string(), newName, newPath.generic_string());
            entry.name = newFile;
            entry.path = ExpectedRelative(song.name, entry.uuid, newFile);
            return true;
        }
    return false;
}

// Removes entries from the list only. Copies and preset rows stay, and the entry rows follow with
// the next UpdateDatabase.
void PlaylistFile::RemovePresets(const std::string& songName, const std::vector<PlaylistPresetInfo>& presets)
{
    JsonData::Song* song = FindSong(songName);
    if (!song)
        return;
    std::erase_if(song->presets, [&](const JsonData::PlaylistPreset& entry) {
        return std::any_of(presets.begin(), presets.end(),
                           [&](const PlaylistPresetInfo& info) { return info.uuid == entry.uuid; });
    });
    if (!mKeepIndices)
        Renumber(*song);
}

void PlaylistFile::DeletePresetFile(const std::string& fullPath)
{
    const std::string key = mModel->GetPresetKey(fullPath);
    if (!key.empty())
        mModel->DeletePresetRows(key, true);
    if (!mIsLocal || !mValid)
        return;
    // Only this playlist's own copy, "<playlist>/<song>/<uuid>/<file>", is removed with its uuid folder.
    const fs::path path(fullPath);
    // The path is taken apart from its end and rebuilt with this playlist's name. A file of
    // playlist Other rebuilt under Live no longer matches, so its folder is left alone.
    const fs::path uuidFolder = path.parent_path();
    const fs::path songFolder = uuidFolder.parent_path();
    const std::string relative = RelativeOf(path);
    const std::string expected = ExpectedRelative(songFolder.filename().string(), uuidFolder.filename().string(),
                                                  path.filename().string());
    if (relative != expected || !IsEntryUuid(uuidFolder.filename().string()) ||
        !IsSafePathName(songFolder.filename().string()))
    {
        CLOG_AT("playlists", LogLevel::Error, "[PlaylistFile] Entry outside its playlist folder : ", relative);
        return;
    }
    RemoveTreeInside(PlaylistFolder(), uuidFolder);
}

// Used when an entry ends up under another song. Its path is changed only after the file has
// moved, so an exception from the file operations leaves the entry as it was.
void PlaylistFile::MovePresetToSongFolder(JsonData::PlaylistPreset& entry, const std::string& songName)
{
    const std::string expectedRelative = ExpectedRelative(songName, entry.uuid, entry.name);
    if (entry.path == expectedRelative)
        return;
    const std::string current = FullPath(entry.path);
    const fs::path expected = CopyPath(songName, entry.uuid, entry.name);
    if (mIsLocal)
    {
        // The copy must be one of this playlist's own: a path read from elsewhere never moves a file.
        const fs::path uuidFolder = fs::path(current).parent_path();
        if (!IsInside(PlaylistFolder(), current) || !IsEntryUuid(uuidFolder.filename().string()))
        {
            CLOG_AT("playlists", LogLevel::Error, "[PlaylistFile] Entry outside its playlist folder : ", entry.path);
            return;
        }
        fs::create_directories(expected.parent_path());
        MoveNoReplace(current, expected);
        RemoveTreeInside(PlaylistFolder(), uuidFolder);
    }
    entry.path = expectedRelative;
    mModel->UpdatePresetFilePath(current, expected.generic_string());
}

// Rows form a flat list in which each song row is followed by its presets. Song A, p1, p2, song B,
// p3 becomes A (0) with p1 (0) and p2 (1), then B (1) with p3 (0).
void PlaylistFile::RebuildFromRows(const std::vector<PlaylistItem>& rows)
{
    std::vector<JsonData::Song> songs;
    int songCounter = -1;
    int presetCounter = -1;
    for (const auto& row : rows)
    {
        if (row.isSong)
        {
            songs.push_back({row.song.name, ++songCounter, {}});
            presetCounter = -1;
            continue;
        }
        // A preset row ahead of the first song row belongs to no song and is left out.
        if (songs.empty())
            continue;
        JsonData::PlaylistPreset entry;
        entry.name = row.preset.name;
        entry.uuid = row.preset.uuid;
        entry.path = RelativeOf(row.preset.filePath);
        // The name must be the file name on disk, since the expected path is built from it.
        entry.name = fs::path(row.preset.filePath).filename().string();
        entry.idx = mKeepIndices ? row.preset.idx : ++presetCounter;
        MovePresetToSongFolder(entry, songs.back().name);
        songs.back().presets.push_back(entry);
    }
    // The list is replaced only at the end; an exception while moving a copy leaves the old songs
    // in mData, though earlier copies may have moved.
    mData.songs = std::move(songs);
}

bool PlaylistFile::UpdateUUID(const std::string& songName, const std::string& oldUuid, const std::string& newUuid)
{
    for (auto& song : mData.songs)
        for (auto& entry : song.presets)
        {
            if (entry.uuid != oldUuid)
                continue;
            // The folders are built from songName while the search covers all songs, so the caller
            // must pass the song that holds the entry.
            const fs::path songFolder = PlaylistFolder() / songName;
            const fs::path from = songFolder / oldUuid;
            const fs::path to = songFolder / newUuid;
            std::error_code error;
            // The uuid's form is checked first, so a malformed one moves nothing. Row and entry
            // change only after the folder was renamed.
            if (!IsEntryUuid(newUuid) || !MoveNoReplace(from, to, error))
            {
                CLOG_AT("playlists", LogLevel::Error, "[PlaylistFile::UpdateUUID] Failed to rename  : ", from.string(),
                        " to ", to.string(), " ", error.message());
                return false;
            }
            mModel->UpdatePresetFilePath((from / entry.name).generic_string(), (to / entry.name).generic_string());
            entry.uuid = newUuid;
            entry.path = ExpectedRelative(songName, newUuid, entry.name);
            return true;
        }
    CLOG_AT("playlists", LogLevel::Error, "[PlaylistFile::UpdateUUID] Preset not found : ", oldUuid);
    return false;
}

void PlaylistFile::Delete()
{
    if (!mValid)
        return;
    // Entries are removed one by one first because that also deletes their preset rows; the
    // playlist's rows and folder follow.
    for (const auto& song : mData.songs)
        for (const auto& entry : song.presets)
            DeletePresetFile(FullPath(entry.path));
    mModel->DeletePlaylist(mKey);
    RemoveTreeInside(PlaylistsFolder(), PlaylistFolder());
}

// Returns a copy, so changing the result does not change the playlist.
std::optional<JsonData::PlaylistPreset> PlaylistFile::FindPresetByUuid(const std::string& uuid) const
{
    for (const auto& song : mData.songs)
        for (const auto& entry : song.presets)
            if (entry.uuid == uuid)
                return entry;
    return std::nullopt;
}
} // namespace JuceVelmoraLib
