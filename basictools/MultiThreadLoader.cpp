/*
 * Keeps one status per path in a shared map and lets the first request for a path do the parsing.
 * Two levels of locks guard it: gRegistryMutex for the map, and each entry's own mutex for its
 * status. Requests take the map lock first, then the entry's, and let go of the map before
 * parsing.
 */
#include "basictools/MultiThreadLoader.h"

#include "basictools/CLog.h"

#include <exception>
#include <map>
#include <mutex>

namespace Velmora
{
namespace
{
struct Entry
{
    std::mutex mutex;
    MultiThreadLoader::LoadStatus status = MultiThreadLoader::NotLoaded;
};

using Registry = std::map<std::string, Entry>;

// Created on first request; lives until the library that holds it is unloaded, so requests made while
// the process shuts down still find it. The mutex needs no construction, so it works at any time.
std::mutex gRegistryMutex;
Registry* gRegistry = nullptr;
} // namespace

MultiThreadLoader::~MultiThreadLoader() = default;

MultiThreadLoader::LoadStatus MultiThreadLoader::LoadXml(const std::string& path, void* argument)
{
    std::unique_lock<std::mutex> registryLock(gRegistryMutex);
    if (gRegistry == nullptr)
        gRegistry = new Registry;
    // Adds a NotLoaded entry for a new path. Map nodes do not move, so the reference stays valid
    // when other paths are added after the unlock. Keys are compared as text: two spellings of one
    // file are parsed separately.
    Entry& entry = (*gRegistry)[path];
    std::lock_guard<std::mutex> entryLock(entry.mutex);
    registryLock.unlock();

    if (entry.status == NotLoaded)
    {
        mPath = path;
        try
        {
            // Runs with the entry locked, so other requests for the path wait for the result, and
            // ParseFile must not request its own path.
            entry.status = ParseFile(argument);
        }
        catch (const std::exception& e)
        {
            CLog::GetInstance()->Log("description", LogLevel::Error, "[XML] Error on parse file ", path, " : ",
                                     e.what());
            entry.status = Failed;
        }
        catch (...)
        {
            CLog::GetInstance()->Log("description", LogLevel::Error, "[XML] Error on parse file ", path);
            entry.status = Failed;
        }
    }
    return entry.status;
}

MultiThreadLoader::LoadStatus MultiThreadLoader::GetLoadStatus(const std::string& path)
{
    std::unique_lock<std::mutex> registryLock(gRegistryMutex);
    if (gRegistry == nullptr)
        return NotLoaded;
    // Unlike operator[], find adds no entry for a path merely asked about.
    const auto found = gRegistry->find(path);
    if (found == gRegistry->end())
        return NotLoaded;
    Entry& entry = found->second;
    std::lock_guard<std::mutex> entryLock(entry.mutex);
    registryLock.unlock();
    return entry.status;
}

void MultiThreadLoader::DeleteRegistryAtUnload()
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    delete gRegistry;
    gRegistry = nullptr;
}
} // namespace Velmora
