/*
 * Turns an archive entry name into a path below root, or logs a reason and returns nothing.
 * ResolveEntryPath tests the raw name first, then joins it component by component while looking
 * for links on disk. Last, IsInside compares the canonical forms of root and result.
 */
#include "ziptool/src/EntryPath.h"

#include "basictools/CLog.h"

#include <system_error>

namespace zip
{
namespace
{
std::nullopt_t Refuse(const char* reason, const std::string& name)
{
    CLog::GetInstance()->Log("common", LogLevel::Error, reason, name);
    return std::nullopt;
}

// Whether path lies inside root, both already made canonical.
bool IsInside(const std::filesystem::path& root, const std::filesystem::path& path)
{
    // Whole components are compared, not text: with root /out, the path /out/a is inside but
    // /out2/a is not.
    auto rootPart = root.begin();
    auto pathPart = path.begin();
    for (; rootPart != root.end(); ++rootPart, ++pathPart)
    {
        if (rootPart->empty() && std::next(rootPart) == root.end())
            break; // trailing separator of root
        if (pathPart == path.end() || *rootPart != *pathPart)
            return false;
    }
    return true;
}
} // namespace

std::optional<std::filesystem::path> ResolveEntryPath(const std::filesystem::path& root, const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        return Refuse("Zip entry name is empty or not a path, refused: ", name);
    const std::filesystem::path relative(name);
    if (name.front() == '/' || relative.is_absolute() || relative.has_root_path())
        return Refuse("Zip entry name is absolute, refused: ", name);

    std::filesystem::path joined = root;
    for (const auto& part : relative)
    {
        if (part == "..")
            return Refuse("Zip entry name leaves the target folder, refused: ", name);
        if (part.empty() || part == ".")
            continue;
        joined /= part;
        std::error_code error;
        // A component that does not exist yet is no link, so paths to new folders and files pass.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(joined, error)))
            return Refuse("Zip entry path goes through a symbolic link, refused: ", name);
    }

    std::error_code error;
    const auto canonicalRoot = std::filesystem::weakly_canonical(root, error);
    // Skipped after a failure, because a successful second call would clear the first error.
    const auto canonicalPath = error ? std::filesystem::path() : std::filesystem::weakly_canonical(joined, error);
    if (error || !IsInside(canonicalRoot, canonicalPath))
        return Refuse("Zip entry name leaves the target folder, refused: ", name);
    return joined;
}
} // namespace zip
