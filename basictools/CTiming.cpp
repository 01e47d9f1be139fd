/*
 * Reads a clock at construction and again at the first GetElapsed or at destruction, then logs the
 * difference if the category admits the level.
 */
#include "basictools/CTiming.h"

#include "basictools/CLog.h"
#include "platform/Clock.h"

#include <atomic>
#include <sstream>

namespace Velmora
{
namespace
{
std::atomic<int64_t (*)()> gClock {nullptr};

int64_t Now()
{
    if (auto clock = gClock.load(std::memory_order_relaxed))
        return clock();
    return platform::SteadyNanoseconds();
}
} // namespace

// Now looks up the clock at each reading, so a swap while a timer runs would subtract times of two
// different clocks.
void CTiming::SetClockForTests(int64_t (*clock)())
{
    gClock.store(clock);
}

CTiming::CTiming(const std::string& name, int level, const std::string& category)
    : mName(name), mCategory(category), mLevel(level), mStart(Now())
{
}

CTiming::~CTiming()
{
    const int64_t elapsed = GetElapsed();
    CLog* log = CLog::GetInstance();
    if (log->IsEnabled(mCategory, mLevel))
    {
        std::ostringstream message;
        message << mName << " : " << elapsed << " " << CTiming::UnitName();
        log->Write(mCategory, mLevel, message);
    }
}

const char* CTiming::UnitName() const
{
    return mMilliseconds ? "ms" : "micros";
}

int64_t CTiming::GetElapsed()
{
    if (!mEndRead)
    {
        mEnd = Now();
        mEndRead = true;
    }
    const int64_t elapsed = mEnd - mStart;
    // The division truncates: 1999999 ns gives 1 ms, or 1999 micros.
    return mMilliseconds ? elapsed / 1000000 : elapsed / 1000;
}
} // namespace Velmora
