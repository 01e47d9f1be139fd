#include "wrapperlib/src/VST3/ModuleEntry.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/Utils/PerformanceManagerImpl.h"
#include "platform/SharedLibrary.h"
#include "platform/runloop/MessageThread.h"
#include "platform/runloop/XErrorTrap.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>

extern "C"
{
    extern void* __dso_handle;
    int __cxa_atexit(void (*function)(void*), void* argument, void* module);
}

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

// The host's last exit while instances of ours still live (it never released them): their threads and the
// toolkit's keep running our code, so the module must stay mapped until the process ends.
void KeepLoadedForLiveInstances()
{
    const int live = BaseControllerInitFirst::LiveCount();
    if (live == 0)
        return;
    if (!platform::KeepLoadedUntilExit(reinterpret_cast<const void*>(&KeepLoadedForLiveInstances)))
    {
        CLOG("internal", LogLevel::Warning,
             "module exit with " + std::to_string(live) + " instance(s) still alive; the module cannot be kept loaded");
        return;
    }
    CLOG("internal", LogLevel::Info,
         "module exit with " + std::to_string(live) + " instance(s) still alive: the module stays loaded");
}

std::atomic<bool> gStoppedForExit {false};

// Run by the process's exit (or the module's unload) before the static objects made ahead of its entry: with
// instances still alive, the message thread stops dispatching (no timer or posted call of ours runs into the
// teardown), the preset database populations in flight stop and the performance log's thread ends.
void StopThreadsAtExit()
{
    // The latest entry runs first; the ones after it find the teardown under way.
    if (BaseControllerInitFirst::LiveCount() == 0 || gStoppedForExit.exchange(true))
        return;
    platform::MessageThread::ParkForExit();
    JuceVelmoraLib::PresetBrowserController::StopPopulationsForExit(std::chrono::seconds(2));
    JuceVelmoraLib::Performance::StopPollingForExit();
}

void StopThreadsAtExitEntry(void*)
{
    StopThreadsAtExit();
}

bool Leave()
{
    bool known = false;
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(gModuleMutex);
        if (gLoadCount > 0)
        {
            known = true;
            last = --gLoadCount == 0;
            if (last)
                gLibraryHandle = nullptr;
        }
    }
    if (!known)
    {
        CLOG("internal", LogLevel::Error, "module exit without a matching entry");
        return false;
    }
    if (last)
    {
        KeepLoadedForLiveInstances();
        // The module may go: the host's X errors go back to the handler before ours.
        if (BaseControllerInitFirst::LiveCount() == 0)
            platform::XErrorTrap::Remove();
    }
    return true;
}
} // namespace

bool InitDll()
{
    return Enter(nullptr, false);
}

bool ExitDll()
{
    return Leave();
}

bool ModuleEntry(void* sharedLibraryHandle)
{
    return Enter(sharedLibraryHandle, true);
}

bool ModuleExit()
{
    return Leave();
}

void ArmExitStop()
{
    // Tied to this module, so that an unload drops the entry (a plain atexit entry would outlive the code when a
    // sanitizer's runtime takes the call).
    if (__cxa_atexit(&StopThreadsAtExitEntry, nullptr, &__dso_handle) != 0)
        CLOG("internal", LogLevel::Warning, "no exit entry left: threads may outlive the static objects at exit");
}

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

std::string ModuleNameFromPath(const std::string& path)
{
    std::string module = path;
    if (const auto slash = module.find_last_of("/\\"); slash != std::string::npos)
        module = module.substr(slash + 1);
    if (module.rfind("lib", 0) == 0)
        module = module.substr(3);
    return module;
}
} // namespace WrapperLib
