#pragma once

#include <cstdint>
#include <string>

namespace Velmora
{
// Base of the description readers: each file is parsed at most once per process, whichever instance
// or thread asks first; every later request gets the stored status without parsing again.
class MultiThreadLoader
{
public:
    enum LoadStatus : std::int32_t
    {
        NotLoaded = 0,
        Loaded = 1,
        Failed = 2,
    };

    virtual ~MultiThreadLoader();

    // Parses the file once per process and returns its status. A parse that throws is logged and
    // remembered as Failed; a parse answering NotLoaded is tried again by the next request.
    LoadStatus LoadXml(const std::string& path, void* argument);

    // The stored status of the path; NotLoaded when no request named it. Waits while the file is being parsed.
    static LoadStatus GetLoadStatus(const std::string& path);

    // Frees the record of parsed files, so that unloading the shared library that holds it leaves nothing
    // behind. Only for when no thread can reach a loader any more; a later request starts a fresh record.
    static void DeleteRegistryAtUnload();

protected:
    // Reads the file named by mPath; answers Loaded or Failed.
    virtual LoadStatus ParseFile(void* argument) = 0;

    std::string mPath;
};
} // namespace Velmora
