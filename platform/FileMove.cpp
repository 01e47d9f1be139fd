/*
 * Renames without replacing, in one kernel step where that is supported.
 */
#include "platform/FileMove.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

namespace platform
{
int MoveNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    // Only these errors mean the flag is unsupported; others are final.
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return error;
    struct stat info
    {};
    // lstat also counts a dangling symbolic link as an existing target.
    if (::lstat(to.c_str(), &info) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
} // namespace platform
