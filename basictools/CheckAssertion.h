#pragma once

// Failed assertions: the line every failed check writes, and the check that may also throw.

#include "basictools/CLog.h"

#include <string_view>

// Writes one line at level error in category: "assert fail  => " and the condition text, a line break,
// "at file : ", the file name as given, ":", the line, a line break, then the extra parts. Writes only,
// never throws: for exception handlers and checks that must not throw.
template <typename... Extra>
void LogAssertFailure(std::string_view category, std::string_view conditionText, std::string_view fileName, int line,
                      const Extra&... extra)
{
    CLOG(category, LogLevel::Error, "assert fail  => ", conditionText, "\nat file : ", fileName, ':', line, '\n',
         extra...);
}

namespace assertiondetail
{
// Throws std::logic_error carrying the condition text when the category admits level except, except on an
// audio thread, which never throws.
void ThrowIfExceptEnabled(std::string_view category, std::string_view conditionText);
} // namespace assertiondetail

// Nothing when condition holds. Otherwise writes the failure line with the name of sourceFile (the text
// after its last '/' or '\') and the extra parts, then throws std::logic_error carrying the condition text
// when the category admits level except. Callers that must not throw catch it.
template <typename... Extra>
void CheckAssertion(bool condition, std::string_view conditionText, std::string_view category,
                    std::string_view sourceFile, int line, const Extra&... extra)
{
    if (condition)
        return;
    LogAssertFailure(category, conditionText, LogShortNameView(sourceFile, "/\\"), line, extra...);
    assertiondetail::ThrowIfExceptEnabled(category, conditionText);
}
