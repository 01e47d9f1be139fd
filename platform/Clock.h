#pragma once

#include <cstdint>
#include <string>

namespace platform
{
// Wall-clock time in 100-nanosecond units since 1 January 1970.
int64_t WallTick100ns();

// Monotonic time in nanoseconds.
int64_t SteadyNanoseconds();

// The processor's time-stamp counter (a monotonic nanosecond counter where there is none).
uint64_t ReadTimeStampCounter();

// The C library's text form of a time in local time: "Www Mmm dd hh:mm:ss yyyy\n".
std::string LocalTimeText(int64_t secondsSince1970);
} // namespace platform
