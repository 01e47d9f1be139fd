#include "platform/SharedLibrary.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <utility>

namespace platform
{
SharedLibrary::~SharedLibrary()
{
    Close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : mHandle(std::exchange(other.mHandle, nullptr)), mError(std::move(other.mError))
{
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept
{
    if (this != &other)
    {
        Close();
        mHandle = std::exchange(other.mHandle, nullptr);
        mError = std::move(other.mError);
    }
    return *this;
}

bool SharedLibrary::Open(const std::string& absolutePath)
{
    Close();
    mError.clear();
    if (absolutePath.empty() || absolutePath.front() != '/')
    {
        mError = "not an absolute path: " + absolutePath;
        return false;
    }
    dlerror();
    mHandle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mHandle)
    {
        const char* text = dlerror();
        mError = text ? text : "unknown loader error";
        return false;
    }
    return true;
}

void SharedLibrary::Close()
{
    if (mHandle)
    {
        dlclose(mHandle);
        mHandle = nullptr;
    }
}

void* SharedLibrary::FindSymbol(const char* name) const
{
    if (!mHandle || !name)
        return nullptr;
    return dlsym(mHandle, name);
}

bool IsLibraryLoaded(const std::string& absolutePath)
{
    if (absolutePath.empty() || absolutePath.front() != '/')
        return false;
    void* handle = dlopen(absolutePath.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

std::string ModuleFileOf(const void* address)
{
    Dl_info info {};
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    std::string name = info.dli_fname;
    if (!name.empty() && name.front() != '/')
    {
        char resolved[PATH_MAX];
        if (realpath(name.c_str(), resolved))
            name = resolved;
    }
    return name;
}

bool KeepLoadedUntilExit(const void* address)
{
    const std::string file = ModuleFileOf(address);
    if (file.empty())
        return false;
    // The reference this takes is never given back.
    return dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

std::string ExecutableFile()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return {};
    return std::string(buffer, static_cast<size_t>(n));
}

std::vector<std::string> MappedFiles()
{
    std::vector<std::string> files;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        // Address range, permissions, offset, device and inode, then the path of a file's mapping.
        const size_t path = line.find('/');
        if (path == std::string::npos)
            continue;
        std::string file = line.substr(path);
        if (std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(std::move(file));
    }
    return files;
}
} // namespace platform
