#pragma once
// The single-producer ring of the audio path, counting the pushes it refuses for the consumer to report.
#include "wrapperlib/src/Common/SpscRing.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace WrapperLib
{
// Slots places, of which one always stays free: Slots - 1 entries fit.
template <typename T, size_t Slots>
class DropCountingRing
{
public:
    static constexpr size_t kCapacity = Slots - 1;

    // Producer side.
    bool Push(const T& item) noexcept
    {
        if (mRing.Push(item))
            return true;
        mDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // Consumer side: the entry is copied out before its slot is released.
    bool Pop(T& out) noexcept { return mRing.Pop(out); }
    bool Empty() const noexcept { return mRing.IsEmpty(); }
    // Consumer side: the refused pushes since the last call.
    uint64_t TakeDropped() noexcept { return mDropped.exchange(0, std::memory_order_relaxed); }

private:
    SpscRing<T, kCapacity> mRing;
    alignas(64) std::atomic<uint64_t> mDropped {0};
};
} // namespace WrapperLib
