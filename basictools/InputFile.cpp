/*
 * Reads a regular file whole into a string through a descriptor, with a hard bound on how much is
 * read.
 */
#include "basictools/InputFile.h"

#include "basictools/FileHelpers.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

const char* FileKindName(mode_t mode)
{
    return platform::FileKindName(mode);
}

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string& error)
{
    bytes.clear();
    size_t size = 0;
    const int fd = platform::OpenRegularFileDescriptor(path, maxBytes, true, error, &size);
    if (fd < 0)
        return false;
    bool ok = true;
    // The spare byte leaves room for the read that answers 0 at the end, so an unchanged file
    // needs no larger buffer.
    bytes.resize(size + 1);
    size_t done = 0;
    // One byte past the limit tells a file that grew since it was measured.
    const size_t limit = maxBytes + 1;
    while (ok && done < limit)
    {
        // Growth stops at limit: with maxBytes 100 and a measured size of 10 the buffer goes 11,
        // 23, 47, 95, 101.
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
    // Drops the unused tail on success and everything on failure.
    bytes.resize(ok ? done : 0);
    ::close(fd);
    return ok;
}
