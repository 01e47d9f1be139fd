#pragma once

#include "basictools/CSingleton.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora
{
// Where resource files lie: the resources folder first, then the folders added at run time (newest
// first), then a fixed list of folders derived from the plug-in module, the development tree and the
// product folder under ProgramData. Also locates the Shared folder of the product family.
// Paths use '/'; a path is absolute when it starts with '/'.
class Resources : public CSingleton<Resources>
{
public:
    // Which folders a lookup may use. Code and the logging configuration come only from absolute
    // folders: the bare name, the working folder and folders built on an unknown base are skipped.
    enum class Scope
    {
        AnyFolder,
        AbsoluteFolders,
    };

    // Module path and ProgramData folder from the system.
    Resources();
    // Module path and ProgramData folder as given (an empty text stands for "unknown").
    Resources(const std::string& moduleFile, const std::string& programDataFolder);
    ~Resources() override;
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // Builds the candidate list once.
    void EnsureInitialized();

    // True when the file exists in one of the folders probed; outFolder receives the folder that held
    // it (empty for an absolute path) and is left alone otherwise. The file found, or every path tried,
    // is logged in category "description"; a miss at warning level when warnIfMissing is set.
    bool FindFile(const std::string& relativePath, std::string& outFolder, bool warnIfMissing,
                  Scope scope = Scope::AnyFolder);
    // Looks a shared library up in the absolute folders of the lookup order (a ".dll" name is looked
    // for under its ".so" names); outPath receives the full path of the file found.
    bool FindLibrary(const std::string& libraryFile, std::string& outPath, bool warnIfMissing);

    // Puts the folder at the head of the candidate list and makes it the resources folder.
    void AddNewResourcesPath(const std::string& folder);
    void SetResourcesFolder(const std::string& folder);
    // A copy of the resources folder; logs an error while none is set.
    std::string GetResourcesFolder();

    // The Shared folder, ending with '/'; throws std::runtime_error when there is none.
    std::string GetSharedFolder() const;
    // The folder ("x64" under a Shared folder) that holds the helper library; throws std::runtime_error.
    std::string FindSharedSubFolder(const std::string& libraryName);
    // Full path of the helper library's file; throws std::runtime_error when none is found.
    std::string GetDynamicLibraryPath(const std::string& libraryName);
    // The folder of the preset packs' images under the Shared folder.
    std::string GetPacksImagesFolder() const;

    // When the folder of the path is named "data", outFolder receives the folder above it and the
    // answer is true; otherwise outFolder receives the folder of the path and the answer is false.
    static bool FindDataFolderParent(const std::string& path, std::string& outFolder);

    bool IsUiLibTestHost() const;
    bool IsWrapperLibTestHost() const;
    static std::string GetPathSeparator();

private:
    friend class ScopedResourcesFolder;
    // The resources folder as it stands, empty while none is set (no log line).
    std::string CurrentResourcesFolder();

    void Initialize();
    bool Probe(const std::vector<std::string>& names, std::string& outFolder, std::string* outName, bool warnIfMissing,
               Scope scope);
    bool FindSharedLibraryFile(const std::string& libraryName, std::string& outFolder, std::string& outFile);
    std::string ModuleStem() const;

    std::string mProgramDataPath;
    std::string mProductName;
    std::vector<std::string> mCandidateFolders;
    std::string mResourcesFolder;
    std::mutex mMutex;
    std::atomic<bool> mInitialized {false};

    std::string mModulePath;
};

// Makes a folder the lookup's current one for the life of the scope (an empty one keeps the current), and
// restores the folder it found on every way out.
class ScopedResourcesFolder
{
public:
    explicit ScopedResourcesFolder(const std::string& folder = {});
    ~ScopedResourcesFolder();
    ScopedResourcesFolder(const ScopedResourcesFolder&) = delete;
    ScopedResourcesFolder& operator=(const ScopedResourcesFolder&) = delete;

private:
    std::string mPrevious;
};

// The folder name for temporary and preference files, joined by callers to the folder above the
// resources folder.
std::filesystem::path GetTmpFolderName();
} // namespace Velmora
