/*
 * Installs playlist archives into the instrument's "Playlists" folder and turns legacy concert
 * folders into playlists. Import and ImportAsync both go through StartImport, which allows one
 * task at a time. The task unpacks into a staging folder, checks the content, moves it to a free
 * name, rewrites its JSON and has the presets indexed. A folder in the legacy layout branches off
 * to ImportLegacy, which copies the presets and writes a new playlist file instead. Reloading the
 * playlists is left to the code that receives the result. The destructor sets the shared
 * mCancelImport and then waits for the task.
 */
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"

#include "basictools/CLog.h"
#include "basictools/ScopeExit.h"
#include "basictools/TextHelpers.h"
#include "jucevelmoralib/src/Json/JsonDocument.h"
#include "jucevelmoralib/src/Json/PlaylistFile.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/Database.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"
#include "jucevelmoralib/src/Utils/ConfinedFiles.h"
#include "ziptool/src/CheckedUnzip.h"

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <map>
#include <vector>
#include <thread>

namespace juce
{
// Declared by hand, so the signature must keep matching JUCE's own definition. Import uses it to
// run pending messages; with true it returns at once when the queue is empty.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace fs = std::filesystem;

namespace JuceVelmoraLib
{
namespace
{
// Bounds how often an install starts over because another import took the chosen name first.
constexpr int kMaxInstallTries = 16;

// Wraps text in double quotes for the log and puts & before each quote or & inside it: a"b&c
// becomes "a&"b&&c".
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

// A playlist of that name exists for some instrument of the catalogue (names are shared across instruments).
bool TakenByAnyInstrument(const std::string& name, const fs::path& root)
{
    // MakeUniquePlaylistName changes a taken name in place, so it gets a copy, and a difference
    // from the original is the answer.
    std::string unique = name;
    UserPresets::PlaylistLegacyImporter::MakeUniquePlaylistName(unique, root);
    return unique != name;
}

// The folders directly inside folder (links and files left out).
std::vector<fs::path> SubfoldersOf(const fs::path& folder)
{
    std::vector<fs::path> folders;
    // A folder that cannot be opened gives an empty list: with an error code the iterator starts
    // at its end instead of throwing.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (fs::is_directory(fs::symlink_status(entry.path(), error)))
            folders.push_back(entry.path());
    return folders;
}

// The first path component of the entry that sorts first.
std::string FirstEntryOf(const fs::path& staging)
{
    std::string first;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(staging, error))
    {
        const std::string name = entry.path().filename().string();
        // Directory iteration has no fixed order, so the smallest name is kept to make the choice
        // repeatable. The comparison goes by character code, which puts "B" before "a". An empty
        // folder leaves the result empty.
        if (first.empty() || name < first)
            first = name;
    }
    return first;
}
} // namespace

PlaylistController::~PlaylistController()
{
    // Set before the wait, so a running task can see it and end early. The wait itself is needed
    // because the task uses this object's members.
    mCancelImport = true;
    // A future that never got a task, or whose result was fetched with get(), has no state, and
    // waiting on it would be undefined.
    if (mImportTask.valid())
        mImportTask.wait();
}

bool PlaylistController::StartImport(const std::string& path, std::function<void(bool)> done)
{
    // The zero timeout only asks for the state. A finished task does not block a new import, nor
    // does one whose result was already fetched, since its future is no longer valid.
    if (mImportTask.valid() && mImportTask.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    {
        CLOG_AT("playlists", LogLevel::Error, "[PlaylistController::Import] An import is already running");
        return false;
    }
    // Reset only after the running check, so a refused start cannot clear a cancel meant for the
    // running task.
    mCancelImport = false;
    std::weak_ptr<int> alive = Liveness();
    // launch::async is required: a deferred task would never report ready, so Import would keep
    // waiting and later imports would be refused. Assigning over the old future does not block
    // here, because its task has finished.
    mImportTask = std::async(std::launch::async, [this, path, done = std::move(done), alive] {
        const bool result = ImportInNewThread(path);
        if (done)
            PostIfAlive(alive, [done, result] { done(result); });
        return result;
    });
    return true;
}

bool PlaylistController::ImportAsync(const std::string& path, std::function<void(bool)> done)
{
    // The reload comes before done, so the caller's function already finds the playlists reloaded.
    return StartImport(path, [this, done = std::move(done)](bool result) {
        if (result)
            ReloadPlaylists();
        if (done)
            done(result);
    });
}

bool PlaylistController::Import(const std::string& path)
{
    if (!StartImport(path, {}))
        return false;
    // On the message thread its messages keep running while the task works: repaints, timers and posted calls.
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    const std::weak_ptr<int> alive = Liveness();
    while (mImportTask.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
    {
        if (!onMessageThread)
            continue;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (std::chrono::steady_clock::now() < end &&
               mImportTask.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A message that ran meanwhile may have closed the store: its destructor waited for the task.
        if (alive.expired())
            return false;
    }
    // get() leaves the future without a state, so the next StartImport finds it invalid and may go
    // ahead.
    const bool result = mImportTask.get();
    if (result)
        ReloadPlaylists();
    return result;
}

bool PlaylistController::ProcessPresetsFromImport()
{
    try
    {
        // The multi-instrument host's playlists hold presets of every instrument.
        const long key = std::strtol(mInstrumentKey.c_str(), nullptr, 10);
        // Text that does not start with a number parses to 0, and a negative key is raised to 0 as
        // well: "-3" gives instrument 0.
        const uint32_t instrument = key == 60 ? InstrumentCatalog::Size
                                              : static_cast<uint32_t>(std::clamp<long>(key, 0, INT32_MAX));
        // Held to the end of the try block, so the known files are gathered and then used under
        // one and the same lock.
        const auto scan = mBrowserController->LockScan();
        PresetBrowserController::KnownPresetFiles known;
        mBrowserController->FillPathsAndStamps(known, instrument);
        mBrowserController->processPresetsFiles((mModel->GetPresetRoot() / mInstrumentName).generic_string(), known, "",
                                                false);
        return true;
    }
    catch (const std::exception& e)
    {
        CLOG_AT("playlists", LogLevel::Error,
                "[PlaylistController::Import] Failed to processPresetsFiles : ", e.what());
        return false;
    }
}

bool PlaylistController::ImportInNewThread(const std::string& path)
{
    Database& db = mModel->GetDatabase();
    // The import runs on its own thread and opens a connection for it. closeConnection is declared
    // before the other guards and therefore runs last, after their clean-up.
    db.OpenThreadConnection();
    Velmora::ScopeExit closeConnection([&db] { db.CloseThreadConnection(); });

    const fs::path root = mModel->GetPresetRoot();
    const fs::path playlistsFolder = root / mInstrumentName / "Playlists";
    std::error_code error;
    fs::create_directories(playlistsFolder, error);
    fs::create_directories(root / "tmp", error);
    // A staging folder of this import's own: "tmp" is shared by every instance on this root.
    std::string pattern = (root / "tmp" / "playlist-import-XXXXXX").string();
    // mkdtemp creates the folder and replaces the six X characters in pattern itself, which is why
    // staging is taken from pattern afterwards.
    if (!::mkdtemp(pattern.data()))
    {
        CLOG_AT("playlists", LogLevel::Error, "[PlaylistController::Import] Couldn't create a staging folder in ",
                (root / "tmp").string());
        return false;
    }
    const fs::path staging = pattern;
    // Runs on success too: by then the playlist folder has been moved out, and only the leftovers
    // of the archive go.
    Velmora::ScopeExit removeStaging([&] { RemoveTreeInside(root / "tmp", staging); });

    std::string unzipError;
    // The cancel flag is passed by address, so a cancel set during unpacking is visible there.
    if (!zip::UnzipChecked(path, staging, unzipError, &mCancelImport))
    {
        CLOG_AT("playlists", LogLevel::Error, "[PlaylistController::Import] Couldn't unzip : ", path, " to ",
                staging.string(), " : ", unzipError);
        return false;
    }
    // The playlist folder is looked for in three steps: one named like the archive, then that name
    // plus the playlist extension, which means legacy, then the entry that sorts first. "Live.zip"
    // holding only "Set/" ends with name "Set", so "Set/Set.json" is the file expected below.
    const std::string stem = fs::path(path).stem().string();
    std::string name = stem;
    fs::path folder = staging / stem;
    // A stem that is not a plain name skips the first two choices and leaves only the entry found
    // inside the archive.
    if (!IsSafePathName(stem) || !fs::is_directory(fs::symlink_status(folder, error)))
    {
        const fs::path legacy = staging / (stem + GetPlaylistFileExtension());
        if (IsSafePathName(stem) && fs::is_directory(fs::symlink_status(legacy, error)))
            return ImportLegacy(stem, legacy.string());
        const std::string first = FirstEntryOf(staging);
        folder = staging / first;
        if (first.empty() || !fs::is_directory(fs::symlink_status(folder, error)))
        {
            CLOG_AT("playlists", LogLevel::Error,
                    "[PlaylistController::Import] Couldn't unzip to : ", Quoted(folder.string()));
            return false;
        }
        CLOG_AT("playlists", LogLevel::Warning, "[PlaylistController::Import] Playlist filename has been changed from ",
                first, " to ", stem);
        name = first;
    }
    const std::string extension = GetPlaylistFileExtension();
    // Catches a legacy folder whose name differs from the archive's. The size test keeps a folder
    // named just like the extension from becoming a playlist with an empty name.
    if (name.size() > extension.size() && name.ends_with(extension))
        return ImportLegacy(name.substr(0, name.size() - extension.size()), folder.string());
    // name may come from inside the archive and is about to form paths, so it is tested here even
    // when the stem was fine.
    if (!IsSafePathName(name))
    {
        CLOG_AT("playlists", LogLevel::Error,
                "[PlaylistController::Import] Invalid Json file : ", Quoted((folder / (name + ".json")).string()));
        return false;
    }
    const fs::path json = folder / (name + ".json");
    if (!fs::is_regular_file(fs::symlink_status(json, error)))
    {
        CLOG_AT("playlists", LogLevel::Error,
                "[PlaylistController::Import] The playlist doesn't contain any JSON file : ", Quoted(json.string()));
        return false;
    }
    // The file is checked whole before anything is installed: names that become folders must be plain.
    nlohmann::json document;
    JsonData::Playlist content;
    std::string why;
    if (JsonDocument::Read(json.string(), document, &why) != JsonDocument::ReadResult::Read)
    {
        CLOG_AT("playlists", LogLevel::Error, "[PlaylistController::Import] Failed to load : ", json.string(), " : ",
                why);
        return false;
    }
    try
    {
        // The member is required because document["instrument"] is read further down without
        // another check.
        if (!document.is_object() || !document.contains("instrument"))
            throw std::invalid_argument("not a playlist file");
        content = document.get<JsonData::Playlist>();
        for (const auto& song : content.songs)
        {
            // Song names, uuids and entry names become components of the paths built below, so one
            // bad value refuses the whole archive.
            if (!IsSafePathName(song.name))
                throw std::invalid_argument("song name");
            for (const auto& entry : song.presets)
                if (!IsEntryUuid(entry.uuid) || !IsSafePathName(entry.name))
                    throw std::invalid_argument("entry");
        }
    }
    catch (const std::exception&)
    {
        CLOG_AT("playlists", LogLevel::Error,
                "[PlaylistController::Import] Invalid Json file : ", Quoted(json.string()));
        return false;
    }
    // Compared as JSON values, so an instrument that is not a string counts as a different one
    // instead of throwing.
    if (document["instrument"] != nlohmann::json(mInstrumentName))
    {
        CLOG_AT("playlists", LogLevel::Error,
                "[PlaylistController::Import] Wrong instrument : ", document["instrument"].dump(), " | ",
                mInstrumentName);
        return false;
    }

    // Install under a free name; a folder made meanwhile by another import is never replaced.
    std::string finalName = name;
    fs::path installed;
    // Each round picks a free name and tries to move the folder there. The number is added to
    // name, not to finalName, so suffixes do not pile up: with "Set" and "Set (1)" taken the
    // result is "Set (2)". n lives across rounds, so a name lost to another import is followed by
    // the next number.
    for (int attempt = 0, n = 0;; ++attempt)
    {
        while (fs::exists(playlistsFolder / finalName, error) || PlaylistExists(finalName) ||
               TakenByAnyInstrument(finalName, root))
            finalName = name + " (" + std::to_string(++n) + ")";
        installed = playlistsFolder / finalName;
        if (mInstallMove ? mInstallMove(folder, installed, error) : MoveNoReplace(folder, installed, error))
        {
            // A move that reports success is still checked, because the steps below write into the
            // installed folder.
            if (fs::exists(fs::symlink_status(installed, error)))
                break;
            CLOG_AT("playlists", LogLevel::Error,
                    "[PlaylistController::Import] Failed to rename  : ", folder.generic_string(), " to ",
                    installed.generic_string());
            return false;
        }
        // Only a name taken in the meantime is worth another round; other errors end the import at
        // once, as does the sixteenth failed move.
        if (error != std::errc::file_exists || attempt + 1 >= kMaxInstallTries)
        {
            CLOG_AT("playlists", LogLevel::Error,
                    "[PlaylistController::Import] Failed to rename  : ", folder.generic_string(), " to ",
                    installed.generic_string(), " : ", error.message());
            return false;
        }
    }
    bool keep = false;
    // Created only after the move succeeded, so it can remove nothing but the folder this import
    // installed. Until keep is set, each return below undoes the installation.
    Velmora::ScopeExit removeInstalled([&] {
        if (!keep)
            RemoveTreeInside(playlistsFolder, installed);
    });
    if (finalName != name)
    {
        // The JSON file must carry the folder's name: "Set" installed as "Set (1)" needs
        // "Set.json" renamed to "Set (1).json" before it is rewritten and opened under that name.
        std::error_code moved;
        const fs::path from = installed / (name + ".json");
        const fs::path to = installed / (finalName + ".json");
        if (!(mInstallMove ? mInstallMove(from, to, moved) : MoveNoReplace(from, to, moved)))
        {
            CLOG_AT("playlists", LogLevel::Error,
                    "[PlaylistController::Import] Failed to rename  : ", from.generic_string(), " to ",
                    to.generic_string(), " : ", moved.message());
            return false;
        }
        if (!fs::exists(fs::symlink_status(to, moved)))
        {
            CLOG_AT("playlists", LogLevel::Error,
                    "[PlaylistController::Import] Failed to rename  : ", from.generic_string(), " to ",
                    to.generic_string());
            return false;
        }
    }
    // The entries point at their copies where they now lie, so the file reads them as its own.
    content.name = finalName;
    // For instrument "Keys", playlist "Set (1)" and song "Intro" the path starts with
    // "/Keys/Playlists/Set (1)/Intro/", followed by the entry's uuid and name. That is its place
    // relative to the preset root.
    for (auto& song : content.songs)
        for (auto& entry : song.presets)
            entry.path = "/" + mInstrumentName + "/Playlists/" + finalName + "/" + song.name + "/" + entry.uuid + "/" +
                         entry.name;
    // Needed even when the name was free, because the entry paths from the archive were replaced
    // above.
    if (!PlaylistFile::SerializeJsonFile((installed / (finalName + ".json")).string(), content))
        return false;
    if (finalName != name)
    {
        // Every entry folder the archive brought gets a new uuid: song folder -> uuid folder -> new uuid.
        std::map<std::string, std::map<std::string, std::string>> renaming;
        // The map is filled completely before the first UpdateUUID, so no folder is being walked
        // while its entries change. When the name was free this whole step is skipped and the
        // archive's uuids stay.
        for (const fs::path& song : SubfoldersOf(installed))
            for (const fs::path& entry : SubfoldersOf(song))
                renaming[song.filename().string()][entry.filename().string()] = PlaylistFile::UuidSource()
                                                                                    ? PlaylistFile::UuidSource()()
                                                                                    : RandomizeTemplate(
                                                                                          "%%%%-%%%%-%%%%-%%%%");
        // Opened only now, when the JSON under the final name already holds the new name and
        // paths.
        PlaylistFile file(finalName, mInstrumentName, mBrowserController, mModel, mIsLocal, false);
        for (const auto& [song, uuids] : renaming)
            for (const auto& [oldUuid, newUuid] : uuids)
                if (!file.UpdateUUID(song, oldUuid, newUuid))
                    return false;
        // Saved without the database step; the presets are indexed further down by
        // ProcessPresetsFromImport.
        if (!file.Save(false))
            return false;
    }
    // The last look at the flag in this function: a cancel seen here still removes the installed
    // folder, before OnPlaylistImported is called.
    if (mCancelImport)
        return false;
    OnPlaylistImported(finalName);
    if (!ProcessPresetsFromImport())
        return false;
    // Set only after indexing succeeded, so a failed scan also takes the installed folder away.
    keep = true;
    return true;
}

bool PlaylistController::ImportLegacy(const std::string& name, const std::string& folder)
{
    const fs::path root = mModel->GetPresetRoot();
    const std::string playlistFolder = folder + "/Playlist";
    const std::string concert = playlistFolder + "/plugin.concert.xml";
    std::error_code error;
    std::vector<UserPresets::LegacyPlaylist> songs;
    // The tests run from left to right, so the file is parsed only when the name is plain and the
    // concert is a regular file rather than a link.
    if (!IsSafePathName(name) || !fs::is_regular_file(fs::symlink_status(concert, error)) ||
        !UserPresets::PlaylistLegacyImporter::ParseFromFile(songs, concert))
    {
        CLOG_AT("playlists", LogLevel::Error, "[PlaylistController::ImportLegacy] Couldn't parse : ", concert);
        return false;
    }

    // The free name is claimed by making its folder, so a concurrent import never shares it.
    const fs::path playlistsFolder = root / mInstrumentName / "Playlists";
    std::string newName;
    // n numbers the names and goes up each round: "Set", "Set (1)", "Set (2)". attempt counts only
    // folders that appeared between the check and the creation, so names already in use do not use
    // up the tries.
    for (int n = 0, attempt = 0;; ++n)
    {
        newName = n == 0 ? name : name + " (" + std::to_string(n) + ")";
        std::string unique = newName;
        UserPresets::PlaylistLegacyImporter::MakeUniquePlaylistName(unique, root);
        if (unique != newName || PlaylistExists(newName))
            continue;
        // create_directory returns false without an error when the folder already exists, which
        // here means the name was lost and the next one is due.
        if (fs::create_directory(playlistsFolder / newName, error))
            break;
        if (error || ++attempt >= kMaxInstallTries)
        {
            CLOG_AT("playlists", LogLevel::Error, "[PlaylistController::ImportLegacy] Couldn't create ",
                    (playlistsFolder / newName).generic_string(), " : ", error.message());
            return false;
        }
    }
    // Until copies are made the claimed folder is empty, and goes again on failure.
    Velmora::ScopeExit dropEmpty([&] {
        std::error_code ignored;
        if (fs::is_empty(playlistsFolder / newName, ignored))
            fs::remove(playlistsFolder / newName, ignored);
    });
    if (mCancelImport)
        return false;
    UserPresets::LegacyProject project {newName, {}};
    // Fills project.moves, which CopyPlaylists then carries out, so the two calls cannot be
    // swapped.
    if (!UserPresets::PlaylistLegacyImporter::UpdatePathPresetToMove(playlistFolder, songs, project, root))
    {
        CLOG_AT("playlists", LogLevel::Error,
                "[PlaylistController::ImportLegacy] Couldn't UpdatePathPresetToMove : ", concert);
        return false;
    }
    if (!UserPresets::PlaylistLegacyImporter::CopyPlaylists(project.moves))
    {
        CLOG_AT("playlists", LogLevel::Error, "[PlaylistController::ImportLegacy] Couldn't CopyPlaylists : ", concert);
        return false;
    }
    // Comes after the copying, because the playlist file takes only entries with an absolute path.
    // songs is moved from here and must not be used afterwards.
    CreatePlaylistsFromLegacy({{newName, std::move(songs)}}, mBrowserController, mInstrumentName, mIsLocal);
    OnPlaylistImported(newName);
    return ProcessPresetsFromImport();
}

void PlaylistController::CreatePlaylistsFromLegacy(const UserPresets::LegacyImportResult& playlists,
                                                   PresetBrowserController* browser, const std::string& instrument,
                                                   bool isLocal)
{
    PresetBrowserModel& model = browser->GetModel();
    for (const auto& [project, songs] : playlists)
    {
        // The try block sits inside the loop, so a project that throws is logged and the next one
        // is still handled.
        try
        {
            PlaylistFile file(project, instrument, browser, &model, isLocal, false);
            if (!file.IsValid())
                continue;
            for (const auto& song : songs)
            {
                // Songs are matched by exact name, so a legacy playlist whose song already exists
                // adds its entries to that song instead of making a second one.
                const bool known = std::any_of(file.mData.songs.begin(), file.mData.songs.end(),
                                               [&](const auto& existing) { return existing.name == song.name; });
                // An empty name in AddSong's result means no song was made, and its entries are
                // skipped with it.
                if (!known && file.AddSong(song.name, -1).name.empty())
                    continue;
                // Entries whose preset could not be copied keep their old relative path and are left out.
                std::vector<std::pair<std::string, std::string>> found;
                for (const auto& entry : song.presets)
                    if (fs::path(entry.path).is_absolute())
                        found.emplace_back(entry.uuid, entry.path);
                file.AddFoundPresets(song.name, found);
            }
            // Without the database step; the save says "Saving playlist" itself.
            file.Save(false);
        }
        catch (const std::exception& e)
        {
            CLOG_AT("playlists", LogLevel::Error, "The legacy playlist ", project, " could not be saved: ", e.what());
        }
    }
}
} // namespace JuceVelmoraLib
