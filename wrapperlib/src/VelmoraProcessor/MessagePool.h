#pragma once

// In-order byte pool of one data-message output queue. The producer carves blocks in allocation order,
// the consumer releases them in the same order; misuse throws std::logic_error (consumer side only).

#include "wrapperlib/src/VelmoraProcessor/ProcessDataWithBuffers.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace WrapperLib
{
class MessagePool
{
public:
    static constexpr uint64_t kWrapLimit = 32768;
    static constexpr uint64_t kMaxPooledSize = 8192;
    static constexpr uint64_t kBufferSize = 40961;
    // Value of a message's producer tag when its bytes live in the pool; 0 means the C allocator.
    static constexpr uint32_t kPooledTag = 1;

    // Producer side: a block of size bytes, or null when the pool cannot serve it.
    void* Allocate(uint64_t size);
    // Consumer side: frees a popped message's bytes (pool or C allocator) and clears the message.
    void Release(DataMessage& message);
    // Consumer side, right after a pop: a pooled message must lie where the next release expects it.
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
} // namespace WrapperLib
