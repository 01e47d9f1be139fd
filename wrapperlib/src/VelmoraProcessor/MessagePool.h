#pragma once

// In-order byte pools of one data-message output queue. The producer carves blocks in allocation order,
// the consumer releases them in the same order; misuse throws std::logic_error (consumer side only).

#include "wrapperlib/src/VelmoraProcessor/ProcessDataWithBuffers.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace WrapperLib
{
// BufferBytes holds the wrap limit plus the largest block plus one. A message's producer tag says where
// its bytes live: Tag for this pool, 0 for the C allocator.
template <uint64_t BufferBytes, uint64_t MaxPooled, uint32_t Tag>
class InOrderMessagePool
{
public:
    static constexpr uint64_t kBufferSize = BufferBytes;
    static constexpr uint64_t kMaxPooledSize = MaxPooled;
    static constexpr uint64_t kWrapLimit = BufferBytes - 1 - MaxPooled;
    static constexpr uint32_t kPooledTag = Tag;

    // Producer side: a block of size bytes, or null when the pool cannot serve it.
    void* Allocate(uint64_t size);
    // Consumer side: frees a popped message's bytes (this pool or the C allocator) and clears the message.
    void Release(DataMessage& message);
    // Consumer side, right after a pop: a message of this pool must lie where the next release expects it.
    void CheckPopped(const DataMessage& message) const;

    uint64_t GetFreePosition() const { return mFreePosition.load(std::memory_order_acquire); }
    uint64_t GetAllocationPosition() const { return mAllocationPosition; }
    const uint8_t* Base() const { return mBuffer.data(); }

private:
    const uint8_t* Expected(uint64_t freePosition) const;

    // Bytes are read only after the producer wrote them; left uninitialised (see SpscRing).
    std::array<uint8_t, kBufferSize> mBuffer;
    alignas(64) std::atomic<uint64_t> mFreePosition {0};
    alignas(64) uint64_t mAllocationPosition = 0;
};

// The queue's own pool: blocks up to 8192 bytes in 40 KiB.
using MessagePool = InOrderMessagePool<40961, 8192, 1>;
// What the queue's pool cannot hold (larger blocks, or the pool exhausted): blocks up to 64 KiB in 256 KiB.
using OverflowMessagePool = InOrderMessagePool<262145, 65536, 2>;

extern template class InOrderMessagePool<40961, 8192, 1>;
extern template class InOrderMessagePool<262145, 65536, 2>;
} // namespace WrapperLib
