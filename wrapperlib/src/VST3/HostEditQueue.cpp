#include "wrapperlib/src/VST3/HostEditQueue.h"

#include <algorithm>

namespace WrapperLib
{
void HostEditQueue::Reset(size_t count)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mLatest.assign(count, 0.0);
    mState.assign(count, kIdle);
    mPrevious.assign(count, kNone);
    mNext.assign(count, kNone);
    mHead = kNone;
    mTail = kNone;
    mCount = 0;
    mTakenCount = 0;
    mDrainPosted = false;
}

void HostEditQueue::Unlink(uint32_t id)
{
    const uint32_t previous = mPrevious[id];
    const uint32_t next = mNext[id];
    (previous == kNone ? mHead : mNext[previous]) = next;
    (next == kNone ? mTail : mPrevious[next]) = previous;
    mPrevious[id] = kNone;
    mNext[id] = kNone;
    --mCount;
}

bool HostEditQueue::Store(uint32_t id, double value, bool& postDrain)
{
    postDrain = false;
    std::lock_guard<std::mutex> lock(mMutex);
    if (id >= mLatest.size())
        return false;
    StoreLocked(id, value, postDrain);
    return true;
}

void HostEditQueue::StoreLocked(uint32_t id, double value, bool& postDrain)
{
    mLatest[id] = value;
    if (mState[id] == kWaiting)
        Unlink(id);
    else if (mState[id] == kTaken)
        --mTakenCount;
    mState[id] = kWaiting;
    mPrevious[id] = mTail;
    (mTail == kNone ? mHead : mNext[mTail]) = id;
    mTail = id;
    ++mCount;
    if (!mDrainPosted)
    {
        mDrainPosted = true;
        postDrain = true;
    }
}

std::optional<double> HostEditQueue::Pending(uint32_t id) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (id >= mLatest.size() || mState[id] == kIdle)
        return std::nullopt;
    return mLatest[id];
}

size_t HostEditQueue::Take(std::vector<Edit>& out, size_t max)
{
    out.clear();
    std::lock_guard<std::mutex> lock(mMutex);
    while (out.size() < max && mHead != kNone)
    {
        const uint32_t id = mHead;
        Unlink(id);
        mState[id] = kTaken;
        ++mTakenCount;
        out.push_back({id, mLatest[id]});
    }
    if (mCount == 0)
        mDrainPosted = false;
    return mCount;
}

void HostEditQueue::Finish(const std::vector<Edit>& taken)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const Edit& edit : taken)
        if (edit.mId < mState.size() && mState[edit.mId] == kTaken)
        {
            mState[edit.mId] = kIdle;
            --mTakenCount;
        }
}

bool HostEditQueue::Idle() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return IdleLocked();
}

size_t HostEditQueue::Capacity() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLatest.size();
}

size_t HostEditQueue::WaitingCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCount;
}
} // namespace WrapperLib
