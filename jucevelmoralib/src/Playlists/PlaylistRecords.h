#pragma once
// The in-memory records of playlists, songs, preset entries and the rows of the current playlist.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
struct PlaylistInfo
{
    std::string name;
    int32_t idx = -1;
    bool operator==(const PlaylistInfo&) const = default;
};

struct PlaylistPresetInfo
{
    int32_t idx = -1;
    int32_t songIdx = -1;
    std::string songName;
    std::string name;
    std::string filePath;
    std::string uuid;
    std::string type;
    std::string subtype;
    int32_t instrumentKey = 0;
    int32_t instrumentKeyPart1 = 0;
    int32_t instrumentKeyPart2 = 0;
    std::string instrumentVersion;
    std::string instrumentVersionPart1;
    std::string instrumentVersionPart2;
    bool operator==(const PlaylistPresetInfo&) const = default;
};

struct PlaylistSong
{
    int32_t idx = -1;
    int32_t key_id = -1;
    std::string name;
    std::vector<PlaylistPresetInfo> presets;
    bool operator==(const PlaylistSong&) const = default;
};

struct PlaylistItem
{
    bool isSong = false;
    PlaylistSong song;
    PlaylistPresetInfo preset;
    bool operator==(const PlaylistItem&) const = default;
};

// The flat list of songs (in their given order): each song's row, then one row per entry.
std::vector<PlaylistItem> MakePlaylistItems(const std::vector<PlaylistSong>& songs);

// The song of the row: the nearest song row at or before it; the empty song for an index outside the rows.
PlaylistSong SongOfItem(const std::vector<PlaylistItem>& items, int32_t row);

// The entries (or songs) of the rows in ascending order; indices outside the rows are skipped with an error
// line.
std::vector<PlaylistPresetInfo> PresetsAt(const std::vector<PlaylistItem>& items, const std::set<int32_t>& rows);
std::vector<PlaylistSong> SongsAt(const std::vector<PlaylistItem>& items, const std::set<int32_t>& rows);

// The row whose entry has the uuid; -1 when none (or the uuid is empty).
int32_t FindItemByUuid(const std::vector<PlaylistItem>& items, const std::string& uuid);

// Whether the text has the form of an entry uuid: four groups of four lower-case hexadecimal digits joined
// by "-".
bool IsEntryUuid(const std::string& text);
} // namespace JuceVelmoraLib
