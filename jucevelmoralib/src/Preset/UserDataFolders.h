#pragma once
// The user's data folders and what an installation brings into them. The plug-in bundle is only read: the preset
// root with the database, the user's presets, tags and playlists, and the "tmp" folder of preferences lie under the
// data folder ("<ProgramData>/Velmora"), whatever the bundle's folders allow.

#include <cstddef>
#include <filesystem>
#include <string>

namespace JuceVelmoraLib
{
// "<ProgramData>/Velmora/Presets"; empty when the data folder is unknown.
std::string GetUserPresetsFolder();
// "<ProgramData>/Velmora/tmp", made when missing; empty when the data folder is unknown.
std::string GetUserTmpFolder();

// What one preparation did, for the log and for tests.
struct UserDataPreparation
{
    int mFactoryFilesCopied = 0;
    int mFilesMoved = 0;
    int mFailures = 0;
    size_t mStaleTemporariesRemoved = 0;
};

// Brings a bundle's files into the data folders. The factory files of bundlePresets (everything but the user's
// areas: "<instrument>/User", "<instrument>/Playlists", "Shared", "FactoryEdit", "Sequences/User") are copied
// into presetRoot when the copy is missing or differs from them in size or time; the files an older version wrote
// into the bundle (the user's areas of bundlePresets and the files of bundleTmp) are moved to presetRoot and tmp
// when these lack them, and otherwise left where they are. The database files are never carried: the database is
// rebuilt from the files. Folders made here take the user's modes; copies are readable and writable by the user.
// The temporary files that a save killed half-way left in presetRoot and tmp are removed, and those an export
// killed half-way left in the folders tmp's list names (ClearWrittenFolders).
UserDataPreparation PrepareUserDataFolders(const std::filesystem::path& bundlePresets,
                                           const std::filesystem::path& bundleTmp,
                                           const std::filesystem::path& presetRoot, const std::filesystem::path& tmp);

// The same for the bundle of the resources folder in use, once per process and bundle.
void PrepareUserDataFoldersOnce();

// Notes the folder of file, which is about to be written by replacement outside the data folders (an export), in
// the list "written-folders.txt" of tmp (at most 64 folders, the latest last), before its temporary file is made:
// a process killed during the write leaves that temporary file in a folder the next start knows of.
void NoteWrittenFolder(const std::filesystem::path& file, const std::filesystem::path& tmp);
// The same with the user's tmp folder; folders inside the data folder are not noted (each start clears those).
void NoteWrittenFolder(const std::filesystem::path& file);
// Removes the stale temporary files (RemoveStaleAtomicTemporaries, not recursive) of every folder the list of tmp
// names, and drops from the list the folders that are gone. Answers how many files were removed.
size_t ClearWrittenFolders(const std::filesystem::path& tmp);
} // namespace JuceVelmoraLib
