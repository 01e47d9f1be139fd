/*
 * Records each line's length while lent, then carves one block into consecutive slices in the
 * order of the Add calls.
 */
#include "engine/core/DelayLineMemory.h"

namespace dsp
{
void DelayLineMemory::Begin()
{
    mLines.clear();
    mMemory = nullptr;
    mFloatCount = 0;
}

void DelayLineMemory::Add(DelayLineBase<float>& line, int length)
{
    const int n = length > 0 ? length : 0;
    if (!mLent)
    {
        line.Resize(n);
        return;
    }
    line.SizeWithoutMemory(n);
    mLines.push_back({&line, n});
    mFloatCount += static_cast<std::size_t>(n);
}

void DelayLineMemory::Lend(float* memory)
{
    if (!mLent || memory == nullptr)
        return;
    mMemory = memory;
    float* next = memory;
    for (const Entry& entry : mLines)
    {
        entry.mLine->UseMemory(next, entry.mLength);
        // Lengths 100, 50 and 30 start at floats 0, 100 and 150 of a block of 180; a length of 0
        // takes no space.
        next += entry.mLength;
    }
}

void DelayLineMemory::Withdraw()
{
    for (const Entry& entry : mLines)
        entry.mLine->DropMemory();
    mMemory = nullptr;
}
} // namespace dsp
