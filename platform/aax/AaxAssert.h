#pragma once
// Failed library calls are reported to the host's assertion report; execution goes on.
#include "platform/aax/AaxInterfaces.h"

namespace aax
{
// The host services given to ACFStartup, or null.
AAX_IHostServices* HostServices();
void SetHostServices(AAX_IHostServices* services);

// Reports `condition` with its place when the host services exist.
void ReportAssert(const char* file, int line, const char* condition);

// Reports when result is not AAX_SUCCESS; returns result.
inline AAX_Result CheckResult(AAX_Result result, const char* file, int line, const char* condition)
{
    if (result != AAX_SUCCESS)
        ReportAssert(file, line, condition);
    return result;
}
} // namespace aax

#define AAX_ASSERT_OK(expr, text) ::aax::CheckResult((expr), __FILE__, __LINE__, (text))
