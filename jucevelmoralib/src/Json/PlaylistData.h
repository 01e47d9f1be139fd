#pragma once
// The content of a playlist file: the playlist with its songs and their preset entries.
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace JuceVelmoraLib::JsonData
{
struct PlaylistPreset
{
    std::string name; // the preset's file name
    std::string uuid;
    std::string path; // relative to the preset root, beginning with "/"
    int idx = 0;
    bool operator==(const PlaylistPreset&) const = default;
};

struct Song
{
    std::string name;
    int idx = 0;
    std::vector<PlaylistPreset> presets;
    bool operator==(const Song&) const = default;
};

struct Playlist
{
    int version = 2;
    std::string name;
    std::string instrument;
    int idx = 0;
    std::vector<Song> songs;
    bool operator==(const Playlist&) const = default;
};

void to_json(nlohmann::json& json, const PlaylistPreset& preset);
void from_json(const nlohmann::json& json, PlaylistPreset& preset);
void to_json(nlohmann::json& json, const Song& song);
void from_json(const nlohmann::json& json, Song& song);
void to_json(nlohmann::json& json, const Playlist& playlist);
// The playlist's idx is read only from a file of version 2 or later.
void from_json(const nlohmann::json& json, Playlist& playlist);
} // namespace JuceVelmoraLib::JsonData
