#pragma once
// A ring with one writer thread and one reader thread, sized once: pushing and draining neither lock nor
// allocate. One slot stays free, so a ring of n slots holds n - 1 entries; what arrives when it is full is lost.
#include <atomic>
#include <cstddef>
#include <vector>

namespace fennick::vst3
{
template <typename T>
class SpscRing
{
public:
    explicit SpscRing(size_t slots = 0) { Resize(slots); }

    // Only while neither side is running.
    void Resize(size_t slots)
    {
        mSlots.assign(slots, T {});
        mWrite.store(0, std::memory_order_relaxed);
        mRead.store(0, std::memory_order_relaxed);
    }
    size_t Slots() const { return mSlots.size(); }

    // Writer side; false when the ring is full or has no storage.
    bool Push(const T& entry)
    {
        if (mSlots.empty())
            return false;
        const size_t write = mWrite.load(std::memory_order_relaxed);
        const size_t next = (write + 1) % mSlots.size();
        if (next == mRead.load(std::memory_order_acquire))
            return false;
        mSlots[write] = entry;
        mWrite.store(next, std::memory_order_release);
        return true;
    }

    // Reader side: every pending entry in order.
    template <typename Sink>
    void Drain(Sink&& sink)
    {
        DrainWhile([&sink](const T& entry) {
            sink(entry);
            return true;
        });
    }

    // Reader side: pending entries in order while sink answers true; the entry it refuses stays pending.
    template <typename Sink>
    void DrainWhile(Sink&& sink)
    {
        if (mSlots.empty())
            return;
        size_t read = mRead.load(std::memory_order_relaxed);
        const size_t write = mWrite.load(std::memory_order_acquire);
        while (read != write && sink(mSlots[read]))
            read = (read + 1) % mSlots.size();
        mRead.store(read, std::memory_order_release);
    }

private:
    std::vector<T> mSlots;
    alignas(64) std::atomic<size_t> mWrite {0};
    alignas(64) std::atomic<size_t> mRead {0};
};
} // namespace fennick::vst3
