#pragma once

#include "engine/core/DelayLineBase.h"
#include "engine/core/DelayLineMemory.h"
#include "engine/fx/AllpassDelay.h"

namespace dsp
{
// One all-pass stage (g + z^-D) / (1 + g z^-D) over a delay line: v = x - g d is written, g v + d is
// returned, d being the line read at the stage's length plus an extra (fractional or modulated) delay.
class AllpassDelayLine
{
public:
    // A line of `capacity` samples, empty.
    void Resize(int capacity)
    {
        mLine.Resize(capacity);
        mCapacity = capacity;
    }
    // The same, sized through the memory of its module's lines.
    void Resize(DelayLineMemory& memory, int capacity)
    {
        memory.Add(mLine, capacity);
        mCapacity = capacity;
    }
    // Reads zero until written, memory untouched.
    void Clear() { mLine.Clear(); }

    void SetCoefficient(float g) { mG = g; }
    float GetCoefficient() const { return mG; }
    void SetLength(int length)
    {
        mLength = length;
        mLengthFloat = static_cast<float>(length);
    }
    int GetLength() const { return mLength; }
    int GetCapacity() const { return mCapacity; }

    // Below one whole sample the newest sample is read, otherwise linear interpolation.
    float Process(float x, float extraDelay)
    {
        return AllpassWriteAndMix(mLine, mG, x, AllpassTap(mLine, extraDelay + mLengthFloat));
    }

    // The same at the whole length (at least 1).
    float ProcessWhole(float x) { return AllpassWriteAndMix(mLine, mG, x, mLine.ReadWhole(mLength)); }

    DelayLineBase<float>& Line() { return mLine; }
    const DelayLineBase<float>& Line() const { return mLine; }

private:
    DelayLineBase<float> mLine;
    float mG = 0.0f;
    int mLength = 1;
    float mLengthFloat = 1.0f;
    int mCapacity = 0;
};
} // namespace dsp
