/*
 * Serves blocks from a ring in which the producer moves only mAllocationPosition and the consumer
 * moves only mFreePosition. Equal positions mean an empty pool, so Allocate never lets a wrapped
 * producer catch up with the consumer. Both sides apply the same kWrapLimit rule, which lets
 * Expected work out where the next block must lie without block headers.
 */
#include "wrapperlib/src/VelmoraProcessor/MessagePool.h"

#include <cstdlib>
#include <stdexcept>

namespace WrapperLib
{
template <uint64_t BufferBytes, uint64_t MaxPooled, uint32_t Tag>
void* InOrderMessagePool<BufferBytes, MaxPooled, Tag>::Allocate(uint64_t size)
{
    if (size > kMaxPooledSize)
        return nullptr;
    const uint64_t freePosition = mFreePosition.load(std::memory_order_acquire);
    const uint64_t at = mAllocationPosition;
    if (at < freePosition)
    {
        // The producer has wrapped, so the gap ends at freePosition. With at 100 and freePosition
        // 300, 199 bytes fit but 200 do not, since equal positions would read as empty.
        if (at > kWrapLimit || at + size >= freePosition)
            return nullptr;
        mAllocationPosition = at + size;
        return mBuffer.data() + at;
    }
    if (at <= kWrapLimit)
    {
        mAllocationPosition = at + size;
        return mBuffer.data() + at;
    }
    // Blocks start only at or below kWrapLimit (32768 in the 40961-byte pool); past it the next
    // block goes to the front, again stopping short of freePosition.
    if (size < freePosition)
    {
        mAllocationPosition = size;
        return mBuffer.data();
    }
    return nullptr;
}

template <uint64_t BufferBytes, uint64_t MaxPooled, uint32_t Tag>
const uint8_t* InOrderMessagePool<BufferBytes, MaxPooled, Tag>::Expected(uint64_t freePosition) const
{
    return freePosition <= kWrapLimit ? mBuffer.data() + freePosition : mBuffer.data();
}

template <uint64_t BufferBytes, uint64_t MaxPooled, uint32_t Tag>
void InOrderMessagePool<BufferBytes, MaxPooled, Tag>::Release(DataMessage& message)
{
    if (message.mData == nullptr)
        throw std::logic_error("invalid free");
    if (message.mProducerTag == 0)
    {
        std::free(const_cast<void*>(message.mData));
    }
    else if (message.mProducerTag != kPooledTag)
    {
        // Bytes of another pool: never handed to the C allocator.
        throw std::logic_error("invalid free");
    }
    else
    {
        const uint64_t freePosition = mFreePosition.load(std::memory_order_relaxed);
        if (message.mData != Expected(freePosition))
            throw std::logic_error("double free");
        const uint64_t next = freePosition <= kWrapLimit ? freePosition + message.mSize : message.mSize;
        // Pairs with the acquire load in Allocate, so the consumer's reads are finished before the
        // producer reuses the bytes.
        mFreePosition.store(next, std::memory_order_release);
    }
    message = DataMessage {};
}

template <uint64_t BufferBytes, uint64_t MaxPooled, uint32_t Tag>
void InOrderMessagePool<BufferBytes, MaxPooled, Tag>::CheckPopped(const DataMessage& message) const
{
    if (message.mProducerTag == kPooledTag && message.mData != Expected(mFreePosition.load(std::memory_order_relaxed)))
        throw std::logic_error("forgot to free");
}

template class InOrderMessagePool<40961, 8192, 1>;
template class InOrderMessagePool<262145, 65536, 2>;
} // namespace WrapperLib
