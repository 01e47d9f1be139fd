#pragma once

#include <string>

namespace Velmora
{
// Full path of the module (shared library or executable) that contains this code.
// Empty when the system cannot tell; the failure is written to standard error.
std::string GetDyLibFullPath();

// Full path of the executable of the current process; empty on failure ("GetHostFullPath failed" on standard error).
std::string GetHostFullPath();
} // namespace Velmora
