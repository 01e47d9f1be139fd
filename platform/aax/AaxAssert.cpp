/*
 * Keeps one atomic pointer to the host services, so any thread can report a failed check; while it
 * is null, reports are dropped.
 */
#include "platform/aax/AaxAssert.h"

#include <atomic>

namespace
{
std::atomic<AAX_IHostServices*> gHostServices {nullptr};
}

namespace aax
{
AAX_IHostServices* HostServices()
{
    return gHostServices.load();
}

void SetHostServices(AAX_IHostServices* services)
{
    gHostServices.store(services);
}

void ReportAssert(const char* file, int line, const char* condition)
{
    if (AAX_IHostServices* services = HostServices())
        services->HandleAssertFailure(file, line, condition);
}
} // namespace aax
