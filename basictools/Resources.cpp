#include "basictools/Resources.h"

#include "basictools/CLog.h"
#include "basictools/ModulePaths.h"
#include "platform/KnownFolders.h"
#include "platform/LibraryNames.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace Velmora
{
namespace
{
const char* const kCategory = "description";

template <typename... Args>
void Log(int level, const Args&... args)
{
    CLog::GetInstance()->Log(kCategory, level, args...);
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

// A file-status query that succeeds: a file or a folder.
bool PathExists(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    const auto status = std::filesystem::status(std::filesystem::path(path), ec);
    return !ec && status.type() != std::filesystem::file_type::not_found;
}

std::string StripTrailingSeparators(std::string path)
{
    while (!path.empty() && IsSeparator(path.back()))
        path.pop_back();
    return path;
}

// The folder of a file or the parent of a folder, written with '/', without a trailing separator.
std::string ParentFolder(const std::string& path)
{
    std::string text = StripTrailingSeparators(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    const size_t slash = text.find_last_of('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash);
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RemoveExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

std::string WithTrailingSeparator(const std::string& folder)
{
    return (folder.empty() || folder.back() == '/') ? folder : folder + "/";
}
} // namespace

Resources::Resources() : Resources(GetDyLibFullPath(), platform::ProgramDataFolder()) {}

Resources::Resources(const std::string& moduleFile, const std::string& programDataFolder)
{
    Log(LogLevel::Info, "[CONF] ProgramData Path : ", programDataFolder);
    if (programDataFolder.empty())
        Log(LogLevel::Error, "[CONF] ProgramData not found - Path : ", programDataFolder);
    mProgramDataPath = StripTrailingSeparators(programDataFolder);

    mModulePath = moduleFile;
    Log(LogLevel::Notice, "[CONF] GetDyLibFullPath filename:", mModulePath);
    if (!mModulePath.empty())
    {
        mProductName = ModuleStem();
        if (mProductName == "Tonarium 3")
            mProductName = "Tonarium 4";
        Log(LogLevel::Notice, "[CONF] productname:", mProductName);
    }
    else
    {
        Log(LogLevel::Notice, "[CONF] DyLibFullPath not found - Path : ");
    }
}

Resources::~Resources() = default;

std::string Resources::ModuleStem() const
{
    return RemoveExtension(FileNameOf(mModulePath));
}

void Resources::EnsureInitialized()
{
    if (mInitialized.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mInitialized.load(std::memory_order_relaxed))
        return;
    Initialize();
    mInitialized.store(true, std::memory_order_release);
}

// Candidates built on an unknown module path or ProgramData folder are left out: here they would
// name folders at the root of the file system.
void Resources::Initialize()
{
    const std::string moduleParent = ParentFolder(mModulePath);
    const std::string moduleFolder = moduleParent.empty() ? std::string() : moduleParent + "/";
    const std::string aboveModule = ParentFolder(moduleFolder);
    const std::string devRoot = ParentFolder(aboveModule);

    if (!moduleFolder.empty())
    {
        Log(LogLevel::Notice, "[CONF] Get Current Binary Folder absolute path:", moduleFolder);
        mCandidateFolders.push_back(moduleFolder);
        mCandidateFolders.push_back(moduleFolder + "resources/");
    }
    if (!aboveModule.empty())
    {
        mCandidateFolders.push_back(aboveModule + "/resources/");
        mCandidateFolders.push_back(aboveModule + "/");
    }
    mCandidateFolders.push_back(std::string());
    if (!devRoot.empty())
    {
        const std::string workingCopy = devRoot + "/data/resources/";
        Log(LogLevel::Notice, "[CONF] Get Working copy resources folder:", workingCopy);
        mCandidateFolders.push_back(workingCopy);
    }
    if (!mProgramDataPath.empty() && !mProductName.empty())
    {
        const std::string productFolder = mProgramDataPath + "/Velmora/" + mProductName + "/";
        Log(LogLevel::Notice, "[CONF] Get Program Data Product Absolute path:", productFolder);
        mCandidateFolders.push_back(productFolder);
        mCandidateFolders.push_back(productFolder + "resources/");
    }
}

bool Resources::FindFile(const std::string& relativePath, std::string& outFolder, bool warnIfMissing, Scope scope)
{
    return Probe({relativePath}, outFolder, nullptr, warnIfMissing, scope);
}

bool Resources::FindLibrary(const std::string& libraryFile, std::string& outPath, bool warnIfMissing)
{
    std::string folder;
    std::string name;
    if (!Probe(platform::LibraryFileCandidates(libraryFile), folder, &name, warnIfMissing, Scope::AbsoluteFolders))
        return false;
    outPath = folder + name;
    return true;
}

// Every name is tried in each folder before the next folder; the names share one folder part, so
// they are all absolute or all relative.
bool Resources::Probe(const std::vector<std::string>& names, std::string& outFolder, std::string* outName,
                      bool warnIfMissing, Scope scope)
{
    EnsureInitialized();
    const int missLevel = warnIfMissing ? LogLevel::Warning : LogLevel::Info;

    if (IsAbsolute(names.front()))
    {
        outFolder.clear();
        for (const auto& name : names)
        {
            if (PathExists(name))
            {
                if (outName)
                    *outName = name;
                return true;
            }
        }
        Log(missLevel, "[CONF] File not found: ", names.front());
        return false;
    }

    std::string resourcesFolder;
    std::vector<std::string> candidates;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        resourcesFolder = mResourcesFolder;
        candidates = mCandidateFolders;
    }
    const auto usable = [scope](const std::string& folder) { return scope == Scope::AnyFolder || IsAbsolute(folder); };

    const auto tryFolder = [&](const std::string& folder, std::string* tried) {
        for (const auto& name : names)
        {
            const std::string path = folder + name;
            if (PathExists(path))
            {
                outFolder = folder;
                if (outName)
                    *outName = name;
                Log(LogLevel::Info, "[CONF] File found on ", path);
                return true;
            }
            if (tried)
                *tried += path + "\n";
        }
        return false;
    };

    if (usable(resourcesFolder) && tryFolder(resourcesFolder, nullptr))
        return true;

    std::string tried;
    for (const auto& folder : candidates)
    {
        if (usable(folder) && tryFolder(folder, &tried))
            return true;
    }
    Log(missLevel, "[CONF] File not found on ", tried);
    return false;
}

void Resources::AddNewResourcesPath(const std::string& folder)
{
    Log(LogLevel::Info, "AddNewResourcesPath : ", folder);
    EnsureInitialized();
    if (folder.empty())
        return;
    const std::string entry = WithTrailingSeparator(folder);

    std::lock_guard<std::mutex> lock(mMutex);
    mCandidateFolders.erase(std::remove(mCandidateFolders.begin(), mCandidateFolders.end(), entry),
                            mCandidateFolders.end());
    mCandidateFolders.insert(mCandidateFolders.begin(), entry);
    mResourcesFolder = entry;
}

void Resources::SetResourcesFolder(const std::string& folder)
{
    const std::string value = WithTrailingSeparator(folder);
    std::lock_guard<std::mutex> lock(mMutex);
    mResourcesFolder = value;
}

std::string Resources::CurrentResourcesFolder()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mResourcesFolder;
}

std::string Resources::GetResourcesFolder()
{
    const std::string folder = CurrentResourcesFolder();
    if (folder.empty())
        Log(LogLevel::Error, "Resources Folder not yet defined");
    return folder;
}

std::string Resources::GetSharedFolder() const
{
    const std::string devRoot = ParentFolder(ParentFolder(ParentFolder(mModulePath)));
    if (!devRoot.empty())
    {
        const std::string devShared = devRoot + "/data/Shared/";
        if (PathExists(devShared))
            return devShared;
    }
    if (!mProgramDataPath.empty())
    {
        const std::string shared = mProgramDataPath + "/Velmora/Shared/";
        if (PathExists(shared))
            return shared;
    }
    throw std::runtime_error("ERROR : unable to find Shared folder");
}

// Helper libraries are code: only absolute candidates are tried, never the working folder.
bool Resources::FindSharedLibraryFile(const std::string& libraryName, std::string& outFolder, std::string& outFile)
{
    const std::string devRoot = ParentFolder(ParentFolder(ParentFolder(mModulePath)));
    const std::vector<std::string> names = platform::LibraryFileCandidates("x64/" + libraryName + ".dll");

    std::vector<std::string> bases;
    const std::string resources = GetResourcesFolder();
    if (!resources.empty())
        bases.push_back(resources + "../Shared/");
    else if (!devRoot.empty())
        bases.push_back(devRoot + "/data/Shared/");
    if (!devRoot.empty())
    {
        bases.push_back(devRoot + "/Shared/");
        bases.push_back(devRoot + "/../../Shared/");
    }
    const std::string resourcesAgain = GetResourcesFolder();
    if (!resourcesAgain.empty())
        bases.push_back(resourcesAgain + "../../Shared/");
    if (!mProgramDataPath.empty())
        bases.push_back(mProgramDataPath + "/Velmora/Shared/");

    for (const auto& base : bases)
    {
        if (!IsAbsolute(base))
            continue;
        for (const auto& name : names)
        {
            const std::string candidate = base + name;
            if (PathExists(candidate))
            {
                outFolder = ParentFolder(candidate);
                outFile = FileNameOf(candidate);
                return true;
            }
        }
    }
    return false;
}

std::string Resources::FindSharedSubFolder(const std::string& libraryName)
{
    std::string folder;
    std::string file;
    if (!FindSharedLibraryFile(libraryName, folder, file))
        throw std::runtime_error("ERROR : unable to find " + libraryName + " folder");
    return folder;
}

std::string Resources::GetDynamicLibraryPath(const std::string& libraryName)
{
    std::string folder;
    std::string file;
    if (!FindSharedLibraryFile(libraryName, folder, file))
        throw std::runtime_error("ERROR : unable to find " + libraryName + " folder");
    return folder + "/" + file;
}

std::string Resources::GetPacksImagesFolder() const
{
    return GetSharedFolder() + "images/kx8_images/packs";
}

bool Resources::FindDataFolderParent(const std::string& path, std::string& outFolder)
{
    const std::string folder = ParentFolder(path);
    if (FileNameOf(folder) == "data")
    {
        outFolder = ParentFolder(folder);
        return true;
    }
    outFolder = folder;
    return false;
}

bool Resources::IsUiLibTestHost() const
{
    const std::string stem = ModuleStem();
    return stem == "jucevelmoralibtests" || stem == "libjucevelmoralibtests";
}

bool Resources::IsWrapperLibTestHost() const
{
    const std::string stem = ModuleStem();
    return stem == "wrapperlibtests" || stem == "libwrapperlibtests";
}

std::string Resources::GetPathSeparator()
{
    return "/";
}

ScopedResourcesFolder::ScopedResourcesFolder(const std::string& folder)
    : mPrevious(Resources::GetInstance()->CurrentResourcesFolder())
{
    if (!folder.empty())
        Resources::GetInstance()->SetResourcesFolder(folder);
}

ScopedResourcesFolder::~ScopedResourcesFolder()
{
    Resources::GetInstance()->SetResourcesFolder(mPrevious);
}

std::filesystem::path GetTmpFolderName()
{
    return std::filesystem::path("tmp");
}
} // namespace Velmora
