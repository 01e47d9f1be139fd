/*
 * Finds the hosted plug-in's library on disk and loads the logging configuration. PluginCandidates
 * builds an ordered list of absolute paths, and ChoosePluginFile probes them in that order until
 * one opens as a regular file. An optional recorder, shared by the whole process and guarded by
 * one mutex, is told of each path just before it is opened.
 */
#include "fennick/src/PluginDiscovery.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "platform/KnownFolders.h"

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fennick
{
namespace
{
constexpr const char* kBundleLibrary = "zorvek3_vst3.vst3/Contents/x86_64-linux/zorvek3_vst3.so";

// A function-local static is built on first use, so the lock also works for callers that run
// during static initialisation.
std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& Recorder()
{
    static std::function<void(const std::string&)> recorder;
    return recorder;
}

// The recorder runs with the mutex held, so it must not call SetPathRecorder, which takes the same
// non-recursive lock. Relative paths are turned down before they are recorded.
bool OpensAsRegularFile(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return false;
    {
        std::lock_guard lock(RegistryMutex());
        if (Recorder())
            Recorder()(path);
    }
    // Not blocking: a FIFO in a library's place must not wait for a writer before its kind is checked.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info
    {};
    // A directory also opens with O_RDONLY, so the kind is checked, on the descriptor already
    // open.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}
} // namespace

std::vector<std::string> PluginCandidates()
{
    std::vector<std::string> candidates;
    std::string folder;
    auto* resources = Velmora::Resources::GetInstance();
    resources->EnsureInitialized();
    if (resources->FindFile(kBundleLibrary, folder, false, Velmora::Resources::Scope::AbsoluteFolders) &&
        !folder.empty() && folder.front() == '/')
        candidates.push_back(folder + "/" + kBundleLibrary);
    for (const std::string& root : platform::ProgramFilesFolders())
        if (!root.empty() && root.front() == '/')
            candidates.push_back(root + "/" + kBundleLibrary);
    return candidates;
}

// An empty string means that no candidate could be opened.
std::string ChoosePluginFile(const std::vector<std::string>& candidates)
{
    for (const std::string& candidate : candidates)
    {
        if (OpensAsRegularFile(candidate))
            return candidate;
        CLOG("fakehost", LogLevel::Warning, "VST file not found on ", candidate);
    }
    return {};
}

void SetPathRecorder(std::function<void(const std::string&)> recorder)
{
    std::lock_guard lock(RegistryMutex());
    Recorder() = std::move(recorder);
}

void ConfigureLogging(const char* category)
{
    std::string folder;
    auto* resources = Velmora::Resources::GetInstance();
    resources->EnsureInitialized();
    if (!resources->FindFile("log.conf", folder, false, Velmora::Resources::Scope::AbsoluteFolders))
        return;
    // An empty folder gives the relative path "log.conf", which the next check rejects, so the
    // working directory is not used.
    const std::string path = folder.empty() ? std::string("log.conf") : folder + "/log.conf";
    if (path.front() != '/')
        return;
    {
        CLog* log = CLog::GetInstance();
        std::lock_guard lock(log->LoggerMutex());
        log->InitLog(path, "", false);
    }
    if (category)
        CLOG(category, LogLevel::Info, "Config file : ", path);
}
} // namespace fennick
