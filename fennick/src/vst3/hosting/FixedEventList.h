/*
 * Backs the VST3 event and parameter-change interfaces with inline arrays and a count, so a
 * block's data is filled and read without heap use. Parameter changes nest: the outer list hands
 * out a queue for a parameter id, and points are then added to that queue. In each container the
 * entries below mCount are live and those above it are leftovers or defaults. Clear opens a new
 * block by zeroing the count, after which a queue pointer handed out earlier may come to stand for
 * another parameter. Nothing here locks, so filling and reading must not overlap.
 */
#pragma once
// VST3 event and parameter-change lists with fixed capacity: nothing is allocated per block, and what does
// not fit is dropped.
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <array>
#include <cstdint>

namespace fennick::vst3
{
// Owned by the host and never reference-counted away: addRef and release do nothing.
#define FENNICK_STATIC_FUNKNOWN(Interface)                                                       \
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override \
    {                                                                                            \
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Interface::iid) ||                         \
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid))                 \
        {                                                                                        \
            *obj = this;                                                                         \
            return Steinberg::kResultOk;                                                         \
        }                                                                                        \
        *obj = nullptr;                                                                          \
        return Steinberg::kNoInterface;                                                          \
    }                                                                                            \
    Steinberg::uint32 PLUGIN_API addRef() override                                               \
    {                                                                                            \
        return 1;                                                                                \
    }                                                                                            \
    Steinberg::uint32 PLUGIN_API release() override                                              \
    {                                                                                            \
        return 1;                                                                                \
    }

class FixedEventList final : public Steinberg::Vst::IEventList
{
public:
    static constexpr int32_t kCapacity = 1024;

    Steinberg::int32 PLUGIN_API getEventCount() override { return mCount; }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override
    {
        if (index < 0 || index >= mCount)
            return Steinberg::kInvalidArgument;
        // Copies the struct alone. An event that carries a pointer, such as a data event's bytes,
        // still refers to the sender's memory, which must stay valid until the event has been
        // read.
        e = mEvents[static_cast<size_t>(index)];
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override
    {
        // A full list keeps what it has and refuses the newcomer: after 1024 events the next call
        // gets kOutOfMemory, until Clear runs.
        if (mCount >= kCapacity)
            return Steinberg::kOutOfMemory;
        mEvents[static_cast<size_t>(mCount++)] = e;
        return Steinberg::kResultOk;
    }
    // The old events stay in the array, but getEvent no longer reaches them because it checks
    // against mCount.
    void Clear() { mCount = 0; }
    // Unlike getEvent this has no range check: index must be at least 0 and below getEventCount().
    const Steinberg::Vst::Event& At(int32_t index) const { return mEvents[static_cast<size_t>(index)]; }
    FENNICK_STATIC_FUNKNOWN(Steinberg::Vst::IEventList)

private:
    std::array<Steinberg::Vst::Event, kCapacity> mEvents {};
    int32_t mCount = 0;
};

// The points of one parameter within a block. Offsets rise strictly from one point to the next,
// because addPoint appends only past the last offset.
class FixedParamValueQueue final : public Steinberg::Vst::IParamValueQueue
{
public:
    static constexpr int32_t kCapacity = 64;

    // Has to run before the queue serves another parameter, or the old points would appear under
    // the new id.
    void Reset(Steinberg::Vst::ParamID id)
    {
        mId = id;
        mCount = 0;
    }
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return mCount; }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                           Steinberg::Vst::ParamValue& value) override
    {
        if (index < 0 || index >= mCount)
            return Steinberg::kInvalidArgument;
        offset = mPoints[static_cast<size_t>(index)].offset;
        value = mPoints[static_cast<size_t>(index)].value;
        return Steinberg::kResultOk;
    }
    // Points stay in offset order; a point at the offset of the last one replaces it.
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override
    {
        // Tested before the capacity, so a full queue can still update its last point. An earlier
        // offset is folded in as well, and the stored offset wins: with the last point at 64,
        // addPoint(32, 0.5) sets the value at 64 to 0.5 and returns that point's index.
        if (mCount > 0 && mPoints[static_cast<size_t>(mCount - 1)].offset >= offset)
        {
            mPoints[static_cast<size_t>(mCount - 1)] = {mPoints[static_cast<size_t>(mCount - 1)].offset, value};
            index = mCount - 1;
            return Steinberg::kResultOk;
        }
        // A refused point leaves index as the caller passed it.
        if (mCount >= kCapacity)
            return Steinberg::kOutOfMemory;
        mPoints[static_cast<size_t>(mCount)] = {offset, value};
        index = mCount++;
        return Steinberg::kResultOk;
    }
    FENNICK_STATIC_FUNKNOWN(Steinberg::Vst::IParamValueQueue)

private:
    struct Point
    {
        Steinberg::int32 offset;
        Steinberg::Vst::ParamValue value;
    };
    Steinberg::Vst::ParamID mId = 0;
    std::array<Point, kCapacity> mPoints {};
    int32_t mCount = 0;
};

class FixedParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    // The queues live inside the object: 128 queues of 64 points at 16 bytes each come to 128 KiB
    // on a typical 64-bit build, which matters when choosing where to place it.
    static constexpr int32_t kCapacity = 128;

    Steinberg::int32 PLUGIN_API getParameterCount() override { return mCount; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override
    {
        return index >= 0 && index < mCount ? &mQueues[static_cast<size_t>(index)] : nullptr;
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override
    {
        // Keeps an id to one live queue. Asking again for a listed id returns the same queue with
        // its points intact, so further points extend it.
        for (int32_t i = 0; i < mCount; ++i)
            if (mQueues[static_cast<size_t>(i)].getParameterId() == id)
            {
                index = i;
                return &mQueues[static_cast<size_t>(i)];
            }
        // Reached only for a new id, so a full list still finds the 128 it holds and answers null
        // to the next distinct one.
        if (mCount >= kCapacity)
            return nullptr;
        index = mCount;
        // Clear on the outer list touches no queue, so the id and points of an earlier block are
        // wiped here, when the slot is taken again.
        mQueues[static_cast<size_t>(mCount)].Reset(id);
        return &mQueues[static_cast<size_t>(mCount++)];
    }
    void Clear() { mCount = 0; }
    FENNICK_STATIC_FUNKNOWN(Steinberg::Vst::IParameterChanges)

private:
    std::array<FixedParamValueQueue, kCapacity> mQueues {};
    int32_t mCount = 0;
};
} // namespace fennick::vst3
