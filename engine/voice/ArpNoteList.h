#pragma once

#include <cstdint>

namespace Processor
{
// One key or note of the pattern core's lists.
struct ArpNote
{
    uint8_t mNote = 0;
    uint8_t mVelocity = 0;
    uint8_t mChannel = 0; // 0..15
    uint32_t mOrder = 0;  // key presses since no key was held
    float mGate = 0.0f;   // gate length, for sounding notes
};

// A fixed list of 128 notes kept in the order of arrival. Adding writes at the insertion index and
// advances it modulo 128, so a full list overwrites its oldest slots in turn; removing closes the gap
// and puts the insertion index at the new count.
class ArpNoteList
{
public:
    static constexpr uint32_t kCapacity = 128;

    void Clear()
    {
        mCount = 0;
        mInsertIndex = 0;
    }

    void Add(const ArpNote& note)
    {
        mEntries[mInsertIndex] = note;
        if (mCount < kCapacity)
            ++mCount;
        mInsertIndex = (mInsertIndex + 1) % kCapacity;
    }

    void RemoveAt(uint32_t index)
    {
        if (index >= mCount)
            return;
        for (uint32_t i = index + 1; i < mCount; ++i)
            mEntries[i - 1] = mEntries[i];
        --mCount;
        mInsertIndex = mCount;
    }

    // Index of the first entry with that note and channel (and order number when given), or -1.
    int32_t Find(uint8_t note, uint8_t channel) const
    {
        for (uint32_t i = 0; i < mCount; ++i)
            if (mEntries[i].mNote == note && mEntries[i].mChannel == channel)
                return static_cast<int32_t>(i);
        return -1;
    }
    int32_t Find(uint8_t note, uint8_t channel, uint32_t order) const
    {
        for (uint32_t i = 0; i < mCount; ++i)
            if (mEntries[i].mNote == note && mEntries[i].mChannel == channel && mEntries[i].mOrder == order)
                return static_cast<int32_t>(i);
        return -1;
    }

    // Index of the entry with the highest order number (the most recent key), or -1 when empty.
    int32_t MostRecent() const
    {
        int32_t best = -1;
        for (uint32_t i = 0; i < mCount; ++i)
            if (best < 0 || mEntries[i].mOrder >= mEntries[static_cast<uint32_t>(best)].mOrder)
                best = static_cast<int32_t>(i);
        return best;
    }

    uint32_t Count() const { return mCount; }
    bool Empty() const { return mCount == 0; }
    ArpNote& operator[](uint32_t index) { return mEntries[index]; }
    const ArpNote& operator[](uint32_t index) const { return mEntries[index]; }

private:
    ArpNote mEntries[kCapacity];
    uint32_t mCount = 0;
    uint32_t mInsertIndex = 0;
};
} // namespace Processor
