#pragma once

#include <string>

namespace platform
{
// The operating system's id of the calling thread.
int CurrentThreadId();

// Gives the calling thread a name visible in debuggers; cut to 15 bytes (at a UTF-8 character boundary).
void SetNativeThreadName(const std::string& utf8Name);

// The calling thread's name as the system holds it (empty when unknown).
std::string NativeThreadName();
} // namespace platform
