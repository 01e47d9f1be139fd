/*
 * Answers both paths from the platform layer, reporting an empty result on standard error.
 */
#include "basictools/ModulePaths.h"

#include "platform/SharedLibrary.h"

#include <cerrno>
#include <cstdio>

namespace Velmora
{
std::string GetDyLibFullPath()
{
    // Cleared so that the number printed below is not left over from earlier calls.
    errno = 0;
    // An address inside this module identifies it.
    std::string path = platform::ModuleFileOf(reinterpret_cast<const void*>(&GetDyLibFullPath));
    if (path.empty())
        std::fprintf(stderr, "GetModuleHandle returned %d\n", errno);
    return path;
}

std::string GetHostFullPath()
{
    std::string path = platform::ExecutableFile();
    if (path.empty())
        std::fprintf(stderr, "GetHostFullPath failed\n");
    return path;
}
} // namespace Velmora
