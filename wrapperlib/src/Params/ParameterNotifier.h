#pragma once
// The registry through which listeners hear about parameter changes: per slot a live and a pending map from
// parameter id to listeners. Used on one thread; notifications walk a copy, so listeners may register or
// unregister while being notified.
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <boost/container/flat_set.hpp>
#include <boost/container/small_vector.hpp>

#include <array>
#include <functional>
#include <unordered_map>

namespace WrapperLib
{
class IParamListener;

class ParameterNotifier
{
public:
    // Ordered by address as a set; held in place: a notification walks it without chasing nodes.
    using ListenerSet = boost::container::flat_set<IParamListener*, std::less<IParamListener*>,
                                                   boost::container::small_vector<IParamListener*, 2>>;
    using ListenerMap = std::unordered_map<ParamId, ListenerSet>;

    ParameterNotifier() = default;
    ParameterNotifier(const ParameterNotifier&) = delete;
    ParameterNotifier& operator=(const ParameterNotifier&) = delete;
    // Every registered listener forgets this notifier first.
    ~ParameterNotifier();

    // A null listener, an id outside slots 0..2 (logged) or a second registration of the same id is ignored.
    void AddListener(ParamId id, IParamListener* listener, bool pending);
    // Nothing once closed or destroyed; a listener not found is logged.
    void RemoveListener(ParamId id, IParamListener* listener);
    // Calls every live listener of the id, in set order, on a copy of the set.
    void NotifyListeners(ParamId id, const ParamValue& value, int source);
    // Merges the slot's pending registrations into its live map.
    void CommitPending(uint32_t slot);
    // Every listener of the slot's live (or pending) map forgets its registrations here; the map is emptied.
    void ClearSlotListeners(uint32_t slot, bool pending);
    // Exchanges the slot's live and pending maps.
    void SwapSlotMaps(uint32_t slot);
    // Clears every map and raises the closed flag; Open clears it.
    void Close();
    void Open() { mClosed = false; }
    bool IsClosed() const { return mClosed; }

    // The registered listeners of the id (test and diagnostics view).
    const ListenerSet* FindListeners(ParamId id, bool pending) const;

private:
    ListenerMap* SlotMap(ParamId id, bool pending, const char* operation);
    void ForgetAll(ListenerMap& map);

    std::array<ListenerMap, kControllerSlotCount> mLive;
    std::array<ListenerMap, kControllerSlotCount> mPending;
    bool mNotifying = false;
    bool mDestroyed = false;
    bool mClosed = false;
};
} // namespace WrapperLib
