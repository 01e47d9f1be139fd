#pragma once
// One playlist on disk: its folder below "<root>/<instrument>/Playlists", its JSON file, the preset copies in
// song and uuid folders, and its database rows, kept in line. Objects are short-lived: built, used for a few
// operations (usually ending with Save) and dropped.
#include "jucevelmoralib/src/Json/JsonFile.h"
#include "jucevelmoralib/src/Json/PlaylistData.h"
#include "jucevelmoralib/src/Playlists/PlaylistRecords.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
class PresetData;

class PlaylistFile : public JsonFile<JsonData::Playlist>
{
public:
    // The uuid source of new entries; empty: random digits.
    static std::function<std::string()>& UuidSource();

    PlaylistFile(const std::string& name, const std::string& instrument, PresetBrowserController* owner,
                 PresetBrowserModel* model, bool isLocal, bool keepIndices);

    // Writes the file (first the entry rows when the flag is set, stopping without writing when that fails).
    bool Save() override { return Save(false); }
    bool Save(bool updateDatabaseFirst);
    // Replaces the playlist's entry rows by the file's entries whose preset row and copy exist.
    bool UpdateDatabase() override;
    // Drops the entries without a preset row or copy (deleting stale rows); relative path -> preset key.
    std::map<std::string, std::string> CheckPresets();

    // False when the name was refused: such an object touches no file and no row.
    bool IsValid() const { return mValid; }

    JsonData::Song AddSong(const std::string& name, int index);
    bool AddPresetToSong(const std::string& presetPath, const std::string& songName, int index);
    bool AddPresetToNamedSong(const std::string& presetPath, const std::string& songName, int index,
                              const std::string& defaultSongName);
    void AddPresetsToLastSong(const std::vector<std::string>& presetPaths, const std::string& defaultSongName);
    // Files found in the song's folder during a population or an import: (uuid folder name, full path).
    void AddFoundPresets(const std::string& songName, const std::vector<std::pair<std::string, std::string>>& found);
    bool ConvertPresetToPlaylistPreset(PresetData& record, const std::string& source, const std::string& destination);
    PlaylistFile Duplicate(const std::string& newName);
    // Moves the folder first (never replacing; throws std::filesystem::filesystem_error and changes nothing
    // when the move fails), then the rows and paths follow; the file appears with the next Save.
    void Rename(const std::string& newName);
    void SetIndex(int index);
    // Throws std::filesystem::filesystem_error when the song folder cannot be moved (an existing target
    // included); nothing changes then.
    void RenameSong(const std::string& oldName, const std::string& newName);
    void DeleteSong(const std::string& name);
    // The new file keeps the old file's extension. Throws when the file cannot be moved.
    bool RenamePreset(const std::string& uuid, const std::string& newName);
    void RemovePresets(const std::string& songName, const std::vector<PlaylistPresetInfo>& presets);
    // Deletes the copy (and its uuid folder) only when the path is this playlist's own copy; the rows always.
    void DeletePresetFile(const std::string& fullPath);
    void RebuildFromRows(const std::vector<PlaylistItem>& rows);
    bool UpdateUUID(const std::string& songName, const std::string& oldUuid, const std::string& newUuid);
    void Delete();
    std::optional<JsonData::PlaylistPreset> FindPresetByUuid(const std::string& uuid) const;

    std::filesystem::path PlaylistsFolder() const;
    std::filesystem::path PlaylistFolder() const;
    std::string FullPath(const std::string& relativePath) const { return mPresetRootText + relativePath; }

    std::string mKey;
    std::filesystem::path mPresetRoot;
    std::string mPresetRootText;
    bool mIsLocal = true;
    bool mKeepIndices = false;

private:
    PlaylistFile(const std::string& path, const std::string& name, const std::string& instrument,
                 PresetBrowserController* owner, PresetBrowserModel* model, bool isLocal, bool keepIndices, bool valid);
    void InitDatabaseRows();
    void DropUnsafeContent();
    std::string InstrumentKey() const;
    std::string RelativeOf(const std::filesystem::path& fullPath) const;
    std::string ExpectedRelative(const std::string& song, const std::string& uuid, const std::string& file) const;
    std::filesystem::path CopyPath(const std::string& song, const std::string& uuid, const std::string& file) const;
    JsonData::Song* FindSong(const std::string& name);
    void RegisterCopy(const PresetData& record, const std::string& destination);
    void MovePresetToSongFolder(JsonData::PlaylistPreset& entry, const std::string& songName);
    void Renumber(JsonData::Song& song);

    bool mValid = true;
};

// Whether a name from outside may become one path component: unchanged by the sanitising helper and valid
// for the name rules.
bool IsSafePathName(const std::string& name);
} // namespace JuceVelmoraLib
