#include "platform/SafeFile.h"

#include <memory>
#include <ext/stdio_filebuf.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
std::unique_ptr<std::streambuf> OpenRegularFileForWriting(const std::string& path)
{
    if (path.empty())
        return nullptr;
    // O_NONBLOCK keeps a pipe without reader from blocking the open; it is cleared again below.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    struct stat st
    {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0)
    {
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    auto buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::out);
    if (!buffer->is_open())
    {
        ::close(fd);
        return nullptr;
    }
    return buffer;
}

int OpenRegularFileForAppending(const std::string& path, std::string& error)
{
    if (path.empty())
    {
        error = "no file named";
        return -1;
    }
    // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting for one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                          0644);
    if (fd < 0)
    {
        const int code = errno;
        struct stat st
        {};
        if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            error = std::string("it is ") + FileKindName(st.st_mode) + ", not a regular file";
        else
            error = std::strerror(code);
        return -1;
    }
    struct stat st
    {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        error = std::string("it is ") + FileKindName(st.st_mode) + ", not a regular file";
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

const char* FileKindName(unsigned int mode)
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

int OpenRegularFileDescriptor(const std::string& path, size_t maxBytes, bool followLinks, std::string& error,
                              size_t* size)
{
    if (path.empty())
    {
        error = "no file named";
        return -1;
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer before its kind is checked.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0)
    {
        error = errno == ELOOP && !followLinks ? "it is a symbolic link" : std::strerror(errno);
        return -1;
    }
    struct stat st
    {};
    if (::fstat(fd, &st) != 0)
        error = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        error = std::string("it is ") + FileKindName(st.st_mode) + ", not a regular file";
    else if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes)
        error = "it holds " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
                " read";
    else
    {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        if (size != nullptr)
            *size = static_cast<size_t>(st.st_size);
        return fd;
    }
    ::close(fd);
    return -1;
}

std::unique_ptr<std::streambuf> OpenRegularFileForReading(const std::string& path, size_t maxBytes, std::string& error,
                                                          bool followLinks)
{
    const int fd = OpenRegularFileDescriptor(path, maxBytes, followLinks, error);
    if (fd < 0)
        return nullptr;
    auto buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::in);
    if (!buffer->is_open())
    {
        ::close(fd);
        error = "the file could not be opened";
        return nullptr;
    }
    return buffer;
}

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& out, bool followLinks)
{
    std::string error;
    size_t size = 0;
    const int fd = OpenRegularFileDescriptor(path, maxBytes, followLinks, error, &size);
    if (fd < 0)
        return false;
    std::string text(size, '\0');
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    out = std::move(text);
    return true;
}
} // namespace platform
