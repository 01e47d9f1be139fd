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

// Moves the calling thread to the highest real-time (first-in, first-out) priority. False when the system
// refuses it (no right to real-time scheduling): the thread then keeps its scheduling as it was.
bool RaiseCurrentThreadToHighestPriority();

// Whether the calling thread runs under real-time (first-in, first-out) scheduling.
bool CurrentThreadIsRealTime();
} // namespace platform
