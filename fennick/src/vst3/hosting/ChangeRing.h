#pragma once
// Parameter changes from the control side to the render thread. Several control-side writers share a
// mutex that the render thread never takes; the one reader is the render thread. Indices are atomics in
// cache lines of their own.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace fennick::vst3
{
struct ParameterChange
{
    uint32_t id;
    double value;
};

class ChangeRing
{
public:
    static constexpr size_t kSlots = 1024;

    // Control side; false when the ring is full (the change is dropped).
    bool Push(const ParameterChange& change)
    {
        std::lock_guard lock(mWriteMutex);
        const size_t write = mWrite.load(std::memory_order_relaxed);
        const size_t next = (write + 1) % kSlots;
        if (next == mRead.load(std::memory_order_acquire))
            return false;
        mSlots[write] = change;
        mWrite.store(next, std::memory_order_release);
        return true;
    }

    // Render thread.
    template <typename Sink>
    void Drain(Sink&& sink)
    {
        size_t read = mRead.load(std::memory_order_relaxed);
        const size_t write = mWrite.load(std::memory_order_acquire);
        while (read != write)
        {
            sink(mSlots[read]);
            read = (read + 1) % kSlots;
        }
        mRead.store(read, std::memory_order_release);
    }

private:
    std::array<ParameterChange, kSlots> mSlots{};
    alignas(64) std::atomic<size_t> mWrite{0};
    alignas(64) std::atomic<size_t> mRead{0};
    alignas(64) std::mutex mWriteMutex;
};
} // namespace fennick::vst3
