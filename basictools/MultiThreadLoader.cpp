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

struct Registry
{
    std::mutex mutex;
    std::map<std::string, Entry> entries;
};

// Lives to the end of the process: entries are never removed and may be asked for during shutdown.
Registry& TheRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}
} // namespace

MultiThreadLoader::~MultiThreadLoader() = default;

MultiThreadLoader::LoadStatus MultiThreadLoader::LoadXml(const std::string& path, void* argument)
{
    Registry& registry = TheRegistry();
    std::unique_lock<std::mutex> registryLock(registry.mutex);
    Entry& entry = registry.entries[path];
    std::lock_guard<std::mutex> entryLock(entry.mutex);
    registryLock.unlock();

    if (entry.status == NotLoaded)
    {
        mPath = path;
        try
        {
            entry.status = ParseFile(argument);
        }
        catch (const std::exception& e)
        {
            CLog::GetInstance()->Log("description", LogLevel::Error, "[XML] Error on parse file ", path, " : ", e.what());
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
} // namespace Velmora
