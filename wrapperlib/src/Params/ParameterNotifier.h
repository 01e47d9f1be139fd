#pragma once
// The registry through which listeners hear about parameter changes: per slot a live and a pending table from
// parameter id to listeners. Used on one thread; notifications walk a copy, so listeners may register or
// unregister while being notified.
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <boost/container/flat_set.hpp>
#include <boost/container/small_vector.hpp>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace WrapperLib
{
class IParamListener;

class ParameterNotifier
{
public:
    // Ordered by address as a set; held in place: a notification walks it without chasing nodes.
    using ListenerSet = boost::container::flat_set<IParamListener*, std::less<IParamListener*>,
                                                   boost::container::small_vector<IParamListener*, 2>>;
    // A slot's listener sets: a slot's plain ids by their index in one array, so that edits going through
    // the ids in turn read their sets in turn; internal ids and far indices in a map.
    class ListenerMap
    {
    public:
        // The id's set, null when it has no listener.
        ListenerSet* Find(ParamId id);
        const ListenerSet* Find(ParamId id) const;
        // The id's set, made empty when missing.
        ListenerSet& Get(ParamId id);
        // Drops the id's set once it is empty.
        void DropIfEmpty(ParamId id);
        // Every set with listeners, with the id it belongs to (slot given for the array's ids).
        template <typename Visit>
        void ForEach(uint32_t slot, Visit&& visit) const
        {
            for (size_t index = 0; index < mByIndex.size(); ++index)
                if (!mByIndex[index].empty())
                    visit(MakeParamId(slot, static_cast<uint32_t>(index), false), mByIndex[index]);
            for (const auto& [id, listeners] : mOthers)
                visit(id, listeners);
        }
        void Clear();
        void Swap(ListenerMap& other) noexcept;

        // Indices from this one on are kept in the map.
        static constexpr uint32_t kIndexLimit = 1u << 16;

    private:
        static bool InArray(ParamId id) { return !IsInternalParam(id) && GetParamIndex(id) < kIndexLimit; }

        std::vector<ListenerSet> mByIndex;
        size_t mFilled = 0;
        std::unordered_map<ParamId, ListenerSet> mOthers;
    };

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

    // The value writes of the parameters made with this notifier (any thread).
    void CountValueWrite() { mValueWrites.fetch_add(1, std::memory_order_acq_rel); }
    uint64_t ValueWriteCount() const { return mValueWrites.load(std::memory_order_acquire); }

private:
    ListenerMap* SlotMap(ParamId id, bool pending, const char* operation);
    void ForgetAll(uint32_t slot, ListenerMap& map);

    std::array<ListenerMap, kControllerSlotCount> mLive;
    std::array<ListenerMap, kControllerSlotCount> mPending;
    bool mNotifying = false;
    bool mDestroyed = false;
    bool mClosed = false;
    std::atomic<uint64_t> mValueWrites {0};
};
} // namespace WrapperLib
