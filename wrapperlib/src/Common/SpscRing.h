#pragma once

// Single-producer single-consumer ring with inline storage: Capacity + 1 places, so Capacity elements fit.
// Each index is written by one side only and sits on its own cache line. Nothing here allocates or locks.
// A place is read only after a push wrote it, so the places are not initialised: an owner made with plain
// new (not value-initialised) leaves the pages of places never pushed to untouched.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace WrapperLib
{
template <typename T, std::size_t Capacity>
class SpscRing
{
public:
    static constexpr std::size_t kCapacity = Capacity;
    static constexpr std::size_t kPlaces = Capacity + 1;

    SpscRing() = default;
    SpscRing(const SpscRing&) = delete;
    SpscRing& operator=(const SpscRing&) = delete;

    // Producer side; false (ring unchanged) when full.
    bool Push(const T& element)
    {
        const uint64_t write = mWriteIndex.load(std::memory_order_relaxed);
        const uint64_t next = Next(write);
        if (next == mReadIndex.load(std::memory_order_acquire))
            return false;
        mPlaces[write] = element;
        mWriteIndex.store(next, std::memory_order_release);
        return true;
    }

    // Consumer side; false when empty.
    bool Pop(T& element)
    {
        const uint64_t read = mReadIndex.load(std::memory_order_relaxed);
        if (read == mWriteIndex.load(std::memory_order_acquire))
            return false;
        element = mPlaces[read];
        mReadIndex.store(Next(read), std::memory_order_release);
        return true;
    }

    // Consumer side: drops everything pushed so far.
    void Clear() { mReadIndex.store(mWriteIndex.load(std::memory_order_acquire), std::memory_order_release); }

    // Snapshots, exact only while the other side is idle.
    bool IsEmpty() const
    {
        return mReadIndex.load(std::memory_order_acquire) == mWriteIndex.load(std::memory_order_acquire);
    }
    std::size_t Size() const
    {
        const uint64_t write = mWriteIndex.load(std::memory_order_acquire);
        const uint64_t read = mReadIndex.load(std::memory_order_acquire);
        return static_cast<std::size_t>(write >= read ? write - read : write + kPlaces - read);
    }

private:
    static uint64_t Next(uint64_t index) { return index + 1 == kPlaces ? 0 : index + 1; }

    alignas(64) std::atomic<uint64_t> mWriteIndex {0};
    alignas(64) std::atomic<uint64_t> mReadIndex {0};
    alignas(64) std::array<T, kPlaces> mPlaces;
};
} // namespace WrapperLib
