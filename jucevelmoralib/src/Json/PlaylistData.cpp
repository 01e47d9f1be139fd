/*
 * Converts playlists to and from JSON through the to_json and from_json overloads that
 * nlohmann::json finds by argument type. The calls nest: a playlist converts its songs, and a song
 * its presets. Each from_json fills a local object and moves it out at the end, so an exception at
 * any depth leaves the target as it was.
 */
#include "jucevelmoralib/src/Json/PlaylistData.h"

#include "jucevelmoralib/src/Json/JsonDocument.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace JuceVelmoraLib::JsonData
{
namespace
{
// The reference points into json and is valid only as long as it is. The check matters because
// iterating a non-array does not fail: null yields nothing, and a plain value yields itself once.
const nlohmann::json& ReadArray(const nlohmann::json& json, const char* key)
{
    const nlohmann::json& value = json.at(key);
    if (!value.is_array())
        throw std::invalid_argument(std::string("not an array at ") + key);
    return value;
}
} // namespace

void to_json(nlohmann::json& json, const PlaylistPreset& preset)
{
    json = nlohmann::json {{"idx", preset.idx}, {"name", preset.name}, {"path", preset.path}, {"uuid", preset.uuid}};
}

void from_json(const nlohmann::json& json, PlaylistPreset& preset)
{
    PlaylistPreset read;
    read.name = JsonDocument::ReadString(json, "name");
    read.uuid = JsonDocument::ReadString(json, "uuid");
    read.path = JsonDocument::ReadString(json, "path");
    read.idx = JsonDocument::ReadInteger<int>(json, "idx");
    preset = std::move(read);
}

void to_json(nlohmann::json& json, const Song& song)
{
    // The presets vector becomes an array through the overload for PlaylistPreset.
    json = nlohmann::json {{"idx", song.idx}, {"name", song.name}, {"presets", song.presets}};
}

void from_json(const nlohmann::json& json, Song& song)
{
    Song read;
    read.name = JsonDocument::ReadString(json, "name");
    read.idx = JsonDocument::ReadInteger<int>(json, "idx");
    for (const auto& preset : ReadArray(json, "presets"))
        read.presets.push_back(preset.get<PlaylistPreset>());
    song = std::move(read);
}

void to_json(nlohmann::json& json, const Playlist& playlist)
{
    json = nlohmann::json {{"idx", playlist.idx},
                           {"instrument", playlist.instrument},
                           {"name", playlist.name},
                           {"songs", playlist.songs},
                           {"version", playlist.version}};
}

void from_json(const nlohmann::json& json, Playlist& playlist)
{
    Playlist read;
    read.version = JsonDocument::ReadInteger<int>(json, "version");
    read.name = JsonDocument::ReadString(json, "name");
    read.instrument = JsonDocument::ReadString(json, "instrument");
    // The version has to be read first. For version 1 or lower, "idx" is not required and keeps
    // the default of a new Playlist, even if the file has one.
    if (read.version > 1)
        read.idx = JsonDocument::ReadInteger<int>(json, "idx");
    for (const auto& song : ReadArray(json, "songs"))
        read.songs.push_back(song.get<Song>());
    playlist = std::move(read);
}
} // namespace JuceVelmoraLib::JsonData
