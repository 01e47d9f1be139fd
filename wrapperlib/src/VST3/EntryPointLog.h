#pragma once

namespace WrapperLib
{
// Logs an exception caught at a host entry point: "assert fail  => false", then the file name and line,
// in category "internal" at level error. Never throws.
void LogEntryPointException(const char* file, int line) noexcept;
} // namespace WrapperLib
