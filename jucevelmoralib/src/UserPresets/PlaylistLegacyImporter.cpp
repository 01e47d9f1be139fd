/*
 * Imports old playlist projects from the resources folder into the preset root, then archives and
 * deletes the old folder. Each project archive is unzipped beside itself, its playlist XML is
 * parsed, a free project name is chosen, and the presets are checked and copied. One project's
 * failure is logged and the loop moves on. The order matters at the end: the old folder is deleted
 * after a backup zip has been written, read back and renamed into place. The caller gets the
 * imported playlists keyed by their final project name, with the path of each copied preset
 * pointing at its copy.
 */
#include "jucevelmoralib/src/UserPresets/PlaylistLegacyImporter.h"
#include "platform/SafeFile.h"

#include "basictools/CLog.h"
#include "basictools/TextHelpers.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Json/PlaylistFile.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Utils/ConfinedFiles.h"
#include "ziptool/src/CheckedUnzip.h"

#include <limits>
#include <memory>
#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>
#include <boost/crc.hpp>

#include <algorithm>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace JuceVelmoraLib::UserPresets
{
namespace
{
const std::string kProjectsFolder = "projects";
// Its presence in the projects folder is what triggers an import. Deleting that folder at the end
// removes the marker too, so a later call returns at once.
const std::string kMarker = "project_info.xml";
// Used both for the project archive and for the folder inside it, so a project Live is expected at
// projects/Live.vplst and, once unzipped, at projects/Live/Live.vplst.
const std::string kProjectExtension = ".vplst";
// Also accepted as the extension of the unzipped inner folder, which is then renamed to the
// project extension.
const std::string kConcertExtension = ".trconcert";
const std::string kPlaylistFolder = "Playlist";
const std::string kPlaylistFile = "plugin.concert.xml";
const std::string kPlaylists = "Playlists";
const std::string kBackup = "ProjectsBackup.zip";
const std::string kDemo = "Demo Playlist";
const std::string kUuidTemplate = "%%%%-%%%%-%%%%-%%%%";
constexpr size_t kMaxProjectEntries = 10000;

// Puts text in double quotes for the log and marks an inner quote or ampersand with a leading
// ampersand, so that the end of the text stays recognisable. For example a&b"c becomes "a&&b&"c".
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '&')
            out += '&';
        out += c;
    }
    return out + "\"";
}

// Gives the category and number, such as generic:2, because a value alone is ambiguous between
// error categories.
std::string ErrorCode(const std::error_code& error)
{
    return std::string(error.category().name()) + ":" + std::to_string(error.value());
}

// The file below folder at the relative path, when every component is a plain name, none of them a link,
// and the last a regular file.
bool IsPlainFileBelow(const fs::path& folder, const std::string& relative)
{
    // Backslashes are refused outright, since they separate folders on some platforms and are
    // ordinary characters on others, where a component holding one would pass as a single name.
    const fs::path path(relative);
    if (relative.empty() || path.is_absolute() || relative.find('\\') != std::string::npos)
        return false;
    fs::path current = folder;
    std::error_code error;
    for (const auto& part : path)
    {
        // A trailing slash yields an empty last component, so "Pads/" fails here just as
        // "Pads/../Warm" fails on its second component.
        const std::string name = part.string();
        if (name.empty() || name == "." || name == "..")
            return false;
        // The check runs on each prefix in turn: for "Pads/Warm" first folder/Pads, then
        // folder/Pads/Warm. Looking at the last component alone would miss a linked folder on the
        // way. A missing component passes this test and is caught by the regular file test at the
        // end.
        current /= part;
        if (fs::is_symlink(fs::symlink_status(current, error)))
            return false;
    }
    return fs::is_regular_file(fs::symlink_status(current, error)) && IsInside(folder, current);
}

// Adds the folders and regular files below folder under prefix (links skipped) and notes each entry's name
// and, for files, its checksum.
void AddTree(Poco::Zip::Compress& zip, const fs::path& folder, const std::string& prefix,
             std::map<std::string, uint32_t>& files, std::set<std::string>& folders)
{
    std::vector<fs::directory_entry> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry);
    // Directory iteration has no defined order, so sorting gives the archive a repeatable one.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& entry : entries)
    {
        const std::string name = prefix + entry.path().filename().string();
        // The status of the entry itself is taken, without following a link. Otherwise a link to a
        // folder would be walked like a real one, which could lead out of the tree or round in a
        // circle.
        const auto status = entry.symlink_status();
        if (fs::is_symlink(status))
        {
            CLOG_AT("init", LogLevel::Warning, "[ImportLegacyTRQ::BackupFolder] Skipping the link ",
                    entry.path().generic_string());
            continue;
        }
        if (fs::is_directory(status))
        {
            zip.addDirectory(Poco::Path(name + "/", Poco::Path::PATH_UNIX), Poco::DateTime());
            folders.insert(name + "/");
            AddTree(zip, entry.path(), name + "/", files, folders);
        }
        else if (fs::is_regular_file(status))
        {
            // The file is read once and the same bytes feed both the checksum and the zip. With
            // two separate reads, a file changed in between would make the later verification
            // fail.
            const std::string data = xml_tools::ReadWholeFile(entry.path());
            boost::crc_32_type crc;
            crc.process_bytes(data.data(), data.size());
            files[name] = crc.checksum();
            std::istringstream input(data);
            zip.addFile(input, Poco::DateTime(), Poco::Path(name, Poco::Path::PATH_UNIX),
                        Poco::Zip::ZipCommon::CM_DEFLATE, Poco::Zip::ZipCommon::CL_MAXIMUM);
        }
        else
            CLOG_AT("init", LogLevel::Warning, "[ImportLegacyTRQ::BackupFolder] Skipping ",
                    entry.path().generic_string());
    }
}

// Whether the archive holds exactly these entries, every file reading back to its checksum.
bool VerifyArchive(const fs::path& archive, const std::map<std::string, uint32_t>& files,
                   const std::set<std::string>& folders)
{
    std::string why;
    const std::unique_ptr<std::streambuf> file = platform::OpenRegularFileForReading(
        archive.string(), std::numeric_limits<size_t>::max(), why);
    if (file == nullptr)
        return false;
    std::istream input(file.get());
    Poco::Zip::ZipArchive zip(input);
    size_t count = 0;
    for (auto it = zip.headerBegin(); it != zip.headerEnd(); ++it)
    {
        ++count;
        const auto& header = it->second;
        const std::string& name = header.getFileName();
        if (header.isDirectory())
        {
            if (!folders.count(name))
                return false;
            continue;
        }
        const auto expected = files.find(name);
        // The checksum stored in the header is compared first, which is cheap; the data itself is
        // unpacked and summed below, because a correct header says nothing about damaged contents.
        if (expected == files.end() || header.getCRC() != expected->second)
            return false;
        // Earlier reads can leave the shared stream at its end with the fail bit set, and the seek
        // to the next entry would then have no effect.
        input.clear();
        Poco::Zip::ZipInputStream entry(input, header, true);
        boost::crc_32_type crc;
        char buffer[16 * 1024];
        while (entry)
        {
            // The last read usually comes up short and sets the fail bit, yet its bytes still
            // count. That is why gcount is used instead of the buffer size, and why bad, not fail,
            // is tested after the loop.
            entry.read(buffer, sizeof buffer);
            crc.process_bytes(buffer, static_cast<size_t>(entry.gcount()));
        }
        if (entry.bad() || crc.checksum() != expected->second)
            return false;
    }
    return count == files.size() + folders.size();
}
} // namespace

// Returns a reference to one process-wide function that callers may assign. While it is empty,
// BackupFolder opens the temporary file itself; once set, it supplies the output stream and stays
// in force until assigned again.
std::function<std::unique_ptr<std::ostream>(const fs::path&)>& PlaylistLegacyImporter::BackupStreamFactory()
{
    static std::function<std::unique_ptr<std::ostream>(const fs::path&)> factory;
    return factory;
}

// Same arrangement for deleting folders: while it is empty, ClearPath uses remove_all. A
// replacement reports failure through the error code or by throwing, and ClearPath still checks
// afterwards that the folder is gone.
std::function<void(const fs::path&, std::error_code&)>& PlaylistLegacyImporter::FolderRemover()
{
    static std::function<void(const fs::path&, std::error_code&)> remover;
    return remover;
}

// Returns true when there is nothing to import or when backup and deletion both succeeded. Skipped
// projects do not turn the result to false, so callers learn which ones were imported from the
// entries in result. Those entries can be present even when false is returned, since the backup
// comes after the loop. Exceptions are turned into false here.
bool PlaylistLegacyImporter::ImportLegacyTRQ(LegacyImportResult& result, const Folders& folders)
{
    try
    {
        const fs::path projects = folders.resources / kProjectsFolder;
        std::error_code error;
        if (folders.resources.empty() || !fs::exists(projects / kMarker, error))
            return true;
        const std::string projectsText = projects.generic_string();
        std::vector<std::string> names;
        // With no project archive found, the method ends before the backup and the deletion, so
        // the folder stays as it is.
        if (!GetAvailableProjectsTRQ(projectsText, names))
            return false;
        // The name is a copy because MakeUniquePlaylistName may change it further down.
        for (std::string name : names)
        {
            // The demo project is not imported, but its archive is still part of the backup and is
            // deleted with the rest.
            if (name == kDemo)
                continue;
            const fs::path archive = projects / (name + kProjectExtension);
            // The name becomes a folder of the resources and of the preset root.
            if (!IsSafePathName(name))
            {
                CLOG_AT("init", LogLevel::Error, "[ImportLegacyTRQ] Can't load project ", name,
                        ". Invalid name: ", archive.generic_string());
                continue;
            }
            if (!fs::exists(archive, error))
            {
                CLOG_AT("init", LogLevel::Error, "[ImportLegacyTRQ] Can't load project ", name,
                        ". File not found: ", archive.generic_string());
                continue;
            }
            // These paths use the name of the archive and must be built before the name is made
            // unique. For Live the playlist file is
            // projects/Live/Live.vplst/Playlist/plugin.concert.xml, even if the project ends up as
            // "Live (1)".
            const std::string extraction = projectsText + "/" + name;
            const std::string playlistFolder = extraction + "/" + name + kProjectExtension + "/" + kPlaylistFolder;
            const std::string playlistFile = playlistFolder + "/" + kPlaylistFile;
            // Leftovers of an earlier extraction would mix with the new files and could be taken
            // for part of this project.
            ClearPath(extraction, folders.resources);
            if (!UnzipAndRenameProject(name, archive, extraction))
                continue;
            if (!fs::exists(playlistFile, error))
            {
                CLOG_AT("init", LogLevel::Error, "[ImportLegacyTRQ] Can't find ", kPlaylistFile,
                        " For project: ", archive.generic_string());
                continue;
            }
            std::vector<LegacyPlaylist> playlists;
            if (!ParseFromFile(playlists, playlistFile))
                continue;
            // Must come before UpdatePathPresetToMove, which builds the target folders from the
            // project name.
            MakeUniquePlaylistName(name, folders.root);
            LegacyProject project {name, {}};
            if (UpdatePathPresetToMove(playlistFolder, playlists, project, folders.root) &&
                CopyPlaylists(project.moves))
            {
                // The extracted copy is dropped before the backup, which then holds just the
                // archive of this project. Projects that stopped earlier in the loop, after
                // unzipping, keep their extracted folder and it goes into the backup.
                ClearPath(extraction, folders.resources);
                result[name] = std::move(playlists);
            }
        }
        // The backup lies in the resources folder, beside the projects folder and not in it, so it
        // neither packs itself nor disappears with the deletion that follows.
        if (!BackupFolder((folders.resources / kBackup).generic_string(), projectsText))
            return false;
        return ClearPath(projects, folders.resources);
    }
    catch (const std::exception& e)
    {
        CLOG_AT("init", LogLevel::Error, "[ImportLegacyTRQ] ", e.what());
        return false;
    }
    catch (...)
    {
        CLOG_AT("init", LogLevel::Error, "[ImportLegacyTRQ] Unknown error");
        return false;
    }
}

// Appends to names the file name of each match without its last extension, so "Live.v2.vplst"
// gives "Live.v2". If listing breaks off midway, the names gathered so far are kept and the result
// is still true; false means that names is empty.
bool PlaylistLegacyImporter::GetAvailableProjectsTRQ(const std::string& folder, std::vector<std::string>& names)
{
    std::error_code error;
    if (!fs::exists(folder, error))
        CLOG_AT("init", LogLevel::Error, " [ImportLegacyTRQ::GetAvailableProjectsTRQ] Project folder does not exist.",
                folder);
    else
    {
        try
        {
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().extension() == kProjectExtension)
                    names.push_back(entry.path().stem().string());
        }
        catch (const fs::filesystem_error& e)
        {
            CLOG_AT("init", LogLevel::Error,
                    " [ImportLegacyTRQ::GetAvailableProjectsTRQ] Failed to find/create project directory: ", e.what());
        }
    }
    if (!names.empty())
        return true;
    CLOG_AT("init", LogLevel::Error, " [ImportLegacyTRQ::GetAvailableProjectsTRQ] No project detected ", folder);
    return false;
}

// Unpacks the archive and gives the folder inside it the project's name. The inner folder can
// carry another name, for instance when the archive file was renamed, while ImportLegacyTRQ looks
// for it under the archive's name: "Old.trconcert" inside Live.vplst becomes "Live.vplst".
bool PlaylistLegacyImporter::UnzipAndRenameProject(const std::string& project, const fs::path& archive,
                                                   const std::string& extractionFolder)
{
    std::error_code error;
    std::string why;
    zip::UnzipLimits limits;
    limits.maxEntries = kMaxProjectEntries;
    // The archive is listed and checked whole before anything is written.
    fs::create_directories(extractionFolder, error);
    if (error)
        why = error.message();
    // From here on the text in why alone decides between success and failure, so a failure without
    // a reason needs a filler text to be noticed.
    if (!error && !zip::UnzipChecked(archive.string(), extractionFolder, why, nullptr, limits) && why.empty())
        why = "unknown error";
    if (!why.empty())
    {
        CLOG_AT("init", LogLevel::Error, " [ImportLegacyTRQ::UnzipAndRenameProject] Failed to unzip ",
                archive.generic_string(), " ERROR CODE : ", why);
        return false;
    }
    // The entries are collected before renaming, because changing a folder while iterating over it
    // leaves open whether the renamed entry turns up again.
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(extractionFolder))
        entries.push_back(entry.path());
    for (const auto& entry : entries)
    {
        const std::string extension = entry.extension().string();
        if ((extension != kProjectExtension && extension != kConcertExtension) || entry.filename() == project)
            continue;
        const fs::path target = entry.parent_path() / (project + kProjectExtension);
        if (entry == target)
            continue;
        CLOG_AT("init", LogLevel::Notice, " [ImportLegacyTRQ::UnzipAndRenameProject] Renaming ", entry.generic_string(),
                " To ", Quoted(target.generic_string()));
        // If a second entry matches, its target is the one just created; a non-empty folder there
        // is not replaced, so the rename fails and the project is skipped.
        fs::rename(entry, target, error);
        if (error)
        {
            CLOG_AT("init", LogLevel::Notice,
                    " [ImportLegacyTRQ::UnzipAndRenameProject] Cannot rename imported project folder from ",
                    entry.generic_string(), " to ", target.generic_string(), error.message());
            return false;
        }
    }
    return true;
}

// Fills playlists in file order and returns true if at least one was found, even one without
// presets. After an exception the playlists read up to that point remain in the vector, so its
// contents count only when the result is true.
bool PlaylistLegacyImporter::ParseFromFile(std::vector<LegacyPlaylist>& playlists, const std::string& file)
{
    playlists.clear();
    CLOG_AT("init", LogLevel::Info, " [ImportLegacyTRQ::ParseFromFile] Opening playlist XML file : ", file);
    std::error_code error;
    if (!fs::exists(file, error))
    {
        CLOG_AT("init", LogLevel::Info, " [ImportLegacyTRQ::ParseFromFile] File not found : ", file);
        return false;
    }
    try
    {
        xml_tools::Document document;
        std::string buffer;
        const xml_tools::Node* root = xml_tools::LoadRootNode(file, document, buffer);
        if (!root)
        {
            CLOG_AT("init", LogLevel::Error,
                    " [ImportLegacyTRQ::ParseFromFile] Error on opening playlist XML file : ", file);
            return false;
        }
        int32_t playlistIndex = 0;
        for (auto* node = root->first_node("playlist"); node; node = node->next_sibling("playlist"))
        {
            LegacyPlaylist playlist;
            playlist.index = playlistIndex++;
            playlist.name = xml_tools::GetRequiredAttribute(node, "name");
            if (const auto* notes = node->first_attribute("notes"))
                playlist.notes = notes->value();
            int32_t presetIndex = 0;
            for (auto* item = node->first_node("preset"); item; item = item->next_sibling("preset"))
            {
                LegacyPlaylistPreset preset;
                preset.index = presetIndex++;
                preset.path = xml_tools::GetRequiredAttribute(item, "path");
                // Without a name attribute the part after the last slash is used: in "Pads/Warm"
                // the slash is at 4, so the name starts at 5 with "Warm". Without a slash, rfind
                // gives npos, adding 1 wraps to 0, and the whole path becomes the name.
                if (const auto* name = item->first_attribute("name"))
                    preset.name = name->value();
                else
                    preset.name = preset.path.substr(preset.path.rfind('/') + 1);
                // Becomes the preset's own target folder later on, which lets two presets of the
                // same name live in one playlist without overwriting each other.
                preset.uuid = RandomizeTemplate(kUuidTemplate);
                playlist.presets.push_back(std::move(preset));
            }
            playlists.push_back(std::move(playlist));
        }
    }
    catch (const std::exception& e)
    {
        CLOG_AT("init", LogLevel::Error, "[ImportLegacyTRQ::ParseFromFile][XML] Error on parse playlist file ", file,
                " : ", e.what());
        return false;
    }
    catch (...)
    {
        CLOG_AT("init", LogLevel::Error, "[ImportLegacyTRQ::ParseFromFile][XML] Error on parse playlist file ", file);
        return false;
    }
    if (!playlists.empty())
        return true;
    CLOG("init", LogLevel::Error, "[ImportLegacyTRQ::ParseFromFile] Failed to parse playlist file, outInfo is empty",
         file);
    return false;
}

// Looks at the entry itself and not at a link's target, so a dangling link also counts as a taken
// name.
bool PlaylistLegacyImporter::ExistsInPresetsFolder(const std::string& relative, const fs::path& root)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(root.generic_string() + "/" + relative, error));
}

// Changes project until its name is free in the playlist folder of every instrument. The outer
// loop repeats after a change, since a name that is free for one instrument may be taken for
// another already passed. It ends after a full round without a change.
void PlaylistLegacyImporter::MakeUniquePlaylistName(std::string& project, const fs::path& root)
{
    int counter = 0;
    for (bool changed = true; changed;)
    {
        changed = false;
        for (uint32_t id = 0; id < InstrumentCatalog::Size; ++id)
        {
            const std::string folder = InstrumentCatalog::GetDisplayName(id, true);
            const auto exists = [&](const std::string& name) {
                return ExistsInPresetsFolder((folder.empty() ? "" : folder + "/") + kPlaylists + "/" + name, root);
            };
            if (!exists(project))
                continue;
            // The counter is never reset. If "Live" and "Live (1)" exist for the first instrument,
            // the name becomes "Live (2)"; if that is taken for the second, the next try is "Live
            // (2) (3)".
            std::string candidate;
            do
                candidate = project + " (" + std::to_string(++counter) + ")";
            while (exists(candidate));
            project = candidate;
            changed = true;
        }
    }
}

// Decides which presets can be copied and where to, without writing anything; CopyPlaylists does
// the copying. A preset goes to playlist folder/project/playlist/uuid/name. One that fails the
// checks is logged and left out of the moves, but stays in its playlist with its path unchanged.
// Returns false, with project.moves untouched, when no preset passes.
bool PlaylistLegacyImporter::UpdatePathPresetToMove(const std::string& playlistFolder,
                                                    std::vector<LegacyPlaylist>& playlists, LegacyProject& project,
                                                    const fs::path& root)
{
    const fs::path targetRoot = root / InstrumentCatalog::ProductDisplayName() / kPlaylists;
    std::vector<LegacyPresetMove> moves;
    for (auto& playlist : playlists)
        for (auto& entry : playlist.presets)
        {
            const std::string source = playlistFolder + "/" + playlist.name + "/" + entry.path;
            const std::string targetFolder = targetRoot.generic_string() + "/" + project.name + "/" + playlist.name +
                                             "/" + entry.uuid;
            const std::string targetFile = targetFolder + "/" + entry.name;
            // Names from the file become folders; the source must be a plain file of this project.
            PresetData scratch;
            // The order counts: names and file type are checked before ReadPresetFile opens the
            // source. The loaded preset is discarded, as this is a trial read; the file is later
            // copied byte for byte and not converted.
            const bool readable = IsSafePathName(project.name) && IsSafePathName(playlist.name) &&
                                  IsSafePathName(entry.name) &&
                                  IsPlainFileBelow(playlistFolder, playlist.name + "/" + entry.path) &&
                                  IsInside(targetRoot, targetFile) &&
                                  PresetData::ReadPresetFile(
                                      source, scratch, PresetData::eRead_CheckFileSystem | PresetData::eRead_Convert);
            if (!readable)
            {
                CLOG_AT("init", LogLevel::Warning, "[ImportLegacyTRQ::UpdatePathPresetToMove] Preset ", source,
                        " could not be read");
                continue;
            }
            moves.push_back({source, targetFolder, targetFile});
            // From here on the playlist refers to the copy, which does not exist until
            // CopyPlaylists has run.
            entry.path = targetFile;
        }
    if (!moves.empty())
    {
        project.moves = std::move(moves);
        return true;
    }
    CLOG_AT("init", LogLevel::Warning, "[ImportLegacyTRQ::UpdatePathPresetToMove] No preset to move from playlists ");
    return false;
}

// Stops at the first failure and leaves files already copied in place. The caller then adds no
// result for the project.
bool PlaylistLegacyImporter::CopyPlaylists(const std::vector<LegacyPresetMove>& moves)
{
    for (const auto& move : moves)
    {
        std::error_code error;
        // The error code has to be tested as well, because create_directories also returns false
        // when the folder already exists.
        if (!fs::exists(move.targetFolder, error) && !fs::create_directories(move.targetFolder, error) && error)
        {
            CLOG_AT("init", LogLevel::Error,
                    "[ImportLegacyTRQ::CopyPlaylists] Couldn't create directory : ", move.targetFolder, " ",
                    ErrorCode(error));
            return false;
        }
        if (!fs::copy_file(move.sourcePath, move.targetFile, fs::copy_options::overwrite_existing, error) || error)
        {
            CLOG_AT("init", LogLevel::Error, "[ImportLegacyTRQ::CopyPlaylists] Couldn't copy file : \n",
                    move.sourcePath, " to \n", move.targetFile, " ", ErrorCode(error));
            return false;
        }
    }
    // A second pass after all copies confirms that each target is still there, so success covers
    // the whole list.
    for (const auto& move : moves)
    {
        std::error_code error;
        if (!fs::exists(move.targetFile, error))
        {
            CLOG_AT("init", LogLevel::Error, "[ImportLegacyTRQ::CopyPlaylists] File doesn't exist : \n",
                    move.targetFile);
            return false;
        }
    }
    return true;
}

namespace
{
// An output stream over a buffer it owns; a null buffer leaves the stream failed.
struct OwningStream : std::ostream
{
    // The base class is initialised before the member, so the raw pointer is read before the
    // buffer is moved away.
    explicit OwningStream(std::unique_ptr<std::streambuf> buffer)
        : std::ostream(buffer.get()), mBuffer(std::move(buffer))
    {
    }
    std::unique_ptr<std::streambuf> mBuffer;
};
} // namespace

// Packs folder into a hidden temporary file next to the target, verifies it, and then renames it
// over the target. For ProjectsBackup.zip the temporary file is .ProjectsBackup.zip.tmp. Being in
// the same folder lets the rename replace an older backup in one step, and a failure before that
// leaves the older one untouched.
bool PlaylistLegacyImporter::BackupFolder(const std::string& archive, const std::string& folder)
{
    const fs::path target(archive);
    const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".tmp");
    std::error_code error;
    bool written = false;
    try
    {
        std::map<std::string, uint32_t> files;
        // The top folder is added to the zip separately from AddTree, so it has to be noted here
        // for the count in VerifyArchive to come out right.
        std::set<std::string> folders {kProjectsFolder + "/"};
        {
            // Only a regular file (or none yet) is opened, without waiting on a FIFO or a device in its place.
            auto output = BackupStreamFactory()
                              ? BackupStreamFactory()(temporary)
                              : std::make_unique<OwningStream>(platform::OpenRegularFileForWriting(temporary.string()));
            if (output && *output)
            {
                Poco::Zip::Compress zip(*output, true);
                zip.addDirectory(Poco::Path(kProjectsFolder + "/", Poco::Path::PATH_UNIX), Poco::DateTime());
                AddTree(zip, folder, kProjectsFolder + "/", files, folders);
                // Writes the zip's directory at the end of the stream. The flush and the state
                // check must follow it, or a write error such as a full disk could go unnoticed.
                zip.close();
                output->flush();
                written = static_cast<bool>(*output);
            }
        }
        // Runs after the block above has closed the stream, so the file is read back complete and
        // is no longer open when it is renamed.
        written = written && VerifyArchive(temporary, files, folders);
    }
    catch (const std::exception& e)
    {
        CLOG_AT("init", LogLevel::Error, "[ImportLegacyTRQ::BackupFolder] ", e.what());
        written = false;
    }
    if (written)
    {
        fs::rename(temporary, target, error);
        written = !error;
    }
    if (!written || !fs::exists(target, error))
    {
        fs::remove(temporary, error);
        CLOG_AT("init", LogLevel::Error, "[ImportLegacyTRQ::BackupFolder] Couldn't archive : \n", archive);
        return false;
    }
    return true;
}

// Deletes folder with everything in it and returns true if it is gone afterwards, which includes a
// folder that never existed. Anything not inside resources is refused before deletion, as is every
// existing folder when resources is empty.
bool PlaylistLegacyImporter::ClearPath(const fs::path& folder, const fs::path& resources)
{
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder, error)))
    {
        CLOG_AT("init", LogLevel::Notice,
                "[ImportLegacyTRQ::ClearPath] The directory doesn't exist : ", Quoted(folder.generic_string()));
        return true;
    }
    if (resources.empty() || !IsInside(resources, folder))
    {
        CLOG_AT("init", LogLevel::Error,
                "[ImportLegacyTRQ::ClearPath] Failed to delete old playlist directory : ", folder.generic_string(),
                ": outside the resources folder");
        return false;
    }
    try
    {
        if (FolderRemover())
            FolderRemover()(folder, error);
        else
            fs::remove_all(folder, error);
    }
    catch (const fs::filesystem_error& e)
    {
        error = e.code();
        // An exception can carry an empty code, which the test below would read as success, so a
        // general I/O error takes its place.
        if (!error)
            error = std::make_error_code(std::errc::io_error);
    }
    catch (...)
    {
        CLOG_AT("init", LogLevel::Error,
                "[ImportLegacyTRQ::ClearPath] Failed to delete old playlist directory (Unknown Error) : ",
                Quoted(folder.generic_string()));
        return false;
    }
    if (error)
    {
        CLOG_AT("init", LogLevel::Error,
                "[ImportLegacyTRQ::ClearPath] Failed to delete old playlist directory : ", folder.generic_string(),
                ": ", error.message());
        return false;
    }
    // Deletion can report no error and still leave the folder, for instance with a replaced
    // remover, so the result rests on what is actually on disk.
    if (fs::exists(fs::symlink_status(folder, error)))
    {
        CLOG_AT("init", LogLevel::Error, "[ImportLegacyTRQ::ClearPath] Failed to delete old playlist directory : ",
                Quoted(folder.generic_string()));
        return false;
    }
    return true;
}
} // namespace JuceVelmoraLib::UserPresets
