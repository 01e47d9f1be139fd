/*
 * Reports an exception that reached a host entry point as one error line in the log.
 */
#include "wrapperlib/src/VST3/EntryPointLog.h"

#include "basictools/CheckAssertion.h"
#include "basictools/CLog.h"

#include <string_view>

namespace WrapperLib
{
void LogEntryPointException(const char* file, int line) noexcept
{
    // The log calls may throw themselves, and an exception leaving a noexcept function would
    // terminate the host's process.
    try
    {
        std::string_view name(file ? file : "");
        const size_t slash = name.find_last_of("/\\");
        if (slash != std::string_view::npos)
            name.remove_prefix(slash + 1);
        if (CLog::GetInstance()->IsEnabled("internal", LogLevel::Error))
            LogAssertFailure("internal", "false", name, line);
    }
    catch (...)
    {
    }
}
} // namespace WrapperLib
