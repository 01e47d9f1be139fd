/*
 * Keeps the latest value per parameter id in a linked list threaded through a slot array, so
 * storing and moving an edit take constant time. Store puts a slot at the tail and asks for a
 * drain if none is posted; the drain calls Take, applies the edits and then calls Finish. Between
 * those two calls Pending still reports the value. One mutex guards the whole state.
 */
#include "wrapperlib/src/VST3/HostEditQueue.h"

#include "platform/ProcessMemory.h"

#include <algorithm>
#include <new>
#include <type_traits>

namespace WrapperLib
{
void HostEditQueue::FreeSlots::operator()(Slot* slots) const
{
    platform::FreeZeroedPages(slots, mCount * sizeof(Slot));
}

void HostEditQueue::Reset(size_t count)
{
    // The zeroed pages serve as slots without constructors or destructors being run, which is
    // valid only while Slot stays trivial.
    static_assert(std::is_trivially_default_constructible_v<Slot> && std::is_trivially_destructible_v<Slot>);
    std::unique_ptr<Slot[], FreeSlots> slots(nullptr, FreeSlots {count});
    if (count > 0)
    {
        void* pages = platform::AllocateZeroedPages(count * sizeof(Slot));
        if (pages == nullptr)
            throw std::bad_alloc();
        slots.reset(static_cast<Slot*>(pages));
    }
    // Allocation comes before the lock, so a bad_alloc leaves the old queue untouched.
    std::lock_guard<std::mutex> lock(mMutex);
    mSlots = std::move(slots);
    mSize = count;
    mHead = kNone;
    mTail = kNone;
    mCount = 0;
    mTakenCount = 0;
    mDrainPosted = false;
}

// Needs the lock and a linked id. A missing neighbour means the id was at an end, so mHead or
// mTail moves instead; the slot's state and own links are left to the caller.
void HostEditQueue::Unlink(uint32_t id)
{
    const uint32_t previous = mSlots[id].mPrevious;
    const uint32_t next = mSlots[id].mNext;
    (previous == kNone ? mHead : mSlots[previous].mNext) = next;
    (next == kNone ? mTail : mSlots[next].mPrevious) = previous;
    --mCount;
}

bool HostEditQueue::Store(uint32_t id, double value, bool& postDrain)
{
    postDrain = false;
    std::lock_guard<std::mutex> lock(mMutex);
    if (id >= mSize)
        return false;
    StoreLocked(id, value, postDrain);
    return true;
}

void HostEditQueue::StoreLocked(uint32_t id, double value, bool& postDrain)
{
    Slot& slot = mSlots[id];
    slot.mLatest = value;
    // A waiting slot leaves its old place first, or the list would hold it twice. A taken one is
    // already unlinked; back in kWaiting, it is passed over by Finish.
    if (slot.mState == kWaiting)
        Unlink(id);
    else if (slot.mState == kTaken)
        --mTakenCount;
    slot.mState = kWaiting;
    slot.mPrevious = mTail;
    slot.mNext = kNone;
    (mTail == kNone ? mHead : mSlots[mTail].mNext) = id;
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
    if (id >= mSize || mSlots[id].mState == kIdle)
        return std::nullopt;
    return mSlots[id].mLatest;
}

size_t HostEditQueue::Take(std::vector<Edit>& out, size_t max)
{
    out.clear();
    std::lock_guard<std::mutex> lock(mMutex);
    while (out.size() < max && mHead != kNone)
    {
        const uint32_t id = mHead;
        Unlink(id);
        mSlots[id].mState = kTaken;
        ++mTakenCount;
        out.push_back({id, mSlots[id].mLatest});
    }
    // While edits remain the drain still counts as posted and no store asks for another, so the
    // caller has to go on taking.
    if (mCount == 0)
        mDrainPosted = false;
    return mCount;
}

void HostEditQueue::Finish(const std::vector<Edit>& taken)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const Edit& edit : taken)
        if (edit.mId < mSize && mSlots[edit.mId].mState == kTaken)
        {
            mSlots[edit.mId].mState = kIdle;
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
    return mSize;
}

size_t HostEditQueue::WaitingCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCount;
}
} // namespace WrapperLib
