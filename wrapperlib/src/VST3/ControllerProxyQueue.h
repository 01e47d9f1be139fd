#pragma once
// Controller-proxy values the host hands to the audio thread, kept for the GUI thread: one writer (the
// audio thread), one reader (the GUI drain), fixed storage, no allocation or lock on either side.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace WrapperLib
{
class ControllerProxyQueue
{
public:
    struct Entry
    {
        uint32_t mId = 0;
        double mValue = 0.0;
    };
    static constexpr size_t kCapacity = 1024;

    // False (and counted as dropped) when the queue is full.
    bool Push(uint32_t id, double value) noexcept
    {
        const size_t write = mWrite.load(std::memory_order_relaxed);
        const size_t next = (write + 1) % kCapacity;
        if (next == mRead.load(std::memory_order_acquire))
        {
            mDropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        mEntries[write] = {id, value};
        mWrite.store(next, std::memory_order_release);
        return true;
    }

    bool Pop(Entry& out) noexcept
    {
        const size_t read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire))
            return false;
        out = mEntries[read];
        mRead.store((read + 1) % kCapacity, std::memory_order_release);
        return true;
    }

    // The number of values dropped since the last call.
    uint32_t TakeDropped() noexcept { return mDropped.exchange(0, std::memory_order_relaxed); }

private:
    std::array<Entry, kCapacity> mEntries {};
    std::atomic<size_t> mWrite {0};
    std::atomic<size_t> mRead {0};
    std::atomic<uint32_t> mDropped {0};
};
} // namespace WrapperLib
