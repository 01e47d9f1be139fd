/*
 * Writes an output by one of three routes that Open picks from what the path names. A regular or
 * missing file is written to a temporary beside it, which Commit renames over the target. A FIFO
 * or character device is written directly or, when the caller needs to seek and the device cannot,
 * through a spool file that Commit copies out. mTemporary is set only on the first route and
 * mTargetFd only on the last, and Commit tells the routes apart by them. Discard drops whatever
 * was not committed.
 */
#include "basictools/OutputFile.h"

#include "basictools/AtomicFile.h"
#include "basictools/FileHelpers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int kMaxLinks = 40;

// Follows path's chain of symbolic links to the file it names, which need not exist yet. Fills info when it
// exists; answers false with errno set on a failure other than a missing file.
bool ResolveLinks(std::filesystem::path& path, struct stat& info, bool& exists)
{
    // Allows 40 links: the last pass only finds out whether the 40th led to something other than a
    // link.
    for (int hop = 0; hop <= kMaxLinks; ++hop)
    {
        // Uses lstat rather than stat, so that a link to a missing file is still followed to the
        // name it gives.
        if (::lstat(path.c_str(), &info) != 0)
        {
            exists = false;
            return errno == ENOENT;
        }
        if (!S_ISLNK(info.st_mode))
        {
            exists = true;
            return true;
        }
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
        if (ec)
        {
            errno = ec.value();
            return false;
        }
        // A relative link counts from its own folder: /a/link to ../b/f becomes /a/../b/f.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    errno = ELOOP;
    return false;
}

void CloseQuietly(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool CloseChecked(int& fd)
{
    // A descriptor already at -1 counts as closed, which lets Commit reach its final close after
    // the rename route has closed mFd.
    const bool closed = fd < 0 || ::close(fd) == 0;
    fd = -1;
    return closed;
}

// An unnamed file in the temporary folder, gone when closed.
int CreateSpool()
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    const std::string name = ec ? std::string("/tmp") : folder.string();
    const int fd = ::open(name.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These two errors mean that the file system or the kernel lacks O_TMPFILE; any other is
    // final.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR))
        return fd;
    // A file system without unnamed files: a named one, removed at once.
    std::string pattern = name + "/.spool-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(pattern.c_str());
    return named;
}
} // namespace

OutputFile::~OutputFile()
{
    Discard();
}

bool OutputFile::Open(const std::string& path, Access access, std::string& error)
{
    Discard();
    if (path.empty())
    {
        error = "no file named";
        return false;
    }
    std::filesystem::path target(path);
    struct stat info
    {};
    bool exists = false;
    if (!ResolveLinks(target, info, exists))
    {
        error = std::strerror(errno);
        return false;
    }
    mTarget = target.string();
    if (exists && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)))
    {
        // Opening a FIFO waits here until a reader opens it.
        const int fd = ::open(mTarget.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
        {
            error = std::strerror(errno);
            return false;
        }
        if (access == Access::Seek && ::lseek(fd, 0, SEEK_CUR) < 0)
        {
            mFd = CreateSpool();
            if (mFd < 0)
            {
                error = std::string("cannot make a spool file: ") + std::strerror(errno);
                ::close(fd);
                return false;
            }
            mTargetFd = fd;
        }
        else
            mFd = fd;
        return true;
    }
    if (exists && !S_ISREG(info.st_mode))
    {
        error = std::string("it is ") + FileKindName(info.st_mode) + ", which is not written";
        return false;
    }
    mFd = CreateAtomicTemporary(target, mTemporary);
    if (mFd < 0)
    {
        error = std::strerror(errno);
        mTemporary.clear();
        return false;
    }
    // For a missing file mMode means nothing, so Commit applies it only when the target existed.
    // The mask drops the type bits: 0100644 gives 0644.
    mKeepMode = exists;
    mMode = info.st_mode & 07777;
    return true;
}

bool OutputFile::Write(const void* data, size_t size, std::string& error)
{
    if (mFd < 0)
    {
        error = "it is not open";
        return false;
    }
    if (!WriteAllToDescriptor(mFd, static_cast<const char*>(data), size))
    {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool OutputFile::Commit(std::string& error)
{
    if (mFd < 0)
    {
        error = "it is not open";
        return false;
    }
    int failure = 0;
    if (!mTemporary.empty())
    {
        // Mode and data are synced before the rename, so that after a crash the target's name does
        // not lead to a half-written file. Later steps are skipped once failure is set, which
        // keeps the first error; the close runs regardless.
        if (mKeepMode && ::fchmod(mFd, mMode) != 0)
            failure = errno;
        if (failure == 0 && ::fsync(mFd) != 0)
            failure = errno;
        if (!CloseChecked(mFd) && failure == 0)
            failure = errno;
        if (failure == 0 && ::rename(mTemporary.c_str(), mTarget.c_str()) != 0)
            failure = errno;
        if (failure == 0)
        {
            mTemporary.clear();
            SyncParentFolder(mTarget);
        }
    }
    else if (mTargetFd >= 0)
    {
        char buffer[1 << 16];
        // The writer may have left the offset anywhere, and the copy must start at the first byte.
        if (::lseek(mFd, 0, SEEK_SET) < 0)
            failure = errno;
        while (failure == 0)
        {
            const ssize_t n = ::read(mFd, buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                failure = errno;
            if (n <= 0)
                break;
            if (!WriteAllToDescriptor(mTargetFd, buffer, static_cast<size_t>(n)))
                failure = errno;
        }
        if (!CloseChecked(mTargetFd) && failure == 0)
            failure = errno;
    }
    if (!CloseChecked(mFd) && failure == 0)
        failure = errno;
    // On the rename route a failure leaves the target as it was; on the spool route part of the
    // data may already have gone out.
    if (failure != 0)
    {
        error = std::strerror(failure);
        Discard();
        return false;
    }
    return true;
}

void OutputFile::Discard()
{
    CloseQuietly(mFd);
    CloseQuietly(mTargetFd);
    if (!mTemporary.empty())
        ::unlink(mTemporary.c_str());
    mTemporary.clear();
}
