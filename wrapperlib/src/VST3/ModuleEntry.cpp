#include "wrapperlib/src/VST3/ModuleEntry.h"

#include "basictools/CLog.h"

#include <mutex>

namespace WrapperLib
{
namespace
{
std::mutex gModuleMutex;
int gLoadCount = 0;
void* gLibraryHandle = nullptr;

bool Enter(void* handle, bool keepHandle)
{
    std::lock_guard<std::mutex> lock(gModuleMutex);
    if (++gLoadCount == 1 && keepHandle)
        gLibraryHandle = handle;
    return true;
}

bool Leave()
{
    {
        std::lock_guard<std::mutex> lock(gModuleMutex);
        if (gLoadCount > 0)
        {
            if (--gLoadCount == 0)
                gLibraryHandle = nullptr;
            return true;
        }
    }
    CLOG("internal", LogLevel::Error, "module exit without a matching entry");
    return false;
}
} // namespace

bool InitDll() { return Enter(nullptr, false); }

bool ExitDll() { return Leave(); }

bool ModuleEntry(void* sharedLibraryHandle) { return Enter(sharedLibraryHandle, true); }

bool ModuleExit() { return Leave(); }

int ModuleLoadCount()
{
    std::lock_guard<std::mutex> lock(gModuleMutex);
    return gLoadCount;
}

void* ModuleLibraryHandle()
{
    std::lock_guard<std::mutex> lock(gModuleMutex);
    return gLibraryHandle;
}
} // namespace WrapperLib
