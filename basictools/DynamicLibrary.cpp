#include "basictools/DynamicLibrary.h"

#include "platform/LibraryNames.h"

#include <filesystem>
#include <system_error>

namespace Velmora
{
namespace
{
bool PathExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec);
}
} // namespace

DynamicLibrary::~DynamicLibrary()
{
    Free();
}

void DynamicLibrary::Free()
{
    mLibrary.Close();
}

bool DynamicLibrary::LoadLib(const char* path)
{
    mLastError.clear();
    if (!path)
    {
        mLibrary.Close();
        mLastError = "no library path given";
        return false;
    }

    // Try the names in order; keep the error of the first file that exists (a real load failure),
    // else the loader's text for the first name (a missing file).
    std::string firstError;
    std::string existingError;
    for (const auto& name : platform::LibraryFileCandidates(path))
    {
        if (mLibrary.Open(name))
            return true;
        if (firstError.empty())
            firstError = mLibrary.ErrorText();
        if (existingError.empty() && PathExists(name))
            existingError = mLibrary.ErrorText();
    }
    mLastError = existingError.empty() ? firstError : existingError;
    return false;
}
} // namespace Velmora
