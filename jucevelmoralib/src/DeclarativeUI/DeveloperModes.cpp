/*
 * Reads marker files whose mere presence switches a mode on. IsModeEnabled builds the path and
 * asks ReadMarkerFile, which reports a missing file quietly but has LogRefusedOnce tell of one
 * that exists and cannot be opened.
 */
#include "jucevelmoralib/src/DeclarativeUI/DeveloperModes.h"

#include "basictools/CLog.h"
#include "platform/KnownFolders.h"
#include "platform/SafeFile.h"

#include <cerrno>
#include <limits>
#include <mutex>
#include <set>
#include <system_error>
#include <filesystem>

#include <unistd.h>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
// Markers are asked for often (a browser row asks for the sound-design mode): a refusal is told once per file.
void LogRefusedOnce(const std::string& path, const std::string& why)
{
    static std::mutex lock;
    static std::set<std::string> told;
    const std::lock_guard<std::mutex> hold(lock);
    if (told.insert(path).second)
        CLOG("init", LogLevel::Warning, "The marker file is ignored: ", path, ": ", why);
}
} // namespace

bool ReadMarkerFile(const std::string& path, std::string* head, size_t headBytes)
{
    std::error_code error;
    // The link itself is tested, so a dangling link counts as present and goes on to the open. A
    // failed status query counts as absent.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return false;
    std::string why;
    const int fd = platform::OpenRegularFileDescriptor(path, std::numeric_limits<size_t>::max(), true, why);
    if (fd < 0)
    {
        LogRefusedOnce(path, why);
        return false;
    }
    if (head != nullptr)
    {
        head->assign(headBytes, '\0');
        ssize_t n = 0;
        do
            n = ::read(fd, head->data(), head->size());
        while (n < 0 && errno == EINTR);
        // Shrinks head to the bytes really read; a failed read leaves it empty, yet the marker
        // still counts.
        head->resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    ::close(fd);
    return true;
}

bool IsModeEnabled(const std::string& mode)
{
    return ReadMarkerFile(platform::ProgramDataFolder() + "/Velmora/" + mode + "mode.txt");
}
} // namespace JuceVelmoraLib::DeclarativeUI
