#pragma once

// The pace of a poll that slows while it finds nothing: its short interval until a run of quiet ticks, then its
// resting interval until a tick finds something or the poll is hurried.

#include <algorithm>

namespace platform
{
class QuietPace
{
public:
    constexpr QuietPace(int shortMs, int restingMs, int quietTicks)
        : mShortMs(shortMs), mRestingMs(restingMs), mQuietTicks(quietTicks)
    {
    }

    // After a tick that found something or nothing: the interval of the next.
    int Tick(bool found)
    {
        mQuiet = found ? 0 : std::min(mQuiet + 1, mQuietTicks);
        return Interval();
    }
    // The short interval again, at once.
    int Hurry()
    {
        mQuiet = 0;
        return mShortMs;
    }
    int Interval() const { return mQuiet >= mQuietTicks ? mRestingMs : mShortMs; }

private:
    int mShortMs;
    int mRestingMs;
    int mQuietTicks;
    int mQuiet = 0;
};
} // namespace platform
