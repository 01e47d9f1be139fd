#pragma once
// One-time import of the playlists kept in the projects of the multi-instrument host: each project archive in
// the resources folder's "projects" is unpacked (refused whole when hostile), its "plugin.concert.xml" read,
// the presets its playlists name copied below "<root>/Zorvek/Playlists/<project>" under fresh uuids, and then
// the projects folder is packed into a verified "ProjectsBackup.zip" and removed. Static operations that log
// their problems and answer false; none throws.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace JuceVelmoraLib::UserPresets
{
struct LegacyPlaylistPreset
{
    int32_t index = 0;
    std::string path; // relative to the playlist's folder; the full path of the copy once moved
    std::string name;
    std::string uuid;
};

struct LegacyPlaylist
{
    int32_t index = 0;
    std::string name;
    std::string notes;
    std::vector<LegacyPlaylistPreset> presets;
};

struct LegacyPresetMove
{
    std::string sourcePath;
    std::string targetFolder;
    std::string targetFile;
};

struct LegacyProject
{
    std::string name;
    std::vector<LegacyPresetMove> moves;
};

using LegacyImportResult = std::map<std::string, std::vector<LegacyPlaylist>>;

class PlaylistLegacyImporter
{
public:
    // Where the import reads and writes: the resources folder (holding "projects") and the preset root.
    struct Folders
    {
        std::filesystem::path resources;
        std::filesystem::path root;
    };

    // Opens the stream the backup archive is written to; empty: a plain file stream. Tests fail it.
    static std::function<std::unique_ptr<std::ostream>(const std::filesystem::path&)>& BackupStreamFactory();
    // Removes a folder tree for ClearPath; empty: std::filesystem::remove_all. Tests fail it.
    static std::function<void(const std::filesystem::path&, std::error_code&)>& FolderRemover();

    static bool ImportLegacyTRQ(LegacyImportResult& result, const Folders& folders);
    static bool GetAvailableProjectsTRQ(const std::string& folder, std::vector<std::string>& names);
    static bool UnzipAndRenameProject(const std::string& project, const std::filesystem::path& archive,
                                      const std::string& extractionFolder);
    static bool ParseFromFile(std::vector<LegacyPlaylist>& playlists, const std::string& file);
    static void MakeUniquePlaylistName(std::string& project, const std::filesystem::path& root);
    static bool ExistsInPresetsFolder(const std::string& relative, const std::filesystem::path& root);
    static bool UpdatePathPresetToMove(const std::string& playlistFolder, std::vector<LegacyPlaylist>& playlists,
                                       LegacyProject& project, const std::filesystem::path& root);
    static bool CopyPlaylists(const std::vector<LegacyPresetMove>& moves);
    // Writes the archive beside its target, reads every entry back against its checksum, then renames it
    // over the target; an older archive stays as it was on any failure.
    static bool BackupFolder(const std::string& archive, const std::string& folder);
    // Removes the folder when it lies below the resources folder; anything else is refused.
    static bool ClearPath(const std::filesystem::path& folder, const std::filesystem::path& resources);
};
} // namespace JuceVelmoraLib::UserPresets
