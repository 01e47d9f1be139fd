/*
 * Counts live controllers and ties the logger's configuration to the first and its reset to the
 * last, all under one lock.
 */
#include "basictools/LogInstance.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"

#include <mutex>
#include <string>

namespace Velmora
{
namespace
{
// Taken before the logger mutex, never inside it.
std::mutex gCountMutex;
int gCount = 0;
} // namespace

int AcquireLogInstance()
{
    std::lock_guard<std::mutex> countLock(gCountMutex);
    if (gCount == 0)
    {
        std::string folder;
        if (Resources::GetInstance()->FindFile("log.conf", folder, true, Resources::Scope::AbsoluteFolders))
        {
            CLog* log = CLog::GetInstance();
            std::lock_guard<std::mutex> logLock(log->LoggerMutex());
            log->InitLog(folder + "log.conf", "", true);
        }
    }
    // Counted only after the file was read, so an exception above leaves the count at 0 and the
    // next call tries again.
    return ++gCount;
}

int ReleaseLogInstance(void (*beforeReset)())
{
    std::lock_guard<std::mutex> countLock(gCountMutex);
    if (gCount > 0)
        --gCount;
    if (gCount == 0)
    {
        // Runs with gCountMutex held, which is not recursive: the callback must not acquire,
        // release or ask for the count.
        if (beforeReset != nullptr)
            beforeReset();
        CLog::Destroy();
    }
    return gCount;
}

int LogInstanceCount()
{
    std::lock_guard<std::mutex> countLock(gCountMutex);
    return gCount;
}
} // namespace Velmora
