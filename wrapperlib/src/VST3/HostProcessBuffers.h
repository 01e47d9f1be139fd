#pragma once
// Host-side parameter changes and event lists with room fixed at set-up, so that filling and reading
// them on the audio thread never allocates.
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <vector>

namespace WrapperLib
{
// The FUnknown of a host-side list: its owner keeps it alive, so it counts no references.
template <typename Face>
class HostFace : public Face
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (obj == nullptr)
            return Steinberg::kInvalidArgument;
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Face::iid))
        {
            *obj = static_cast<Face*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

class FixedParameterChanges;

class FixedParamValueQueue final : public HostFace<Steinberg::Vst::IParamValueQueue>
{
public:
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return mCount; }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    // A point past the room replaces the last one, so that the final value still arrives.
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

private:
    friend class FixedParameterChanges;
    struct Point
    {
        Steinberg::int32 offset;
        Steinberg::Vst::ParamValue value;
    };
    Steinberg::Vst::ParamID mId = 0;
    Steinberg::int32 mCount = 0;
    Point* mPoints = nullptr;
    Steinberg::int32 mCapacity = 0;
};

class FixedParameterChanges : public HostFace<Steinberg::Vst::IParameterChanges>
{
public:
    // Allocates room for maxQueues parameters of maxPoints points each.
    void Prepare(Steinberg::int32 maxQueues, Steinberg::int32 maxPoints);
    void Clear() { mUsed = 0; }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return mUsed; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    // The queue of the id, made when missing; null when the room is used up.
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

private:
    std::vector<FixedParamValueQueue> mQueues;
    std::vector<FixedParamValueQueue::Point> mPoints;
    Steinberg::int32 mUsed = 0;
};

class FixedEventList : public HostFace<Steinberg::Vst::IEventList>
{
public:
    void Prepare(Steinberg::int32 capacity);
    void Clear() { mCount = 0; }
    Steinberg::int32 Capacity() const { return static_cast<Steinberg::int32>(mEvents.size()); }

    Steinberg::int32 PLUGIN_API getEventCount() override { return mCount; }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    // kResultFalse when the list is full.
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

private:
    std::vector<Steinberg::Vst::Event> mEvents;
    Steinberg::int32 mCount = 0;
};
} // namespace WrapperLib
