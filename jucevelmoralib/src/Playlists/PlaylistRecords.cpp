/*
 * Flattens songs and their preset entries into one list of rows and answers questions about those
 * rows by index. Each row holds copies, so later changes to the songs do not reach it. A song row
 * leaves its preset empty and an entry row its song, which is why the song of an entry is found by
 * walking back up the list.
 */
#include "jucevelmoralib/src/Playlists/PlaylistRecords.h"

#include "basictools/CLog.h"

namespace JuceVelmoraLib
{
// Songs with 2 and 0 entries give four rows: song, entry, entry, song.
std::vector<PlaylistItem> MakePlaylistItems(const std::vector<PlaylistSong>& songs)
{
    std::vector<PlaylistItem> items;
    for (const auto& song : songs)
    {
        PlaylistItem row;
        row.isSong = true;
        row.song = song;
        items.push_back(std::move(row));
        for (const auto& preset : song.presets)
        {
            PlaylistItem entry;
            entry.preset = preset;
            items.push_back(std::move(entry));
        }
    }
    return items;
}

PlaylistSong SongOfItem(const std::vector<PlaylistItem>& items, int32_t row)
{
    if (row < 0 || static_cast<size_t>(row) >= items.size())
        return {};
    for (int32_t i = row; i >= 0; --i)
        if (items[static_cast<size_t>(i)].isSong)
            return items[static_cast<size_t>(i)].song;
    return {};
}

namespace
{
template <typename Pick>
auto CollectAt(const std::vector<PlaylistItem>& items, const std::set<int32_t>& rows, const char* what, Pick pick)
{
    // The element type comes from an unevaluated call, so front() is not run on an empty list.
    std::vector<std::decay_t<decltype(pick(items.front()))>> found;
    for (const int32_t row : rows)
    {
        if (row < 0 || static_cast<size_t>(row) >= items.size())
        {
            CLOG_AT("playlists", LogLevel::Error, "[PlaylistController] ", what, " skips the row ", row, " of ",
                    items.size(), " rows.");
            continue;
        }
        found.push_back(pick(items[static_cast<size_t>(row)]));
    }
    return found;
}
} // namespace

std::vector<PlaylistPresetInfo> PresetsAt(const std::vector<PlaylistItem>& items, const std::set<int32_t>& rows)
{
    return CollectAt(items, rows, "GetPresetsAt", [](const PlaylistItem& item) { return item.preset; });
}

// An entry row yields a default song with idx -1, as no owner is looked up here.
std::vector<PlaylistSong> SongsAt(const std::vector<PlaylistItem>& items, const std::set<int32_t>& rows)
{
    return CollectAt(items, rows, "GetSongsAt", [](const PlaylistItem& item) { return item.song; });
}

int32_t FindItemByUuid(const std::vector<PlaylistItem>& items, const std::string& uuid)
{
    if (uuid.empty())
        return -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].isSong && items[i].preset.uuid == uuid)
            return static_cast<int32_t>(i);
    return -1;
}

bool IsEntryUuid(const std::string& text)
{
    if (text.size() != 19)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // The 19 characters are four groups of four and three dashes, at 4, 9 and 14.
        if (i % 5 == 4)
        {
            if (c != '-')
                return false;
        }
        else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}
} // namespace JuceVelmoraLib
