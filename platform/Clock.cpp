/*
 * Reads the wall, steady and processor clocks as plain integers and formats a time as local text,
 * with no state kept between calls.
 */
#include "platform/Clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace platform
{
int64_t WallTick100ns()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Going through nanoseconds first makes the result independent of the clock's own tick length;
    // the division drops the remainder, so 1,234 ns gives 12.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}

int64_t SteadyNanoseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

uint64_t ReadTimeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<uint64_t>(SteadyNanoseconds());
#endif
}

std::string LocalTimeText(int64_t secondsSince1970)
{
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm tm {};
    // The result goes into the caller's own struct, so threads do not overwrite each other; a time
    // it cannot represent gives an empty text.
    if (localtime_r(&t, &tm) == nullptr)
        return {};
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buffer[64];
    // The day field brings its own padding: day 5 prints as "Jan  5".
    std::snprintf(buffer, sizeof(buffer), "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[tm.tm_wday % 7],
                  kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 1900 + tm.tm_year);
    return buffer;
}
} // namespace platform
