#include "platform/SafeFile.h"

#include <ext/stdio_filebuf.h>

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
    struct stat st {};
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
} // namespace platform
