/*
 * Turns a list of named colours into text and makes that text the whole content of a regular file.
 * The file is opened and checked first, then emptied, and the text is written last.
 */
#include "jucevelmoralib/src/DeclarativeUI/ColorFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace JuceVelmoraLib
{
std::string ColorFileText(const std::vector<NamedColour>& colours)
{
    std::string text;
    for (const NamedColour& colour : colours)
    {
        char hex[16];
        // 32 bits need at most eight hex digits, so the buffer cannot overflow; 0x000000ff becomes
        // "ff".
        std::snprintf(hex, sizeof(hex), "%x", static_cast<unsigned>(colour.mArgb));
        text += colour.mName + " : " + hex + "\n";
    }
    return text;
}

bool WriteColorFile(const std::string& path, const std::vector<NamedColour>& colours)
{
    // No truncation before the checks: a fifo or device at the path is not touched.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0)
        return false;
    struct stat info
    {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::ftruncate(fd, 0) != 0)
    {
        ::close(fd);
        return false;
    }
    const std::string text = ColorFileText(colours);
    std::size_t written = 0;
    while (written < text.size())
    {
        // write may take part of the data, so each round resumes at the first unwritten byte.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return written == text.size();
}
} // namespace JuceVelmoraLib
