#pragma once

#include <cstdint>
#include <string>

namespace Velmora
{
// Times a scope and logs "name : elapsed unit" through CLog when it ends.
class CTiming
{
public:
    CTiming(const std::string& name, int level, const std::string& category);
    virtual ~CTiming();
    virtual const char* UnitName() const;

    // Elapsed time in the timer's unit; the end time is read on the first call only.
    int64_t GetElapsed();

    // Replaces the steady clock (nanoseconds) for timers created afterwards; null restores it.
    static void SetClockForTests(int64_t (*clock)());

protected:
    std::string mName;
    std::string mCategory;
    int32_t mLevel;
    bool mMilliseconds = true;
    int64_t mStart = 0;
    int64_t mEnd = 0;
    bool mEndRead = false;
};
} // namespace Velmora
