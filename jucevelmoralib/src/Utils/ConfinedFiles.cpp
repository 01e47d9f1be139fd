/*
 * Decides whether a path lies below a root folder, removes trees on that condition, and moves
 * files without replacing a target. Removal goes through the containment test first, whereas the
 * moves do not consult a root.
 */
#include "jucevelmoralib/src/Utils/ConfinedFiles.h"

#include "basictools/CLog.h"
#include "platform/FileMove.h"

namespace fs = std::filesystem;

namespace JuceVelmoraLib
{
bool IsInside(const fs::path& root, const fs::path& path)
{
    std::error_code error;
    // The canonical form resolves links and ".." in the part that exists, so a link is judged by
    // where it leads. A path that cannot be resolved counts as outside.
    const fs::path base = fs::weakly_canonical(root, error);
    if (error || base.empty())
        return false;
    const fs::path target = fs::weakly_canonical(path, error);
    if (error)
        return false;
    auto b = base.begin();
    auto t = target.begin();
    for (; b != base.end(); ++b, ++t)
    {
        if (b->empty() && std::next(b) == base.end())
            break; // a trailing separator
        // Comparing components rather than text keeps "/data/app2/x" out of "/data/app".
        if (t == target.end() || *b != *t)
            return false;
    }
    // A further non-empty component is required, so the root itself does not count as inside.
    for (; t != target.end(); ++t)
        if (!t->empty())
            return true;
    return false;
}

bool RemoveTreeInside(const fs::path& root, const fs::path& path)
{
    if (!IsInside(root, path))
    {
        CLOG_AT("common", LogLevel::Error, "Refusing to remove ", path.string(), ": it is not inside ", root.string());
        return false;
    }
    std::error_code error;
    fs::remove_all(path, error);
    if (error)
    {
        CLOG_AT("common", LogLevel::Error, "Could not remove ", path.string(), ": ", error.message());
        return false;
    }
    return true;
}

bool MoveNoReplace(const fs::path& from, const fs::path& to, std::error_code& error)
{
    const int code = platform::MoveNoReplace(from.string(), to.string());
    // The platform code is taken as an errno value, with 0 meaning success.
    error = std::error_code(code, std::generic_category());
    return code == 0;
}

void MoveNoReplace(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    if (!MoveNoReplace(from, to, error))
        throw fs::filesystem_error("cannot move", from, to, error);
}
} // namespace JuceVelmoraLib
