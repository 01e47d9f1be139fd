/*
 * Implements the SDK's event and parameter-change interfaces over plain containers that the host
 * fills and the plug-in reads through virtual calls. A shared base answers the interface queries,
 * so the lists add just their data access. Parameter changes are two-level: one queue per
 * parameter id, each holding (offset, value) points in the order they were added. Clearing the
 * changes resets a count and keeps the queues, so a later block reuses their storage.
 */
#pragma once
// The event and parameter lists a host hands the plug-in's processor with each block. Their references are not
// counted: each list lives as long as the host that owns it.

#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace vst3host
{
// Face is the one SDK interface a list implements; a query for it or for FUnknown gets the same
// pointer, and other ids get null with kNoInterface.
template <typename Face>
class HostList : public Face
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Face::iid))
        {
            *obj = static_cast<Face*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // The constant 1 means release never deletes, so a list can be a plain member or a local of
    // its host.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

class EventList : public HostList<Steinberg::Vst::IEventList>
{
public:
    Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(mEvents.size()); }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override
    {
        if (index < 0 || index >= getEventCount())
            return Steinberg::kResultFalse;
        e = mEvents[static_cast<size_t>(index)];
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override
    {
        // The struct is copied as it is: memory an event points to, such as a data event's bytes,
        // must outlive the list's use of it.
        mEvents.push_back(e);
        return Steinberg::kResultOk;
    }
    std::vector<Steinberg::Vst::Event> mEvents;
};

class ValueQueue : public HostList<Steinberg::Vst::IParamValueQueue>
{
public:
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                           Steinberg::Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return Steinberg::kResultFalse;
        offset = mPoints[static_cast<size_t>(index)].first;
        value = mPoints[static_cast<size_t>(index)].second;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override
    {
        // Taken before the append, so it is the new point's position: with three points stored,
        // index becomes 3. Points are not sorted or merged by offset, so callers add them in time
        // order.
        index = getPointCount();
        mPoints.emplace_back(offset, value);
        return Steinberg::kResultOk;
    }
    Steinberg::Vst::ParamID mId = 0;
    std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> mPoints;
};

class ParameterChanges : public HostList<Steinberg::Vst::IParameterChanges>
{
public:
    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(mUsed); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override
    {
        // The bound is mUsed, not mQueues.size(), because queues past mUsed still hold the ids and
        // points of an earlier block.
        return index >= 0 && static_cast<size_t>(index) < mUsed ? &mQueues[static_cast<size_t>(index)] : nullptr;
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override
    {
        // An id already in use returns its existing queue, so a parameter has one queue per block.
        for (size_t i = 0; i < mUsed; ++i)
            if (mQueues[i].mId == id)
            {
                index = static_cast<Steinberg::int32>(i);
                return &mQueues[i];
            }
        if (mUsed == mQueues.size())
            mQueues.emplace_back();
        ValueQueue& queue = mQueues[mUsed];
        queue.mId = id;
        // A reused queue still has its old points. After ids 7 and 9 and a Clear, adding 9 takes
        // slot 0: its id changes from 7 to 9 and the points of 7 must go.
        queue.mPoints.clear();
        index = static_cast<Steinberg::int32>(mUsed++);
        return &queue;
    }
    // One point of a parameter, its queue added on the parameter's first point of the block.
    void Add(Steinberg::Vst::ParamID id, Steinberg::int32 offset, Steinberg::Vst::ParamValue value)
    {
        Steinberg::int32 index = 0;
        // The index first receives the queue's position, then the point's; neither is needed here.
        addParameterData(id, index)->addPoint(offset, value, index);
    }
    void Clear() { mUsed = 0; }
    // Queues keep their place: a pointer handed out stays valid for the block.
    std::deque<ValueQueue> mQueues;
    // Queues in use, from the front of mQueues; never more than its size.
    size_t mUsed = 0;
};
} // namespace vst3host
