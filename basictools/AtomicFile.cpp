/*
 * Writes files by replacing them whole: the bytes go to a uniquely named temporary beside the
 * target, and a rename puts it in place. The order protects the old content: write, set
 * permissions, sync, close and only then rename; after a failure only the close and the removal
 * still run. The temporary's name carries the process id and a counter, and the clean-up of
 * leftovers reads them back, so the naming in CreateAtomicTemporary and the parsing in
 * TemporaryOwner must change together.
 */
#include "basictools/AtomicFile.h"
#include "basictools/CLog.h"
#include "basictools/FileHelpers.h"
#include "platform/ProcessState.h"
#include "platform/SafeFile.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool AllDigits(const std::string& text, size_t from, size_t to)
{
    // Eighteen digits fit a 64-bit long, which keeps std::stol from throwing; an empty range is no
    // number.
    if (from >= to || to - from > 18)
        return false;
    for (size_t i = from; i < to; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// The process id of a temporary file's name (".<name>.tmp<pid>-<count>"), or 0 when the name is not of that form.
long TemporaryOwner(const std::string& name)
{
    if (name.size() < 8 || name[0] != '.')
        return 0;
    const size_t dash = name.rfind('-');
    // Searched from the right, since the target's own name may hold ".tmp" or '-':
    // ".a.tmp1.tmp7-0" belongs to process 7.
    const size_t tmp = name.rfind(".tmp", dash);
    if (dash == std::string::npos || tmp == std::string::npos || tmp < 2 || !AllDigits(name, tmp + 4, dash) ||
        !AllDigits(name, dash + 1, name.size()))
        return 0;
    return std::stol(name.substr(tmp + 4, dash - tmp - 4));
}

bool RemoveIfStale(const std::filesystem::path& path, std::chrono::seconds maxAge)
{
    const long pid = TemporaryOwner(path.filename().string());
    if (pid == 0)
        return false;
    struct stat info
    {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Past maxAge the file goes even if a process with that id runs, as ids are reused; a younger
    // one goes only when its process is gone.
    const bool old = std::time(nullptr) - info.st_mtime > static_cast<std::time_t>(maxAge.count());
    if (!old && (pid == ::getpid() || platform::ProcessRuns(pid)))
        return false;
    return ::unlink(path.c_str()) == 0;
}
} // namespace

int CreateAtomicTemporary(const std::filesystem::path& target, std::string& name)
{
    static std::atomic<unsigned> counter {0};
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const std::string stem = "." + target.filename().string() + ".tmp";
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // The counter is shared by the threads and the id separates processes: the first temporary
        // of process 42, for "a.txt", is "./.a.txt.tmp42-0".
        name = (folder / (stem + std::to_string(::getpid()) + "-" + std::to_string(counter++))).string();
        // O_EXCL creates the file or fails, so an existing one is never opened. A taken name moves
        // on to the next count; another error is returned at once.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void SyncParentFolder(const std::filesystem::path& path)
{
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
    {
        ::fsync(dir);
        ::close(dir);
    }
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes)
{
    if (path.empty())
        return false;

    std::filesystem::path target(path);
    std::error_code ec;
    // Renaming over a link would replace the link itself, so the file it leads to becomes the
    // target, and the temporary is then made in that file's folder.
    if (std::filesystem::is_symlink(target, ec))
    {
        const std::filesystem::path resolved = std::filesystem::canonical(target, ec);
        if (!ec)
            target = resolved;
    }

    struct stat existing
    {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
    {
        CLOG("file", LogLevel::Error, "Not written: ", path, ": it is ", platform::FileKindName(existing.st_mode),
             ", not a regular file");
        return false;
    }

    std::string temporary;
    const int fd = CreateAtomicTemporary(target, temporary);
    if (fd < 0)
        return false;

    bool ok = WriteAllToDescriptor(fd, bytes.data(), bytes.size());
    // Done before the rename, so readers never see the new content under other permissions; the
    // mask drops the file type bits.
    if (ok && exists)
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    // Without this a crash after the rename could leave the target's name on data that never
    // reached the disk.
    if (ok)
        ok = ::fsync(fd) == 0;
    // Closed whatever happened before; some file systems report a failed write only here.
    if (::close(fd) != 0)
        ok = false;
    if (ok)
        ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
    {
        ::unlink(temporary.c_str());
        return false;
    }

    // Make the rename itself durable; the new file is in place whatever this answers.
    SyncParentFolder(target);
    return true;
}

bool WriteFileAtomicallyIfChanged(const std::string& path, const std::string& bytes)
{
    // The old file is read only when it is a regular file of the new size: the open never waits on a FIFO or a
    // device, and anything but a regular file is left to the write, which refuses it.
    std::string refusal;
    size_t size = 0;
    const int fd = platform::OpenRegularFileDescriptor(path, bytes.size(), true, refusal, &size);
    if (fd >= 0)
    {
        bool same = size == bytes.size();
        std::string held(same ? bytes.size() : 0, '\0');
        size_t done = 0;
        while (same && done < held.size())
        {
            const ssize_t n = ::read(fd, held.data() + done, held.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // A file that ended early counts as different, and a read error also leads to the full
            // write.
            if (n <= 0)
                same = false;
            else
                done += static_cast<size_t>(n);
        }
        ::close(fd);
        if (same && held == bytes)
            return true;
    }
    return WriteFileAtomically(path, bytes);
}

bool WriteAllToDescriptor(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

size_t RemoveStaleAtomicTemporaries(const std::string& folder, bool recursive, std::chrono::seconds maxAge)
{
    namespace fs = std::filesystem;
    size_t removed = 0;
    std::error_code error;
    // The path is examined without following links, so a folder that is itself a symbolic link is
    // not searched and 0 is answered.
    if (folder.empty() || !fs::is_directory(fs::symlink_status(folder, error)))
        return 0;
    if (recursive)
    {
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error))
            if (RemoveIfStale(it->path(), maxAge))
                ++removed;
    }
    else
    {
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (RemoveIfStale(it->path(), maxAge))
                ++removed;
    }
    return removed;
}
