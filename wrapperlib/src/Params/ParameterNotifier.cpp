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
        ForgetAll(mLive[slot]);
        ForgetAll(mPending[slot]);
    }
    mDestroyed = true;
}

void ParameterNotifier::ForgetAll(ListenerMap& map)
{
    for (const auto& [id, listeners] : map)
        for (IParamListener* listener : listeners)
            listener->ForgetNotifier(this);
    map.clear();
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
    if (!listener->mRegistrations.emplace(id, this).second)
        return;
    (*map)[id].insert(listener);
}

void ParameterNotifier::RemoveListener(ParamId id, IParamListener* listener)
{
    if (mDestroyed || mClosed)
        return;
    const uint32_t slot = GetParamSlot(id);
    if (slot < kControllerSlotCount)
    {
        for (ListenerMap* map : {&mLive[slot], &mPending[slot]})
        {
            const auto it = map->find(id);
            if (it == map->end() || it->second.erase(listener) == 0)
                continue;
            if (!listener->mDying)
                listener->mRegistrations.erase(id);
            if (it->second.empty())
                map->erase(it);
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
    const auto it = mLive[slot].find(id);
    if (it == mLive[slot].end())
        return;
    const bool wasNotifying = mNotifying;
    mNotifying = true;
    // A snapshot without allocation: a listener may register or leave while it is told.
    const boost::container::small_vector<IParamListener*, 8> listeners(it->second.begin(), it->second.end());
    for (IParamListener* listener : listeners)
        listener->ParamChangedNotification(id, value, source);
    mNotifying = wasNotifying;
}

void ParameterNotifier::CommitPending(uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    for (auto& [id, listeners] : mPending[slot])
        mLive[slot][id].merge(listeners);
    mPending[slot].clear();
}

void ParameterNotifier::ClearSlotListeners(uint32_t slot, bool pending)
{
    if (slot < kControllerSlotCount)
        ForgetAll(pending ? mPending[slot] : mLive[slot]);
}

void ParameterNotifier::SwapSlotMaps(uint32_t slot)
{
    if (slot < kControllerSlotCount)
        std::swap(mLive[slot], mPending[slot]);
}

void ParameterNotifier::Close()
{
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
    {
        ForgetAll(mLive[slot]);
        ForgetAll(mPending[slot]);
    }
    mClosed = true;
}

const ParameterNotifier::ListenerSet* ParameterNotifier::FindListeners(ParamId id, bool pending) const
{
    const uint32_t slot = GetParamSlot(id);
    if (slot >= kControllerSlotCount)
        return nullptr;
    const ListenerMap& map = pending ? mPending[slot] : mLive[slot];
    const auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}
} // namespace WrapperLib
