#include "basictools/InputFile.h"

#include "basictools/FileHelpers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* FileKindName(mode_t mode)
{
    if (S_ISREG(mode))
        return "a regular file";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISLNK(mode))
        return "a symbolic link";
    return "not a file";
}

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string& error)
{
    bytes.clear();
    // Not blocking: opening a FIFO must not wait for a writer before its kind is checked.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
    {
        error = std::strerror(errno);
        return false;
    }
    struct stat info
    {};
    bool ok = true;
    if (::fstat(fd, &info) != 0)
    {
        error = std::strerror(errno);
        ok = false;
    }
    else if (!S_ISREG(info.st_mode))
    {
        error = std::string("it is ") + FileKindName(info.st_mode) + ", not a regular file";
        ok = false;
    }
    else if (static_cast<unsigned long long>(info.st_size) > maxBytes)
    {
        error = "it holds " + std::to_string(info.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
                " read";
        ok = false;
    }
    if (ok)
    {
        bytes.resize(static_cast<size_t>(info.st_size) + 1);
        size_t done = 0;
        // One byte past the limit tells a file that grew since it was measured.
        const size_t limit = maxBytes + 1;
        while (ok && done < limit)
        {
            if (done == bytes.size())
                bytes.resize(std::min(limit, bytes.size() * 2 + 1));
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                error = std::strerror(errno);
                ok = false;
            }
            else if (n == 0)
                break;
            else
                done += static_cast<size_t>(n);
        }
        if (ok && done > maxBytes)
        {
            error = "it holds more than the " + std::to_string(maxBytes) + " bytes read";
            ok = false;
        }
        bytes.resize(ok ? done : 0);
    }
    ::close(fd);
    return ok;
}
