/*
 * Keeps, for each controller slot, a live and a pending table of listeners by parameter id and
 * tells the live ones about a change. Registration is recorded twice, in a table here and in the
 * listener's own mRegistrations, and whatever removes one side has to remove the other. Pending
 * entries hear nothing until CommitPending merges them or SwapSlotMaps exchanges the tables.
 * Closing, clearing a slot and destruction go through ForgetAll, which tells the listeners before
 * it empties a table.
 */
#include "wrapperlib/src/Params/ParameterNotifier.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Params/IParamListener.h"

#include <boost/container/small_vector.hpp>

#include <utility>

namespace WrapperLib
{
ParameterNotifier::~ParameterNotifier()
{
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
    {
        ForgetAll(slot, mLive[slot]);
        ForgetAll(slot, mPending[slot]);
    }
    mDestroyed = true;
}

ParameterNotifier::ListenerSet* ParameterNotifier::ListenerMap::Find(ParamId id)
{
    // The const overload does the lookup; casting const away is valid because the map itself is
    // not const here.
    return const_cast<ListenerSet*>(std::as_const(*this).Find(id));
}

const ParameterNotifier::ListenerSet* ParameterNotifier::ListenerMap::Find(ParamId id) const
{
    if (InArray(id))
    {
        const uint32_t index = GetParamIndex(id);
        // An empty set in the array is only a gap between used indices and counts as no listener.
        return index < mByIndex.size() && !mByIndex[index].empty() ? &mByIndex[index] : nullptr;
    }
    const auto it = mOthers.find(id);
    return it == mOthers.end() ? nullptr : &it->second;
}

ParameterNotifier::ListenerSet& ParameterNotifier::ListenerMap::Get(ParamId id)
{
    if (!InArray(id))
        return mOthers[id];
    // Growing the array moves its sets, so a reference from an earlier Get or Find on this map
    // does not outlive this call.
    const uint32_t index = GetParamIndex(id);
    if (index >= mByIndex.size())
        mByIndex.resize(index + 1);
    // Counted as filled from here: the caller adds to it, or drops it again when it stays empty.
    if (mByIndex[index].empty())
        ++mFilled;
    return mByIndex[index];
}

void ParameterNotifier::ListenerMap::DropIfEmpty(ParamId id)
{
    if (!InArray(id))
    {
        if (const auto it = mOthers.find(id); it != mOthers.end() && it->second.empty())
            mOthers.erase(it);
        return;
    }
    // Meant for the moment a set has just lost its last listener: a second call for the same gap
    // would lower mFilled again.
    const uint32_t index = GetParamIndex(id);
    if (index >= mByIndex.size() || !mByIndex[index].empty())
        return;
    if (mFilled > 0)
        --mFilled;
    if (mFilled == 0)
    {
        // The editor's listeners are gone: give the array's memory back.
        std::vector<ListenerSet>().swap(mByIndex);
        return;
    }
    // Trimming keeps the last element non-empty. With sets at 3 and 7, dropping 7 removes 7, 6, 5
    // and 4 and leaves a size of 4.
    while (!mByIndex.empty() && mByIndex.back().empty())
        mByIndex.pop_back();
}

void ParameterNotifier::ListenerMap::Clear()
{
    std::vector<ListenerSet>().swap(mByIndex);
    mFilled = 0;
    mOthers.clear();
}

void ParameterNotifier::ListenerMap::Swap(ListenerMap& other) noexcept
{
    mByIndex.swap(other.mByIndex);
    std::swap(mFilled, other.mFilled);
    mOthers.swap(other.mOthers);
}

void ParameterNotifier::ForgetAll(uint32_t slot, ListenerMap& map)
{
    // The sets are walked in place, so ForgetNotifier must not add to or remove from this map; it
    // is emptied only after the walk.
    map.ForEach(slot, [this](ParamId, const ListenerSet& listeners) {
        for (IParamListener* listener : listeners)
            listener->ForgetNotifier(this);
    });
    map.Clear();
}

ParameterNotifier::ListenerMap* ParameterNotifier::SlotMap(ParamId id, bool pending, const char* operation)
{
    const uint32_t slot = GetParamSlot(id);
    if (slot >= kControllerSlotCount)
    {
        CLOG("internal", LogLevel::Warning, "Param ", id, ": no listener slot ", slot, " [", operation, "]");
        return nullptr;
    }
    return pending ? &mPending[slot] : &mLive[slot];
}

void ParameterNotifier::AddListener(ParamId id, IParamListener* listener, bool pending)
{
    if (listener == nullptr)
        return;
    ListenerMap* map = SlotMap(id, pending, "AddListener");
    if (map == nullptr)
        return;
    // The listener's record has one entry per id, so an id already held, live or pending, is
    // refused here. The slot was checked before, so a bad id leaves no record behind.
    if (!listener->mRegistrations.emplace(id, this).second)
        return;
    map->Get(id).insert(listener);
}

void ParameterNotifier::RemoveListener(ParamId id, IParamListener* listener)
{
    if (mDestroyed || mClosed)
        return;
    const uint32_t slot = GetParamSlot(id);
    if (slot < kControllerSlotCount)
    {
        // AddListener lets a listener hold an id only once, so the search ends at the first table
        // that has it, live before pending.
        for (ListenerMap* map : {&mLive[slot], &mPending[slot]})
        {
            ListenerSet* listeners = map->Find(id);
            if (listeners == nullptr || listeners->erase(listener) == 0)
                continue;
            if (!listener->mDying)
                listener->mRegistrations.erase(id);
            map->DropIfEmpty(id);
            return;
        }
    }
    CLOG_AT("internal", LogLevel::Warning, "Param ", id, ":could not find listener to remove ");
}

void ParameterNotifier::NotifyListeners(ParamId id, const ParamValue& value, int source)
{
    const uint32_t slot = GetParamSlot(id);
    if (slot >= kControllerSlotCount)
    {
        CLOG("internal", LogLevel::Warning, "Param ", id, ": no listener slot ", slot, " [NotifyListeners]");
        return;
    }
    const ListenerSet* set = mLive[slot].Find(id);
    if (set == nullptr)
        return;
    const bool wasNotifying = mNotifying;
    mNotifying = true;
    // A snapshot without allocation: a listener may register or leave while it is told.
    const boost::container::small_vector<IParamListener*, 8> listeners(set->begin(), set->end());
    // A listener added during this loop is not in the copy and is first told at the next change.
    for (IParamListener* listener : listeners)
        listener->ParamChangedNotification(id, value, source);
    mNotifying = wasNotifying;
}

void ParameterNotifier::CommitPending(uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    mPending[slot].ForEach(slot, [this, slot](ParamId id, const ListenerSet& listeners) {
        // Get may grow the live array, but the set being read belongs to the pending map and stays
        // put.
        ListenerSet& live = mLive[slot].Get(id);
        live.insert(listeners.begin(), listeners.end());
    });
    // Cleared without ForgetAll: the listeners' records name the id and this notifier, not the
    // table, and stay true after the move.
    mPending[slot].Clear();
}

void ParameterNotifier::ClearSlotListeners(uint32_t slot, bool pending)
{
    if (slot < kControllerSlotCount)
        ForgetAll(slot, pending ? mPending[slot] : mLive[slot]);
}

void ParameterNotifier::SwapSlotMaps(uint32_t slot)
{
    // No listener is told, since its record is the same for both tables.
    if (slot < kControllerSlotCount)
        mLive[slot].Swap(mPending[slot]);
}

void ParameterNotifier::Close()
{
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
    {
        ForgetAll(slot, mLive[slot]);
        ForgetAll(slot, mPending[slot]);
    }
    mClosed = true;
}

const ParameterNotifier::ListenerSet* ParameterNotifier::FindListeners(ParamId id, bool pending) const
{
    const uint32_t slot = GetParamSlot(id);
    // Unlike SlotMap, a slot out of range is not logged here.
    if (slot >= kControllerSlotCount)
        return nullptr;
    return (pending ? mPending[slot] : mLive[slot]).Find(id);
}
} // namespace WrapperLib
