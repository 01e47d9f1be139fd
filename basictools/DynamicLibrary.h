#pragma once

#include "platform/SharedLibrary.h"

#include <string>

namespace Velmora
{
// A shared library loaded by path, with the loader's message when loading failed.
// Only absolute paths are loaded; the working folder is never searched.
class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library; true when a handle was obtained, else the last error holds the loader's text.
    // A path ending in ".dll" is loaded from the ".so" file beside it, with or without a leading "lib".
    // A library already held is unloaded first: a handle the record no longer holds could never be freed.
    bool LoadLib(const char* path);
    // Unloads the library, if any, and clears the handle.
    void Free();

    bool IsLoaded() const { return mLibrary.IsOpen(); }
    // Resolves an entry point of the loaded library by name; null when absent or nothing is loaded.
    void* FindSymbol(const char* name) const { return mLibrary.FindSymbol(name); }
    const std::string& GetLastError() const { return mLastError; }

private:
    platform::SharedLibrary mLibrary;
    std::string mLastError;
};
} // namespace Velmora
