#pragma once

// Single-producer single-consumer ring of fixed-storage tasks. One entry always stays empty, so a ring of
// UsableEntries + 1 entries holds at most UsableEntries tasks. Posting and running never allocate.

#include "engine/core/stack_function.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace dsp
{
template <std::size_t SlotBytes, std::size_t UsableEntries>
class TaskRing
{
public:
    using Task = stlutils::stack_function<void(bool), SlotBytes>;
    static constexpr uint64_t Capacity = UsableEntries + 1;

    TaskRing() : mEntries(std::make_unique<Task[]>(Capacity)) {}
    TaskRing(const TaskRing&) = delete;
    TaskRing& operator=(const TaskRing&) = delete;

    // Producer side. Places the task in the next entry and publishes it; false when the ring is full.
    // In both cases the caller's task is cleared afterwards, so a refused task releases what it captured.
    bool Post(Task&& task)
    {
        const uint64_t write = mWriteIndex.load(std::memory_order_relaxed);
        const uint64_t next = (write + 1) % Capacity;
        const bool placed = next != mReadIndex.load(std::memory_order_acquire);
        if (placed)
        {
            mEntries[write] = std::move(task);
            mWriteIndex.store(next, std::memory_order_release);
        }
        task.Clear();
        return placed;
    }

    // Consumer side. Takes the oldest task out of its entry, frees the entry, then runs the task
    // (discard = false) and destroys it; false when the ring is empty.
    bool RunOne()
    {
        const uint64_t read = mReadIndex.load(std::memory_order_relaxed);
        if (read == mWriteIndex.load(std::memory_order_acquire))
            return false;
        Task local(std::move(mEntries[read]));
        mEntries[read].Clear();
        mReadIndex.store((read + 1) % Capacity, std::memory_order_release);
        local(false);
        local.Clear();
        return true;
    }

    // Either side: a snapshot, exact only when the other side is idle.
    bool IsEmpty() const
    {
        return mReadIndex.load(std::memory_order_acquire) == mWriteIndex.load(std::memory_order_acquire);
    }

private:
    alignas(64) std::atomic<uint64_t> mWriteIndex {0};
    alignas(64) std::atomic<uint64_t> mReadIndex {0};
    alignas(64) std::unique_ptr<Task[]> mEntries;
};
} // namespace dsp
