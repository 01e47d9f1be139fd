/*
 * Keeps up to four indices inside the object and moves to a heap copy at the fifth, so that
 * begin() to end() is one contiguous range at either size.
 */
#pragma once

#include <cstdint>
#include <vector>

namespace dsp
{
// The parameter indices an own container parameter drives, with inline room for four.
class ParameterLinkList
{
public:
    static constexpr uint32_t kInlineCapacity = 4;

    void Add(uint32_t index)
    {
        if (mCount < kInlineCapacity)
        {
            mInline[mCount++] = index;
            return;
        }
        // The fifth Add copies the four inline values first, so mOverflow then holds all five in
        // order and begin() can switch to it. Pointers taken earlier from begin() don't follow the
        // switch.
        if (mCount == kInlineCapacity)
            mOverflow.assign(mInline, mInline + kInlineCapacity);
        mOverflow.push_back(index);
        ++mCount;
    }

    uint32_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }
    const uint32_t* begin() const { return mCount <= kInlineCapacity ? mInline : mOverflow.data(); }
    const uint32_t* end() const { return begin() + mCount; }
    uint32_t operator[](uint32_t i) const { return begin()[i]; }

private:
    uint32_t mInline[kInlineCapacity] = {};
    uint32_t mCount = 0;
    std::vector<uint32_t> mOverflow;
};
} // namespace dsp
