/*
 * Maps a ".dll" file name to the ".so" names to try, in order of preference.
 */
#include "platform/LibraryNames.h"

#include <cctype>

namespace platform
{
namespace
{
bool EndsWithDll(const std::string& name)
{
    if (name.size() < 4 || name[name.size() - 4] != '.')
        return false;
    const char* tail = "dll";
    for (size_t i = 0; i < 3; ++i)
    {
        // tolower is undefined for negative values, which a plain char can hold, hence the
        // unsigned cast.
        const auto c = static_cast<unsigned char>(name[name.size() - 3 + i]);
        if (std::tolower(c) != tail[i])
            return false;
    }
    return true;
}
} // namespace

std::vector<std::string> LibraryFileCandidates(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    if (!EndsWithDll(file))
        return {fileName};

    // "x/Foo.DLL" gives "x/Foo.so" then "x/libFoo.so"; "libfoo.dll" gives "libfoo.so" then
    // "foo.so".
    const std::string stem = file.substr(0, file.size() - 4);
    std::vector<std::string> names;
    names.push_back(folder + stem + ".so");
    if (stem.rfind("lib", 0) == 0)
    {
        // For "lib.dll" nothing would remain after the prefix, so "lib.so" is the only candidate.
        if (stem.size() > 3)
            names.push_back(folder + stem.substr(3) + ".so");
    }
    else
    {
        names.push_back(folder + "lib" + stem + ".so");
    }
    return names;
}
} // namespace platform
