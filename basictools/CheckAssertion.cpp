/*
 * Turns a failed check into a std::logic_error where allowed, ruling out audio threads before the
 * logger's levels are consulted.
 */
#include "basictools/CheckAssertion.h"

#include <stdexcept>
#include <string>

namespace assertiondetail
{
void ThrowIfExceptEnabled(std::string_view category, std::string_view conditionText)
{
    if (CLog::IsCurrentThreadAudio())
        return;
    if (CLog::GetInstance()->IsEnabled(category, LogLevel::Except))
        throw std::logic_error(std::string(conditionText));
}
} // namespace assertiondetail
