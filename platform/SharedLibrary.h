#pragma once

#include <string>
#include <vector>

namespace platform
{
// Shared libraries on top of the dynamic loader. Libraries are opened by absolute path only,
// with immediate binding and local symbols.
class SharedLibrary
{
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;

    // Opens the library; false with ErrorText() set when the path is not absolute or the loader fails.
    bool Open(const std::string& absolutePath);
    void Close();
    bool IsOpen() const { return mHandle != nullptr; }
    void* FindSymbol(const char* name) const;
    // The loader's handle, as a VST3 module's entry expects it; null when closed.
    void* NativeHandle() const { return mHandle; }
    const std::string& ErrorText() const { return mError; }

private:
    void* mHandle = nullptr;
    std::string mError;
};

// Whether the library at this absolute path is loaded in the process now (loading it if not is never done).
bool IsLibraryLoaded(const std::string& absolutePath);

// Full path of the shared object (or executable) that contains the given address; empty when unknown.
std::string ModuleFileOf(const void* address);
// Keeps the shared object that contains the address mapped until the process ends, whoever closes it later;
// false when the address lies in no loaded object.
bool KeepLoadedUntilExit(const void* address);
// Full path of the running executable; empty when unknown.
std::string ExecutableFile();
// The files mapped into the process now (its loaded libraries among them), each once, in address order; empty
// when the system does not say.
std::vector<std::string> MappedFiles();
} // namespace platform
