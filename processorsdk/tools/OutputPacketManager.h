#pragma once

#include "basictools/CLog.h"
#include "processorsdk/ProcessorTypes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// A fixed-capacity output queue of interface records (parameter changes, data packets): a count and a
// fixed array, never allocating. Written by the engine while it renders, handed out and emptied by
// the processor interface after the block.
template <typename Record, std::size_t Capacity>
class OutputPacketManager
{
public:
    static constexpr std::size_t kCapacity = Capacity;

    // Every record starts as the empty record.
    explicit OutputPacketManager(const Record& empty = EmptyRecord())
    {
        for (std::size_t i = 0; i < Capacity; ++i)
            mRecords[i] = empty;
    }

    // Appends the record; a full queue drops it, logs the overflow and answers false.
    bool Push(const Record& record) noexcept
    {
        if (mCount < Capacity)
        {
            mRecords[mCount++] = record;
            return true;
        }
        CLOG("audio_engine", LogLevel::Error,
             "OutputPacketManager buffer full : ", "processorsdk/tools/OutputPacketManager", 45);
        return false;
    }

    uint64_t Count() const noexcept { return mCount; }
    bool IsEmpty() const noexcept { return mCount == 0; }
    bool IsFull() const noexcept { return mCount >= Capacity; }
    const Record* Data() const noexcept { return mRecords; }
    const Record& operator[](std::size_t i) const noexcept { return mRecords[i]; }
    void Clear() noexcept { mCount = 0; }

    // Hands out the queued records (null when none) and empties the queue. The records stay valid
    // until the next Push.
    uint64_t Take(const Record** list) noexcept
    {
        const uint64_t count = mCount;
        if (list != nullptr)
            *list = count > 0 ? mRecords : nullptr;
        mCount = 0;
        ++mTakes;
        return count;
    }

    // How often Take has handed the queue out, so a producer can tell that its record has left.
    uint64_t TakeCount() const noexcept { return mTakes; }

private:
    static Record EmptyRecord()
    {
        if constexpr (std::is_same_v<Record, Processor::ParameterChange>)
            return Processor::kEmptyParameterChange;
        else if constexpr (std::is_same_v<Record, Processor::DataParameterChange>)
            return Processor::kEmptyDataParameterChange;
        else
            return Record {};
    }

    uint64_t mCount = 0;
    Record mRecords[Capacity];
    uint64_t mTakes = 0;
};
