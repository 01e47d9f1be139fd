#include "wrapperlib/src/VelmoraProcessor/MessagePool.h"

#include <cstdlib>
#include <stdexcept>

namespace WrapperLib
{
void* MessagePool::Allocate(uint64_t size)
{
    if (size > kMaxPooledSize)
        return nullptr;
    const uint64_t freePosition = mFreePosition.load(std::memory_order_acquire);
    const uint64_t at = mAllocationPosition;
    if (at < freePosition)
    {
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
    if (size < freePosition)
    {
        mAllocationPosition = size;
        return mBuffer.data();
    }
    return nullptr;
}

const uint8_t* MessagePool::Expected(uint64_t freePosition) const
{
    return freePosition <= kWrapLimit ? mBuffer.data() + freePosition : mBuffer.data();
}

void MessagePool::Release(DataMessage& message)
{
    if (message.mData == nullptr)
        throw std::logic_error("invalid free");
    if (message.mProducerTag != kPooledTag)
    {
        std::free(const_cast<void*>(message.mData));
    }
    else
    {
        const uint64_t freePosition = mFreePosition.load(std::memory_order_relaxed);
        if (message.mData != Expected(freePosition))
            throw std::logic_error("double free");
        const uint64_t next = freePosition <= kWrapLimit ? freePosition + message.mSize : message.mSize;
        mFreePosition.store(next, std::memory_order_release);
    }
    message = DataMessage {};
}

void MessagePool::CheckPopped(const DataMessage& message) const
{
    if (message.mProducerTag == kPooledTag && message.mData != Expected(mFreePosition.load(std::memory_order_relaxed)))
        throw std::logic_error("forgot to free");
}
} // namespace WrapperLib
