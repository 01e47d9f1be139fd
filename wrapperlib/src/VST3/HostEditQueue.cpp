#include "wrapperlib/src/VST3/HostEditQueue.h"

#include <algorithm>
#include <bit>

namespace WrapperLib
{
HostEditQueue::HostEditQueue() { Reset(0); }

HostEditQueue::~HostEditQueue() = default;

void HostEditQueue::Reset(size_t count)
{
    std::lock_guard<std::mutex> lock(mDrainMutex);
    mTables.push_back(std::make_unique<Table>(count));
    mOrder.clear();
    mOrder.reserve(count);
    mTable.store(mTables.back().get());
    mDrainPosted.store(false);
}

bool HostEditQueue::Store(uint32_t id, double value, bool& postDrain)
{
    postDrain = false;
    Table* table = mTable.load();
    if (id >= table->mCount)
        return false;
    Slot& slot = table->mSlots[id];
    // Marked as being written first, so that a taken edit finished meanwhile does not read as idle; then the
    // value and its stamp, then the state that publishes them: a reader that sees the edit waiting reads a
    // value no older than it.
    const auto entering = [](uint8_t previous) { return previous == kIdle || previous == kTaken; };
    uint8_t previous = slot.mState.load();
    while (!slot.mState.compare_exchange_weak(
        previous, previous == kIdle || previous == kWritingFresh ? kWritingFresh : kWriting))
    {
    }
    if (entering(previous))
        table->mWaiting.fetch_add(1);
    slot.mValueBits.store(std::bit_cast<uint64_t>(value));
    slot.mStamp.store(mClock.fetch_add(1) + 1);
    // A drain may have taken the edit of another store to this id meanwhile: this one waits again.
    if (entering(slot.mState.exchange(kWaiting)))
        table->mWaiting.fetch_add(1);
    if (!mDrainPosted.exchange(true))
        postDrain = true;
    return true;
}

std::optional<double> HostEditQueue::Pending(uint32_t id) const
{
    const Table* table = mTable.load();
    if (id >= table->mCount)
        return std::nullopt;
    const Slot& slot = table->mSlots[id];
    const uint8_t state = slot.mState.load();
    if (state == kIdle || state == kWritingFresh)
        return std::nullopt;
    return std::bit_cast<double>(slot.mValueBits.load());
}

size_t HostEditQueue::CollectWaiting(const Table& table)
{
    mOrder.clear();
    for (uint32_t id = 0; id < table.mCount; ++id)
    {
        const Slot& slot = table.mSlots[id];
        if (slot.mState.load() == kWaiting)
            mOrder.push_back({slot.mStamp.load(), id});
    }
    return mOrder.size();
}

size_t HostEditQueue::Take(std::vector<Edit>& out, size_t max)
{
    out.clear();
    std::lock_guard<std::mutex> lock(mDrainMutex);
    Table& table = *mTable.load();
    const size_t found = CollectWaiting(table);
    const size_t count = std::min(max, found);
    const auto earlier = [](const Order& a, const Order& b) { return a.mStamp < b.mStamp; };
    std::partial_sort(mOrder.begin(), mOrder.begin() + static_cast<std::ptrdiff_t>(count), mOrder.end(), earlier);
    for (size_t i = 0; i < count; ++i)
    {
        Slot& slot = table.mSlots[mOrder[i].mId];
        uint8_t expected = kWaiting;
        // Taken before its value is read: a store landing after this waits again, so its value is not lost.
        if (!slot.mState.compare_exchange_strong(expected, kTaken))
            continue;
        table.mWaiting.fetch_sub(1);
        out.push_back({mOrder[i].mId, std::bit_cast<double>(slot.mValueBits.load())});
    }
    if (found > count)
        return found - count;
    // Nothing else seen waiting: the drain ends. A store that found it still under way and posted nothing is
    // seen by the second look, and this drain carries on for it unless a new one was posted meanwhile.
    mDrainPosted.store(false);
    const size_t late = CollectWaiting(table);
    if (late > 0 && !mDrainPosted.exchange(true))
        return late;
    return 0;
}

void HostEditQueue::Finish(const std::vector<Edit>& taken)
{
    std::lock_guard<std::mutex> lock(mDrainMutex);
    Table& table = *mTable.load();
    for (const Edit& edit : taken)
        if (edit.mId < table.mCount)
        {
            uint8_t expected = kTaken;
            table.mSlots[edit.mId].mState.compare_exchange_strong(expected, kIdle);
        }
}

size_t HostEditQueue::Capacity() const
{
    return mTable.load()->mCount;
}

size_t HostEditQueue::WaitingCount() const
{
    return static_cast<size_t>(std::max<int64_t>(0, mTable.load()->mWaiting.load()));
}
} // namespace WrapperLib
