/*
 * Works out user and system folders from environment variables, the password database and fixed
 * paths. HomeFolder is the base: the other user folders fall back to it through InHome, and an
 * unknown home travels up as an empty text.
 */
#include "platform/KnownFolders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <pwd.h>
#include <unistd.h>

namespace platform
{
namespace
{
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string WithoutTrailingSeparators(std::string path)
{
    // Stops at one character, so "///" becomes "/" and the root is not lost.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Only absolute paths are usable as folders; a relative or empty value counts as unset.
bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

std::string InHome(const char* relative)
{
    const std::string home = HomeFolder();
    // A root home is dropped before joining, giving "/Desktop" instead of "//Desktop".
    return home.empty() ? std::string() : (home == "/" ? std::string() : home) + "/" + relative;
}
} // namespace

std::string HomeFolder()
{
    std::string home = Environment("HOME");
    if (IsAbsolute(home))
        return WithoutTrailingSeparators(home);

    const long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when there is no fixed limit, hence the fallback size.
    std::string buffer(bufferSize > 0 ? static_cast<size_t>(bufferSize) : 16384, '\0');
    passwd entry {};
    passwd* result = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are checked.
    // pw_dir points into buffer and is copied before that goes away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && IsAbsolute(result->pw_dir))
        return WithoutTrailingSeparators(result->pw_dir);
    return {};
}

std::string DesktopFolder()
{
    const std::string desktop = Environment("XDG_DESKTOP_DIR");
    if (IsAbsolute(desktop))
        return WithoutTrailingSeparators(desktop);
    return InHome("Desktop");
}

std::string ProgramDataFolder()
{
    const std::string own = Environment("ZORVEK_PROGRAMDATA");
    if (IsAbsolute(own))
        return WithoutTrailingSeparators(own);
    const std::string data = Environment("XDG_DATA_HOME");
    if (IsAbsolute(data))
        return WithoutTrailingSeparators(data);
    return InHome(".local/share");
}

std::string VendorDataFolder()
{
    const std::string data = ProgramDataFolder();
    return data.empty() ? std::string() : data + "/Velmora";
}

bool CanWriteFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    std::error_code error;
    std::filesystem::path path(folder);
    // Climbs to the nearest existing ancestor: for /a/b/c with only /a present, /a is tested.
    while (!std::filesystem::exists(path, error))
    {
        // A lookup error also makes exists return false, and the root is its own parent; without
        // these checks the loop might not end.
        if (error || !path.has_parent_path() || path.parent_path() == path)
            return false;
        path = path.parent_path();
    }
    // Creating an entry needs both write and search permission on the folder.
    return std::filesystem::is_directory(path, error) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::vector<std::string> ProgramFilesFolders()
{
    std::vector<std::string> folders;
    const std::string user = InHome(".vst3");
    // With no known home, only the system folders are listed.
    if (!user.empty())
        folders.push_back(user);
    folders.push_back("/usr/local/lib/vst3");
    folders.push_back("/usr/lib/vst3");
    return folders;
}

std::vector<std::string> CommonFilesFolders()
{
    std::vector<std::string> folders;
    const std::string user = InHome(".local/lib");
    if (!user.empty())
        folders.push_back(user);
    folders.push_back("/usr/local/lib");
    folders.push_back("/usr/lib");
    return folders;
}
} // namespace platform
