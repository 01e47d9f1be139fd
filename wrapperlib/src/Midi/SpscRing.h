#pragma once
// A fixed ring with one producer and one consumer and no lock. One slot always stays free, so a ring of
// N slots holds N - 1 entries. Refused pushes are counted for the consumer to report.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace WrapperLib
{
template <typename T, size_t N>
class SpscRing
{
public:
    static constexpr size_t kCapacity = N - 1;

    // Producer side.
    bool Push(const T& item) noexcept
    {
        const uint64_t write = mWrite.load(std::memory_order_relaxed);
        const uint64_t next = (write + 1) % N;
        if (next == mRead.load(std::memory_order_acquire))
        {
            mDropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        mSlots[write] = item;
        mWrite.store(next, std::memory_order_release);
        return true;
    }

    // Consumer side: the entry is copied out before its slot is released.
    bool Pop(T& out) noexcept
    {
        const uint64_t read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire))
            return false;
        out = mSlots[read];
        mRead.store((read + 1) % N, std::memory_order_release);
        return true;
    }

    bool Empty() const noexcept
    {
        return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire);
    }

    // Consumer side: the refused pushes since the last call.
    uint64_t TakeDropped() noexcept { return mDropped.exchange(0, std::memory_order_relaxed); }

private:
    alignas(64) std::atomic<uint64_t> mWrite {0};
    alignas(64) std::atomic<uint64_t> mRead {0};
    alignas(64) std::atomic<uint64_t> mDropped {0};
    alignas(64) std::array<T, N> mSlots {};
};
} // namespace WrapperLib
