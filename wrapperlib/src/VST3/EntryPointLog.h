#pragma once

#include <string_view>

namespace WrapperLib
{
// A source file's name without its folders and extension, as assertion lines name it ("at file : Name:line").
constexpr std::string_view SourceFileName(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.find('.'));
}

// A controller trace line: "In : " or "Out : ", then "File:LINE [Method] " and any further values.
#define CONTROLLER_TRACE(category, level, inOrOut, ...)                                               \
    CLOG((category), (level), (inOrOut), ::WrapperLib::SourceFileName(__FILE__), ':', __LINE__, " [", \
         ::LogShortNameView(__func__, ":"), "] " __VA_OPT__(, ) __VA_ARGS__)

// Logs an exception caught at a host entry point: "assert fail  => false", then the file name and line,
// in category "internal" at level error. Never throws.
void LogEntryPointException(const char* file, int line) noexcept;
} // namespace WrapperLib
